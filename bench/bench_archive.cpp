// Archive writers: one data-archive tick over five stations with full 2000-word snapshots, and the cost of one
// block file written atomically with its flush.
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "plc/archive/DataArchive.h"
#include "plc/archive/EventArchive.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

using namespace scada;

namespace {

// Event area at 1990: snapshots of words 0..1999, 16 to a block.
constexpr int kFullImageStart = MaxDumpWord - 10;

void setUpStations(const QString &arcRoot)
{
    ResetStationTable();
    std::vector<uint16_t> img(MaxDumpWord);
    for (int p = 0; p < MaxPLC; ++p) {
        PLCNet[static_cast<size_t>(p)].Name = QStringLiteral("N%1").arg(p);
        PLCNet[static_cast<size_t>(p)].StartAddr = kFullImageStart;
        PLCNet[static_cast<size_t>(p)].Count = MaxDumpWord;
        if (!arcRoot.isEmpty()) {
            PLCNet[static_cast<size_t>(p)].ArcName = arcRoot + QStringLiteral("/%1_N%1").arg(p);
            QDir().mkpath(PLCNet[static_cast<size_t>(p)].ArcName);
        }
        for (int w = 0; w < MaxDumpWord; ++w)
            img[static_cast<size_t>(w)] = static_cast<uint16_t>(w * 7 + p);
        WriteImageWords(p, 0, MaxDumpWord, img.data());
    }
    PLCNetCount = MaxPLC;
}

void runTicks(benchmark::State &state, bool writeFiles)
{
    QTemporaryDir dir;
    setUpStations(writeFiles ? dir.path() : QString());
    scada::FakeClock clock;
    scada::ClockScope scope(clock);
    scada::DataArchive arc;
    arc.setPeriod(1); // a tick a second, as the clock moves
    arc.resetBlocks();
    for (auto _ : state) {
        for (int p = 0; p < MaxPLC; ++p)
            PLCNet[static_cast<size_t>(p)].DataReady = true;
        arc.tickArchive();
        clock.advanceMs(1000);
    }
    state.counters["blocks"] = static_cast<double>(arc.arcBuf(0).BlockNo * MaxPLC);
    ResetStationTable();
}

// Snapshots only: the stations have no archive folder, so full blocks are dropped without I/O.
void BM_ArchiveTick_FiveStations_Snapshots(benchmark::State &state) { runTicks(state, false); }
BENCHMARK(BM_ArchiveTick_FiveStations_Snapshots);

// Real writes: every 16th tick completes and writes five block files; the mean includes them.
void BM_ArchiveTick_FiveStations_WithWrites(benchmark::State &state) { runTicks(state, true); }
BENCHMARK(BM_ArchiveTick_FiveStations_WithWrites)->Iterations(1600)->UseRealTime();

// One block file: the bytes built from the block and written atomically (temporary file, fsync, rename,
// folder fsync). Arg = words per snapshot (10: event area at 0, 1010: at 1000, 2000: the whole image).
void BM_WriteBlockFile(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const int words = 10 + (ArcBlockUsableWords - 10) / n * n;
    std::vector<uint16_t> block(static_cast<size_t>(words));
    for (int i = 0; i < words; ++i)
        block[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    QTemporaryDir dir;
    int k = 0;
    for (auto _ : state) {
        const QString path = dir.path() + QStringLiteral("/%1.IOM").arg(k++, 6, 10, QLatin1Char('0'));
        const bool ok = scada::writeFileAtomic(path, ArcFileBytes(block));
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (48 + 2 * words));
}
BENCHMARK(BM_WriteBlockFile)->Arg(10)->Arg(1010)->Arg(2000)->Iterations(300)->UseRealTime();

// The event-log copy of five stations whose areas run from word 1000 to 2000.
void BM_EventLogWrite_FiveStations(benchmark::State &state)
{
    QTemporaryDir dir;
    setUpStations(dir.path());
    for (int p = 0; p < MaxPLC; ++p)
        PLCNet[static_cast<size_t>(p)].StartAddr = 1000;
    scada::EventArchive ev;
    for (auto _ : state)
        benchmark::DoNotOptimize(ev.writeNow());
    ResetStationTable();
}
BENCHMARK(BM_EventLogWrite_FiveStations)->Iterations(200)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
