// Text of every plant channel from one station image: the refresh cycle, the tag lists and the alarm scan convert
// channels like this three times a second. Target: all 1,779 channels well below 1 ms.
#include "tags/Address_Unit.h"
#include "tags/ChenRec.h"
#include "tags/StationTable.h"

#include <QLocale>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <vector>

using namespace scada;

namespace {

std::vector<const TChenRec *> allChannels()
{
    std::vector<const TChenRec *> all;
    for (const TagTable &t : TagTables())
        for (const TChenRec &c : t.Chen)
            all.push_back(&c);
    return all;
}

// Station 0 filled with random words (fixed seed): every kind meets set and clear bits, negative and large words.
void fillImage()
{
    ResetStationTable();
    std::mt19937 rng(1779);
    std::vector<uint16_t> img(MaxDumpWord);
    for (uint16_t &w : img)
        w = static_cast<uint16_t>(rng());
    WriteImageWords(0, 0, MaxDumpWord, img.data());
}

void BM_ChenToString_AllChannels(benchmark::State &state)
{
    fillImage();
    const std::vector<const TChenRec *> all = allChannels();
    QString text, unit;
    for (auto _ : state) {
        for (const TChenRec *c : all) {
            QString s = ChenToString(*c, text, unit);
            benchmark::DoNotOptimize(s);
        }
    }
    state.counters["channels"] = static_cast<double>(all.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_ChenToString_AllChannels)->Unit(benchmark::kMicrosecond);

// The same under the Russian locale, where the decimal separator is a comma.
void BM_ChenToString_AllChannels_Russian(benchmark::State &state)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    BM_ChenToString_AllChannels(state);
    QLocale::setDefault(saved);
}
BENCHMARK(BM_ChenToString_AllChannels_Russian)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QString error;
    if (!LoadTagTables(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
