// The main window's trends with RINGBUF 86,400 (a day at one point per second): saving the kept trends, loading
// them at start, painting the page's seven trends; and one sampling tick of a trend window with 100 channels.
// Targets (CPU time): save under 100 ms, load under 150 ms, paint under 16 ms, tick under 1 ms.
//
//   build/bench/bench_trends [--benchmark_filter=Save]
#include "display/trends/OperatorTrends.h"
#include "monitor/graph/GraphCore.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotRenderer.h"
#include "platform/plot/PlotWidget.h"
#include "tags/StationTable.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <malloc.h>
#include <memory>

using namespace scada;

namespace {

constexpr int kRing = 86400;
constexpr double kT0 = 45306.0;
// A trend's size on the page "Оператор" at 1920 x 1080: two columns, four rows.
const QSize kTrendSize(950, 240);

// The seven trends as the page has them, every channel that a panel fills holding a full day; with `everyChannel`
// the hidden channels are filled too (the largest file the format allows).
struct Trends {
    explicit Trends(bool everyChannel = false)
    {
        std::array<PlotModel *, kMainTrendCount> models{};
        for (const MainTrendLayout &s : MainTrendLayouts()) {
            auto &w = widgets[size_t(s.trend)];
            w = std::make_unique<PlotWidget>();
            w->setObjectName(QString::fromLatin1(s.name));
            w->resize(kTrendSize);
            SetupTrendChannels(w->model(), &s);
            models[size_t(s.trend)] = &w->model();
            fill(w->model(), everyChannel);
        }
        trends = std::make_unique<OperatorTrends>(models);
    }
    static void fill(PlotModel &m, bool everyChannel)
    {
        m.beginUpdate();
        for (int c = 0; c < m.channelCount(); ++c) {
            PlotChannel &ch = m.channel(c);
            ch.setRingBufferSize(kRing);
            if (!ch.visible() && !everyChannel)
                continue;
            for (int i = 0; i < kRing; ++i) {
                const double y = c < kMainTrendAnalog ? 20 + 5 * std::sin(i / 600.0 + c) + (i % 7) * 0.1
                                                      : 90 - 10 * (c - kMainTrendAnalog) + ((i / 1800) % 2 ? 8 : 0);
                ch.addXY(kT0 + i / 86400.0, y);
            }
        }
        m.endUpdate();
    }
    std::array<std::unique_ptr<PlotWidget>, kMainTrendCount> widgets;
    std::unique_ptr<OperatorTrends> trends;
};

void saveTrends(benchmark::State &state, bool everyChannel)
{
    QTemporaryDir dir;
    Trends t(everyChannel);
    t.trends->PlotsINI(dir.path(), kRing);
    for (auto _ : state)
        if (!t.trends->PlotsSave())
            state.SkipWithError("save failed");
}
void BM_SaveKeptTrends(benchmark::State &state) { saveTrends(state, false); }
void BM_SaveKeptTrendsEveryChannelFull(benchmark::State &state) { saveTrends(state, true); }

void BM_LoadKeptTrends(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Trends t;
        t.trends->PlotsINI(dir.path(), kRing);
        t.trends->PlotsSave();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto empty = std::make_unique<Trends>();
        for (auto &w : empty->widgets)
            w->model().clearAllData();
        state.ResumeTiming();
        empty->trends->PlotsINI(dir.path(), kRing);
        state.PauseTiming();
        empty.reset();
        state.ResumeTiming();
    }
}

void BM_PaintSevenTrends(benchmark::State &state)
{
    Trends t;
    QImage img(kTrendSize, QImage::Format_RGB32);
    PlotViewState view;
    for (auto _ : state) {
        for (auto &w : t.widgets) {
            QPainter p(&img);
            renderPlot(p, QRectF(QPointF(0, 0), QSizeF(kTrendSize)), w->model(), view, w->font());
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_PaintOneTrend(benchmark::State &state)
{
    Trends t;
    QImage img(kTrendSize, QImage::Format_RGB32);
    PlotViewState view;
    const PlotWidget &w = *t.widgets[size_t(RefreshTrend::Plot_ByPass)];
    for (auto _ : state) {
        QPainter p(&img);
        renderPlot(p, QRectF(QPointF(0, 0), QSizeF(kTrendSize)), w.model(), view, w.font());
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_GraphWindowTick100Channels(benchmark::State &state)
{
    static const QStringList kinds{QStringLiteral("Аналоговый"), QStringLiteral("Word"), QStringLiteral("Флаг"),
                                   QStringLiteral("Процент от 4000")};
    PlotModel plot;
    GraphCore core(plot);
    ListModel rows;
    for (int i = 0; i < kMaxGraphChannels; ++i) {
        ListRow r;
        r.Caption = QStringLiteral("Канал %1").arg(i);
        const QString kind = kinds[i % kinds.size()];
        const QString address = QStringLiteral("%1.%2").arg(i % 5).arg(i * 19) +
                                (kind == QLatin1String("Флаг") ? QStringLiteral(".03") : QString());
        r.SubItems = {address, kind, QStringLiteral("°C"), QStringLiteral("0"), QStringLiteral("100"),
                      QStringLiteral("0"), QStringLiteral("10")};
        r.Checked = true;
        rows.add(r);
        SetImageWord(i % 5, i * 19, uint16_t(i * 37));
    }
    core.CreateGraph(rows, QString(), false, false);
    QDateTime now(QDate(2024, 3, 1), QTime(0, 0));
    for (auto _ : state) {
        now = now.addSecs(3);
        benchmark::DoNotOptimize(core.tick(now));
    }
}

} // namespace

BENCHMARK(BM_SaveKeptTrends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKeptTrendsEveryChannelFull)->Unit(benchmark::kMillisecond);
// Two seconds of loads: a process's first loads take their points' memory (tens of megabytes) fresh from the
// system, and on a virtual machine each new page costs tens of microseconds, more than the reading; a few timed
// loads measured that alone.
BENCHMARK(BM_LoadKeptTrends)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintSevenTrends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOneTrend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphWindowTick100Channels)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Memory a load frees stays with the process for the next one (glibc gives large freed blocks back to the
    // system at once).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
