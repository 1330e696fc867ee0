#pragma once
// The period of an archive load as the archive page edits it: the archive's extent (first and last snapshot), the
// chosen start and end, the interval between points, the presets and the spin and calendar rules. Times are
// archive seconds (ArcSeconds); intervals whole seconds.
#include <QtGlobal>
#include <vector>

namespace scada {

class ArcPeriod {
public:
    static constexpr int kSecondsPerDay = 86400;
    static constexpr int kPresetCount = 5;
    // The presets' days and intervals (seconds), in the order of their buttons SpBut_OneDey .. SpBut_90Dey.
    static constexpr int kPresetDays[kPresetCount] = {1, 3, 7, 30, 90};
    static constexpr int kPresetInterval[kPresetCount] = {60, 300, 600, 1800, 3600};
    static constexpr int kSevenDays = 2; // the preset that ends the length and size jobs

    qint64 first = 0; // ArcFirstTime
    qint64 last = 0;  // ArcLastTime
    qint64 start = 0; // ArcStartTime
    qint64 end = 0;   // ArcEndTime
    int interval = 1; // ArcInterval, 1 s .. 1 day (0 only while the clock shows no time)
    // The preset button the indicator CheckARC stands above, -1 when hidden.
    int presetShown = -1;

    // A preset: the start moves to end - N days, with its interval, only when that lies after the archive's first
    // snapshot. Returns whether anything changed.
    bool applyPreset(int preset);

    enum class Field { Start, End, Interval };
    enum class Unit { Second = 1, Minute = 60, Hour = 3600 };
    // The eighteen spin buttons.
    void spin(Field field, Unit unit, bool up);
    // CalendarStartClick / CalendarEndClick: the calendar's date (archive seconds of its 00:00:00) with the
    // clock's time of day.
    void calendarStart(qint64 date, int timeOfDay);
    void calendarEnd(qint64 date, int timeOfDay);
    // An interval below one minute becomes one minute (a channel choice, a search).
    void raiseIntervalToMinute();

    // No archive found: no extent, and an empty archive bar.
    void clearExtent() { first = last = 0; }
    // The archive bar Plot_Time: channel 0 the archive's extent, channel 1 the start, channel 2 the end; empty
    // channels without an extent.
    std::vector<std::vector<qint64>> archiveBar() const;

    bool operator==(const ArcPeriod &) const = default;
};

} // namespace scada
