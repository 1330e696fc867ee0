#pragma once
// The load plan of the archive client and the table of loaded values.
//
// The plan splits the period into blocks of at most `blockSize` points; the blocks abut: block b asks for the
// window [start + b * blockSize * interval, + its points * interval), so no point falls between two windows and
// none is asked twice. The table holds, per channel, one slot per point of the plan; slot j stands for the time
// start + j * interval, and every value goes to the slot of its own time, computed from the start its reply echoes.
#include "monitor/archive/ArcReplies.h"

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace scada {

// The value `ArcData` holds for a point without data.
inline constexpr int32_t kArcNoData = -100000;

struct ArcPlan {
    qint64 start = 0;       // ArcStartTime, archive seconds
    qint64 end = 0;         // ArcEndTime
    int interval = 1;       // ArcIntervalSec
    int blockSize = 200;    // ArcBlockSize
    int pointCount = 0;     // ArcPointCount
    int blockCount = 0;     // ArcBlockCount
    int lastBlockPoints = 0; // ArcLastBlockPoints: points of the last, shorter block (0 when they divide evenly)

    // Points of block b (from 0) and its window.
    int blockPoints(int b) const;
    qint64 blockStart(int b) const { return start + static_cast<qint64>(b) * blockSize * interval; }
    qint64 blockEnd(int b) const { return blockStart(b) + static_cast<qint64>(blockPoints(b)) * interval; }
};

// `IndicacionParARC`'s counts: points = |end - start| / interval to the nearest whole number (halves to even),
// then whole blocks and the rest. The interval is at least one second.
ArcPlan MakeArcPlan(qint64 start, qint64 end, int intervalSec, int blockSize);

class ArcValueTable {
public:
    // Every slot of every channel without data.
    void reset(int channels, int points, qint64 origin, int interval);

    int channels() const { return static_cast<int>(raw_.size()); }
    int points() const { return points_; }
    qint64 origin() const { return origin_; }
    int interval() const { return interval_; }
    qint64 timeOf(int slot) const { return origin_ + static_cast<qint64>(slot) * interval_; }

    // Places the points of one reply that starts at `start`: point i goes to the slot of start + i * interval.
    // Points outside the table, or a start that is not on the table's grid, are dropped. Returns the number placed.
    int place(int channel, qint64 start, const std::vector<ArcPoint> &points);
    // The slots [from, from + count) of a channel asked about (answered or not): the output shows the table up
    // to the furthest of them.
    void markAsked(int channel, int from, int count);
    int asked() const { return asked_; }

    ArcPoint value(int channel, int slot) const;
    // `ArcData`'s form: the raw value, or kArcNoData (a 32-bit pattern equal to it reads as no data here).
    int32_t arcData(int channel, int slot) const;
    // Slots of a channel that hold data.
    int filled(int channel) const;

private:
    std::vector<std::vector<uint32_t>> raw_;
    std::vector<std::vector<bool>> has_;
    int points_ = 0;
    qint64 origin_ = 0;
    int interval_ = 1;
    int asked_ = 0;
};

} // namespace scada
