// Painting a full trend: 12 channels of 86,400 points each (a day at one point per second), offscreen into an
// image of the widget's size. Target: under 16 ms per painting.
#include "platform/plot/PlotRenderer.h"
#include "platform/plot/PlotWidget.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace scada;

namespace {

constexpr int kChannels = 12;
constexpr int kPoints = 86400;
// x advances by 1 / 86400 per point, so each channel spans exactly 1.0 on the x axis from kT0.
constexpr double kT0 = 45000.0;

void fill(PlotModel &m)
{
    m.beginUpdate();
    m.addYAxis(QStringLiteral("Режимы"));
    // Hues c * 30 give twelve distinct colours from 0 to 330; channels 0..5 go on axis 0, channels
    // 6..11 on axis 1.
    for (int c = 0; c < kChannels; ++c) {
        PlotChannel &ch = m.channel(m.addChannel(QStringLiteral("Канал %1").arg(c + 1),
                                                  QColor::fromHsv(c * 30, 255, 255), c < 6 ? 0 : 1));
        // The buffer is sized to exactly the point count, so a full day is held per channel.
        ch.setRingBufferSize(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            // For c = 7 the level is 90 - 10 = 80, rising to 88 on every second stretch of 1800
            // points; the first six channels are sines around 20 with a small sawtooth.
            const double y = c < 6 ? 20 + 5 * std::sin(i / 600.0 + c) + (i % 7) * 0.1
                                   : 90 - 10 * (c - 6) + ((i / 1800) % 2 ? 8 : 0);
            ch.addXY(kT0 + i / 86400.0, y);
        }
    }
    m.endUpdate();
}

void paintPlot(benchmark::State &state, QSize size)
{
    PlotWidget w;
    w.resize(size);
    // The model is filled once, outside the timed loop.
    fill(w.model());
    QImage img(size, QImage::Format_RGB32);
    PlotViewState view;
    for (auto _ : state) {
        QPainter p(&img);
        // Painting goes through renderPlot directly, without the widget's own paint path.
        renderPlot(p, QRectF(QPointF(0, 0), QSizeF(size)), w.model(), view, w.font());
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    // Items count every point of every channel per painting, so items per second is points painted
    // per second.
    state.SetItemsProcessed(state.iterations() * kChannels * kPoints);
}

void BM_PaintViewerSize(benchmark::State &state) { paintPlot(state, QSize(1083, 540)); }
void BM_PaintFullScreen(benchmark::State &state) { paintPlot(state, QSize(1920, 1080)); }

// The whole widget path, markers on: grab() paints through paintEvent.
void BM_PaintWidgetWithMarkers(benchmark::State &state)
{
    PlotWidget w;
    w.resize(1083, 540);
    fill(w.model());
    for (int c = 0; c < kChannels; ++c)
        w.model().channel(c).setMarkersVisible(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.grab());
}

void BM_AppendPoint(benchmark::State &state)
{
    PlotModel m;
    PlotChannel &ch = m.channel(m.addChannel());
    ch.setRingBufferSize(kPoints);
    double x = kT0;
    for (auto _ : state)
        ch.addXY(x += 1e-5, 1.0);
}

} // namespace

BENCHMARK(BM_PaintViewerSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWidgetWithMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendPoint);

int main(int argc, char **argv)
{
    // Without a platform set, the offscreen one lets the benchmark run with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
