// The monitor's own reading of the network configuration into the station tree and PLCConfig.
#include "monitor/project/NetTree.h"
#include "monitor_support.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"

using namespace scada;
using namespace scada::test;

namespace {

// Builds one [Item_n] section of nine lines: name, slot (nDump), project Pn, protocol PROTn,
// enabled, caption, start address and write-bit procedure. No nImage line is written, so the
// default icons show. For example, station(2, "S2", 1) gives [Item_2] with nDump=1, nProject=P2
// and nProtocol=PROT2.
QStringList station(int n, const QString &name, int dump, const QString &extra = {})
{
    QStringList s{QStringLiteral("[Item_%1]").arg(n), QStringLiteral("nName=") + name,
                  QStringLiteral("nDump=%1").arg(dump), QStringLiteral("nProject=P%1").arg(n),
                  QStringLiteral("nProtocol=PROT%1").arg(n), QStringLiteral("nEnebl=1"),
                  QStringLiteral("nCaption=Станция ") + name, QStringLiteral("nStartAddr=1000"),
                  QStringLiteral("nSetBitDump=SetBit")};
    // An empty extra adds nothing, so the section keeps its nine lines.
    if (!extra.isEmpty())
        s << extra;
    return s;
}

// Each load writes NET.CFG and NET.tre into the fixture's temporary folder and reads them into
// net, while prompts records every message the reader shows.
class NetReader : public MonitorFixture {
protected:
    // ItemsCount is written as given, apart from the number of stations, so a test can make the
    // header and the tree disagree. Station n takes dumps[n-1] as its slot when that exists, else
    // n-1. For example, load(3, 3, {0, 7, 1}) gives slots 0, 7 and 1.
    NetLoadResult load(int itemsCount, int stations, const QList<int> &dumps = {}, const QString &indent = QStringLiteral("\t"))
    {
        QStringList ini{QStringLiteral("[Connection]"), QStringLiteral("Name=Сеть"),
                        QStringLiteral("ImageIndex=4"), QStringLiteral("ItemsCount=%1").arg(itemsCount)};
        // The tree has a root line and then one indented line per station, so its node count is
        // stations + 1.
        QStringList tre{QStringLiteral("Сеть")};
        for (int n = 1; n <= stations; ++n) {
            ini << station(n, QStringLiteral("S%1").arg(n), n - 1 < dumps.size() ? dumps[n - 1] : n - 1);
            tre << indent + QStringLiteral("line %1").arg(n);
        }
        // Only the .cfg path reaches the reader; the tree is written beside it under the same base
        // name.
        const QString file = write(QStringLiteral("NET.CFG"), ini);
        write(QStringLiteral("NET.tre"), tre);
        return LoadMonitorNetConfig(file, net);
    }
    NetTree net;
    ScriptedPromptsScope prompts;
};

} // namespace

TEST_F(NetReader, LoadsStationsIntoTheTreeAndPLCConfig)
{
    // Setting 9 first shows that a good load overwrites the count with the number of stations
    // read.
    PLCNetCount = 9;
    const NetLoadResult r = load(2, 2);
    EXPECT_TRUE(r.read);
    EXPECT_TRUE(r.log.isEmpty());
    EXPECT_EQ(PLCNetCount, 2);
    EXPECT_EQ(NetHeader.Name, QStringLiteral("Сеть"));
    // Three nodes: the root and two stations.
    ASSERT_EQ(net.count(), 3);
    EXPECT_EQ(net.nodes[0]->ImageIndex, 4);
    ASSERT_NE(net.record(0), nullptr);
    EXPECT_EQ(net.nodes[2]->Text, QStringLiteral("S2")); // the caption becomes the station's name
    const TRecordNet *s2 = net.record(2);
    ASSERT_NE(s2, nullptr);
    EXPECT_FALSE(s2->Enabled);                   // the node's record never says enabled
    EXPECT_TRUE(s2->SetBitDump.isEmpty());       // nor carries the write-bit procedure
    EXPECT_EQ(s2->Protocol, QStringLiteral("PROT2"));
    // NodeIndex counts from zero, while PLCConfig[1].Index below is 2 for the same station.
    EXPECT_EQ(s2->NodeIndex, 1);
    EXPECT_EQ(net.nodes[1]->ImageIndex, 0);      // nImage missing: tree icon 0
    const TRecordPLC &c = PLCConfig[1];
    EXPECT_TRUE(c.Enabled);
    EXPECT_EQ(c.State, 0);
    EXPECT_EQ(c.Index, 2);
    EXPECT_EQ(c.ImImage, 7);                     // ...and ImImage 7
    EXPECT_EQ(c.SetBitDump, QStringLiteral("SetBit"));
    EXPECT_EQ(c.Project, QStringLiteral("P2"));
    EXPECT_EQ(net.ComboBoxGrid, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(NetReader, ItemsCountMustMatchInBothDirections)
{
    // ItemsCount of 1 and 3 both differ from the two tree lines. Each gives one message naming
    // both counts, leaves PLCNetCount as it was, and still builds the three nodes but no station
    // records.
    for (int items : {1, 3}) {
        PLCNetCount = 4;
        prompts->clear();
        const NetLoadResult r = load(items, 2);
        ASSERT_EQ(prompts->shown().size(), 1u) << items;
        const QString said = prompts->texts().first();
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(kProjectDataError))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("ItemsCount=%1").arg(items)) && said.contains(QStringLiteral(".tre: 2")))
            << said.toStdString();
        EXPECT_EQ(PLCNetCount, 4) << items; // keeps its value
        EXPECT_EQ(net.count(), 3);
        EXPECT_EQ(net.record(1), nullptr);
        EXPECT_EQ(r.warnings.size(), 1);
    }
}

TEST_F(NetReader, ASlotAboveFourEndsTheReadingQuietly)
{
    // The second station's slot 7 is above four. Its PLCConfig entry is filled, but nothing after
    // it loads, and no message is shown.
    load(3, 3, {0, 7, 1});
    EXPECT_EQ(PLCNetCount, 3);
    EXPECT_EQ(PLCConfig[1].Dump, 7);          // the station's entry is filled
    EXPECT_EQ(PLCConfig[2].Name, QString());  // the reading stopped before the next
    EXPECT_NE(net.record(1), nullptr);
    EXPECT_EQ(net.record(2), nullptr);        // no node record
    EXPECT_EQ(net.ComboBoxGrid, QStringList{QStringLiteral("S1")});
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(NetReader, MoreThanFiveStationsLoadsTheFirstFiveWithOneMessage)
{
    // Seven stations where five fit: the first five load with one log line. record(5) is the fifth
    // station, because node 0 is the root. All eight nodes are still built.
    const NetLoadResult r = load(7, 7, {0, 1, 2, 3, 4, 0, 1});
    EXPECT_EQ(PLCNetCount, 5);
    EXPECT_EQ(r.log.size(), 1);
    EXPECT_NE(net.record(5), nullptr);
    EXPECT_EQ(net.record(6), nullptr);
    EXPECT_EQ(net.count(), 8);
}

// A tree of far more station lines than the table holds (400,000 lines, 5.8 MiB) is read no further than the
// stations it can use: the first five load and the rest are counted, never built into the tree; a wrong ItemsCount
// is said with both files and the count.
TEST_F(NetReader, AHugeTreeIsReadNoFurtherThanItsStations)
{
    // The root line is one of the kLines, so 399999 station lines follow it, which is the count
    // the messages must carry.
    constexpr int kLines = 400000;
    QStringList tre{QStringLiteral("Сеть")};
    for (int n = 1; n < kLines; ++n)
        tre << QStringLiteral("\tline %1").arg(n);
    const QString treeFile = write(QStringLiteral("NET.tre"), tre);
    QStringList stations;
    for (int n = 1; n <= MaxPLC; ++n)
        stations << station(n, QStringLiteral("S%1").arg(n), n - 1);
    // ItemsCount=1 takes the mismatch path; kLines - 1 matches the tree.
    for (int items : {1, kLines - 1}) {
        SCOPED_TRACE(items);
        prompts->clear();
        PLCNetCount = 0;
        const QString file = write(QStringLiteral("NET.CFG"), QStringList{QStringLiteral("[Connection]"),
                                                                           QStringLiteral("ItemsCount=%1").arg(items)}
                                                                  + stations);
        const NetLoadResult r = LoadMonitorNetConfig(file, net);
        // In both cases the tree holds kNetTreeNodesRead nodes, however long the file is.
        EXPECT_EQ(net.count(), kNetTreeNodesRead);
        if (items == 1) {
            ASSERT_EQ(prompts->texts().size(), 1);
            EXPECT_TRUE(prompts->texts()[0].contains(file) && prompts->texts()[0].contains(treeFile + QStringLiteral(": 399999")))
                << prompts->texts()[0].toStdString();
            // On a mismatch the count stays 0 and the checks for a good load are skipped.
            EXPECT_EQ(PLCNetCount, 0);
            continue;
        }
        EXPECT_TRUE(prompts->texts().isEmpty());
        EXPECT_EQ(PLCNetCount, MaxPLC);
        EXPECT_EQ(net.ComboBoxGrid.size(), MaxPLC);
        // One log line names the tree file and the number of stations it lists.
        ASSERT_EQ(r.log.size(), 1);
        EXPECT_TRUE(r.log[0].contains(treeFile) && r.log[0].contains(QStringLiteral("399999 станций"))) << r.log[0].toStdString();
    }
}

TEST_F(NetReader, IndentedStationsAndMissingFiles)
{
    // A single space of indent still marks a station line.
    load(2, 2, {}, QStringLiteral(" "));
    EXPECT_EQ(PLCNetCount, 2);
    NetTree other;
    // A missing file gives read == false and leaves the other tree empty.
    EXPECT_FALSE(LoadMonitorNetConfig(dir.filePath(QStringLiteral("none.cfg")), other).read);
    EXPECT_EQ(other.count(), 0);
}

TEST_F(NetReader, StationIcons)
{
    // A default record gives icon 3 and an enabled one gives 1. "TimeOut" gives 5, and LinkOK = 1
    // gives 2 even while that status stays.
    TRecordNet s;
    EXPECT_EQ(StationNodeIcon(s), 3);
    s.Enabled = true;
    EXPECT_EQ(StationNodeIcon(s), 1);
    s.Status = QStringLiteral("TimeOut");
    EXPECT_EQ(StationNodeIcon(s), 5);
    s.LinkOK = 1;
    EXPECT_EQ(StationNodeIcon(s), 2);
}

// The project and protocol of a station name files of the project folder: a name that would leave it is refused
// (emptied, so that nothing loads it) with a line naming the station and the name; the station itself loads.
TEST_F(NetReader, ProjectAndProtocolNamesThatLeaveTheProjectFolderAreRefused)
{
    // Each case pairs a key with a name that leaves the folder (a parent step, an absolute path, a
    // backslash, a drive prefix, a tab) and the word the refusal line uses.
    const struct {
        const char16_t *key;
        const char16_t *name;
        const char16_t *what;
    } cases[] = {
        {u"nProject", u"../P1", u"проекта"},     {u"nProject", u"a/../b", u"проекта"},
        {u"nProject", u"/etc/P1", u"проекта"},   {u"nProtocol", u"..\\PROT1", u"протокола"},
        {u"nProtocol", u"c:PROT1", u"протокола"}, {u"nProtocol", u"PR\tOT", u"протокола"},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromUtf16(c.key), name = QString::fromUtf16(c.name);
        SCOPED_TRACE((key + QLatin1Char('=') + name).toStdString());
        QStringList ini{QStringLiteral("[Connection]"), QStringLiteral("ItemsCount=1")};
        QStringList item = station(1, QStringLiteral("S1"), 0);
        // Only the line of that key is replaced, so the other name stays good.
        for (QString &line : item)
            if (line.startsWith(key + QLatin1Char('=')))
                line = key + QLatin1Char('=') + name;
        ini << item;
        const QString file = write(QStringLiteral("NET.CFG"), ini);
        write(QStringLiteral("NET.tre"), {QStringLiteral("Сеть"), QStringLiteral("\tS1")});
        const NetLoadResult r = LoadMonitorNetConfig(file, net);
        ASSERT_EQ(PLCNetCount, 1);
        const TRecordPLC &p = PLCConfig[0];
        // The refused name is emptied, while the other keeps P1 or PROT1.
        EXPECT_TRUE((key == QLatin1String("nProject") ? p.Project : p.Protocol).isEmpty());
        EXPECT_EQ(key == QLatin1String("nProject") ? p.Protocol : p.Project,
                  key == QLatin1String("nProject") ? QStringLiteral("PROT1") : QStringLiteral("P1"));
        // Exactly one log line, prefixed with the station's number.
        EXPECT_EQ(r.log, QStringList{QStringLiteral("Станция 1: ") + refusedFileNameText(QString::fromUtf16(c.what), name)});
    }
}
