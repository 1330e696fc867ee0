/*
 * Drives the PLC manager's start-up against site folders written as Windows-1251 text under a
 * temporary directory. create() reads Options.ini, PLCM.ini, the network configuration and the
 * protocol script, fills the global station table and PLCCount, and prepares an archive folder for
 * each station whose name can name one. Other tests call the free functions that turn the process
 * image into the panel's clock and station icons, and also cover the message pane's cap and the
 * form's saving of its place. Station state lives in globals such as PLCNet, which the looping
 * tests reset before each case.
 */
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "plc/engine/ProtocolScript.h"
#include "platform/Paths.h"
#include "plc/manager/PLC_Form.h"
#include "plc/manager/PlcManager.h"
#include "support/TestSupport.h"
#include "support/PlcManagerParts.h"
#include "tags/Address_Unit.h"
#include "tags/My_SCADA_ToolsUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace scada;
using scada::test::writeFile;

namespace {

class ManagerTest : public scada::test::GlobalsFixture {
protected:
    QTemporaryDir dir;
    ScriptedPromptsScope prompts;

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // Tag tables must be loaded before anything reads CJ words or the station image; the test
        // stops here if they fail to load.
        ASSERT_TRUE(LoadTagTables(nullptr));
    }
    // Site files are written as Windows-1251 bytes at paths relative to the temporary folder.
    void put(const QString &rel, const QString &text) { writeFile(dir.filePath(rel), toCp1251(text)); }

    // A site with three stations: K1, one without a name, K3.
    void threeStationSite()
    {
        // TIMEOUT and DAT_INTERVAL become the engine's time-out of 3000 and the data archive's
        // period of 5 checked below.
        put(QStringLiteral("System/INI/Options.ini"), QStringLiteral("[SYSTEM]\r\nTIMEOUT=3000\r\n[ARC]\r\nDAT_INTERVAL=5\r\n"));
        // PLCM.ini names the network file and the script, both found in System/Project. CIKLE=1
        // and KMULT=7 become the cycle switch and the delay of 7.
        put(QStringLiteral("System/INI/PLCM.ini"),
            QStringLiteral("[PLC_NET]\r\nNETCONFIG=NET.CFG\r\n[PROTOCOL]\r\nNETPROTOCOL=P.PRT\r\nCIKLE=1\r\nKMULT=7\r\n"));
        // Three items: Item_2 has no nName, so it loads as a station without an archive, and only
        // items 1 and 3 are enabled.
        put(QStringLiteral("System/Project/NET.CFG"),
            QStringLiteral("[Connection]\r\nItemsCount=3\r\n[Item_1]\r\nnName=K1\r\nnEnebl=1\r\n[Item_2]\r\nnDump=1\r\n"
                           "[Item_3]\r\nnName=K3\r\nnDump=2\r\nnEnebl=1\r\n"));
        put(QStringLiteral("System/Project/NET.tre"), QStringLiteral("Net\r\n K1\r\n -\r\n K3\r\n"));
        // The script has two lines, and the engine reports three rows for them.
        put(QStringLiteral("System/Project/P.PRT"), QStringLiteral("01=NOP;\r\n02=GoTo 01;\r\n"));
    }
};

TEST_F(ManagerTest, CreationReadsEverythingAndPreparesArchiveFolders)
{
    threeStationSite();
    QDir(dir.path()).mkpath(QStringLiteral("ARC"));
    PlcManager m;
    m.create(dir.path(), QSize(1920, 1080));
    // A complete site gives no configuration error and, as checked last, no prompt.
    EXPECT_TRUE(m.view().FormReady);
    EXPECT_TRUE(m.view().ConfigError.isEmpty());
    EXPECT_EQ(m.view().EditScreen, QStringLiteral("1920 x 1080"));
    EXPECT_EQ(PLCCount, 3);
    EXPECT_EQ(m.engine().view().SpEdit_TimeOut, 3000);
    EXPECT_EQ(m.engine().view().IntDelay, 7);
    EXPECT_TRUE(m.engine().view().CheckBoxCikle);
    EXPECT_FALSE(m.engine().view().CheckBoxStepEnabled);
    EXPECT_EQ(m.engine().script().RowCount(), 3);
    EXPECT_EQ(m.datArchive().period(), 5);
    // Archive names join the station's slot index and its name. The unnamed slot 1 is left out,
    // giving 0_K1 and 2_K3.
    EXPECT_EQ(m.view().Edit_ARC_PLC, QStringLiteral("0_K1; 2_K3; "));
    // The ARC root exists beforehand, so only the station folders are made, and each is logged as
    // created.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("ARC/0_K1"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("ARC/2_K3"))).isDir());
    EXPECT_EQ(PLCNet[0].ArcName, dir.filePath(QStringLiteral("ARC/0_K1")));
    EXPECT_TRUE(PLCNet[1].ArcName.isEmpty());
    // The pane begins with the start line and the site path with a trailing slash, and elsewhere
    // names the protocol file.
    const QStringList &l = m.MemoMessage().lines();
    ASSERT_GE(l.size(), 5);
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("Запуск программы: ")));
    EXPECT_EQ(l[1], dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(l.contains(QStringLiteral("протокол: ") + dir.filePath(QStringLiteral("System/Project/P.PRT"))));
    EXPECT_TRUE(l.contains(QStringLiteral("Папка архива ") + dir.filePath(QStringLiteral("ARC/2_K3")) + QStringLiteral(" создана.")));
    EXPECT_TRUE(prompts->shown().empty());
}

// A station name that cannot name a folder names no archive folder, whether or not a folder of that path exists
// (ARC/0_PLC_1 does on every site that has run once); the station itself still loads, and a message names it.
TEST_F(ManagerTest, AStationNameThatIsNotAPlainFileNameGetsNoArchive)
{
    const struct {
        const char16_t *name;
        bool archived;
    } cases[] = {
        {u"K1", true},
        {u"PLC_1/../../outside", false},
        {u"..", false},
        {u"a\\b", false},
        {u"c:x", false},
        {u"K\x01", false},
        {u"/abs", false},
    };
    // Each case runs in a fresh site: the swap puts a new temporary folder in dir, and the
    // previous one is removed when site leaves scope. Clearing PLCNet keeps stations from carrying
    // over between cases.
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir site;
        dir.swap(site);
        PLCNet = {};
        put(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("[PLC_NET]\r\nNETCONFIG=NET.CFG\r\n"));
        put(QStringLiteral("System/Project/NET.CFG"),
            QStringLiteral("[Connection]\r\nItemsCount=1\r\n[Item_1]\r\nnName=") + name + QStringLiteral("\r\nnEnebl=1\r\n"));
        put(QStringLiteral("System/Project/NET.tre"), QStringLiteral("Net\r\n S\r\n"));
        // ARC/0_PLC_1 and outside are made beforehand as folders a bad name could reach, so any
        // write into them shows up in the checks at the end.
        QDir(dir.path()).mkpath(QStringLiteral("ARC/0_PLC_1"));
        QDir(dir.path()).mkpath(QStringLiteral("outside"));
        PlcManager m;
        m.create(dir.path(), QSize(1920, 1080));
        ASSERT_EQ(PLCCount, 1) << "the station loads";
        EXPECT_EQ(PLCNet[0].Name, name);
        EXPECT_EQ(m.net().stationNames, QStringList{name});
        const QStringList &l = m.MemoMessage().lines();
        if (c.archived) {
            EXPECT_EQ(PLCNet[0].ArcName, dir.filePath(QStringLiteral("ARC/0_K1")));
            continue;
        }
        // A refused name leaves ArcName and the archive list empty and logs one message naming the
        // station; no folder-created line appears.
        EXPECT_TRUE(PLCNet[0].ArcName.isEmpty()) << PLCNet[0].ArcName.toStdString();
        EXPECT_TRUE(m.view().Edit_ARC_PLC.isEmpty());
        EXPECT_TRUE(l.contains(QStringLiteral("Станция 1: имя \"") + name
                               + QStringLiteral("\" не может быть именем папки, архива у станции нет")))
            << l.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(l.filter(QStringLiteral("Папка архива")).isEmpty()) << l.join(QLatin1Char('\n')).toStdString();
        // Nothing is made or written outside the archive root, now or by the archive's writers.
        PLCNet[0].DataReady = true;
        const test::PlcManagerParts parts(m);
        parts.datArchive().tickArchive();
        parts.datArchive().writePartialBlocks();
        parts.evArchive().writeNow();
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("outside"))).isEmpty());
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("ARC/0_PLC_1"))).isEmpty());
    }
}

// The network configuration and the protocol script are read only from the project folder: a name in PLCM.ini
// that leads elsewhere is refused with a message, even where a file of that path exists.
TEST_F(ManagerTest, ConfigurationFileNamesThatLeaveTheProjectFolderAreRefused)
{
    const struct {
        const char *key;
        const char16_t *name;
        const char16_t *what;
    } cases[] = {
        {"NETCONFIG", u"../NET.CFG", u"конфигурации сети"},
        {"NETCONFIG", u"../../System/NET.CFG", u"конфигурации сети"},
        {"NETCONFIG", u"sub/../../NET.CFG", u"конфигурации сети"},
        {"NETCONFIG", u"c:NET.CFG", u"конфигурации сети"},
        {"NETPROTOCOL", u"../P.PRT", u"протокола"},
        {"NETPROTOCOL", u"..\\P.PRT", u"протокола"},
    };
    // Each case swaps in a fresh site and zeroes PLCCount. One of the two keys then gets a name
    // that leads out of System/Project, while the other keeps a valid name.
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir site;
        dir.swap(site);
        PLCCount = 0;
        const bool net = QByteArray(c.key) == "NETCONFIG";
        put(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("[PLC_NET]\r\nNETCONFIG=%1\r\n[PROTOCOL]\r\nNETPROTOCOL=%2\r\n")
                                                        .arg(net ? name : QStringLiteral("NET.CFG"))
                                                        .arg(net ? QStringLiteral("P.PRT") : name));
        // The files the names would reach, outside the project folder.
        const QString cfg = QStringLiteral("[Connection]\r\nItemsCount=1\r\n[Item_1]\r\nnName=X\r\n");
        // Decoy files sit where each refused name would lead, so a load through them would raise
        // PLCCount or the script's row count.
        for (const QString &f : {QStringLiteral("System/NET.CFG"), QStringLiteral("NET.CFG")})
            put(f, cfg);
        for (const QString &f : {QStringLiteral("System/NET.tre"), QStringLiteral("NET.tre")})
            put(f, QStringLiteral("Net\r\n X\r\n"));
        put(QStringLiteral("System/P.PRT"), QStringLiteral("01=NOP;\r\n02=GoTo 01;\r\n"));
        PlcManager m;
        m.create(dir.path(), QSize(1920, 1080));
        // A refusal is not fatal: the form comes up, no station loads and the script keeps the row
        // count of an empty ProtocolScript.
        EXPECT_TRUE(m.view().FormReady);
        EXPECT_EQ(PLCCount, 0);
        EXPECT_EQ(m.engine().script().RowCount(), ProtocolScript().RowCount()) << "no script loaded";
        // The expected line is built by refusedFileNameText from the kind of file and the name as
        // written.
        EXPECT_TRUE(m.MemoMessage().lines().contains(refusedFileNameText(QString::fromUtf16(c.what), name)))
            << m.MemoMessage().text().toStdString();
    }
}

TEST_F(ManagerTest, MissingFilesAndArchiveRootCreated)
{
    // Only System/INI exists, so the messages report PLCM.ini, NETCONFIG.CFG and NETPROTOCOL.PRT
    // as missing. No size is passed to create().
    QDir(dir.path()).mkpath(QStringLiteral("System/INI"));
    PlcManager m;
    m.create(dir.path());
    EXPECT_TRUE(m.view().FormReady) << "missing files leave the window up with its layout values";
    const QString all = m.MemoMessage().text();
    EXPECT_TRUE(all.contains(QStringLiteral("PLCM.ini не найден!")));
    EXPECT_TRUE(all.contains(QStringLiteral("NETCONFIG.CFG не найден!")));
    EXPECT_TRUE(all.contains(QStringLiteral("NETPROTOCOL.PRT не найден!")));
    // The single prompt reports the missing archive root, which create() then makes.
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->texts()[0].startsWith(QStringLiteral("Папка : ") + PathARC + QStringLiteral(" - Не существует! ")));
    EXPECT_TRUE(QFileInfo(PathARC).isDir());
    EXPECT_EQ(ListEvents.Count, 1) << "a missing Options.ini is an operator action";
}

TEST_F(ManagerTest, ArchiveRootThatCannotBeCreatedDisablesArchives)
{
    // A plain file named ARC blocks the root folder. Archiving is then shown as absent, its
    // switches are disabled and the data archive's timer stays off.
    writeFile(dir.filePath(QStringLiteral("ARC")), "a file where the folder should be");
    PlcManager m;
    m.create(dir.path());
    EXPECT_EQ(m.view().Edit_ARC, QStringLiteral("Архивация отсутствует."));
    EXPECT_FALSE(m.view().archiveSwitchesEnabled);
    EXPECT_FALSE(m.datArchive().timerOn());
    // The first prompt reports the missing folder, the second that data archiving is impossible.
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_TRUE(prompts->texts()[1].contains(QStringLiteral(" Архивация данных не возможна !")));
}

TEST_F(ManagerTest, MessagePaneCap)
{
    MessagePane p;
    for (int i = 0; i < 501; ++i)
        p.add(QString::number(i));
    p.capTick();
    EXPECT_EQ(p.count(), 500);
    EXPECT_EQ(p.lines()[4], MessagePane::shortenedMark());
    EXPECT_EQ(p.lines()[5], QStringLiteral("6"));
    p.capTick();
    EXPECT_EQ(p.count(), 500) << "nothing more once 500 remain";
    for (int i = 0; i < 501; ++i)
        p.add(QStringLiteral("x"));
    // addException clears the pane, here holding 1001 lines, and leaves only its own line.
    p.addException(QStringLiteral("line"));
    EXPECT_EQ(p.lines(), QStringList{QStringLiteral("line")});
}

TEST_F(ManagerTest, PlcClockFromImage)
{
    // The word offsets of the three clock fields come from the CJ table, and each word holds two
    // BCD bytes.
    const int secMin = CJ[TCJ::ClockPLC_SecMin].Word, horDate = CJ[TCJ::ClockPLC_HorDate].Word,
              monYear = CJ[TCJ::ClockPLC_MonYear].Word;
    // 0x5930 is minute 59 (high byte) and second 30 (low byte). 0x3114 is day 31 and hour 14.
    // 0x2412 is year 24, shown as 2024, and month 12.
    SetImageWord(1, secMin, 0x5930);
    SetImageWord(1, horDate, 0x3114);
    SetImageWord(1, monYear, 0x2412);
    PlcClockView v = ComputePlcClock(1);
    EXPECT_EQ(v.minutes, 59);
    EXPECT_EQ(v.seconds, 30);
    EXPECT_EQ(v.hours, 14);
    EXPECT_EQ(v.day, QStringLiteral("31"));
    EXPECT_EQ(v.month, QStringLiteral("12"));
    EXPECT_EQ(v.year, 2024);
    // Out-of-range BCD values: minute 60 shows 0, and day 0 and month 13 show 1. The power day is
    // expected as the two-digit 01.
    SetImageWord(1, secMin, 0x6030);
    SetImageWord(1, horDate, 0x0014);
    SetImageWord(1, monYear, 0x2413);
    v = ComputePlcClock(1);
    EXPECT_EQ(v.minutes, 0);
    EXPECT_EQ(v.seconds, 30);
    EXPECT_EQ(v.day, QStringLiteral("1"));
    EXPECT_EQ(v.month, QStringLiteral("1"));
    EXPECT_EQ(v.powerDay, QStringLiteral("01"));
}

// Hours are 0..23 on both clock fields of the panel (the PLC's clock and its last power failure); a BCD hour
// beyond shows 0.
TEST_F(ManagerTest, PlcClockHoursAreAtMost23)
{
    const int horDate = CJ[TCJ::ClockPLC_HorDate].Word, powerHorDate = CJ[TCJ::PoverPLC_HorDate].Word;
    struct Case {
        uint16_t bcdHour;
        int shown;
    } cases[] = {{0x00, 0}, {0x09, 9}, {0x23, 23}, {0x24, 0}, {0x59, 0}, {0x99, 0}};
    for (const Case &c : cases) {
        // Both hour fields get the same word: 0x15 in the high byte as the day and the BCD hour in
        // the low byte. Hours 0x24, 0x59 and 0x99 show 0 while the day still reads 15.
        SetImageWord(1, horDate, static_cast<uint16_t>(0x1500 | c.bcdHour));
        SetImageWord(1, powerHorDate, static_cast<uint16_t>(0x1500 | c.bcdHour));
        const PlcClockView v = ComputePlcClock(1);
        EXPECT_EQ(v.hours, c.shown) << std::hex << c.bcdHour;
        EXPECT_EQ(v.powerHours, c.shown) << std::hex << c.bcdHour;
        EXPECT_EQ(v.day, QStringLiteral("15"));
        EXPECT_EQ(v.powerDay, QStringLiteral("15"));
    }
}

TEST_F(ManagerTest, StationIconsAndErrorLamp)
{
    // Dump holds the slot number 0 to 4, and slot 4 is then set to 7.
    for (int i = 0; i < 5; ++i)
        PLCNet[i].Dump = i;
    PLCNet[0].Enabled = false;
    PLCNet[1].Enabled = true;
    PLCNet[1].LinkOK = 1;
    PLCNet[2].Enabled = true;
    PLCNet[2].Status = QStringLiteral("TimeOut");
    PLCNet[3].Enabled = true;
    PLCNet[4].Enabled = true;
    PLCNet[4].Dump = 7;
    // With the link up, the disabled station shows 3, the linked one 2, the TimeOut one 5 and the
    // enabled one without a link 1. The slot whose Dump is 7 gets -1, and the lamp stays off.
    StationIcons r = ComputeStationIcons(5, true);
    EXPECT_EQ(r.icons, (QList<int>{3, 2, 5, 1, -1})) << "a slot of 7 keeps its icon";
    EXPECT_FALSE(r.errorLamp);
    // With the link down the TimeOut station's icon becomes -1 and its status is cleared.
    r = ComputeStationIcons(5, false);
    EXPECT_EQ(r.icons[2], -1);
    EXPECT_TRUE(PLCNet[2].Status.isEmpty()) << "with the link down the error is forgotten";
    // With no stations the lamp is on.
    EXPECT_TRUE(ComputeStationIcons(0, false).errorLamp) << "no stations: every station reports an error";
}

TEST_F(ManagerTest, WindowSavesItsPlaceOnlyIntoAnExistingFile)
{
    TPLC_Form f;
    const QString ini = dir.filePath(QStringLiteral("Window.ini"));
    // SaveFormPos never creates the file: with none present nothing is written.
    f.SaveFormPos(ini);
    EXPECT_FALSE(QFileInfo::exists(ini));
    writeFile(ini, "[ViewTegForm]\r\nLeft=1\r\n");
    f.move(30, 40);
    // Into an existing file the form appends its own section after the others, with its position
    // and a hidden flag.
    f.SaveFormPos(ini);
    const QByteArray saved = scada::test::readFile(ini);
    EXPECT_TRUE(saved.startsWith("[ViewTegForm]\r\nLeft=1\r\n[TPLC_Form]\r\nLeft=30\r\nTop=40\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("Visible=0"));
}

} // namespace
