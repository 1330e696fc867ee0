// The display's per-refresh costs: filling the tag-list popup for the largest plant item (the chiller, 135
// channels), its one-second value refresh, and the renderers on unchanged and changing values (a panel renders
// every bound control three times a second).
#include "display/render/Render.h"
#include "display/taglist/ListTegCore.h"
#include "display/taglist/ListTegForm.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace scada;

namespace {

// Writes every word of PLC 0's image as w*31+seed, wrapped to 16 bits; with seed 1, word 2 holds
// 63, and each new seed changes every word.
void fillImage(uint16_t seed)
{
    for (int w = 0; w < MaxDumpWord; ++w)
        SetImageWord(0, w, static_cast<uint16_t>(w * 31 + seed));
}

void BM_ShowListChiller(benchmark::State &state)
{
    fillImage(1);
    scada::ListTegCore core;
    // Each iteration fills the rows from scratch on the same core; the result goes through
    // DoNotOptimize so the call is kept.
    for (auto _ : state)
        benchmark::DoNotOptimize(core.ShowList(Smardt_List.span()));
    state.SetItemsProcessed(state.iterations() * Smardt_List.size());
}
BENCHMARK(BM_ShowListChiller);

void BM_RefreshValuesChiller(benchmark::State &state)
{
    scada::ListTegCore core;
    fillImage(1);
    // Shown once before timing, so the loop measures only the refresh of rows already built.
    core.ShowList(Smardt_List.span());
    uint16_t seed = 0;
    for (auto _ : state) {
        // The image rewrite is kept out of the time, and the new seed gives every row a changed
        // value to refresh.
        state.PauseTiming();
        fillImage(++seed);
        state.ResumeTiming();
        benchmark::DoNotOptimize(core.RefreshValues());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(core.view().Rows.size()));
}
BENCHMARK(BM_RefreshValuesChiller);

void BM_PopupOpenChiller(benchmark::State &state)
{
    fillImage(1);
    TListTegForm form;
    for (auto _ : state)
        form.OpenList(QStringLiteral("Чиллер (Smardt)"), Smardt_List.span(),
                      TListTegForm::CaptionOrder::OverwriteSuffix);
}
BENCHMARK(BM_PopupOpenChiller);

void BM_RenderUnchanged(benchmark::State &state)
{
    // The image is filled once and never changes in the loop, so every render after the first sees
    // the same values.
    fillImage(1);
    QWidget parent;
    scada::LedRound led(&parent);
    scada::Label label(&parent);
    // Copies, so the shared list stays as loaded; the discrete renderer gets the first record, the
    // analog one the second.
    TChenRec flag = Smardt_List[0];
    flag.Kind = QStringLiteral("Команда");
    TChenRec value = Smardt_List[1];
    value.Kind = QStringLiteral("Параметр");
    for (auto _ : state) {
        benchmark::DoNotOptimize(DiscreteRender(&led, flag));
        benchmark::DoNotOptimize(AnalogRender(&label, value));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RenderUnchanged);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform, so the widgets are made without a display; a
    // failed table load prints why and exits with 1 before any benchmark runs.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString error;
    if (!LoadTagTables(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
