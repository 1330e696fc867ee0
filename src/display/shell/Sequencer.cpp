#include "display/shell/Sequencer.h"

#include "display/refresh/RefreshParts.h"
#include "monitor/MonitorControl.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "plc/manager/PlcControl.h"
#include "plc/manager/PlcManager.h"
#include "tags/StationTable.h"

namespace scada {

namespace {
const QString kLinkStatus = QStringLiteral("Настройка параметров связи с PLC : ");
const QString kWindowIni = QStringLiteral("/Window.ini");
} // namespace

QString Sequencer::linkText() const
{
    const LinkControl *l = parts.exchange ? parts.exchange->link() : nullptr;
    return l ? l->typeDescription() : QString();
}

bool Sequencer::linkUp() const
{
    const LinkControl *l = parts.exchange ? parts.exchange->link() : nullptr;
    return l && l->linkUp();
}

void Sequencer::tickStart()
{
    SetCurrent("Monitor", "TimerStartTimer");
    if (!startStep(StartStep))
        return;
    progressMax = kLastStartStep;
    progressPos = StartStep;
    ++StartStep;
    St_Nom = QString::number(StartStep);
}

bool Sequencer::startStep(int step)
{
    if (step <= 25)
        return startLinkStep(step);
    if (step <= 50)
        startMonitorStep(step);
    else
        startWorkAreaStep(step);
    return true;
}

// Steps 0 to 25: the PLC manager, the link, the engine and the command server.
bool Sequencer::startLinkStep(int step)
{
    PlcWindowControl *plc = parts.plc;
    ExchangeControl *x = parts.exchange;
    LinkControl *link = x ? x->link() : nullptr;
    switch (step) {
    case 1:
        if (!plc || !plc->FormReady()) {
            startTimerOn = false;
            St_Process = QStringLiteral("Creating PLC_Form Error...");
            if (parts.main)
                parts.main->showKeyPanel(true);
            return false;
        }
        St_Process = QStringLiteral("Инициализация компонентов...");
        plc->SetHideOnClose(true);
        plc->hideWindow();
        if (parts.monitor)
            parts.monitor->prepareStart();
        if (link)
            link->hideWindow();
        OperatorAccess = false;
        startInterval = kStartIntervalMs;
        break;
    case 3:
        if (const QString err = plc ? plc->ConfigError() : QString(); !err.isEmpty()) {
            startTimerOn = false;
            Prompts::instance().info(err);
            exitRequest();
        }
        break;
    case 4:
        if (plc)
            plc->BitBtnTerminalClick();
        St_Process = QStringLiteral("Настройка параметров связи с PLC...");
        break;
    case 6:
        St_Process = kLinkStatus + linkText();
        break;
    case 8:
        if (NetEnabled && link)
            link->connectChannel();
        St_Process = kLinkStatus + linkText() + QStringLiteral(": старт");
        break;
    case 10:
        LinkAtStart = false;
        if (NetEnabled) {
            LinkAtStart = linkUp();
            if (plc)
                plc->BitBtnTerminalClick();
            if (x)
                x->startExchange();
            St_Process = kLinkStatus + linkText() + QStringLiteral(": соединение установлено.");
        }
        break;
    case 11:
        if (LinkAtStart && plc)
            plc->showPage(1);
        break;
    case 14:
        if (x && x->serverSwitchOn()) {
            St_Process = QStringLiteral("Запуск TCP сервера ...");
            serverActive_ = x->startServer();
        }
        break;
    case 20:
        if (x && x->serverSwitchOn())
            St_Process = serverActive_ ? QStringLiteral("Запуск TCP сервера : OK")
                                       : QStringLiteral("Запуск TCP сервера : Ошибка ") + x->serverErrorsText();
        break;
    case 22:
        if (plc) {
            plc->showPage(1);
            plc->ScrollToFirstStation();
        }
        break;
    case 25:
        if (LinkAtStart) {
            if (plc)
                plc->hideWindow();
            St_Process = kLinkStatus + linkText() + QStringLiteral(": связь установлена.");
        } else if (NetEnabled) {
            if (x)
                x->setReconnectOn(true);
            St_Process = kLinkStatus + linkText() + QStringLiteral(": возабновление связи...");
        } else {
            St_Process = kLinkStatus + QStringLiteral("Связь с PLC запрещена в настройках системы!!");
        }
        break;
    default:
        break;
    }
    return true;
}

// Steps 26 to 50: the real-time monitor's project, event list, placement and journal.
void Sequencer::startMonitorStep(int step)
{
    MonitorControl *m = parts.monitor;
    switch (step) {
    case 30:
        St_Process = QStringLiteral("Запуск среды визуализации");
        break;
    case 32:
        if (m)
            m->loadFirstProject();
        St_Process = QStringLiteral("Настройка терминала технолога");
        break;
    case 35:
        if (m)
            m->readEventList();
        break;
    case 36:
        if (PathARC.isEmpty())
            PathARC = PathExe + QStringLiteral("ARC");
        if (m)
            m->loadPlacement(PathINI + kWindowIni);
        break;
    case 38:
        St_Process = QStringLiteral("Чтение журнала");
        if (m)
            m->loadOperatorJournal();
        break;
    case 40:
        St_Process = QStringLiteral("Настройка экранов оператора ");
        break;
    case 50:
        if (m)
            m->showFirstPage();
        break;
    default:
        break;
    }
}

// Steps 51 to 70: the work area, the refresh cycle, the end of service mode.
void Sequencer::startWorkAreaStep(int step)
{
    ShellView *main = parts.main;
    PlcWindowControl *plc = parts.plc;
    LinkControl *link = parts.exchange ? parts.exchange->link() : nullptr;
    switch (step) {
    case 51:
        if (plc) {
            plc->showPage(2);
            plc->hideWindow();
        }
        if (link)
            link->hideWindow();
        break;
    case 52:
        if (main) {
            main->showStartPanel(false);
            main->showRunPanel(true);
        }
        break;
    case 55: case 56: case 57: case 58:
        if (main)
            main->enableKey(ShellView::Key(step - 55));
        break;
    case 59:
        if (plc)
            plc->hideWindow();
        if (main) {
            main->showStartPanel(false);
            main->showRunPanel(true);
            main->showKeyPanel(true);
            main->showPages(true);
        }
        startInterval = kLateIntervalMs;
        break;
    case 60: case 61: case 62: case 63:
        if (main)
            main->enableKey(ShellView::Key(step - 60));
        break;
    case 64:
        St_Process = QStringLiteral("Чтение графиков ..... ");
        break;
    case 65:
        if (main)
            main->setRefresh(true);
        break;
    case 68:
        if (parts.monitor)
            parts.monitor->hideWindow();
        break;
    case 70:
        startTimerOn = false;
        ServiceMode = false;
        if (DemoMode) {
            St_Process = QStringLiteral("Демонстрационный режим : ") + linkText() + QStringLiteral(": Загрузка дампов.....");
            if (parts.exchange)
                parts.exchange->loadDumps();
        }
        break;
    default:
        if (step > kLastStartStep)
            startTimerOn = false;
        break;
    }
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
    progressMax = 50;
    progressPos = 0;
    closeTimerOn = true;
}

void Sequencer::tickClose()
{
    SetCurrent("Monitor", "TimerCloseTimer");
    closeStep(CloseStep);
    progressPos = CloseStep;
    St_Nom = QString::number(CloseStep);
    ++CloseStep;
}

void Sequencer::closeStep(int step)
{
    ShellView *main = parts.main;
    MonitorControl *m = parts.monitor;
    if (step <= 10) {
        closeLinkStep(step);
        return;
    }
    switch (step) {
    case 12:
        St_Process = QStringLiteral("Менеджер проектов... ");
        break;
    case 13:
        St_Process = QStringLiteral("Менеджер проектов..... ");
        if (m)
            m->stopArchiveClient();
        break;
    case 14:
        St_Process = QStringLiteral("Менеджер проектов....... ");
        break;
    case 15:
        St_Process = QStringLiteral("Менеджер проектов закрыт. ");
        if (m) {
            m->stopLiveValues();
            m->saveJournals();
        }
        break;
    case 17:
        St_Process = QStringLiteral("Сохранение параметров..... ");
        break;
    case 18:
        if (parts.trends)
            parts.trends->PlotsSave();
        break;
    case 20:
        closeTimerOn = false;
        CloseAllowed = true;
        if (main)
            main->closeMainWindow();
        break;
    default:
        break;
    }
}

// Steps 0 to 10: the work area stops, placements are saved, the link and the PLC manager close.
void Sequencer::closeLinkStep(int step)
{
    ShellView *main = parts.main;
    PlcWindowControl *plc = parts.plc;
    ExchangeControl *x = parts.exchange;
    LinkControl *link = x ? x->link() : nullptr;
    switch (step) {
    case 0:
        StTextPanel = QStringLiteral("Отключение:");
        St_Process = QStringLiteral(">");
        if (main) {
            main->showPages(false);
            main->setRefresh(false);
        }
        if (link)
            link->stopIndication();
        if (main) {
            main->showRunPanel(false);
            main->showKeyPanel(false);
        }
        break;
    case 1:
        St_Process = QStringLiteral("Связи...");
        if (link)
            link->hideWindow();
        if (main)
            main->showStartPanel(true);
        if (parts.monitor)
            parts.monitor->savePlacement(PathINI + kWindowIni);
        if (plc)
            plc->SaveFormPos(PathINI + kWindowIni);
        break;
    case 2:
        if (linkUp()) {
            link->disconnectAll();
            St_Process = QStringLiteral("Соединение отключено. ");
            x->setReconnectOn(false);
        } else {
            St_Process = QStringLiteral("Связи.....");
        }
        break;
    case 3:
        if (parts.monitor)
            parts.monitor->hideWindow();
        if (plc)
            plc->hideWindow();
        if (main)
            main->shrinkToStartBar();
        break;
    case 5:
        if (link)
            link->closeWindow();
        St_Process = QStringLiteral("Менеджер связи закрыт.");
        break;
    case 6:
        St_Process = QStringLiteral("Менеджер PLC..");
        break;
    case 7:
        St_Process = QStringLiteral("Менеджер PLC....");
        break;
    case 8:
        St_Process = QStringLiteral("Менеджер PLC.......");
        break;
    case 9:
        St_Process = QStringLiteral("Менеджер PLC........");
        // The partly filled archive block is history too: it is written before the manager goes.
        if (x)
            x->writePartialArchive();
        if (plc)
            plc->closeWindow();
        break;
    case 10:
        St_Process = QStringLiteral("Менеджер PLC закрыт. ");
        break;
    default:
        break;
    }
}

} // namespace scada
