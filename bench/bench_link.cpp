// The PLC link end to end against plcsim on loopback: the Modbus RTU over UDP sample script in turbo mode
// (KMULT 50), with the program's timers (engine 10 ms, pump 50 ms, indication 100 ms) running on the event loop.
//
// Received text reaches the engine the moment it arrives and the reply is checked then, so a request and its reply
// take the reply's delay and no tick: the pump's 50 ms, which once bound a script of R requests per cycle to
// 1000 / 50 / R cycles per second, bounds nothing now. Targets: at least twice that old bound with prompt replies;
// with every reply half a time-out late (250 ms), at least 90% of 1000 / 250 / R; the program's CPU time under 2%
// of one core while polling five stations.
//
// BM_PollRtuUdp/stations:2/delay:0: the sample script as it stands (two stations, five requests per cycle).
// BM_PollRtuUdp/stations:5/delay:0: the same script extended to five stations (slaves 1..5, eight requests).
// BM_PollRtuUdp/stations:2/delay:250: every reply 250 ms late (half the script's time-out).
// BM_LateRepliesSite: see below.
// Counters: cycles_per_s, pump_bound_per_s (the old bound), delay_bound_per_s (1000 / delay / R), cpu_ms_per_cycle,
// cpu_pct (of one core, this process only; plcsim runs in its own process).
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/LinkPump.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace scada;

namespace {

constexpr int kRunMs = 6000;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// plcsim next to the benchmarks in the build folder; its UDP port, or 0 when it did not start.
quint16 startSim(QProcess &p)
{
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/plcsim/plcsim"));
    p.setArguments({QStringLiteral("--udp"), QStringLiteral("0")});
    p.start();
    if (!p.waitForStarted(10000))
        return 0;
    quint16 port = 0;
    for (;;) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(10000))
                return 0;
        const QByteArray line = p.readLine().trimmed();
        if (line.startsWith("udp "))
            port = quint16(line.mid(4).toUInt());
        if (line == "ready")
            return port;
    }
}

// The sample script with stations 2..4 (slaves 3..5) polled like station 1.
QByteArray scriptFor(int stations)
{
    QFile f(QStringLiteral(SCADA_SOURCE_DIR "/resources/protocols/ModbusRTU_UDP.prt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = f.readAll();
    QByteArray extra, errors;
    for (int p = 2; p < stations; ++p) {
        const QByteArray n = QByteArray::number(p), slave = QByteArray::number(p + 1).rightJustified(2, '0');
        extra += "P" + n + "=PLC " + n + " NOPLCENABLED GOTO K" + n + " ;\r\n";
        extra += "T" + n + "a=TIMEOUT 500 GOTO E" + n + " ;\r\n";
        extra += "X" + n + "a=TX '" + slave + "' '03' '0000' '007D' MDBCRC ;\r\n";
        extra += "R" + n + "a=RX '" + slave + "' '03' 'FA' MSK$4A 125 MDBCRC ;\r\n";
        extra += "C" + n + "a=BUFTODUMP 0 ;\r\n";
        extra += "K" + n + "=LISTCOMAND ;\r\n";
        errors += "E" + n + "=MESSAGE 'NO ANSWER' GOTO K" + n + " ;\r\n";
    }
    // Polling rows before the loop's jump, error rows after it (a row falls through to the next one).
    text.replace("Loop=GOTO P0 ;", extra + "Loop=GOTO P0 ;\r\n" + errors);
    return text;
}

void BM_PollRtuUdp(benchmark::State &state)
{
    const int stations = int(state.range(0));
    const int delayMs = int(state.range(1));
    const int requestsPerCycle = 4 + (stations - 1);
    QProcess sim;
    const quint16 port = startSim(sim);
    if (port == 0) {
        state.SkipWithError("plcsim did not start");
        return;
    }
    if (delayMs > 0) {
        sim.write("fault delay * " + QByteArray::number(delayMs) + "\n");
        sim.waitForBytesWritten(1000);
    }
    ResetStationTable();
    ClrListComand();
    PLCNetCount = stations;
    for (int p = 0; p < stations; ++p)
        PLCNet[size_t(p)].Enabled = true;
    NetEnabled = true;

    ProtocolEngine engine;
    engine.setScript(ProtocolScript::fromText(scriptFor(stations)));
    scada::ConnectCore channel;
    scada::LinkPump pump(engine, channel);
    channel.SetHostAddr(port, 127, 0, 0, 1, 0);
    channel.SetTypeConnect(int(scada::LinkType::Udp));
    channel.ConnectChannel();
    engine.setKMult(50);
    engine.setCycleMode(true);
    engine.reset();
    engine.start();
    engine.setTurbo(true);

    QTimer engineTimer, pumpTimer, indicationTimer;
    QObject::connect(&engineTimer, &QTimer::timeout, [&] {
        engine.tickStep();
        engine.tickTimeOut();
        engine.tickSpeed();
    });
    QObject::connect(&pumpTimer, &QTimer::timeout, [&] { pump.tickPump(); });
    QObject::connect(&indicationTimer, &QTimer::timeout, [&] { channel.tickIndication(); });
    engineTimer.start(ProtocolEngine::kTickMs);
    pumpTimer.start(scada::LinkPump::kPumpMs);
    indicationTimer.start(scada::ConnectCore::kIndicationMs);

    // Warm up until the last station answers, so that the count starts on a running cycle.
    QElapsedTimer warm;
    warm.start();
    while (PLCNet[size_t(stations - 1)].AnswerCount < 2 && warm.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    double cycles = 0, cpu = 0, wall = 0;
    for (auto _ : state) {
        const uint32_t a0 = PLCNet[size_t(stations - 1)].AnswerCount;
        const int err0 = engine.view().IntOutErrRead;
        const double c0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        loop.exec();
        wall = double(t.nsecsElapsed()) / 1e9;
        cpu = cpuSeconds() - c0;
        cycles = double(PLCNet[size_t(stations - 1)].AnswerCount - a0);
        state.SetIterationTime(wall);
        state.counters["errors"] = engine.view().IntOutErrRead - err0;
    }
    state.counters["cycles_per_s"] = cycles / wall;
    state.counters["pump_bound_per_s"] = 1000.0 / scada::LinkPump::kPumpMs / requestsPerCycle;
    if (delayMs > 0)
        state.counters["delay_bound_per_s"] = 1000.0 / delayMs / requestsPerCycle;
    state.counters["cpu_ms_per_cycle"] = cycles > 0 ? 1000.0 * cpu / cycles : 0;
    state.counters["cpu_pct"] = 100.0 * cpu / wall;
    channel.DisConnectAll();
    sim.write("quit\n");
    if (!sim.waitForFinished(3000))
        sim.kill();
}
BENCHMARK(BM_PollRtuUdp)
    ->Args({2, 0})
    ->Args({5, 0})
    ->Args({2, 250})
    ->ArgNames({"stations", "delay"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The site's own script (five blocks of 125 words, 500 ms time-outs) while every reply comes 700 ms late, then
// 5 s of prompt replies. Slave word w holds w + 1, so a block stored at another address shows.
// Counters: wrong_words (image words that took another address's value), timeouts and good replies while late,
// good_after (replies once prompt again) and wrong_after (words still wrong at the end).
void BM_LateRepliesSite(benchmark::State &state)
{
    constexpr int kLateMs = 20000, kPromptMs = 5000, kDelayMs = 700;
    QProcess sim;
    const quint16 port = startSim(sim);
    QFile f(QStringLiteral(SCADA_SOURCE_DIR "/site/System/Project/NETPROTOCOL.PRT"));
    if (port == 0 || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("plcsim or the site script missing");
        return;
    }
    QList<int> words;
    for (int w = 0; w < 500; ++w)
        words << w;
    for (int w = 1000; w < 1125; ++w)
        words << w;
    auto command = [&](const QByteArray &line) {
        sim.write(line + "\n");
        while (!sim.canReadLine())
            if (!sim.waitForReadyRead(5000))
                return QByteArray();
        return sim.readLine().trimmed();
    };
    for (int w : words)
        command("set 1 " + QByteArray::number(w) + " " + QByteArray::number(w + 1));
    ResetStationTable();
    ClrListComand();
    PLCNetCount = 1;
    PLCNet[0].Enabled = true;
    NetEnabled = true;

    ProtocolEngine engine;
    engine.setScript(ProtocolScript::fromText(f.readAll()));
    scada::ConnectCore channel;
    scada::LinkPump pump(engine, channel);
    channel.SetHostAddr(port, 127, 0, 0, 1, 0);
    channel.SetTypeConnect(int(scada::LinkType::Udp));
    channel.ConnectChannel();
    engine.setKMult(50);
    engine.startCycleTurbo();
    std::vector<uint16_t> last(2000, 0);
    int wrong = 0;
    QTimer engineTimer, pumpTimer, indicationTimer;
    QObject::connect(&engineTimer, &QTimer::timeout, [&] {
        engine.tickStep();
        engine.tickTimeOut();
        engine.tickSpeed();
        for (int w : words) {
            const uint16_t v = ImageWord(0, w);
            if (v != last[size_t(w)] && v != 0 && v != w + 1)
                ++wrong;
            last[size_t(w)] = v;
        }
    });
    QObject::connect(&pumpTimer, &QTimer::timeout, [&] { pump.tickPump(); });
    QObject::connect(&indicationTimer, &QTimer::timeout, [&] { channel.tickIndication(); });
    engineTimer.start(ProtocolEngine::kTickMs);
    pumpTimer.start(scada::LinkPump::kPumpMs);
    indicationTimer.start(scada::ConnectCore::kIndicationMs);
    auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(3000);
    for (auto _ : state) {
        const int good0 = engine.view().IntOutNormRead, err0 = engine.view().IntOutErrRead;
        command("fault delay * " + QByteArray::number(kDelayMs));
        runFor(kLateMs);
        state.counters["wrong_words"] = wrong;
        state.counters["timeouts"] = engine.view().IntOutErrRead - err0;
        state.counters["good_while_late"] = engine.view().IntOutNormRead - good0;
        const int good1 = engine.view().IntOutNormRead;
        command("clear");
        runFor(kPromptMs);
        state.counters["good_after"] = engine.view().IntOutNormRead - good1;
        int stillWrong = 0;
        for (int w : words)
            if (ImageWord(0, w) != w + 1)
                ++stillWrong;
        state.counters["wrong_after"] = stillWrong;
        state.SetIterationTime(double(kLateMs + kPromptMs) / 1000.0);
    }
    channel.DisConnectAll();
    sim.write("quit\n");
    if (!sim.waitForFinished(3000))
        sim.kill();
}
BENCHMARK(BM_LateRepliesSite)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
