#include "display/shell/Sequencer.h"

#include "display/refresh/RefreshParts.h"
#include "monitor/MonitorControl.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "plc/manager/PlcControl.h"
#include "tags/StationTable.h"

#include <algorithm>
#include <functional>
#include <span>

namespace scada {

namespace {
const QString kLinkStatus = QStringLiteral("Настройка параметров связи с PLC : ");
const QString kWindowIni = QStringLiteral("/Window.ini");
} // namespace

struct Sequencer::Steps {
    using Action = std::function<void(Sequencer &)>;
    struct Row {
        int step;
        Action action;
    };
    // In step order; a step without a row only paces.
    static const Row start[];
    static const Row close[];

    static void run(std::span<const Row> rows, int step, Sequencer &s)
    {
        const auto row = std::find_if(rows.begin(), rows.end(), [step](const Row &r) { return r.step == step; });
        if (row != rows.end())
            row->action(s);
    }

    static LinkControl *link(const Sequencer &s) { return s.parts.exchange ? s.parts.exchange->link() : nullptr; }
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
        return [t = QString::fromUtf8(text)](Sequencer &s) { s.St_Process = t; };
    }
    static Action enable(ShellView::Key key)
    {
        return [key](Sequencer &s) {
            if (s.parts.main)
                s.parts.main->enableKey(key);
        };
    }

    // Start-up, steps 0 to 25: the PLC manager, the link, the engine and the command server.

    static void initComponents(Sequencer &s)
    {
        PlcWindowControl *plc = s.parts.plc;
        if (!plc || !plc->FormReady()) {
            s.startTimerOn = false;
            s.St_Process = QStringLiteral("Creating PLC_Form Error...");
            if (s.parts.main)
                s.parts.main->showKeyPanel(true);
            s.holdStep_ = true;
            return;
        }
        s.St_Process = QStringLiteral("Инициализация компонентов...");
        plc->SetHideOnClose(true);
        plc->hideWindow();
        if (s.parts.monitor)
            s.parts.monitor->prepareStart();
        if (LinkControl *l = link(s))
            l->hideWindow();
        OperatorAccess = false;
        s.startInterval = kStartIntervalMs;
    }

    static void checkConfig(Sequencer &s)
    {
        const QString err = s.parts.plc ? s.parts.plc->ConfigError() : QString();
        if (err.isEmpty())
            return;
        s.startTimerOn = false;
        Prompts::instance().info(err);
        s.exitRequest();
    }

    static void openTerminal(Sequencer &s)
    {
        if (s.parts.plc)
            s.parts.plc->BitBtnTerminalClick();
        s.St_Process = QStringLiteral("Настройка параметров связи с PLC...");
    }

    static void showLinkType(Sequencer &s) { s.St_Process = kLinkStatus + linkText(s); }

    static void connectLink(Sequencer &s)
    {
        if (LinkControl *l = link(s); NetEnabled && l)
            l->connectChannel();
        s.St_Process = kLinkStatus + linkText(s) + QStringLiteral(": старт");
    }

    static void startEngine(Sequencer &s)
    {
        s.LinkAtStart = false;
        if (!NetEnabled)
            return;
        s.LinkAtStart = linkUp(s);
        if (s.parts.plc)
            s.parts.plc->BitBtnTerminalClick();
        if (s.parts.exchange)
            s.parts.exchange->startExchange();
        s.St_Process = kLinkStatus + linkText(s) + QStringLiteral(": соединение установлено.");
    }

    static void showLinkPage(Sequencer &s)
    {
        if (s.LinkAtStart && s.parts.plc)
            s.parts.plc->showPage(1);
    }

    static void startServer(Sequencer &s)
    {
        ExchangeControl *x = s.parts.exchange;
        if (!x || !x->serverSwitchOn())
            return;
        s.St_Process = QStringLiteral("Запуск TCP сервера ...");
        s.serverActive_ = x->startServer();
    }

    static void reportServer(Sequencer &s)
    {
        ExchangeControl *x = s.parts.exchange;
        if (!x || !x->serverSwitchOn())
            return;
        s.St_Process = s.serverActive_ ? QStringLiteral("Запуск TCP сервера : OK")
                                       : QStringLiteral("Запуск TCP сервера : Ошибка ") + x->serverErrorsText();
    }

    static void showStations(Sequencer &s)
    {
        if (!s.parts.plc)
            return;
        s.parts.plc->showPage(1);
        s.parts.plc->ScrollToFirstStation();
    }

    static void reportLink(Sequencer &s)
    {
        if (s.LinkAtStart) {
            if (s.parts.plc)
                s.parts.plc->hideWindow();
            s.St_Process = kLinkStatus + linkText(s) + QStringLiteral(": связь установлена.");
        } else if (NetEnabled) {
            if (s.parts.exchange)
                s.parts.exchange->setReconnectOn(true);
            s.St_Process = kLinkStatus + linkText(s) + QStringLiteral(": возабновление связи...");
        } else {
            s.St_Process = kLinkStatus + QStringLiteral("Связь с PLC запрещена в настройках системы!!");
        }
    }

    // Start-up, steps 26 to 50: the real-time monitor's project, event list, placement and journal.

    static void loadProject(Sequencer &s)
    {
        if (s.parts.monitor) {
            s.parts.monitor->applyMailSwitch(PathINI + kWindowIni);
            s.parts.monitor->loadFirstProject();
        }
        s.St_Process = QStringLiteral("Настройка терминала технолога");
    }

    static void readEvents(Sequencer &s)
    {
        if (s.parts.monitor)
            s.parts.monitor->readEventList();
    }

    static void placeMonitor(Sequencer &s)
    {
        if (PathARC.isEmpty())
            PathARC = PathExe + QStringLiteral("ARC");
        if (s.parts.monitor)
            s.parts.monitor->loadPlacement(PathINI + kWindowIni);
        s.placementLoaded_ = true;
    }

    static void readJournal(Sequencer &s)
    {
        s.St_Process = QStringLiteral("Чтение журнала");
        if (s.parts.monitor)
            s.parts.monitor->loadOperatorJournal();
    }

    static void showMonitorFirstPage(Sequencer &s)
    {
        if (s.parts.monitor)
            s.parts.monitor->showFirstPage();
    }

    // Start-up, steps 51 to 70: the work area, the refresh cycle, the end of service mode.

    static void hideManagers(Sequencer &s)
    {
        if (s.parts.plc) {
            s.parts.plc->showPage(2);
            s.parts.plc->hideWindow();
        }
        if (LinkControl *l = link(s))
            l->hideWindow();
    }

    static void showRunPanel(Sequencer &s)
    {
        if (!s.parts.main)
            return;
        s.parts.main->showStartPanel(false);
        s.parts.main->showRunPanel(true);
    }

    static void showWorkArea(Sequencer &s)
    {
        if (s.parts.plc)
            s.parts.plc->hideWindow();
        if (ShellView *main = s.parts.main) {
            main->showStartPanel(false);
            main->showRunPanel(true);
            main->showKeyPanel(true);
            main->showPages(true);
        }
        s.startInterval = kLateIntervalMs;
    }

    static void startRefresh(Sequencer &s)
    {
        if (s.parts.main)
            s.parts.main->setRefresh(true);
    }

    static void hideMonitor(Sequencer &s)
    {
        if (s.parts.monitor)
            s.parts.monitor->hideWindow();
    }

    static void finishStart(Sequencer &s)
    {
        s.startTimerOn = false;
        ServiceMode = false;
        if (s.parts.monitor)
            s.parts.monitor->startUpFinished();
        if (!DemoMode)
            return;
        s.St_Process =
            QStringLiteral("Демонстрационный режим : ") + linkText(s) + QStringLiteral(": Загрузка дампов.....");
        if (s.parts.exchange)
            s.parts.exchange->loadDumps();
    }

    // Shutdown, steps 0 to 10: the work area stops, placements are saved, the link and the PLC manager close.

    static void stopWorkArea(Sequencer &s)
    {
        ShellView *main = s.parts.main;
        s.StTextPanel = QStringLiteral("Отключение:");
        s.St_Process = QStringLiteral(">");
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
        s.St_Process = QStringLiteral("Связи...");
        if (LinkControl *l = link(s))
            l->hideWindow();
        if (s.parts.main)
            s.parts.main->showStartPanel(true);
        if (!s.placementLoaded_)
            return;
        if (s.parts.monitor)
            s.parts.monitor->savePlacement(PathINI + kWindowIni);
        if (s.parts.plc)
            s.parts.plc->SaveFormPos(PathINI + kWindowIni);
    }

    // A modem still setting up its call is hung up as one that has it: left dialling, it could connect after the
    // port closed and stay in data mode, deaf to the next start's initialisation.
    static void disconnectLink(Sequencer &s)
    {
        LinkControl *l = link(s);
        const LinkState state = l ? l->linkState() : LinkState::Down;
        if (state != LinkState::Up && state != LinkState::Connecting) {
            s.St_Process = QStringLiteral("Связи.....");
            return;
        }
        l->disconnectAll();
        s.St_Process = QStringLiteral("Соединение отключено. ");
        s.parts.exchange->setReconnectOn(false);
    }

    // The modem's hang-up ("+++", a pause, "ATH") must reach it before the link window closes the port; the steps
    // wait for it without blocking, and no longer than kHangUpWaitMs, so that a modem that never lets go cannot
    // hold the shutdown.
    static void awaitHangUp(Sequencer &s)
    {
        const LinkControl *l = link(s);
        if (!l || l->linkState() != LinkState::Closing)
            return;
        const int64_t now = Clock::instance().monotonicMs();
        if (s.hangUpDeadlineMs_ < 0) {
            s.hangUpDeadlineMs_ = now + kHangUpWaitMs;
            s.St_Process = QStringLiteral("Разъединение модема...");
        }
        if (now < s.hangUpDeadlineMs_)
            s.holdStep_ = true;
    }

    static void shrinkToStartBar(Sequencer &s)
    {
        if (s.parts.monitor)
            s.parts.monitor->hideWindow();
        if (s.parts.plc)
            s.parts.plc->hideWindow();
        if (s.parts.main)
            s.parts.main->shrinkToStartBar();
    }

    static void closeLinkWindow(Sequencer &s)
    {
        if (LinkControl *l = link(s))
            l->closeWindow();
        s.St_Process = QStringLiteral("Менеджер связи закрыт.");
    }

    // Outside clients are served no more before the operator journal's last drain (step 15): every write and
    // command a server acknowledged is then in the saved journal.
    static void stopServers(Sequencer &s)
    {
        if (s.parts.exchange)
            s.parts.exchange->stopServer();
        if (s.parts.modbus)
            s.parts.modbus->stopServer();
    }

    static void closePlcManager(Sequencer &s)
    {
        s.St_Process = QStringLiteral("Менеджер PLC........");
        stopServers(s);
        // The partly filled archive block is history too: it is written before the manager goes.
        if (s.parts.exchange)
            s.parts.exchange->writePartialArchive();
        if (s.parts.plc)
            s.parts.plc->closeWindow();
    }

    // Shutdown, steps 11 to 20: the monitor's timers stop, the trends are saved, the main window closes.

    static void stopArchiveClient(Sequencer &s)
    {
        s.St_Process = QStringLiteral("Менеджер проектов..... ");
        if (s.parts.monitor)
            s.parts.monitor->stopArchiveClient();
    }

    static void stopLiveValues(Sequencer &s)
    {
        s.St_Process = QStringLiteral("Менеджер проектов закрыт. ");
        if (s.parts.monitor) {
            s.parts.monitor->stopLiveValues();
            s.parts.monitor->saveJournals();
        }
    }

    static void saveTrends(Sequencer &s)
    {
        if (s.parts.trends)
            s.parts.trends->PlotsSave();
    }

    static void closeMainWindow(Sequencer &s)
    {
        s.closeTimerOn = false;
        s.CloseAllowed = true;
        if (s.parts.main)
            s.parts.main->closeMainWindow();
    }
};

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
    if (StartStep > kLastStartStep)
        startTimerOn = false;
    else
        Steps::run(Steps::start, StartStep, *this);
    if (holdStep_)
        return;
    progressMax = kLastStartStep;
    progressPos = StartStep;
    ++StartStep;
    St_Nom = QString::number(StartStep);
}

void Sequencer::tickClose()
{
    SetCurrent("Monitor", "TimerCloseTimer");
    holdStep_ = false;
    Steps::run(Steps::close, CloseStep, *this);
    if (holdStep_)
        return;
    progressPos = CloseStep;
    St_Nom = QString::number(CloseStep);
    ++CloseStep;
}

void Sequencer::exitRequest()
{
    SetCurrent("Monitor", "Key_ExitClick");
    if (ServiceMode) {
        CloseAllowed = true;
        if (parts.main)
            parts.main->closeMainWindow();
        return;
    }
    const int answer = Prompts::instance().message(PromptKind::Warning, QStringLiteral("    Выйти из программы ?    "),
                                                   QString(), Yes | No | Cancel, No);
    if (answer == Yes)
        startShutdown();
}

void Sequencer::stopRequest()
{
    SetCurrent("Monitor", "stopRequest");
    if (!closeTimerOn)
        startShutdown();
}

void Sequencer::startShutdown()
{
    // The start-up must not go on under a running shutdown.
    startTimerOn = false;
    CloseStep = 0;
    hangUpDeadlineMs_ = -1;
    progressMax = 50;
    progressPos = 0;
    closeTimerOn = true;
}

} // namespace scada
