// The Y axes beside a plot: axes of one unit share one scale and one column, beyond a few columns the rest are
// folded behind a selector so that the data keep most of the width, and an axis title stands beside its labels,
// elided whole.
#include "platform/paint_support.h"
#include "platform/plot/PlotRenderer.h"
#include "platform/plot/PlotWidget.h"

#include <QFontMetricsF>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using namespace scada;
using scada::test::settle;

namespace {

constexpr double kAxesT0 = 45000.0;
constexpr double kAxesHour = 1.0 / 24;

// A graph as the trend window builds it: one channel and one Y axis per row, the axis titled with the channel's
// name and carrying its unit; each channel has two points between `lo` and `hi`.
struct AxisRow {
    QString title;
    QString unit;
    double lo, hi;
};

void buildGraph(PlotModel &m, const std::vector<AxisRow> &rows)
{
    m.beginUpdate();
    m.setYAxisCount(0);
    for (const AxisRow &r : rows) {
        PlotYAxis a;
        a.title = r.title;
        a.unit = r.unit;
        a.titleMargin = 0;
        a.labelsMargin = 0;
        const int axis = m.addYAxis();
        m.setYAxis(axis, a);
        PlotChannel &ch = m.channel(m.addChannel(r.title.left(34), Qt::red, axis));
        ch.addXY(kAxesT0, r.lo);
        ch.addXY(kAxesT0 + kAxesHour, r.hi);
    }
    m.endUpdate();
}

std::vector<AxisRow> rowsOf(const std::vector<const char *> &units, const QString &title = QStringLiteral("Канал"))
{
    std::vector<AxisRow> rows;
    for (size_t i = 0; i < units.size(); ++i)
        rows.push_back({title + QStringLiteral(" %1").arg(i + 1), QString::fromUtf8(units[i]), double(i), 10.0 + 5 * i});
    return rows;
}

std::vector<const char *> repeated(std::initializer_list<std::pair<const char *, int>> units)
{
    std::vector<const char *> out;
    for (const auto &[unit, n] : units)
        out.insert(out.end(), size_t(n), unit);
    return out;
}

PlotLayout layoutOf(const PlotModel &m, QSizeF size, int foldedAxis = -1)
{
    const PlotXAxis &x = m.xAxis();
    PlotRange xr{kAxesT0, kAxesT0 + kAxesHour};
    if (!x.tracking)
        xr = {x.min, x.min + x.span};
    return computeLayout(QRectF(QPointF(0, 0), size), m, QFont(), false, yAxisRanges(m, xr), foldedAxis);
}

// Every visible axis is shown in exactly one column or folded in exactly one group.
void expectEveryAxisOnce(const PlotModel &m, const PlotLayout &l)
{
    std::multiset<int> seen;
    for (size_t c = 0; c < l.yColumns.size(); ++c) {
        // The last column of a folded layout is one of the folded groups.
        if (!l.folded.empty() && c + 1 == l.yColumns.size())
            continue;
        seen.insert(l.yColumns[c].axes.begin(), l.yColumns[c].axes.end());
    }
    for (const std::vector<int> &g : l.folded)
        seen.insert(g.begin(), g.end());
    for (int a = 0; a < m.yAxisCount(); ++a)
        EXPECT_EQ(seen.count(a), m.yAxis(a).visible ? 1u : 0u) << "axis " << a;
}

} // namespace

TEST(PlotAxes, AxesOfOneUnitFormOneGroup)
{
    struct Case {
        std::vector<const char *> units;
        std::vector<std::vector<int>> groups;
    } cases[] = {
        {{"°C", "°C", "бар"}, {{0, 1}, {2}}},
        {{"", "", "°C"}, {{0}, {1}, {2}}}, // no unit: alone
        {{"бар", "°C", "бар", "", "°C"}, {{0, 2}, {1, 4}, {3}}},
        {{"%"}, {{0}}},
    };
    for (const Case &c : cases) {
        PlotModel m;
        buildGraph(m, rowsOf(c.units));
        EXPECT_EQ(yAxisGroups(m), c.groups);
    }
}

TEST(PlotAxes, AGroupSharesOneRange)
{
    PlotModel m;
    buildGraph(m, {{QStringLiteral("T1"), QStringLiteral("°C"), 0, 10},
                   {QStringLiteral("P"), QStringLiteral("бар"), 2, 3},
                   {QStringLiteral("T2"), QStringLiteral("°C"), 20, 30}});
    const PlotRange x{kAxesT0, kAxesT0 + kAxesHour};
    auto r = yAxisRanges(m, x);
    EXPECT_DOUBLE_EQ(r[0].min, paddedRange(0, 30).min);
    EXPECT_DOUBLE_EQ(r[0].max, paddedRange(0, 30).max);
    EXPECT_DOUBLE_EQ(r[2].min, r[0].min);
    EXPECT_DOUBLE_EQ(r[2].max, r[0].max);
    EXPECT_DOUBLE_EQ(r[1].min, paddedRange(2, 3).min) << "another unit keeps its own scale";

    // A hidden channel's data do not stretch the shared scale.
    m.channel(2).setVisible(false);
    r = yAxisRanges(m, x);
    EXPECT_DOUBLE_EQ(r[2].max, paddedRange(0, 10).max);
    m.channel(2).setVisible(true);

    // Scaled by the operator (zoom or pan fix one axis of the group): the whole group follows that range.
    PlotYAxis fixed = m.yAxis(2);
    fixed.autoScale = false;
    fixed.min = -5;
    fixed.span = 50;
    m.setYAxis(2, fixed);
    r = yAxisRanges(m, x);
    for (int a : {0, 2}) {
        EXPECT_DOUBLE_EQ(r[size_t(a)].min, -5) << a;
        EXPECT_DOUBLE_EQ(r[size_t(a)].max, 45) << a;
    }
}

// Eighteen channels: however their units mix and however wide the plot, at most a few columns stand beside the
// data, together within their share of the width, the data keep most of the plot, and no axis is lost.
TEST(PlotAxes, EighteenChannelsLeaveTheDataMostOfTheWidth)
{
    struct Case {
        const char *what;
        std::vector<const char *> units;
        qreal width;
        size_t columns; // expected
        bool folded;
    } cases[] = {
        {"eighteen units, the trend window's plot", repeated({{"", 18}}), 840, 2, true},
        {"eighteen units, a wide plot", repeated({{"", 18}}), 1900, 4, true},
        {"three units, a wide plot", repeated({{"°C", 6}, {"бар", 6}, {"%", 6}}), 1900, 3, false},
        {"four units, the trend window's plot", repeated({{"°C", 6}, {"бар", 4}, {"%", 4}, {"0/1", 4}}), 840, 2, true},
        {"one unit", repeated({{"°C", 18}}), 840, 1, false},
        {"four units and no unit, a full screen", repeated({{"°C", 6}, {"бар", 4}, {"%", 4}, {"0/1", 2}, {"", 2}}),
         1900, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlotModel m;
        buildGraph(m, rowsOf(c.units, QStringLiteral("Температура воды на выходе испарителя контура")));
        const QSizeF size(c.width, 700);
        const PlotLayout l = layoutOf(m, size);
        EXPECT_EQ(l.yColumns.size(), c.columns);
        EXPECT_LE(int(l.yColumns.size()), kPlotMaxAxisColumns);
        EXPECT_EQ(!l.folded.empty(), c.folded);
        EXPECT_EQ(l.axisSelector.isEmpty(), !c.folded);
        qreal axes = 0;
        for (const PlotAxisColumn &col : l.yColumns)
            axes += col.rect.width();
        const qreal beside = l.legend.isEmpty() ? c.width : l.legend.left() - 4;
        EXPECT_LE(axes, kPlotMaxAxisShare * beside + 1e-6);
        EXPECT_GE(l.data.width(), 0.5 * c.width) << "the data keep most of the width";
        expectEveryAxisOnce(m, l);
        // One column per unit: the axes of a column share their unit.
        for (const PlotAxisColumn &col : l.yColumns)
            for (int a : col.axes)
                EXPECT_EQ(m.yAxis(a).unit, m.yAxis(col.axes.front()).unit);
        // Left to right without overlap, then the data.
        for (size_t i = 1; i < l.yColumns.size(); ++i)
            EXPECT_LE(l.yColumns[i - 1].rect.right(), l.yColumns[i].rect.left() + 1e-6);
        EXPECT_LE(l.yColumns.back().rect.right(), l.data.left() + 1e-6);
    }
}

TEST(PlotAxes, TheFoldedColumnShowsTheChosenGroup)
{
    PlotModel m;
    buildGraph(m, rowsOf(repeated({{"", 12}})));
    const QSizeF size(840, 600);
    const PlotLayout first = layoutOf(m, size);
    ASSERT_FALSE(first.folded.empty());
    EXPECT_EQ(first.foldedShown, 0);
    EXPECT_EQ(first.yColumns.back().axes, first.folded.front());
    const int chosen = first.folded[3].front();
    const PlotLayout l = layoutOf(m, size, chosen);
    EXPECT_EQ(l.foldedShown, 3);
    EXPECT_EQ(l.yColumns.back().axes, l.folded[3]);
    EXPECT_EQ(l.yAxes[size_t(chosen)], l.yColumns.back().rect);
    EXPECT_TRUE(l.yAxes[size_t(first.folded.front().front())].isEmpty()) << "a folded axis not shown has no place";
    EXPECT_EQ(l.data, first.data) << "choosing another folded scale does not move the data";
    // A hidden axis takes no column: the rest unfold when enough are hidden.
    for (int a = 2; a < m.yAxisCount(); ++a) {
        PlotYAxis y = m.yAxis(a);
        y.visible = false;
        m.setYAxis(a, y);
    }
    EXPECT_TRUE(layoutOf(m, size).folded.empty());
    EXPECT_EQ(layoutOf(m, size).yColumns.size(), 2u);
}

// A title stands in its own strip left of the labels; the labels are as wide as the widest of them; a long title
// is elided whole (its beginning kept, "…" at the end), never cut at both ends.
TEST(PlotAxes, TitlesStandBesideTheirLabelsElidedWhole)
{
    const QString longTitle = QStringLiteral("Температура воды на выходе испарителя контура №4 (датчик резервный, "
                                             "после байпаса, перед теплообменником)");
    struct Case {
        const char *what;
        std::vector<AxisRow> rows;
        qreal height;
    } cases[] = {
        {"a short title, small values", {{QStringLiteral("T"), {}, 0, 10}}, 600},
        {"a long title, wide labels", {{longTitle, {}, -12345.5, 99999.25}}, 300},
        {"long titles sharing a unit", {{longTitle, QStringLiteral("°C"), 0, 0.5}, {longTitle, QStringLiteral("°C"), 1, 2}}, 250},
        {"a short plot", {{longTitle, {}, 1e6, 1e6 + 3}}, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlotModel m;
        buildGraph(m, c.rows);
        const PlotLayout l = layoutOf(m, QSizeF(1000, c.height));
        ASSERT_EQ(l.yColumns.size(), 1u);
        const PlotAxisColumn &col = l.yColumns.front();
        const PlotYAxis &a = m.yAxis(col.axes.front());
        EXPECT_FALSE(col.title.isEmpty());
        EXPECT_LE(col.title.right(), col.labels.left()) << "the title stands beside the labels, not over them";
        EXPECT_GE(col.title.left(), col.rect.left());
        EXPECT_LE(col.labels.right(), col.rect.right());
        EXPECT_EQ(col.title.height(), l.data.height());
        const QFontMetricsF lm(plotFont(QFont(), a.labelsFont));
        ASSERT_FALSE(col.tickLabels.isEmpty());
        for (const QString &label : col.tickLabels)
            EXPECT_LE(lm.horizontalAdvance(label), col.labels.width() + 1e-6) << label.toStdString();
        // Rotated, the title's width runs along the strip's height.
        const QFontMetricsF tm(plotFont(QFont(), a.titleFont));
        EXPECT_LE(tm.horizontalAdvance(col.titleText), col.title.height() + 1e-6);
        EXPECT_LE(tm.height(), col.title.width() + 1e-6);
        const QString full = col.axes.size() > 1 ? a.unit + QStringLiteral(": ") + longTitle + QStringLiteral(", ") + longTitle
                                                 : a.title;
        if (col.titleText != full) {
            ASSERT_TRUE(col.titleText.endsWith(QChar(0x2026))) << col.titleText.toStdString();
            EXPECT_TRUE(full.startsWith(col.titleText.chopped(1))) << "elided at its end only";
        }
    }
    // Without titles shown the labels take the column alone.
    PlotModel m;
    buildGraph(m, {{longTitle, {}, 0, 10}});
    PlotYAxis a = m.yAxis(0);
    a.titleVisible = false;
    m.setYAxis(0, a);
    const PlotLayout l = layoutOf(m, QSizeF(1000, 400));
    EXPECT_TRUE(l.yColumns.front().title.isNull());
    EXPECT_TRUE(l.yColumns.front().titleText.isEmpty());
}

// A column's title says the unit of its scale, whether the column holds one axis or a group of them.
TEST(PlotAxes, EveryColumnTitleNamesItsUnit)
{
    const struct {
        const char *what;
        std::vector<AxisRow> rows;
        QStringList titles; // one per column
    } cases[] = {
        {"one axis with a unit", {{QStringLiteral("Т воды"), QStringLiteral("°C"), 0, 10}}, {QStringLiteral("°C: Т воды")}},
        {"one axis without a unit", {{QStringLiteral("Работа"), {}, 0, 1}}, {QStringLiteral("Работа")}},
        {"one axis with a unit and no title", {{QString(), QStringLiteral("бар"), 0, 6}}, {QStringLiteral("бар")}},
        {"a group and an axis alone",
         {{QStringLiteral("Т1"), QStringLiteral("°C"), 0, 10}, {QStringLiteral("Т2"), QStringLiteral("°C"), 0, 20},
          {QStringLiteral("Давление"), QStringLiteral("бар"), 0, 6}},
         {QStringLiteral("°C: Т1, Т2"), QStringLiteral("бар: Давление")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlotModel m;
        buildGraph(m, c.rows);
        const PlotLayout l = layoutOf(m, QSizeF(1600, 900));
        QStringList titles;
        for (const PlotAxisColumn &col : l.yColumns)
            titles << col.titleText;
        EXPECT_EQ(titles.join(QStringLiteral(" | ")).toStdString(), c.titles.join(QStringLiteral(" | ")).toStdString());
    }
}

// In the widget: the selector's arrows step through the folded scales, and a channel that takes the focus (a click
// on its trace or legend entry) brings its folded scale into the column.
TEST(PlotAxes, TheSelectorAndTheFocusChooseTheFoldedScale)
{
    PlotWidget w;
    w.resize(840, 500);
    buildGraph(w.model(), rowsOf(repeated({{"", 10}})));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    const PlotLayout &l = w.lastFrame().layout;
    ASSERT_GE(l.folded.size(), 3u);
    const size_t n = l.folded.size();
    const QRectF sel = l.axisSelector;
    EXPECT_EQ(w.axisSelectorAt(QPointF(sel.left() + 2, sel.center().y())), -1);
    EXPECT_EQ(w.axisSelectorAt(QPointF(sel.right() - 2, sel.center().y())), 1);
    EXPECT_EQ(w.axisSelectorAt(w.lastFrame().layout.data.center()), 0);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(sel.right()) - 3, int(sel.center().y())));
    settle();
    EXPECT_EQ(w.lastFrame().layout.foldedShown, 1);
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(sel.left()) + 3, int(sel.center().y())));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(sel.left()) + 3, int(sel.center().y())));
    settle();
    EXPECT_EQ(w.lastFrame().layout.foldedShown, int(n) - 1) << "back from the first is the last";

    const int channel = w.lastFrame().layout.folded[1].front(); // one channel per axis, in order
    w.setFocusedChannel(channel);
    settle();
    EXPECT_EQ(w.lastFrame().layout.foldedShown, 1);
    EXPECT_EQ(w.lastFrame().layout.yColumns.back().axes.front(), channel);
    // A channel whose axis has a column of its own leaves the folded column as it is.
    w.setFocusedChannel(0);
    settle();
    EXPECT_EQ(w.lastFrame().layout.foldedShown, 1);
}
