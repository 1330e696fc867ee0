// The plot's files: the trend data file (its exact layout, both decimal separators, the shared-X and null
// forms, refusals that leave the plot alone), the properties file and the annotation lines.
#include "platform/Codec1251.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace scada;

namespace {

// Two channels titled A and B with 3 and 1 points.
void fillAB(PlotModel &m)
{
    m.addChannel(QStringLiteral("A"));
    m.addChannel(QStringLiteral("B"));
    m.channel(0).addXY(45000.5, 1.25);
    m.channel(0).addNull(45000.75);
    m.channel(0).addXY(45001.123456789, -3);
    m.channel(1).addXY(45000.5, 1e-7);
}

QStringList linesOf(const QByteArray &bytes) { return fromCp1251(bytes).split(QStringLiteral("\r\n")); }

} // namespace

TEST(TrendDataFileTest, LayoutOfColumnsAndLines)
{
    test::RussianLocale ru;
    PlotModel m;
    fillAB(m);
    const QStringList lines = linesOf(trendDataBytes(m));
    ASSERT_EQ(lines.size(), 5); // header, three point lines, and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "A(X)\tA(Y)\tB(X)\tB(Y)");
    EXPECT_EQ(lines[1], "45000,5\t1,25\t45000,5\t1E-07");
    EXPECT_EQ(lines[2], "45000,75\tNull\t\t");
    EXPECT_EQ(lines[3], "45001,123456789\t-3\t\t");
    EXPECT_EQ(lines[4], "");
}

namespace {

// A plot of every kind of cell: a Cyrillic title and one with a TAB, channels of unequal length and one without
// points, null and empty points, a negative zero time, numbers in both the plain and the exponent form.
void fillEveryKind(PlotModel &m)
{
    m.addChannel(QStringLiteral("Т воды (вход)"));
    m.addChannel(QStringLiteral("Насос\t2"));
    m.addChannel(QStringLiteral("Пусто"));
    PlotChannel &a = m.channel(0);
    a.addXY(45306.5, 21.5);
    a.addNull(45306.500011574074);
    a.addXY(45306.50002314815, -0.000123456789012345);
    a.addEmpty(45306.50003472222);
    a.addXY(45306.5000462963, 1e15);
    a.addXY(45306.50005787037, 1e-7);
    a.addXY(45306.50006944444, 123456789012345.6);
    a.addXY(45306.50008101852, -99999.99999999999);
    PlotChannel &b = m.channel(1);
    b.addXY(45306.5, 0);
    b.addXY(45306.500011574074, -3.25);
    b.addXY(-0.0, 1.0 / 3);
}

// The file fillEveryKind gives, as the program has always written it (Windows-1251, "," in Russian).
const QByteArray kEveryKindRussian =
    "\xd2 \xe2\xee\xe4\xfb (\xe2\xf5\xee\xe4)(X)\t\xd2 \xe2\xee\xe4\xfb (\xe2\xf5\xee\xe4)(Y)\t\xcd\xe0\xf1\xee\xf1 "
    "2(X)\t\xcd\xe0\xf1\xee\xf1 2(Y)\t\xcf\xf3\xf1\xf2\xee(X)\t\xcf\xf3\xf1\xf2\xee(Y)\r\n"
    "45306,5\t21,5\t45306,5\t0\t\t\r\n"
    "45306,5000115741\tNull\t45306,5000115741\t-3,25\t\t\r\n"
    "45306,5000231482\t-0,000123456789012345\t0\t0,333333333333333\t\t\r\n"
    "45306,5000347222\tEmpty\t\t\t\t\r\n"
    "45306,5000462963\t1E+15\t\t\t\t\r\n"
    "45306,5000578704\t1E-07\t\t\t\t\r\n"
    "45306,5000694444\t123456789012346\t\t\t\t\r\n"
    "45306,5000810185\t-100000\t\t\t\t\r\n";

} // namespace

TEST(TrendDataFileTest, WrittenByteForByteAsBefore)
{
    PlotModel m;
    fillEveryKind(m);
    {
        test::RussianLocale ru;
        EXPECT_EQ(trendDataBytes(m), kEveryKindRussian);
    }
    QLocale saved;
    QLocale::setDefault(QLocale::c());
    QByteArray point = kEveryKindRussian;
    point.replace(',', '.');
    EXPECT_EQ(trendDataBytes(m), point);
    // Saved to disk, the file holds the same bytes and replaces the one before.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plot_Contur_K1.dat"));
    test::writeFile(path, "old file");
    ASSERT_TRUE(saveTrendData(m, path));
    EXPECT_EQ(test::readFile(path), point);
    QLocale::setDefault(saved);
}

// A file of the program's earlier versions loads into exactly the points it was written from, under either
// locale, and appended to points a channel already holds.
TEST(TrendDataFileTest, FilesOfEarlierVersionsLoadAsBefore)
{
    PlotModel expected;
    fillEveryKind(expected);
    for (bool russian : {true, false}) {
        QLocale saved;
        QLocale::setDefault(russian ? QLocale(QLocale::Russian) : QLocale::c());
        PlotModel back;
        back.setChannelCount(3);
        back.channel(1).addXY(1, 2);
        QString error;
        ASSERT_TRUE(loadTrendDataBytes(back, kEveryKindRussian, &error)) << error.toStdString();
        QLocale::setDefault(saved);
        ASSERT_EQ(back.channel(0).count(), 8);
        ASSERT_EQ(back.channel(1).count(), 4);
        EXPECT_EQ(back.channel(2).count(), 0);
        EXPECT_EQ(back.channel(1).x(0), 1);
        for (int k = 0; k < 2; ++k) {
            const PlotChannel &want = expected.channel(k);
            const PlotChannel &got = back.channel(k);
            const int skip = got.count() - want.count();
            for (int i = 0; i < want.count(); ++i) {
                // The file keeps 15 digits: the points come back as those digits read.
                const auto digits = [](double v) { return formatGeneral(v, 15); };
                EXPECT_EQ(digits(got.x(skip + i)), digits(want.x(i))) << k << " " << i;
                EXPECT_EQ(got.kind(skip + i), want.kind(i)) << k << " " << i;
                if (want.kind(i) == PointKind::Normal)
                    EXPECT_EQ(digits(got.y(skip + i)), digits(want.y(i))) << k << " " << i;
                else
                    EXPECT_EQ(got.y(skip + i), 0) << k << " " << i;
            }
        }
        EXPECT_EQ(back.channel(0).x(1), 45306.5000115741);
        EXPECT_EQ(back.channel(0).y(4), 1e15);
        EXPECT_EQ(back.channel(0).y(6), 123456789012346.0);
        EXPECT_EQ(back.channel(1).y(3), 0.333333333333333);
    }
}

TEST(TrendDataFileTest, RoundTripsAcrossDecimalSeparators)
{
    QByteArray comma, point;
    {
        test::RussianLocale ru;
        PlotModel m;
        fillAB(m);
        comma = trendDataBytes(m);
    }
    {
        QLocale saved;
        QLocale::setDefault(QLocale::c());
        PlotModel m;
        fillAB(m);
        point = trendDataBytes(m);
        QLocale::setDefault(saved);
    }
    ASSERT_TRUE(comma.contains("45000,5"));
    ASSERT_TRUE(point.contains("45000.5"));
    // Each form read under each locale gives the same points.
    for (const QByteArray &bytes : {comma, point}) {
        for (bool russian : {true, false}) {
            QLocale saved;
            QLocale::setDefault(russian ? QLocale(QLocale::Russian) : QLocale::c());
            PlotModel back;
            back.addChannel(QStringLiteral("A"));
            back.addChannel(QStringLiteral("B"));
            QString error;
            ASSERT_TRUE(loadTrendDataBytes(back, bytes, &error)) << error.toStdString();
            QLocale::setDefault(saved);
            ASSERT_EQ(back.channel(0).count(), 3);
            ASSERT_EQ(back.channel(1).count(), 1);
            EXPECT_DOUBLE_EQ(back.channel(0).x(2), 45001.123456789);
            EXPECT_EQ(back.channel(0).y(0), 1.25);
            EXPECT_EQ(back.channel(0).kind(1), PointKind::Null);
            EXPECT_EQ(back.channel(0).x(1), 45000.75); // a null point keeps its time
            EXPECT_DOUBLE_EQ(back.channel(1).y(0), 1e-7);
        }
    }
}

TEST(TrendDataFileTest, NumbersWrittenAsTheGeneralFormatWritesThem)
{
    // The file is written on a fast path of its own; every cell must read as formatGeneral with 15 digits writes it.
    std::vector<double> values{0,       -0.0,     1,           -1,       45306.500023148146, 0.1,      0.09999999999999999,
                               1e-5,    9.999999999999999e-6, 1e-7, 99999.99999999999,  1e15,     9.999999999999999e14,
                               1e16,    123456789012345.6,    -3.25, 0.000123456789012345, 21.5, 88};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-8, 17);
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    for (bool russian : {true, false}) {
        QLocale saved;
        QLocale::setDefault(russian ? QLocale(QLocale::Russian) : QLocale::c());
        PlotModel m;
        PlotChannel &ch = m.channel(m.addChannel(QStringLiteral("A")));
        for (double v : values)
            ch.addXY(v, -v);
        const QStringList lines = fromCp1251(trendDataBytes(m)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), qsizetype(values.size()) + 2);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(lines[qsizetype(i) + 1], formatGeneral(values[i], 15) + QLatin1Char('\t') + formatGeneral(-values[i], 15))
                << values[i] << (russian ? " ru" : " c");
        QLocale::setDefault(saved);
    }
}

namespace {

// A number cell as the file's rule reads it: "," or "." before the fraction, a "+" allowed, blanks around it;
// the nearest double, as from_chars gives it. False for a cell that is no number.
bool referenceNumber(const std::string &cell, double *out)
{
    std::string s = cell;
    while (!s.empty() && uchar(s.front()) <= ' ')
        s.erase(0, 1);
    while (!s.empty() && uchar(s.back()) <= ' ')
        s.pop_back();
    std::replace(s.begin(), s.end(), ',', '.');
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

} // namespace

// Every cell loads as the nearest double to its digits, bit for bit, whatever its form: the written forms (15 and
// 17 digits, both separators), negative numbers and zeros, many digits, digits beyond an exact integer, leading
// zeros, blanks, exponents; a trend without points and a damaged line are told apart.
TEST(TrendDataFileTest, CellsLoadAsTheNearestDouble)
{
    std::vector<std::string> cells{"0", "-0", "0,0", "-0.0", "1", "-1", "45306,5000115741", "-99999.99999999999",
                                   "123456789012345", "9007199254740992", "9007199254740993", "-9007199254740993",
                                   "1234567890123456789", "12345678901234567890", "0.1234567890123456789",
                                   "0.0000000000000000000001", "0.00000000000000000000001", "1,00000000000000000000009",
                                   "000000000000000000042", "5.", ".5", "+1,5", " 7 ", "  -2.25 ", "1E-07", "1e15",
                                   "-1.5E+300", "1e-320", "179769313486231570000000000000000000000000000000000", "0,3",
                                   "0.30000000000000004", "2.2250738585072014e-308", "1.7976931348623157e308"};
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-25, 25);
    for (int i = 0; i < 3000; ++i) {
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        for (int digits : {15, 17}) {
            std::string t = formatGeneral(v, digits).toStdString();
            if (i % 2)
                std::replace(t.begin(), t.end(), '.', ',');
            cells.push_back(t);
        }
        // Digit strings of every length on both sides of the separator.
        std::string d = rng() % 2 ? "-" : "";
        for (int n = int(rng() % 20) + 1; n > 0; --n)
            d += char('0' + rng() % 10);
        if (const int n = int(rng() % 24); n > 0) {
            d += rng() % 2 ? '.' : ',';
            for (int k = 0; k < n; ++k)
                d += char('0' + rng() % 10);
        }
        cells.push_back(d);
    }
    // Three channels: the cell as A's time and value, as B's time (the same text as the time before it) and as C's
    // value.
    QByteArray file = "A(X)\tA(Y)\tB(X)\tB(Y)\tC(X)\tC(Y)\r\n";
    std::vector<double> want;
    for (const std::string &c : cells) {
        double v = 0;
        ASSERT_TRUE(referenceNumber(c, &v)) << c;
        want.push_back(v);
        const QByteArray t = QByteArray::fromStdString(c);
        file += t + '\t' + t + '\t' + t + "\t7\t7\t" + t + "\r\n";
    }
    PlotModel m;
    m.setChannelCount(3);
    QString error;
    ASSERT_TRUE(loadTrendDataBytes(m, file, &error)) << error.toStdString();
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(m.channel(k).count(), int(cells.size()));
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    for (size_t i = 0; i < cells.size(); ++i) {
        const int n = int(i);
        EXPECT_EQ(bits(m.channel(0).x(n)), bits(want[i])) << cells[i];
        EXPECT_EQ(bits(m.channel(0).y(n)), bits(want[i])) << cells[i];
        EXPECT_EQ(bits(m.channel(1).x(n)), bits(want[i])) << cells[i];
        EXPECT_EQ(m.channel(1).y(n), 7);
        EXPECT_EQ(m.channel(2).x(n), 7);
        EXPECT_EQ(bits(m.channel(2).y(n)), bits(want[i])) << cells[i];
    }
}

TEST(TrendDataFileTest, EmptyTrendsAndDamagedLines)
{
    // A trend without points writes its header alone and loads as no points.
    PlotModel empty;
    empty.addChannel(QStringLiteral("A"));
    const QByteArray header = trendDataBytes(empty);
    EXPECT_EQ(header, "A(X)\tA(Y)\r\n");
    PlotModel back;
    back.addChannel();
    ASSERT_TRUE(loadTrendDataBytes(back, header));
    EXPECT_EQ(back.channel(0).count(), 0);
    // A cell whose number is cut or doubled gives no point: it is a gap (a null point before the channel's next
    // point, at its row's time when that reads), said once with its line and cell; every other point loads.
    struct Case {
        const char *line;
        const char *cell;
        double gapAt; // the null point's time
    } cases[] = {{"1.5\t2.5.1", "2.5.1", 1.5}, {"1.5\t2,5,", "2,5,", 1.5},   {"1.5\t-", "-", 1.5},
                 {"1.5\t--2", "--2", 1.5},     {"1.5\t2 3", "2 3", 1.5},     {"1.\t.", ".", 1},
                 {"1e\t2", "1e", 2},           {"1.5\t0x10", "0x10", 1.5},
                 {"1.5\t12345678901234567890x", "12345678901234567890x", 1.5}, {"1.5\t5\r7", "5\r7", 1.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        PlotModel m;
        m.addChannel();
        m.channel(0).addXY(0.5, 9);
        QString error;
        QStringList notes;
        const QByteArray file = QByteArray("A(X)\tA(Y)\r\n1\t1\r\n") + c.line + "\r\n2\t2\r\n";
        ASSERT_TRUE(loadTrendDataBytes(m, file, &error, &notes)) << error.toStdString();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes[0].contains(QStringLiteral("cells that do not read: 1, in rows: 1")))
            << notes[0].toStdString();
        EXPECT_TRUE(notes[0].contains(QStringLiteral("line 3"))) << notes[0].toStdString();
        EXPECT_TRUE(notes[0].contains(QString::fromLatin1(c.cell).replace(QLatin1Char('\r'), QLatin1Char('?'))))
            << notes[0].toStdString();
        const PlotChannel &ch = m.channel(0);
        ASSERT_EQ(ch.count(), 4);
        EXPECT_EQ(ch.y(0), 9);
        EXPECT_EQ(ch.y(1), 1);
        EXPECT_EQ(ch.kind(2), PointKind::Null);
        EXPECT_EQ(ch.x(2), c.gapAt);
        EXPECT_EQ(ch.x(3), 2);
        EXPECT_EQ(ch.y(3), 2);
    }
}

TEST(TrendDataFileTest, SavedFileReadsBackAndAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plot_Contur_K1.dat"));
    PlotModel m;
    fillAB(m);
    m.channel(0).setTitle(QStringLiteral("Температура"));
    ASSERT_TRUE(saveTrendData(m, path));
    EXPECT_TRUE(test::readFile(path).startsWith(toCp1251(QStringLiteral("Температура(X)\t"))));
    PlotModel back;
    back.setChannelCount(2);
    back.channel(0).addXY(1, 1); // loading appends to what is there
    ASSERT_TRUE(loadTrendData(back, path));
    EXPECT_EQ(back.channel(0).count(), 4);
    EXPECT_EQ(back.channel(0).x(1), 45000.5);
}

TEST(TrendDataFileTest, OtherForms)
{
    PlotModel m;
    m.setChannelCount(2);
    // One shared X column, commas between cells; case of NULL/EMPTY does not matter; empty cells add nothing.
    ASSERT_TRUE(loadTrendDataBytes(m, "(X),A,B\r\n1.5,10,null\r\n2.5,,EMPTY\r\n3.5,30,31\r\n"));
    ASSERT_EQ(m.channel(0).count(), 2);
    EXPECT_EQ(m.channel(0).x(1), 3.5);
    EXPECT_EQ(m.channel(0).y(1), 30);
    ASSERT_EQ(m.channel(1).count(), 3);
    EXPECT_EQ(m.channel(1).kind(0), PointKind::Null);
    EXPECT_EQ(m.channel(1).y(0), 0);
    EXPECT_EQ(m.channel(1).kind(1), PointKind::Empty);
    EXPECT_EQ(m.channel(1).x(1), 2.5);
    // Columns of channels the plot does not have are ignored; missing columns add nothing.
    PlotModel one;
    one.setChannelCount(1);
    ASSERT_TRUE(loadTrendDataBytes(one, "A(X)\tA(Y)\tB(X)\tB(Y)\n1\t2\t3\t4\n5\n"));
    EXPECT_EQ(one.channel(0).count(), 1);
}

// Only what is no trend data file is refused: the compact form, and a first line longer than the header of the
// plot's channels can be (a file of one line of megabytes). The plot stays as it was.
TEST(TrendDataFileTest, RefusalsLeaveThePlotAlone)
{
    struct Case {
        QByteArray bytes;
        const char *why;
    } cases[] = {
        {"Compact Interval\r\n1\t2\r\n", "compact"},
        {QByteArray(1 << 20, '1') + "\r\n1\t2\r\n", "first line"},
        {QByteArray(1 << 20, 'A'), "first line"},
    };
    for (const Case &c : cases) {
        PlotModel m;
        m.addChannel();
        m.channel(0).addXY(9, 9);
        QString error;
        EXPECT_FALSE(loadTrendDataBytes(m, c.bytes, &error)) << c.bytes.left(40).constData();
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(plotfile::kLoadingData))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.why))) << error.toStdString();
        EXPECT_EQ(m.channel(0).count(), 1);
    }
    PlotModel m;
    m.addChannel();
    QString error;
    EXPECT_FALSE(loadTrendData(m, QStringLiteral("/nonexistent/Plot.dat"), &error));
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(plotfile::kLoadingData)));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/Plot.dat")));
}

TEST(PlotPropertiesFileTest, RoundTrip)
{
    test::RussianLocale ru;
    PlotModel m;
    m.setTitle(QStringLiteral("Контур №1\r\nвторая строка #13"));
    for (int i = 0; i < 3; ++i) {
        PlotChannel &ch = m.channel(m.addChannel(QStringLiteral("P1_%1").arg(i + 1), QColor(10 * i, 200, 30)));
        ch.setName(QStringLiteral("NameGR%1").arg(i));
        ch.setLineWidth(i + 1);
        ch.setLineStyle(Qt::DashLine);
        ch.setVisible(i != 1);
        ch.setVisibleInLegend(i != 2);
        ch.setMarkersVisible(true);
        ch.setMarkerStyle(MarkerStyle::Diamond);
        ch.setYAxis(i);
        ch.setRingBufferSize(1440);
        ch.addXY(1, 1);
    }
    m.addYAxis(QStringLiteral("Режимы"));
    m.addYAxis(QStringLiteral("  Третья"));
    PlotYAxis y = m.yAxis(1);
    y.visible = false;
    y.autoScale = false;
    y.min = -2.5;
    y.span = 102.5;
    y.titleFont = PlotFont{Qt::yellow, 8, true, true};
    y.unit = QStringLiteral("°C"); // the axes of one unit share their scale after a reload too
    m.setYAxis(1, y);
    PlotXAxis x = m.xAxis();
    x.labelFormat = QStringLiteral("d MMM h:mm");
    x.tracking = false;
    x.min = 45000.25;
    m.setXAxis(x);
    PlotBackground bg = m.background();
    bg.gradient = true;
    bg.gridColor = QColor(1, 2, 3);
    m.setBackground(bg);
    m.setToolbarVisible(false);
    PlotLegend lg = m.legend();
    lg.backgroundColor = QColor(0xF0, 0xF0, 0xF0);
    m.setLegend(lg);

    const QByteArray bytes = plotPropertiesBytes(m);
    const QStringList lines = linesOf(bytes);
    EXPECT_EQ(lines[0], "File Type = Plot Config");
    EXPECT_EQ(lines[1], "ChannelCount = 3");
    EXPECT_EQ(lines[3], "YAxisCount = 3");
    EXPECT_EQ(lines[11], "DataViewZHorz = 0");
    EXPECT_EQ(lines[13], "Channel0.Name = NameGR0");
    EXPECT_TRUE(lines.contains("Label0.Caption = Контур №1#13#10вторая строка #3513"));

    PlotModel back;
    back.addChannel(QStringLiteral("old"));
    ASSERT_TRUE(loadPlotPropertiesBytes(back, bytes));
    EXPECT_EQ(plotPropertiesBytes(back), bytes);
    EXPECT_EQ(back.title(), m.title());
    EXPECT_EQ(back.channelCount(), 3);
    EXPECT_EQ(back.channel(1).style(), m.channel(1).style());
    EXPECT_EQ(back.channel(2).ringBufferSize(), 1440);
    EXPECT_EQ(back.channel(0).count(), 0); // the properties carry no points
    EXPECT_EQ(back.yAxis(1), m.yAxis(1));
    EXPECT_EQ(back.yAxis(2).title, "  Третья"); // leading blanks of a text survive
    EXPECT_EQ(back.xAxis(), m.xAxis());
    EXPECT_EQ(back.background(), m.background());
    EXPECT_FALSE(back.toolbarVisible());
}

TEST(PlotPropertiesFileTest, RefusesOtherFiles)
{
    const QByteArray cases[] = {"File Type = Plot Data\r\nChannelCount = 1\r\n", ""};
    for (const QByteArray &bytes : cases) {
        PlotModel m;
        m.addChannel(QStringLiteral("kept"));
        m.addChannel(QStringLiteral("kept too"));
        QString error;
        EXPECT_FALSE(loadPlotPropertiesBytes(m, bytes, &error)) << bytes.constData();
        EXPECT_EQ(error, QString::fromLatin1(plotfile::kLoadingProperties)
                             + QString::fromLatin1(plotfile::kIncompatibleConfig));
        EXPECT_EQ(m.channelCount(), 2);
        EXPECT_EQ(m.channel(0).title(), "kept");
    }
}

// One bad value of each kind keeps that property's default and is said once, naming the key; every other property
// of the file loads. A count that does not read takes the objects the file describes.
TEST(PlotPropertiesFileTest, ABadValueKeepsItsDefaultAndTheRestLoads)
{
    PlotModel m;
    for (int i = 0; i < 2; ++i) {
        PlotChannel &ch =
            m.channel(m.addChannel(QStringLiteral("P%1").arg(i), Qt::green, m.addYAxis(QStringLiteral("Y%1").arg(i))));
        ch.setMarkersVisible(true);
        ch.setMarkerSize(7);
        ch.setLineWidth(3);
        ch.setVisible(false);
        ch.setMarkerStyle(MarkerStyle::Square);
    }
    PlotYAxis y = m.yAxis(0);
    y.min = 5;
    y.span = 50;
    y.titleFont.size = 12;
    m.setYAxis(0, y);
    PlotBackground bg = m.background();
    bg.gridColor = QColor(1, 2, 3);
    m.setBackground(bg);
    const QByteArray good = plotPropertiesBytes(m);
    const PlotChannelStyle ch0 = m.channel(0).style();
    const PlotChannelStyle d;
    const PlotYAxis dy;
    const struct {
        const char *line;
        const char *bad;
        std::function<bool(const PlotModel &)> isDefault;
    } cases[] = {
        {"Channel0.MarkersSize", "NaN",
         [&](const PlotModel &p) { return p.channel(0).style().markerSize == d.markerSize; }},
        {"Channel0.TraceLineWidth", "100000",
         [&](const PlotModel &p) { return p.channel(0).style().lineWidth == d.lineWidth; }},
        {"Channel0.Visible", "maybe", [&](const PlotModel &p) { return p.channel(0).visible() == d.visible; }},
        {"Channel0.MarkersStyle", "42",
         [&](const PlotModel &p) { return p.channel(0).style().markerStyle == d.markerStyle; }},
        {"Channel0.Color", "red", [&](const PlotModel &p) { return p.channel(0).style().color == d.color; }},
        {"YAxis0.Min", "NaN", [&](const PlotModel &p) { return p.yAxis(0).min == dy.min; }},
        {"YAxis0.Span", "0", [&](const PlotModel &p) { return p.yAxis(0).span == dy.span; }},
        {"XAxis0.Span", "Inf", [&](const PlotModel &p) { return p.xAxis().span == PlotXAxis{}.span; }},
        // Times past any date a date-time holds.
        {"XAxis0.Min", "1e308", [&](const PlotModel &p) { return p.xAxis().min == PlotXAxis{}.min; }},
        {"XAxis0.Span", "1E+300", [&](const PlotModel &p) { return p.xAxis().span == PlotXAxis{}.span; }},
        {"YAxis0.TitleFont.Size", "-3",
         [&](const PlotModel &p) { return p.yAxis(0).titleFont.size == dy.titleFont.size; }},
        {"DataView0.GridLinesColor", "0x1000000",
         [&](const PlotModel &p) { return p.background().gridColor == PlotBackground{}.gridColor; }},
        {"ChannelCount", "many", [&](const PlotModel &p) { return p.channelCount() == 2; }},
        {"YAxisCount", "2000000000", [&](const PlotModel &p) { return p.yAxisCount() == m.yAxisCount(); }},
    };
    for (const auto &c : cases) {
        QByteArray bytes = good;
        const QByteArray key = QByteArray(c.line) + " = ";
        const qsizetype at = bytes.indexOf("\n" + key);
        ASSERT_GE(at, 0) << c.line;
        const qsizetype end = bytes.indexOf('\r', at + 1);
        bytes.replace(at + 1 + key.size(), end - at - 1 - key.size(), c.bad);
        PlotModel back;
        QString error;
        QStringList notes;
        ASSERT_TRUE(loadPlotPropertiesBytes(back, bytes, &error, &notes)) << c.line << ": " << error.toStdString();
        ASSERT_EQ(notes.size(), 1) << c.line << ": " << notes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(notes[0].startsWith(QString::fromLatin1(plotfile::kLoadingProperties))) << notes[0].toStdString();
        EXPECT_TRUE(notes[0].contains(QString::fromLatin1(c.line))) << notes[0].toStdString();
        EXPECT_TRUE(c.isDefault(back)) << c.line << ": " << notes[0].toStdString();
        ASSERT_EQ(back.channelCount(), 2) << c.line;
        EXPECT_EQ(back.channel(1).style(), m.channel(1).style()) << c.line << ": the rest loads";
        EXPECT_EQ(back.channel(0).title(), ch0.title) << c.line;
        EXPECT_EQ(back.yAxis(1), m.yAxis(1)) << c.line;
    }
}

TEST(AnnotationsFileTest, RoundTripAndWindowSectionsAfterThem)
{
    test::RussianLocale ru;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plot.ini"));
    PlotModel m;
    PlotAnnotation a;
    a.text = QStringLiteral("Пуск насоса");
    a.x = 45000.5;
    a.y = 12.5;
    m.addAnnotation(a);
    PlotAnnotation line;
    line.kind = PlotAnnotation::Kind::Line;
    line.x2 = 45001;
    line.y2 = -1;
    line.color = Qt::yellow;
    m.addAnnotation(line);
    m.addAnnotation(PlotAnnotation{}); // all defaults: only its count tells of it
    ASSERT_TRUE(saveAnnotations(m, path));
    const QStringList lines = linesOf(test::readFile(path));
    EXPECT_EQ(lines[0], "AnnotationCount = 3");
    EXPECT_TRUE(lines.contains("Annotation0.X = 45000,5"));
    EXPECT_FALSE(lines.contains("Annotation0.Kind = 0")); // defaults are not written
    EXPECT_FALSE(lines.join('\n').contains("Annotation2."));

    // The trend window then writes its sections into the same file.
    IniFile ini(path);
    ini.writeInteger(QStringLiteral("SCREEN"), QStringLiteral("X"), 100);
    ini.writeInteger(QStringLiteral("PLOT"), QStringLiteral("Interval"), 3);
    ASSERT_TRUE(ini.save());

    PlotModel back;
    back.addAnnotation(PlotAnnotation{}); // replaced by what the file holds
    QString error;
    ASSERT_TRUE(loadAnnotations(back, path, &error)) << error.toStdString();
    ASSERT_EQ(back.annotationCount(), 3);
    EXPECT_EQ(back.annotation(0), a);
    EXPECT_EQ(back.annotation(1), line);
    EXPECT_EQ(back.annotation(2), PlotAnnotation{});
    EXPECT_EQ(IniFile(path).readInteger(QStringLiteral("SCREEN"), QStringLiteral("X"), 0), 100);

    // A decimal comma written under one locale reads under another.
    QLocale::setDefault(QLocale::c());
    PlotModel c;
    ASSERT_TRUE(loadAnnotations(c, path));
    EXPECT_EQ(c.annotation(0).x, 45000.5);

    PlotModel bad;
    bad.addAnnotation(a);
    EXPECT_FALSE(loadAnnotationsBytes(bad, "[SCREEN]\r\nX=1\r\n", &error));
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(plotfile::kLoadingAnnotations)));
    EXPECT_EQ(bad.annotationCount(), 1);
    // A bad value keeps its default, a bad count takes the annotations the file describes; each is said.
    QStringList notes;
    ASSERT_TRUE(loadAnnotationsBytes(bad, "AnnotationCount = 1\r\nAnnotation0.Color = blue\r\nAnnotation0.X = 2\r\n",
                                     &error, &notes));
    ASSERT_EQ(bad.annotationCount(), 1);
    EXPECT_EQ(bad.annotation(0).color, PlotAnnotation{}.color);
    EXPECT_EQ(bad.annotation(0).x, 2);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("Annotation0.Color"))) << notes[0].toStdString();
    notes.clear();
    ASSERT_TRUE(loadAnnotationsBytes(bad, "AnnotationCount = 999999999\r\nAnnotation1.X = 3\r\n", &error, &notes));
    EXPECT_EQ(bad.annotationCount(), 2);
    EXPECT_EQ(bad.annotation(1).x, 3);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("AnnotationCount"))) << notes[0].toStdString();
}

// Damaged files of every kind: each loader either takes the file or refuses it, never crashes, and a refusal
// leaves the plot as it was.
TEST(PlotFilesTest, DamagedFilesNeverCrash)
{
    PlotModel source;
    fillAB(source);
    PlotAnnotation a;
    a.text = QStringLiteral("x");
    source.addAnnotation(a);
    const QByteArray valid[] = {trendDataBytes(source), plotPropertiesBytes(source), annotationsBytes(source)};
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = valid[round % 3];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const int at = int(rng() % bytes.size());
            switch (rng() % 3) {
            case 0: bytes[at] = char(rng() % 256); break;
            case 1: bytes.remove(at, int(rng() % 16)); break;
            default: bytes.insert(at, QByteArray(int(rng() % 4) + 1, "\t,=#\r\n"[rng() % 6])); break;
            }
        }
        PlotModel m;
        fillAB(m);
        const QByteArray before = plotPropertiesBytes(m) + trendDataBytes(m) + annotationsBytes(m);
        QString error;
        bool ok = false;
        switch (round % 3) {
        case 0: ok = loadTrendDataBytes(m, bytes, &error); break;
        case 1: ok = loadPlotPropertiesBytes(m, bytes, &error); break;
        default: ok = loadAnnotationsBytes(m, bytes, &error); break;
        }
        if (!ok) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(plotPropertiesBytes(m) + trendDataBytes(m) + annotationsBytes(m), before);
        }
    }
}
