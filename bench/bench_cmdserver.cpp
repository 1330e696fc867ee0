// The command server: an ARCCH query of 10,000 points at a 10 s step over a day and more of block files (event
// area at word 1000: 1010 words a snapshot, 32 to a block) against reading the same files raw, cold and warm;
// DUMPRD 0 0 1000 requests per second and server CPU per request over loopback with 1, 10 and 50 connections,
// against a bare recv/send line server giving the same replies in the same run; and how late a 10 ms GUI timer
// (the engine's tick) runs meanwhile. Targets: at least 0.9 of the bare server's rate, at most 1.3 times its CPU
// per request, no tick more than one tick late.
#include "platform/Clock.h"
#include "platform/Codec1251.h"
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
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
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

const QByteArray kDumpRequest = "U1 DUMPRD 0 0 1000";
constexpr int kDumpCount = 1000;

// The floor for the command server: a thread per connection, blocking recv and send, and the same bytes out (the
// greeting, then for each DUMPRD line the image words read under the lock and written as hex in one buffer). Its
// threads run at the connection threads' priority, below the GUI thread, so that the two servers differ in their
// code only; BENCH_BARE_FULL_PRIORITY=1 in the environment leaves them at the process's priority instead.
class BareLineServer {
public:
    BareLineServer()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(listen_, 64);
        socklen_t len = sizeof sa;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~BareLineServer()
    {
        ::shutdown(listen_, SHUT_RDWR);
        acceptor_.join();
        {
            std::lock_guard lock(m_);
            for (int fd : fds_)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (auto &t : threads_)
            t.join();
        for (int fd : fds_)
            ::close(fd);
        ::close(listen_);
    }
    quint16 port() const { return port_; }

private:
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::lock_guard lock(m_);
            fds_.push_back(fd);
            threads_.emplace_back([fd] {
                static const bool fullPriority = qEnvironmentVariableIntValue("BENCH_BARE_FULL_PRIORITY") != 0;
                if (!fullPriority)
                    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                                  ::getpriority(PRIO_PROCESS, 0) + kConnectionNiceIncrement);
                serve(fd);
            });
        }
    }
    static bool sendAll(int fd, const char *p, size_t n)
    {
        while (n > 0) {
            const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            p += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }
    static std::string reply(const std::string &line)
    {
        static const std::string request = kDumpRequest.toStdString();
        if (line != request)
            return "NOCOMAND\r\n";
        uint16_t words[kDumpCount];
        ReadImageWords(0, 0, kDumpCount, words);
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string r = "DMRD_0000000003E8";
        r.resize(17 + 4 * kDumpCount + 2);
        char *o = r.data() + 17;
        for (uint16_t w : words) {
            *o++ = digits[w >> 12];
            *o++ = digits[(w >> 8) & 15];
            *o++ = digits[(w >> 4) & 15];
            *o++ = digits[w & 15];
        }
        o[0] = '\r';
        o[1] = '\n';
        return r;
    }
    static void serve(int fd)
    {
        const QByteArray greeting = toCp1251(QStringLiteral("TCP сервер")) + "\r\n";
        if (!sendAll(fd, greeting.constData(), static_cast<size_t>(greeting.size())))
            return;
        std::string in;
        char buf[65536];
        for (;;) {
            const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
            if (k <= 0)
                return;
            in.append(buf, static_cast<size_t>(k));
            size_t start = 0;
            for (size_t lf; (lf = in.find('\n', start)) != std::string::npos; start = lf + 1) {
                std::string line = in.substr(start, lf - start);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line == "QUIT") {
                    sendAll(fd, "Disconnect\r\n", 12);
                    return;
                }
                const std::string r = reply(line);
                if (!sendAll(fd, r.data(), r.size()))
                    return;
            }
            in.erase(0, start);
        }
    }

    int listen_ = -1;
    quint16 port_ = 0;
    std::thread acceptor_;
    std::mutex m_;
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
};

double threadCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs `clients` loopback clients, each sending `perClient` DUMPRD 0 0 1000 requests one after another, while
// this (GUI) thread runs its event loop and a 10 ms timer that records how late each of its ticks comes. Rate and
// CPU are measured from the moment every client has its connection and greeting until the last reply: the
// requests, not the connections' start and end. The server's CPU is the process's less the clients' own threads.
struct LoadResult {
    double seconds = 0;
    int answered = 0;
    double serverCpuSeconds = 0;
    qint64 worstLateMs = 0;
    qint64 lateTicks = 0; // ticks more than one period late
};

LoadResult runLoad(quint16 port, int clients, int perClient)
{
    std::atomic<int> answered{0}, ready{0}, done{0};
    std::atomic<bool> go{false};
    // The GUI thread sleeps in its event loop, as the program's does: until every client is ready, then until the
    // last one has its last reply.
    QEventLoop loop;
    auto wake = [&loop] { QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection); };
    std::mutex cpuMutex;
    double clientCpu = 0; // the clients' own, while measured
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            // The clients stand for other machines: they yield to the server and its GUI thread.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ::getpriority(PRIO_PROCESS, 0) + 10);
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            const bool connected = s.waitForConnected(5000);
            if (connected) {
                while (!s.canReadLine() && s.waitForReadyRead(5000)) {
                }
                s.readLine(); // greeting
            }
            if (ready.fetch_add(1) + 1 == clients)
                wake();
            go.wait(false);
            const double cpuFrom = threadCpuSeconds();
            const QByteArray request = kDumpRequest + "\r\n";
            for (int i = 0; connected && i < perClient; ++i) {
                s.write(request);
                while (!s.canReadLine())
                    if (!s.waitForReadyRead(5000))
                        break;
                if (s.readLine().startsWith("DMRD_"))
                    answered.fetch_add(1);
            }
            {
                std::lock_guard lock(cpuMutex);
                clientCpu += threadCpuSeconds() - cpuFrom;
            }
            if (done.fetch_add(1) + 1 == clients)
                wake();
            if (connected) {
                s.write("QUIT\r\n");
                s.waitForBytesWritten(1000);
            }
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
    loop.exec(); // every client ready
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer elapsed;
    elapsed.start();
    go.store(true);
    go.notify_all();
    loop.exec(); // every client answered
    r.seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    {
        std::lock_guard lock(cpuMutex);
        r.serverCpuSeconds = processCpuSeconds() - cpuBefore - clientCpu;
    }
    engine.stop();
    for (auto &t : threads)
        t.join();
    r.answered = answered.load();
    return r;
}

LoadResult runOurs(int clients, int perClient)
{
    Interpreter in;
    scada::CommandServer server(in.translator);
    server.setAddress(QStringLiteral("127.0.0.1"));
    server.setPortText(QString::number(freePort()));
    server.setMaxConnections(clients + 1);
    server.ServerStart();
    const LoadResult r = runLoad(server.listeningPort(), clients, perClient);
    server.ServerStop();
    return r;
}

LoadResult runBare(int clients, int perClient)
{
    BareLineServer server;
    return runLoad(server.port(), clients, perClient);
}

// Requests a round makes of each server: at 10 and 50 clients the server answers several times faster than one
// client can ask, so those rounds make more of them, to last about as long as the one-client round (near a second
// a server) and not be decided by one stall of the machine.
int requestsFor(int clients) { return clients == 1 ? 20000 : 150000; }
// A round gives each server this many turns, taken alternately, so that a change in the machine's load (other
// programs come and go within a second) weighs on both alike.
constexpr int kTurns = 4;
constexpr int kRounds = 3;
const int kClientCounts[] = {1, 10, 50};
std::map<std::pair<bool, int>, std::vector<LoadResult>> results; // (ours, clients) -> one result a round

void add(LoadResult &sum, const LoadResult &r)
{
    sum.seconds += r.seconds;
    sum.answered += r.answered;
    sum.serverCpuSeconds += r.serverCpuSeconds;
    sum.worstLateMs = std::max(sum.worstLateMs, r.worstLateMs);
    sum.lateTicks += r.lateTicks;
}

double rate(const LoadResult &r) { return r.answered / std::max(1e-9, r.seconds); }
double cpuPerRequest(const LoadResult &r) { return r.serverCpuSeconds / std::max(1, r.answered); }

void dumpRound(benchmark::State &state, int clients)
{
    LoadResult ours, bare;
    for (auto _ : state) {
        const int perClient = std::max(1, requestsFor(clients) / clients / kTurns);
        for (int turn = 0; turn < kTurns; ++turn) {
            const bool oursFirst = turn % 2 == 0;
            for (const bool isOurs : {oursFirst, !oursFirst})
                add(isOurs ? ours : bare, isOurs ? runOurs(clients, perClient) : runBare(clients, perClient));
        }
        state.SetIterationTime(ours.seconds + bare.seconds);
    }
    results[{true, clients}].push_back(ours);
    results[{false, clients}].push_back(bare);
    state.counters["ours_requests_per_s"] = rate(ours);
    state.counters["bare_requests_per_s"] = rate(bare);
    state.counters["throughput_ratio"] = rate(ours) / rate(bare);
    state.counters["ours_cpu_us_per_request"] = cpuPerRequest(ours) * 1e6;
    state.counters["bare_cpu_us_per_request"] = cpuPerRequest(bare) * 1e6;
    state.counters["cpu_ratio"] = cpuPerRequest(ours) / cpuPerRequest(bare);
    state.counters["engine_tick_worst_late_ms"] = static_cast<double>(ours.worstLateMs);
    state.counters["engine_ticks_late_over_1_tick"] = static_cast<double>(ours.lateTicks);
}

void registerDumpLoads()
{
    for (int round = 0; round < kRounds; ++round)
        for (int clients : kClientCounts) {
            const std::string name =
                "DumpRd1000/clients:" + std::to_string(clients) + "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(name.c_str(), [clients](benchmark::State &s) { dumpRound(s, clients); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printDumpSummary()
{
    for (int clients : kClientCounts) {
        const auto &o = results[{true, clients}];
        const auto &b = results[{false, clients}];
        std::vector<double> ratio, cpu;
        qint64 worstLate = 0, lateTicks = 0, bareWorstLate = 0, bareLateTicks = 0;
        for (size_t i = 0; i < std::min(o.size(), b.size()); ++i) {
            ratio.push_back(rate(o[i]) / rate(b[i]));
            cpu.push_back(cpuPerRequest(o[i]) / cpuPerRequest(b[i]));
            worstLate = std::max(worstLate, o[i].worstLateMs);
            lateTicks += o[i].lateTicks;
            bareWorstLate = std::max(bareWorstLate, b[i].worstLateMs);
            bareLateTicks += b[i].lateTicks;
        }
        if (ratio.empty())
            continue;
        std::printf("%2d client(s): median throughput ratio %.2f (target >= 0.90), median CPU per request ratio %.2f "
                    "(target <= 1.30); ticks over one tick late: ours %lld (worst %lld ms late), the machine's own "
                    "under the bare server %lld (worst %lld ms)\n",
                    clients, median(ratio), median(cpu), static_cast<long long>(lateTicks),
                    static_cast<long long>(worstLate), static_cast<long long>(bareLateTicks),
                    static_cast<long long>(bareWorstLate));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerDumpLoads();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printDumpSummary();
    benchmark::Shutdown();
    return 0;
}
