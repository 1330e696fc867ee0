/*
 * Converts between QDateTime and day counts from kEpoch: whole days give the date, the fraction's
 * magnitude gives the time.
 */
#include "platform/OleDate.h"

#include <cmath>

namespace scada {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double toOleDate(const QDate &d, const QTime &t)
{
    const double days = static_cast<double>(kEpoch.daysTo(d));
    const double frac = (t.isValid() ? t.msecsSinceStartOfDay() : 0) / kMsPerDay;
    // The fraction moves away from zero with the days, so 1899-12-29 06:00 gives -1 - 0.25 =
    // -1.25.
    return days >= 0 ? days + frac : days - frac;
}

double toOleDate(const QDateTime &dt) { return toOleDate(dt.date(), dt.time()); }

QDateTime fromOleDate(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > kMaxOleDate)
        return {};
    double whole = std::trunc(v);
    double frac = std::fabs(v - whole);
    qint64 ms = std::llround(frac * kMsPerDay);
    // Rounding can reach a whole day; the time becomes midnight of the next day away from the
    // epoch.
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms = 0;
        whole += (v < 0 ? -1 : 1);
    }
    return QDateTime(kEpoch.addDays(static_cast<qint64>(whole)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace scada
