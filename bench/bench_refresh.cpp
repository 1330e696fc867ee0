// One refresh tick of the main window's cycle, offscreen at 1920x1080: with the four cooling circuit panels alone
// (target under 2 ms on a random image), and with the whole plant, all seventeen items on the main window as the
// program builds it (target under 3 ms on a random image); on an unchanged image no widget may be written.
#include "display/Monitor_Unit.h"
#include "display/panels/PanelRender.h"
#include "display/panels/TFrContur_A.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/refresh/RefreshCycle.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QApplication>
#include <QTabWidget>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

// The main window's indicators, with the fan animation on.
struct Indicators : RefreshIndicators {
    void syncAccessCaption() override {}
    void showNoLinkBanner(bool) override {}
    bool animation() const override { return true; }
    void showAlarmLamp(bool) override {}
    void showFireLamp(bool) override {}
    void setErrCount(const QString &) override {}
};

struct Plant {
    QWidget page;
    Indicators indicators;
    std::array<TFrContur_A *, 4> panels{};
    RefreshCycle cycle;
    Plant()
    {
        const TContur_A *recs[] = {&Contur_K1, &Contur_K2, &Contur_K3, &Contur_K4};
        page.resize(1916, 1000);
        for (int k = 0; k < 4; ++k) {
            panels[size_t(k)] = new TFrContur_A(*recs[k], &page);
            panels[size_t(k)]->move(6 + k * 478, 6);
            cycle.addPanel(RefreshCycle::Item(RefreshCycle::ItemContur_K1 + k), panels[size_t(k)], true);
        }
        cycle.attachMain(&indicators);
        page.show();
        QApplication::processEvents();
    }
};

void randomImage(QRandomGenerator &rng)
{
    std::array<uint16_t, MaxDumpWord> words;
    for (auto &w : words)
        w = uint16_t(rng.generate());
    // Statuses in their ranges, so that texts and pictures change as they would in the plant.
    for (int base : {30, 70, 110, 150}) {
        words[size_t(base)] = uint16_t(rng.bounded(9));
        words[size_t(base + 5)] = uint16_t(rng.bounded(10));
        words[size_t(base + 25)] = uint16_t(rng.bounded(6));
    }
    WriteImageWords(0, 0, MaxDumpWord, words.data());
}

void BM_RefreshTickRandomImage(benchmark::State &state)
{
    Plant plant;
    QRandomGenerator rng(7);
    const uint64_t writes0 = PanelWriteCount();
    for (auto _ : state) {
        state.PauseTiming();
        randomImage(rng);
        state.ResumeTiming();
        plant.cycle.tick();
    }
    state.counters["writes/tick"] = double(PanelWriteCount() - writes0) / double(state.iterations());
}
BENCHMARK(BM_RefreshTickRandomImage)->Unit(benchmark::kMicrosecond);

// The tick and the repaint it causes, painted into an image of the page.
void BM_RefreshTickAndPaintRandomImage(benchmark::State &state)
{
    Plant plant;
    QRandomGenerator rng(7);
    QImage target(plant.page.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        randomImage(rng);
        state.ResumeTiming();
        plant.cycle.tick();
        QPainter p(&target);
        plant.page.render(&p);
    }
}
BENCHMARK(BM_RefreshTickAndPaintRandomImage)->Unit(benchmark::kMicrosecond);

// The whole plant on the main window.
struct WholePlant {
    TMonitor monitor;
    MonitorRefresh *refresh;
    WholePlant() : refresh(new MonitorRefresh(monitor))
    {
        monitor.setGeometry(0, 0, 1920, 1080);
        monitor.PageControl->show();
        monitor.show();
        QApplication::processEvents();
    }
};

// Every word random, but each status word inside its range, so that texts and pictures change as in the plant.
void randomPlantImage(QRandomGenerator &rng)
{
    std::array<uint16_t, MaxDumpWord> words;
    for (auto &w : words)
        w = uint16_t(rng.generate());
    for (const TagTable &t : TagTables())
        for (const TChenRec &c : t.Chen)
            if (c.Name.endsWith(QLatin1String("Get_Status")))
                words[size_t(c.Word)] = uint16_t(rng.bounded(std::max(1, c.Max + 1)));
    WriteImageWords(0, 0, MaxDumpWord, words.data());
}

void BM_FullTickRandomImage(benchmark::State &state)
{
    WholePlant plant;
    QRandomGenerator rng(7);
    const uint64_t writes0 = PanelWriteCount();
    for (auto _ : state) {
        state.PauseTiming();
        randomPlantImage(rng);
        state.ResumeTiming();
        plant.refresh->TimerSynTimer();
    }
    state.counters["writes/tick"] = double(PanelWriteCount() - writes0) / double(state.iterations());
}
BENCHMARK(BM_FullTickRandomImage)->Unit(benchmark::kMicrosecond);

// The tick and the repaint it causes, the plant page painted into an image.
void BM_FullTickAndPaintRandomImage(benchmark::State &state)
{
    WholePlant plant;
    QWidget *page = plant.monitor.page(TMonitor::PagePlant);
    QRandomGenerator rng(7);
    QImage target(page->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        randomPlantImage(rng);
        state.ResumeTiming();
        plant.refresh->TimerSynTimer();
        QPainter p(&target);
        page->render(&p);
    }
}
BENCHMARK(BM_FullTickAndPaintRandomImage)->Unit(benchmark::kMicrosecond);

void BM_FullTickUnchangedImage(benchmark::State &state)
{
    WholePlant plant;
    QRandomGenerator rng(7);
    randomPlantImage(rng);
    plant.refresh->TimerSynTimer();
    const uint64_t writes0 = PanelWriteCount();
    for (auto _ : state)
        plant.refresh->TimerSynTimer();
    state.counters["writes/tick"] = double(PanelWriteCount() - writes0) / double(state.iterations());
}
BENCHMARK(BM_FullTickUnchangedImage)->Unit(benchmark::kMicrosecond);

void BM_RefreshTickUnchangedImage(benchmark::State &state)
{
    Plant plant;
    QRandomGenerator rng(7);
    randomImage(rng);
    plant.cycle.tick();
    const uint64_t writes0 = PanelWriteCount();
    for (auto _ : state)
        plant.cycle.tick();
    state.counters["writes/tick"] = double(PanelWriteCount() - writes0) / double(state.iterations());
}
BENCHMARK(BM_RefreshTickUnchangedImage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryFile screens;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screens.open()) {
        screens.write(R"({"screens":[{"name":"s0","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,)"
                      R"("logicalBaseDpi":96,"dpr":1.0}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
    }
    QApplication app(argc, argv);
    QString error;
    if (!LoadTagTables(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PlotActive = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
