/*
 * Tests the Russian-locale formatting of numbers, dates, counts and file sizes, the OLE date
 * conversion, and the replaceable clock, prompts and error classes. Each test sets up its own
 * state. A test::RussianLocale object sets the locale for its scope. ClockScope makes a FakeClock
 * the Clock::instance() until the scope ends. ScriptedPromptsScope answers prompts from a script
 * and records their texts. writeGeneral is checked against referenceGeneral, a plain route through
 * std::to_chars, over edge values and many random ones.
 */
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/OleDate.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace scada;

// Exact halves go to the even neighbour (0.5→0, 1.5→2, 2.5→2), and negative values mirror this.
// Values just off the half round normally, so 2.4999 gives 2 and 2.5001 gives 3.
TEST(Format, RoundHalfEven)
{
    struct {
        long double v;
        int64_t r;
    } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3},
                 {-2.6L, -3}, {7.0L, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfEven(c.v), c.r) << static_cast<double>(c.v);
}

// formatGeneral writes at most 15 significant digits with a comma. It uses the E form from
// exponent 15 up (1e15 → "1E+15") and below exponent -5 (0.000001 → "1E-06").
TEST(Format, GeneralAndFixedInRussianLocale)
{
    test::RussianLocale ru;
    struct {
        long double v;
        const char *general;
    } general[] = {{0, "0"}, {1, "1"}, {-0.1L, "-0,1"}, {12.5L, "12,5"}, {1.0L / 3, "0,333333333333333"},
                   {123456789012345.0L, "123456789012345"}, {1e15L, "1E+15"}, {0.0001L, "0,0001"},
                   {0.000001L, "1E-06"}, {65535, "65535"}};
    for (const auto &c : general)
        EXPECT_EQ(formatGeneral(c.v), QString::fromUtf8(c.general)) << static_cast<double>(c.v);

    EXPECT_EQ(formatFixed(-0.1L, 6, 1), QStringLiteral("-0,1"));
    EXPECT_EQ(formatFixed(12.345L, 6, 2), QStringLiteral("12,35")); // 12.345 is stored just above the half
    EXPECT_EQ(formatFixed(3, 6, 0), QStringLiteral("3"));
    // 1234567 has seven integer digits, more than precision 6 allows, so the general form with six
    // significant digits is written.
    EXPECT_EQ(formatFixed(1234567, 6, 1), QStringLiteral("1,23457E+06")) << "too many integer digits: general";
    EXPECT_EQ(formatFixed(6553.5L, 12, 3), QStringLiteral("6553,500"));
}

// The program runs with the C library in the Russian locale too (scripts/run), whose decimal separator is a comma:
// the texts must not change with it.
TEST(Format, TheCLibraryLocaleChangesNothing)
{
    test::RussianLocale ru;
    // The name is copied because a later setlocale may overwrite the string it returns. EXPECT
    // failures do not stop the test, so the locale is still restored at the end.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"))
        GTEST_SKIP() << "ru_RU.UTF-8 is not generated (scripts/deps generates it)";
    EXPECT_EQ(formatGeneral(3000), QStringLiteral("3000"));
    EXPECT_EQ(formatGeneral(12.5L), QStringLiteral("12,5"));
    EXPECT_EQ(formatGeneral(1.0L / 3), QStringLiteral("0,333333333333333"));
    EXPECT_EQ(formatGeneral(0.000001L), QStringLiteral("1E-06"));
    EXPECT_EQ(formatFixed(12.345L, 6, 2), QStringLiteral("12,35"));
    EXPECT_EQ(formatFixed(6553.5L, 12, 3), QStringLiteral("6553,500"));
    std::setlocale(LC_NUMERIC, before.c_str());
}

namespace {

// The general format by the plain route: the scientific conversion decides the exponent of the rounded value,
// the fixed conversion writes the plain form, zeros at the end are cut.
std::string referenceGeneral(double v, int precision)
{
    // NaN and the infinities have no digits to round, so they are answered before the conversions.
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    if (v == 0)
        return "0";
    // precision-1 digits after the point give `precision` significant digits, and the exponent is
    // read after rounding. For example, 999999999999999.5 at 15 rounds to "1.00000000000000e+15",
    // so exp is 15.
    char buf[512];
    *std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1).ptr = '\0';
    const char *e = std::strchr(buf, 'e');
    const int exp = std::atoi(e + 1);
    // Zeros are cut only when there is a point, so "100" keeps its zeros. A bare trailing point is
    // dropped as well.
    const auto cut = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
        }
        return s;
    };
    // The mantissa loses its zeros, then the exponent gets a sign and at least two digits: -7 →
    // "E-07", 308 → "E+308".
    if (exp >= precision || exp < -5) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return cut(std::string(buf, static_cast<size_t>(e - buf))) + tail;
    }
    *std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::max(0, precision - 1 - exp)).ptr = '\0';
    return cut(buf);
}

std::string written(double v, int precision, char sep = '.')
{
    char buf[64];
    // Each text is also checked against generalMaxChars(precision), the bound on its length.
    const std::string s(buf, writeGeneral(buf, v, precision, sep));
    EXPECT_LE(s.size(), size_t(generalMaxChars(precision))) << s;
    return s;
}

} // namespace

// Large files write their numbers through writeGeneral, which rounds the common magnitudes by integer arithmetic:
// every value must come out as the conversions of the standard library write it.
TEST(Format, WriteGeneralAgreesWithTheStandardConversions)
{
    // Hand-picked values where rounding or the choice of form changes: halves at the 15th digit,
    // both sides of 1e15 and 1e-5, the smallest denormal, and the largest and smallest normal
    // doubles.
    std::vector<double> values{0.5,
                               12345678901234.5, // halves at the 15th digit go to the even neighbour
                               12345678901235.5,
                               999999999999999.5, // rounds up to 1e15: the exponent form
                               999999999999999.4,
                               1e15,
                               std::nextafter(1e15, 0.0),
                               1e-5,
                               std::nextafter(1e-5, 0.0),
                               9.999999999999995e-6,
                               0.1,
                               0.09999999999999999,
                               1.0 / 3,
                               2.0 / 3,
                               45306.500023148146,
                               99999.99999999999,
                               5e-324,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min()};
    for (int k = -6; k <= 16; ++k) { // the powers of ten and their neighbours, where the exponent changes
        const double p = std::pow(10.0, k);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
    }
    // A fixed seed makes every run check the same values.
    std::mt19937_64 rng(20240307);
    std::uniform_int_distribution<uint64_t> anyBits;
    std::uniform_real_distribution<double> mantissa(1, 10);
    std::uniform_int_distribution<int> exponent(-7, 16);
    // Each round adds three values: a mantissa in [1, 10) scaled by a power of ten, a short
    // decimal divided by a power of ten, and a random bit pattern. The bit pattern can be a NaN,
    // an infinity or a denormal.
    for (int i = 0; i < 60000; ++i) {
        values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
        values.push_back(std::round(mantissa(rng) * 1e6) / std::pow(10.0, exponent(rng))); // short decimals
        values.push_back(std::bit_cast<double>(anyBits(rng)));
    }
    for (double v : values)
        for (double s : {v, -v}) {
            // Each value and its negation are checked at precision 15 and at 1, 6, 17 and 18. The
            // first mismatch stops the test and prints the bits so the value can be rebuilt.
            ASSERT_EQ(written(s, 15), referenceGeneral(s, 15)) << std::bit_cast<uint64_t>(s);
            for (int precision : {1, 6, 17, 18})
                ASSERT_EQ(written(s, precision), referenceGeneral(s, precision)) << s << " p" << precision;
        }
    // Negative zero loses its sign. The separator argument also replaces the point in the exponent
    // form.
    EXPECT_EQ(written(-0.0, 15), "0");
    EXPECT_EQ(written(12.5, 15, ','), "12,5");
    EXPECT_EQ(written(-1.5e-7, 15, ','), "-1,5E-07");
}

TEST(Format, DatesInRussianLocale)
{
    test::RussianLocale ru;
    const QDateTime dt(QDate(2024, 3, 7), QTime(9, 5, 3));
    // Day and month keep their leading zeros, and the time is 24-hour with seconds.
    EXPECT_EQ(formatShortDate(dt.date()), QStringLiteral("07.03.2024"));
    EXPECT_EQ(formatLongTime(dt.time()), QStringLiteral("09:05:03"));
    EXPECT_EQ(formatDateTime(dt), QStringLiteral("07.03.2024 09:05:03"));
}

// One text for a date with the month's full name, wherever it shows (the alarm lists and their mail, the report,
// the archive pages): the month as the calendar names it, with a capital letter, never in the genitive.
TEST(Format, MonthDatesInRussianLocale)
{
    // The year is padded to four digits (999 → "0999") and the day to two.
    test::RussianLocale ru;
    const struct {
        QDateTime t;
        const char16_t *text;
    } cases[] = {
        {QDateTime(QDate(2024, 1, 5), QTime(0, 0, 0)), u"2024г. Январь 05 - 00:00:00"},
        {QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)), u"2024г. Март 07 - 09:05:03"},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), u"2023г. Декабрь 31 - 23:59:59"},
        {QDateTime(QDate(999, 5, 20), QTime(12, 0, 0)), u"0999г. Май 20 - 12:00:00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatMonthDateTime(c.t), QString::fromUtf16(c.text));
        // formatMonthDate must equal the part of the full text before " - ".
        EXPECT_EQ(formatMonthDate(c.t.date()), QString::fromUtf16(c.text).section(QStringLiteral(" - "), 0, 0));
    }
}

// The last two digits choose the form: 11 to 14 take the third form. Otherwise a last digit of 1
// takes the first form, 2 to 4 the second, and anything else the third. Negatives follow their
// magnitude, even INT64_MIN, whose magnitude does not fit in int64.
TEST(Format, RussianCountsTakeTheNounsFormForTheirLastDigits)
{
    const struct {
        qint64 n;
        const char *text;
    } cases[] = {
        {0, "0 точек"},   {1, "1 точка"},     {2, "2 точки"},     {3, "3 точки"},     {4, "4 точки"},
        {5, "5 точек"},   {10, "10 точек"},   {11, "11 точек"},   {12, "12 точек"},   {14, "14 точек"},
        {15, "15 точек"}, {20, "20 точек"},   {21, "21 точка"},   {22, "22 точки"},   {25, "25 точек"},
        {101, "101 точка"}, {111, "111 точек"}, {112, "112 точек"}, {1000, "1000 точек"}, {1001, "1001 точка"},
        {-1, "-1 точка"}, {-3, "-3 точки"}, {INT64_MIN, "-9223372036854775808 точек"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountText(c.n, u"точка", u"точки", u"точек"), QString::fromUtf8(c.text)) << c.n;
    // RussianPlural returns only the chosen form, without the number.
    EXPECT_EQ(RussianPlural(1, u"канала", u"каналов", u"каналов"), u"канала") << "the form a preposition governs";
    EXPECT_EQ(RussianPlural(3, u"канала", u"каналов", u"каналов"), u"каналов");
}

// Sizes below 1024 are whole bytes with the counted form of the noun. Larger sizes are divided by
// 1024 per step and keep three significant digits: 45000/1024 ≈ 43.95 → "43,9", and 186400/1024 ≈
// 182.03 → "182". 1048000 is just under 1024², yet it is written "1,00 МБ".
TEST(Format, FileSizesInRussianStepsOf1024)
{
    scada::test::RussianLocale ru;
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 байт"},           {1, "1 байт"},          {2, "2 байта"},          {21, "21 байт"},
        {1023, "1023 байта"},    {1024, "1,00 КБ"},      {45'000, "43,9 КБ"},     {186'400, "182 КБ"},
        {1'048'000, "1,00 МБ"}, {4'580'000, "4,37 МБ"}, {1'288'490'189, "1,20 ГБ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileSizeText(c.bytes).toStdString(), std::string(c.text)) << c.bytes;
}

// An OLE date counts days from 1899-12-30 midnight, and its fraction is the time of day. So 2.5 is
// noon on 1900-01-01. For -1.25 the whole part gives the day before and the .25 runs forward from
// it to 06:00.
TEST(OleDate, KnownValuesBothWays)
{
    struct {
        QDateTime dt;
        double ole;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2024, 1, 15), QTime(18, 0)), 45306.75},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(toOleDate(c.dt), c.ole) << c.dt.toString().toStdString();
        EXPECT_EQ(fromOleDate(c.ole), c.dt) << c.ole;
    }
    // NaN and a day count far past any calendar date give an invalid QDateTime, not a wrong date.
    EXPECT_FALSE(fromOleDate(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(fromOleDate(1e12).isValid());
    EXPECT_EQ(fromOleDate(45306.99999999999), QDateTime(QDate(2024, 1, 16), QTime(0, 0)))
        << "a fraction that rounds to a whole day moves to the next day";
}

TEST(Clock, FakeClockAdvancesBothTimesAndScopeRestores)
{
    FakeClock fake(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59)));
    const int64_t mono = fake.monotonicNs();
    {
        ClockScope scope(fake);
        fake.advanceMs(1500);
        EXPECT_EQ(Clock::instance().now(), QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0, 500)));
        EXPECT_EQ(Clock::instance().monotonicNs() - mono, 1'500'000'000);
    }
    // Once the scope ends, Clock::instance() is no longer the fake.
    EXPECT_NE(&Clock::instance(), static_cast<Clock *>(&fake));
}

// The one scripted answer is used by the first prompt. Later prompts return their given default
// (No), or Ok when none is given. An unanswered input returns an empty optional.
TEST(Prompts, ScriptedAnswersAndDefaults)
{
    ScriptedPromptsScope prompts;
    prompts->answer(No);
    EXPECT_EQ(Prompts::instance().message(PromptKind::Confirmation, QStringLiteral("Выйти?"), {}, Yes | No | Cancel),
              No);
    EXPECT_EQ(Prompts::instance().message(PromptKind::Warning, QStringLiteral("x"), {}, Yes | No, No), No);
    EXPECT_EQ(Prompts::instance().message(PromptKind::Warning, QStringLiteral("y"), {}, Ok | Cancel), Ok);
    EXPECT_FALSE(Prompts::instance().input(QStringLiteral("c"), QStringLiteral("l")).has_value());
    // The recorded texts are the messages and the input's label ("l"), not its caption.
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("Выйти?"), QStringLiteral("x"), QStringLiteral("y"),
                                             QStringLiteral("l")}));
}

// OverflowError's name, EIntOverflow, does not follow its class name.
TEST(Errors, ClassNamesForTheExceptionLine)
{
    EXPECT_STREQ(RangeError().className(), "ERangeError");
    EXPECT_STREQ(ConvertError("x").className(), "EConvertError");
    EXPECT_STREQ(OverflowError().className(), "EIntOverflow");
    try {
        throw RangeError("r");
    } catch (const ScadaError &e) {
        EXPECT_STREQ(e.className(), "ERangeError");
        EXPECT_STREQ(e.what(), "r");
    }
}
