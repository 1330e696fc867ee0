// Fuzz entries of the real-time monitor's readers of outside input: project and tree files, the monitor's
// reading of the network configuration, plot and graph files, "Mail.ini", channel and object list files, the
// archive client's replies, and an object's note and picture.
#include "entries.h"
#include "entries_files.h"

#include "monitor/archive/ArcReplies.h"
#include "monitor/graph/GraphFiles.h"
#include "monitor/lists/ListFiles.h"
#include "monitor/mail/MailSettings.h"
#include "monitor/project/NetTree.h"
#include "monitor/project/ProjectModel.h"
#include "monitor/project/TreeFile.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QImage>
#include <algorithm>

using namespace scada;

namespace scada::fuzz {

int treeFile(const uint8_t *data, size_t size)
{
    // Parsed levels must start at 0 and rise by at most one per line: 0,1,2,1 passes, 0,2 or a
    // first line at 1 aborts; BuildTree must then give one entry per line.
    const TreeFileResult r = ParseTreeFile(bytesOf(data, size));
    int previous = -1;
    for (const TreeLine &l : r.lines) {
        // previous starts at -1, so only level 0 is accepted for the first line.
        if (l.level < 0 || l.level > previous + 1 || (previous < 0 && l.level != 0))
            fault();
        previous = l.level;
    }
    TreeModel tree;
    if (BuildTree(tree, r.lines).size() != size_t(r.lines.size()))
        fault();
    return 0;
}

int projectFiles(const uint8_t *data, size_t size)
{
    // The tree part goes to disk first, in the same folder as the project file that is loaded
    // after it.
    const auto [pro, tre] = splitTwo(bytesOf(data, size));
    fuzzFile(QStringLiteral("fuzz.tre"), tre);
    ScriptedPromptsScope prompts;
    ProjectModel model;
    const ProjectLoadResult r = model.load(fuzzFile(QStringLiteral("fuzz.pro"), pro), true);
    // Every record index below count must be filled when the status is Loaded; other statuses are
    // not checked here.
    for (int i = 0; i < model.count(); ++i)
        if (r.status == ProjectLoadStatus::Loaded && !model.record(i))
            fault();
    return 0;
}

int monitorNetConfig(const uint8_t *data, size_t size)
{
    const auto [cfg, tre] = splitTwo(bytesOf(data, size));
    fuzzFile(QStringLiteral("MON.tre"), tre);
    ScriptedPromptsScope prompts;
    NetTree net;
    // PLCNetCount is global and outlives a run, so it is reset before each load; after it, it must
    // lie in 0..MaxPLC.
    PLCNetCount = 0;
    (void)LoadMonitorNetConfig(fuzzFile(QStringLiteral("MON.cfg"), cfg), net);
    // A refused header keeps the tree as read (it is shown); only the stations are bounded.
    if (PLCNetCount < 0 || PLCNetCount > MaxPLC || net.records.size() != net.nodes.size())
        fault();
    int withRecord = 0;
    for (int i = 0; i < net.count(); ++i)
        withRecord += net.record(i) != nullptr;
    if (withRecord > MaxPLC + 1)
        fault();
    return 0;
}

int plotFiles(const uint8_t *data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    // Each of the three readers gets a fresh two-channel plot, so what one reader loaded never
    // reaches the next.
    for (int reader = 0; reader < 3; ++reader) {
        PlotModel plot;
        plot.addChannel(QStringLiteral("a"));
        plot.addChannel(QStringLiteral("b"));
        QString error;
        const bool ok = reader == 0   ? loadTrendDataBytes(plot, bytes, &error)
                        : reader == 1 ? loadPlotPropertiesBytes(plot, bytes, &error)
                                      : loadAnnotationsBytes(plot, bytes, &error);
        if (!ok && error.isEmpty())
            fault(); // a refusal always says why
    }
    const GraphProps props = GraphProps::fromBytes(bytes);
    // A key or value holding a line end would break the file's line-per-item form, so any such
    // item aborts.
    for (const auto &[key, value] : props.items())
        if (key.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\n')))
            fault();
    (void)ReadGraphWindowSettings(IniFile::fromBytes(bytes), GraphWindowSettings{});
    return 0;
}

int mailIni(const uint8_t *data, size_t size)
{
    // Whatever the file holds, the loaded port must end in 1..65535.
    const MailSettingsLoad r = LoadMailSettings(fuzzFile(QStringLiteral("Mail.ini"), bytesOf(data, size)));
    if (r.settings.MailServerPort < 1 || r.settings.MailServerPort > 65535)
        fault();
    return 0;
}

int listFiles(const uint8_t *data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    ListFileHeader chen;
    const std::vector<TItemRec> rows = ParseChenList(bytes, chen);
    ListFileHeader obj;
    const std::vector<ObjectRow> objects = ParseObjList(bytes, obj);
    // Readable must lie in 0..kMaxListItems and not pass ItemsCount, a negative count counting as
    // 0: with ItemsCount -3 only Readable 0 passes.
    for (const ListFileHeader *h : {&chen, &obj})
        if (h->Readable < 0 || h->Readable > kMaxListItems || h->Readable > std::max(h->ItemsCount, 0))
            fault();
    // Each parser must return exactly as many rows as its header calls readable.
    if (rows.size() != size_t(chen.Readable) || objects.size() != size_t(obj.Readable))
        fault();
    return 0;
}

namespace {

bool isDayName(const QString &s)
{
    // Exactly six digits, as in "240307".
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A refusal always says why; an answer of another request says nothing.
template <typename Reply>
void saysWhy(const Reply &r)
{
    // Aborts when Rejected comes with an empty error, or any other status comes with text.
    if ((r.status == ArcReplyStatus::Rejected) == r.error.isEmpty())
        fault();
}

} // namespace

int archiveReplies(const uint8_t *data, size_t size)
{
    // Inputs shorter than the four choosing bytes are ignored.
    if (size < 4)
        return 0;
    // The request in flight: a station, a word, a step and a kind, from the first bytes; the start of every window
    // is the corpus's day, so that the replies there answer it.
    ArcBlockRequest req;
    // Station wraps to MaxPLC, word takes 0..255, and the step comes from data[2] modulo 8: 13
    // gives index 5, a step of 86400.
    req.station = data[0] % MaxPLC;
    req.word = data[1];
    constexpr int kSteps[] = {1, 10, 60, 600, 3600, 86400, 86500, 86501};
    req.interval = kSteps[data[2] % std::size(kSteps)];
    req.dword = data[3] & 1;
    req.start = ArcSeconds(QDateTime(QDate(2024, 3, 7), QTime(12, 0)));
    // The window spans 60 steps from the fixed start.
    req.end = req.start + 60 * req.interval;
    // data[3] gives both the dword bit and a station count of 1..MaxPLC.
    const int stationCount = 1 + data[3] % MaxPLC;
    const QByteArray text = bytesOf(data + 4, size - 4);

    const ArcLengthReply leng = DecodeArcLength(text, req.station);
    // Length replies are not passed to saysWhy; only an accepted one is checked against the
    // station asked for.
    if (leng.status == ArcReplyStatus::Accepted && (leng.station != req.station || leng.first < 0 || leng.last < 0))
        fault();
    const ArcFolderReply folders = DecodeArcFolders(text);
    saysWhy(folders);
    if (folders.status == ArcReplyStatus::Accepted
        && (folders.folders.size() != folders.count || !std::all_of(folders.folders.begin(), folders.folders.end(), isDayName)))
        fault();
    const ArcFileCountReply files = DecodeArcFileCount(text);
    saysWhy(files);
    // The file count is bounded whatever the status.
    if (files.files < 0 || files.files > 0xFFFF)
        fault();
    const ArcBlockReply block = DecodeArcBlock(text, req);
    saysWhy(block);
    // An accepted block must echo the step and start asked for, hold 1..kArcMaxReplyPoints points
    // declared, carry no more than that, and be complete exactly when it carries them all.
    if (block.status == ArcReplyStatus::Accepted
        && (block.interval != req.interval || block.start != req.start || block.count < 1
            || block.count > kArcMaxReplyPoints || int(block.points.size()) > block.count
            || block.complete != (int(block.points.size()) == block.count)))
        fault();
    const ArcEventDaysReply days = DecodeArcEventDays(text);
    saysWhy(days);
    // The day list is bounded by the text length: 20 bytes allow at most 3 days, each a six-digit
    // name.
    if (days.days.size() > text.size() / 7 + 1 || !std::all_of(days.days.begin(), days.days.end(), isDayName))
        fault();
    // The day asked for, "240307", is the date of req.start.
    const ArcEventDayReply day = DecodeArcEventDay(text, req.station, QStringLiteral("240307"), stationCount);
    saysWhy(day);
    // An accepted day may carry no more words than both its declared count and kArcEventWords.
    if (day.status == ArcReplyStatus::Accepted
        && (day.declared < 1 || day.declared > kArcMaxReplyPoints
            || day.words.size() > size_t(std::min(day.declared, kArcEventWords))))
        fault();
    return 0;
}

int objectNote(const uint8_t *data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    QStringList said;
    const QStringList lines = TextFileLines(bytes, QStringLiteral("P1_memo.txt"), &said);
    // Lines never hold their ends, and there are never more of them than the bytes could end.
    qsizetype chars = 0;
    for (const QString &l : lines) {
        if (l.contains(u'\r') || l.contains(u'\n'))
            fault();
        chars += l.size();
    }
    if (chars > bytes.size() || lines.size() > bytes.size())
        fault();
    // Every message the reader gave must name the file.
    for (const QString &s : said)
        if (!s.contains(QStringLiteral("P1_memo.txt")))
            fault();
    return 0;
}

int pictureFile(const uint8_t *data, size_t size)
{
    const QString path = fuzzFile(QStringLiteral("P1_image.bmp"), bytesOf(data, size));
    // The picture starts as a copy of a 1x1 image, so a refusal can be checked to leave it equal
    // to that image.
    QImage kept(1, 1, QImage::Format_RGB32);
    QImage picture = kept;
    QString error;
    if (ReadPictureFile(path, picture, &error)) {
        // On success the picture must be loaded and no error set.
        if (picture.isNull() || !error.isEmpty())
            fault();
    } else if (error.isEmpty() || !error.contains(path) || picture != kept) {
        fault(); // a picture refused says why and leaves what was shown
    }
    return 0;
}

} // namespace scada::fuzz
