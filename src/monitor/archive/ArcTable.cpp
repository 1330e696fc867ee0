/*
 * Builds the load plan's counts and keeps the per-channel table of loaded points. raw_ holds each
 * slot's word, and has_ separately records whether the slot got data, so a stored zero stays
 * distinct from no data. place() maps a reply onto slots from its echoed start, and markAsked()
 * and filled() report how far the table has been asked and answered.
 */
#include "monitor/archive/ArcTable.h"

#include "platform/Format.h"

#include <algorithm>
#include <cstdlib>

namespace scada {

int ArcPlan::blockPoints(int b) const
{
    if (b < 0 || b >= blockCount)
        return 0;
    // Only the last block can be shorter: 450 points with blockSize 200 give blocks of 200, 200
    // and 50.
    if (b == blockCount - 1 && lastBlockPoints > 0)
        return lastBlockPoints;
    return std::min(blockSize, pointCount);
}

ArcPlan MakeArcPlan(qint64 start, qint64 end, int intervalSec, int blockSize)
{
    ArcPlan p;
    p.start = start;
    p.end = end;
    p.interval = std::max(intervalSec, 1);
    p.blockSize = std::max(blockSize, 1);
    const long double span = static_cast<long double>(std::llabs(end - start));
    // Example: a span of 3600 s at interval 7 gives 514.28, so 514 points; 5 s at interval 2 gives
    // 2.5, so 2 (half to even). The count is capped at INT32_MAX.
    p.pointCount = static_cast<int>(std::min<int64_t>(roundHalfEven(span / p.interval), INT32_MAX));
    p.blockCount = p.pointCount / p.blockSize;
    // Example: 514 points with blockSize 200 give 2 whole blocks and a rest of 114, so blockCount
    // becomes 3.
    p.lastBlockPoints = p.pointCount - p.blockCount * p.blockSize;
    if (p.lastBlockPoints > 0)
        ++p.blockCount;
    return p;
}

void ArcValueTable::reset(int channels, int points, qint64 origin, int interval)
{
    points_ = std::max(points, 0);
    origin_ = origin;
    interval_ = std::max(interval, 1);
    asked_ = 0;
    raw_.assign(static_cast<size_t>(std::max(channels, 0)), std::vector<uint32_t>(static_cast<size_t>(points_)));
    has_.assign(raw_.size(), std::vector<bool>(static_cast<size_t>(points_)));
}

int ArcValueTable::place(int channel, qint64 start, const std::vector<ArcPoint> &points)
{
    if (channel < 0 || channel >= channels())
        return 0;
    const qint64 offset = start - origin_;
    // A start off the grid would shift every point into a wrong slot, so the whole reply is
    // dropped.
    if (offset % interval_ != 0)
        return 0;
    const qint64 first = offset / interval_;
    auto &raw = raw_[static_cast<size_t>(channel)];
    auto &has = has_[static_cast<size_t>(channel)];
    int placed = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const qint64 slot = first + static_cast<qint64>(i);
        // Each point is checked on its own: points before the origin or past the end are skipped,
        // and the rest of the reply is still placed.
        if (slot < 0 || slot >= points_)
            continue;
        has[static_cast<size_t>(slot)] = points[i].has_value();
        raw[static_cast<size_t>(slot)] = points[i].value_or(0);
        ++placed;
    }
    return placed;
}

void ArcValueTable::markAsked(int channel, int from, int count)
{
    if (channel < 0 || channel >= channels())
        return;
    // asked_ is one count for all channels; the channel only has to be valid. It keeps the
    // furthest end asked on any channel, clamped to [0, points_].
    asked_ = std::clamp(std::max(asked_, from + count), 0, points_);
}

ArcPoint ArcValueTable::value(int channel, int slot) const
{
    if (channel < 0 || channel >= channels() || slot < 0 || slot >= points_)
        return std::nullopt;
    if (!has_[static_cast<size_t>(channel)][static_cast<size_t>(slot)])
        return std::nullopt;
    return raw_[static_cast<size_t>(channel)][static_cast<size_t>(slot)];
}

int32_t ArcValueTable::arcData(int channel, int slot) const
{
    const ArcPoint v = value(channel, slot);
    return v ? static_cast<int32_t>(*v) : kArcNoData;
}

int ArcValueTable::filled(int channel) const
{
    if (channel < 0 || channel >= channels())
        return 0;
    const auto &has = has_[static_cast<size_t>(channel)];
    return static_cast<int>(std::count(has.begin(), has.end(), true));
}

} // namespace scada
