#pragma once
// The operator's access period as the PLC manager keeps it: applying what the login dialog left, counting the
// access time down once a second, and closing access. Sets the operator globals and logs the operator actions.
#include "plc/login/PassWorgCore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <cstdint>

namespace scada {

inline constexpr int kMinAccessMinutes = 1;
inline constexpr int kMaxAccessMinutes = 600;
inline constexpr int kDefaultAccessMinutes = 10;
inline constexpr int kAccessTickMs = 1000;

// The PLC manager's access controls, as its window shows them.
struct AccessView {
    QString buttonCaption = QStringLiteral("Допуск (x)"); // `SpButtonMan`
    QString operatorName;                                 // `Edit_Oper`
    QString clearance;                                    // `Edit_Clrns`
    int progressMax = 10;                                 // `ProgressManual`
    int progressPos = 0;
    int secondsLeft = 0;                                  // `Manual_Time`
    bool offVisible = false;                              // `ButtonManOFF`
    bool timerOn = false;                                 // `TimerManual`

    bool operator==(const AccessView &) const = default;
};

class AccessSession : public QObject {
    Q_OBJECT
public:
    explicit AccessSession(QObject *parent = nullptr);

    // `SpinEditInterval`: minutes, limited to 1 ... 600 (from TIMEMAN of "Options.ini").
    void setIntervalMinutes(int minutes);
    int intervalMinutes() const { return minutes_; }

    // What SpButtonManClick does once the login dialog has closed.
    void applyLogin(const LoginOutcome &outcome);
    // ButtonManOFFClick, "Отключить допуск".
    void endAccess();
    // TimerManualTimer: called every second while `timerOn`.
    void tickManual();

    const AccessView &view() const { return view_; }

    // Lets a window's `TimerManual` drive the count-down: one-second ticks, running exactly while `timerOn`.
    void attachTimer(QTimer *timer);

signals:
    void changed();

private:
    void closeAccess();
    void grant(const LoginOutcome &outcome);

    void syncTimer();

    AccessView view_;
    QPointer<QTimer> timer_;
    int minutes_ = kDefaultAccessMinutes;
    int64_t startMs_ = 0;
};

} // namespace scada
