#pragma once
// Date-time values as the system's files store them: days since 1899-12-30 as a double, the fraction being the
// time of day (for dates before the epoch too: -1.25 is 1899-12-29 06:00). Local time, no time zone.
#include <QDateTime>

namespace scada {

// The dates a QDateTime gives back, each way from the epoch: up to 9999-12-31.
inline constexpr double kMaxOleDate = 2958466.0;

double toOleDate(const QDateTime &dt);
double toOleDate(const QDate &d, const QTime &t);
// Rounded to the millisecond. An invalid or out-of-range value gives an invalid QDateTime.
QDateTime fromOleDate(double v);

} // namespace scada
