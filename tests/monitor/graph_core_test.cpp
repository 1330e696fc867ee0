// A trend window's core: raw words to trend values by channel kind, channel rows to channels, the plot built new,
// and the sampling tick with a bad channel among good ones.
#include "monitor/graph/GraphCore.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/OleDate.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "support/ChannelRows.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

using namespace scada;

namespace {

using test::GraphChannel;
using test::graphChannelRow;

// Builds a channel on station 1, word 40, with unit "-" and AddrOK set. A bit of -1 means no bit.
// Offset and coefficient default to 0 and 1.
TChenPlot chen(const QString &type, int bit = -1, int offset = 0, int coef = 1)
{
    TChenPlot c;
    c.Plc = 1;
    c.Wrd = 40;
    c.Bit = bit;
    c.Typ = type;
    c.Unit = QStringLiteral("-");
    c.Offset = offset;
    c.Coef = coef;
    c.AddrOK = true;
    return c;
}

// Each test gets a fresh plot, a core drawing into it and an empty row list. plot is declared
// before core, so it is built before the core is bound to it.
class GraphCoreTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // Marks every station in PLCNet as answering, so a tick samples every channel with a good
        // address. The station-link test turns station 1 off by hand.
        for (TRecordNet &s : PLCNet)
            s.LinkOK = 1; // every station answers unless a test says otherwise
    }
    PlotModel plot;
    GraphCore core{plot};
    ListModel rows;
};

TEST_F(GraphCoreTest, RawWordsToTrendValuesByKind)
{
    // Under the Russian locale the analog Int case prints "21,5", with a decimal comma.
    test::RussianLocale ru;
    // chen() addresses this same word. Bit 2 is set and bit 3 is clear, and the discrete cases
    // below read exactly these two bits.
    SetImageWord(1, 40, 0x0004); // bit 2 set in the live image
    // 2000 of 4000 is 50 percent, and 65535 of FFFFh is 100. 0xFFF6 as a signed word is -10, and
    // with offset 2 and coefficient 4 it gives -2, i.e. (-10 + 2) / 4. 215 over coefficient 10 is
    // 21.5. For "Bit (Флаг)" the set bit 2 with offset 5 and coefficient 3 gives 8, i.e. 1 * 3 +
    // 5. For "Флаг" bit 3 is clear, so the result is 0 and "нет" even though the word handed in is
    // 0xFFFF.
    const struct {
        TChenPlot c;
        uint16_t raw;
        long double value;
        QString text;
    } cases[] = {
        {chen(QStringLiteral("Процент от 4000")), 2000, 50, QStringLiteral("50")},
        {chen(QStringLiteral("Процент от FFFFh")), 65535, 100, QStringLiteral("100")},
        {chen(QStringLiteral("Прямое значение")), 65535, 65535, QStringLiteral("65535")},
        {chen(QStringLiteral("BCD")), 0x12AB, 0x12AB, QStringLiteral("12AB")},
        {chen(QStringLiteral("Hex (Word)")), 0x000F, 15, QStringLiteral("000F")},
        {chen(QStringLiteral("Аналоговый"), -1, 2, 4), 0xFFF6, -2, QStringLiteral("-2")},
        {chen(QStringLiteral("Аналоговый (Int)"), -1, 0, 10), 215, 21.5L, QStringLiteral("21,5")},
        // Discrete kinds read their bit from the live image, not from the word handed in.
        {chen(QStringLiteral("Авария"), 2, 0, 0), 0, 1, QStringLiteral("Авария")}, // Coef 0 counts as 1
        {chen(QStringLiteral("Bit (Флаг)"), 2, 5, 3), 0, 8, QStringLiteral("Да")},
        {chen(QStringLiteral("Флаг"), 3), 0xFFFF, 0, QStringLiteral("нет")},
    };
    for (const auto &c : cases) {
        // unit starts as "x", so the check below proves the call clears it for "-" rather than
        // leaving it untouched.
        QString text, unit = QStringLiteral("x");
        // The values are compared as double because EXPECT_DOUBLE_EQ takes doubles. The kind name
        // is printed to show which case failed.
        EXPECT_DOUBLE_EQ(double(ChenPlotToVal(c.raw, c.c, text, unit)), double(c.value)) << c.c.Typ.toStdString();
        EXPECT_EQ(text, c.text) << c.c.Typ.toStdString();
        EXPECT_TRUE(unit.isEmpty()) << "\"-\" is no unit";
    }
    // A real unit, unlike "-", is passed back as given.
    TChenPlot withUnit = chen(QStringLiteral("Word"));
    withUnit.Unit = QStringLiteral("бар");
    QString text, unit;
    ChenPlotToVal(1, withUnit, text, unit);
    EXPECT_EQ(unit, QStringLiteral("бар"));
}

TEST_F(GraphCoreTest, AddressFaultsAndTheBitTest)
{
    // Station 1, word 40 with a word kind is a valid address, so the fault text is empty.
    EXPECT_TRUE(ChenPlotAddressFault(chen(QStringLiteral("Word"))).isEmpty());
    TChenPlot station = chen(QStringLiteral("Word"));
    // Station 5 lies outside the image, and the tick test reports a channel on it as a fault.
    station.Plc = 5;
    EXPECT_FALSE(ChenPlotAddressFault(station).isEmpty());
    TChenPlot word = chen(QStringLiteral("Word"));
    // Word 2000 is refused here, while the tick test samples word 1999.
    word.Wrd = 2000;
    EXPECT_FALSE(ChenPlotAddressFault(word).isEmpty());
    EXPECT_FALSE(ChenPlotAddressFault(chen(QStringLiteral("Дискретный сигнал (D_In)"))).isEmpty())
        << "a discrete kind without a bit";
    // An analog kind needs no bit, so bit -1 is no fault for it.
    EXPECT_TRUE(ChenPlotAddressFault(chen(QStringLiteral("Аналоговый"))).isEmpty());
    // ChenPlotBit throws RangeError rather than returning false, both for a discrete channel with
    // no bit and for a station outside the image.
    EXPECT_THROW(ChenPlotBit(chen(QStringLiteral("Флаг"))), RangeError);
    EXPECT_THROW(ChenPlotBit(station), RangeError);
    SetImageWord(1, 40, 0xFFFF);
    // Every bit of the word is set, so a false result for bit 16 can only come from the bit number
    // itself.
    EXPECT_FALSE(ChenPlotBit(chen(QStringLiteral("Флаг"), 16))) << "bits from 16 on are never set";
}

TEST_F(GraphCoreTest, RowsToChannels)
{
    TChenPlot c;
    const GraphChannel odd{.kind = QStringLiteral("Флаг"), .offset = QStringLiteral("x"), .coef = QString()};
    // "PLC[ 2 ].407.03" gives station 2, word 407 and bit 3, despite the prefix and the spaces.
    // The second argument becomes Index and the third the number in the name, hence "NameGR3".
    ASSERT_TRUE(FillChenPlot(graphChannelRow(QStringLiteral("T"), QStringLiteral("PLC[ 2 ].407.03"), odd), 7, 3, c));
    EXPECT_TRUE(c.AddrOK);
    EXPECT_EQ(c.Plc, 2);
    EXPECT_EQ(c.Wrd, 407);
    EXPECT_EQ(c.Bit, 3);
    EXPECT_EQ(c.Index, 7);
    EXPECT_EQ(c.Name, QStringLiteral("NameGR3"));
    EXPECT_EQ(c.Offset, 0) << "an offset that is not a number reads as 0";
    EXPECT_EQ(c.Coef, 1) << "an empty coefficient reads as 1";
    // A row whose address is only "0" is still filled, but its AddrOK stays false.
    ASSERT_TRUE(FillChenPlot(graphChannelRow(QStringLiteral("T"), QStringLiteral("0")), 0, 0, c));
    EXPECT_FALSE(c.AddrOK) << "a row not yet refreshed holds the station number only";
    ListRow six = graphChannelRow(QStringLiteral("T"), QStringLiteral("0.1"));
    // With one sub-item removed the row is refused with false, and AddrOK stays false.
    six.SubItems.removeLast();
    EXPECT_FALSE(FillChenPlot(six, 0, 0, c));
    EXPECT_FALSE(c.AddrOK);
}

TEST_F(GraphCoreTest, NewPlotFromTheRows)
{
    // The caption is 40 characters, longer than the 34 that a channel title keeps.
    const QString longCaption(40, QLatin1Char('x'));
    rows.add(graphChannelRow(longCaption, QStringLiteral("0.10")));
    rows.add(graphChannelRow(QStringLiteral("B"), QStringLiteral("0.11"), {.checked = false}));
    // Both rows become channels, the unticked one included. With both flags true here, channel 0's
    // markers are shown.
    ASSERT_EQ(core.CreateGraph(rows, QString(), true, true), GraphCore::Build::Built);
    ASSERT_EQ(plot.channelCount(), 2);
    ASSERT_EQ(plot.yAxisCount(), 2);
    // The channel title is cut to its first 34 characters plus "..", while the axis title keeps
    // the whole caption.
    EXPECT_EQ(plot.channel(0).title(), longCaption.left(34) + QStringLiteral(".."));
    EXPECT_EQ(plot.yAxis(0).title, longCaption);
    // Each channel gets its own Y axis, channel i on axis i.
    EXPECT_EQ(plot.channel(1).yAxis(), 1);
    EXPECT_FALSE(plot.channel(1).visible()) << "an unticked row gives a hidden channel";
    EXPECT_TRUE(plot.channel(0).markersVisible());
    // Axis 0 belongs to the first ticked row, so it is the master; the ticks test moves it.
    EXPECT_TRUE(plot.yAxis(0).masterInput);
    // An axis title is drawn in its channel's colour.
    EXPECT_EQ(plot.yAxis(1).titleFont.color, plot.channel(1).color());
    EXPECT_EQ(plot.channel(0).ringBufferSize(), kGraphRingSize);

    ListModel many;
    // This adds one row more than kMaxGraphChannels, which is 101 rows according to the message
    // below.
    for (int i = 0; i <= kMaxGraphChannels; ++i)
        many.add(graphChannelRow(QStringLiteral("c"), QStringLiteral("0.1")));
    // With too many rows the call returns Nothing and leaves the plot built before as it was.
    EXPECT_EQ(core.CreateGraph(many, QString(), false, false), GraphCore::Build::Nothing);
    EXPECT_EQ(plot.channelCount(), 2) << "101 rows build nothing";

    ListRow bad = graphChannelRow(QStringLiteral("bad"), QStringLiteral("0.1"));
    bad.SubItems.removeLast();
    // One short row inserted between good ones makes the whole build a FormatError.
    rows.insert(1, bad);
    EXPECT_EQ(core.CreateGraph(rows, QString(), false, false), GraphCore::Build::FormatError);
}

TEST_F(GraphCoreTest, ABadChannelAmongGoodOnesIsSkippedAndReportedOnce)
{
    FakeClock clock;
    // A tick before any build samples nothing and shows a grey lamp.
    EXPECT_EQ(core.tick(clock.now()).lamp, GraphCore::Lamp::Grey) << "no channel built yet";
    rows.add(graphChannelRow(QStringLiteral("A"), QStringLiteral("0.10")));
    rows.add(graphChannelRow(QStringLiteral("B"), QStringLiteral("5.10"))); // station 5: outside the image
    // Word 1999 of station 1 passes the address check, while word 2000 does not.
    rows.add(graphChannelRow(QStringLiteral("C"), QStringLiteral("1.1999"), {.kind = QStringLiteral("Word")}));
    // Discrete without a bit.
    rows.add(graphChannelRow(QStringLiteral("D"), QStringLiteral("0.11"), {.kind = QStringLiteral("Флаг")}));
    // Bad addresses do not stop the build: all four rows become channels, and their faults come
    // out at the first tick.
    ASSERT_EQ(core.CreateGraph(rows, QString(), false, false), GraphCore::Build::Built);
    SetImageWord(0, 10, 215);
    SetImageWord(1, 1999, 7);

    // The first tick reports B (station 5) and D (a discrete kind without a bit), with B's message
    // first, and turns the lamp red.
    const GraphCore::Tick first = core.tick(clock.now());
    EXPECT_EQ(first.lamp, GraphCore::Lamp::Red);
    ASSERT_EQ(first.faults.size(), 2);
    EXPECT_TRUE(first.faults[0].contains(QStringLiteral("B"))) << first.faults[0].toStdString();
    // Three seconds later every good channel takes a second sample.
    clock.advanceMs(3000);
    const GraphCore::Tick second = core.tick(clock.now());
    // A fault is reported only at the first tick that finds it, so the second tick's list is
    // empty.
    EXPECT_TRUE(second.faults.isEmpty()) << "each bad channel is reported once";
    EXPECT_NE(second.lampVisible, first.lampVisible) << "the lamp blinks";
    // Two ticks give two points, and each point's x is the tick time as an OLE date.
    ASSERT_EQ(plot.channel(0).count(), 2);
    EXPECT_EQ(plot.channel(0).y(0), 215);
    EXPECT_EQ(plot.channel(0).x(1), toOleDate(clock.now()));
    // The bad channels B and D get no points, yet C, which comes after B, still does.
    EXPECT_EQ(plot.channel(1).count(), 0);
    ASSERT_EQ(plot.channel(2).count(), 2) << "the channels after the bad one are sampled too";
    EXPECT_EQ(plot.channel(2).y(1), 7);
    EXPECT_EQ(plot.channel(3).count(), 0);

    // With more Y axes than channels the tick samples nothing and the lamp turns white.
    plot.addYAxis(); // an axis more than channels: nothing is sampled
    EXPECT_EQ(core.tick(clock.now()).lamp, GraphCore::Lamp::White);
    EXPECT_EQ(plot.channel(0).count(), 2);
}

// Sampling stopped and started again (or started on a plot loaded from its files) leaves a gap in every channel,
// never a line across the time without samples.
TEST_F(GraphCoreTest, SamplingAfterAStopShowsAGap)
{
    FakeClock clock;
    rows.add(graphChannelRow(QStringLiteral("A"), QStringLiteral("0.10")));
    rows.add(graphChannelRow(QStringLiteral("B"), QStringLiteral("0.11")));
    ASSERT_EQ(core.CreateGraph(rows, QString(), false, false), GraphCore::Build::Built);
    // The core samples every 5 seconds. Each table row gives the wait before a tick and the points
    // each channel holds after it.
    core.setSampleInterval(5);
    const struct {
        qint64 afterMs;
        int points; // each channel's after the tick
    } ticks[] = {{0, 1}, {5000, 2}, {5000, 3}, {600000, 5}, {5000, 6}};
    for (const auto &t : ticks) {
        clock.advanceMs(t.afterMs);
        core.tick(clock.now());
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(plot.channel(c).count(), t.points) << c;
    }
    for (int c = 0; c < 2; ++c) {
        // Index 3 is the gap and index 4 is the first sample after the pause.
        EXPECT_EQ(plot.channel(c).kind(3), PointKind::Null);
        EXPECT_EQ(plot.channel(c).kind(4), PointKind::Normal);
    }
}

// A station that stops answering for three ticks keeps its last words in its image: its channels take no value from
// it, one null point at the first tick it missed, kept by the saved data too; a channel of a station that answers
// throughout gets a point every tick.
TEST_F(GraphCoreTest, AStationThatDoesNotAnswerIsAGapNotItsFrozenImage)
{
    FakeClock clock;
    rows.add(graphChannelRow(QStringLiteral("A"), QStringLiteral("0.10"), {.kind = QStringLiteral("Word")}));
    rows.add(graphChannelRow(QStringLiteral("B"), QStringLiteral("1.10"), {.kind = QStringLiteral("Word")}));
    ASSERT_EQ(core.CreateGraph(rows, QString(), false, false), GraphCore::Build::Built);
    core.setSampleInterval(3);
    // Station 1 answers only at ticks 0, 1, 5 and 6, while station 0 stays linked by the fixture.
    const int answers[] = {1, 1, 0, 0, 0, 1, 1}; // station 1's link at each tick
    const double t0 = toOleDate(clock.now());
    // Each tick writes fresh words, 100 + i for station 0 and 200 + i for station 1, so each point
    // shows the tick it came from. The clock then moves 3 s, matching the sample interval.
    for (int i = 0; i < int(std::size(answers)); ++i) {
        PLCNet[1].LinkOK = uint8_t(answers[i]);
        SetImageWord(0, 10, uint16_t(100 + i));
        SetImageWord(1, 10, uint16_t(200 + i));
        core.tick(clock.now());
        clock.advanceMs(3000);
    }
    // Lists a channel's points as their values, with "gap" for a null point.
    const auto points = [](const PlotChannel &ch) {
        QStringList out;
        for (int i = 0; i < ch.count(); ++i)
            out << (ch.kind(i) == PointKind::Null ? QStringLiteral("gap") : QString::number(ch.y(i)));
        return out;
    };
    EXPECT_EQ(points(plot.channel(0)), QStringList({"100", "101", "102", "103", "104", "105", "106"})) << "control";
    // Ticks 2 to 4 are missed: one gap at tick 2 and nothing at ticks 3 and 4, even though 203 and
    // 204 were written to the image.
    EXPECT_EQ(points(plot.channel(1)), QStringList({"200", "201", "gap", "205", "206"}));
    // OLE dates count days, so tick 2's time is t0 plus 2 * 3 s over the 86400 s of a day.
    EXPECT_NEAR(plot.channel(1).x(2), t0 + 2 * 3 / 86400.0, 1e-9) << "the first tick missed";
    const QList<QByteArray> lines = trendDataBytes(plot).split('\n');
    EXPECT_TRUE(lines[3].endsWith("\tNull\r")) << lines[3].constData();
    // The saved data holds exactly one null, the one gap.
    EXPECT_EQ(trendDataBytes(plot).count("Null"), 1);
}

TEST_F(GraphCoreTest, AxesOfOneUnitShareAScale)
{
    // The scale unit is the unit with its spaces trimmed. It is empty for "-" or for no unit, and
    // "0/1" for a discrete kind whatever its unit.
    struct Case {
        const char *type;
        const char *unit;
        QString scale;
    } cases[] = {
        {"Аналоговый", "°C", QStringLiteral("°C")},
        {"Аналоговый", " бар ", QStringLiteral("бар")},
        {"Word", "-", QString()},
        {"Аналоговый", "", QString()},
        {"Флаг", "-", QStringLiteral("0/1")},
        {"Авария", "", QStringLiteral("0/1")},
        {"Bit (Флаг)", "%", QStringLiteral("0/1")},
    };
    for (const Case &c : cases) {
        // Bit 1 is set so that the discrete kinds have a bit.
        TChenPlot ch = chen(QString::fromUtf8(c.type), 1);
        ch.Unit = QString::fromUtf8(c.unit);
        EXPECT_EQ(ChenPlotScaleUnit(ch), c.scale) << c.type << " " << c.unit;
    }
    // A new plot and one whose axes come from files without units both take the units of the rows.
    for (const char *c : {"A", "B"})
        rows.add(graphChannelRow(QString::fromLatin1(c), QStringLiteral("0.1")));
    // Per the expected list below, rows A and B share the unit "°C", and C, a discrete "Флаг",
    // gets the scale "0/1".
    rows.add(graphChannelRow(QStringLiteral("C"), QStringLiteral("0.2.03"), {.kind = QStringLiteral("Флаг")}));
    ASSERT_EQ(core.CreateGraph(rows, QString(), false, false), GraphCore::Build::Built);
    const QStringList expected{QStringLiteral("°C"), QStringLiteral("°C"), QStringLiteral("0/1")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plot.yAxis(plot.channel(i).yAxis()).unit, expected[i]) << i;
    // Clears each axis unit, as on a plot loaded from files that hold no units.
    for (int i = 0; i < 3; ++i) {
        PlotYAxis a = plot.yAxis(i);
        a.unit.clear();
        plot.setYAxis(i, a);
    }
    // ApplyChannelUnits restores each axis unit from its row.
    ApplyChannelUnits(plot, rows);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plot.yAxis(plot.channel(i).yAxis()).unit, expected[i]) << i;
}

TEST_F(GraphCoreTest, TicksShowAndHideAxesAndChannels)
{
    for (const char *c : {"A", "B", "C"})
        rows.add(graphChannelRow(QString::fromLatin1(c), QStringLiteral("0.1")));
    ASSERT_EQ(core.CreateGraph(rows, QString(), false, false), GraphCore::Build::Built);
    // Unticking row 0 hides channel 0 and its axis and passes the master role to axis 1.
    rows.setChecked(0, false);
    core.ApplyTicks(rows, true);
    EXPECT_FALSE(plot.channel(0).visible());
    EXPECT_FALSE(plot.yAxis(0).visible);
    EXPECT_TRUE(plot.yAxis(1).masterInput) << "the first ticked row's axis is the master";
    EXPECT_FALSE(plot.yAxis(2).masterInput);
    // With no row ticked, ApplyTicks leaves the plot as it was, so channel 1 stays visible.
    for (int i = 0; i < 3; ++i)
        rows.setChecked(i, false);
    core.ApplyTicks(rows, true); // no row ticked: nothing changes
    EXPECT_TRUE(plot.channel(1).visible());
}

} // namespace
