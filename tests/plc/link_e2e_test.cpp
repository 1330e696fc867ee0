// The whole exchange over real parts: the sample scripts run by the engine, through the link pump and the link
// channel, against plcsim over UDP (Modbus RTU), TCP and a pseudo-terminal (Modbus ASCII). The program's timers
// run on the event loop as in the program; faults are injected by plcsim.
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/ExchangeTrace.h"
#include "plc/link/LinkPump.h"
#include "plc/link/ModemCore.h"
#include "platform/Clock.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "link_support.h"
#include "plc/link_probe.h"
#include "tools/plcsim_process.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace scada;
using namespace scada::test;

namespace {

class LinkOverPlcSim : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // Stations 0 and 1 are slaves 1 and 2; station 2 is configured but the script never polls it.
        PLCNetCount = 3;
        for (int p = 0; p < 3; ++p) {
            TRecordNet &s = PLCNet[size_t(p)];
            s.Enabled = true;
            s.NetAddr = 1;
            s.Node = p + 1;
            s.SetWordDump = QStringLiteral("SetWordDump");
            s.SetBitDump = QStringLiteral("SetBitDump");
        }
        NetEnabled = true;
        trace.setWindowShown(true);
        trace.setRecordChecked(true);
        trace.admit(ExchangeTrace::StX, false); // the frame builder's lines are not needed here
    }
    void TearDown() override
    {
        engineTimer.stop();
        pumpTimer.stop();
        indicationTimer.stop();
        channel.DisConnectAll();
        GlobalsFixture::TearDown();
    }

    void startSim(const QStringList &args)
    {
        ASSERT_TRUE(sim.start(args)) << sim.error().toStdString();
        ASSERT_TRUE(sim.seedSampleWords());
    }

    // The sample script in turbo mode (KMULT 50), with the engine, pump and indication timers of the program.
    void run(const char *script)
    {
        QString msg;
        ASSERT_TRUE(engine.loadScriptFile(sourcePath(QStringLiteral("resources/protocols/") + QLatin1String(script)),
                                          msg))
            << msg.toStdString();
        engine.setKMult(50);
        engine.setCycleMode(true);
        engine.reset();
        engine.start();
        engine.setTurbo(true);
        QObject::connect(&engineTimer, &QTimer::timeout, [this] {
            tickEngine();
            for (int p = 0; p < 3; ++p) {
                const TRecordNet &s = PLCNet[size_t(p)];
                statuses[p].insert(s.Status);
                if (p < 2 && s.AnswerCount > 0 && ImageWord(p, 0) == (p == 0 ? 222 : 111))
                    crossed = true; // a reply stored into the other station's image
            }
        });
        QObject::connect(&pumpTimer, &QTimer::timeout, [this] { pump.tickPump(); });
        QObject::connect(&indicationTimer, &QTimer::timeout, [this] { channel.tickIndication(); });
        engineTimer.start(ProtocolEngine::kTickMs);
        pumpTimer.start(LinkPump::kPumpMs);
        indicationTimer.start(ConnectCore::kIndicationMs);
    }

    // The engine's tick. The reply time-out counts ticks, which a busy machine delays: the time-out tick runs once
    // for every period that passed, so that a reply the tests make late is late however loaded the machine is.
    void tickEngine()
    {
        if (!engineClock.isValid())
            engineClock.start();
        engine.tickStep();
        const int64_t due = engineClock.elapsed() / ProtocolEngine::kTickMs;
        do
            engine.tickTimeOut();
        while (++engineTicks < due);
        engine.tickSpeed();
    }

    // Both stations polled; the station flags move as the exchange goes.
    void polls()
    {
        EXPECT_EQ(PLCNet[0].LinkOK, 0);
        EXPECT_EQ(PLCNet[0].AnswerCount, 0u);
        ASSERT_TRUE(waitForSim([&] { return ImageWord(0, 499) == 4990 && ImageWord(1, 124) == 1240; }));
        EXPECT_EQ(ImageWord(0, 0), 111);
        EXPECT_EQ(ImageWord(1, 0), 222);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(PLCNet[size_t(p)].LinkOK, 1) << p;
            EXPECT_GT(PLCNet[size_t(p)].AnswerCount, 0u) << p;
            EXPECT_TRUE(PLCNet[size_t(p)].DataReady) << p;
            EXPECT_TRUE(PLCNet[size_t(p)].Status.isEmpty()) << p;
        }
    }

    // A word and a bit written through ListComand, the pump and the engine's queue, and read back by the poll.
    void writes()
    {
        SetWordPLC(0, 300, 0xBEEF);
        SetBitPLC(1, 50, 3);
        ASSERT_TRUE(waitForSim([&] { return ImageWord(0, 300) == 0xBEEF && ImageWord(1, 50) == 8; }));
        EXPECT_EQ(sim.command(QStringLiteral("get 1 300")), QStringLiteral("value 48879"));
        EXPECT_EQ(sim.command(QStringLiteral("get 2 50")), QStringLiteral("value 8"));
        ClrBitPLC(1, 50, 3);
        ASSERT_TRUE(waitForSim([&] { return ImageWord(1, 50) == 0; }));
        EXPECT_EQ(sim.command(QStringLiteral("get 2 50")), QStringLiteral("value 0"));
    }

    // Sixty writes queued at once: more than the engine's queue holds. All arrive, in the order queued.
    void sixtyWrites(const QByteArray &writeFrameTag)
    {
        trace.clear();
        constexpr int kWrites = 60;
        for (int i = 0; i < kWrites; ++i)
            SetWordPLC(0, 400 + (i * 7) % 60, uint16_t(1000 + i)); // words out of order, each written once
        ASSERT_EQ(ListComand.Count, kWrites);
        // Polling paused (the script skips disabled stations), so that the writes run back to back.
        PLCNet[0].Enabled = PLCNet[1].Enabled = false;
        const QString last = QStringLiteral("get 1 %1").arg(400 + (59 * 7) % 60);
        ASSERT_TRUE(waitForSim([&] { return ListComand.Count == 0 && engine.DListComandBox().isEmpty() &&
                                     sim.command(last) == QStringLiteral("value 1059"); }));
        PLCNet[0].Enabled = PLCNet[1].Enabled = true;
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(sim.command(QStringLiteral("get 1 %1").arg(400 + (i * 7) % 60)),
                      QStringLiteral("value %1").arg(1000 + i))
                << i;
        // The write frames in the order they left.
        QList<int> order;
        for (const QString &l : trace.lines()) {
            const int at = l.indexOf(QString::fromLatin1(writeFrameTag));
            if (l.startsWith(QLatin1String("  Out:")) && at >= 0)
                order << l.mid(at + writeFrameTag.size() + 4, 4).toInt(nullptr, 16) - 1000;
        }
        ASSERT_EQ(order.size(), kWrites);
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(order[i], i);
    }

    // A fault makes exchanges fail; the station shows `status` for a while, and polling goes on. A fault armed for
    // every reply ("*") stays until the status has shown: a bad reply is judged only when it comes in time, and one
    // that a busy machine takes past the time-out is discarded as late, so the first may well show a time-out only.
    void recoversFrom(const char *fault, const QString &status)
    {
        statuses[0].clear();
        statuses[1].clear();
        const int errors = engine.view().IntOutErrRead;
        ASSERT_EQ(sim.command(QString::fromLatin1(fault)), QStringLiteral("ok"));
        ASSERT_TRUE(waitForSim([&] { return engine.view().IntOutErrRead > errors; }));
        if (!status.isEmpty()) {
            ASSERT_TRUE(waitForSim([&] { return statuses[0].contains(status) || statuses[1].contains(status); }));
        }
        ASSERT_EQ(sim.command(QStringLiteral("clear")), QStringLiteral("ok"));
        const int value = ImageWord(0, 0) + 1;
        EXPECT_EQ(sim.command(QStringLiteral("set 1 0 %1").arg(value)), QStringLiteral("ok"));
        ASSERT_TRUE(waitForSim([&] { return ImageWord(0, 0) == value; }));
        ASSERT_TRUE(waitForSim([&] { return PLCNet[0].Status.isEmpty() && PLCNet[1].Status.isEmpty(); }));
    }

    void connectSockets(LinkType type, quint16 port)
    {
        channel.SetHostAddr(port, 127, 0, 0, 1, 0);
        channel.SetTypeConnect(int(type));
        PlcTypeConnect = int(type);
        channel.ConnectChannel();
        ASSERT_FALSE(channel.view().LabelErrAddr);
        ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); }));
    }

    PlcSimProcess sim;
    ProtocolEngine engine;
    ConnectCore channel;
    ExchangeTrace trace;
    LinkPump pump{engine, channel, &trace};
    QTimer engineTimer, pumpTimer, indicationTimer;
    QElapsedTimer engineClock;
    int64_t engineTicks = 0;
    QSet<QString> statuses[3];
    bool crossed = false;
};

} // namespace

TEST_F(LinkOverPlcSim, RtuOverUdp)
{
    startSim({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"), QStringLiteral("1,2")});
    ASSERT_NO_FATAL_FAILURE(connectSockets(LinkType::Udp, sim.udp));
    run("ModbusRTU_UDP.prt");
    ASSERT_NO_FATAL_FAILURE(polls());
    ASSERT_NO_FATAL_FAILURE(writes());
    ASSERT_NO_FATAL_FAILURE(sixtyWrites("0106")); // slave 01, function 06

    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault drop", QStringLiteral("TimeOut")));
    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault badsum *", QStringLiteral("Данные с ошибкой")));
    // A reply later than the time-out (500 ms) reaches the engine while it waits for another request's reply. Well
    // later, since the time-out counts engine ticks, which a busy machine stretches; it is discarded, and the next
    // request leaves only after it.
    ASSERT_EQ(sim.command(QStringLiteral("set 2 0 222")), QStringLiteral("ok"));
    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault delay 1 950", QString()));
    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault delay 1 950", QString()));
    EXPECT_FALSE(crossed) << "a late reply was stored as the next request's data";
    const uint64_t foreign = channel.counters().foreignDatagrams;
    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault otherport", QStringLiteral("TimeOut")));
    EXPECT_GT(channel.counters().foreignDatagrams, foreign);

    EXPECT_EQ(PLCNet[2].LinkOK, 0) << "a station that never answered is not shown as answering";
    EXPECT_EQ(PLCNet[2].AnswerCount, 0u);
    EXPECT_EQ(pump.counters().framesNotSent, 0u);
}

TEST_F(LinkOverPlcSim, AsciiOverTcpComesBackAfterARestart)
{
    // plcsim comes back on the same port: kept from every other socket meanwhile, plcsim's listener reusing it.
    const ReservedPort reserved;
    ASSERT_NE(reserved.port(), 0);
    const QString port = QString::number(reserved.port());
    startSim({QStringLiteral("--tcp"), port, QStringLiteral("--slaves"), QStringLiteral("1,2")});
    ASSERT_NO_FATAL_FAILURE(connectSockets(LinkType::Tcp, sim.tcp));
    run("ModbusASCII.prt");
    ASSERT_NO_FATAL_FAILURE(polls());
    EXPECT_TRUE(engine.view().CheckBoxASCII);
    ASSERT_NO_FATAL_FAILURE(writes());
    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault badsum *", QStringLiteral("Данные с ошибкой")));
    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault drop", QStringLiteral("TimeOut")));

    // plcsim restarts on the same port: the link drops, and one reconnection tick brings it back.
    pump.setTimerSetConnect(true);
    sim.stop();
    ASSERT_TRUE(waitForSim([&] { return !channel.tcpConnected() && !pump.linkUp(); }));
    pump.tickReconnect(); // nobody listens: refused, retried at the next tick
    ASSERT_TRUE(waitForSim([&] { return channel.log().last().startsWith(QStringLiteral("Ошибка TCP #")); }));
    EXPECT_FALSE(pump.linkUp());
    startSim({QStringLiteral("--tcp"), port, QStringLiteral("--slaves"), QStringLiteral("1,2")});
    ASSERT_EQ(sim.command(QStringLiteral("set 1 0 4321")), QStringLiteral("ok"));
    pump.tickReconnect();
    ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); }));
    ASSERT_TRUE(waitForSim([&] { return ImageWord(0, 0) == 4321; }));
    ASSERT_TRUE(waitForSim([&] { return PLCNet[0].Status.isEmpty() && PLCNet[0].LinkOK == 1; }));
}

TEST_F(LinkOverPlcSim, AsciiOverASerialLine)
{
    startSim({QStringLiteral("--pty"), QStringLiteral("--slaves"), QStringLiteral("1,2")});
    UsePort(channel, sim.pty);
    channel.SetTypeConnect(int(LinkType::Com));
    channel.ConnectChannel();
    ASSERT_TRUE(channel.portOpen()) << channel.log().join('\n').toStdString();
    run("ModbusASCII.prt");
    ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); }));
    ASSERT_NO_FATAL_FAILURE(polls());
    ASSERT_NO_FATAL_FAILURE(writes());
    ASSERT_NO_FATAL_FAILURE(recoversFrom("fault badsum *", QStringLiteral("Данные с ошибкой")));
}

// Late replies over RTU carry no transaction id, and two blocks of equal length have replies of equal length: a
// reply that comes after its time-out must never be stored as the reply to a later request. The late-reply script
// reads two blocks of 20 words, at words 0 and 200, with a time-out of 500 ms. Word w of the slave holds base + w,
// so a block stored at the other's addresses shows as a word whose value minus its address is not a multiple of
// kBaseStep.
class LateReplies : public LinkOverPlcSim {
protected:
    static constexpr int kTimeOutMs = 500; // the script's
    static constexpr int kBlockWords = 20;
    static constexpr int kBlockStarts[] = {0, 200};
    static constexpr int kBaseStep = 1000;
    // A delay well inside the time-out, however a busy machine stretches the engine's ticks.
    static constexpr int kInTimeMs = kTimeOutMs / 2;
    // Good replies within which every word is right once replies come in time: one may still answer a request that
    // left before the words changed, then one of each block, and one to spare. A time-out (a busy machine can take
    // an in-time reply past it) costs at most one good reply more, that of the block before it, so each adds one
    // to the bound and no load can cross it; replies landing one request behind would.
    static constexpr int kRecoveryReplies = 4;

    void SetUp() override
    {
        LinkOverPlcSim::SetUp();
        PLCNetCount = 1;
        startSim({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"), QStringLiteral("1")});
        ASSERT_NO_FATAL_FAILURE(seed(kBaseStep));
        ASSERT_NO_FATAL_FAILURE(connectSockets(LinkType::Udp, sim.udp));
        QString msg;
        ASSERT_TRUE(engine.loadScriptFile(sourcePath(QStringLiteral("tests/plc/fixtures/LateReplies.prt")), msg))
            << msg.toStdString();
        engine.setKMult(50);
        engine.startCycleTurbo();
        QObject::connect(&engineTimer, &QTimer::timeout, [this] {
            tickEngine();
            countWrongWords();
        });
        QObject::connect(&pumpTimer, &QTimer::timeout, [this] { pump.tickPump(); });
        QObject::connect(&indicationTimer, &QTimer::timeout, [this] { channel.tickIndication(); });
        engineTimer.start(ProtocolEngine::kTickMs);
        pumpTimer.start(LinkPump::kPumpMs);
        indicationTimer.start(ConnectCore::kIndicationMs);
        ASSERT_TRUE(waitForSim([&] { return allWordsAre(kBaseStep); }));
    }

    template <typename F>
    static void forEachWord(F &&f)
    {
        for (const int start : kBlockStarts)
            for (int w = start; w < start + kBlockWords; ++w)
                f(w);
    }

    void seed(int base)
    {
        forEachWord([&](int w) {
            ASSERT_EQ(sim.command(QStringLiteral("set 1 %1 %2").arg(w).arg(base + w)), QStringLiteral("ok"));
        });
    }

    // Every reply from now on `ms` late (none: at once).
    void delayReplies(int ms)
    {
        ASSERT_EQ(sim.command(QStringLiteral("clear")), QStringLiteral("ok"));
        if (ms > 0) {
            ASSERT_EQ(sim.command(QStringLiteral("fault delay * %1").arg(ms)), QStringLiteral("ok"));
        }
    }

    // Words that hold another address's value; 0 is a word not read yet.
    void countWrongWords()
    {
        forEachWord([&](int w) {
            const int v = ImageWord(0, w);
            if (v != 0 && (v - w) % kBaseStep != 0)
                ++wrongWords;
        });
    }

    bool allWordsAre(int base) const
    {
        bool all = true;
        forEachWord([&](int w) { all = all && ImageWord(0, w) == base + w; });
        return all;
    }

    uint64_t requestsSent() const { return pump.counters().framesSent; }

    // Waits that span several exchanges with late replies, each up to a few seconds: a bound against a hang that a
    // machine several times oversubscribed stays well within.
    template <typename P>
    static bool waitForExchanges(P pred)
    {
        return QTest::qWaitFor(pred, 120000);
    }

    // Replies come in time again, with the words at a new base: every word is right within kRecoveryReplies.
    void recoversWithRepliesInTime(int base)
    {
        ASSERT_NO_FATAL_FAILURE(seed(base));
        ASSERT_NO_FATAL_FAILURE(delayReplies(kInTimeMs));
        const int goodBefore = engine.view().IntOutNormRead, failedBefore = engine.view().IntOutErrRead;
        ASSERT_TRUE(waitForExchanges([&] { return allWordsAre(base); }));
        EXPECT_LE(engine.view().IntOutNormRead - goodBefore,
                  kRecoveryReplies + engine.view().IntOutErrRead - failedBefore);
        ASSERT_TRUE(waitForSim([&] { return PLCNet[0].LinkOK == 1 && PLCNet[0].Status.isEmpty(); }));
    }

    int wrongWords = 0;
};

TEST_F(LateReplies, NeverLandAtTheWrongAddresses)
{
    // Every reply two time-outs late: far past the time-out, however the ticks are stretched, and far within the
    // hold. The station times out and loses LinkOK; the late replies are discarded.
    const int failed = engine.view().IntOutErrRead;
    const uint64_t discarded = engine.lateRepliesDiscarded();
    ASSERT_NO_FATAL_FAILURE(delayReplies(2 * kTimeOutMs));
    ASSERT_TRUE(waitForExchanges([&] { return engine.view().IntOutErrRead >= failed + 4; }));
    ASSERT_TRUE(waitForSim([&] { return PLCNet[0].LinkOK == 0 && PLCNet[0].Status == QStringLiteral("TimeOut"); }));
    EXPECT_GT(engine.lateRepliesDiscarded(), discarded);
    EXPECT_EQ(wrongWords, 0);

    ASSERT_NO_FATAL_FAILURE(recoversWithRepliesInTime(2 * kBaseStep));
    EXPECT_EQ(wrongWords, 0);

    // Delays at random around the time-out: some replies in time, some late, never a wrong word.
    ASSERT_NO_FATAL_FAILURE(seed(3 * kBaseStep));
    const int good2 = engine.view().IntOutNormRead, failed2 = engine.view().IntOutErrRead;
    ASSERT_EQ(sim.command(QStringLiteral("clear")), QStringLiteral("ok"));
    ASSERT_EQ(sim.command(QStringLiteral("fault delay * %1-%2").arg(kTimeOutMs / 2).arg(kTimeOutMs * 3 / 2)),
              QStringLiteral("ok"));
    ASSERT_TRUE(waitForExchanges([&] {
        return engine.view().IntOutNormRead >= good2 + 4 && engine.view().IntOutErrRead >= failed2 + 4;
    })) << engine.view().IntOutNormRead - good2 << " good, " << engine.view().IntOutErrRead - failed2 << " failed";
    EXPECT_EQ(wrongWords, 0);
    ASSERT_NO_FATAL_FAILURE(recoversWithRepliesInTime(4 * kBaseStep));
    EXPECT_EQ(wrongWords, 0);
}

// Each delay, in tenths of the time-out, for a few requests of both blocks and then replies in time again, on a
// station that has shown no such delay before: no word ever holds the other block's value, and every word is
// right within a few good replies once replies come in time.
class LateReplyDelays : public LateReplies, public ::testing::WithParamInterface<int> {};

TEST_P(LateReplyDelays, NeverPutOneBlockAtTheOthersAddresses)
{
    constexpr uint64_t kRequests = 4;
    const int delayMs = kTimeOutMs * GetParam() / 10;
    ASSERT_NO_FATAL_FAILURE(delayReplies(delayMs));
    const uint64_t sentBefore = requestsSent();
    ASSERT_TRUE(waitForExchanges([&] { return requestsSent() >= sentBefore + kRequests; }));
    EXPECT_EQ(wrongWords, 0);
    ASSERT_NO_FATAL_FAILURE(recoversWithRepliesInTime(2 * kBaseStep));
    EXPECT_EQ(wrongWords, 0) << delayMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(TimeOutTenths, LateReplyDelays, ::testing::Values(0, 9, 10, 11, 15, 20, 25, 30, 40));

// The same exchange over a line modem: the modem simulator on a pseudo-terminal carries the data to plcsim's
// Modbus ASCII port once a dial connects. The modem's ticks run two and a half times faster than in the program, on
// a clock that moves accordingly, so that initialisation, dialling and the hang-up's pauses take little real time;
// no faster, because the simulator answers in real time: a dial sends its number only if the answer to its "AT"
// came within four of its ticks, and a busy machine must not make that window too short.
class LinkOverModem : public LinkOverPlcSim {
protected:
    static constexpr int kFastTickMs = 40; // stands for the modem's 100 ms base tick
    static constexpr int kGuardMs = 150;   // the simulator's escape guard time, under the hang-up's pause

    void SetUp() override
    {
        LinkOverPlcSim::SetUp();
        ASSERT_NO_FATAL_FAILURE(startSim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                                          QStringLiteral("1,2")}));
        ASSERT_TRUE(modemSim.start({QStringLiteral("--peer"), QStringLiteral("127.0.0.1:%1").arg(sim.tcp),
                                    QStringLiteral("--guard-ms"), QString::number(kGuardMs),
                                    QStringLiteral("--connect-ms"), QStringLiteral("50")},
                                   PlcSimProcess::modemProgram()))
            << modemSim.error().toStdString();
        UsePort(channel, modemSim.pty);
        channel.setDialNumber(QStringLiteral("5551234"));
        channel.SetTypeConnect(int(LinkType::LineModem));
        PlcTypeConnect = int(LinkType::LineModem);
        QObject::connect(&modemTimer, &QTimer::timeout, [this] {
            clock.advanceMs(ModemCore::kBaseTickMs);
            channel.tickModem();
            channel.tickIndication();
        });
        modemTimer.start(kFastTickMs);
    }
    void TearDown() override
    {
        modemTimer.stop();
        LinkOverPlcSim::TearDown();
        modemSim.stop();
    }

    bool logHas(const QString &line) const { return channel.log().contains(line); }
    // The channel's modem machines, where a test reads where they stand.
    ModemCore &modem() { return ConnectCoreProbe::modem(channel); }

    FakeClock clock;
    ClockScope scope{clock};
    PlcSimProcess modemSim;
    QTimer modemTimer;
};

TEST_F(LinkOverModem, ExchangesOverADialledConnection)
{
    // Connecting a modem link dials; the dial finds the modem uninitialised and initialises it first.
    channel.ConnectChannel();
    ASSERT_TRUE(channel.portOpen()) << channel.log().join('\n').toStdString();
    ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); })) << channel.log().join('\n').toStdString();
    EXPECT_TRUE(logHas(QStringLiteral(" Модем готов к работе.")));
    EXPECT_TRUE(logHas(QStringLiteral("Набор номера: 5551234")));
    EXPECT_TRUE(logHas(QStringLiteral("Соединение: 5551234")));
    EXPECT_EQ(modemSim.command(QStringLiteral("state")), QStringLiteral("data"));
    run("ModbusASCII.prt");
    ASSERT_NO_FATAL_FAILURE(polls());
    ASSERT_NO_FATAL_FAILURE(writes());
    EXPECT_FALSE(crossed);
}

TEST_F(LinkOverModem, DroppedCarrierTakesTheLinkDownAndARedialBringsItBack)
{
    channel.ConnectChannel();
    run("ModbusASCII.prt");
    ASSERT_TRUE(waitForSim([&] { return pump.linkUp() && ImageWord(0, 499) == 4990; }))
        << channel.log().join('\n').toStdString();

    ASSERT_EQ(modemSim.command(QStringLiteral("drop")), QStringLiteral("ok"));
    // The link is down the moment "NO CARRIER" arrives; the supervision says so at its next tick and hangs up.
    ASSERT_TRUE(waitForSim([&] { return !pump.linkUp() && logHas(QStringLiteral("Соединение разорвано")); }));
    // The modem's words never reach the engine as a reply.
    EXPECT_FALSE(engine.view().EditRX.contains("NO CARRIER"));
    // The hang-up goes out without blocking: "+++", a pause, "ATH"; the modem stays in command mode.
    ASSERT_TRUE(waitForSim([&] { return !modem().hangingUp(); }));
    EXPECT_EQ(modemSim.command(QStringLiteral("state")), QStringLiteral("command"));

    // A busy line first: the dial ends with its message and the link stays down.
    ASSERT_EQ(modemSim.command(QStringLiteral("dial busy")), QStringLiteral("ok"));
    pump.setTimerSetConnect(true);
    pump.tickReconnect();
    ASSERT_TRUE(waitForSim([&] { return logHas(QStringLiteral("Модем занят")) && !modem().busy(); }))
        << channel.log().join('\n').toStdString();
    EXPECT_FALSE(pump.linkUp());

    // The next reconnection attempt redials and the exchange goes on with fresh values.
    ASSERT_EQ(modemSim.command(QStringLiteral("dial connect")), QStringLiteral("ok"));
    ASSERT_EQ(sim.command(QStringLiteral("set 1 0 4321")), QStringLiteral("ok"));
    pump.tickReconnect();
    ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); }));
    ASSERT_TRUE(waitForSim([&] { return ImageWord(0, 0) == 4321; }));
    ASSERT_TRUE(waitForSim([&] { return PLCNet[0].Status.isEmpty() && PLCNet[0].LinkOK == 1; }));
    EXPECT_EQ(modemSim.command(QStringLiteral("stats")).section(QLatin1Char(' '), 2, 3), QStringLiteral("connects 2"));
}

// A dial the modem refuses with BUSY, NO DIALTONE or NO ANSWER ends at once with its message and the hang-up, well
// within the dial's minute, so that the next reconnection can dial again soon; the link stays down meanwhile.
TEST_F(LinkOverModem, RefusedDialsEndAtOnce)
{
    const struct {
        const char *outcome;
        const char *message;
    } cases[] = {
        {"busy", "Модем занят"},
        {"nodialtone", "Нет гудка в линии"},
        {"noanswer", "Нет ответа"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outcome);
        ASSERT_EQ(modemSim.command(QStringLiteral("dial ") + QLatin1String(c.outcome)), QStringLiteral("ok"));
        const int64_t from = clock.monotonicMs();
        channel.ConnectChannel();
        ASSERT_TRUE(waitForSim([&] {
            return logHas(QString::fromUtf8(c.message)) && !modem().busy() && !modem().hangingUp();
        })) << channel.log().join('\n').toStdString();
        // On the modem's clock: the initialisation (first case only), the dial, its refusal and the hang-up's two
        // pauses.
        EXPECT_LT(clock.monotonicMs() - from, ModemCore::kDialLimitTicks * ModemCore::kCallTickMs / 3);
        EXPECT_FALSE(logHas(QStringLiteral("Таймаут (1мин)")));
        EXPECT_FALSE(pump.linkUp());
    }
    ASSERT_EQ(modemSim.command(QStringLiteral("dial connect")), QStringLiteral("ok"));
    channel.ConnectChannel();
    ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); })) << channel.log().join('\n').toStdString();
    EXPECT_EQ(modemSim.command(QStringLiteral("stats")).section(QLatin1Char(' '), 2, 3), QStringLiteral("connects 1"));
}

TEST_F(LinkOverModem, DisconnectHangsUpBeforeClosingThePort)
{
    channel.ConnectChannel();
    ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); })) << channel.log().join('\n').toStdString();
    channel.DisConnectAll();
    EXPECT_FALSE(pump.linkUp());
    EXPECT_TRUE(channel.portOpen()); // still open: "+++" and "ATH" have yet to go out
    ASSERT_TRUE(waitForSim([&] { return !channel.portOpen(); }));
    ASSERT_TRUE(waitForSim([&] { return modemSim.command(QStringLiteral("state")) == QLatin1String("command"); }));
    EXPECT_EQ(modemSim.command(QStringLiteral("stats")).section(QLatin1Char(' '), 4, 5), QStringLiteral("hangups 1"));
}
