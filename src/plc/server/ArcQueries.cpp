// The interpreter's archive commands: lists of stations, day folders, block files and event-log days, the extent
// of a station's data archive, a word (or word pair) of a station sampled from the data archive, and one day of
// its event log.
//
// These run on connection threads too: they read the station table's start-up settings and the archive files
// only, open every file read-only, and never build a path from a request token that is not six decimal digits.
#include "plc/server/ArcQueries.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Paths.h"
#include "plc/server/Translator.h"
#include "plc/server/TranslatorRequest.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace scada {

namespace {

constexpr char kExtension[] = "IOM";
constexpr char kEventLogFolder[] = "EVENTLOG";
constexpr int kSecondsPerDay = ArcSecondsPerDay;
// Diagnostics of one query are kept short: the message pane gets one line per query.
constexpr int kMaxDiagnostics = 8;

QByteArray hex4(int v) { return QByteArray::number(v, 16).toUpper().rightJustified(4, '0'); }

// Four upper-case hexadecimal digits appended without a temporary: a reply holds up to 65 535 of them.
void appendHex4(QByteArray &out, uint16_t w)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const char hex[4] = {digits[w >> 12], digits[(w >> 8) & 15], digits[(w >> 4) & 15], digits[w & 15]};
    out.append(hex, 4);
}

bool isArcName(QStringView s)
{
    if (s.size() != 6)
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool isArcName(QByteArrayView s)
{
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file name without the first occurrence of its extension.
QString FileNameNoExt(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName;
    const QString ext = fileName.mid(dot);
    QString name = fileName;
    name.remove(name.indexOf(ext), ext.size());
    return name;
}

// Archive times are wall-clock names: the walk counts whole seconds of the calendar, never of a time zone.
qint64 naiveSeconds(const QDateTime &t) { return ArcSeconds(t); }
QDateTime fromNaive(qint64 s) { return ArcSecondsToTime(s); }

std::optional<qint64> nameTime(const QString &folder, const QString &file)
{
    if (!isArcName(folder) || !isArcName(file))
        return std::nullopt;
    const QDateTime t = FileNameArcToTimePoint(folder, file);
    if (!t.isValid())
        return std::nullopt;
    return naiveSeconds(t);
}

QString folderOf(qint64 s)
{
    QString folder, file;
    TimePointToFileNameArc(folder, file, fromNaive(s));
    return folder;
}

// Entries of a folder whose names (files: without extension) are six digits, in ascending order. Symbolic links
// are never followed out of the station folder.
QStringList arcEntries(const QString &dir, QDir::Filters kinds, bool blockFilesOnly = false)
{
    if (dir.isEmpty())
        return {};
    QStringList names;
    const QFileInfoList list = QDir(dir).entryInfoList(kinds | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &fi : list) {
        QString name = fi.fileName();
        if (fi.isFile()) {
            if (blockFilesOnly && fi.suffix().compare(QLatin1String(kExtension), Qt::CaseInsensitive) != 0)
                continue;
            name = FileNameNoExt(name);
        }
        if (isArcName(name))
            names.append(name);
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

bool isPlainDir(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isDir() && !fi.isSymLink();
}

QString stationFolder(int p) { return PLCNet[static_cast<size_t>(p)].ArcName; }

QByteArray listReply(const QStringList &items)
{
    if (items.isEmpty())
        return "|";
    return toCp1251(items.join(QLatin1Char('*'))) + "|";
}

// The entries of a folder that are folders (or regular files), symbolic links left out. The kind comes with the
// listing where the file system gives it, else from one look at the entry: a day of blocks is listed without a
// stat of each.
template <class Take>
void listFolder(const QByteArray &dir, bool folders, Take &&take)
{
    DIR *d = ::opendir(dir.constData());
    if (!d)
        return;
    const unsigned char wanted = folders ? DT_DIR : DT_REG;
    while (const dirent *e = ::readdir(d)) {
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == wanted)
            take(QByteArrayView(e->d_name));
    }
    ::closedir(d);
}

// Whether every wall-clock time of a day exists in the local time zone, each once: then a block's time is its
// day's plus the hours, minutes and seconds of its name, without a date-time of its own. A day on which summer
// time begins or ends takes the date-times, which leave out the hour that does not exist.
bool plainDay(const QString &day)
{
    const QDateTime midnight = FileNameArcToTimePoint(day, QStringLiteral("000000"));
    if (!midnight.isValid())
        return false;
    const QDateTime next(midnight.date().addDays(1), QTime(0, 0));
    return next.isValid() && midnight.offsetFromUtc() == next.offsetFromUtc() && midnight.secsTo(next) == kSecondsPerDay;
}

// A block file's name: six digits, a point and the extension in any case ("120000.IOM", "120000.iom").
std::optional<int> blockSecondOfDay(QByteArrayView name)
{
    if (name.size() != 10 || name[6] != '.' || !isArcName(name.first(6))
        || QLatin1String(name.sliced(7)).compare(QLatin1String(kExtension), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto pair = [&](int at) { return (name[at] - '0') * 10 + (name[at + 1] - '0'); };
    const int h = pair(0), m = pair(2), sec = pair(4);
    if (h > 23 || m > 59 || sec > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + sec;
}

} // namespace

const std::vector<ArcListing::Day> &ArcListing::days(const QString &station)
{
    Station &st = stations_[station];
    if (st.listed)
        return st.days;
    st.listed = true;
    if (station.isEmpty() || !isPlainDir(station))
        return st.days;
    listFolder(QFile::encodeName(station), true, [&](QByteArrayView name) {
        if (!isArcName(name))
            return;
        const QString day = QString::fromLatin1(name);
        if (const auto t = nameTime(day, QStringLiteral("000000")))
            st.days.push_back({*t, day});
    });
    std::sort(st.days.begin(), st.days.end(), [](const Day &a, const Day &b) { return a.time < b.time; });
    return st.days;
}

const std::vector<ArcListing::Block> &ArcListing::blocks(const QString &station, const Day &day)
{
    const auto [it, fresh] = stations_[station].blocks.try_emplace(day.name);
    std::vector<Block> &files = it->second;
    if (!fresh)
        return files;
    const QByteArray dir = QFile::encodeName(station + QLatin1Char('/') + day.name) + '/';
    const bool plain = plainDay(day.name);
    listFolder(dir, false, [&](QByteArrayView name) {
        const auto second = blockSecondOfDay(name);
        if (!second)
            return;
        const auto t = plain ? std::optional<qint64>(day.time + *second)
                             : nameTime(day.name, QString::fromLatin1(name.first(6)));
        if (t)
            files.push_back({*t, dir + name.toByteArray(), QFile::decodeName(name.toByteArray())});
    });
    std::sort(files.begin(), files.end(),
              [](const Block &a, const Block &b) { return a.time != b.time ? a.time < b.time : a.path < b.path; });
    return files;
}

std::optional<QDateTime> ArcFindEdge(const QString &station, ArcEdge edge)
{
    if (station.isEmpty() || !isPlainDir(station))
        return std::nullopt;
    ArcListing listing;
    auto days = listing.days(station);
    if (edge == ArcEdge::End)
        std::reverse(days.begin(), days.end());
    // A day folder without blocks (a write that failed) does not hide the days beyond it.
    for (const ArcListing::Day &day : days) {
        const std::vector<ArcListing::Block> &files = listing.blocks(station, day);
        if (files.empty())
            continue;
        const ArcListing::Block &f = edge == ArcEdge::First ? files.front() : files.back();
        if (edge == ArcEdge::First) {
            uint16_t header[ArcBlockHeaderWords] = {};
            if (LoadARCFileAt(f.path, header) >= 8) {
                const QDateTime b =
                    BCDToDateTime(qFromBigEndian(header[5]), qFromBigEndian(header[6]), qFromBigEndian(header[7]));
                if (b.isValid())
                    return b;
            }
        }
        return fromNaive(f.time);
    }
    return std::nullopt;
}

namespace {

const std::vector<ArcListing::Block> kNoBlocks;

// The time series of one word (mode 1) or word pair (mode 2), sampled at start + i * step for i < count.
class ArcChannelWalk {
public:
    ArcChannelWalk(ArcListing &listing, const QString &station, int word, int mode)
        : listing_(listing), station_(station), word_(word), mode_(mode), days_(listing.days(station))
    {
    }

    void run(qint64 start, int step, int count, QByteArray &out)
    {
        const QByteArray none(4 * mode_, '-');
        out.reserve(out.size() + static_cast<qsizetype>(count) * 4 * mode_);
        // Days before the first point cannot hold a block that covers it: a block lies in its last snapshot's day.
        while (nextDay_ < days_.size() && days_[nextDay_].time + kSecondsPerDay <= start)
            ++nextDay_;
        for (int i = 0; i < count; ++i) {
            const qint64 t = start + static_cast<qint64>(i) * step;
            if (!valueAt(t, out)) {
                out += none;
                noteMissingDay(t);
            }
        }
    }

    QStringList diagnostics;

private:
    // The period is a block header word.
    static constexpr qint64 kMaxPeriod = 0x10000;

    struct Block {
        const ArcListing::Block *file = nullptr;
        std::vector<uint16_t> words;
        bool ok = false;
        qint64 first = 0; // time of snapshot 0
        int period = 0, snapshots = 0, firstWord = 0, perSnapshot = 0, loaded = 0;
    };

    void diag(const QString &text)
    {
        if (diagnostics.size() < kMaxDiagnostics && !diagnostics.contains(text))
            diagnostics.append(text);
    }

    // Moves the cursor to the first block whose last snapshot is not before t; false when the archive ends
    // before t.
    bool seek(qint64 t)
    {
        for (;;) {
            while (nextFile_ < files_->size()) {
                if ((*files_)[nextFile_].time >= t)
                    return true;
                ++nextFile_;
            }
            if (nextDay_ >= days_.size())
                return false;
            files_ = &listing_.blocks(station_, days_[nextDay_++]);
            nextFile_ = 0;
        }
    }

    // The two blocks read last are kept: a point just past a block's end takes a value from the block before
    // the one that follows it.
    const Block &load(const ArcListing::Block &f)
    {
        if (block_.file == &f)
            return block_;
        std::swap(block_, other_);
        if (block_.file == &f)
            return block_;
        std::vector<uint16_t> buffer = std::move(block_.words); // two buffers for every block of the walk
        block_ = Block{};
        block_.file = &f;
        block_.words = std::move(buffer);
        block_.words.resize(ArcBlockWords);
        // Stored byte order: of a block's 32 767 words a query uses a few per snapshot.
        const int k = LoadARCFileAt(f.path, block_.words);
        if (k < ArcBlockHeaderWords) {
            diag(f.fileName + QStringLiteral(" LoadARCFile=") + QString::number(std::min(k, 0)) + QLatin1Char('|'));
            return block_;
        }
        uint16_t w[ArcBlockHeaderWords];
        for (int i = 0; i < ArcBlockHeaderWords; ++i)
            w[i] = qFromBigEndian(block_.words[static_cast<size_t>(i)]);
        const int P = w[4], RC = w[3], RL = w[2] - w[1];
        const QDateTime b = BCDToDateTime(w[5], w[6], w[7]);
        if (P < 1 || RC < 1 || RL < 0 || w[8] != ArcBlockSignature || !b.isValid()) {
            diag(f.fileName + QStringLiteral(" ErrRec P:%1 RC:%2 RL:%3").arg(P).arg(RC).arg(RL));
            return block_;
        }
        block_.ok = true;
        block_.first = naiveSeconds(b);
        block_.period = P;
        block_.snapshots = RC;
        block_.firstWord = w[1];
        block_.perSnapshot = RL + 1;
        block_.loaded = k;
        return block_;
    }

    // A snapshot stands for the period that follows it, never for the time before it: a point before a block's
    // first snapshot takes the last snapshot of the block before when that lies less than one period earlier (the
    // blocks abut), and has no value otherwise (the archive has a gap there).
    bool valueAt(qint64 t, QByteArray &out)
    {
        if (!seek(t))
            return heldValue(t, out); // past the newest block's last snapshot
        const Block &b = load((*files_)[nextFile_]);
        if (!b.ok)
            return false;
        if (t < b.first)
            return heldValue(t, out);
        // Irregular ticks: the last snapshot.
        return snapshotValue(b, std::min<qint64>((t - b.first) / b.period, b.snapshots - 1), out);
    }

    bool heldValue(qint64 t, QByteArray &out)
    {
        const ArcListing::Block *f = previousFile(t);
        if (!f || t - f->time >= kMaxPeriod)
            return false;
        const Block &b = load(*f);
        if (!b.ok || t - f->time >= b.period)
            return false;
        return snapshotValue(b, b.snapshots - 1, out);
    }

    // The block file before the cursor's, when its last snapshot may lie within one period of t.
    const ArcListing::Block *previousFile(qint64 t)
    {
        if (nextFile_ > 0)
            return &(*files_)[nextFile_ - 1];
        // The cursor stands at the first block of its day (or no day has been listed yet, the days before the
        // first point being skipped): the block before lies in an earlier day.
        const size_t before = files_ == &kNoBlocks ? nextDay_ : nextDay_ - 1;
        for (size_t d = before; d-- > 0;) {
            if (days_[d].time + kSecondsPerDay + kMaxPeriod <= t)
                return nullptr;
            const std::vector<ArcListing::Block> &files = listing_.blocks(station_, days_[d]);
            if (!files.empty())
                return &files.back();
        }
        return nullptr;
    }

    bool snapshotValue(const Block &b, qint64 k, QByteArray &out)
    {
        const int offset = word_ - b.firstWord;
        if (offset < 0 || offset + mode_ > b.perSnapshot)
            return false; // the word is not archived
        const qint64 index = ArcBlockHeaderWords + k * b.perSnapshot + offset;
        if (index + mode_ > b.loaded) {
            diag(b.file->fileName + QStringLiteral(" усечён"));
            return false;
        }
        for (int m = 0; m < mode_; ++m)
            appendHex4(out, qFromBigEndian(b.words[static_cast<size_t>(index + m)]));
        return true;
    }

    // Looked at once a day of points: a day's folder name takes a local date-time.
    void noteMissingDay(qint64 t)
    {
        const qint64 dayNumber = t >= 0 ? t / kSecondsPerDay : (t - kSecondsPerDay + 1) / kSecondsPerDay;
        if (dayNumber == lastMissingDay_)
            return;
        lastMissingDay_ = dayNumber;
        const QString day = folderOf(t);
        const bool present =
            std::any_of(days_.begin(), days_.end(), [&](const ArcListing::Day &d) { return d.name == day; });
        if (!present)
            diag(QStringLiteral(" папки суток нет: ") + station_ + QLatin1Char('/') + day);
    }

    ArcListing &listing_;
    QString station_;
    int word_;
    int mode_;
    const std::vector<ArcListing::Day> &days_;
    size_t nextDay_ = 0;
    const std::vector<ArcListing::Block> *files_ = &kNoBlocks;
    size_t nextFile_ = 0;
    Block block_, other_;
    qint64 lastMissingDay_ = std::numeric_limits<qint64>::min();
};

int stationParam(TranslatorRequest &req)
{
    const int p = req.intParam();
    return p >= 0 && p < PLCNetCount ? p : -1;
}

QByteArray arcChannel(TranslatorRequest &req, int mode)
{
    const QByteArray tag = mode == 1 ? "ARCH_" : "ARCHDW_";
    const int p = stationParam(req);
    if (p < 0)
        return "ERR_P1|";
    const int w = req.intParam();
    if (w < 0 || w >= MaxDumpWord)
        return "ERR_P2|";
    const int step = req.intParam();
    if (step < 1)
        return "ERR_P3|";
    const QByteArray d1 = req.param(), f1 = req.param(), d2 = req.param(), f2 = req.param();
    const auto start = nameTime(QString::fromLatin1(d1), QString::fromLatin1(f1));
    const auto end = nameTime(QString::fromLatin1(d2), QString::fromLatin1(f2));
    if (!start || !end || *start == *end)
        return "ERR_P4..P7|";
    const qint64 points = std::abs(*end - *start) / step;
    const TRecordNet &station = PLCNet[static_cast<size_t>(p)];
    if (w > station.Count || points < 1)
        return tag + "ErrParams|";
    const int n = static_cast<int>(std::min<qint64>(points, kMaxArcPoints));

    QByteArray reply = tag + QByteArray::number(p) + ' ' + QByteArray::number(w) + ' ' + QByteArray::number(step) +
                       ' ' + QByteArray::number(n) + ' ' + d1 + ' ' + f1 + ' ';
    ArcListing own;
    ArcListing &listing = req.caller().arcListing ? *req.caller().arcListing : own;
    ArcChannelWalk walk(listing, station.ArcName, w, mode);
    walk.run(*start, step, n, reply);
    reply += '|';
    if (points > kMaxArcPoints)
        walk.diagnostics.append(QStringLiteral(" точек: %1, выдано %2").arg(points).arg(kMaxArcPoints));
    if (!walk.diagnostics.isEmpty())
        req.message((mode == 1 ? QStringLiteral("ArcCh_Error: ") : QStringLiteral("ArcChDW_Error: ")) +
                    walk.diagnostics.join(QString()));
    return reply;
}

QByteArray arcEvent(TranslatorRequest &req)
{
    const int p = stationParam(req);
    if (p < 0)
        return "ERR_P1|";
    const QByteArray day = req.param();
    if (!isArcName(day))
        return "ERR_P2|";
    QByteArray reply = "ARCE_" + QByteArray::number(p) + ' ';
    const QString station = stationFolder(p);
    const QString relative = QLatin1String(kEventLogFolder) + QLatin1Char('/') + QString::fromLatin1(day) +
                             QLatin1Char('.') + QLatin1String(kExtension);
    const QString file = station.isEmpty() ? relative : findPath(station, relative);
    std::vector<uint16_t> words(ArcBlockWords);
    const QFileInfo fi(file);
    int m = 0;
    if (station.isEmpty() || !fi.isFile() || fi.isSymLink() || !isPlainDir(fi.absolutePath())) {
        req.message(QStringLiteral("ArcCh_Error: ") + QStringLiteral(" Файл : ") + file + QStringLiteral(" не существует"));
    } else {
        m = std::max(LoadARCFile(file, words), 0);
        if (m == 0) {
            const qint64 read = std::clamp<qint64>(fi.size() - ArcFilePrefixBytes, 0, 2 * ArcBlockWords);
            req.message(QStringLiteral("ArcCh_Error: ") + QStringLiteral("Ошибка размера файла! считано: ") +
                        QString::number(read + ArcFilePrefixBytes) + QLatin1Char('b'));
        }
    }
    reply += QByteArray::number(m) + ' ' + day + ' ';
    reply.reserve(reply.size() + 4 * m + 1);
    for (int i = 0; i < m; ++i)
        appendHex4(reply, words[static_cast<size_t>(i)]);
    return reply + '|';
}

QByteArray arcLength(TranslatorRequest &req)
{
    const int p = stationParam(req);
    if (p < 0)
        return "ERR_P1|";
    const QString station = stationFolder(p);
    QString d1 = QStringLiteral("000000"), f1 = d1, d2 = d1, f2 = d1;
    const auto first = ArcFindEdge(station, ArcEdge::First);
    const auto last = ArcFindEdge(station, ArcEdge::End);
    if (first && last) {
        TimePointToFileNameArc(d1, f1, *first);
        TimePointToFileNameArc(d2, f2, *last);
    }
    return "ARLG_" + QByteArray::number(p) + ' ' + QByteArray::number(req.datInterval()) + ' ' +
           d1.toLatin1() + ' ' + f1.toLatin1() + ' ' + d2.toLatin1() + ' ' + f2.toLatin1() + '|';
}

QByteArray arcDayFolder(TranslatorRequest &req, bool list)
{
    const int p = stationParam(req);
    if (p < 0)
        return "ERR_P1|";
    const QByteArray day = req.param();
    const QString station = stationFolder(p);
    const QString dir = station + QLatin1Char('/') + QString::fromLatin1(day);
    if (station.isEmpty() || !isArcName(day) || !isPlainDir(dir))
        return "ERR_P2_NoFolder|";
    const QStringList files = arcEntries(dir, QDir::Files);
    if (list)
        return "ARFL_" + listReply(files);
    return "FILC_" + hex4(static_cast<int>(files.size())) + '|';
}

} // namespace

QByteArray ArcQuery(const QByteArray &command, TranslatorRequest &req)
{
    SetLastProc("ArcQuery");
    if (command == "ARCF_PLC") {
        req.logParam(command);
        QStringList items;
        for (int p = 0; p < PLCNetCount && p < MaxPLC; ++p)
            items.append(QString::number(p) + QLatin1Char('_') + PLCNet[static_cast<size_t>(p)].Name);
        return "ARFP_" + listReply(items);
    }
    if (command == "ARCF_D" || command == "ARCFLDCOUNT") {
        const int p = stationParam(req);
        if (p < 0)
            return "ERR_P1|";
        const QStringList entries = arcEntries(stationFolder(p), QDir::Dirs | QDir::Files);
        const QByteArray count = hex4(static_cast<int>(entries.size()));
        if (command == "ARCFLDCOUNT")
            return "FLDC_" + count + '|';
        return "ARFD_" + count + ' ' + listReply(entries);
    }
    if (command == "ARCFILECOUNT")
        return arcDayFolder(req, false);
    if (command == "ARCFILELIST")
        return arcDayFolder(req, true);
    if (command == "ARCF_E") {
        const int p = stationParam(req);
        if (p < 0)
            return "ERR_P1|";
        const QString station = stationFolder(p);
        const QString events = station.isEmpty() ? QString() : findPath(station, QLatin1String(kEventLogFolder));
        return "ARFE_" + listReply(isPlainDir(events) ? arcEntries(events, QDir::Files) : QStringList());
    }
    if (command == "ARCLENG")
        return arcLength(req);
    if (command == "ARCCH")
        return arcChannel(req, 1);
    if (command == "ARCCHDW")
        return arcChannel(req, 2);
    if (command == "ARCEV")
        return arcEvent(req);
    return {};
}

} // namespace scada
