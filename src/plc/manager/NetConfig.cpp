#include "plc/manager/NetConfig.h"

#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tags/StationTable.h"

#include <QFile>
#include <QFileInfo>

namespace scada {

TNetHeaderRec PLCNetHeader;
int PLCCount = 0;


QString NetTreeFileName(const QString &configFileName)
{
    const QFileInfo fi(configFileName);
    const QString base = fi.completeBaseName().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return findPath(fi.absolutePath(), base + QStringLiteral(".tre"));
}

namespace {

QList<NetTreeNode> readTree(const QString &path)
{
    QList<NetTreeNode> nodes;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nodes;
    QList<int> parents;  // parent of each node, -1 for a top-level node
    QList<int> children; // children counted so far, per node
    int topLevel = 0;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        int depth = 0;
        while (depth < line.size() && (line[depth] == ' ' || line[depth] == '\t'))
            ++depth;
        NetTreeNode n;
        n.caption = fromCp1251(line.mid(depth));
        n.depth = depth;
        // The parent is the nearest earlier node of smaller depth.
        int parent = static_cast<int>(nodes.size()) - 1;
        while (parent >= 0 && nodes[parent].depth >= depth)
            parent = parents[parent];
        n.siblingIndex = parent < 0 ? topLevel++ : children[parent]++;
        nodes.append(n);
        parents.append(parent);
        children.append(0);
    }
    return nodes;
}

QString stationLabel(int n, const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Станция %1").arg(n) : QStringLiteral("Станция %1 (%2)").arg(n).arg(name);
}

// Values that would put the station outside the station table are refused.
QString refusal(const TRecordNet &s)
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

NetConfigResult LoadNetConfig(const QString &fileName)
{
    NetConfigResult r;
    if (!QFileInfo::exists(fileName)) {
        r.messages << formatDateTime(Clock::instance().now()) + QStringLiteral(" : Файл - ") + fileName
                          + QStringLiteral("не найден.");
        return r;
    }
    const IniFile ini(fileName);
    r.read = true;
    const QString conn = QStringLiteral("Connection");
    PLCNetHeader = TNetHeaderRec{};
    PLCNetHeader.Name = ini.readString(conn, QStringLiteral("Name")).left(25);
    PLCNetHeader.Caption = ini.readString(conn, QStringLiteral("Caption")).left(25);
    PLCNetHeader.Icon = ini.readInteger(conn, QStringLiteral("Icon"), 0);
    PLCNetHeader.StateIndex = ini.readInteger(conn, QStringLiteral("StateIndex"), 0);
    PLCNetHeader.ImageIndex = ini.readInteger(conn, QStringLiteral("ImageIndex"), 0);
    PLCNetHeader.SelectedIndex = ini.readInteger(conn, QStringLiteral("SelectedIndex"), 0);
    PLCNetHeader.ItemsCount = ini.readInteger(conn, QStringLiteral("ItemsCount"), 0);
    PLCNetHeader.ConectCount = ini.readInteger(conn, QStringLiteral("ConectCount"), 0);

    r.tree = readTree(NetTreeFileName(fileName));
    if (!r.tree.isEmpty())
        r.tree[0].icon = PLCNetHeader.ImageIndex;
    const int stationNodes = std::max<int>(0, static_cast<int>(r.tree.size()) - 1);
    if (PLCNetHeader.ItemsCount < stationNodes) {
        r.warnings << QStringLiteral(" Ошибка данных в файле конфигурации сети! (ItemsCount < TreeViewNet)");
        return r;
    }
    if (PLCNetHeader.ItemsCount <= 0)
        return r;

    const int loadable = std::min(stationNodes, kMaxStations);
    for (int n = kMaxStations + 1; n <= stationNodes; ++n)
        r.messages << stationLabel(n, r.tree[n].caption)
                          + QStringLiteral(": в таблице станций только %1 мест, станция не загружена").arg(kMaxStations);
    PLCCount = loadable;
    PLCNetCount = loadable;

    for (int n = 1; n <= loadable; ++n) {
        r.tree[n].station = n - 1;
        const QString sec = QStringLiteral("Item_%1").arg(n);
        r.tree[n].icon = ini.readInteger(sec, QStringLiteral("nImage"), 0);
        TRecordNet s;
        s.Project = ini.readString(sec, QStringLiteral("nProject"));
        s.Enabled = ini.readBool(sec, QStringLiteral("nEnebl"), false);
        s.ImImage = ini.readInteger(sec, QStringLiteral("nImage"), 7);
        s.ImConn = ini.readInteger(sec, QStringLiteral("nImConn"), 7);
        s.ImDesc = ini.readInteger(sec, QStringLiteral("nImDesc"), 7);
        s.ImErr = ini.readInteger(sec, QStringLiteral("nImErr"), 7);
        s.ImStop = ini.readInteger(sec, QStringLiteral("nImStop"), 7);
        s.Name = ini.readString(sec, QStringLiteral("nName"));
        s.Caption = ini.readString(sec, QStringLiteral("nCaption"));
        s.TypeNet = ini.readString(sec, QStringLiteral("nTypeNet"));
        s.NetAddr = ini.readInteger(sec, QStringLiteral("nNetAddr"), 0);
        s.Node = ini.readInteger(sec, QStringLiteral("nNode"), 0);
        s.StartAddr = ini.readInteger(sec, QStringLiteral("nStartAddr"), 0);
        s.TypeDump = ini.readString(sec, QStringLiteral("nTypeDump"));
        s.Dump = ini.readInteger(sec, QStringLiteral("nDump"), 0);
        s.Count = ini.readInteger(sec, QStringLiteral("nCount"), 0);
        s.ReadDump = ini.readString(sec, QStringLiteral("nReadDump"));
        s.SetWordDump = ini.readString(sec, QStringLiteral("nSetWordDump"));
        s.SetBitDump = ini.readString(sec, QStringLiteral("nSetBitDump"));
        s.LinkOK = 0;
        s.Index = n;
        s.Status.clear();
        s.NodeIndex = r.tree[n].siblingIndex;
        s.ArcName = s.Name;
        s.AnswerCount = 0;
        s.DataReady = false;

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
            return r;
        }
        r.stationNames << s.Name;
    }
    return r;
}

} // namespace scada
