#pragma once
// Time comes in through one replaceable clock, so that tests move time forward instead of sleeping.
#include <QDateTime>
#include <cstdint>

namespace scada {

class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock date and time.
    virtual QDateTime now() const = 0;
    // Monotonic time in nanoseconds, for time-outs and budgets; never goes back.
    virtual int64_t monotonicNs() const = 0;

    int64_t monotonicMs() const { return monotonicNs() / 1000000; }

    // The process-wide clock (the system clock unless a test installed another).
    static Clock &instance();
    // Installs a clock that the caller keeps alive; nullptr restores the system clock.
    static void install(Clock *clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    int64_t monotonicNs() const override;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0)));
    QDateTime now() const override;
    int64_t monotonicNs() const override { return mono_; }

    void setNow(const QDateTime &t) { wall_ = t; }
    void advanceMs(int64_t ms);
    void advanceNs(int64_t ns) { mono_ += ns; }

private:
    QDateTime wall_;
    int64_t mono_ = 1'000'000'000;
};

// The run time of a handler (a tick's high-resolution counter), read from the process-wide clock from its creation
// on, so that a test moves time inside the handler instead of making it slow.
class RunTime {
public:
    RunTime() : startNs_(Clock::instance().monotonicNs()) {}
    int64_t elapsedNs() const { return Clock::instance().monotonicNs() - startNs_; }
    double elapsedMs() const { return static_cast<double>(elapsedNs()) / 1e6; }

private:
    int64_t startNs_;
};

// Installs a clock for the lifetime of a scope.
class ClockScope {
public:
    explicit ClockScope(Clock &c) { Clock::install(&c); }
    ~ClockScope() { Clock::install(nullptr); }
    ClockScope(const ClockScope &) = delete;
    ClockScope &operator=(const ClockScope &) = delete;
};

} // namespace scada
