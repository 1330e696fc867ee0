// ARCCH for a week of one channel at the archive's own 10 s step (60,480 points) over block files of one station,
// whole and with a day missing, with the local zone as the C library finds it without TZ (before: it looks at
// /etc/localtime again at every local date-time the query makes) and named once (after: PinLocalTimeZone, as the
// program does first in main). Run under `strace -f -c -e trace=newfstatat,stat,statx` to count the looks at the
// zone file per query.
#include "platform/Clock.h"
#include "platform/LocalZone.h"
#include "plc/archive/DataArchive.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace scada;

namespace {

// Words 0..99 a snapshot: 327 snapshots, 54 min 30 s, a block.
constexpr int kEventAreaStart = 90;
constexpr int kStep = 10;
constexpr int kDays = 7;
const QDateTime kStart(QDate(2024, 3, 7), QTime(0, 0, 0));

struct WeekArchive {
    QTemporaryDir dir;
    int files = 0;
};

// A week of one station's archive; `missingDay` (1..7, 0 none) is a day the station did not answer.
WeekArchive *makeWeek(int missingDay)
{
    auto *w = new WeekArchive;
    ResetStationTable();
    TRecordNet &st = PLCNet[0];
    st.Name = QStringLiteral("N1");
    st.StartAddr = kEventAreaStart;
    st.Count = MaxDumpWord;
    st.ArcName = w->dir.path() + QStringLiteral("/ARC/0_N1");
    QDir().mkpath(st.ArcName);
    PLCNetCount = 1;
    FakeClock clock(kStart);
    ClockScope scope(clock);
    DataArchive arc;
    arc.resetBlocks();
    std::vector<uint16_t> img(MaxDumpWord);
    const int ticks = kDays * 86400 / kStep + 1;
    for (int k = 0; k < ticks; ++k) {
        const int day = k * kStep / 86400 + 1;
        if (day != missingDay) {
            for (int word = 0; word <= kEventAreaStart + 9; ++word)
                img[size_t(word)] = uint16_t(k * 7 + word);
            WriteImageWords(0, 0, MaxDumpWord, img.data());
            st.DataReady = true;
            arc.tickArchive();
        }
        clock.advanceMs(kStep * 1000);
    }
    arc.writePartialBlocks();
    QDirIterator it(st.ArcName, QDir::Files, QDirIterator::Subdirectories);
    for (; it.hasNext(); it.next())
        ++w->files;
    return w;
}

WeekArchive &week(int missingDay)
{
    static WeekArchive *whole = makeWeek(0);
    static WeekArchive *gap = makeWeek(4);
    WeekArchive &w = missingDay == 0 ? *whole : *gap;
    PLCNet[0].ArcName = w.dir.path() + QStringLiteral("/ARC/0_N1");
    PLCNet[0].StartAddr = kEventAreaStart;
    PLCNet[0].Count = MaxDumpWord;
    PLCNetCount = 1;
    return w;
}

void setZone(bool pinned)
{
    ::unsetenv("TZ");
    ::tzset();
    if (pinned)
        PinLocalTimeZone();
}

void BM_ArcCh_WeekOfOneChannel(benchmark::State &state)
{
    const bool gap = state.range(0) != 0;
    const bool pinned = state.range(1) != 0;
    WeekArchive &w = week(gap ? 4 : 0);
    setZone(pinned);
    ClientList clients;
    clients.append(QStringLiteral("U1"), true);
    ServerLog log;
    Translator translator(clients, log);
    const QByteArray request = "U1 ARCCH 0 5 10 240307 000000 240314 000000";
    qint64 replyBytes = 0;
    for (auto _ : state) {
        const QByteArray reply = translator.translate(request);
        replyBytes = reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    state.counters["points"] = 60480;
    state.counters["files"] = w.files;
    state.counters["reply_bytes"] = double(replyBytes);
    ::unsetenv("TZ");
    ::tzset();
}
BENCHMARK(BM_ArcCh_WeekOfOneChannel)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"gap", "zone_named"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
