#pragma once
// The [ARC] settings of the archives as the settings reader hands them over, and their limits.
#include <algorithm>

namespace scada {

struct ArchiveSettings {
    int DatInterval = 10;    // seconds between data-archive ticks
    bool DatRegistr = false; // the data-archive timer runs from start
    int EvInterval = 24;     // hours between event-log copies
    bool EvRegistr = false;  // the event-log timer runs from start
};

inline constexpr int kDatIntervalMin = 1;
inline constexpr int kDatIntervalMax = 100;
inline constexpr int kEvIntervalMin = 1;
inline constexpr int kEvIntervalMax = 100;
inline constexpr int kMsPerHour = 3'600'000;

// A value outside the limits is taken as the nearer limit.
inline int clampDatInterval(int seconds) { return std::clamp(seconds, kDatIntervalMin, kDatIntervalMax); }
inline int clampEvInterval(int hours) { return std::clamp(hours, kEvIntervalMin, kEvIntervalMax); }

} // namespace scada
