/*
 * Builds the text requests sent for the archive and decodes their replies. Each decoder checks its
 * reply's tag, reads blank-separated decimal tokens and fixed-width hexadecimal groups, and gives
 * the reply a status. Without the tag, the default-constructed reply comes back. A reply naming
 * another station, word, interval, start or day than asked is Stale. Out-of-range or malformed
 * fields are Rejected with an error text, and the rest is Accepted. Archive times travel as
 * six-character folder and file names, converted both ways by the archive tools.
 */
#include "monitor/archive/ArcReplies.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"
#include "tags/TextTools.h"

namespace scada {

namespace {

// Tokens of a reply body: separated by blanks, the list end "|" ends a token too.
class ReplyReader {
public:
    // Keeps a reference to the text, which must outlive the reader; each decoder passes a body
    // held in a local for the whole decode.
    explicit ReplyReader(const QByteArray &text, qsizetype pos = 0) : text_(text), pos_(pos) {}

    QByteArray next()
    {
        // Leading blanks are skipped. The token stops at a blank or '|', which stays unread, so an
        // empty array comes back at the text's end or at '|'.
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
        const qsizetype from = pos_;
        while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '|')
            ++pos_;
        return text_.mid(from, pos_ - from);
    }
    // Past the one separator that follows the last token.
    void skipSeparator()
    {
        // Steps one character whatever it is, to reach fixed-width data right after the last
        // header token.
        if (pos_ < text_.size())
            ++pos_;
    }
    qsizetype pos() const { return pos_; }
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    const QByteArray &text() const { return text_; }

private:
    const QByteArray &text_;
    qsizetype pos_;
};

// The digits read as hexadecimal; nothing when a character is not a hexadecimal digit.
std::optional<uint32_t> hexGroup(const QByteArray &text, qsizetype pos, int digits)
{
    // With 4 digits, "00A1" gives 0x00A1 = 161. A group running past the end, or holding any
    // non-hex character, gives nothing.
    if (pos + digits > text.size())
        return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigitValue(text[pos + i]);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

bool isDayName(const QByteArray &s)
{
    // Exactly six ASCII digits; whether they form a real date is not checked here.
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The archive time of a folder and file name; 0 for a name that is not six characters or a day or time that does
// not exist ("000000" "000000" of an empty archive).
qint64 nameSeconds(const QByteArray &folder, const QByteArray &file)
{
    // Only the first six characters of each name are used, so longer tokens are cut.
    if (folder.size() < 6 || file.size() < 6)
        return 0;
    const QDateTime t = FileNameArcToTimePoint(QString::fromLatin1(folder.left(6)), QString::fromLatin1(file.left(6)));
    return t.isValid() ? ArcSeconds(t) : 0;
}

QByteArray timeNames(qint64 t, bool file)
{
    QString folderName, fileName;
    TimePointToFileNameArc(folderName, fileName, ArcSecondsToTime(t));
    return (file ? fileName : folderName).toLatin1();
}

int decimal(const QByteArray &token) { return strToIntDef(token, 0); }

// The tag at the start of the text; the body after it, or nothing.
std::optional<QByteArray> body(const QByteArray &text, const char *tag)
{
    if (!text.startsWith(tag))
        return std::nullopt;
    // The body starts right after the tag, whose length comes from qstrlen.
    return text.mid(static_cast<qsizetype>(qstrlen(tag)));
}

} // namespace

QString ArcCountError(int n) { return QStringLiteral("Err: считано слов: ") + QString::number(n); }

QByteArray ArcLengRequest(int station) { return "ArcLeng " + QByteArray::number(station); }
QByteArray ArcFoldersRequest(int station) { return "ArcF_D " + QByteArray::number(station); }
QByteArray ArcFileCountRequest(int station, const QString &folder)
{
    return "ArcFileCount " + QByteArray::number(station) + ' ' + toCp1251(folder);
}
QByteArray ArcEventDaysRequest(int station) { return "ArcF_E " + QByteArray::number(station); }
QByteArray ArcEventDayRequest(int station, const QString &day)
{
    return "ArcEv " + QByteArray::number(station) + ' ' + toCp1251(day);
}

QByteArray ArcBlockRequest::text() const
{
    // Station 2, word 5, interval 60 gives "ArcCh 2 5 60 ", then the start's folder and file names
    // and the end's, each followed by a blank.
    QByteArray s = dword ? "ArcChDW " : "ArcCh ";
    for (const QByteArray &p : {QByteArray::number(station), QByteArray::number(word), QByteArray::number(interval),
                                timeNames(start, false), timeNames(start, true), timeNames(end, false),
                                timeNames(end, true)})
        s += p + ' ';
    return s;
}

ArcLengthReply DecodeArcLength(const QByteArray &text, int station)
{
    SetLastProc("DecodeArcLength");
    ArcLengthReply r;
    const auto b = body(text, "ARLG_");
    if (!b)
        return r;
    ReplyReader rd(*b);
    r.station = decimal(rd.next());
    // A reply for another station is Stale and carries only that station number.
    if (r.station != station) {
        r.status = ArcReplyStatus::Stale;
        return r;
    }
    r.interval = decimal(rd.next());
    const QByteArray f1 = rd.next(), t1 = rd.next(), f2 = rd.next(), t2 = rd.next();
    // Names that are not real times give 0 for that bound.
    r.first = nameSeconds(f1, t1);
    r.last = nameSeconds(f2, t2);
    r.status = ArcReplyStatus::Accepted;
    return r;
}

ArcFolderReply DecodeArcFolders(const QByteArray &text)
{
    SetLastProc("DecodeArcFolders");
    ArcFolderReply r;
    const auto b = body(text, "ARFD_");
    if (!b)
        return r;
    const auto n = hexGroup(*b, 0, 4);
    // count is set before any check, so a failing list still reports how many folders were
    // announced.
    r.count = n ? static_cast<int>(*n) : 0;
    // Rejected until every announced folder has been read.
    r.status = ArcReplyStatus::Rejected;
    if (!n) {
        r.error = ArcCountError(0);
        return r;
    }
    // Four digits and their separator, then per folder six characters and a separator.
    qsizetype pos = 5;
    // Folder i starts at 5 + 7*i, so the second folder is at 12.
    for (int i = 0; i < r.count; ++i, pos += 7) {
        const QByteArray name = b->mid(pos, 6);
        // A body too short also gives a name under six characters; the error names how many
        // folders were read.
        if (!isDayName(name)) {
            r.error = QStringLiteral("Err: список папок неполон: %1 из %2").arg(i).arg(r.count);
            return r;
        }
        r.folders.append(QString::fromLatin1(name));
    }
    r.status = ArcReplyStatus::Accepted;
    return r;
}

ArcFileCountReply DecodeArcFileCount(const QByteArray &text)
{
    SetLastProc("DecodeArcFileCount");
    ArcFileCountReply r;
    const auto b = body(text, "FILC_");
    if (!b)
        return r;
    const auto n = hexGroup(*b, 0, 4);
    if (!n) {
        r.status = ArcReplyStatus::Rejected;
        r.error = ArcCountError(0);
        return r;
    }
    r.files = static_cast<int>(*n);
    r.status = ArcReplyStatus::Accepted;
    return r;
}

ArcBlockReply DecodeArcBlock(const QByteArray &text, const ArcBlockRequest &request)
{
    SetLastProc("DecodeArcBlock");
    ArcBlockReply r;
    const char *tag = request.dword ? "ARCHDW_" : "ARCH_";
    const auto b = body(text, tag);
    if (!b) {
        // The other kind of block reply answers another channel's request.
        if (text.startsWith(request.dword ? "ARCH_" : "ARCHDW_"))
            r.status = ArcReplyStatus::Stale;
        return r;
    }
    auto fail = [&](ArcReplyStatus s, const QString &error = {}) {
        r.status = s;
        r.error = error;
        return r;
    };
    // No point could be taken (a word the station does not hold, a window shorter than one step): the block in
    // flight is answered, with nothing.
    if (b->startsWith("ErrParams"))
        return fail(ArcReplyStatus::Rejected, QStringLiteral("Err: ErrParams"));
    ReplyReader rd(*b);
    // Station and word must both match the request; either mismatch makes the reply Stale.
    if (decimal(rd.next()) != request.station || decimal(rd.next()) != request.word)
        return fail(ArcReplyStatus::Stale);
    r.interval = decimal(rd.next());
    // The interval's range is checked before it is matched, so a nonsense interval is Rejected
    // rather than Stale.
    if (r.interval < 1 || r.interval > kArcMaxReplyInterval)
        return fail(ArcReplyStatus::Rejected, QStringLiteral("Err: Интервал"));
    if (r.interval != request.interval)
        return fail(ArcReplyStatus::Stale);
    r.count = decimal(rd.next());
    if (r.count < 1 || r.count > kArcMaxReplyPoints)
        return fail(ArcReplyStatus::Rejected, ArcCountError(r.count));
    const QByteArray folder = rd.next(), file = rd.next();
    r.start = nameSeconds(folder, file);
    if (r.start <= 0)
        return fail(ArcReplyStatus::Rejected, QStringLiteral("Err: StartRec <=0"));
    if (r.start != request.start)
        return fail(ArcReplyStatus::Stale);
    // Steps over the one separator after the file name; the points follow it with no separators
    // between them.
    rd.skipSeparator();

    // Each point is 4 hex digits, or 8 for double words; a run of that many '-' gives an empty
    // point.
    const int digits = request.dword ? 8 : 4;
    const QByteArray none(digits, '-');
    r.points.reserve(static_cast<size_t>(r.count));
    qsizetype pos = rd.pos();
    // With 4 digits, point i sits at rd.pos() + 4*i.
    for (int i = 0; i < r.count; ++i, pos += digits) {
        if (b->mid(pos, digits) == none) {
            r.points.emplace_back();
            continue;
        }
        const auto v = hexGroup(*b, pos, digits);
        if (!v)
            break; // a short or damaged reply: the points before stand
        r.points.emplace_back(*v);
    }
    // A truncated body is still Accepted; complete tells whether all count points arrived.
    r.complete = static_cast<int>(r.points.size()) == r.count;
    r.status = ArcReplyStatus::Accepted;
    return r;
}

ArcEventDaysReply DecodeArcEventDays(const QByteArray &text)
{
    SetLastProc("DecodeArcEventDays");
    ArcEventDaysReply r;
    const auto b = body(text, "ARFE_");
    if (!b)
        return r;
    r.status = ArcReplyStatus::Accepted;
    // Day names are six digits, each followed by '*' or, for the last, '|', hence the step of 7.
    // Reading stops quietly at anything else and keeps the days before, so even an empty list is
    // Accepted.
    for (qsizetype pos = 0; pos < b->size() && (*b)[pos] != '|'; pos += 7) {
        const QByteArray name = b->mid(pos, 6);
        const char sep = pos + 6 < b->size() ? (*b)[pos + 6] : '\0';
        // name.toInt() <= 0 keeps an all-zero name out of the days.
        if (!isDayName(name) || name.toInt() <= 0 || (sep != '*' && sep != '|'))
            break;
        r.days.append(QString::fromLatin1(name));
        if (sep == '|')
            break;
    }
    return r;
}

ArcEventDayReply DecodeArcEventDay(const QByteArray &text, int station, const QString &day, int stationCount)
{
    SetLastProc("DecodeArcEventDay");
    ArcEventDayReply r;
    const auto b = body(text, "ARCE_");
    if (!b)
        return r;
    auto fail = [&](ArcReplyStatus s, const QString &error = {}) {
        r.status = s;
        r.error = error;
        return r;
    };
    ReplyReader rd(*b);
    const int p = decimal(rd.next());
    // The number is range-checked against stationCount before matching, so an impossible station
    // is Rejected and a valid other one Stale.
    if (p < 0 || p >= stationCount)
        return fail(ArcReplyStatus::Rejected, QStringLiteral("Err: номер дампа"));
    if (p != station)
        return fail(ArcReplyStatus::Stale);
    r.declared = decimal(rd.next());
    const QByteArray name = rd.next();
    // The name must be a real day before it is compared with the asked day.
    if (nameSeconds(name, "000000") <= 0)
        return fail(ArcReplyStatus::Rejected, QStringLiteral("Err: StartRec <=0"));
    if (QString::fromLatin1(name) != day)
        return fail(ArcReplyStatus::Stale);
    // declared is range-checked only after the day matched; at most kArcEventWords of the declared
    // words are kept.
    if (r.declared < 1 || r.declared > kArcMaxReplyPoints)
        return fail(ArcReplyStatus::Rejected, QStringLiteral("Err: число слов"));
    rd.skipSeparator();
    qsizetype pos = rd.pos();
    const int keep = std::min(r.declared, kArcEventWords);
    r.words.reserve(static_cast<size_t>(keep));
    // Words are 4 hex digits with no separator. Reading stops at '|', at the first non-hex group,
    // or after keep words, so fewer words than declared still give Accepted.
    for (int i = 0; i < keep && !(pos < b->size() && (*b)[pos] == '|'); ++i, pos += 4) {
        const auto v = hexGroup(*b, pos, 4);
        if (!v)
            break;
        r.words.push_back(static_cast<uint16_t>(*v));
    }
    r.status = ArcReplyStatus::Accepted;
    return r;
}

} // namespace scada
