/*
 * Checks the readers of the program's settings files. Options.ini is read through ReadOptionsIni
 * and the once-only ReadOptionsFile, PLCM.ini through ReadPlcmIni and ReadPlcNetLink, and the
 * network configuration (a .CFG with its .tre tree) through LoadNetConfig. Each test writes its
 * file into a temporary directory, reads it, and checks both the returned settings and the globals
 * the readers set. Along the way it checks clamping of out-of-range values, defaults for missing
 * keys and files, and the messages and journal entries produced. A last test replays the settings
 * fuzz corpus through the same readers.
 */
#include "entries.h"
#include "platform/Codec1251.h"
#include "plc/manager/NetConfig.h"
#include "plc/settings/PlcSettings.h"
#include "support/TestSupport.h"
#include "tags/My_SCADA_ToolsUnit.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace scada;
using scada::test::writeFile;

namespace {

class SettingsTest : public scada::test::GlobalsFixture {
protected:
    // One temporary directory per test; file() overwrites a name already written in it.
    QTemporaryDir dir;
    QString file(const char *name, const QString &text)
    {
        const QString p = dir.filePath(QString::fromLatin1(name));
        // The text is written encoded in code page 1251, so Cyrillic names and messages go through
        // the readers' decoding.
        writeFile(p, toCp1251(text));
        return p;
    }
};

TEST_F(SettingsTest, OptionsWithEveryKey)
{
    // Lines end in CRLF, and every section and key the Options reader knows appears once.
    const QString p = file("Options.ini", QStringLiteral(
        "[SYSTEM]\r\nDEMO=1\r\nMAN=1\r\nTIMEMAN=15\r\nNET_ENABLED=1\r\nREAD_ENABLED=0\r\nWRITE_ENABLED=1\r\n"
        "TIMEOUT=5\r\nTYPEICONS=1\r\nFULLNAME=0\r\nPOINTNAME=1\r\nSPINLEVEL=3\r\n"
        "[ARC]\r\nDAT_INTERVAL=0\r\nDAT_REGISTR=1\r\nEV_INTERVAL=24\r\nEV_REGISTR=1\r\n"
        "[PLOT]\r\nPLOTINTERVAL=500\r\nPLOTSAVEINTERVAL=0x20\r\nRINGBUF=720\r\nPLOTACTIVE=1\r\nPLOTSAVEACTIVE=1\r\n"));
    OptionsSettings o;
    const auto r = ReadOptionsIni(p, o);
    EXPECT_TRUE(r.found);
    // Of all the keys, only DEMO=1 adds a message after the opening "Открыт: " line.
    EXPECT_EQ(r.messages, (QStringList{QStringLiteral("Открыт: ") + p, QStringLiteral("Демонстрационный режим")}));
    EXPECT_TRUE(DemoMode && ManualControl && PlotActive && PlotSaveActive && CutPointName);
    EXPECT_EQ(o.accessMinutes, 15);
    EXPECT_EQ(o.datIntervalMs(), 1000) << "DAT_INTERVAL=0 is raised to 1 s";
    // EV_INTERVAL=24 counts hours: 24 × 3,600,000 = 86,400,000 ms.
    EXPECT_EQ(o.evIntervalMs(), 86400000);
    EXPECT_EQ(o.linkTimeOut, 10) << "TIMEOUT=5 gives the minimum 10";
    // PLOTINTERVAL=500 is expected held to 100, and PLOTSAVEINTERVAL=0x20 is read as hexadecimal
    // 32.
    EXPECT_EQ(PlotInterval, 100);
    EXPECT_EQ(PlotSaveInterval, 32);
    EXPECT_EQ(PlotRingBuf, 720);
    EXPECT_EQ(o.ringBufLabel(), QStringLiteral("буфер: 720 точек"));
    EXPECT_EQ(IconMode, 1);
    EXPECT_EQ(NameMode, 0);
    EXPECT_EQ(TreeLevel, 3);
    EXPECT_TRUE(o.netEnabledShown && !o.readEnabled && o.writeEnabled);
}

TEST_F(SettingsTest, OptionsLimitsAndBadValues)
{
    // First case, past the limits: DAT 500 becomes 100, EV 0 becomes 1, TIMEMAN 601 becomes 600.
    // Second case, unparsable or empty values take the defaults 10 and 24, and TIMEMAN -4 is
    // raised to 1. Third case, an empty body gives every default.
    struct {
        const char *text;
        int dat, ev, timeMan;
    } cases[] = {{"DAT_INTERVAL=500\r\nEV_INTERVAL=0\r\nTIMEMAN=601", 100, 1, 600},
                 {"DAT_INTERVAL=abc\r\nEV_INTERVAL=\r\nTIMEMAN=-4", 10, 24, 1},
                 {"", 10, 24, 10}};
    for (const auto &c : cases) {
        const QString body = QString::fromLatin1(c.text);
        // The same lines go under both [ARC] and [SYSTEM], so each key is found in whichever
        // section the reader looks in.
        const QString p = file("o.ini", QStringLiteral("[ARC]\r\n") + body + QStringLiteral("\r\n[SYSTEM]\r\n") + body);
        OptionsSettings o;
        ReadOptionsIni(p, o);
        EXPECT_EQ(o.datInterval, c.dat) << c.text;
        EXPECT_EQ(o.evInterval, c.ev) << c.text;
        EXPECT_EQ(o.accessMinutes, c.timeMan) << c.text;
    }
}

// The program reads "Options.ini" once, before any window: the trends' settings hold from then on (the ring
// bounded), and every later part takes that reading, also when the file changed meanwhile.
TEST_F(SettingsTest, OptionsAreReadOnceBeforeTheWindowsAndTheRingBounded)
{
    // RINGBUF cases: an in-range value is kept, zero and negatives are raised to 1, too large
    // becomes kMaxRingBuf, and an unparsable value falls back to 1440.
    struct {
        const char *ringBuf;
        int expected;
    } cases[] = {{"86400", 86400}, {"0", 1}, {"-5", 1}, {"2000000", kMaxRingBuf}, {"x", 1440}};
    const QString p = dir.filePath(QStringLiteral("Options.ini"));
    for (const auto &c : cases) {
        // Clears the cached reading, so each case really reads the file it has just written.
        ResetOptionsFile();
        file("Options.ini", QStringLiteral("[SYSTEM]\r\nDEMO=1\r\n[PLOT]\r\nPLOTINTERVAL=7\r\nRINGBUF=")
                                + QString::fromLatin1(c.ringBuf) + QStringLiteral("\r\n"));
        // The reading is shared: a reference to the one cached OptionsFile, whose settings match
        // the globals it set.
        const OptionsFile &read = ReadOptionsFile(p);
        EXPECT_EQ(PlotRingBuf, c.expected) << c.ringBuf;
        EXPECT_EQ(read.settings.ringBuf, c.expected) << c.ringBuf;
        EXPECT_EQ(PlotInterval, 7);
    }
    EXPECT_TRUE(DemoMode);
    // The file is rewritten without a reset, so the next call returns the first reading.
    // graphViewer then keeps its default, not "other".
    file("Options.ini", QStringLiteral("[PLOT]\r\nPLOTINTERVAL=9\r\nGraphViewer=other\r\n"));
    const OptionsFile &later = ReadOptionsFile(p);
    EXPECT_TRUE(later.settings.demo) << "the reading made at the start";
    EXPECT_EQ(later.settings.plotInterval, 7);
    EXPECT_EQ(later.settings.graphViewer, QStringLiteral("graph-viewer"));

    // Reset, so that the missing file becomes the first reading.
    ResetOptionsFile();
    const int logged = ListEvents.Count;
    PlotInterval = 3;
    const QString missing = dir.filePath(QStringLiteral("missing.ini"));
    // Two calls stand for two parts of the program taking the reading.
    EXPECT_FALSE(ReadOptionsFile(missing).result.found);
    EXPECT_FALSE(ReadOptionsFile(missing).result.found);
    EXPECT_EQ(PlotInterval, 3) << "a missing file changes nothing";
    EXPECT_EQ(ListEvents.Count, logged + 1) << "and is logged once, however many parts take the reading";
}

TEST_F(SettingsTest, MissingOptionsKeepsInitialValuesAndLogsAction)
{
    OptionsSettings o;
    const QString p = dir.filePath(QStringLiteral("Options.ini"));
    const auto r = ReadOptionsIni(p, o);
    // A missing Options.ini gives found false and no messages; the failure goes to the journal
    // instead.
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_EQ(PlotRingBuf, 1440);
    EXPECT_EQ(PlotInterval, 1) << "the global keeps its initial value, not the key's default";
    ASSERT_EQ(ListEvents.Count, 1);
    // Code 34 with category "Файл" marks the missing configuration file.
    EXPECT_EQ(ListEvents.Items[0].Code, 34);
    EXPECT_EQ(ListEvents.Items[0].Category, QStringLiteral("Файл"));
    EXPECT_EQ(ListEvents.Items[0].Message,
              QStringLiteral(" Файл: ") + p + QStringLiteral(" Не найден! конфигурация системы невозможна !"));
}

TEST_F(SettingsTest, PlcmWithEveryKey)
{
    // [PLC_NET] and [ComPort] both have a Port key, so the reader must keep the sections apart.
    // CLIENT_1 is empty, and CheckWrieReg is spelt as the reader expects.
    const QString p = file("PLCM.ini", QStringLiteral(
        "[MAIN]\r\nCONNECT=1\r\nLEFT=10\r\nTOP=20\r\nVISIBLE=0\r\nPAGE=3\r\n"
        "[PLC_NET]\r\nNETCONFIG=Сеть.CFG\r\nCONNECTENABLE=1\r\nTYPECONNECT=2\r\nCONNECTRESTART=1\r\nPort=5020\r\n"
        "UDPH_A=127\r\nUDPH_B=0\r\nUDPH_C=0\r\nUDPH_D=1\r\nHost_D=9\r\n"
        "[ComPort]\r\nPort=/dev/ttyS0\r\n"
        "[TCP_SERVER]\r\nCONNECTENABLE=1\r\nPORT=7000\r\nIP=0.0.0.0\r\nCLIENTSCOUNT=3\r\nCLIENT_0=A\r\nCLIENT_1=\r\n"
        "CLIENT_2=C\r\nCLEN_1=1\r\nCLEN_2=1\r\n"
        "[TCP_MDB_SERVER]\r\nCONNECTENABLE=1\r\nPORT=1502\r\nIP=0.0.0.0\r\nPNUSDB=Map.sdb\r\nSTARTSERVER=1\r\n"
        "CheckIndicators=1\r\nCheckWrieReg=1\r\n"
        "[PROTOCOL]\r\nNETPROTOCOL=P.PRT\r\nSTEP=1\r\nCIKLE=1\r\nTURBO=1\r\nSTART=1\r\nKMULT=50\r\n"));
    PlcmSettings s;
    const auto r = ReadPlcmIni(p, s);
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(NetEnabled);
    EXPECT_EQ(s.left, 10);
    EXPECT_EQ(s.top, 20);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.page, 3);
    EXPECT_EQ(s.netConfig, QStringLiteral("Сеть.CFG"));
    EXPECT_TRUE(s.connectEnable);
    EXPECT_EQ(s.comPort, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(s.tcpPort, QStringLiteral("7000"));
    // The empty CLIENT_1 is dropped. Each CLEN_n flag goes with its own index, so C is enabled by
    // CLEN_2, while CLEN_1 belonged to the dropped entry.
    EXPECT_EQ(s.clients, (QList<ClientEntry>{{QStringLiteral("A"), false}, {QStringLiteral("C"), true}}));
    // With no MAXCONNECTIONS key, the count is kTcpMaxConnections.
    EXPECT_EQ(s.tcpMaxConnections, kTcpMaxConnections);
    EXPECT_EQ(s.mdbPort, QStringLiteral("1502"));
    EXPECT_EQ(s.mdbMapFile, QStringLiteral("Map.sdb"));
    // mdbWriteEnabled comes from the CheckWrieReg key.
    EXPECT_TRUE(s.mdbStartServer && s.mdbCheckIndicators && s.mdbWriteEnabled && s.mdbConnectEnable);
    EXPECT_EQ(s.protocolFile, QStringLiteral("P.PRT"));
    EXPECT_TRUE(s.cycle && s.turbo);
    EXPECT_FALSE(s.step) << "cycle mode clears and disables step mode";
    EXPECT_FALSE(s.stepEnabled);
    EXPECT_EQ(s.kmult, 50);

    PlcNetLinkSettings l;
    // ReadPlcNetLink reads only the [PLC_NET] link keys, into globals, so PlcPort is 5020 and not
    // the COM port's value.
    ReadPlcNetLink(p, l);
    EXPECT_TRUE(PlcConnectEnable && PlcConnectRestart);
    EXPECT_EQ(PlcTypeConnect, 2);
    EXPECT_EQ(PlcPort, 5020);
    EXPECT_EQ((QList<int>{UdpHostA, UdpHostB, UdpHostC, UdpHostD, HostD}), (QList<int>{127, 0, 0, 1, 9}));
}

TEST_F(SettingsTest, PlcmDefaultsStartAndMissingFile)
{
    PlcmSettings s;
    // A client list set beforehand shows whether CLIENTSCOUNT=0 replaces it or leaves it.
    s.clients = {{QStringLiteral("layout"), true}};
    const QString p = file("PLCM.ini", QStringLiteral("[PROTOCOL]\r\nTURBO=1\r\nSTEP=1\r\n[TCP_SERVER]\r\nCLIENTSCOUNT=0\r\n"
                                                      "MAXCONNECTIONS=0\r\n"));
    ReadPlcmIni(p, s);
    // TURBO=1 is written, yet turbo is expected off.
    EXPECT_FALSE(s.turbo) << "START, read after TURBO, leaves the switch in its state";
    EXPECT_TRUE(s.step);
    EXPECT_EQ(s.clients.size(), 1) << "CLIENTSCOUNT=0 leaves the list as it was";
    // With no PORT key, tcpPort is the text "0".
    EXPECT_EQ(s.tcpPort, QStringLiteral("0"));
    EXPECT_EQ(s.tcpMaxConnections, 1) << "at least one connection";
    // With no [TCP_MDB_SERVER] or NETPROTOCOL key, the file names take their defaults.
    EXPECT_EQ(s.mdbMapFile, QStringLiteral("TubPNU.sdb"));
    EXPECT_EQ(s.protocolFile, QStringLiteral("NETPROTOCOL.PRT"));

    PlcmSettings none;
    const QString missing = dir.filePath(QStringLiteral("nope.ini"));
    // A missing PLCM.ini reports one "не найден!" message and leaves NetEnabled off.
    const auto r = ReadPlcmIni(missing, none);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("Файл: ") + missing + QStringLiteral(" не найден!")});
    EXPECT_FALSE(NetEnabled);
}

TEST_F(SettingsTest, CountsAndSizesStayWithinTheirLimits)
{
    // For each case: expected client count, max connections, idle seconds, KMULT, ring size, and
    // the number of limit messages from both readers together.
    struct {
        const char *text;
        int clients, maxConnections, idleSeconds, kmult, ringBuf, messages;
    } cases[] = {
        // A count of two thousand million reads the entries up to the limit, at once, and says so.
        {"[TCP_SERVER]\r\nCLIENTSCOUNT=2000000000\r\nCLIENT_0=A\r\nCLIENT_999=Z\r\nCLIENT_1000=X\r\n", 2, 16, 60, 1, 1440, 1},
        {"[TCP_SERVER]\r\nMAXCONNECTIONS=100000\r\nIDLETIMEOUT=0\r\n", 0, kTcpMaxConnectionsLimit, 1, 1, 1440, 2},
        {"[TCP_SERVER]\r\nIDLETIMEOUT=999999\r\n[PROTOCOL]\r\nKMULT=5000\r\n", 0, 16, kTcpIdleSecondsMax, kMaxKMult, 1440, 1},
        {"[PROTOCOL]\r\nKMULT=0\r\n[PLOT]\r\nRINGBUF=2000000000\r\n", 0, 16, 60, 1, kMaxRingBuf, 0},
        {"[PLOT]\r\nRINGBUF=-3\r\n[TCP_SERVER]\r\nIDLETIMEOUT=300\r\n", 0, 16, 300, 1, 1, 0},
    };
    // Each text is read by both the PLCM and the Options reader, so every case checks both
    // reader's limits from the same file.
    for (const auto &c : cases) {
        const QString p = file("Limits.ini", QString::fromLatin1(c.text));
        PlcmSettings s;
        OptionsSettings o;
        const auto r = ReadPlcmIni(p, s);
        const auto ro = ReadOptionsIni(p, o);
        EXPECT_EQ(s.clients.size(), c.clients) << c.text;
        EXPECT_EQ(s.tcpMaxConnections, c.maxConnections) << c.text;
        EXPECT_EQ(s.tcpIdleSeconds, c.idleSeconds) << c.text;
        EXPECT_EQ(s.kmult, c.kmult) << c.text;
        EXPECT_EQ(o.ringBuf, c.ringBuf) << c.text;
        EXPECT_EQ(PlotRingBuf, c.ringBuf) << c.text;
        // Past the "Открыт: " line, one message per value that was out of its limits (KMULT and RINGBUF keep
        // their limits silently, as every control-bound setting does).
        EXPECT_EQ(r.messages.size() - 1 + ro.messages.size() - 1, c.messages) << c.text << "\n"
                                                                             << r.messages.join('\n').toStdString();
    }
    PlcmSettings s;
    // The count message names the section, the key, the raw value, the range 1..1000 and the value
    // taken.
    const auto r = ReadPlcmIni(file("Count.ini", QStringLiteral("[TCP_SERVER]\r\nCLIENTSCOUNT=2000000000\r\n")), s);
    EXPECT_EQ(r.messages.last(), QStringLiteral("[TCP_SERVER] CLIENTSCOUNT=2000000000 вне 1..1000, принято 1000"));
}

// The settings fuzz corpus, replayed through the fuzz entry point (which aborts on a broken invariant).
TEST_F(SettingsTest, FuzzCorpusReplays)
{
    // The corpus is found through the source tree, not the build directory.
    QDirIterator it(scada::test::sourcePath(QStringLiteral("fuzz/corpus/settings")), QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QByteArray data = scada::test::readFile(it.next());
        // The entry point returns 0 for an input that keeps every invariant; any other outcome
        // fails or aborts the test.
        EXPECT_EQ(scada::fuzz::settingsReaders(reinterpret_cast<const uint8_t *>(data.constData()),
                                               static_cast<size_t>(data.size())),
                  0);
        ++files;
    }
    // Guards against an empty or misplaced corpus directory passing without replaying anything.
    EXPECT_GE(files, 4);
}

class NetConfigTest : public SettingsTest {
protected:
    // The tree goes into NET.tre beside NET.CFG; the returned path is the .CFG one that
    // LoadNetConfig takes.
    QString config(const QString &ini, const QString &tree)
    {
        file("NET.tre", tree);
        return file("NET.CFG", ini);
    }
    // One enabled [Item_n] section: nNode is n, the dump command names are Rd, Ww and Wb, and
    // count 100 and start 1000 are the defaults unless given. extra is appended after the section.
    static QString item(int n, const QString &name, int dump, const QString &extra = {}, int count = 100,
                        int start = 1000)
    {
        return QStringLiteral("[Item_%1]\r\nnEnebl=1\r\nnName=%2\r\nnDump=%3\r\nnCount=%4\r\nnStartAddr=%5\r\n"
                              "nNetAddr=1\r\nnNode=%1\r\nnReadDump=Rd\r\nnSetWordDump=Ww\r\nnSetBitDump=Wb\r\n")
                   .arg(n)
                   .arg(name)
                   .arg(dump)
                   .arg(count)
                   .arg(start)
            + extra;
    }
};

TEST_F(NetConfigTest, ThreeStationsWithTabIndent)
{
    // Station 2 has an empty name, and its tree line is TAB-indented and reads "Нет имени". The
    // header name is longer than 25 characters.
    const QString p = config(QStringLiteral("[Connection]\r\nName=Сеть охлаждения завода\r\nItemsCount=3\r\nImageIndex=4\r\n")
                                 + item(1, QStringLiteral("K1"), 0, QStringLiteral("nImage=12\r\n")) + item(2, QString(), 1)
                                 + item(3, QStringLiteral("K3"), 2),
                             QStringLiteral("Сеть\r\n  K1\r\n\tНет имени\r\n  K3\r\n"));
    const auto r = LoadNetConfig(p);
    ASSERT_TRUE(r.read);
    EXPECT_TRUE(r.configError.isEmpty());
    EXPECT_EQ(PLCCount, 3);
    EXPECT_EQ(PLCNetCount, 3);
    // The header keeps only the first 25 characters of the name.
    EXPECT_EQ(PLCNetHeader.Name, QStringLiteral("Сеть охлаждения завода").left(25));
    ASSERT_EQ(r.tree.size(), 4);
    // The root node takes the [Connection] ImageIndex, and each station node takes its nImage.
    EXPECT_EQ(r.tree[0].icon, 4);
    EXPECT_EQ(r.tree[1].icon, 12);
    EXPECT_EQ(r.tree[2].icon, 0) << "a missing nImage gives the node icon 0";
    EXPECT_EQ(PLCNet[1].ImImage, 7) << "and ImImage 7";
    EXPECT_EQ(PLCNet[0].ImImage, 12);
    EXPECT_EQ(r.tree[2].station, 1) << "a TAB-indented line is still station 2";
    EXPECT_EQ(PLCNet[2].Name, QStringLiteral("K3"));
    EXPECT_EQ(PLCNet[2].Index, 3);
    EXPECT_EQ(PLCNet[1].NodeIndex, 1);
    EXPECT_EQ(PLCNet[2].NodeIndex, 0) << "K3 is deeper than the TAB-indented line before it: its first child";
    EXPECT_EQ(PLCNet[2].ArcName, QStringLiteral("K3"));
    EXPECT_EQ(PLCNet[0].SetBitDump, QStringLiteral("Wb"));
    // stationNames keeps a station's empty name in its place, so the indices still match the
    // stations.
    EXPECT_EQ(r.stationNames, (QStringList{QStringLiteral("K1"), QString(), QStringLiteral("K3")}));
}

TEST_F(NetConfigTest, ItemsCountRules)
{
    const QString tree = QStringLiteral("Net\r\n A\r\n B\r\n C\r\n");
    const QString items = item(1, QStringLiteral("A"), 0) + item(2, QStringLiteral("B"), 1) + item(3, QStringLiteral("C"), 2);
    {
        // ItemsCount 5 with three stations in the tree still loads them all.
        const auto r = LoadNetConfig(config(QStringLiteral("[Connection]\r\nItemsCount=5\r\n") + items, tree));
        EXPECT_EQ(PLCCount, 3) << "a larger count is accepted";
    }
    // Clears the previous load, so the refused case can be seen to store nothing.
    ResetStationTable();
    PLCCount = 0;
    {
        // ItemsCount 2 is below the tree's three stations, so one warning names both counts and no
        // station is loaded.
        const auto r = LoadNetConfig(config(QStringLiteral("[Connection]\r\nItemsCount=2\r\n") + items, tree));
        ASSERT_EQ(r.warnings.size(), 1);
        EXPECT_TRUE(r.warnings[0].startsWith(QStringLiteral(" Ошибка данных в файле конфигурации сети! (ItemsCount < TreeViewNet)\n")));
        EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("ItemsCount=2, станций в файле ")) && r.warnings[0].contains(QStringLiteral(".tre: 3")))
            << r.warnings[0].toStdString();
        EXPECT_EQ(PLCCount, 0);
        EXPECT_TRUE(PLCNet[0].Name.isEmpty());
    }
    {
        // ItemsCount 0 with a root-only tree is a valid empty network, not an error.
        const auto r = LoadNetConfig(config(QStringLiteral("[Connection]\r\nItemsCount=0\r\n"), QStringLiteral("Net\r\n")));
        EXPECT_TRUE(r.warnings.isEmpty());
        EXPECT_EQ(PLCCount, 0);
    }
}

// Station lines past the table's five places are refused: those of a tree up to ten stations one by one, those
// beyond in one message naming the tree file. A tree of 400,000 lines (5.8 MiB) is read no further than that.
TEST_F(NetConfigTest, StationLinesPastTheTableAreRefusedAndNeverAllRead)
{
    struct Case {
        int lines;           // station lines of the tree
        int items;           // ItemsCount
        int loaded;          // PLCCount after
        QStringList named;   // stations refused one by one
        QString summary;     // the message of the rest ("" when none)
        bool warned;
    };
    // Cases: 7 lines name stations 6 and 7. 12 lines name stations 6–10 one by one and sum up
    // 11–12. 399999 lines do the same up to 10, and then 11–399999. ItemsCount 1 below the tree
    // gives a warning instead, and nothing loads.
    const Case cases[] = {
        {7, 7, 5, {QStringLiteral("Станция 6 (L6)"), QStringLiteral("Станция 7 (L7)")}, {}, false},
        {12, 12, 5, {QStringLiteral("Станция 6 (L6)"), QStringLiteral("Станция 10 (L10)")}, QStringLiteral("Станции 11..12 файла "), false},
        {399999, 399999, 5, {QStringLiteral("Станция 10 (L10)")}, QStringLiteral("Станции 11..399999 файла "), false},
        {399999, 1, 0, {}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ResetStationTable();
        PLCCount = 0;
        QString tree = QStringLiteral("Net\r\n");
        for (int n = 1; n <= c.lines; ++n)
            tree += QStringLiteral(" L%1\r\n").arg(n);
        QString ini = QStringLiteral("[Connection]\r\nItemsCount=%1\r\n").arg(c.items);
        // Every case offers MaxPLC items, so only the tree length and ItemsCount decide what
        // loads.
        for (int n = 1; n <= MaxPLC; ++n)
            ini += item(n, QStringLiteral("S%1").arg(n), n - 1);
        const QString cfg = config(ini, tree);
        const auto r = LoadNetConfig(cfg);
        EXPECT_EQ(PLCCount, c.loaded);
        // However long the tree file is, at most kNetTreeNodesRead nodes are returned.
        EXPECT_LE(r.tree.size(), kNetTreeNodesRead);
        const QString all = r.messages.join(QLatin1Char('\n'));
        for (const QString &n : c.named)
            EXPECT_TRUE(all.contains(n + QStringLiteral(": в таблице станций только 5 мест"))) << n.toStdString() << "\n" << all.toStdString();
        // The "Станции " summary appears only when more than ten station lines exist.
        EXPECT_EQ(all.contains(QStringLiteral("Станции ")), !c.summary.isEmpty());
        if (!c.summary.isEmpty()) {
            EXPECT_TRUE(all.contains(c.summary + NetTreeFileName(cfg))) << all.toStdString();
        }
        ASSERT_EQ(r.warnings.size(), c.warned ? 1 : 0);
        if (c.warned) {
            // The warning names the .CFG path and the tree's full station count, even though not
            // every node is returned.
            EXPECT_TRUE(r.warnings[0].contains(cfg) && r.warnings[0].contains(QStringLiteral(": %1").arg(c.lines)))
                << r.warnings[0].toStdString();
        }
    }
}

TEST_F(NetConfigTest, SlotAboveFourStopsLoading)
{
    // Station 2's dump is 5, past the highest slot of 4, so loading stops with a configuration
    // error.
    const auto r = LoadNetConfig(config(QStringLiteral("[Connection]\r\nItemsCount=3\r\n") + item(1, QStringLiteral("A"), 0)
                                            + item(2, QStringLiteral("B"), 5) + item(3, QStringLiteral("C"), 2),
                                        QStringLiteral("Net\r\n A\r\n B\r\n C\r\n")));
    EXPECT_EQ(r.configError, QStringLiteral("Значение дампа в списке PLC превышает 4"));
    EXPECT_EQ(r.stationNames, QStringList{QStringLiteral("A")}) << "station 1 is in every picker, station 2 in none";
    EXPECT_EQ(PLCNet[1].Name, QStringLiteral("B")) << "the stopping station's fields are stored";
    EXPECT_TRUE(PLCNet[2].Name.isEmpty());
}

TEST_F(NetConfigTest, ValuesOutsideTheTableAreRefusedByStation)
{
    // A has dump -1, B has count 2001, and C starts at 1991 with count 100. D and E are in range,
    // and F is a sixth station with E's slot 4. Stations A, B, C and F are expected refused one by
    // one, while D and E still load.
    const QString ini = QStringLiteral("[Connection]\r\nItemsCount=6\r\n") + item(1, QStringLiteral("A"), -1)
                        + item(2, QStringLiteral("B"), 1, {}, 2001) + item(3, QStringLiteral("C"), 2, {}, 100, 1991)
                        + item(4, QStringLiteral("D"), 3) + item(5, QStringLiteral("E"), 4) + item(6, QStringLiteral("F"), 4);
    const auto r = LoadNetConfig(config(ini, QStringLiteral("Net\r\n A\r\n B\r\n C\r\n D\r\n E\r\n F\r\n")));
    EXPECT_TRUE(r.configError.isEmpty());
    EXPECT_EQ(PLCCount, 5);
    const QString all = r.messages.join(QLatin1Char('\n'));
    for (const char *who : {"Станция 1 (A)", "Станция 2 (B)", "Станция 3 (C)", "Станция 6 (F)"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(who))) << who << "\n" << all.toStdString();
    EXPECT_FALSE(PLCNet[0].Enabled);
    EXPECT_FALSE(PLCNet[1].Enabled);
    EXPECT_FALSE(PLCNet[2].Enabled);
    EXPECT_EQ(PLCNet[3].Name, QStringLiteral("D")) << "the others still load";
    EXPECT_EQ(PLCNet[4].Name, QStringLiteral("E"));
    // Refused stations are left out of stationNames; only D and E are offered.
    EXPECT_EQ(r.stationNames, (QStringList{QStringLiteral("D"), QStringLiteral("E")}));
}

TEST_F(NetConfigTest, MissingFiles)
{
    const auto r = LoadNetConfig(dir.filePath(QStringLiteral("NONE.CFG")));
    EXPECT_FALSE(r.read);
    ASSERT_EQ(r.messages.size(), 1);
    // The message ends with the path followed directly by "не найден.".
    EXPECT_TRUE(r.messages[0].endsWith(QStringLiteral("NONE.CFGне найден.")));
    // A .CFG whose tree file is missing is still read, with no stations loaded.
    const auto noTree = LoadNetConfig(file("X.CFG", QStringLiteral("[Connection]\r\nItemsCount=2\r\n")));
    EXPECT_TRUE(noTree.read);
    EXPECT_EQ(PLCCount, 0);
}

} // namespace
