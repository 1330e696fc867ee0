#pragma once
// The command server's log pane (`MemoLog`) as a store that any thread may append to. Lines are kept only while
// logging is switched on (`CheckLog`) and the pane holds fewer than kServerLogLimit lines; later lines are dropped
// until it is cleared. The window polls revision() and shows lines(): connection threads never wait on it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace scada {

inline constexpr int kServerLogLimit = 1000;

class ServerLog {
public:
    void setEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
    bool enabled() const { return enabled_.load(std::memory_order_relaxed); }

    // `Log`: a Windows-1251 line.
    void add(const QByteArray &line);
    void add(const QString &line);
    void clear();

    QStringList lines() const;
    int count() const;
    // Grows with every change, so that a view repaints only when something happened.
    uint64_t revision() const { return revision_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> enabled_{false};
    std::atomic<uint64_t> revision_{0};
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace scada
