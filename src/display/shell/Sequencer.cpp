#include "display/shell/Sequencer.h"

#include "platform/Prompts.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

namespace scada {

namespace {
template <typename F, typename... A>
void call(const F &f, A &&...a)
{
    if (f)
        f(std::forward<A>(a)...);
}

template <typename R, typename F>
R ask(const F &f, R def)
{
    return f ? f() : def;
}
} // namespace

QString Sequencer::linkText() const { return ask<QString>(h_.linkDescription, QString()); }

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
    const QString link = QStringLiteral("Настройка параметров связи с PLC : ");
    switch (step) {
    case 1:
        if (!ask(h_.plcFormReady, false)) {
            startTimerOn = false;
            St_Process = QStringLiteral("Creating PLC_Form Error...");
            call(h_.showKeyPanel, true);
            return false;
        }
        St_Process = QStringLiteral("Инициализация компонентов...");
        call(h_.setHideOnClose, true);
        call(h_.hidePlcForm);
        call(h_.hideLinkWindow);
        OperatorAccess = false;
        startInterval = kStartIntervalMs;
        break;
    case 3:
        if (const QString err = ask<QString>(h_.configError, QString()); !err.isEmpty()) {
            startTimerOn = false;
            call(h_.showMessage, err);
            call(h_.requestClose);
        }
        break;
    case 4:
        call(h_.terminalClick);
        St_Process = QStringLiteral("Настройка параметров связи с PLC...");
        break;
    case 6:
        St_Process = link + linkText();
        break;
    case 8:
        if (NetEnabled)
            call(h_.connectLink);
        St_Process = link + linkText() + QStringLiteral(": старт");
        break;
    case 10:
        LinkAtStart = false;
        if (NetEnabled) {
            LinkAtStart = ask(h_.linkLampOn, false);
            call(h_.terminalClick);
            call(h_.startEngineCycleTurbo);
            St_Process = link + linkText() + QStringLiteral(": соединение установлено.");
        }
        break;
    case 11:
        if (LinkAtStart)
            call(h_.showPlcPage, 1);
        break;
    case 14:
        if (ask(h_.serverSwitchOn, false)) {
            St_Process = QStringLiteral("Запуск TCP сервера ...");
            serverActive_ = ask(h_.serverStart, false);
        }
        break;
    case 20:
        if (ask(h_.serverSwitchOn, false))
            St_Process = serverActive_ ? QStringLiteral("Запуск TCP сервера : OK")
                                       : QStringLiteral("Запуск TCP сервера : Ошибка ")
                                             + ask<QString>(h_.serverErrors, QString());
        break;
    case 22:
        call(h_.showPlcPage, 1);
        call(h_.scrollToFirstStation);
        break;
    case 25:
        if (LinkAtStart) {
            call(h_.hidePlcForm);
            St_Process = link + linkText() + QStringLiteral(": связь установлена.");
        } else if (NetEnabled) {
            call(h_.setReconnect, true);
            St_Process = link + linkText() + QStringLiteral(": возабновление связи...");
        } else {
            St_Process = link + QStringLiteral("Связь с PLC запрещена в настройках системы!!");
        }
        break;
    case 30:
        St_Process = QStringLiteral("Запуск среды визуализации");
        break;
    case 32:
        St_Process = QStringLiteral("Настройка терминала технолога");
        break;
    case 36:
        if (PathARC.isEmpty())
            PathARC = PathExe + QStringLiteral("ARC");
        break;
    case 38:
        St_Process = QStringLiteral("Чтение журнала");
        break;
    case 40:
        St_Process = QStringLiteral("Настройка экранов оператора ");
        break;
    case 51:
        call(h_.showPlcPage, 2);
        call(h_.hidePlcForm);
        call(h_.hideLinkWindow);
        break;
    case 52:
        call(h_.showStartPanel, false);
        call(h_.showRunPanel, true);
        break;
    case 55: case 56: case 57: case 58:
        call(h_.enableKey, step - 55);
        break;
    case 59:
        call(h_.hidePlcForm);
        call(h_.showStartPanel, false);
        call(h_.showRunPanel, true);
        call(h_.showKeyPanel, true);
        call(h_.showPages, true);
        startInterval = kLateIntervalMs;
        break;
    case 60: case 61: case 62: case 63:
        call(h_.enableKey, step - 60);
        break;
    case 64:
        St_Process = QStringLiteral("Чтение графиков ..... ");
        break;
    case 65:
        call(h_.setRefresh, true);
        break;
    case 70:
        startTimerOn = false;
        ServiceMode = false;
        if (DemoMode) {
            St_Process = QStringLiteral("Демонстрационный режим : ") + linkText() + QStringLiteral(": Загрузка дампов.....");
            call(h_.loadDumps);
        }
        break;
    default:
        if (step > kLastStartStep)
            startTimerOn = false;
        break;
    }
    return true;
}

void Sequencer::exitRequest()
{
    SetCurrent("Monitor", "Key_ExitClick");
    if (ServiceMode) {
        CloseAllowed = true;
        call(h_.closeMainWindow);
        return;
    }
    const int answer = Prompts::instance().message(PromptKind::Warning, QStringLiteral("    Выйти из программы ?    "),
                                                   QString(), Yes | No | Cancel, No);
    if (answer != Yes)
        return;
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
    switch (step) {
    case 0:
        StTextPanel = QStringLiteral("Отключение:");
        St_Process = QStringLiteral(">");
        call(h_.showPages, false);
        call(h_.setRefresh, false);
        call(h_.stopLinkIndication);
        call(h_.showRunPanel, false);
        call(h_.showKeyPanel, false);
        break;
    case 1:
        St_Process = QStringLiteral("Связи...");
        call(h_.hideLinkWindow);
        call(h_.showStartPanel, true);
        call(h_.saveMonitorPos);
        call(h_.savePlcFormPos, PathINI + QStringLiteral("/Window.ini"));
        break;
    case 2:
        if (ask(h_.linkLampOn, false)) {
            call(h_.disconnectAll);
            St_Process = QStringLiteral("Соединение отключено. ");
            call(h_.setReconnect, false);
        } else {
            St_Process = QStringLiteral("Связи.....");
        }
        break;
    case 3:
        call(h_.hidePlcForm);
        call(h_.shrinkToStartBar);
        break;
    case 5:
        call(h_.closeLinkWindow);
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
        call(h_.writePartialArchive);
        call(h_.closePlcForm);
        break;
    case 10:
        St_Process = QStringLiteral("Менеджер PLC закрыт. ");
        break;
    case 12:
        St_Process = QStringLiteral("Менеджер проектов... ");
        break;
    case 13:
        St_Process = QStringLiteral("Менеджер проектов..... ");
        break;
    case 14:
        St_Process = QStringLiteral("Менеджер проектов....... ");
        break;
    case 15:
        St_Process = QStringLiteral("Менеджер проектов закрыт. ");
        break;
    case 17:
        St_Process = QStringLiteral("Сохранение параметров..... ");
        break;
    case 18:
        call(h_.saveTrends);
        break;
    case 20:
        closeTimerOn = false;
        CloseAllowed = true;
        call(h_.closeMainWindow);
        break;
    default:
        break;
    }
}

} // namespace scada
