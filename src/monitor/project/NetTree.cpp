#include "monitor/project/NetTree.h"

#include "monitor/project/TreeFile.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"

#include <algorithm>

namespace scada {

TNetHeaderRec NetHeader;

void ResetNetHeader() { NetHeader = {}; }

const TRecordNet *NetTree::record(int i) const
{
    return i >= 0 && i < static_cast<int>(records.size()) ? records[static_cast<size_t>(i)].get() : nullptr;
}

void NetTree::clear()
{
    tree.clear();
    nodes.clear();
    records.clear();
    ComboBoxGrid.clear();
}

namespace {

int siblingIndex(const TreeNode *n)
{
    const auto &sib = n->parent()->children();
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == n)
            return static_cast<int>(i);
    return 0;
}

// The node's own record: the link description without the enable switch, the write-bit procedure and the icons
// other than the node's own.
std::unique_ptr<TRecordNet> nodeRecord(const TStationLink &link, int imImage)
{
    auto r = std::make_unique<TRecordNet>();
    static_cast<TStationLink &>(*r) = link;
    r->Enabled = false;
    r->Index = 0;
    r->ImImage = imImage;
    r->ImConn = r->ImDesc = r->ImErr = r->ImStop = 0;
    r->SetBitDump.clear();
    return r;
}

void setIcons(TreeNode *n, int icon)
{
    n->ImageIndex = n->StateIndex = n->SelectedIndex = icon;
}

} // namespace

namespace {

void loadStations(const IniFile &ini, const QString &fileName, NetTree &net, NetLoadResult &r)
{
    r.read = true;
    net.clear();
    NetHeader = ReadNetHeader(ini);
    // The nodes the PLC manager reads too; the lines after them are only counted.
    const QString treeFile = NetTreeFileName(fileName);
    const TreeFileResult file = ReadTreeFile(treeFile, kSettingsFileCap, kNetTreeNodesRead);
    r.log << file.notes;
    net.nodes = BuildTree(net.tree, file.lines);
    net.records.resize(net.nodes.size());
    if (!net.nodes.empty()) {
        net.nodes[0]->StateIndex = NetHeader.StateIndex;
        net.nodes[0]->ImageIndex = NetHeader.ImageIndex;
        net.nodes[0]->SelectedIndex = NetHeader.SelectedIndex;
    }
    if (!file.error.isEmpty()) {
        r.treeError = file.error;
        return;
    }
    const qsizetype stations = std::max(0, net.count() - 1) + file.more;
    if (NetHeader.ItemsCount != stations) {
        r.warnings << ProjectDataErrorText(fileName, QStringLiteral("ItemsCount=%1, станций в файле %2: %3")
                                                         .arg(NetHeader.ItemsCount)
                                                         .arg(treeFile)
                                                         .arg(stations));
        Prompts::instance().warning(r.warnings.last());
        return;
    }
    if (NetHeader.ItemsCount <= 0)
        return;
    net.records[0] = std::make_unique<TRecordNet>();
    // The station table has five places: the first five stations load, the others are named once.
    const int loadable = int(std::min<qsizetype>(stations, MaxPLC));
    if (stations > MaxPLC)
        r.log << QStringLiteral("Конфигурация сети %1: %2 станций, в таблице станций %3 мест; станции %4..%2 не загружены")
                     .arg(treeFile)
                     .arg(stations)
                     .arg(MaxPLC)
                     .arg(MaxPLC + 1);
    PLCNetCount = loadable;
    for (int n = 1; n <= loadable; ++n) {
        TreeNode *node = net.nodes[static_cast<size_t>(n)];
        const StationItem item = ReadStationItem(ini, n);
        r.log << item.refusals;
        setIcons(node, item.treeIcon);
        TRecordPLC &p = PLCConfig[static_cast<size_t>(n - 1)];
        p = TRecordPLC{};
        static_cast<TStationLink &>(p) = item.link;
        p.NodeIndex = siblingIndex(node);
        if (p.Dump < 0 || p.Dump > MaxPLC - 1)
            break;
        net.ComboBoxGrid << p.Name;
        net.records[static_cast<size_t>(n)] = nodeRecord(p, item.treeIcon);
        if (!p.Name.isEmpty())
            node->Text = p.Name;
    }
}

} // namespace


QString ProjectDataErrorText(const QString &file, const QString &why)
{
    return QString::fromUtf8(kProjectDataError) + QStringLiteral("\nФайл ") + file + QStringLiteral(": ") + why;
}

NetLoadResult LoadMonitorNetConfig(const QString &fileName, NetTree &net)
{
    NetLoadResult r;
    // One that is there and could not be read is said and read as a missing one is; what a read file itself says
    // (read as UTF-8, a NUL tail, values cut) comes after what its stations say.
    const IniFile ini(fileName);
    if (ini.loaded())
        loadStations(ini, fileName, net, r);
    r.log << ini.notes();
    return r;
}

int StationNodeIcon(const TRecordNet &station)
{
    if (!station.Enabled)
        return 3;
    if (station.LinkOK)
        return 2;
    if (!station.Status.isEmpty())
        return 5;
    return 1;
}

} // namespace scada
