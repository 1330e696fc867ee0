// The archive client on the local route, against archives written by the program's own writer in the default
// site's layout (event area at word 1000: 1010 words a snapshot, 32 snapshots a block file):
//   - a day of one channel at 10 s loaded into the table and the plot (target: under 300 ms);
//   - a week of twelve channels at 10 s, the client against the same archive requests sent straight to the
//     interpreter (target: the client within 1.5 times the queries alone).
// The client's ticks run back to back in the first cases; the "_EventLoop" cases run them from a QTimer at the
// client's own interval in an event loop, as the archive page does (wall time of the whole load). The counter
// "ticks" is the number of ticks; "paced_s" what the same load would take at the 100 ms pace of the remote route.
// Arg = block size (points a request).
#include "monitor/archive/ArcClient.h"
#include "monitor/archive/ArcPlot.h"
#include "monitor/archive/ArcTableModel.h"
#include "platform/Clock.h"
#include "platform/plot/PlotModel.h"
#include "plc/archive/DataArchive.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace scada;

namespace {

constexpr int kStartAddr = 1000;
constexpr int kPeriod = 10;
const QDateTime kStart(QDate(2024, 3, 4), QTime(0, 0));

// One archive of `days` days at 10 s, written once per process (in memory-backed storage when there is some, so
// that the writer's flushes do not dominate the set-up).
class Archive {
public:
    explicit Archive(int days) : dir_(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/arcbench-XXXXXX") : QString())
    {
        ResetStationTable();
        TRecordNet &st = PLCNet[0];
        st.Name = QStringLiteral("PLC_1");
        st.StartAddr = kStartAddr;
        st.Count = MaxDumpWord;
        st.ArcName = dir_.path() + QStringLiteral("/0_PLC_1");
        QDir().mkpath(st.ArcName);
        PLCNetCount = 1;
        FakeClock clock(kStart);
        ClockScope scope(clock);
        DataArchive data;
        data.resetBlocks();
        std::vector<uint16_t> img(MaxDumpWord);
        const int ticks = days * 86400 / kPeriod;
        for (int k = 0; k < ticks; ++k) {
            for (int w = 0; w <= kStartAddr + 9; ++w)
                img[static_cast<size_t>(w)] = static_cast<uint16_t>(k * 37 + w * 11);
            WriteImageWords(0, 0, kStartAddr + 10, img.data());
            PLCNet[0].DataReady = true;
            data.tickArchive();
            clock.advanceMs(kPeriod * 1000);
        }
        data.writePartialBlocks();
        clients.append(QStringLiteral("MONITOR1"), true);
        translator.setDatInterval(kPeriod);
    }

    QTemporaryDir dir_;
    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    ProtocolEngine engine;
    PlcArcLink link{translator, engine};
};

Archive &archive(int days)
{
    static std::unique_ptr<Archive> a;
    static int made = 0;
    if (made != days) {
        a.reset();
        a = std::make_unique<Archive>(days);
        made = days;
    }
    return *a;
}

TChenRec channel(int word)
{
    TChenRec c = NilChen;
    c.Plc = 0;
    c.Word = word;
    c.Kind = QStringLiteral("Word");
    c.Format = QStringLiteral("Word");
    c.Description = QStringLiteral("Канал %1").arg(word);
    c.Scale = 1;
    return c;
}

// One load run to its end with the ticks back to back; returns the ticks.
int runLoad(ArcClient &client, const std::vector<TChenRec> &channels, int days, int blockSize)
{
    client.setChannels(channels);
    client.setPeriod(ArcSeconds(kStart), ArcSeconds(kStart) + static_cast<qint64>(days) * 86400, kPeriod);
    client.setBlockSize(blockSize);
    client.startLoadJob();
    int ticks = 0;
    while (client.timerOn()) {
        client.tick();
        ++ticks;
    }
    return ticks;
}

// The load driven as the archive page drives it: a timer at the client's interval, until the client stops it.
int runLoadInEventLoop(ArcClient &client, const std::vector<TChenRec> &channels, int days, int blockSize)
{
    client.setChannels(channels);
    client.setPeriod(ArcSeconds(kStart), ArcSeconds(kStart) + static_cast<qint64>(days) * 86400, kPeriod);
    client.setBlockSize(blockSize);
    QEventLoop loop;
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        client.tick();
        ++ticks;
        timer.setInterval(client.timerIntervalMs());
        if (!client.timerOn())
            loop.quit();
    });
    client.startLoadJob();
    timer.start(client.timerIntervalMs());
    loop.exec();
    return ticks;
}

void BM_ArcDay_OneChannel_TableAndPlot(benchmark::State &state)
{
    Archive &a = archive(1);
    const int blockSize = static_cast<int>(state.range(0));
    int ticks = 0;
    for (auto _ : state) {
        ArcClient client(a.link);
        ticks = runLoad(client, {channel(36)}, 1, blockSize);
        ArcTableData d{client.table(), client.channels(), client.table()->asked(), {}, {}};
        ArcTableModel model;
        model.setData(d);
        // The table's first screen, as the view asks for it.
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < 40; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c), Qt::DisplayRole));
        const ArcPlotData plot = BuildArcPlot(d, QStringLiteral("Локальный (на диске)"), QStringLiteral("P"), kPeriod);
        PlotModel pm;
        pm.beginUpdate();
        for (const ArcPlotChannel &ch : plot.channels) {
            const int i = pm.addChannel();
            pm.channel(i).setRingBufferSize(static_cast<int>(ch.points.size()));
            AddArcPlotPoints(pm.channel(i), ch);
        }
        pm.endUpdate();
        if (client.table()->filled(0) != 8640)
            state.SkipWithError("the day was not loaded whole");
    }
    state.counters["ticks"] = ticks;
    state.counters["paced_s"] = ticks * 0.1;
}
BENCHMARK(BM_ArcDay_OneChannel_TableAndPlot)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArcDay_OneChannel_EventLoop(benchmark::State &state)
{
    Archive &a = archive(1);
    for (auto _ : state) {
        ArcClient client(a.link);
        runLoadInEventLoop(client, {channel(36)}, 1, static_cast<int>(state.range(0)));
        if (client.table()->filled(0) != 8640)
            state.SkipWithError("the day was not loaded whole");
    }
}
BENCHMARK(BM_ArcDay_OneChannel_EventLoop)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<TChenRec> twelve()
{
    std::vector<TChenRec> c;
    for (int k = 0; k < 12; ++k)
        c.push_back(channel(30 + 7 * k));
    return c;
}

void BM_ArcWeek_TwelveChannels_Client(benchmark::State &state)
{
    Archive &a = archive(7);
    const int blockSize = static_cast<int>(state.range(0));
    int ticks = 0;
    for (auto _ : state) {
        ArcClient client(a.link);
        ticks = runLoad(client, twelve(), 7, blockSize);
        if (client.table()->filled(11) != 60480)
            state.SkipWithError("the week was not loaded whole");
    }
    state.counters["ticks"] = ticks;
    state.counters["paced_s"] = ticks * 0.1;
}
BENCHMARK(BM_ArcWeek_TwelveChannels_Client)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArcWeek_TwelveChannels_Client_EventLoop(benchmark::State &state)
{
    Archive &a = archive(7);
    const int blockSize = static_cast<int>(state.range(0));
    int ticks = 0;
    for (auto _ : state) {
        ArcClient client(a.link);
        ticks = runLoadInEventLoop(client, twelve(), 7, blockSize);
        if (client.table()->filled(11) != 60480)
            state.SkipWithError("the week was not loaded whole");
    }
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_ArcWeek_TwelveChannels_Client_EventLoop)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same requests, as the client's plan makes them, sent straight to the interpreter; nothing decoded.
void BM_ArcWeek_TwelveChannels_QueriesAlone(benchmark::State &state)
{
    Archive &a = archive(7);
    const int blockSize = static_cast<int>(state.range(0));
    const ArcPlan plan = MakeArcPlan(ArcSeconds(kStart), ArcSeconds(kStart) + 7 * 86400, kPeriod, blockSize);
    for (auto _ : state) {
        for (const TChenRec &c : twelve())
            for (int b = 0; b < plan.blockCount; ++b) {
                ArcBlockRequest r{0, c.Word, kPeriod, plan.blockStart(b), plan.blockEnd(b), false};
                benchmark::DoNotOptimize(a.translator.translate("SYS457306." + r.text()));
            }
    }
}
BENCHMARK(BM_ArcWeek_TwelveChannels_QueriesAlone)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
