/*
 * Drives the main window's start-up and shutdown as two tables of numbered steps, with one step
 * run per timer tick. tickStart and tickClose look up the row for the current counter in
 * Steps::start or Steps::close and run its action. They then advance the counter, unless the
 * action set holdStep_, in which case the same step runs again on the next tick. Actions reach the
 * other windows only through the SequencerParts pointers, skip a part that is null, and write what
 * the start bar shows into view_. A shutdown begins through exitRequest or stopRequest; both go
 * through startShutdown, which stops the start-up timer and resets the close counter.
 */
#include "display/shell/Sequencer.h"

#include "display/refresh/RefreshParts.h"
#include "monitor/MonitorControl.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "platform/SaveReport.h"
#include "plc/manager/PlcControl.h"
#include "plc/modbus/ModbusControl.h"
#include "tags/StationTable.h"

#include <algorithm>
#include <functional>
#include <span>

namespace scada {

namespace {
const QString kLinkStatus = QStringLiteral("Настройка параметров связи с PLC : ");
const QString kWindowIni = QStringLiteral("/Window.ini");
} // namespace

// Being nested in Sequencer, this holds both step tables and their actions as static members that
// read and write the sequencer's private state directly.
struct Sequencer::Steps {
    using Action = std::function<void(Sequencer &)>;
    struct Row {
        int step;
        Action action;
    };
    // In step order; a step without a row only paces.
    static const Row start[];
    static const Row close[];

    // A linear search for the first row with this step number. With no match the tick only
    // advances (start step 2, for example), and with a duplicate step number only the first such
    // row would run.
    static void run(std::span<const Row> rows, int step, Sequencer &s)
    {
        const auto row = std::find_if(rows.begin(), rows.end(), [step](const Row &r) { return r.step == step; });
        if (row != rows.end())
            row->action(s);
    }

    // The link belongs to the exchange, so a missing exchange and an exchange without a link both
    // give nullptr, which every caller tests.
    static LinkControl *link(const Sequencer &s) { return s.parts_.exchange ? s.parts_.exchange->link() : nullptr; }
    static QString linkText(const Sequencer &s)
    {
        const LinkControl *l = link(s);
        return l ? l->typeDescription() : QString();
    }
    static bool linkUp(const Sequencer &s)
    {
        const LinkControl *l = link(s);
        return l && l->linkUp();
    }

    // A step that only shows where the sequencer is.
    static Action status(const char *text)
    {
        // The text is converted once, when the table is built; the lambda keeps its own copy and
        // assigns it on each run.
        return [t = QString::fromUtf8(text)](Sequencer &s) { s.view_.St_Process = t; };
    }
    static Action enable(ShellView::Key key)
    {
        // The key is captured by value, so this one factory serves the rows that enable the same
        // keys twice, at steps 55 to 58 and again at 60 to 63.
        return [key](Sequencer &s) {
            if (s.parts_.main)
                s.parts_.main->enableKey(key);
        };
    }

    // Start-up, steps 0 to 25: the PLC manager, the link, the engine and the command server.

    static void initComponents(Sequencer &s)
    {
        PlcWindowControl *plc = s.parts_.plc;
        // Without a ready PLC window the start-up cannot go on. The timer stops, the key panel is
        // shown so the operator can still act, and holdStep_ keeps tickStart from advancing past
        // this step.
        if (!plc || !plc->FormReady()) {
            s.view_.startTimerOn = false;
            s.view_.St_Process = QStringLiteral("Creating PLC_Form Error...");
            if (s.parts_.main)
                s.parts_.main->showKeyPanel(true);
            s.holdStep_ = true;
            return;
        }
        s.view_.St_Process = QStringLiteral("Инициализация компонентов...");
        plc->SetHideOnClose(true);
        plc->hideWindow();
        if (s.parts_.monitor)
            s.parts_.monitor->prepareStart();
        if (LinkControl *l = link(s))
            l->hideWindow();
        OperatorAccess = false;
        // From here on the start timer ticks every kStartIntervalMs (50 ms) instead of the first
        // kFirstIntervalMs (25 ms).
        s.view_.startInterval = kStartIntervalMs;
    }

    static void checkConfig(Sequencer &s)
    {
        const QString err = s.parts_.plc ? s.parts_.plc->ConfigError() : QString();
        // An empty error text lets the start-up continue. Any other text stops the start timer, is
        // shown to the operator and leads into exitRequest, which asks before shutting down unless
        // service mode is on.
        if (err.isEmpty())
            return;
        s.view_.startTimerOn = false;
        Prompts::instance().info(err);
        s.exitRequest();
    }

    static void openTerminal(Sequencer &s)
    {
        if (s.parts_.plc)
            s.parts_.plc->toggleTerminal();
        s.view_.St_Process = QStringLiteral("Настройка параметров связи с PLC...");
    }

    static void showLinkType(Sequencer &s) { s.view_.St_Process = kLinkStatus + linkText(s); }

    static void connectLink(Sequencer &s)
    {
        // The channel is connected only when networking is enabled and a link exists; the status
        // text is updated either way.
        if (LinkControl *l = link(s); NetEnabled && l)
            l->connectChannel();
        s.view_.St_Process = kLinkStatus + linkText(s) + QStringLiteral(": старт");
    }

    static void startEngine(Sequencer &s)
    {
        // This is cleared first so that, with networking disabled, showLinkPage and reportLink see
        // the link as not up at start.
        s.view_.LinkAtStart = false;
        if (!NetEnabled)
            return;
        // This is sampled before the exchange starts, so it records whether the link was up before
        // the engine began.
        s.view_.LinkAtStart = linkUp(s);
        if (s.parts_.plc)
            s.parts_.plc->toggleTerminal();
        if (s.parts_.exchange)
            s.parts_.exchange->startExchange();
        s.view_.St_Process = kLinkStatus + linkText(s) + QStringLiteral(": соединение установлено.");
    }

    static void showLinkPage(Sequencer &s)
    {
        if (s.view_.LinkAtStart && s.parts_.plc)
            s.parts_.plc->showPage(1);
    }

    static void startServer(Sequencer &s)
    {
        ExchangeControl *x = s.parts_.exchange;
        if (!x || !x->serverSwitchOn())
            return;
        s.view_.St_Process = QStringLiteral("Запуск TCP сервера ...");
        // The result is kept for reportServer, six steps later at step 20, which reports either
        // success or the server's error text.
        s.serverActive_ = x->startServer();
    }

    static void reportServer(Sequencer &s)
    {
        ExchangeControl *x = s.parts_.exchange;
        if (!x || !x->serverSwitchOn())
            return;
        s.view_.St_Process = s.serverActive_ ? QStringLiteral("Запуск TCP сервера : OK")
                                       : QStringLiteral("Запуск TCP сервера : Ошибка ") + x->serverErrorsText();
    }

    static void showStations(Sequencer &s)
    {
        if (!s.parts_.plc)
            return;
        s.parts_.plc->showPage(1);
        s.parts_.plc->ScrollToFirstStation();
    }

    static bool aStationAnswered()
    {
        // Only the first PLCNetCount entries are checked, clamped to 0..MaxPLC so that a count out
        // of range cannot index past the table. A count of -1, for example, checks none of them
        // and gives false.
        for (int p = 0; p < std::clamp(PLCNetCount, 0, MaxPLC); ++p)
            if (PLCNet[size_t(p)].AnswerCount > 0)
                return true;
        return false;
    }

    // A link that is up (a UDP socket always is) is established only once a station has answered.
    static void reportLink(Sequencer &s)
    {
        // There are three outcomes. If the link was up at start, the PLC window is hidden and the
        // text says established or waiting for an answer. If the link was down but networking is
        // on, the exchange is set to reconnect. If networking is off, the text says the link is
        // disabled.
        if (s.view_.LinkAtStart) {
            if (s.parts_.plc)
                s.parts_.plc->hideWindow();
            s.view_.St_Process = kLinkStatus + linkText(s) +
                                 (aStationAnswered() ? QStringLiteral(": связь установлена.")
                                                     : QStringLiteral(": ожидание ответа PLC..."));
        } else if (NetEnabled) {
            if (s.parts_.exchange)
                s.parts_.exchange->setReconnectOn(true);
            s.view_.St_Process = kLinkStatus + linkText(s) + QStringLiteral(": возабновление связи...");
        } else {
            s.view_.St_Process = kLinkStatus + QStringLiteral("Связь с PLC запрещена в настройках системы!!");
        }
    }

    // Start-up, steps 26 to 50: the real-time monitor's project, event list, placement and journal.

    static void loadProject(Sequencer &s)
    {
        if (s.parts_.monitor) {
            s.parts_.monitor->applyMailSwitch(PathINI + kWindowIni);
            s.parts_.monitor->loadFirstProject();
        }
        s.view_.St_Process = QStringLiteral("Настройка терминала технолога");
    }

    static void readEvents(Sequencer &s)
    {
        if (s.parts_.monitor)
            s.parts_.monitor->readEventList();
    }

    static void placeMonitor(Sequencer &s)
    {
        // An empty archive path falls back to the ARC folder under the executable's path.
        if (PathARC.isEmpty())
            PathARC = PathExe + QStringLiteral("ARC");
        if (s.parts_.monitor)
            s.parts_.monitor->loadPlacement(PathINI + kWindowIni);
        // This is set whether or not a monitor part exists, because the step itself has run.
        s.placementLoaded_ = true;
    }

    static void readJournal(Sequencer &s)
    {
        s.view_.St_Process = QStringLiteral("Чтение журнала");
        if (s.parts_.monitor)
            s.parts_.monitor->loadOperatorJournal();
    }

    static void showMonitorFirstPage(Sequencer &s)
    {
        if (s.parts_.monitor)
            s.parts_.monitor->showFirstPage();
    }

    // Start-up, steps 51 to 70: the work area, the refresh cycle, the end of service mode.

    static void hideManagers(Sequencer &s)
    {
        if (s.parts_.plc) {
            s.parts_.plc->showPage(2);
            s.parts_.plc->hideWindow();
        }
        if (LinkControl *l = link(s))
            l->hideWindow();
    }

    static void showRunPanel(Sequencer &s)
    {
        if (!s.parts_.main)
            return;
        s.parts_.main->showStartPanel(false);
        s.parts_.main->showRunPanel(true);
    }

    static void showWorkArea(Sequencer &s)
    {
        if (s.parts_.plc)
            s.parts_.plc->hideWindow();
        if (ShellView *main = s.parts_.main) {
            main->showStartPanel(false);
            main->showRunPanel(true);
            main->showKeyPanel(true);
            main->showPages(true);
        }
        // From this step on the start timer slows to kLateIntervalMs (200 ms).
        s.view_.startInterval = kLateIntervalMs;
    }

    static void startRefresh(Sequencer &s)
    {
        if (s.parts_.main)
            s.parts_.main->setRefresh(true);
    }

    static void hideMonitor(Sequencer &s)
    {
        if (s.parts_.monitor)
            s.parts_.monitor->hideWindow();
    }

    static void finishStart(Sequencer &s)
    {
        // This is the last start step. Its timer stops here, and tickStart still advances
        // StartStep once, to 71. Clearing ServiceMode makes exitRequest ask its question from now
        // on.
        s.view_.startTimerOn = false;
        ServiceMode = false;
        if (s.parts_.monitor)
            s.parts_.monitor->startUpFinished();
        // Outside demo mode the start-up ends here; in demo mode the exchange also loads its dumps
        // and the start bar says so.
        if (!DemoMode)
            return;
        s.view_.St_Process =
            QStringLiteral("Демонстрационный режим : ") + linkText(s) + QStringLiteral(": Загрузка дампов.....");
        if (s.parts_.exchange)
            s.parts_.exchange->loadDumps();
    }

    // Shutdown, steps 0 to 10: the work area stops, placements are saved, the link and the PLC manager close.

    static void stopWorkArea(Sequencer &s)
    {
        ShellView *main = s.parts_.main;
        // The start bar's label switches to the shutdown. Pages and the refresh cycle stop before
        // the link's indication does, and the run and key panels go last.
        s.view_.StTextPanel = QStringLiteral("Отключение:");
        s.view_.St_Process = QStringLiteral(">");
        if (main) {
            main->showPages(false);
            main->setRefresh(false);
        }
        if (LinkControl *l = link(s))
            l->stopIndication();
        if (main) {
            main->showRunPanel(false);
            main->showKeyPanel(false);
        }
    }

    static void savePlacements(Sequencer &s)
    {
        s.view_.St_Process = QStringLiteral("Связи...");
        if (LinkControl *l = link(s))
            l->hideWindow();
        if (s.parts_.main)
            s.parts_.main->showStartPanel(true);
        // The start panel is shown in every case, but the placements are written only when
        // start-up step 36 has read them.
        if (!s.placementLoaded_)
            return;
        if (s.parts_.monitor)
            s.parts_.monitor->savePlacement(PathINI + kWindowIni);
        if (s.parts_.plc)
            s.parts_.plc->SaveFormPos(PathINI + kWindowIni);
    }

    // A modem still setting up its call is hung up as one that has it: left dialling, it could connect after the
    // port closed and stay in data mode, deaf to the next start's initialisation.
    static void disconnectLink(Sequencer &s)
    {
        LinkControl *l = link(s);
        const LinkState state = l ? l->linkState() : LinkState::Down;
        // An up link and one still connecting are both disconnected. Any other state, including a
        // missing link (taken as Down), only updates the text.
        if (state != LinkState::Up && state != LinkState::Connecting) {
            s.view_.St_Process = QStringLiteral("Связи.....");
            return;
        }
        l->disconnectAll();
        s.view_.St_Process = QStringLiteral("Соединение отключено. ");
        s.parts_.exchange->setReconnectOn(false);
    }

    // The modem's hang-up ("+++", a pause, "ATH") must reach it before the link window closes the port; the steps
    // wait for it without blocking, and no longer than kHangUpWaitMs, so that a modem that never lets go cannot
    // hold the shutdown.
    static void awaitHangUp(Sequencer &s)
    {
        const LinkControl *l = link(s);
        // Only a link in the Closing state is waited for; in any other case this step passes at
        // once.
        if (!l || l->linkState() != LinkState::Closing)
            return;
        const int64_t now = Clock::instance().monotonicMs();
        // The deadline is set on the first tick of the wait only, because startShutdown resets it
        // to -1. At a monotonic 100000 ms, for example, the wait ends at 106000 ms, and every tick
        // before that holds CloseStep at 4.
        if (s.hangUpDeadlineMs_ < 0) {
            s.hangUpDeadlineMs_ = now + kHangUpWaitMs;
            s.view_.St_Process = QStringLiteral("Разъединение модема...");
        }
        // Once the deadline passes, or the link leaves Closing, the tick advances to
        // closeLinkWindow whether or not the modem has let go.
        if (now < s.hangUpDeadlineMs_)
            s.holdStep_ = true;
    }

    static void shrinkToStartBar(Sequencer &s)
    {
        if (s.parts_.monitor)
            s.parts_.monitor->hideWindow();
        if (s.parts_.plc)
            s.parts_.plc->hideWindow();
        if (s.parts_.main)
            s.parts_.main->shrinkToStartBar();
    }

    static void closeLinkWindow(Sequencer &s)
    {
        if (LinkControl *l = link(s))
            l->closeWindow();
        s.view_.St_Process = QStringLiteral("Менеджер связи закрыт.");
    }

    // Outside clients are served no more before the operator journal's last drain (step 15): every write and
    // command a server acknowledged is then in the saved journal.
    static void stopServers(Sequencer &s)
    {
        if (s.parts_.exchange)
            s.parts_.exchange->stopServer();
        if (s.parts_.modbus)
            s.parts_.modbus->stopServer();
    }

    static void closePlcManager(Sequencer &s)
    {
        s.view_.St_Process = QStringLiteral("Менеджер PLC........");
        // The servers stop before the partial archive is written and before the PLC window closes.
        stopServers(s);
        // The partly filled archive block is history too: it is written before the manager goes.
        if (s.parts_.exchange)
            s.parts_.exchange->writePartialArchive();
        if (s.parts_.plc)
            s.parts_.plc->closeWindow();
    }

    // Shutdown, steps 11 to 20: the monitor's timers stop, the trends are saved, the main window closes.

    static void stopArchiveClient(Sequencer &s)
    {
        s.view_.St_Process = QStringLiteral("Менеджер проектов..... ");
        if (s.parts_.monitor)
            s.parts_.monitor->stopArchiveClient();
    }

    static void stopLiveValues(Sequencer &s)
    {
        s.view_.St_Process = QStringLiteral("Менеджер проектов закрыт. ");
        if (s.parts_.monitor) {
            s.parts_.monitor->stopLiveValues();
            s.parts_.monitor->saveJournals();
        }
    }

    static void saveTrends(Sequencer &s)
    {
        if (s.parts_.trends)
            s.parts_.trends->PlotsSave();
    }

    static void closeMainWindow(Sequencer &s)
    {
        // This is the last shutdown step. The close timer stops, and CloseAllowed is set before
        // closeMainWindow is called, so the flag is already true when the window closes.
        s.view_.closeTimerOn = false;
        s.view_.CloseAllowed = true;
        if (s.parts_.main)
            s.parts_.main->closeMainWindow();
    }
};

// Steps without a row (0, 2, 5 and others) only pace the start-up and move the progress bar. Step
// 0 runs nothing, so the first tick at 25 ms only advances the counter.
const Sequencer::Steps::Row Sequencer::Steps::start[] = {
    {1, initComponents},
    {3, checkConfig},
    {4, openTerminal},
    {6, showLinkType},
    {8, connectLink},
    {10, startEngine},
    {11, showLinkPage},
    {14, startServer},
    {20, reportServer},
    {22, showStations},
    {25, reportLink},
    {30, status("Запуск среды визуализации")},
    {32, loadProject},
    {35, readEvents},
    {36, placeMonitor},
    {38, readJournal},
    {40, status("Настройка экранов оператора ")},
    {50, showMonitorFirstPage},
    {51, hideManagers},
    {52, showRunPanel},
    {55, enable(ShellView::Key_Tegs)},
    {56, enable(ShellView::Key_PLC)},
    {57, enable(ShellView::Key_Doc)},
    {58, enable(ShellView::SpBut_Dop)},
    {59, showWorkArea},
    {60, enable(ShellView::Key_Tegs)},
    {61, enable(ShellView::Key_PLC)},
    {62, enable(ShellView::Key_Doc)},
    {63, enable(ShellView::SpBut_Dop)},
    {64, status("Чтение графиков ..... ")},
    {65, startRefresh},
    {68, hideMonitor},
    {70, finishStart},
};

// Steps 11, 16 and 19 have no row and only pace. The status rows at steps 6 to 8 show the same
// text with more dots at each tick before the PLC manager closes at step 9.
const Sequencer::Steps::Row Sequencer::Steps::close[] = {
    {0, stopWorkArea},
    {1, savePlacements},
    {2, disconnectLink},
    {3, shrinkToStartBar},
    {4, awaitHangUp},
    {5, closeLinkWindow},
    {6, status("Менеджер PLC..")},
    {7, status("Менеджер PLC....")},
    {8, status("Менеджер PLC.......")},
    {9, closePlcManager},
    {10, status("Менеджер PLC закрыт. ")},
    {12, status("Менеджер проектов... ")},
    {13, stopArchiveClient},
    {14, status("Менеджер проектов....... ")},
    {15, stopLiveValues},
    {17, status("Сохранение параметров..... ")},
    {18, saveTrends},
    {20, closeMainWindow},
};

void Sequencer::tickStart()
{
    SetCurrent("Monitor", "TimerStartTimer");
    holdStep_ = false;
    // Once past the last step the timer is stopped instead of a row being run; the counter still
    // advances once more below.
    if (view_.StartStep > kLastStartStep)
        view_.startTimerOn = false;
    else
        Steps::run(Steps::start, view_.StartStep, *this);
    // A held step leaves the counter and the progress as they were, so the same action runs again
    // on the next tick.
    if (holdStep_)
        return;
    // The bar shows the step just run out of kLastStartStep, while St_Nom shows the number of the
    // step the next tick runs. progressMax is set on each tick because startShutdown sets it to
    // 50.
    view_.progressMax = kLastStartStep;
    view_.progressPos = view_.StartStep;
    ++view_.StartStep;
    view_.St_Nom = QString::number(view_.StartStep);
}

void Sequencer::tickClose()
{
    SetCurrent("Monitor", "TimerCloseTimer");
    holdStep_ = false;
    // There is no end check here: past step 20 no row matches, and closeMainWindow has already
    // stopped the timer. Unlike the start-up, St_Nom shows the step just run, and the counter is
    // incremented after it.
    Steps::run(Steps::close, view_.CloseStep, *this);
    if (holdStep_)
        return;
    view_.progressPos = view_.CloseStep;
    view_.St_Nom = QString::number(view_.CloseStep);
    ++view_.CloseStep;
}

void Sequencer::exitRequest()
{
    SetCurrent("Monitor", "Key_ExitClick");
    // Service mode skips the question, not the shutdown's saves (trends, placements, journal, archive).
    if (ServiceMode) {
        if (!view_.closeTimerOn)
            startShutdown();
        return;
    }
    // Only Yes starts the shutdown. No is the default button, and No or Cancel leave the program
    // running.
    const int answer = Prompts::instance().message(PromptKind::Warning, QStringLiteral("    Выйти из программы ?    "),
                                                   QString(), Yes | No | Cancel, No);
    if (answer == Yes)
        startShutdown();
}

void Sequencer::stopRequest()
{
    SetCurrent("Monitor", "stopRequest");
    if (!view_.closeTimerOn)
        startShutdown();
}

void Sequencer::startShutdown()
{
    // The start-up must not go on under a running shutdown.
    view_.startTimerOn = false;
    MarkShutdownSaves();
    view_.CloseStep = 0;
    // The hang-up wait is re-armed so that awaitHangUp sets a fresh deadline for this shutdown.
    hangUpDeadlineMs_ = -1;
    // The shutdown's progress bar runs to 50, not to kLastCloseStep.
    view_.progressMax = 50;
    view_.progressPos = 0;
    view_.closeTimerOn = true;
}

} // namespace scada
