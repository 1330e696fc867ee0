// The reply matching over real parts: plcsim on UDP (Modbus RTU), on TCP and on a pseudo-terminal standing for the
// serial line (Modbus ASCII), the engine, the pump and the channel on their timers as in the program. plcsim answers
// late, twice, with a frame nobody asked for, or not at all. The fake-clock table (engine_replies_test.cpp) pins the
// exact outcomes; here every row pins what load cannot change: no word ever holds another block's value, and once
// replies come in time every word is read again.
//
// Word w of slave s holds (w % 1024) * 64 + the test's generation, so a word stored at another address shows from
// its value alone, and a new generation shows when each word has been read again.
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/LinkPump.h"
#include "plc/reply_blocks_script.h"
#include "support/TestSupport.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "link_support.h"
#include "tools/plcsim_process.h"

#include <QTimer>
#include <array>

using namespace scada;
using namespace scada::test;

namespace {

enum class Transport { Udp, Tcp, Serial };

struct TransportCase {
    const char *name;
    Transport transport;
    int timeOutMs; // the script's
};

void PrintTo(const TransportCase &c, std::ostream *os) { *os << c.name; }

constexpr int kRepStations = 3;
// The words a stray frame of plcsim carries: as many words this far on from those asked for.
constexpr int kRepStrayOffset = 600;

class LinkReplies : public GlobalsFixture, public ::testing::WithParamInterface<TransportCase> {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        const TransportCase &c = GetParam();
        PLCNetCount = kRepStations;
        for (int p = 0; p < kRepStations; ++p)
            PLCNet[size_t(p)].Enabled = p == 0; // the three-station case enables the others
        NetEnabled = true;
        QStringList args = {QStringLiteral("--slaves"), QStringLiteral("1,2,3")};
        args << (c.transport == Transport::Udp   ? QStringList{QStringLiteral("--udp"), QStringLiteral("0")}
                 : c.transport == Transport::Tcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("0")}
                                                 : QStringList{QStringLiteral("--pty")});
        ASSERT_TRUE(sim.start(args)) << sim.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(seed(1));
        if (c.transport == Transport::Serial) {
            UsePort(channel, sim.pty);
            channel.SetTypeConnect(int(LinkType::Com));
        } else {
            channel.SetHostAddr(c.transport == Transport::Udp ? sim.udp : sim.tcp, 127, 0, 0, 1, 0);
            channel.SetTypeConnect(int(c.transport == Transport::Udp ? LinkType::Udp : LinkType::Tcp));
        }
        channel.ConnectChannel();
        ASSERT_TRUE(waitForSim([&] { return pump.linkUp(); })) << channel.log().join('\n').toStdString();
        // Requests counted by slave on their way out.
        ProtocolEngineHooks hooks = engine.hooks();
        hooks.sendFrame = [this, send = hooks.sendFrame](const QByteArray &frame, bool ascii) {
            const int slave = (ascii ? frame.mid(1, 2) : frame.left(2)).toInt(nullptr, 16);
            if (slave >= 1 && slave <= kRepStations)
                ++requests[size_t(slave - 1)];
            send(frame, ascii);
        };
        engine.setHooks(std::move(hooks));
        engine.setScript(ProtocolScript::fromText(
            ReplyBlocksScript(kRepStations, c.timeOutMs, c.transport != Transport::Udp)));
    }
    // The exchange starts, as in the program: the script in cycle and turbo mode, the timers running; the first
    // generation is read.
    void start()
    {
        engine.applyModes(false, true, true, 50);
        engine.startCycleTurbo();
        QObject::connect(&engineTimer, &QTimer::timeout, [this] {
            engine.tickStep();
            engine.tickTimeOut();
            engine.tickSpeed();
            countWrongWords();
        });
        QObject::connect(&pumpTimer, &QTimer::timeout, [this] { pump.tickPump(); });
        QObject::connect(&indicationTimer, &QTimer::timeout, [this] { channel.tickIndication(); });
        engineTimer.start(ProtocolEngine::kTickMs);
        pumpTimer.start(LinkPump::kPumpMs);
        indicationTimer.start(ConnectCore::kIndicationMs);
        ASSERT_TRUE(waitForSim([&] { return current(0, 1); }));
    }
    void TearDown() override
    {
        engineTimer.stop();
        pumpTimer.stop();
        indicationTimer.stop();
        channel.DisConnectAll();
        GlobalsFixture::TearDown();
    }

    int timeOut() const { return GetParam().timeOutMs; }

    // Every word of every slave, and the words a stray frame carries, at generation `gen`.
    void seed(int gen)
    {
        for (int s = 1; s <= kRepStations; ++s)
            for (const int start : kReplyBlockStarts)
                for (const int first : {start, start + kRepStrayOffset})
                    for (int w = first; w < first + kReplyBlockWords; ++w)
                        ASSERT_EQ(sim.command(QStringLiteral("set %1 %2 %3").arg(s).arg(w).arg((w % 1024) * 64 + gen)),
                                  QStringLiteral("ok"));
    }
    // Sets the faults of a row after clearing the earlier ones.
    void faults(std::initializer_list<const char *> commands)
    {
        ASSERT_EQ(sim.command(QStringLiteral("clear")), QStringLiteral("ok"));
        for (const char *c : commands)
            ASSERT_EQ(sim.command(QString::fromLatin1(c)), QStringLiteral("ok")) << c;
    }
    void countWrongWords()
    {
        for (int p = 0; p < kRepStations; ++p)
            for (const int start : kReplyBlockStarts)
                for (int w = start; w < start + kReplyBlockWords; ++w) {
                    const int v = ImageWord(p, w);
                    wrongWords += v != 0 && v / 64 != w % 1024;
                }
    }
    bool current(int station, int gen) const
    {
        for (const int start : kReplyBlockStarts)
            for (int w = start; w < start + kReplyBlockWords; ++w)
                if (ImageWord(station, w) != (w % 1024) * 64 + gen)
                    return false;
        return true;
    }
    // A new generation, read again in full.
    void readAgain(int gen, int station = 0)
    {
        ASSERT_NO_FATAL_FAILURE(seed(gen));
        ASSERT_TRUE(waitForSim([&] { return current(station, gen); })) << "generation " << gen;
    }

    PlcSimProcess sim;
    ProtocolEngine engine;
    ConnectCore channel;
    LinkPump pump{engine, channel};
    QTimer engineTimer, pumpTimer, indicationTimer;
    int wrongWords = 0;
    std::array<int, kRepStations> requests{};
};

} // namespace

// Replies 5.9 time-outs late for six requests, then at once: the late ones are discarded, none is stored at another
// block's addresses, and every word is read again.
TEST_P(LinkReplies, LateForAWhileThenInTime)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const uint64_t late = engine.lateRepliesDiscarded();
    ASSERT_NO_FATAL_FAILURE(faults({}));
    ASSERT_EQ(sim.command(QStringLiteral("fault delay 6 %1").arg(timeOut() * 59 / 10)), QStringLiteral("ok"));
    ASSERT_TRUE(waitForSim([&] { return engine.lateRepliesDiscarded() >= late + 6; }));
    EXPECT_GE(engine.longestDelayMs(0), timeOut() * 59 / 10);
    ASSERT_NO_FATAL_FAILURE(readAgain(2));
    EXPECT_EQ(wrongWords, 0);
}

// Replies at 0.9 of the time-out, throughout: taken, as they come.
TEST_P(LinkReplies, CloseToTheTimeOut)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(faults({}));
    ASSERT_EQ(sim.command(QStringLiteral("fault delay * %1").arg(timeOut() * 9 / 10)), QStringLiteral("ok"));
    ASSERT_NO_FATAL_FAILURE(readAgain(2));
    ASSERT_NO_FATAL_FAILURE(readAgain(3));
    EXPECT_EQ(wrongWords, 0);
}

// A station that answered at once starts to answer 0.2 time-outs late and to send each reply again 60 ms after
// it; then each reply and its copy come in one datagram (one write): the copies are discarded, never stored.
TEST_P(LinkReplies, Copies)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QByteArray late = QByteArray::number(timeOut() / 5);
    const struct {
        const char *name;
        std::vector<QByteArray> faults;
    } rows[] = {
        {"a copy 60 ms later", {"fault delay * " + late, "fault copy * 60"}},
        {"a copy in the same datagram", {"fault copy *"}},
    };
    int gen = 2;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(sim.command(QStringLiteral("clear")), QStringLiteral("ok"));
        for (const QByteArray &f : r.faults)
            ASSERT_EQ(sim.command(QString::fromLatin1(f)), QStringLiteral("ok"));
        const uint64_t stray = engine.strayTextDiscarded();
        ASSERT_NO_FATAL_FAILURE(readAgain(gen++));
        ASSERT_NO_FATAL_FAILURE(readAgain(gen++));
        EXPECT_GT(engine.strayTextDiscarded(), stray);
        EXPECT_EQ(wrongWords, 0);
    }
}

// Replies 0.2 time-outs late, each followed 30 ms later by a frame nobody asked for (the reply to the same request
// 600 words on), from the start: discarded, never stored.
TEST_P(LinkReplies, StrayFrames)
{
    ASSERT_EQ(sim.command(QStringLiteral("fault delay * %1").arg(timeOut() / 5)), QStringLiteral("ok"));
    ASSERT_EQ(sim.command(QStringLiteral("fault stray * 30")), QStringLiteral("ok"));
    ASSERT_NO_FATAL_FAILURE(start());
    const uint64_t stray = engine.strayTextDiscarded();
    ASSERT_NO_FATAL_FAILURE(readAgain(2));
    ASSERT_NO_FATAL_FAILURE(readAgain(3));
    EXPECT_GT(engine.strayTextDiscarded(), stray);
    EXPECT_EQ(wrongWords, 0);
}

// Three stations, the third silent: it costs its time-out per cycle and no more, so the live ones read their three
// blocks each cycle (counted against the silent one's requests, which load cannot skew).
TEST_P(LinkReplies, ThreeStationsOneSilent)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(sim.command(QStringLiteral("silent 3 on")), QStringLiteral("ok"));
    PLCNet[1].Enabled = PLCNet[2].Enabled = true;
    ASSERT_TRUE(waitForSim([&] { return current(1, 1); }));
    const std::array<int, kRepStations> before = requests;
    const uint32_t good0 = PLCNet[0].AnswerCount, good1 = PLCNet[1].AnswerCount;
    ASSERT_TRUE(waitForSim([&] { return requests[2] >= before[2] + 6; }));
    const int silentRequests = requests[2] - before[2];
    EXPECT_GE(int(PLCNet[0].AnswerCount - good0), 2 * silentRequests);
    EXPECT_GE(int(PLCNet[1].AnswerCount - good1), 2 * silentRequests);
    EXPECT_EQ(engine.longestDelayMs(2), 0) << "a silent station is not late";
    ASSERT_NO_FATAL_FAILURE(readAgain(2, 0));
    ASSERT_NO_FATAL_FAILURE(readAgain(3, 1));
    EXPECT_EQ(PLCNet[2].AnswerCount, 0u);
    EXPECT_EQ(wrongWords, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkReplies,
                         ::testing::Values(TransportCase{"RtuOverUdp", Transport::Udp, 500},
                                           TransportCase{"AsciiOverTcp", Transport::Tcp, 500},
                                           TransportCase{"AsciiOverASerialLine", Transport::Serial, 1000}),
                         [](const ::testing::TestParamInfo<TransportCase> &i) { return std::string(i.param.name); });
