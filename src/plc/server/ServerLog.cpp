/*
 * Appends, clears and copies the lines under one mutex. Each change bumps the revision with
 * release ordering, so a poller that sees the new value through an acquire load then finds the
 * lines that changed.
 */
#include "plc/server/ServerLog.h"

#include "platform/Codec1251.h"

namespace scada {

void ServerLog::add(const QByteArray &line)
{
    if (enabled())
        add(fromCp1251(line));
}

void ServerLog::add(const QString &line)
{
    if (!enabled())
        return;
    std::lock_guard lock(mutex_);
    // At the limit the line is dropped without bumping the revision, so a full pane causes no
    // repaint.
    if (lines_.size() >= kServerLogLimit)
        return;
    lines_.append(line);
    revision_.fetch_add(1, std::memory_order_release);
}

void ServerLog::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
    revision_.fetch_add(1, std::memory_order_release);
}

QStringList ServerLog::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

int ServerLog::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(lines_.size());
}

} // namespace scada
