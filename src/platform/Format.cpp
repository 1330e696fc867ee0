#include "platform/Format.h"

#include <QLocale>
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

QString formatGeneral(long double v, int precision)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0)
        return QStringLiteral("0");
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;
    char buf[96];
    printScientific(buf, v, precision - 1);
    // Exponent of the rounded value decides between plain and scientific, as in the system's general format.
    const char *e = std::strchr(buf, 'e');
    const int exp = e ? std::atoi(e + 1) : 0;
    QString out;
    if (exp >= precision || exp < -5) {
        QString mant = QString::fromLatin1(buf, e ? static_cast<int>(e - buf) : -1);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        out = mant + QStringLiteral("E") + (exp < 0 ? QStringLiteral("-") : QStringLiteral("+"))
              + QStringLiteral("%1").arg(std::abs(exp), 2, 10, QLatin1Char('0'));
    } else {
        const int decimals = std::max(0, precision - 1 - exp);
        out = QString::fromLatin1(printFixed(buf, v, decimals));
        if (out.contains(QLatin1Char('.'))) {
            while (out.endsWith(QLatin1Char('0')))
                out.chop(1);
            if (out.endsWith(QLatin1Char('.')))
                out.chop(1);
        }
        if (out == QLatin1String("-0"))
            out = QStringLiteral("0");
    }
    return localiseDecimal(out);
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

} // namespace scada
