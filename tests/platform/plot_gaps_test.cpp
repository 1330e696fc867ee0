// Gaps in a trend's data: a sample after a time without samples is kept apart from the one before it by a null
// point, and the painting's column runs never join across a null point.
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scada;

namespace {

constexpr double kGapT0 = 45000.0;
constexpr double kSecond = 1.0 / 86400;

// The kinds of a channel's points as letters: N normal, 0 null.
std::string kindsOf(const PlotChannel &ch)
{
    std::string s;
    for (int i = 0; i < ch.count(); ++i)
        s += ch.kind(i) == PointKind::Normal ? 'N' : '0';
    return s;
}

// True when some column run is joined to the one before it across [from, to] (OLE dates) in a plot of `columns`
// columns over [xMin, xMax].
bool joinedAcross(const std::vector<ColumnEntry> &entries, double xMin, double xMax, int columns, double from,
                  double to)
{
    const auto columnOf = [&](double x) { return int(std::floor((x - xMin) / (xMax - xMin) * columns)); };
    for (size_t i = 1; i < entries.size(); ++i)
        if (!entries[i].breakBefore && entries[i - 1].column <= columnOf(from) && entries[i].column >= columnOf(to))
            return true;
    return false;
}

} // namespace

TEST(PlotGaps, ASampleAfterATimeWithoutSamplesFollowsAGap)
{
    struct Case {
        const char *what;
        double period;               // seconds
        std::vector<double> seconds; // sample times after kGapT0
        std::string kinds;
    } cases[] = {
        {"every period", 10, {0, 10, 20, 30}, "NNNN"},
        {"a late sample within the slack", 10, {0, 10, 35}, "NNN"},
        {"a stop of ten minutes", 10, {0, 10, 610, 620}, "NN0NN"},
        {"two stops", 1, {0, 5, 6, 60}, "N0NN0N"},
        {"the first sample", 10, {0}, "N"},
        {"a period below a second counts as one", 0, {0, 3, 6}, "N0N0N"},
        {"the clock set back: no gap", 10, {100, 0}, "NN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlotModel m;
        PlotChannel &ch = m.channel(m.addChannel());
        for (double s : c.seconds)
            AppendSample(ch, kGapT0 + s * kSecond, s, c.period);
        EXPECT_EQ(kindsOf(ch), c.kinds);
        // The null point stands one period after the last sample, before the next one.
        for (int i = 1; i + 1 < ch.count(); ++i)
            if (ch.kind(i) == PointKind::Null) {
                EXPECT_NEAR(ch.x(i), ch.x(i - 1) + std::max(c.period, 1.0) * kSecond, 1e-9);
                EXPECT_LT(ch.x(i), ch.x(i + 1));
            }
    }
}

TEST(PlotGaps, ARepeatedStopAddsOneNullPoint)
{
    PlotModel m;
    PlotChannel &ch = m.channel(m.addChannel());
    AppendSample(ch, kGapT0, 1, 10);
    ch.addNull(kGapT0 + 10 * kSecond); // a gap already marked (a file read back, an archive without data)
    AppendSample(ch, kGapT0 + 600 * kSecond, 2, 10);
    EXPECT_EQ(kindsOf(ch), "N0N");
}

// The painting reduces a channel to one run per pixel column; the runs on either side of a stop are not joined,
// whatever the number of points and columns.
TEST(PlotGaps, NoRunIsJoinedAcrossAStop)
{
    struct Case {
        const char *what;
        int before, after; // samples each side of the stop, one a second
        int columns;
    } cases[] = {
        {"few points, wide plot", 5, 5, 800},
        {"many points per column", 20000, 20000, 300},
        {"one point each side", 1, 1, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlotModel m;
        PlotChannel &ch = m.channel(m.addChannel());
        double t = kGapT0;
        for (int i = 0; i < c.before; ++i, t += kSecond)
            AppendSample(ch, t, i % 7, 1);
        const double stopFrom = t - kSecond, stopTo = t + 600 * kSecond;
        t = stopTo;
        for (int i = 0; i < c.after; ++i, t += kSecond)
            AppendSample(ch, t, 50 + i % 3, 1);
        const double xMax = t; // a second beyond the last point, which stays inside the last column
        const auto entries = reduceToColumns(ch.points(), kGapT0, xMax, c.columns);
        ASSERT_FALSE(entries.empty());
        EXPECT_FALSE(joinedAcross(entries, kGapT0, xMax, c.columns, stopFrom, stopTo));
        // The same points without the null point are joined: the check sees a line across.
        PlotModel bridged;
        PlotChannel &b = bridged.channel(bridged.addChannel());
        for (int i = 0; i < ch.count(); ++i)
            if (ch.kind(i) == PointKind::Normal)
                b.addXY(ch.x(i), ch.y(i));
        EXPECT_TRUE(joinedAcross(reduceToColumns(b.points(), kGapT0, xMax, c.columns), kGapT0, xMax, c.columns,
                                 stopFrom, stopTo));
    }
}
