/*
 * Implements the period edits. Each edit moves start, end or interval, then clamps it against the
 * archive's extent [first, last] and against the other bound. archiveBar turns the result into the
 * three channels of the archive bar.
 */
#include "monitor/archive/ArcPeriod.h"

#include <algorithm>

namespace scada {

bool ArcPeriod::applyPreset(int preset)
{
    if (preset < 0 || preset >= kPresetCount)
        return false;
    // With end = 1,000,000, preset 2 (7 days) gives 1,000,000 - 604,800 = 395,200. A first of
    // 400,000 or more rejects it and leaves everything unchanged.
    const qint64 candidate = end - static_cast<qint64>(kPresetDays[preset]) * kSecondsPerDay;
    if (candidate <= first)
        return false;
    start = candidate;
    interval = kPresetInterval[preset];
    presetShown = preset;
    return true;
}

void ArcPeriod::spin(Field field, Unit unit, bool up)
{
    // Unit's values are its seconds, so Minute steps by 60 and Hour by 3600.
    const int step = static_cast<int>(unit);
    switch (field) {
    case Field::Start:
        if (up) {
            start += step;
            if (start >= end)
                start = end - interval;
        } else {
            start -= step;
            if (start < first)
                start = first;
        }
        break;
    case Field::End:
        if (up) {
            end += step;
            if (end >= last)
                end = last;
        } else {
            end -= step;
            if (end < start)
                end = start + interval;
        }
        break;
    case Field::Interval:
        // A negative interval counts as 0 before the step, and the result is kept within 1 ..
        // kSecondsPerDay.
        interval = std::max(interval, 0);
        interval += up ? step : -step;
        interval = std::clamp(interval, 1, kSecondsPerDay);
        break;
    }
}

void ArcPeriod::calendarStart(qint64 date, int timeOfDay)
{
    // Hides the preset indicator, since the start no longer comes from a preset.
    presetShown = -1;
    start = date + timeOfDay;
    if (start < first)
        start = first;
    if (start > end)
        start = end - interval;
}

void ArcPeriod::calendarEnd(qint64 date, int timeOfDay)
{
    presetShown = -1;
    end = date + timeOfDay;
    if (end < start)
        end = start + interval;
    if (end > last)
        end = last;
}

void ArcPeriod::raiseIntervalToMinute() { interval = std::max(interval, 60); }

std::vector<std::vector<qint64>> ArcPeriod::archiveBar() const
{
    // An extent not yet known (0 or below) yields three empty channels.
    if (first <= 0 || last <= 0)
        return {{}, {}, {}};
    return {{first, last}, {start}, {end}};
}

} // namespace scada
