#pragma once
// Stops a timer for the length of its handler and starts it again however the handler ends, so that the next
// tick comes one period after the end of this one and a failure never leaves the timer off.
#include <QTimer>

namespace scada {

class TimerPause {
public:
    explicit TimerPause(QTimer &timer) : timer_(timer), wasOn_(timer.isActive()) { timer_.stop(); }
    ~TimerPause()
    {
        if (wasOn_)
            timer_.start();
    }
    TimerPause(const TimerPause &) = delete;
    TimerPause &operator=(const TimerPause &) = delete;

private:
    QTimer &timer_;
    bool wasOn_;
};

} // namespace scada
