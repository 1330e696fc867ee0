/*
 * Keeps the process-wide clock as an atomic pointer that starts at a static system clock and that
 * install() swaps; the fake clock moves its monotonic and wall readings together.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace scada {

namespace {
SystemClock g_system;
std::atomic<Clock *> g_clock{&g_system};
} // namespace

Clock &Clock::instance() { return *g_clock.load(std::memory_order_acquire); }

// Null falls back to the system clock, so instance() never dereferences a null pointer.
void Clock::install(Clock *clock) { g_clock.store(clock ? clock : &g_system, std::memory_order_release); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

int64_t SystemClock::monotonicNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FakeClock::FakeClock(QDateTime start) : wall_(std::move(start)) {}

QDateTime FakeClock::now() const { return wall_; }

void FakeClock::advanceMs(int64_t ms)
{
    mono_ += ms * 1000000;
    wall_ = wall_.addMSecs(ms);
}

} // namespace scada
