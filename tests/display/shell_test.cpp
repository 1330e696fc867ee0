/*
 * Tests the start-up and shutdown sequencers through fake windows that append each call to one
 * shared log. The tests then compare that log, the status texts and the prompts with the expected
 * order. The fixture holds the log, one fake per window and references to the fakes' switches, and
 * scripts the answers to prompts. Most tests set globals such as NetEnabled, build a Sequencer
 * from parts() and drive it with tickStart or tickClose. A few tests create the real main window
 * in a temporary folder to check its close refusal, its save-failure banner and its toolbar.
 */
#include "display/Monitor_Unit.h"
#include "display/shell/Sequencer.h"
#include "monitor/MonitorControl.h"
#include "monitor/view/ArcLinkSlot.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Prompts.h"
#include "platform/SaveReport.h"
#include "plc/login/AccessSession.h"
#include "plc/manager/PlcControl.h"
#include "plc/modbus/ModbusControl.h"
#include "support/TestSupport.h"
#include "tags/ListView.h"
#include "tags/My_SCADA_ToolsUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace scada;

namespace {

// The windows the sequencers act on, each recording what it was asked in one shared log. The main window records
// only the refresh cycle and its own close; the PLC side, the link, the monitor and the trends record every call.
struct Recorder {
    // A reference, so every fake built from the fixture writes into the same list and calls across
    // windows form one sequence; the fakes must not outlive the fixture's log.
    QStringList &log;
    // Const because only the referenced list changes, which lets const overrides such as
    // SaveFormPos record too.
    void rec(const QString &what) const { log << what; }
};

// Panel and key calls do nothing; the bool is formatted as a number, so the log reads "refresh 1"
// or "refresh 0" as the expected lists spell it.
struct RecordingMain : Recorder, ShellView {
    explicit RecordingMain(QStringList &l) : Recorder{l} {}
    void showStartPanel(bool) override {}
    void showRunPanel(bool) override {}
    void showKeyPanel(bool) override {}
    void showPages(bool) override {}
    void enableKey(Key) override {}
    void setRefresh(bool on) override { rec(QStringLiteral("refresh %1").arg(on)); }
    void shrinkToStartBar() override {}
    void closeMainWindow() override { rec("closeMain"); }
};

// Fixed to UDP, so every status text the start-up builds from the link carries the same
// description shown in typeDescription.
struct RecordingLink : Recorder, LinkControl {
    explicit RecordingLink(QStringList &l) : Recorder{l} {}
    bool lamp = false;
    LinkState state = LinkState::Down; // while the lamp is off
    // The lamp wins over state, so a test that wants Connecting or Closing to count, as the modem
    // hang-up test does, must leave the lamp off.
    LinkState linkState() const override { return lamp ? LinkState::Up : state; }
    int typeIndex() const override { return int(LinkType::Udp); }
    QString typeText() const override { return QStringLiteral("UDP / IP"); }
    QString typeDescription() const override { return QStringLiteral("UDP/IP : 127.0.0.1 port: 5020"); }
    void setTypeConnect(int) override {}
    void setHostAddr(int, int, int, int, int, int) override {}
    void connectChannel() override { rec("connect"); }
    void disconnectAll() override { rec("disconnect"); }
    void startIndication() override { rec("startIndication"); }
    void stopIndication() override { rec("stopIndication"); }
    void hideWindow() override { rec("hideLink"); }
    void closeWindow() override { rec("closeLink"); }
};

// One object serves as both the PLC window and the exchange control; exchange() returns itself,
// which is why parts() passes it twice.
struct RecordingPlc : Recorder, PlcWindowControl, ExchangeControl {
    RecordingLink &link_;
    // Defaults: the form is ready, the server switch is off, and a server start succeeds. Tests
    // flip these through the fixture's aliases.
    bool ready = true, serverSwitch = false, serverOk = true;
    QString configErr;
    // A real session, so the toolbar test can apply a login on it and watch the access button
    // follow.
    AccessSession session;

    RecordingPlc(QStringList &l, RecordingLink &link) : Recorder{l}, link_(link) {}
    bool FormReady() const override { return ready; }
    const QString &ConfigError() const override { return configErr; }
    void SetHideOnClose(bool on) override { rec(QStringLiteral("hideOnClose %1").arg(on)); }
    void showWindow() override { rec("showPlc"); }
    void hideWindow() override { rec("hidePlc"); }
    void showPage(int page) override { rec(QStringLiteral("page %1").arg(page)); }
    void ScrollToFirstStation() override { rec("scroll"); }
    void toggleTerminal() override { rec("terminal"); }
    void SaveFormPos(const QString &ini) const override { rec("plcPos " + ini); }
    void closeWindow() override { rec("closePlc"); }
    void login() override { rec("login"); }
    const AccessSession &access() const override { return session; }
    // parts() gives the sequencer no link of its own, so every link call it makes reaches the
    // fixture's link fake through here.
    LinkControl *link() const override { return &link_; }
    void startExchange() override { rec("engine"); }
    // Always succeeds, so a protocol switch never stops the start-up in these tests.
    bool switchProtocol(const QString &path, const QString &) override
    {
        rec("protocol " + path);
        return true;
    }
    void setReconnectOn(bool on) override { rec(QStringLiteral("reconnect %1").arg(on)); }
    void loadDumps() override { rec("dumps"); }
    void writePartialArchive() override { rec("partial"); }
    bool serverSwitchOn() const override { return serverSwitch; }
    bool startServer() override
    {
        rec("serverStart");
        return serverOk;
    }
    // Appended after the error word in the server status line, giving the text
    // StartWithLinkDisabledAndServerFailing expects.
    QString serverErrorsText() const override { return QStringLiteral("порт занят"); }
    void stopServer() override { rec("serverStop"); }
    QByteArray engineLine() const override { return {}; }
    void addExceptionLine(const QString &) override {}
    ArcLink &archiveLink() override { return arcs; }
    ExchangeControl &exchange() override { return *this; }
    ArcLinkSlot arcs;
};

// Only the server stop is recorded; the shutdown tests expect it directly after "serverStop".
struct RecordingModbus : Recorder, ModbusControl {
    explicit RecordingModbus(QStringList &l) : Recorder{l} {}
    void stopServer() override { rec("modbusStop"); }
};

// Every call is logged with a "monitor" prefix, so a test can filter the monitor's steps out of
// the shared log; the journal is an empty model.
struct RecordingMonitor : Recorder, MonitorControl {
    explicit RecordingMonitor(QStringList &l) : Recorder{l} {}
    void prepareStart() override { rec("monitor prepare"); }
    void applyMailSwitch(const QString &ini) override { rec("monitor mail switch " + ini); }
    void loadFirstProject() override { rec("monitor project"); }
    void readEventList() override { rec("monitor events"); }
    void loadPlacement(const QString &ini) override { rec("monitor load " + ini); }
    void loadOperatorJournal() override { rec("monitor journal"); }
    void showFirstPage() override { rec("monitor page 0"); }
    void hideWindow() override { rec("monitor hide"); }
    void startUpFinished() override { rec("monitor started"); }
    void savePlacement(const QString &ini) override { rec("monitor save " + ini); }
    void stopArchiveClient() override { rec("monitor archive off"); }
    void stopLiveValues() override { rec("monitor values off"); }
    void saveJournals() override { rec("monitor journals"); }
    void showTerminal() override { rec("monitor terminal"); }
    void showEventPage() override { rec("monitor event page"); }
    const ListModel &operatorJournal() override { return journal; }
    ListModel journal;
};

// Drawing is ignored; only the save is recorded.
struct RecordingTrends : Recorder, MainTrends {
    explicit RecordingTrends(QStringList &l) : Recorder{l} {}
    bool failing = false; // the save fails, as the writer reports it
    void PlotDraw(RefreshTrend, const QDateTime &, const PlotSample &) override {}
    void PlotGap(RefreshTrend, const QDateTime &) override {}
    // A failing save is logged first and then reported through the shared save report, so the
    // shutdown tests can count it with ShutdownSaveFailures.
    void PlotsSave() override
    {
        rec("saveTrends");
        if (failing)
            ReportSaveFailure(QStringLiteral("/site/System/Save/Plot/K1.txt"), QStringLiteral("No space left on device"));
    }
};

// Declaration order matters: log comes first because each fake keeps a reference to it, and link
// precedes plc, which keeps a reference to link.
class SequencerTest : public scada::test::GlobalsFixture {
protected:
    QStringList log;
    RecordingMain main{log};
    RecordingLink link{log};
    RecordingPlc plc{log, link};
    RecordingMonitor monitor{log};
    RecordingTrends trends{log};
    RecordingModbus modbus{log};
    // Aliases for the fakes' fields, so a test writes "lamp = true" instead of reaching into the
    // fakes; they must follow the members they refer to.
    bool &ready = plc.ready, &lamp = link.lamp, &serverSwitch = plc.serverSwitch, &serverOk = plc.serverOk;
    QString &configErr = plc.configErr;
    // Tests set the next answer with prompts->answer and read what was asked through shown() or
    // texts().
    ScriptedPromptsScope prompts;

    // Every part but the monitor, which the tests of its steps add.
    SequencerParts parts() { return SequencerParts{&main, &plc, &plc, nullptr, &trends, &modbus}; }

    // Runs the start-up to its end (or until it stops) and returns the status texts seen.
    QStringList runStart(Sequencer &s)
    {
        QStringList texts;
        s.beginStartUp();
        // Capped at 100 ticks, so a start-up that stalls with its timer still on, as when step 1
        // fails, ends the loop instead of hanging the test.
        for (int i = 0; i < 100 && s.view().startTimerOn; ++i) {
            s.tickStart();
            // Only consecutive repeats are dropped: statuses A, A, B, A are recorded as A, B, A.
            if (texts.isEmpty() || texts.back() != s.view().St_Process)
                texts << s.view().St_Process;
        }
        return texts;
    }
};

// Turns on everything the start-up can do: link enabled with an answering station, lamp on, server
// switch on, demo and service mode. The demo mode makes dump loading the last status.
TEST_F(SequencerTest, StartWithLinkEnabledConnectsStartsEngineAndServer)
{
    NetEnabled = true;
    PLCNetCount = 1;
    PLCNet[0].AnswerCount = 1; // the station answered before the link step
    lamp = true;
    serverSwitch = true;
    DemoMode = true;
    ServiceMode = true;
    Sequencer s(parts());
    const QStringList texts = runStart(s);
    EXPECT_EQ(s.view().StartStep, 71);
    EXPECT_FALSE(s.view().startTimerOn);
    EXPECT_FALSE(ServiceMode) << "service mode ends with the start-up";
    EXPECT_TRUE(s.view().LinkAtStart);
    EXPECT_TRUE(texts.contains(QStringLiteral("Настройка параметров связи с PLC : UDP/IP : 127.0.0.1 port: 5020: старт")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Запуск TCP сервера : OK")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Настройка параметров связи с PLC : UDP/IP : 127.0.0.1 port: 5020: связь установлена.")));
    EXPECT_EQ(s.view().St_Process,
              QStringLiteral("Демонстрационный режим : UDP/IP : 127.0.0.1 port: 5020: Загрузка дампов....."));
    // The order of what the start-up did to the other windows.
    const QStringList expected{"hideOnClose 1", "hidePlc", "hideLink", "terminal", "connect", "terminal", "engine",
                               "page 1",        "serverStart", "page 1", "scroll", "hidePlc",  "page 2",  "hidePlc",
                               "hideLink",      "hidePlc",  "refresh 1", "dumps"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(s.view().startInterval, Sequencer::kLateIntervalMs);
}

// A link that is up (a UDP socket always is) is said to be established only once a station has answered.
TEST_F(SequencerTest, TheLinkIsEstablishedOnlyOnceAStationHasAnswered)
{
    NetEnabled = true;
    lamp = true;
    PLCNetCount = 1;
    const QString prefix = QStringLiteral("Настройка параметров связи с PLC : UDP/IP : 127.0.0.1 port: 5020: ");
    // Each pass builds a fresh Sequencer; only the answer count differs between the passes.
    for (const bool answered : {false, true}) {
        PLCNet[0].AnswerCount = answered ? 1 : 0;
        Sequencer s(parts());
        const QStringList texts = runStart(s);
        EXPECT_EQ(s.view().StartStep, Sequencer::kLastStartStep + 1);
        EXPECT_EQ(texts.contains(prefix + QStringLiteral("связь установлена.")), answered);
        EXPECT_EQ(texts.contains(prefix + QStringLiteral("ожидание ответа PLC...")), !answered);
    }
}

// NetEnabled is left as the fixture has it; the expected "link forbidden" text shows this test
// relies on the fixture leaving it off.
TEST_F(SequencerTest, StartWithLinkDisabledAndServerFailing)
{
    serverSwitch = true;
    serverOk = false;
    Sequencer s(parts());
    const QStringList texts = runStart(s);
    EXPECT_FALSE(log.contains(QStringLiteral("engine")));
    EXPECT_FALSE(log.contains(QStringLiteral("connect")));
    EXPECT_FALSE(log.contains(QStringLiteral("reconnect 1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Запуск TCP сервера : Ошибка порт занят")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Настройка параметров связи с PLC : Связь с PLC запрещена в настройках системы!!")));
    EXPECT_FALSE(log.contains(QStringLiteral("dumps")));
}

TEST_F(SequencerTest, NoLinkAtStartStartsReconnection)
{
    // The lamp stays off and the link state is Down, so no link is found at start and reconnection
    // is switched on instead.
    NetEnabled = true;
    Sequencer s(parts());
    const QStringList texts = runStart(s);
    EXPECT_FALSE(s.view().LinkAtStart);
    EXPECT_TRUE(log.contains(QStringLiteral("reconnect 1")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Настройка параметров связи с PLC : UDP/IP : 127.0.0.1 port: 5020: возабновление связи...")));
    EXPECT_FALSE(log.contains(QStringLiteral("serverStart"))) << "server switch off: steps 14 and 20 change nothing";
}

TEST_F(SequencerTest, FailuresStopTheStart)
{
    // An unready form stalls step 1; the loop in runStart then ends on its tick cap.
    ready = false;
    Sequencer s(parts());
    runStart(s);
    EXPECT_EQ(s.view().StartStep, 1) << "step 1 does not advance";
    EXPECT_EQ(s.view().St_Process, QStringLiteral("Creating PLC_Form Error..."));

    // The second run has a ready form but a configuration error, which stops the start-up at step
    // 4 after showing the error and the exit question.
    ready = true;
    configErr = QStringLiteral("Значение дампа в списке PLC превышает 4");
    log.clear();
    Sequencer t(parts());
    runStart(t);
    EXPECT_EQ(t.view().StartStep, 4);
    // The error, then the exit request (its question answered No here).
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("Значение дампа в списке PLC превышает 4"),
                                             QStringLiteral("    Выйти из программы ?    ")}));
}

TEST_F(SequencerTest, ExitQuestionAndShutdown)
{
    Sequencer s(parts());
    runStart(s);
    // Neither No nor Cancel starts the shutdown.
    for (int answer : {No, Cancel}) {
        prompts->answer(answer);
        s.exitRequest();
        EXPECT_FALSE(s.view().closeTimerOn);
    }
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral("    Выйти из программы ?    "));
    EXPECT_EQ(prompts->shown().back().buttons, Yes | No | Cancel);
    prompts->answer(Yes);
    // The lamp is turned on and the start-up is started again, to show that the exit stops a
    // running start-up.
    lamp = true;
    s.beginStartUp();
    s.exitRequest();
    EXPECT_TRUE(s.view().closeTimerOn);
    EXPECT_FALSE(s.view().startTimerOn) << "the start-up stops when the shutdown starts";
    log.clear();
    while (s.view().closeTimerOn)
        s.tickClose();
    EXPECT_EQ(s.view().CloseStep, 21);
    EXPECT_TRUE(s.view().CloseAllowed);
    const QString ini = PathINI + QStringLiteral("/Window.ini");
    // The shutdown's order toward the other windows. Nothing prefixed "monitor" appears because
    // parts() has no monitor. "plcPos" appears because the completed start-up had read the
    // placement file.
    EXPECT_EQ(log, (QStringList{"refresh 0", "stopIndication", "hideLink", "plcPos " + ini, "disconnect", "reconnect 0",
                                "hidePlc", "closeLink", "serverStop", "modbusStop", "partial", "closePlc",
                                "saveTrends", "closeMain"}));
}

// The exit key asks before the shutdown; in service mode (an editor's "режим отладки", ticked after the start-up) it
// skips the question, never the shutdown's saves: placements, the journal, the partial archive block, the trends.
// A save that fails in the shutdown is counted for the exit status; one that failed before it is not.
TEST_F(SequencerTest, TheExitKeyRunsTheShutdownsSavesAlsoInServiceMode)
{
    // asked says whether the exit question appears; shutdown says whether the close timer starts
    // and the saves run.
    struct Case {
        const char *name;
        bool service;
        int answer;
        bool asked, shutdown;
    } cases[] = {
        {"AnsweredYes", false, Yes, true, true}, // control
        {"AnsweredNo", false, No, true, false},
        {"ServiceMode", true, No, false, true},
    };
    const QString ini = PathINI + QStringLiteral("/Window.ini");
    const QStringList saves{"monitor save " + ini, "plcPos " + ini, "partial", "monitor journals", "saveTrends"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that counts do not carry over from one case to the next.
        ResetSaveReport();
        SequencerParts p = parts();
        p.monitor = &monitor;
        Sequencer s(p);
        runStart(s);
        ServiceMode = c.service;
        // A failure reported before the exit request; the check on ShutdownSaveFailures must not
        // count it.
        ReportSaveFailure(QStringLiteral("/site/ARC/LST/LstOp.lst"), QStringLiteral("No space left on device"));
        trends.failing = true;
        log.clear();
        // The number of questions before the request, so the check after it counts only the new
        // question, 1 or 0.
        const size_t questions = prompts->shown().size();
        prompts->answer(c.answer);
        s.exitRequest();
        EXPECT_EQ(prompts->shown().size() - questions, c.asked ? 1u : 0u);
        EXPECT_EQ(s.view().closeTimerOn, c.shutdown);
        for (int i = 0; i < 100 && s.view().closeTimerOn; ++i)
            s.tickClose();
        for (const QString &save : saves)
            EXPECT_EQ(log.contains(save), c.shutdown) << save.toStdString();
        EXPECT_EQ(s.view().CloseAllowed, c.shutdown);
        EXPECT_EQ(ShutdownSaveFailures(), c.shutdown ? 1 : 0) << "the trends' failure, not the one before";
        trends.failing = false;
    }
}

TEST_F(SequencerTest, MainWindowRefusesCloseUntilAllowed)
{
    // The real main window, created on a temporary folder. The scripted No answers its exit
    // question, so close() is refused and the window stays shown.
    QTemporaryDir dir;
    TMonitor m;
    m.create(dir.path());
    prompts->answer(No);
    m.show();
    EXPECT_FALSE(m.close());
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(prompts->shown().size(), 1u);
    // The create step makes the plot save folder under the given path.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("System/Save/Plot"))).isDir());
    EXPECT_EQ(m.geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(m.width(), 1920);
}

// The main window says that the archives' or the journal's writes fail, once, by a banner that stays while they
// fail and names the failures in its hint; when every write succeeds again it says so, and the banner goes later.
TEST_F(SequencerTest, TheMainWindowShowsFailingArchiveAndJournalWrites)
{
    QTemporaryDir dir;
    TMonitor m;
    m.create(dir.path());
    SaveAreas &areas = SaveAreas::instance();
    // The steps build on each other: each changes one writer's state, and the banner reflects all
    // failures still standing.
    struct Step {
        SaveArea area;
        const char *writer;
        bool failing;
        const char *banner; // nullptr: hidden
    } steps[] = {
        {SaveArea::Archive, "DATA 0", false, nullptr}, // control: a success with nothing failing says nothing
        {SaveArea::Archive, "DATA 0", true, "Нет записи: архив"},
        {SaveArea::Journal, "LstOp", true, "Нет записи: архив, журнал"},
        {SaveArea::Archive, "DATA 0", false, "Нет записи: журнал"},
        {SaveArea::Journal, "LstOp", false, "Запись данных восстановлена"},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.banner ? st.banner : "hidden");
        areas.setFailing(st.area, QString::fromLatin1(st.writer), st.failing,
                         QStringLiteral("/site/ARC/0_PLC_1/240307/141019.IOM - No space left on device"));
        EXPECT_EQ(m.Panel_SaveErr->isHidden(), st.banner == nullptr);
        if (st.banner) {
            EXPECT_EQ(m.Panel_SaveErr->text(), QString::fromUtf8(st.banner));
        }
        if (st.failing) {
            EXPECT_TRUE(m.Panel_SaveErr->toolTip().contains(QStringLiteral("No space left on device")));
        }
    }
    // After the last step the banner reports recovery and its timer runs; calling the timer's slot
    // directly hides the banner without waiting.
    EXPECT_TRUE(m.TimerSaveOk.isActive());
    m.TimerSaveOkTimer();
    EXPECT_TRUE(m.Panel_SaveErr->isHidden()) << "the success is said for a while, then the banner goes";
    EXPECT_EQ(m.Panel_SaveErr->parentWidget(), m.Panel_Run) << "beside the other signals of the running plant";
}

// A modem's hang-up holds the shutdown before the link window closes the port, without blocking and no longer than
// the hang-up's two pauses and some; a dial under way is hung up as a call is.
TEST_F(SequencerTest, ShutdownWaitsForTheModemsHangUpWithinItsBound)
{
    // While the scope lives the sequencer's time comes from the fake clock, which moves only when
    // the test advances it.
    FakeClock clock;
    ClockScope scope{clock};
    for (const bool modemLetsGo : {true, false}) {
        SCOPED_TRACE(modemLetsGo);
        log.clear();
        // With the lamp off, Connecting stands for a dial under way. The first three ticks must
        // disconnect it and stop reconnection.
        link.state = LinkState::Connecting;
        Sequencer s(parts());
        s.stopRequest();
        for (int i = 0; i < 3; ++i)
            s.tickClose();
        EXPECT_TRUE(log.contains(QStringLiteral("disconnect")));
        EXPECT_TRUE(log.contains(QStringLiteral("reconnect 0")));
        link.state = LinkState::Closing; // "+++" and "ATH" still to go out
        // One hundred ticks at 50 ms each advance the clock 5000 ms, and the shutdown must still
        // be held at step 4.
        for (int i = 0; i < 100; ++i) {
            s.tickClose();
            clock.advanceMs(50);
        }
        EXPECT_EQ(s.view().CloseStep, 4) << "held before the link window closes";
        EXPECT_FALSE(log.contains(QStringLiteral("closeLink")));
        // Either the modem reports Down, or the clock is pushed 50 ms past kHangUpWaitMs: 5000 ms
        // from the loop plus kHangUpWaitMs − 5000 + 50. Both must release the hold after one tick.
        if (modemLetsGo)
            link.state = LinkState::Down;
        else
            clock.advanceMs(Sequencer::kHangUpWaitMs - 100 * 50 + 50);
        s.tickClose();
        EXPECT_EQ(s.view().CloseStep, 5);
        while (s.view().closeTimerOn)
            s.tickClose();
        EXPECT_TRUE(log.contains(QStringLiteral("closeLink")));
        EXPECT_EQ(log.back(), QStringLiteral("closeMain"));
    }
}

// A termination signal: the shutdown without the question, also in service mode; a second signal lets the running
// shutdown go on.
TEST_F(SequencerTest, StopRequestRunsTheShutdownWithoutTheQuestion)
{
    // Service mode is on, to show that a stop request asks nothing either way.
    ServiceMode = true;
    lamp = true;
    Sequencer s(parts());
    s.beginStartUp();
    s.stopRequest();
    EXPECT_TRUE(prompts->shown().empty());
    EXPECT_FALSE(s.view().startTimerOn) << "the start-up stops when the shutdown starts";
    EXPECT_TRUE(s.view().closeTimerOn);
    for (int i = 0; i < 5; ++i)
        s.tickClose();
    // The second signal arrives mid-shutdown, after five ticks; it must neither restart the
    // shutdown nor skip its remaining steps.
    s.stopRequest();
    EXPECT_EQ(s.view().CloseStep, 5) << "the running shutdown goes on";
    while (s.view().closeTimerOn)
        s.tickClose();
    EXPECT_TRUE(s.view().CloseAllowed);
    EXPECT_TRUE(log.contains(QStringLiteral("disconnect")));
    EXPECT_TRUE(log.contains(QStringLiteral("partial")));
    EXPECT_TRUE(log.contains(QStringLiteral("saveTrends")));
    EXPECT_EQ(log.back(), QStringLiteral("closeMain"));
}

// A stop before the start-up has read the placement file writes no placement into it: the windows' first
// placements would replace what the operator left there. From the step that reads it on, both are saved.
TEST_F(SequencerTest, APlacementIsSavedOnlyOnceItWasRead)
{
    // Fixed paths make the placement file's path predictable for the filtered log.
    PathINI = QStringLiteral("/site/System/INI");
    PathExe = QStringLiteral("/site/");
    const QString ini = PathINI + QStringLiteral("/Window.ini");
    // The stop points straddle step 36, the step that reads the placements: 35 must save nothing,
    // and 36 and later save both.
    for (int stopAfter : {0, 2, 20, 35, 36, 50}) {
        SCOPED_TRACE(stopAfter);
        SequencerParts p = parts();
        p.monitor = &monitor;
        Sequencer s(p);
        s.beginStartUp();
        // The start-up runs until its step passes stopAfter or its timer stops; the log is cleared
        // so only the shutdown's calls are checked.
        while (s.view().startTimerOn && s.view().StartStep <= stopAfter)
            s.tickStart();
        log.clear();
        s.stopRequest();
        while (s.view().closeTimerOn)
            s.tickClose();
        // Keeps only the two placement saves, the monitor's and the PLC window's.
        const QStringList saves = log.filter(QRegularExpression(QStringLiteral("^(monitor save|plcPos) ")));
        if (stopAfter < 36)
            EXPECT_TRUE(saves.isEmpty()) << saves.join(QLatin1Char(',')).toStdString();
        else
            EXPECT_EQ(saves, (QStringList{"monitor save " + ini, "plcPos " + ini}));
        EXPECT_TRUE(s.view().CloseAllowed);
        EXPECT_EQ(log.back(), QStringLiteral("closeMain"));
    }
}

// What the start-up and the shutdown ask of the real-time monitor, in order, among the other windows' steps.
TEST_F(SequencerTest, TheMonitorsStepsInOrder)
{
    PathINI = QStringLiteral("/site/System/INI");
    PathExe = QStringLiteral("/site/");
    // The only test here whose start-up and shutdown both run with a monitor; parts() leaves it
    // out by default.
    SequencerParts p = parts();
    p.monitor = &monitor;
    Sequencer s(p);
    runStart(s);
    const QString ini = QStringLiteral("/site/System/INI/Window.ini");
    EXPECT_EQ(log.filter(QStringLiteral("monitor")),
              (QStringList{"monitor prepare", "monitor mail switch " + ini, "monitor project", "monitor events",
                           "monitor load " + ini, "monitor journal", "monitor page 0", "monitor hide",
                           "monitor started"}));
    // Derived from PathExe: "/site/" gives "/site/ARC".
    EXPECT_EQ(PathARC, QStringLiteral("/site/ARC")) << "the archive folder is known before the monitor's placement";
    log.clear();
    s.stopRequest();
    while (s.view().closeTimerOn)
        s.tickClose();
    // The servers take nothing more before the journals' last drain and save.
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^(monitor|plcPos|saveTrends|closeMain|serverStop|modbusStop)"))),
              (QStringList{"monitor save " + ini, "plcPos " + ini, "monitor hide", "serverStop", "modbusStop",
                           "monitor archive off", "monitor values off", "monitor journals", "saveTrends", "closeMain"}));
}

// The toolbar reaches the monitor and the PLC manager through their interfaces; the access button follows the
// PLC manager's access period.
TEST_F(SequencerTest, ToolbarAndAccessCaption)
{
    QTemporaryDir dir;
    TMonitor m;
    m.create(dir.path());
    // The toolbar reaches the fakes only through these attachments; clicking the buttons then
    // writes into the shared log.
    m.attachPlc(&plc);
    m.attachMonitor(&monitor);
    // Enabled by hand, since no start-up runs here to enable the keys; each click must log one
    // call, in the order given.
    for (QPushButton *b : {m.Key_Tegs, m.Key_PLC, m.SpBut_Dop}) {
        b->setEnabled(true);
        b->click();
    }
    EXPECT_EQ(log, (QStringList{"monitor terminal", "showPlc", "login"}));
    EXPECT_EQ(m.SpBut_Dop->text(), QStringLiteral("Допуск (x)"));
    // A granted login at level 2. The button takes the session's caption, and ending access brings
    // back the default caption.
    LoginOutcome granted;
    granted.Done = granted.Granted = true;
    granted.GrantedLevel = 2;
    granted.GrantedName = QStringLiteral("Иванов");
    plc.session.applyLogin(granted);
    EXPECT_EQ(m.SpBut_Dop->text(), plc.session.view().buttonCaption);
    EXPECT_NE(m.SpBut_Dop->text(), QStringLiteral("Допуск (x)"));
    plc.session.endAccess();
    EXPECT_EQ(m.SpBut_Dop->text(), QStringLiteral("Допуск (x)"));
}

} // namespace
