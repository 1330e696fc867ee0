// The archive client against archives written by the program's own writer in the default site's layout (event
// area at word 1000: 1010 words a snapshot, 32 snapshots a block file), at 10 s.
//
// Local route:
//   - a day of one channel at 10 s loaded into the table and the plot (target: under 300 ms);
//   - a week of twelve channels at 10 s, the client against the same archive requests sent straight to the
//     interpreter (target: the client within 1.5 times the queries alone).
// The client's ticks run back to back in the first cases; the "_EventLoop" cases run them from a QTimer at the
// client's own interval in an event loop, as the archive page does (wall time of the whole load). The counter
// "ticks" is the number of ticks; "paced_s" what the same load would take at the 100 ms pace of the remote route.
// Arg = block size (points a request).
//
// Remote route: a week of twelve channels at the default block size (200 points) from a command server on
// loopback, at 1 min (Arg 60: 612 requests) and at the 7-day preset's 10 min (Arg 600: 72 requests). The client,
// run as the archive page runs it (its timer at its interval, an event loop), over a link that is one TCP
// connection to the server and carries each request as the example remote station's TransBuffer procedure does,
// against the same ARCCH lines sent back to back over a bare socket (target: the client within 2 times the bare
// queries). The PLC link of a real remote station adds its own pace (the script's poll cycle, the link pump), which
// is the link's, not the client's.
#include "plc/manager/PlcArcLink.h"
#include "monitor/archive/ArcClient.h"
#include "monitor/archive/ArcPlot.h"
#include "monitor/archive/ArcTableModel.h"
#include "platform/Clock.h"
#include "platform/plot/PlotModel.h"
#include "plc/archive/DataArchive.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/engine/ProtocolScript.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/LinkPump.h"
#include "plc/server/ClientList.h"
#include "plc/server/CommandServer.h"
#include "plc/server/ServerLog.h"
#include "plc/server/TranslatorWiring.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>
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
    EngineInterpreter interpreter{translator, engine};
    PlcArcLink link{interpreter};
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

// ---- Remote route -------------------------------------------------------------------------------------------

constexpr int kRemoteDays = 7;
const QByteArray kRemoteClient = "MONITOR1";

// The link of the remote route reduced to one TCP connection to a command server: a queued "CallST TransBuffer "
// line leaves as the client name, ".", the request and CR LF, and the answer line (it ends with "|") lands in the
// reply field, as the example remote station's TransBuffer procedure sends and receives them.
class SocketArcLink final : public ArcLink {
public:
    explicit SocketArcLink(quint16 port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        if (socket_.waitForConnected(5000))
            while (!socket_.canReadLine() && socket_.waitForReadyRead(5000)) {
            }
        socket_.readLine(); // greeting
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { take(); });
    }
    QByteArray translate(const QByteArray &, ArcListing *) override { return {}; }
    bool queueLine(const QByteArray &line) override
    {
        const QByteArray prefix = ArcRequester::kRemotePrefix;
        if (!line.startsWith(prefix))
            return false;
        socket_.write(kRemoteClient + '.' + line.mid(prefix.size()) + "\r\n");
        return true;
    }
    QByteArray transReply() const override { return reply_; }
    void clearTransReply() override { reply_.clear(); }
    QString firstClient() const override { return QString::fromLatin1(kRemoteClient); }

private:
    void take()
    {
        while (socket_.canReadLine()) {
            const QByteArray line = socket_.readLine().trimmed();
            if (line.endsWith('|')) {
                reply_ = line;
                emit replyArrived();
            }
        }
    }

    QTcpSocket socket_;
    QByteArray reply_;
};

// The week's archive served by a command server on loopback (client MONITOR1). A port is probed and the start
// retried, should another process take it in between.
class RemoteServer {
public:
    explicit RemoteServer(Archive &a) : server_(a.translator)
    {
        server_.setAddress(QStringLiteral("127.0.0.1"));
        for (int attempt = 0; attempt < 10 && !server_.isActive(); ++attempt) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            server_.setPortText(QString::number(probe.serverPort()));
            probe.close();
            server_.ServerStart();
        }
    }
    ~RemoteServer() { server_.ServerStop(); }
    bool ok() const { return server_.isActive(); }
    quint16 port() const { return server_.listeningPort(); }

private:
    CommandServer server_;
};

std::vector<QByteArray> weekRequests(int interval)
{
    const ArcPlan plan = MakeArcPlan(ArcSeconds(kStart), ArcSeconds(kStart) + kRemoteDays * 86400, interval,
                                     ArcClient::kDefaultBlockSize);
    std::vector<QByteArray> out;
    for (const TChenRec &c : twelve())
        for (int b = 0; b < plan.blockCount; ++b)
            out.push_back(ArcBlockRequest{0, c.Word, interval, plan.blockStart(b), plan.blockEnd(b), false}.text());
    return out;
}

// The week's requests sent back to back over one socket, each as soon as the answer before it has come; the event
// loop runs meanwhile, as it does for the client. Returns the answers that came.
int bareQueries(quint16 port, const std::vector<QByteArray> &requests)
{
    std::atomic<int> answered{0};
    QEventLoop loop;
    std::thread t([&] {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(5000)) {
            while (!s.canReadLine() && s.waitForReadyRead(5000)) {
            }
            s.readLine(); // greeting
            for (const QByteArray &r : requests) {
                s.write(kRemoteClient + '.' + r + "\r\n");
                while (!s.canReadLine())
                    if (!s.waitForReadyRead(5000))
                        break;
                if (s.readLine().trimmed().endsWith('|'))
                    answered.fetch_add(1);
            }
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    t.join();
    return answered.load();
}

// The week's archive and its server; nothing (the benchmark skipped) when the server did not start.
std::unique_ptr<RemoteServer> weekServer(benchmark::State &state)
{
    auto server = std::make_unique<RemoteServer>(archive(kRemoteDays));
    if (server->ok())
        return server;
    state.SkipWithError("the command server did not start");
    return nullptr;
}

// Arg = the interval between points: 1 min, and the 7-day preset's 10 min.
void remoteIntervals(benchmark::internal::Benchmark *b)
{
    b->Arg(60)->Arg(600)->ArgNames({"interval"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ArcWeek_TwelveChannels_Remote_BareQueries(benchmark::State &state)
{
    const auto server = weekServer(state);
    if (!server)
        return;
    const std::vector<QByteArray> requests = weekRequests(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (bareQueries(server->port(), requests) != static_cast<int>(requests.size()))
            state.SkipWithError("a request was not answered");
    state.counters["requests"] = static_cast<double>(requests.size());
}
BENCHMARK(BM_ArcWeek_TwelveChannels_Remote_BareQueries)->Apply(remoteIntervals);

void BM_ArcWeek_TwelveChannels_Remote_Client(benchmark::State &state)
{
    const auto server = weekServer(state);
    if (!server)
        return;
    const int interval = static_cast<int>(state.range(0));
    int ticks = 0;
    for (auto _ : state) {
        SocketArcLink link(server->port());
        ArcClient client(link);
        client.setRoute(ArcRoute::Remote);
        client.setChannels(twelve());
        client.setPeriod(ArcSeconds(kStart), ArcSeconds(kStart) + kRemoteDays * 86400, interval);
        QEventLoop loop;
        QTimer timer;
        ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            client.tick();
            ++ticks;
            timer.setInterval(client.timerIntervalMs());
        });
        QObject::connect(&client, &ArcClient::timerSwitched, &loop, [&](bool on) {
            if (!on)
                loop.quit();
        });
        client.startLoadJob();
        timer.start(client.timerIntervalMs());
        loop.exec();
        if (client.table()->filled(11) != kRemoteDays * 86400 / interval || !client.view().LabErrARC.isEmpty())
            state.SkipWithError("the week was not loaded whole");
    }
    state.counters["ticks"] = ticks;
    state.counters["requests"] = static_cast<double>(weekRequests(interval).size());
}
BENCHMARK(BM_ArcWeek_TwelveChannels_Remote_Client)->Apply(remoteIntervals);

// The same load over the remote workstation's own PLC link, as the example remote station runs it: the client's
// requests queued to a protocol engine on the example's script (REMOTE.PRT, which also polls the other
// workstation's station words between requests), carried by the link pump and a TCP link channel to the command
// server, the answers taken from the reply field. The engine, the pump and the channel's indication run on their
// timers, as in the program. The link's pace is in this figure: against _Client, what the link adds per request.
void BM_ArcWeek_TwelveChannels_Remote_OverTheLink(benchmark::State &state)
{
    const auto server = weekServer(state);
    if (!server)
        return;
    QFile f(QStringLiteral(SCADA_SOURCE_DIR "/site/examples/remote-archive/System/Project/REMOTE.PRT"));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no REMOTE.PRT");
        return;
    }
    const QByteArray script = f.readAll();
    const int interval = static_cast<int>(state.range(0));
    PLCNet[0].Enabled = true; // the script polls the station's words between requests
    for (auto _ : state) {
        ClientList clients;
        clients.append(QStringLiteral("MONITOR1"), true);
        ServerLog log;
        Translator translator{clients, log};
        ProtocolEngine engine;
        EngineInterpreter interpreter{translator, engine};
        PlcArcLink link{interpreter};
        ConnectCore channel;
        LinkPump pump{engine, channel};
        channel.SetHostAddr(server->port(), 127, 0, 0, 1, 0);
        channel.SetTypeConnect(int(LinkType::Tcp));
        channel.ConnectChannel();
        QEventLoop wait;
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        QObject::connect(&channel, &ConnectCore::stateChanged, &wait, [&] {
            if (pump.linkUp())
                wait.quit();
        });
        wait.exec();
        if (!pump.linkUp()) {
            state.SkipWithError("the link did not come up");
            return;
        }
        engine.setScript(ProtocolScript::fromText(script));
        engine.applyModes(false, true, true, 50);
        engine.startCycleTurbo();
        QTimer engineTimer, pumpTimer, indicationTimer;
        QObject::connect(&engineTimer, &QTimer::timeout, [&] {
            engine.tickStep();
            engine.tickTimeOut();
            engine.tickSpeed();
        });
        QObject::connect(&pumpTimer, &QTimer::timeout, [&] { pump.tickPump(); });
        QObject::connect(&indicationTimer, &QTimer::timeout, [&] { channel.tickIndication(); });
        engineTimer.start(ProtocolEngine::kTickMs);
        pumpTimer.start(LinkPump::kPumpMs);
        indicationTimer.start(ConnectCore::kIndicationMs);

        ArcClient client(link);
        client.setRoute(ArcRoute::Remote);
        client.setChannels(twelve());
        client.setPeriod(ArcSeconds(kStart), ArcSeconds(kStart) + kRemoteDays * 86400, interval);
        QEventLoop loop;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            client.tick();
            timer.setInterval(client.timerIntervalMs());
        });
        QObject::connect(&client, &ArcClient::timerSwitched, &loop, [&](bool on) {
            if (!on)
                loop.quit();
        });
        client.startLoadJob();
        timer.start(client.timerIntervalMs());
        loop.exec();
        if (client.table()->filled(11) != kRemoteDays * 86400 / interval || !client.view().LabErrARC.isEmpty())
            state.SkipWithError("the week was not loaded whole");
        channel.DisConnectAll();
    }
    state.counters["requests"] = static_cast<double>(weekRequests(interval).size());
}
BENCHMARK(BM_ArcWeek_TwelveChannels_Remote_OverTheLink)->Apply(remoteIntervals)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
