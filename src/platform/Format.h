#pragma once
// Numbers and dates shown as text, in the system locale (QLocale's default; tests pin the Russian locale).
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace scada {

// Nearest integer, halves to even.
int64_t roundHalfEven(long double v);

// The general floating format: the shortest text that gives the value back with at most `precision`
// significant digits; scientific only for very large or very small magnitudes.
QString formatGeneral(long double v, int precision = 15);

// The general format as bytes, `sep` standing for the decimal separator: what formatGeneral writes, without a
// QString or the locale, for writers of large files. Writes at most generalMaxChars(precision) characters at
// `out` and returns the end.
char *writeGeneral(char *out, double v, int precision, char sep);
// A sign, the digits, the separator and "E-308"; or "-0.0000" before the digits.
constexpr int generalMaxChars(int precision) { return precision + 7; }

// The fixed format: `digits` decimals. A value with more integer digits than `precision` falls back to the
// general format, as the system's fixed format does.
QString formatFixed(long double v, int precision, int digits);

QChar decimalSeparator();

// The locale's short date (dd.MM.yyyy in Russian) and long time (HH:mm:ss) formats.
QString shortDateFormat();
QString longTimeFormat();
QString formatShortDate(const QDate &d);
QString formatLongTime(const QTime &t);
// Short date, a blank and long time.
QString formatDateTime(const QDateTime &dt);
// The time of a plot point or a graph's change: year, "г.", short month name, day, " - " and the time
// (2024г. янв. 15 - 12:00:00 in Russian).
QString formatPointTime(const QDateTime &dt);
// "yyyyг. mmmmm dd": four-digit year, "г. ", the month's full name as the system's calendar names a month (a
// capital first letter: "2024г. Март 05" in Russian) and the two-digit day. Every date that shows a month's full
// name takes it from here.
QString formatMonthDate(const QDate &d);
// "yyyyг. mmmmm dd - hh:mm:ss": the date as above, " - " and the time, two digits each, with the system's time
// separator.
QString formatMonthDateTime(const QDateTime &t);

// The form of a Russian noun (or a noun with its adjective) that follows the count `n`: `one` after 1, 21, 101...,
// `few` after 2-4, 22-24..., `many` after 0, 5-20, 25-30, 11-14, 111... The program's messages are Russian whatever
// the locale, so this follows Russian alone. A phrase governs the case: "точка, точки, точек" after a subject
// count, "канала, каналов, каналов" after "у" or "больше".
QString RussianPlural(qint64 n, QStringView one, QStringView few, QStringView many);
// The count, a blank and that form: CountText(3, u"точка", u"точки", u"точек") is "3 точки".
QString CountText(qint64 n, QStringView one, QStringView few, QStringView many);
// A file's size as the file dialogs show it, in Russian and in steps of 1024 with three significant digits in the
// locale's decimal form: "0 байт", "2 байта", "16 байт", "43,9 КБ", "182 КБ", "4,37 МБ", "1,20 ГБ".
QString FileSizeText(qint64 bytes);

} // namespace scada
