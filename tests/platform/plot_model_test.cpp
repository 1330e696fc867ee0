// The plot's data: the ring of points, the reduction to pixel columns, the tick choice and the batching of
// change notifications.
#include "platform/OleDate.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotRenderer.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace scada;

namespace {
std::vector<double> xsOf(const PointRing &r)
{
    std::vector<double> out;
    for (int i = 0; i < r.size(); ++i)
        out.push_back(r.x(i));
    return out;
}
} // namespace

TEST(PointRingTest, DropsOldestWhenFull)
{
    PointRing r(3);
    for (int i = 1; i <= 5; ++i)
        r.append(i, i * 10);
    EXPECT_EQ(xsOf(r), std::vector<double>({3, 4, 5}));
    EXPECT_EQ(r.y(0), 30);
    // Wrapped: the two spans together hold the points oldest first.
    const auto a = r.firstSpan(), b = r.secondSpan();
    EXPECT_EQ(a.size + b.size, 3);
    std::vector<double> joined(a.x, a.x + a.size);
    joined.insert(joined.end(), b.x, b.x + b.size);
    EXPECT_EQ(joined, std::vector<double>({3, 4, 5}));

    r.setCapacity(2); // keeps the newest
    EXPECT_EQ(xsOf(r), std::vector<double>({4, 5}));
    r.append(6, 0);
    EXPECT_EQ(xsOf(r), std::vector<double>({5, 6}));
    r.setCapacity(10);
    r.append(7, 0);
    EXPECT_EQ(xsOf(r), std::vector<double>({5, 6, 7}));
    EXPECT_TRUE(r.xAscending());
    r.append(1, 0);
    EXPECT_FALSE(r.xAscending());
    r.clear();
    EXPECT_TRUE(r.empty());
    EXPECT_TRUE(r.xAscending());
}

// A batch read from a file ends as the same ring as the points appended one by one, whether the ring takes the
// arrays over (empty) or appends them (not empty), and whatever the batch holds.
TEST(PointRingTest, BatchEqualsOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Batch {
        std::vector<double> x, y;
        std::vector<uint8_t> kind;
    };
    const Batch ascending{{1, 2, 3, 4}, {10, nan, 30, 40}, {0, 0, 1, 2}};
    const Batch backwards{{5, 3, 4}, {1, inf, 2}, {0, 0, 0}};
    struct Case {
        const char *name;
        int capacity;
        std::vector<double> before; // points already held
        Batch batch;
    } cases[] = {
        {"empty ring", 10, {}, ascending},
        {"more than the ring holds", 3, {}, ascending},
        {"into a ring with points", 5, {0.5, 0.7}, ascending},
        {"not ascending, infinite value", 10, {}, backwards},
        {"not ascending beyond the capacity", 2, {}, backwards},
        {"empty batch", 4, {1}, {}},
    };
    for (const Case &c : cases) {
        PointRing one(c.capacity), all(c.capacity);
        for (double x : c.before) {
            one.append(x, x);
            all.append(x, x);
        }
        for (size_t i = 0; i < c.batch.x.size(); ++i)
            one.append(c.batch.x[i], c.batch.y[i], PointKind(c.batch.kind[i]));
        Batch b = c.batch;
        all.appendAll(std::move(b.x), std::move(b.y), std::move(b.kind));
        ASSERT_EQ(all.size(), one.size()) << c.name;
        for (int i = 0; i < one.size(); ++i) {
            EXPECT_EQ(all.x(i), one.x(i)) << c.name << " " << i;
            EXPECT_EQ(all.y(i), one.y(i)) << c.name << " " << i;
            EXPECT_EQ(all.kind(i), one.kind(i)) << c.name << " " << i;
        }
        EXPECT_EQ(all.xAscending(), one.xAscending()) << c.name;
        EXPECT_EQ(all.specialCount(), one.specialCount()) << c.name;
        all.append(99, 1); // and it goes on as a ring
        one.append(99, 1);
        EXPECT_EQ(xsOf(all), xsOf(one)) << c.name;
    }
}

TEST(ReduceToColumnsTest, MinMaxPerColumnAndBreaks)
{
    PointRing r;
    // Columns of width 1 over x 0..10 on 10 columns.
    r.append(0.1, 5);
    r.append(0.5, 1);
    r.append(0.9, 7); // column 0: first 5, last 7, min 1, max 7
    r.append(2.5, 3); // column 2
    r.append(3.0, 0, PointKind::Null);
    r.append(3.5, 4); // column 3, after a gap
    r.append(3.6, 6);
    const auto e = reduceToColumns(r, 0, 10, 10);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].column, 0);
    EXPECT_EQ(e[0].first, 5);
    EXPECT_EQ(e[0].last, 7);
    EXPECT_EQ(e[0].min, 1);
    EXPECT_EQ(e[0].max, 7);
    EXPECT_EQ(e[0].count, 3);
    EXPECT_TRUE(e[0].breakBefore);
    EXPECT_EQ(e[1].column, 2);
    EXPECT_FALSE(e[1].breakBefore);
    EXPECT_EQ(e[2].column, 3);
    EXPECT_TRUE(e[2].breakBefore);
    EXPECT_EQ(e[2].min, 4);
    EXPECT_EQ(e[2].max, 6);
}

TEST(ReduceToColumnsTest, KeepsOnePointBeyondEachEdge)
{
    PointRing r;
    for (int i = 0; i <= 100; ++i)
        r.append(i, i);
    const auto e = reduceToColumns(r, 40, 60, 20);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front().column, -1);
    EXPECT_EQ(e.front().first, 39); // only the point just left of the view
    EXPECT_EQ(e.back().column, 20);
    EXPECT_EQ(e.back().first, 61);
    EXPECT_EQ(e[e.size() - 2].column, 19);
    EXPECT_EQ(e[e.size() - 2].last, 60); // the point on the right edge is drawn in the last column
    EXPECT_EQ(e.size(), 22u);
    // Unordered points are reduced too (every point is looked at).
    PointRing u;
    u.append(5, 1);
    u.append(1, 2);
    const auto ue = reduceToColumns(u, 0, 10, 10);
    ASSERT_EQ(ue.size(), 2u);
    EXPECT_EQ(ue[0].column, 5);
    EXPECT_EQ(ue[1].column, 1);
    EXPECT_TRUE(reduceToColumns(u, 5, 5, 10).empty()); // empty range
}

TEST(TicksTest, NiceSteps)
{
    EXPECT_EQ(valueTicks(0, 10, 5), std::vector<double>({0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(valueTicks(-1, 1, 4), std::vector<double>({-1, -0.5, 0, 0.5, 1}));
    EXPECT_TRUE(valueTicks(1, 1, 5).empty());
    // An hour from 10:00 with at most 6 ticks: every 15 minutes on the quarter.
    const double day = 45000;
    const auto t = timeTicks(day + 10.0 / 24, day + 11.0 / 24, 6);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_NEAR((t[1] - t[0]) * 86400, 900, 1e-3);
    EXPECT_NEAR(t[0], day + 10.0 / 24, 1e-9);
    EXPECT_EQ(paddedRange(0, 100).min, -5);
    // Ranges from a damaged file end in a bounded number of ticks.
    EXPECT_LE(valueTicks(1e17, 1e17 + 100, 5).size(), 7u);
    EXPECT_LE(timeTicks(0, 1e12, 10).size(), 12u);
    EXPECT_LE(timeTicks(1e12, 1e12 + 1e-9, 10).size(), 12u);
    EXPECT_EQ(paddedRange(3, 3).max, 4);
}

// The date-time axis's labels never touch one another and stay inside the plot, whatever its width and span, in
// the Russian month names of the operator's screen (their widths differ: "мая", "сент.") as in the C locale; the
// archive page's extent strip (90 days in some 600 pixels) among them.
TEST(TicksTest, TimeLabelsNeverTouch)
{
    const QLocale saved;
    const double day = 46000; // 2025-12-08
    const double spans[] = {90, 30, 7, 1, 1.0 / 24, 5.0 / 1440, 400};
    QFont font;
    font.setPixelSize(12);
    for (const QLocale &locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        QLocale::setDefault(locale);
        for (double span : spans)
            for (int width = 120; width <= 1600; width += 20) {
                const QRectF page(0, 0, width, 70);
                PlotFrame f;
                f.layout.data = QRectF(8, 4, width - 16, 40);
                f.x = {day - span, day};
                PlotXAxis ax;
                const auto labels = timeAxisLabels(f, ax, font, page);
                ASSERT_FALSE(labels.empty());
                int shown = 0;
                qreal lastRight = -1e9;
                for (const PlotTimeLabel &l : labels) {
                    if (l.text.isEmpty())
                        continue;
                    ++shown;
                    EXPECT_GT(l.rect.left(), lastRight) << span << " days in " << width << " px: " << l.text.toStdString();
                    EXPECT_TRUE(page.contains(l.rect)) << span << " days in " << width << " px";
                    lastRight = l.rect.right();
                }
                EXPECT_GE(shown, 1) << span << " days in " << width << " px";
                EXPECT_FALSE(labels.back().text.isEmpty())
                    << span << " days in " << width << " px: the newest time shown keeps its label";
            }
    }
    QLocale::setDefault(saved);
}

// A page that follows a screen's labels (a printed plot) shows the newest of them, and only times the screen labels:
// all of them where the page is as wide, every second or third... counted back from the newest where it is narrower.
TEST(TicksTest, APageShowsTheScreensNewestTimeLabel)
{
    const test::RussianLocale ru;
    const double day = 46000;
    QFont font;
    font.setPixelSize(11);
    PlotXAxis ax;
    const auto labelsAt = [&](double span, qreal width, double stepSec) {
        PlotFrame f;
        f.layout.data = QRectF(40, 4, width - 48, 300);
        // An end that is no round time, as a live trend's is.
        f.x = {day - span, day - 7.0 / 86400};
        return timeAxisLabels(f, ax, font, QRectF(0, 0, width, 340), stepSec);
    };
    for (double span : {4.0 / 24, 1.0, 7.0, 1.0 / 1440 * 7})
        for (qreal screen : {500, 900, 1500, 1900})
            for (qreal page : {700, 930, 1500, 2400}) {
                const std::string name = std::to_string(span) + " days, screen " + std::to_string(int(screen))
                                         + ", page " + std::to_string(int(page));
                const auto shown = labelsAt(span, screen, 0);
                const double step = timeLabelStep(shown);
                ASSERT_GT(step, 0) << name;
                const auto printed = labelsAt(span, page, step);
                ASSERT_FALSE(printed.empty()) << name;
                EXPECT_NEAR(printed.back().at, shown.back().at, 1e-9) << name;
                EXPECT_EQ(printed.back().text, shown.back().text) << name;
                for (const PlotTimeLabel &l : printed) {
                    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                            [&](const PlotTimeLabel &s) { return std::fabs(s.at - l.at) < 1e-9; }))
                        << name << ": " << l.text.toStdString();
                }
                if (page >= screen) {
                    EXPECT_EQ(printed.size(), shown.size()) << name;
                }
            }
}

// Labels without seconds never step below a minute, so no two show the same time.
TEST(TicksTest, NoStepFinerThanTheLabelsShow)
{
    const struct {
        const char *format;
        double seconds;
    } formats[] = {{"d MMM h:mm", 60}, {"d MMM hh:mm:ss", 1}, {"dd.MM.yyyy", 86400}, {"h 'min'", 3600},
                   {"hh:mm:ss.zzz", 1}, {"d MMM H", 3600}};
    for (const auto &f : formats)
        EXPECT_EQ(TimeLabelResolution(QString::fromLatin1(f.format)), f.seconds) << f.format;
    const double day = 45000;
    const auto t = timeTicks(day + 10.0 / 24, day + 10.0 / 24 + 5.0 / 1440, 20, 60);
    ASSERT_EQ(t.size(), 6u);
    QStringList labels;
    for (double x : t)
        labels << QLocale::c().toString(fromOleDate(x), QStringLiteral("d MMM h:mm"));
    labels.removeDuplicates();
    EXPECT_EQ(labels.size(), 6);
}

TEST(PlotModelTest, BatchAnnouncesOnceAndUnchangedSettersNothing)
{
    PlotModel m;
    QSignalSpy spy(&m, &PlotModel::changed);
    m.addChannel(QStringLiteral("A"), Qt::red);
    EXPECT_EQ(spy.count(), 1);
    m.beginUpdate();
    m.beginUpdate();
    for (int i = 0; i < 1000; ++i)
        m.channel(0).addXY(i, i);
    m.endUpdate();
    EXPECT_EQ(spy.count(), 1); // still inside the outer batch
    m.endUpdate();
    EXPECT_EQ(spy.count(), 2);
    m.beginUpdate();
    m.endUpdate();
    EXPECT_EQ(spy.count(), 2); // an empty batch announces nothing

    spy.clear();
    m.channel(0).setTitle(QStringLiteral("A"));
    m.channel(0).setColor(Qt::red);
    m.channel(0).setVisible(true);
    m.setTitle(QString());
    m.setXAxis(m.xAxis());
    m.setYAxis(0, m.yAxis(0));
    m.setToolbarVisible(true);
    EXPECT_EQ(spy.count(), 0);
    m.channel(0).setColor(Qt::blue);
    EXPECT_EQ(spy.count(), 1);
}

TEST(PlotModelTest, RingSizeAndNearestPoint)
{
    PlotModel m;
    PlotChannel &ch = m.channel(m.addChannel());
    ch.setRingBufferSize(1440);
    for (int i = 0; i < 2000; ++i)
        ch.addXY(i, i);
    EXPECT_EQ(ch.count(), 1440);
    EXPECT_EQ(ch.x(0), 560);
    EXPECT_EQ(ch.nearestIndex(600.4), 40);
    EXPECT_EQ(ch.nearestIndex(600.6), 41);
    EXPECT_EQ(ch.nearestIndex(-5), 0);
    EXPECT_EQ(ch.nearestIndex(1e9), 1439);
    double lo = 0, hi = 0;
    ASSERT_TRUE(m.dataXRange(&lo, &hi));
    EXPECT_EQ(lo, 560);
    EXPECT_EQ(hi, 1999);
    ch.setVisible(false); // hidden channels do not count
    EXPECT_FALSE(m.dataXRange(&lo, &hi));
}

TEST(PlotModelTest, CopyTakesLookAndOptionallyPoints)
{
    PlotModel a, b;
    a.setTitle(QStringLiteral("Контур №1"));
    PlotChannel &ch = a.channel(a.addChannel(QStringLiteral("T"), Qt::green));
    ch.setLineWidth(2);
    ch.addXY(1, 2);
    a.addYAxis(QStringLiteral("Режимы"));
    b.copyFrom(a, true);
    EXPECT_EQ(b.title(), a.title());
    EXPECT_EQ(b.channelCount(), 1);
    EXPECT_EQ(b.channel(0).style(), ch.style());
    EXPECT_EQ(b.channel(0).count(), 1);
    EXPECT_EQ(b.yAxisCount(), 2);
    b.copyFrom(a, false);
    EXPECT_EQ(b.channel(0).count(), 0);
}
