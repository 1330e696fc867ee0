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
#include <optional>
#include <vector>

namespace scada {

namespace {

constexpr char kExtension[] = "IOM";
constexpr char kEventFolder[] = "EVENTLOG";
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

bool isArcName(const QByteArray &s)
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

// Block file of a day folder: its time and full path.
struct BlockFile {
    qint64 time = 0;
    QString path;
};

std::vector<BlockFile> blockFiles(const QString &dayDir, const QString &day)
{
    std::vector<BlockFile> files;
    // Names only: the listing needs no stat of each block file.
    const QStringList names = QDir(dayDir).entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    for (const QString &name : names) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || QStringView(name).mid(dot + 1).compare(QLatin1String(kExtension), Qt::CaseInsensitive) != 0)
            continue;
        const auto t = nameTime(day, FileNameNoExt(name));
        if (t)
            files.push_back({*t, dayDir + QLatin1Char('/') + name});
    }
    std::sort(files.begin(), files.end(), [](const BlockFile &a, const BlockFile &b) { return a.time < b.time; });
    return files;
}

// Day folders of a station with their day's time at 00:00:00, ascending.
std::vector<std::pair<qint64, QString>> dayFolders(const QString &station)
{
    std::vector<std::pair<qint64, QString>> days;
    for (const QString &d : arcEntries(station, QDir::Dirs)) {
        const auto t = nameTime(d, QStringLiteral("000000"));
        if (t)
            days.emplace_back(*t, d);
    }
    return days;
}

} // namespace

std::optional<QDateTime> ArcFindEdge(const QString &station, ArcEdge edge)
{
    if (station.isEmpty() || !isPlainDir(station))
        return std::nullopt;
    auto days = dayFolders(station);
    if (edge == ArcEdge::End)
        std::reverse(days.begin(), days.end());
    // A day folder without blocks (a write that failed) does not hide the days beyond it.
    for (const auto &[dayTime, day] : days) {
        const std::vector<BlockFile> files = blockFiles(station + QLatin1Char('/') + day, day);
        if (files.empty())
            continue;
        const BlockFile &f = edge == ArcEdge::First ? files.front() : files.back();
        if (edge == ArcEdge::First) {
            uint16_t header[ArcBlockHeaderWords] = {};
            if (LoadARCFile(f.path, header) >= 8) {
                const QDateTime b = BCDToDateTime(header[5], header[6], header[7]);
                if (b.isValid())
                    return b;
            }
        }
        return fromNaive(f.time);
    }
    return std::nullopt;
}

namespace {

// The time series of one word (mode 1) or word pair (mode 2), sampled at start + i * step for i < count.
class ArcChannelWalk {
public:
    ArcChannelWalk(const QString &station, int word, int mode) : station_(station), word_(word), mode_(mode)
    {
        if (!station.isEmpty() && isPlainDir(station))
            days_ = dayFolders(station);
    }

    void run(qint64 start, int step, int count, QByteArray &out)
    {
        const QByteArray none(4 * mode_, '-');
        out.reserve(out.size() + static_cast<qsizetype>(count) * 4 * mode_);
        // Days before the first point cannot hold a block that covers it: a block lies in its last snapshot's day.
        while (nextDay_ < days_.size() && days_[nextDay_].first + kSecondsPerDay <= start)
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
    struct Block {
        QString path;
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
            while (nextFile_ < files_.size()) {
                if (files_[nextFile_].time >= t)
                    return true;
                ++nextFile_;
            }
            if (nextDay_ >= days_.size())
                return false;
            const auto &[dayTime, day] = days_[nextDay_++];
            files_ = blockFiles(station_ + QLatin1Char('/') + day, day);
            nextFile_ = 0;
        }
    }

    const Block &load(const BlockFile &f)
    {
        if (block_.path == f.path)
            return block_;
        std::vector<uint16_t> buffer = std::move(block_.words); // one buffer for every block of the walk
        block_ = Block{};
        block_.path = f.path;
        block_.words = std::move(buffer);
        block_.words.resize(ArcBlockWords);
        // Stored byte order: of a block's 32 767 words a query uses a few per snapshot.
        const int k = LoadARCFileStored(f.path, block_.words);
        if (k < ArcBlockHeaderWords) {
            diag(QFileInfo(f.path).fileName() + QStringLiteral(" LoadARCFile=") + QString::number(std::min(k, 0)) +
                 QLatin1Char('|'));
            return block_;
        }
        uint16_t w[ArcBlockHeaderWords];
        for (int i = 0; i < ArcBlockHeaderWords; ++i)
            w[i] = qFromBigEndian(block_.words[static_cast<size_t>(i)]);
        const int P = w[4], RC = w[3], RL = w[2] - w[1];
        const QDateTime b = BCDToDateTime(w[5], w[6], w[7]);
        if (P < 1 || RC < 1 || RL < 0 || w[8] != ArcBlockSignature || !b.isValid()) {
            diag(QFileInfo(f.path).fileName() + QStringLiteral(" ErrRec P:%1 RC:%2 RL:%3").arg(P).arg(RC).arg(RL));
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

    bool valueAt(qint64 t, QByteArray &out)
    {
        if (!seek(t))
            return false;
        const Block &b = load(files_[nextFile_]);
        if (!b.ok)
            return false;
        qint64 k;
        if (t >= b.first)
            k = std::min<qint64>((t - b.first) / b.period, b.snapshots - 1); // irregular ticks: the last snapshot
        else if (b.first - t <= b.period)
            k = 0;
        else
            return false; // a gap before this block starts
        const int offset = word_ - b.firstWord;
        if (offset < 0 || offset + mode_ > b.perSnapshot)
            return false; // the word is not archived
        const qint64 index = ArcBlockHeaderWords + k * b.perSnapshot + offset;
        if (index + mode_ > b.loaded) {
            diag(QFileInfo(b.path).fileName() + QStringLiteral(" усечён"));
            return false;
        }
        for (int m = 0; m < mode_; ++m)
            appendHex4(out, qFromBigEndian(b.words[static_cast<size_t>(index + m)]));
        return true;
    }

    void noteMissingDay(qint64 t)
    {
        const QString day = folderOf(t);
        if (day == lastMissingDay_)
            return;
        lastMissingDay_ = day;
        const bool present =
            std::any_of(days_.begin(), days_.end(), [&](const auto &d) { return d.second == day; });
        if (!present)
            diag(QStringLiteral(" папки суток нет: ") + station_ + QLatin1Char('/') + day);
    }

    QString station_;
    int word_;
    int mode_;
    std::vector<std::pair<qint64, QString>> days_;
    size_t nextDay_ = 0;
    std::vector<BlockFile> files_;
    size_t nextFile_ = 0;
    Block block_;
    QString lastMissingDay_;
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
    ArcChannelWalk walk(station.ArcName, w, mode);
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
    const QString relative = QLatin1String(kEventFolder) + QLatin1Char('/') + QString::fromLatin1(day) +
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
    return "ARLG_" + QByteArray::number(p) + ' ' + QByteArray::number(req.translator().datInterval()) + ' ' +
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
        const QString events = station.isEmpty() ? QString() : findPath(station, QLatin1String(kEventFolder));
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
