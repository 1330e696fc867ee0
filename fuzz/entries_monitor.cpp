// Fuzz entries of the real-time monitor's readers of outside input: project and tree files, the monitor's
// reading of the network configuration, plot and graph files, "Mail.ini", and channel and object list files.
#include "entries.h"
#include "entries_files.h"

#include "monitor/graph/GraphFiles.h"
#include "monitor/lists/ListFiles.h"
#include "monitor/mail/MailSettings.h"
#include "monitor/project/NetTree.h"
#include "monitor/project/ProjectModel.h"
#include "monitor/project/TreeFile.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "tags/StationTable.h"

#include <algorithm>

using namespace scada;

namespace scada::fuzz {

int treeFile(const uint8_t *data, size_t size)
{
    const TreeFileResult r = ParseTreeFile(bytesOf(data, size));
    int previous = -1;
    for (const TreeLine &l : r.lines) {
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
    const auto [pro, tre] = splitTwo(bytesOf(data, size));
    fuzzFile(QStringLiteral("fuzz.tre"), tre);
    ScriptedPromptsScope prompts;
    ProjectModel model;
    const ProjectLoadResult r = model.load(fuzzFile(QStringLiteral("fuzz.pro"), pro), true);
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
    for (const auto &[key, value] : props.items())
        if (key.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\n')))
            fault();
    (void)ReadGraphWindowSettings(IniFile::fromBytes(bytes), GraphWindowSettings{});
    return 0;
}

int mailIni(const uint8_t *data, size_t size)
{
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
    for (const ListFileHeader *h : {&chen, &obj})
        if (h->Readable < 0 || h->Readable > kMaxListItems || h->Readable > std::max(h->ItemsCount, 0))
            fault();
    if (rows.size() != size_t(chen.Readable) || objects.size() != size_t(obj.Readable))
        fault();
    return 0;
}

} // namespace scada::fuzz
