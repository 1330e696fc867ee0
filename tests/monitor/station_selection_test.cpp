// Station selection on a real protocol engine, with real project and script files in a temporary folder; the
// one-second and half-second ticks of the monitor.
#include "monitor/project/ViewTegCore.h"
#include "monitor/project/NetTree.h"
#include "monitor_support.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "plc/manager/PlcManager.h"
#include "tags/StationTable.h"
#include "support/PlcManagerParts.h"

#include <QSignalSpy>

using namespace scada;
using namespace scada::test;

namespace {

// Fixture: writes two scripts, two projects and a four-station network file into the temporary
// folder, then loads the network through `core` with `plc` as its exchange. Station 3 names the
// missing project P9, and station 4 names a protocol path that leaves the folder.
class StationSelection : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        // The readers look up files under `PathProject`; `MissingFilesAndRefusedNames` clears it
        // later to reach the "project folder not found" line.
        PathProject = dir.path();
        // The two scripts differ only in their second line (ALPHA or BETA), so `scriptLabel` tells
        // which one the engine holds.
        write(QStringLiteral("A.prt"), {QStringLiteral("<I>=NOP;"), QStringLiteral("ALPHA=NOP;")});
        write(QStringLiteral("B.PRT"), {QStringLiteral("<I>=NOP;"), QStringLiteral("BETA=NOP;")});
        // P1 carries dump 3 and P2 dump 4; `dumpIndex` reads these back after a station is opened.
        writeProject(QStringLiteral("P1"), QStringLiteral("Проект 1"), 3);
        writeProject(QStringLiteral("P2"), QStringLiteral("Проект 2"), 4);
        QStringList ini{QStringLiteral("[Connection]"), QStringLiteral("ItemsCount=4")};
        // Entry n-1 belongs to station n: S1 is A with P1, S2 is B with P2, S3 is A with P9, and
        // S4 is ../A with P1. Station n gets `nDump` n-1.
        const QStringList protocols{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("../A")};
        const QStringList projects{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P9"), QStringLiteral("P1")};
        for (int n = 1; n <= 4; ++n)
            ini << QStringLiteral("[Item_%1]").arg(n) << QStringLiteral("nName=S%1").arg(n)
                << QStringLiteral("nDump=%1").arg(n - 1) << QStringLiteral("nProject=") + projects[n - 1]
                << QStringLiteral("nProtocol=") + protocols[n - 1] << QStringLiteral("nEnebl=1");
        write(QStringLiteral("NET.CFG"), ini);
        // A root plus one tab-indented child per station, so tree node n is station n and node 0
        // is the root.
        write(QStringLiteral("NET.tre"), {QStringLiteral("Сеть"), QStringLiteral("\ta"), QStringLiteral("\tb"),
                                          QStringLiteral("\tc"), QStringLiteral("\td")});
        // The exchange is set before the network loads; the `protocolSwitched` label is kept in
        // `shownProtocol` so that tests can check which script file was switched to.
        core.setExchange(&plc);
        QObject::connect(&plc, &PlcManager::protocolSwitched, &plc, [this](const QString &label) { shownProtocol = label; });
        // Loading refuses station 4's "../A" once and logs it; the log is checked here and then
        // cleared, so each test starts with an empty log.
        core.LoadNetConfig(dir.filePath(QStringLiteral("NET.CFG")));
        // Station 4's protocol leaves the project folder: the reader refuses it once, at loading.
        EXPECT_EQ(core.logLines(), QStringList{QStringLiteral("Станция 4: ")
                                             + refusedFileNameText(QStringLiteral("протокола"), QStringLiteral("../A"))});
        core.clearLog();
        // The PLC manager fills the station table from the same file.
        for (int i = 0; i < 4; ++i) {
            // The PLC manager is not run here, so the station table takes the project and name
            // from `PLCConfig` by hand. `PLCNetCount` = 4 is the bound that `ProjectPLCLoad`
            // checks.
            PLCNet[static_cast<size_t>(i)].Project = PLCConfig[static_cast<size_t>(i)].Project;
            PLCNet[static_cast<size_t>(i)].Name = PLCConfig[static_cast<size_t>(i)].Name;
        }
        PLCNetCount = 4;
    }
    // Writes a project whose `.pro` has branch B and channel item 2 at PLC word 5, and a tree R >
    // B > C; that is the three nodes the "3 элементов" log line counts.
    void writeProject(const QString &name, const QString &projectName, int dump)
    {
        write(name + QStringLiteral(".pro"),
              {QStringLiteral("[RootPro]"), QStringLiteral("Name=") + projectName, QStringLiteral("ItemsCount=2"),
               QStringLiteral("IndxDumpSCADA=%1").arg(dump), QStringLiteral("[Item_1]"), QStringLiteral("Name=B"),
               QStringLiteral("[Item_2]"), QStringLiteral("ChenOK=1"), QStringLiteral("AdrDampPLC=5")});
        write(name + QStringLiteral(".tre"), {QStringLiteral("R"), QStringLiteral("\tB"), QStringLiteral("\t\tC")});
    }
    // Label of row `row` of the script the engine has loaded at the moment.
    QByteArray scriptLabel(int row) const { return engine.script().row(row).Label; }

    PlcManager plc;
    // The reference is taken from `plc` while the fixture is constructed, so `plc` must stay
    // declared above it: members are built in declaration order.
    ProtocolEngine &engine = test::PlcManagerParts(plc).engine();
    ViewTegCore core;
    QString shownProtocol;
    ScriptedPromptsScope prompts;
};

} // namespace

TEST_F(StationSelection, DoubleClickSwitchesTheEnginesScriptAndTheProject)
{
    QSignalSpy selected(&core, &ViewTegCore::stationSelected);
    QSignalSpy loaded(&core, &ViewTegCore::projectLoaded);
    // The caption becomes this prefix followed by "[ project name ]", as checked below.
    core.setBaseCaption(QStringLiteral("Monitor "));
    core.openStation(1);
    EXPECT_EQ(scriptLabel(2), QByteArray("ALPHA"));
    EXPECT_TRUE(engine.running());
    EXPECT_EQ(shownProtocol, QStringLiteral("A.prt"));
    EXPECT_EQ(ProtocolName, QStringLiteral("A"));
    EXPECT_EQ(core.protocolFile(), QStringLiteral("A"));
    EXPECT_EQ(ProjectName, QStringLiteral("Проект 1"));
    EXPECT_EQ(core.view().caption, QStringLiteral("Monitor [ Проект 1 ]"));
    EXPECT_EQ(core.dumpIndex(), 3);
    EXPECT_EQ(core.stationName(), QStringLiteral("S1"));
    EXPECT_EQ(core.view().LabNamePLC, QStringLiteral("Список событий для: S1"));
    EXPECT_EQ(core.view().LabFullNode, QStringLiteral(">"));
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(loaded.size(), 1);

    // Another station with another script: channel 1 stops, the table is replaced, the engine restarts.
    core.openStation(2);
    // The station names protocol "B" but the file on disk is "B.PRT"; the lookup ignores case.
    EXPECT_EQ(scriptLabel(2), QByteArray("BETA")); // "B.PRT" found without regard to case
    EXPECT_TRUE(engine.running());
    EXPECT_EQ(ProjectName, QStringLiteral("Проект 2"));
    EXPECT_EQ(core.dumpIndex(), 4);
    EXPECT_TRUE(core.logLines().isEmpty()) << core.logLines().join(QLatin1Char('\n')).toStdString();
}

// A different station whose script is named differently reloads it. Reopening the station whose
// script is already loaded leaves the engine as it is but still reloads the project and emits
// `projectLoaded`.
TEST_F(StationSelection, TheSameScriptIsNotReloaded)
{
    core.openStation(1);
    core.openStation(2);
    core.openStation(1); // back to A: a different name, so it loads again
    EXPECT_EQ(scriptLabel(2), QByteArray("ALPHA"));
    // The engine is stopped first, so that any reset or restart by the next `openStation` would
    // show.
    engine.stop();
    QSignalSpy loaded(&core, &ViewTegCore::projectLoaded);
    core.openStation(1); // the loaded script: the engine is left alone, the project reloads
    EXPECT_FALSE(engine.running()); // neither reset nor started
    EXPECT_EQ(loaded.size(), 1);
}

TEST_F(StationSelection, MissingFilesAndRefusedNames)
{
    core.openStation(1);
    // Script A is already loaded, so only the missing P9 is logged. `ProjectName` keeps the
    // previous project, while `projectFile` already names P9.
    core.openStation(3); // protocol A again, project P9 missing
    ASSERT_EQ(core.logLines().size(), 1);
    EXPECT_EQ(core.logLines().last(), QStringLiteral("Нет файла структуры: ") + dir.filePath(QStringLiteral("P9.pro")));
    EXPECT_EQ(ProjectName, QStringLiteral("Проект 1")); // the previous project stays
    EXPECT_EQ(core.projectFile(), QStringLiteral("P9"));

    // "../A" was refused at loading: the station keeps the loaded script and never names a file outside the
    // project folder; its project loads.
    core.openStation(4);
    // No new log line: the refusal of "../A" was logged only once, at loading.
    EXPECT_EQ(core.logLines().size(), 1);
    EXPECT_EQ(scriptLabel(2), QByteArray("ALPHA"));
    EXPECT_EQ(core.protocolFile(), QStringLiteral("A"));
    EXPECT_EQ(core.projectFile(), QStringLiteral("P1"));
    EXPECT_EQ(ProjectName, QStringLiteral("Проект 1"));

    const int lines = static_cast<int>(core.logLines().size());
    // The root and a negative index open nothing and log nothing.
    core.openStation(0); // the root: nothing
    core.openStation(-1);
    EXPECT_EQ(core.logLines().size(), lines);

    // With no project folder set, opening any station logs only that the folder was not found.
    PathProject.clear();
    core.openStation(1);
    EXPECT_EQ(core.logLines().last(), QStringLiteral("Папка проекта не найдена."));
}

TEST_F(StationSelection, ProtocolFileMissing)
{
    // Without the script file, the engine stays stopped and the missing file is logged first, but
    // the project still loads.
    QFile::remove(dir.filePath(QStringLiteral("A.prt")));
    core.openStation(1);
    EXPECT_EQ(core.logLines().first(), QStringLiteral("Нет файла протокола: ") + dir.filePath(QStringLiteral("A.prt")));
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(ProjectName, QStringLiteral("Проект 1"));
}

// `ProjectPLCLoad` takes a 0-based index into the station table, so 1 is S2. It loads the project
// only, and the engine keeps the row count of a fresh engine's script. Indexes `PLCNetCount` and
// -1 are out of range and emit nothing.
TEST_F(StationSelection, ProjectPLCLoadLeavesTheProtocolAlone)
{
    QSignalSpy loaded(&core, &ViewTegCore::projectLoaded);
    core.ProjectPLCLoad(1);
    EXPECT_EQ(ProjectName, QStringLiteral("Проект 2"));
    EXPECT_EQ(core.stationName(), QStringLiteral("S2"));
    EXPECT_EQ(engine.script().RowCount(), ProtocolEngine().script().RowCount());
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(loaded.size(), 1);
    core.ProjectPLCLoad(PLCNetCount);
    core.ProjectPLCLoad(-1);
    EXPECT_EQ(loaded.size(), 1);
}

TEST_F(StationSelection, OpenProjectThroughTheDialog)
{
    // Each `answerFile` answers one file dialog. The third `openProjectFile` finds no queued
    // answer, which counts as cancelled and adds no log line.
    prompts->answerFile(dir.filePath(QStringLiteral("P2.pro")));
    core.openProjectFile();
    EXPECT_EQ(ProjectName, QStringLiteral("Проект 2"));
    EXPECT_EQ(core.logLines().last(), QStringLiteral("    Файл структуры загружен. : 3 элементов."));
    prompts->answerFile(dir.filePath(QStringLiteral("gone.pro")));
    core.openProjectFile();
    EXPECT_EQ(core.logLines().last(), QStringLiteral("    Ошибка загрузки файла структуры."));
    const auto lines = core.logLines().size();
    core.openProjectFile(); // cancelled
    EXPECT_EQ(core.logLines().size(), lines);
}

TEST_F(StationSelection, StationGridRows)
{
    PLCNet[1].Status = QStringLiteral("TimeOut");
    // Tree node 2 is station S2, whose data sits at `PLCNet[1]`.
    core.selectStationNode(2);
    EXPECT_EQ(SelectedNetNode, 2);
    EXPECT_EQ(core.view().ValueListNet[0], QStringLiteral("ON"));
    // Row 1 shows "OK" only while `LinkOK` is set, as the next test shows; here it is unset, so it
    // shows "No".
    EXPECT_EQ(core.view().ValueListNet[1], QStringLiteral("No")); // station 2 has not answered
    EXPECT_EQ(core.view().ValueListNet[2], QStringLiteral("S2"));
    EXPECT_EQ(core.view().ValueListNet[13], QStringLiteral("TimeOut"));
    EXPECT_EQ(core.view().ValueListNet[14], QStringLiteral("P2"));
    EXPECT_EQ(core.view().ValueListNet[15], QStringLiteral("B"));
    EXPECT_EQ(core.view().Edit_nProject, QStringLiteral("P2"));
    core.selectStationNode(0);
    // The root clears the grid to `kValueListNetRows` empty strings.
    EXPECT_EQ(core.view().ValueListNet, QStringList(ViewTegCore::kValueListNetRows, QString()));
    EXPECT_TRUE(core.view().Edit_nProject.isEmpty());
}

// The grid shows the link as the exchange has it, at selection and on every one-second tick after it; a tick that
// changes nothing redraws nothing.
TEST_F(StationSelection, StationGridFollowsTheLink)
{
    // Counts `textsChanged` so that each tick can be checked for redrawing only when a grid row
    // changed.
    QSignalSpy texts(&core, &ViewTegCore::textsChanged);
    PLCNet[1].LinkOK = 1;
    core.selectStationNode(2);
    EXPECT_EQ(core.view().ValueListNet[1], QStringLiteral("OK"));
    EXPECT_EQ(core.view().ValueListNet[13], QString());
    const struct {
        uint8_t linkOk;
        const char *status;
        const char *shown;
    } steps[] = {{1, "", "OK"}, {0, "TimeOut", "No"}, {0, "TimeOut", "No"}, {1, "", "OK"}};
    for (const auto &step : steps) {
        const QStringList before = core.view().ValueListNet;
        PLCNet[1].LinkOK = step.linkOk;
        PLCNet[1].Status = QString::fromUtf8(step.status);
        texts.clear();
        core.tickSyn();
        EXPECT_EQ(core.view().ValueListNet[1], QString::fromUtf8(step.shown)) << step.status;
        EXPECT_EQ(core.view().ValueListNet[13], QString::fromUtf8(step.status));
        EXPECT_EQ(texts.count(), before == core.view().ValueListNet ? 0 : 1) << step.status;
    }
    // Another station's link leaves the selected one's row alone; the root shows nothing.
    PLCNet[2].LinkOK = 0;
    // `PLCNet[2]` is station 3, not the selected station 2, so row 1 keeps "OK".
    core.tickSyn();
    EXPECT_EQ(core.view().ValueListNet[1], QStringLiteral("OK"));
    core.selectStationNode(0);
    core.tickSyn();
    EXPECT_EQ(core.view().ValueListNet, QStringList(ViewTegCore::kValueListNetRows, QString()));
}

TEST_F(StationSelection, OneSecondTickSetsStationIcons)
{
    // Four station states, one per icon: enabled with a TimeOut status, enabled with its link up,
    // disabled, and enabled with neither.
    PLCNet[0].Enabled = true;
    PLCNet[0].Status = QStringLiteral("TimeOut");
    PLCNet[1].Enabled = true;
    PLCNet[1].LinkOK = 1;
    PLCNet[2].Enabled = false;
    PLCNet[3].Enabled = true;
    QSignalSpy icons(&core, &ViewTegCore::stationIconsChanged);
    core.tickSyn();
    EXPECT_EQ(core.net().nodes[1]->ImageIndex, 5);
    EXPECT_EQ(core.net().nodes[2]->ImageIndex, 2);
    // The disabled station is checked through `SelectedIndex`; after it is enabled, its
    // `ImageIndex` is shown moving from 3 to 1.
    EXPECT_EQ(core.net().nodes[3]->SelectedIndex, 3);
    EXPECT_EQ(core.net().nodes[4]->ImageIndex, 1);
    EXPECT_EQ(icons.size(), 1);
    EXPECT_TRUE(core.view().Label_MessPro2);
    core.tickSyn();
    // The second tick finds every icon as it was and emits no `stationIconsChanged`.
    EXPECT_EQ(icons.size(), 1); // unchanged icons signal nothing

    // A tick that finds the busy flag set (a tick entered again from inside a page's handler) returns at once.
    int ticked = 0;
    {
        // The connection is tied to `context`, so it is dropped when the block ends and the later
        // ticks run without the handler.
        QObject context;
        // On the first `synTicked` the handler enables station 3 and calls `tickSyn` again while
        // `synTicking` is still true. The inner call neither emits `synTicked` again (`ticked`
        // stays 1) nor redraws station 3's icon.
        QObject::connect(&core, &ViewTegCore::synTicked, &context, [&] {
            if (ticked++ > 0)
                return;
            PLCNet[2].Enabled = true;
            EXPECT_TRUE(core.synTicking());
            core.tickSyn();
        });
        core.tickSyn();
    }
    EXPECT_EQ(ticked, 1) << "the inner tick returned at once";
    EXPECT_EQ(core.net().nodes[3]->ImageIndex, 3);
    EXPECT_FALSE(core.synTicking());
    core.tickSyn();
    // The next tick outside the handler picks up the enabled station 3 and sets its icon to 1.
    EXPECT_EQ(core.net().nodes[3]->ImageIndex, 1);
}

TEST_F(StationSelection, HalfSecondTickShowsTheSelectedChannel)
{
    // Loads P1 with dump 3; its channel C sits at word 5, so `SetImageWord(3, 5, …)` writes the
    // value the half-second tick shows.
    core.ProjectPLCLoad(0); // channel at word 5 of station 3
    SetImageWord(3, 5, 42);
    core.selectProjectNode(2);
    EXPECT_EQ(core.project().selectedChannel(), core.project().node(2));
    core.tickDump();
    EXPECT_EQ(core.view().Edit_AddrCh, QStringLiteral("PLC[ 3 ].5 : 42"));
    EXPECT_EQ(core.view().Edit_DatCh.trimmed(), QStringLiteral("42"));
    SetImageWord(3, 5, 43);
    core.tickDump();
    EXPECT_EQ(core.view().Edit_DatCh.trimmed(), QStringLiteral("43"));
    // Node 1 is branch B: there is no selected channel, and the tick empties the value field.
    core.selectProjectNode(1); // a branch
    EXPECT_EQ(core.project().selectedChannel(), nullptr);
    core.tickDump();
    EXPECT_TRUE(core.view().Edit_DatCh.isEmpty());
}
