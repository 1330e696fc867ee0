#include "platform/Format.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace scada {

int64_t roundHalfEven(long double v)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even unless someone changed it.
    const long double r = std::floor(v);
    const long double diff = v - r;
    if (diff < 0.5L)
        return static_cast<int64_t>(r);
    if (diff > 0.5L)
        return static_cast<int64_t>(r) + 1;
    const int64_t ri = static_cast<int64_t>(r);
    return (ri % 2 == 0) ? ri : ri + 1;
}

QChar decimalSeparator()
{
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? QLatin1Char('.') : s.at(0);
}

namespace {

// 10 to the power p, exact for the precisions the conversions use; powl costs more than the printing itself.
long double powerOfTen(int p)
{
    static constexpr long double table[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                            1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    if (p >= 0 && p < static_cast<int>(std::size(table)))
        return table[p];
    return std::pow(10.0L, p);
}

// printf's conversions follow the C library's LC_NUMERIC, which a Russian locale makes a comma; these never do, so
// the text below always has a point to find and replace.
const char *printScientific(char (&buf)[96], long double v, int digits)
{
    *std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, digits).ptr = '\0';
    return buf;
}

const char *printFixed(char (&buf)[96], long double v, int digits)
{
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, digits);
    if (r.ec != std::errc())
        return printScientific(buf, v, digits); // too long for the buffer: only far outside any channel's range
    *r.ptr = '\0';
    return buf;
}

QString localiseDecimal(QString s)
{
    const QChar sep = decimalSeparator();
    if (sep != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), sep);
    return s;
}

} // namespace

namespace {

// A value d0.d1d2... x 10^exp given by its significant digits, laid out in the general format: plain for
// exponents -5 .. precision - 1, else a mantissa, "E", the sign and at least two exponent digits. Zeros at the
// end of the digits are dropped, and the separator with them when nothing follows it.
char *layoutGeneral(char *out, bool negative, const char *digits, int n, int exp, int precision, char sep)
{
    while (n > 1 && digits[n - 1] == '0')
        --n;
    if (negative)
        *out++ = '-';
    if (exp >= precision || exp < -5) {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = sep;
            out = std::copy(digits + 1, digits + n, out);
        }
        *out++ = 'E';
        *out++ = exp < 0 ? '-' : '+';
        const int e = std::abs(exp);
        if (e < 10)
            *out++ = '0';
        return std::to_chars(out, out + 4, e).ptr;
    }
    if (exp < 0) {
        *out++ = '0';
        *out++ = sep;
        out = std::fill_n(out, -exp - 1, '0');
        return std::copy(digits, digits + n, out);
    }
    const int whole = exp + 1;
    if (n <= whole) {
        out = std::copy(digits, digits + n, out);
        return std::fill_n(out, whole - n, '0');
    }
    out = std::copy(digits, digits + whole, out);
    *out++ = sep;
    return std::copy(digits + whole, digits + n, out);
}

// Any precision and magnitude: the digits and the exponent of the rounded value from the scientific form.
template <class T>
char *writeGeneralAny(char *out, T v, int precision, char sep)
{
    if (std::isnan(v))
        return std::copy_n("NAN", 3, out);
    if (std::isinf(v))
        return v > 0 ? std::copy_n("INF", 3, out) : std::copy_n("-INF", 4, out);
    if (v == 0) {
        *out++ = '0';
        return out;
    }
    char buf[48];
    const char *end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1).ptr;
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    int exp = 0;
    if (p < end)
        std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exp);
    return layoutGeneral(out, negative, digits, n, exp, precision, sep);
}

constexpr uint64_t kPow10[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL,
                               10000000000000000000ULL};

// round(m / 2^shift * 10^d), halves to even, computed exactly: with m below 2^53 and d at most 19 the product
// fits 128 bits.
uint64_t roundScaled(uint64_t m, int shift, int d)
{
    using u128 = unsigned __int128;
    const u128 p = u128(m) * kPow10[d];
    u128 q = p >> shift;
    const u128 rest = p - (q << shift);
    const u128 half = u128(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1)))
        ++q;
    return static_cast<uint64_t>(q);
}

// The fifteen digits of n (10^14 <= n < 10^15) at `out`, two at a time.
void writeDigits15(char *out, uint64_t n)
{
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    const auto pair = [](char *at, uint32_t v) { std::memcpy(at, kPairs + 2 * v, 2); };
    const auto high = static_cast<uint32_t>(n / 100000000); // seven digits
    const auto low = static_cast<uint32_t>(n % 100000000);  // eight
    const uint32_t h1 = high / 10000, h2 = high % 10000, l1 = low / 10000, l2 = low % 10000;
    out[0] = static_cast<char>('0' + h1 / 100);
    pair(out + 1, h1 % 100);
    pair(out + 3, h2 / 100);
    pair(out + 5, h2 % 100);
    pair(out + 7, l1 / 100);
    pair(out + 9, l1 % 100);
    pair(out + 11, l2 / 100);
    pair(out + 13, l2 % 100);
}

// Fifteen digits of a double written without the exponent (1e-5 <= |v| < 1e15 before rounding), the common case
// of a data file: the digits by exact integer rounding instead of the general conversion, several times faster.
// nullptr when the value falls outside that range.
char *writeGeneral15(char *out, double v, char sep)
{
    constexpr int kDigits = 15;
    const double a = std::fabs(v);
    if (!(a >= 1e-5 && a < 1e15))
        return nullptr;
    const auto bits = std::bit_cast<uint64_t>(a);
    const uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int binaryExp = static_cast<int>(bits >> 52) - 1023; // a in [2^binaryExp, 2^(binaryExp + 1))
    const int shift = 52 - binaryExp;                           // a = m / 2^shift, shift 3..70
    // floor(binaryExp * log10(2)) is the decimal exponent or one less; the rounded digits tell which.
    int exp = std::max(-5, (binaryExp * 78913) >> 18);
    uint64_t n = roundScaled(m, shift, kDigits - 1 - exp);
    while (n >= kPow10[kDigits]) {
        if (++exp >= kDigits)
            return nullptr; // rounds up to 1e15: the exponent form
        n = roundScaled(m, shift, kDigits - 1 - exp);
    }
    char digits[kDigits];
    writeDigits15(digits, n);
    return layoutGeneral(out, std::signbit(v), digits, kDigits, exp, kDigits, sep);
}

} // namespace

char *writeGeneral(char *out, double v, int precision, char sep)
{
    precision = std::clamp(precision, 1, 18);
    if (precision == 15)
        if (char *end = writeGeneral15(out, v, sep))
            return end;
    return writeGeneralAny(out, v, precision, sep);
}

QString formatGeneral(long double v, int precision)
{
    char buf[48]; // a long double has exponents of four digits
    const auto d = static_cast<double>(v);
    const char *end = d == v || std::isnan(v) ? writeGeneral(buf, d, precision, '.')
                                              : writeGeneralAny(buf, v, std::clamp(precision, 1, 18), '.');
    return localiseDecimal(QString::fromLatin1(buf, end - buf));
}

QString formatFixed(long double v, int precision, int digits)
{
    if (std::isnan(v) || std::isinf(v))
        return formatGeneral(v, precision);
    if (digits < 0)
        digits = 0;
    if (digits > 18)
        digits = 18;
    if (v != 0 && std::fabs(v) >= powerOfTen(precision))
        return formatGeneral(v, precision);
    char buf[96];
    return localiseDecimal(QString::fromLatin1(printFixed(buf, v, digits)));
}

QString shortDateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // Four-digit years, as the system's short date shows them.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QString longTimeFormat()
{
    QString f = QLocale().timeFormat(QLocale::LongFormat);
    // Qt's long format names the time zone; the system's does not.
    f.remove(QLatin1Char('t'));
    f = f.trimmed();
    if (!f.contains(QLatin1String("ss")))
        f += QStringLiteral(":ss");
    return f;
}

QString formatShortDate(const QDate &d) { return QLocale().toString(d, shortDateFormat()); }

QString formatLongTime(const QTime &t) { return QLocale().toString(t, longTimeFormat()); }

QString formatDateTime(const QDateTime &dt)
{
    return formatShortDate(dt.date()) + QLatin1Char(' ') + formatLongTime(dt.time());
}

QString formatPointTime(const QDateTime &dt)
{
    return QLocale().toString(dt, QStringLiteral("yyyy'г'. MMM dd - HH:mm:ss"));
}

QString formatMonthDate(const QDate &d)
{
    QString month = QLocale().standaloneMonthName(d.month(), QLocale::LongFormat);
    if (!month.isEmpty())
        month[0] = month[0].toUpper();
    return QStringLiteral("%1г. %2 %3").arg(d.year(), 4, 10, QLatin1Char('0')).arg(month).arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString formatMonthDateTime(const QDateTime &t)
{
    QChar sep = QLatin1Char(':');
    for (QChar c : QLocale().timeFormat(QLocale::LongFormat))
        if (!c.isLetter()) {
            sep = c;
            break;
        }
    const QTime tm = t.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return formatMonthDate(t.date()) + QStringLiteral(" - ") + two(tm.hour()) + sep + two(tm.minute()) + sep +
           two(tm.second());
}

QString RussianPlural(qint64 n, QStringView one, QStringView few, QStringView many)
{
    const qint64 a = n < 0 ? -(n % 100) : n % 100; // the last two digits decide; -n could overflow
    if (a >= 11 && a <= 14)
        return many.toString();
    switch (a % 10) {
    case 1: return one.toString();
    case 2:
    case 3:
    case 4: return few.toString();
    default: return many.toString();
    }
}

QString CountText(qint64 n, QStringView one, QStringView few, QStringView many)
{
    return QString::number(n) + QLatin1Char(' ') + RussianPlural(n, one, few, many);
}

QString FileSizeText(qint64 bytes)
{
    static const char16_t *const kUnits[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
    if (bytes < 1024)
        return CountText(bytes, u"байт", u"байта", u"байт");
    double value = double(bytes);
    int unit = -1;
    while (value >= 1024 && unit + 1 < int(std::size(kUnits))) {
        value /= 1024;
        ++unit;
    }
    // 1023.9 rounds to "1024" at three digits: the next unit reads better.
    if (value >= 999.5 && unit + 1 < int(std::size(kUnits))) {
        value /= 1024;
        ++unit;
    }
    const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
    return QLocale().toString(value, 'f', decimals) + QLatin1Char(' ') + QString::fromUtf16(kUnits[unit]);
}

} // namespace scada
