/*
 * Keeps one operator access period: applyLogin turns the outcome of a closed login dialog into a
 * grant, an end or a closing, and tickManual counts the granted seconds down until access lapses.
 * Each of these rewrites the operator globals and the view, then emits changed, which in turn
 * starts or stops the attached timer so that it runs exactly while view_.timerOn is set. The time
 * left is measured from startMs_ on the monotonic clock, not by counting ticks.
 */
#include "plc/login/AccessSession.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <algorithm>

namespace scada {

namespace {
const QString kCategory = QStringLiteral("допуск");
const QString kNoAccessCaption = QStringLiteral("Допуск (x)");
constexpr int kActionLogin = 43;
constexpr int kActionBlocked = 34;
} // namespace

AccessSession::AccessSession(QObject *parent) : QObject(parent)
{
    // Connected before any timer exists; syncTimer returns early until attachTimer has supplied
    // one.
    connect(this, &AccessSession::changed, this, guarded(this, this, &AccessSession::syncTimer));
}

void AccessSession::attachTimer(QTimer *timer)
{
    timer_ = timer;
    if (!timer)
        return;
    timer->setInterval(kAccessTickMs);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, guarded(timer, this, &AccessSession::tickManual));
    // A timer attached mid-session is brought into step with the current view at once, without
    // waiting for the next changed.
    syncTimer();
}

void AccessSession::syncTimer()
{
    if (!timer_ || timer_->isActive() == view_.timerOn)
        return;
    if (view_.timerOn)
        timer_->start();
    else
        timer_->stop();
}

void AccessSession::setIntervalMinutes(int minutes)
{
    // Takes effect only at the next grant, because a running count-down keeps its ManualTime. For
    // example, 0 becomes 1 and 900 becomes 600.
    minutes_ = std::clamp(minutes, kMinAccessMinutes, kMaxAccessMinutes);
}

void AccessSession::applyLogin(const LoginOutcome &outcome)
{
    SetCurrent("PLC_Form", "SpButtonManClick");
    // EndRequested wins over everything else, and an outcome that is not Done leaves the session
    // as it is.
    if (outcome.EndRequested)
        endAccess();
    else if (outcome.Done && outcome.Granted)
        grant(outcome);
    else if (outcome.Done)
        closeAccess(); // a failed login also ends the access that was open
}

void AccessSession::grant(const LoginOutcome &outcome)
{
    OperatorName = outcome.GrantedName;
    OperatorAccess = true;
    OperatorLevel = outcome.GrantedLevel;
    view_.buttonCaption = QStringLiteral("Допуск (%1)").arg(OperatorLevel);
    view_.operatorName = OperatorName;
    view_.clearance = QString::number(OperatorLevel);
    ManualTime = minutes_ * 60;
    view_.progressMax = view_.progressPos = ManualTime;
    view_.secondsLeft = ManualTime;
    ManualTimeOn = ManualTime;
    AddListAction(kActionLogin, kCategory, QStringLiteral("Допуск оператора : ") + OperatorName, QString());
    startMs_ = Clock::instance().monotonicMs();
    view_.timerOn = true;
    view_.offVisible = true;
    emit changed();
}

void AccessSession::endAccess()
{
    SetCurrent("PLC_Form", "ButtonManOFFClick");
    closeAccess();
}

void AccessSession::closeAccess()
{
    OperatorAccess = false;
    OperatorLevel = 0;
    OperatorName.clear();
    view_.buttonCaption = kNoAccessCaption;
    view_.operatorName.clear();
    view_.clearance = QStringLiteral("0");
    view_.secondsLeft = 0;
    view_.progressMax = 10;
    view_.progressPos = 0;
    ManualTimeOn = 0;
    AddListAction(kActionLogin, kCategory, QStringLiteral("Попытка ввести код оператора"), QString());
    AddListAction(kActionBlocked, kCategory, QStringLiteral("Допуск к управлению блокирован"), QString());
    view_.timerOn = false;
    view_.offVisible = false;
    emit changed();
}

void AccessSession::tickManual()
{
    SetCurrent("PLC_Form", "TimerManualTimer");
    if (!view_.timerOn)
        return;
    // The time left follows the clock, so that ticks delayed by a busy GUI thread never lengthen the access.
    const int64_t elapsedS = (Clock::instance().monotonicMs() - startMs_ + kAccessTickMs / 2) / kAccessTickMs;
    // The upper bound is the current position, so the bar never moves back up, and the lower bound
    // stops it at 0.
    view_.progressPos = static_cast<int>(std::clamp<int64_t>(ManualTime - elapsedS, 0, view_.progressPos));
    view_.secondsLeft = view_.progressPos;
    // A lapsed period leaves level -1 and clearance "-1", where closeAccess sets 0, and it logs no
    // action.
    if (view_.progressPos == 0) {
        OperatorAccess = false;
        OperatorName.clear();
        OperatorLevel = -1;
        ManualTimeOn = 0;
        view_.buttonCaption = kNoAccessCaption;
        view_.operatorName.clear();
        view_.clearance = QStringLiteral("-1");
        view_.offVisible = false;
        view_.timerOn = false;
    }
    emit changed();
}

} // namespace scada
