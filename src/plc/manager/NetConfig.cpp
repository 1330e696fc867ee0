#include "plc/manager/NetConfig.h"

#include "platform/Clock.h"
#include "platform/FileRead.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TreeText.h"
#include "tags/StationTable.h"

#include <QFile>
#include <QFileInfo>

namespace scada {

TNetHeaderRec PLCNetHeader;
int PLCCount = 0;

void ResetNetConfigGlobals()
{
    PLCNetHeader = {};
    PLCCount = 0;
}

TNetHeaderRec ReadNetHeader(const IniFile &ini)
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

StationItem ReadStationItem(const IniFile &ini, int n)
{
    const QString s = QStringLiteral("Item_%1").arg(n);
    StationItem item;
    item.treeIcon = ini.readInteger(s, QStringLiteral("nImage"), 0);
    TStationLink &l = item.link;
    // Names are bounded where they are read: a station's name names its archive folder, the others name files or
    // are shown in lists.
    const auto name = [&](const char *key) {
        return ini.readBounded(s, QString::fromLatin1(key), QString(), kMaxNameLength, &item.refusals);
    };
    l.Index = n;
    l.Project = name("nProject");
    l.Protocol = name("nProtocol");
    l.Enabled = ini.readBool(s, QStringLiteral("nEnebl"), false);
    l.ImImage = ini.readInteger(s, QStringLiteral("nImage"), 7);
    l.ImConn = ini.readInteger(s, QStringLiteral("nImConn"), 7);
    l.ImDesc = ini.readInteger(s, QStringLiteral("nImDesc"), 7);
    l.ImErr = ini.readInteger(s, QStringLiteral("nImErr"), 7);
    l.ImStop = ini.readInteger(s, QStringLiteral("nImStop"), 7);
    l.Name = name("nName");
    l.Caption = name("nCaption");
    l.TypeNet = name("nTypeNet");
    l.NetAddr = ini.readInteger(s, QStringLiteral("nNetAddr"), 0);
    l.Node = ini.readInteger(s, QStringLiteral("nNode"), 0);
    l.StartAddr = ini.readInteger(s, QStringLiteral("nStartAddr"), 0);
    l.TypeDump = name("nTypeDump");
    l.Dump = ini.readInteger(s, QStringLiteral("nDump"), 0);
    l.Count = ini.readInteger(s, QStringLiteral("nCount"), 0);
    l.ReadDump = name("nReadDump");
    l.SetWordDump = name("nSetWordDump");
    l.SetBitDump = name("nSetBitDump");

    // Names from configuration never leave their folder, whether or not what they name exists yet.
    const QString station = QStringLiteral("Станция %1").arg(n);
    for (auto [name, what] : {std::pair{&l.Project, QStringLiteral("проекта")}, std::pair{&l.Protocol, QStringLiteral("протокола")}}) {
        if (name->isEmpty() || isPlainFileName(*name))
            continue;
        item.refusals << station + QStringLiteral(": ") + refusedFileNameText(what, *name);
        name->clear();
    }
    // The archive folder is the slot's number, "_" and the name: the whole must fit a file name.
    item.nameIsFolder = isPlainFileName(l.Name) && QFile::encodeName(l.Name).size() <= kMaxNameLength - 2;
    if (!item.nameIsFolder && !l.Name.isEmpty())
        item.refusals << station + QStringLiteral(": имя \"") + QuotedForMessage(l.Name)
                             + QStringLiteral("\" не может быть именем папки, архива у станции нет");
    return item;
}

QString NetTreeFileName(const QString &configFileName)
{
    const QFileInfo fi(configFileName);
    const QString base = fi.completeBaseName().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return findPath(fi.absolutePath(), base + QStringLiteral(".tre"));
}

namespace {

struct NetTreeRead {
    QList<NetTreeNode> nodes; // the root, then the station lines read
    qsizetype more = 0;       // station lines after them, counted only
};

NetTreeRead readTree(const QString &path, QStringList &notes)
{
    TreeTextFile f = ReadTreeText(path, kSettingsFileCap, kNetTreeNodesRead);
    notes << f.notes;
    NetTreeRead r;
    r.more = f.text.more;
    QList<int> parents;  // parent of each node, -1 for a top-level node
    QList<int> children; // children counted so far, per node
    int topLevel = 0;
    for (TreeTextLine &line : f.text.nodes) {
        NetTreeNode n;
        n.caption = std::move(line.caption);
        n.depth = line.depth;
        // The parent is the nearest earlier node of smaller depth.
        int parent = static_cast<int>(r.nodes.size()) - 1;
        while (parent >= 0 && r.nodes[parent].depth >= n.depth)
            parent = parents[parent];
        n.siblingIndex = parent < 0 ? topLevel++ : children[parent]++;
        r.nodes.append(n);
        parents.append(parent);
        children.append(0);
    }
    return r;
}

QString stationLabel(int n, const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Станция %1").arg(n) : QStringLiteral("Станция %1 (%2)").arg(n).arg(name);
}

// Values that would put the station outside the station table are refused.
QString refusal(const TStationLink &s)
{
    if (s.Dump < 0)
        return QStringLiteral("номер дампа nDump=%1 меньше 0").arg(s.Dump);
    if (s.Count < 0 || s.Count > MaxDumpWord)
        return QStringLiteral("число слов nCount=%1 вне 0..%2").arg(s.Count).arg(MaxDumpWord);
    if (s.StartAddr < 0 || s.StartAddr > MaxDumpWord - 10)
        return QStringLiteral("начало области событий nStartAddr=%1 вне 0..%2").arg(s.StartAddr).arg(MaxDumpWord - 10);
    return {};
}

} // namespace

namespace {

void loadStations(const IniFile &ini, const QString &fileName, NetConfigResult &r);

} // namespace

NetConfigResult LoadNetConfig(const QString &fileName)
{
    NetConfigResult r;
    if (!QFileInfo::exists(fileName)) {
        r.messages << formatDateTime(Clock::instance().now()) + QStringLiteral(" : Файл - ") + fileName
                          + QStringLiteral("не найден.");
        return r;
    }
    // One that is there and could not be read is said and leaves the table as a missing one does; what a read
    // file itself says (read as UTF-8, a NUL tail, values cut) comes after what its stations say.
    const IniFile ini(fileName);
    if (!ini.refused())
        loadStations(ini, fileName, r);
    r.messages << ini.notes();
    return r;
}

namespace {

void loadStations(const IniFile &ini, const QString &fileName, NetConfigResult &r)
{
    r.read = true;
    PLCNetHeader = ReadNetHeader(ini);

    const QString treeFile = NetTreeFileName(fileName);
    NetTreeRead tree = readTree(treeFile, r.messages);
    r.tree = std::move(tree.nodes);
    if (!r.tree.isEmpty())
        r.tree[0].icon = PLCNetHeader.ImageIndex;
    const qsizetype stationNodes = std::max<qsizetype>(0, r.tree.size() - 1) + tree.more;
    if (PLCNetHeader.ItemsCount < stationNodes) {
        r.warnings << QStringLiteral(" Ошибка данных в файле конфигурации сети! (ItemsCount < TreeViewNet)\nФайл %1: "
                                     "ItemsCount=%2, станций в файле %3: %4")
                          .arg(fileName)
                          .arg(PLCNetHeader.ItemsCount)
                          .arg(treeFile)
                          .arg(stationNodes);
        return;
    }
    if (PLCNetHeader.ItemsCount <= 0)
        return;

    const int loadable = int(std::min<qsizetype>(stationNodes, MaxPLC));
    for (int n = MaxPLC + 1; n < r.tree.size(); ++n)
        r.messages << stationLabel(n, r.tree[n].caption)
                          + QStringLiteral(": в таблице станций только %1 мест, станция не загружена").arg(MaxPLC);
    if (tree.more > 0)
        r.messages << QStringLiteral("Станции %1..%2 файла %3: в таблице станций только %4 мест, станции не загружены")
                          .arg(r.tree.size())
                          .arg(stationNodes)
                          .arg(treeFile)
                          .arg(MaxPLC);
    PLCCount = loadable;
    PLCNetCount = loadable;

    for (int n = 1; n <= loadable; ++n) {
        r.tree[n].station = n - 1;
        const StationItem item = ReadStationItem(ini, n);
        r.messages << item.refusals;
        r.tree[n].icon = item.treeIcon;
        TRecordNet s;
        static_cast<TStationLink &>(s) = item.link;
        // The protocol script is the monitor's business: the exchange runs the one script it was started with.
        s.Protocol.clear();
        s.NodeIndex = r.tree[n].siblingIndex;
        s.ArcName = item.nameIsFolder ? s.Name : QString();

        if (const QString why = refusal(s); !why.isEmpty()) {
            r.messages << stationLabel(n, s.Name) + QStringLiteral(": ") + why + QStringLiteral(", станция не загружена");
            PLCNet[static_cast<size_t>(n - 1)] = TRecordNet{};
            continue;
        }
        // Keep the image: a configuration is loaded into a running table only at creation, and demonstration
        // dumps may already be there.
        s.Image = PLCNet[static_cast<size_t>(n - 1)].Image;
        PLCNet[static_cast<size_t>(n - 1)] = s;
        if (s.Dump > MaxPLC - 1) {
            r.configError = QStringLiteral("Значение дампа в списке PLC превышает ") + QString::number(MaxPLC - 1);
            r.messages << r.configError;
            return;
        }
        r.stationNames << s.Name;
    }
}

} // namespace

} // namespace scada
