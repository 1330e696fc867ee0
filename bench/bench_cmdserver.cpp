// The command server: an ARCCH query of 10,000 points at a 10 s step over a day and more of block files (event
// area at word 1000: 1010 words a snapshot, 32 to a block) against reading the same files raw, cold and warm;
// DUMPRD 0 0 1000 requests per second over loopback with 1, 10 and 50 connections; and how late a 10 ms GUI
// timer (the engine's tick) runs while 10 clients keep the server busy.
#include "platform/Clock.h"
#include "plc/archive/DataArchive.h"
#include "plc/server/ClientList.h"
#include "plc/server/CommandServer.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace scada;

namespace {

constexpr int kEventAreaStart = 1000;
constexpr int kPoints = 10000;
constexpr int kStep = 10;
// 10,000 points at 10 s reach 27 h 47 min past the start: a day and a bit of archive.
constexpr int kArchiveTicks = kPoints + 64;
const QDateTime kStart(QDate(2024, 3, 7), QTime(0, 0, 0));

struct Fixture {
    QTemporaryDir dir;
    QStringList files;
    qint64 bytes = 0;
};

Fixture &archiveFixture()
{
    static Fixture *f = [] {
        auto *fx = new Fixture;
        ResetStationTable();
        TRecordNet &st = PLCNet[0];
        st.Name = QStringLiteral("N1");
        st.StartAddr = kEventAreaStart;
        st.Count = MaxDumpWord;
        st.ArcName = fx->dir.path() + QStringLiteral("/ARC/0_N1");
        QDir().mkpath(st.ArcName);
        PLCNetCount = 1;
        scada::FakeClock clock(kStart);
        scada::ClockScope scope(clock);
        scada::DataArchive arc;
        arc.resetBlocks();
        std::vector<uint16_t> img(MaxDumpWord);
        for (int k = 0; k < kArchiveTicks; ++k) {
            for (int w = 0; w <= kEventAreaStart + 9; ++w)
                img[static_cast<size_t>(w)] = static_cast<uint16_t>(k * 31 + w);
            WriteImageWords(0, 0, MaxDumpWord, img.data());
            st.DataReady = true;
            arc.tickArchive();
            clock.advanceMs(kStep * 1000);
        }
        QDirIterator it(st.ArcName, {QStringLiteral("*.IOM")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            fx->files << it.next();
            fx->bytes += it.fileInfo().size();
        }
        fx->files.sort();
        return fx;
    }();
    return *f;
}

// Drops the fixture's pages from the page cache, so that the next read goes to the disk.
void dropCache(const Fixture &f)
{
    for (const QString &name : f.files) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

struct Interpreter {
    scada::ClientList clients;
    scada::ServerLog log;
    scada::Translator translator{clients, log};
    Interpreter() { clients.append(QStringLiteral("U1"), true); }
};

void BM_ArcCh_10000Points(benchmark::State &state)
{
    const bool cold = state.range(0) != 0;
    Fixture &f = archiveFixture();
    Interpreter in;
    const QByteArray request = "U1 ARCCH 0 5 10 240307 000000 240308 034640";
    qint64 replyBytes = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dropCache(f);
            state.ResumeTiming();
        }
        const QByteArray reply = in.translator.translate(request);
        replyBytes = reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    state.counters["reply_bytes"] = static_cast<double>(replyBytes);
    state.counters["files"] = static_cast<double>(f.files.size());
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_ArcCh_10000Points)->Arg(0)->Arg(1)->ArgNames({"cold"})->Unit(benchmark::kMillisecond);

// The same files read whole, one after another: the floor for any query over them.
void BM_RawRead_SameFiles(benchmark::State &state)
{
    const bool cold = state.range(0) != 0;
    Fixture &f = archiveFixture();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dropCache(f);
            state.ResumeTiming();
        }
        qint64 total = 0;
        for (const QString &name : f.files) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                total += file.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_RawRead_SameFiles)->Arg(0)->Arg(1)->ArgNames({"cold"})->Unit(benchmark::kMillisecond);

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs `clients` loopback clients, each sending `perClient` DUMPRD 0 0 1000 requests one after another, while
// this (GUI) thread runs its event loop and a 10 ms timer that records how late each of its ticks comes.
struct LoadResult {
    double seconds = 0;
    int answered = 0;
    qint64 worstLateMs = 0;
    qint64 lateTicks = 0; // ticks more than one period late
};

LoadResult runLoad(int clients, int perClient)
{
    Interpreter in;
    scada::CommandServer server(in.translator);
    server.setAddress(QStringLiteral("127.0.0.1"));
    server.setPortText(QString::number(freePort()));
    server.setMaxConnections(clients + 1);
    server.ServerStart();
    const quint16 port = server.listeningPort();

    std::atomic<int> answered{0}, done{0};
    std::vector<std::thread> threads;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            // The clients stand for other machines: they yield to the server and its GUI thread.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 10);
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(5000)) {
                while (!s.canReadLine() && s.waitForReadyRead(5000)) {
                }
                s.readLine(); // greeting
                for (int i = 0; i < perClient; ++i) {
                    s.write("U1 DUMPRD 0 0 1000\r\n");
                    while (!s.canReadLine())
                        if (!s.waitForReadyRead(5000))
                            break;
                    if (s.readLine().startsWith("DMRD_"))
                        answered.fetch_add(1);
                }
                s.write("QUIT\r\n");
                s.waitForBytesWritten(1000);
            }
            done.fetch_add(1);
        });
    }

    LoadResult r;
    QElapsedTimer tick;
    tick.start();
    QTimer engine;
    engine.setTimerType(Qt::PreciseTimer);
    QObject::connect(&engine, &QTimer::timeout, [&] {
        const qint64 late = tick.restart() - 10;
        r.worstLateMs = std::max(r.worstLateMs, late);
        if (late > 10)
            ++r.lateTicks;
    });
    engine.start(10);
    while (done.load() < clients)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    r.seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    engine.stop();
    for (auto &t : threads)
        t.join();
    server.ServerStop();
    r.answered = answered.load();
    return r;
}

void BM_DumpRd_Connections(benchmark::State &state)
{
    const int clients = static_cast<int>(state.range(0));
    const int perClient = 20000 / clients;
    LoadResult total;
    for (auto _ : state) {
        const LoadResult r = runLoad(clients, perClient);
        total.seconds += r.seconds;
        total.answered += r.answered;
        total.worstLateMs = std::max(total.worstLateMs, r.worstLateMs);
        total.lateTicks += r.lateTicks;
        state.SetIterationTime(r.seconds);
    }
    state.counters["requests_per_s"] = total.answered / total.seconds;
    state.counters["engine_tick_worst_late_ms"] = static_cast<double>(total.worstLateMs);
    state.counters["engine_ticks_late_over_1_tick"] = static_cast<double>(total.lateTicks);
}
BENCHMARK(BM_DumpRd_Connections)->Arg(1)->Arg(10)->Arg(50)->ArgNames({"connections"})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
