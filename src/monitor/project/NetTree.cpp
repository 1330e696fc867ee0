#include "monitor/project/NetTree.h"

#include "monitor/project/TreeFile.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"

#include <QFileInfo>
#include <algorithm>

namespace scada {

TNetHeaderRec NetHeader;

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

TNetHeaderRec readHeader(const IniFile &ini)
{
    const QString c = QStringLiteral("Connection");
    TNetHeaderRec h;
    h.Name = ini.readString(c, QStringLiteral("Name")).left(25);
    h.Caption = ini.readString(c, QStringLiteral("Caption")).left(25);
    h.Icon = ini.readInteger(c, QStringLiteral("Icon"), 0);
    h.StateIndex = ini.readInteger(c, QStringLiteral("StateIndex"), 0);
    h.ImageIndex = ini.readInteger(c, QStringLiteral("ImageIndex"), 0);
    h.SelectedIndex = ini.readInteger(c, QStringLiteral("SelectedIndex"), 0);
    h.ItemsCount = ini.readInteger(c, QStringLiteral("ItemsCount"), 0);
    h.ConectCount = ini.readInteger(c, QStringLiteral("ConectCount"), 0);
    return h;
}

TRecordPLC readStation(const IniFile &ini, int n)
{
    const QString s = QStringLiteral("Item_%1").arg(n);
    TRecordPLC p;
    p.Project = ini.readString(s, QStringLiteral("nProject"));
    p.Protocol = ini.readString(s, QStringLiteral("nProtocol"));
    p.Enabled = ini.readBool(s, QStringLiteral("nEnebl"), false);
    p.State = 0;
    p.Index = n;
    p.ImImage = ini.readInteger(s, QStringLiteral("nImage"), 7);
    p.ImConn = ini.readInteger(s, QStringLiteral("nImConn"), 7);
    p.ImDesc = ini.readInteger(s, QStringLiteral("nImDesc"), 7);
    p.ImErr = ini.readInteger(s, QStringLiteral("nImErr"), 7);
    p.ImStop = ini.readInteger(s, QStringLiteral("nImStop"), 7);
    p.Name = ini.readString(s, QStringLiteral("nName"));
    p.Caption = ini.readString(s, QStringLiteral("nCaption"));
    p.TypeNet = ini.readString(s, QStringLiteral("nTypeNet"));
    p.NetAddr = ini.readInteger(s, QStringLiteral("nNetAddr"), 0);
    p.Node = ini.readInteger(s, QStringLiteral("nNode"), 0);
    p.StartAddr = ini.readInteger(s, QStringLiteral("nStartAddr"), 0);
    p.TypeDump = ini.readString(s, QStringLiteral("nTypeDump"));
    p.Dump = ini.readInteger(s, QStringLiteral("nDump"), 0);
    p.Count = ini.readInteger(s, QStringLiteral("nCount"), 0);
    p.ReadDump = ini.readString(s, QStringLiteral("nReadDump"));
    p.SetWordDump = ini.readString(s, QStringLiteral("nSetWordDump"));
    p.SetBitDump = ini.readString(s, QStringLiteral("nSetBitDump"));
    return p;
}

// The node's own record: the link description without the enable switch and the write-bit procedure.
std::unique_ptr<TRecordNet> nodeRecord(const TRecordPLC &p, int imImage)
{
    auto r = std::make_unique<TRecordNet>();
    r->Enabled = false;
    r->ImImage = imImage;
    r->NodeIndex = p.NodeIndex;
    r->Name = p.Name;
    r->Caption = p.Caption;
    r->TypeNet = p.TypeNet;
    r->NetAddr = p.NetAddr;
    r->Node = p.Node;
    r->StartAddr = p.StartAddr;
    r->TypeDump = p.TypeDump;
    r->Dump = p.Dump;
    r->Count = p.Count;
    r->ReadDump = p.ReadDump;
    r->SetWordDump = p.SetWordDump;
    r->Project = p.Project;
    r->Protocol = p.Protocol;
    return r;
}

void setIcons(TreeNode *n, int icon)
{
    n->ImageIndex = n->StateIndex = n->SelectedIndex = icon;
}

} // namespace

NetLoadResult LoadMonitorNetConfig(const QString &fileName, NetTree &net)
{
    NetLoadResult r;
    if (!QFileInfo(fileName).isFile())
        return r;
    r.read = true;
    const IniFile ini(fileName);
    net.clear();
    NetHeader = readHeader(ini);
    const TreeFileResult file = ReadTreeFile(NetTreeFileName(fileName));
    net.nodes = BuildTree(net.tree, file.lines);
    net.records.resize(net.nodes.size());
    if (!net.nodes.empty()) {
        net.nodes[0]->StateIndex = NetHeader.StateIndex;
        net.nodes[0]->ImageIndex = NetHeader.ImageIndex;
        net.nodes[0]->SelectedIndex = NetHeader.SelectedIndex;
    }
    if (!file.error.isEmpty()) {
        r.treeError = file.error;
        return r;
    }
    const int stations = std::max(0, net.count() - 1);
    if (NetHeader.ItemsCount != stations) {
        r.warnings << QString::fromUtf8(kProjectDataError);
        Prompts::instance().warning(r.warnings.last());
        return r;
    }
    if (NetHeader.ItemsCount <= 0)
        return r;
    net.records[0] = std::make_unique<TRecordNet>();
    // The station table has five places: the first five stations load, the others are named once.
    const int loadable = std::min(stations, MaxPLC);
    if (stations > MaxPLC)
        r.log << QStringLiteral("Конфигурация сети: %1 станций, в таблице станций %2 мест; станции %3..%1 не загружены")
                     .arg(stations)
                     .arg(MaxPLC)
                     .arg(MaxPLC + 1);
    PLCNetCount = loadable;
    for (int n = 1; n <= loadable; ++n) {
        TreeNode *node = net.nodes[static_cast<size_t>(n)];
        const int icon = ini.readInteger(QStringLiteral("Item_%1").arg(n), QStringLiteral("nImage"), 0);
        setIcons(node, icon);
        TRecordPLC p = readStation(ini, n);
        p.NodeIndex = siblingIndex(node);
        PLCConfig[static_cast<size_t>(n - 1)] = p;
        if (p.Dump < 0 || p.Dump > MaxPLC - 1)
            break;
        net.ComboBoxGrid << p.Name;
        net.records[static_cast<size_t>(n)] = nodeRecord(p, icon);
        if (!p.Name.isEmpty())
            node->Text = p.Name;
    }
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
