// Which request a reply answers, over the engine's fake clock: the site's kind of script (blocks of 20 words at 0,
// 200 and 400 of each station, Modbus RTU, time-out 500 ms) against simulated PLCs whose replies come late, twice,
// with a frame nobody asked for, in two pieces around the time-out, or never. Received text is handed to the engine
// the moment it arrives, as the link pump does; the engine's 10 ms tick runs as in the program.
//
// Every word a simulated PLC serves encodes its own address and the second it was read (the address times 64 plus
// the second modulo 64), so a word stored at another block's address shows from its value alone.
#include "plc/engine_fixture.h"
#include "plc/reply_blocks_script.h"
#include "platform/Codec1251.h"
#include "tags/TextTools.h"

#include <QByteArray>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace scada;
using namespace scada::test;

namespace {

constexpr int kSimTimeOutMs = 500; // the script's time-out
constexpr int kSimBlockWords = kReplyBlockWords;
constexpr const int (&kSimBlockStarts)[3] = kReplyBlockStarts;
constexpr int kSimInTimeMs = 100;
constexpr int kSimTakenWithin = kSimTimeOutMs * 96 / 100; // every reply within this is taken
constexpr int kSimStrayBlock = 600;            // a frame nobody asked for carries this block's words
// The mask of a station's replies in the script.
QByteArray simMask(int slave)
{
    return QByteArray::number(slave).rightJustified(2, '0') + "0328" + QByteArray("---$").repeated(20) + "---}";
}

// What a simulated PLC does with one request.
struct SimAnswer {
    std::optional<int> delayMs;       // when its reply comes; none: never
    std::optional<int> copyAfterMs;   // the reply again, this long after it
    bool copyInOneChunk = false;      // the reply and its copy in one datagram
    std::optional<int> strayAfterMs;  // a reply of another block, this long after the reply
    bool split = false;               // the reply in two halves, a tenth of the time-out either side of its delay
};
SimAnswer replyAfter(int ms)
{
    SimAnswer a;
    a.delayMs = ms;
    return a;
}

// A station's behaviour: its answer to its `n`-th request (from 0), sent `atMs` after the start.
using SimBehaviour = std::function<SimAnswer(int n, int64_t atMs)>;

SimBehaviour steadySim(int delayMs, int untilMs = INT_MAX)
{
    return [=](int, int64_t at) { return replyAfter(at < untilMs ? delayMs : kSimInTimeMs); };
}

// The engine and the simulated PLCs on one fake clock.
class ReplySim {
public:
    ReplySim(std::vector<SimBehaviour> stations) : behave_(std::move(stations))
    {
        ResetStationTable();
        ClrListComand();
        const int n = int(behave_.size());
        PLCNetCount = n;
        for (int p = 0; p < n; ++p)
            PLCNet[size_t(p)].Enabled = true;
        sent_.resize(size_t(n));
        ProtocolEngineHooks hooks;
        hooks.sendFrame = [this](const QByteArray &f, bool) { request(f); };
        hooks.pollReceived = [this] { deliverDue(); };
        hooks.trace = [this](const char *kind, const QByteArray &line) {
            if (line.startsWith(scada::toCp1251(u"  Ответ после тайм-аута отброшен")))
                ++lateTraced;
            else if (line.startsWith(scada::toCp1251(u"  Лишний текст отброшен")))
                ++strayTraced;
            if (qEnvironmentVariableIsSet("SIM_TRACE") && (kind == QByteArray("Err") || kind == QByteArray("TX") || kind == QByteArray("RX")))
                qInfo("%lld %s %s", (long long)nowMs_, kind, scada::fromCp1251(line).toUtf8().constData());
            (void)kind;
        };
        engine.setHooks(std::move(hooks));
        engine.setTraceEnabled(true);
        engine.setScript(ProtocolScript::fromText(ReplyBlocksScript(n, kSimTimeOutMs, false)));
        engine.applyModes(false, true, true, 50);
        engine.startCycleTurbo();
    }

    // Runs the program's 10 ms tick and the PLCs until `ms` after the start.
    void runUntil(int64_t ms)
    {
        while (nowMs_ < ms) {
            const int64_t tick = (nowMs_ / ProtocolEngine::kTickMs + 1) * ProtocolEngine::kTickMs;
            int64_t next = std::min(tick, ms);
            if (!due_.empty())
                next = std::min(next, due_.begin()->first.first);
            clock_.advanceMs(next - nowMs_);
            nowMs_ = next;
            deliverDue();
            if (nowMs_ % ProtocolEngine::kTickMs == 0) {
                engine.tickStep();
                engine.tickTimeOut();
                engine.tickSpeed();
                checkWords();
            }
        }
    }

    int64_t nowMs() const { return nowMs_; }
    // Requests to `station` that left between `fromMs` and now, of the block at `start` (-1: any).
    int requests(int station, int64_t fromMs, int start = -1) const
    {
        int n = 0;
        for (const Sent &s : sent_[size_t(station)])
            n += s.atMs >= fromMs && (start < 0 || s.start == start);
        return n;
    }
    // The words of `station` that do not hold a value read within the last `seconds`.
    int staleWords(int station, int seconds) const
    {
        int n = 0;
        for (const int start : kSimBlockStarts)
            for (int w = start; w < start + kSimBlockWords; ++w) {
                const int v = ImageWord(station, w);
                const int age = int((nowMs_ / 1000 - (v & 63) + 64) % 64);
                n += v == 0 || age > seconds;
            }
        return n;
    }
    // Gaps between a request that timed out and the next one to the same station, both left in [fromMs, toMs).
    std::vector<int64_t> gapsAfterTimeOuts(int station, int64_t fromMs, int64_t toMs) const
    {
        std::vector<int64_t> gaps;
        const auto &s = sent_[size_t(station)];
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i].atMs >= fromMs && s[i + 1].atMs < toMs && !s[i].taken)
                gaps.push_back(s[i + 1].atMs - s[i].atMs);
        return gaps;
    }

    ProtocolEngine engine;
    int wrongWords = 0;      // observations of a word holding another address's value
    int inTimeNotTaken = 0;  // replies within kSimTakenWithin of a request to a station that owed nothing, not taken
    int quickerNotTaken = 0; // the same, from a station much quicker than it had been (taken for a copy)
    int maxLateMs = 0;       // the longest late delay the engine learned of station 0
    int lateTraced = 0, strayTraced = 0;

private:
    struct Sent {
        int64_t atMs;
        int start;
        bool clean;  // its station owed nothing and was not in doubt when it left
        int earliestMs; // replies sooner than this after it left cannot be told from a copy or a stray frame
        bool taken = false;
    };

    void request(const QByteArray &frame)
    {
        const int slave = frame.mid(0, 2).toInt(nullptr, 16);
        const int start = frame.mid(4, 4).toInt(nullptr, 16);
        const int p = slave - 1;
        ASSERT_TRUE(p >= 0 && p < int(behave_.size())) << frame.constData();
        auto &list = sent_[size_t(p)];
        const int n = int(list.size());
        const ReplyMatcher &replies = ProtocolEngineProbe::replies(engine);
        list.push_back({nowMs_, start, replies.owed(p) == 0 && !replies.inDoubt(p), replies.earliestMs(p, simMask(slave))});
        const SimAnswer a = behave_[size_t(p)](n, nowMs_);
        if (!a.delayMs)
            return;
        const QByteArray reply = replyOf(slave, start);
        const int64_t at = nowMs_ + *a.delayMs;
        if (a.split) {
            const int half = int(reply.size() / 2);
            schedule(at - kSimTimeOutMs / 10, reply.left(half), -1, 0);
            schedule(at + kSimTimeOutMs / 10, reply.mid(half), -1, 0);
        } else {
            schedule(at, a.copyInOneChunk ? reply + reply : reply, *a.delayMs <= kSimTakenWithin ? p : -1, n);
        }
        if (a.copyAfterMs)
            schedule(at + *a.copyAfterMs, reply, -1, 0);
        if (a.strayAfterMs)
            schedule(at + *a.strayAfterMs, replyOf(slave, kSimStrayBlock), -1, 0);
    }

    QByteArray replyOf(int slave, int start) const
    {
        QByteArray body = QByteArray::number(slave, 16).toUpper().rightJustified(2, '0') + "0328";
        for (int w = start; w < start + kSimBlockWords; ++w) {
            const int v = ((w % 1024) << 6) | int(nowMs_ / 1000 % 64);
            body += QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
        }
        return body + QByteArray::number(StrMdbCRC(body), 16).toUpper().rightJustified(4, '0');
    }

    // `station`/`n`: the request whose in-time reply this is (station -1: not one to check).
    void schedule(int64_t at, const QByteArray &text, int station, int n)
    {
        due_.insert({{at, seq_++}, {text, station, n}});
    }

    // Everything due by now, in order: what the link has received by now is read before a request leaves.
    void deliverDue()
    {
        while (!due_.empty() && due_.begin()->first.first <= nowMs_) {
            const Due d = due_.begin()->second;
            due_.erase(due_.begin());
            const int before = engine.view().IntOutNormRead;
            engine.appendReceived(d.text);
            if (d.station >= 0) {
                Sent &s = sent_[size_t(d.station)][size_t(d.n)];
                s.taken = engine.view().IntOutNormRead > before;
                const bool quicker = nowMs_ - s.atMs < s.earliestMs;
                inTimeNotTaken += s.clean && !s.taken && !quicker;
                quickerNotTaken += s.clean && !s.taken && quicker;
            }
            checkWords();
        }
    }

    void checkWords()
    {
        for (int p = 0; p < int(behave_.size()); ++p)
            for (const int start : kSimBlockStarts)
                for (int w = start; w < start + kSimBlockWords; ++w) {
                    const int v = ImageWord(p, w);
                    wrongWords += v != 0 && (v >> 6) != w % 1024;
                }
        maxLateMs = std::max(maxLateMs, engine.longestDelayMs(0));
    }

    struct Due {
        QByteArray text;
        int station;
        int n;
    };
    FakeClock clock_;
    ClockScope scope_{clock_};
    std::vector<SimBehaviour> behave_;
    std::vector<std::vector<Sent>> sent_;
    std::map<std::pair<int64_t, int>, Due> due_;
    int seq_ = 0;
    int64_t nowMs_ = 0;
};

class EngineReplies : public GlobalsFixture {};

} // namespace

// Each delay, in time-outs, steady from a fresh start and then back to replies in time. No word ever holds another
// block's value; every reply within 0.96 time-outs to a station that owed nothing is taken; a station that was late
// is learned to be as late as it was, and gets the hold that covers that; its next request waits for the late reply
// (and a moment's quiet), so that requests never pile up behind it; once replies come in time again, every block is
// read each cycle and every word is current.
TEST_F(EngineReplies, SteadyDelaysThenRepliesInTime)
{
    const struct {
        int hundredths; // the delay in hundredths of the time-out
    } rows[] = {{50}, {90}, {96}, {100}, {110}, {200}, {540}, {590}, {630}, {900}, {1300}, {2000}};
    for (const auto &r : rows) {
        const int delay = kSimTimeOutMs * r.hundredths / 100;
        SCOPED_TRACE(testing::Message() << delay << " ms");
        const int lateUntil = 30000 + 3 * delay;
        ReplySim sim({steadySim(delay, lateUntil)});
        sim.runUntil(lateUntil + 30000);
        EXPECT_EQ(sim.wrongWords, 0);
        EXPECT_EQ(sim.inTimeNotTaken, 0);
        // From replies at 0.5 to 1.0 time-outs to 100 ms: the first quick one cannot be told from a copy.
        const bool quicker = delay <= kSimTimeOutMs && kSimInTimeMs * ReplyMatcher::kEarlyWhole < delay * ReplyMatcher::kEarlyPart;
        EXPECT_EQ(sim.quickerNotTaken, quicker ? 1 : 0);
        const bool late = delay > kSimTimeOutMs;
        EXPECT_EQ(sim.maxLateMs, late ? delay : 0);
        EXPECT_EQ(ReplyMatcher::holdMsFor(sim.maxLateMs), late ? delay * 3 / 2 + ReplyMatcher::kHoldSlackMs : 0);
        if (late) {
            // Once the delay is known, the next request leaves when the late reply and the quiet after it are over.
            const auto gaps = sim.gapsAfterTimeOuts(0, 3 * delay, lateUntil);
            ASSERT_FALSE(gaps.empty());
            for (const int64_t g : gaps) {
                EXPECT_GE(g, delay + ReplyMatcher::kLateQuietMs) << g;
                EXPECT_LE(g, delay + ReplyMatcher::kLateQuietMs + ProtocolEngine::kTickMs) << g;
            }
            EXPECT_GT(sim.lateTraced, 0);
        }
        // The last 10 s: a cycle reads every block, in 3 requests.
        const int64_t from = sim.nowMs() - 10000;
        const int cycles = sim.requests(0, from, 0);
        EXPECT_GT(cycles, 20);
        EXPECT_LE(std::abs(sim.requests(0, from) - 3 * cycles), 3);
        EXPECT_EQ(sim.staleWords(0, 2), 0);
        EXPECT_FALSE(ProtocolEngineProbe::replies(sim.engine).inDoubt(0));
        EXPECT_EQ(sim.engine.longestDelayMs(0), 0) << "the learned delay ages out after replies in time";
    }
}

// Copies, frames nobody asked for, jitter around the time-out and a reply split around it.
TEST_F(EngineReplies, CopiesStrayFramesJitterAndSplitReplies)
{
    auto withCopy = [](int after, bool oneChunk) -> SimBehaviour {
        return [=](int, int64_t) {
            SimAnswer a = replyAfter(kSimInTimeMs);
            if (oneChunk)
                a.copyInOneChunk = true;
            else
                a.copyAfterMs = after;
            return a;
        };
    };
    auto withStray = [](int after) -> SimBehaviour {
        return [=](int, int64_t) {
            SimAnswer a = replyAfter(kSimInTimeMs);
            a.strayAfterMs = after;
            return a;
        };
    };
    // Delays from 0.8 to 1.3 time-outs in a fixed pseudo-random order, then replies in time.
    const SimBehaviour jitter = [](int n, int64_t at) {
        const int step = int((uint32_t(n) * 2654435761u) >> 16) % 51;
        return replyAfter(at < 40000 ? kSimTimeOutMs * (80 + step) / 100 : kSimInTimeMs);
    };
    // The fifth request's reply comes in two halves, one before its time-out and one after.
    const SimBehaviour split = [](int n, int64_t) {
        SimAnswer a = replyAfter(n == 4 ? kSimTimeOutMs : kSimInTimeMs);
        a.split = n == 4;
        return a;
    };
    const struct {
        const char *name;
        SimBehaviour behave;
        bool discardsStray; // copies or frames nobody asked for come, and are discarded
        bool discardsLate;
    } rows[] = {
        {"a copy at once, in its own datagram", withCopy(0, false), true, false},
        {"a copy in the same datagram", withCopy(0, true), false, false},
        {"a copy 20 ms later", withCopy(20, false), true, false},
        {"a copy 60 ms later", withCopy(60, false), true, false},
        {"a copy 120 ms later", withCopy(120, false), true, false},
        {"a stray frame 30 ms later", withStray(30), true, false},
        {"a stray frame 120 ms later", withStray(120), true, false},
        {"jitter from 0.8 to 1.3 time-outs", jitter, true, true},
        {"a reply split around the time-out", split, false, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ReplySim sim({r.behave});
        sim.runUntil(60000);
        EXPECT_EQ(sim.wrongWords, 0);
        EXPECT_EQ(sim.inTimeNotTaken, 0);
        EXPECT_LE(sim.quickerNotTaken, 1); // jitter: the first reply at 100 ms after replies at 0.8 and more
        EXPECT_EQ(sim.strayTraced > 0, r.discardsStray) << sim.strayTraced;
        EXPECT_EQ(sim.lateTraced > 0, r.discardsLate) << sim.lateTraced;
        // Copies and stray frames make the line quiet after each reply for as long as they came after it, at most
        // ReplyMatcher::kQuietMaxMs.
        const int64_t from = sim.nowMs() - 10000;
        const int cycles = sim.requests(0, from, 0);
        EXPECT_GE(cycles, 10000 / (3 * (kSimInTimeMs + ReplyMatcher::kQuietMaxMs + 2 * ProtocolEngine::kTickMs)));
        EXPECT_LE(std::abs(sim.requests(0, from) - 3 * cycles), 3);
        EXPECT_EQ(sim.staleWords(0, 2), 0);
    }
}

// Three stations on one line: one late once and then in time, one late throughout (1.5 time-outs), one silent. The
// silent one costs its time-out per cycle and nothing more, so the live station reads its three blocks each cycle
// at a rate of several requests a second; the one late throughout is never stored; nothing lands at another
// block's addresses.
TEST_F(EngineReplies, ThreeStationsOneLateOnceOneLateThroughoutOneSilent)
{
    const SimBehaviour lateOnce = [](int n, int64_t) { return replyAfter(n == 3 ? 2 * kSimTimeOutMs : kSimInTimeMs); };
    const SimBehaviour lateThroughout = [](int, int64_t) { return replyAfter(kSimTimeOutMs * 3 / 2); };
    const SimBehaviour silent = [](int, int64_t) { return SimAnswer{}; };
    ReplySim sim({lateOnce, lateThroughout, silent});
    sim.runUntil(60000);
    EXPECT_EQ(sim.wrongWords, 0);
    EXPECT_EQ(sim.inTimeNotTaken, 0);
    const int64_t from = sim.nowMs() - 20000;
    const int cycles = sim.requests(2, from);
    ASSERT_GT(cycles, 0);
    // Per cycle: the live station's three blocks, one request of each of the others.
    EXPECT_LE(std::abs(sim.requests(0, from) - 3 * cycles), 3);
    EXPECT_LE(std::abs(sim.requests(1, from) - cycles), 2);
    // A cycle: three replies in time, two time-outs, the ticks.
    const int cycleMs = 3 * (kSimInTimeMs + 2 * ProtocolEngine::kTickMs) + 2 * (kSimTimeOutMs + 2 * ProtocolEngine::kTickMs);
    EXPECT_GE(cycles, 20000 / cycleMs);
    EXPECT_EQ(sim.staleWords(0, 3), 0);
    EXPECT_EQ(sim.staleWords(1, 60), 3 * kSimBlockWords) << "a station late throughout is never stored";
    EXPECT_EQ(sim.engine.longestDelayMs(1), kSimTimeOutMs * 3 / 2);
    EXPECT_EQ(sim.engine.longestDelayMs(2), 0) << "a silent station is not late";
    EXPECT_GT(sim.lateTraced, 0);
}

// What cannot be told apart: a station that answered within a few milliseconds turns slow (100 ms) and sends a
// frame nobody asked for (another block's words) 30 ms after each reply. Nothing it has shown says that text 30 ms
// after a request is not its reply, so the first such frames are taken, and the replies then run one request
// behind. The surplus text shows within ReplyMatcher::kProbeReplies replies, when the line is left quiet after a
// reply; from then on the station's replies are followed by a quiet time, no word is wrong again, and every word
// is read right.
TEST_F(EngineReplies, AStrayFrameAfterAStationTurnedSlowIsFoundOutAtTheNextProbe)
{
    constexpr int kTurnMs = 10000;
    const SimBehaviour turnsSlow = [](int, int64_t at) {
        SimAnswer a = replyAfter(at < kTurnMs ? 5 : kSimInTimeMs);
        if (at >= kTurnMs)
            a.strayAfterMs = 30;
        return a;
    };
    ReplySim sim({turnsSlow});
    sim.runUntil(kTurnMs);
    EXPECT_EQ(sim.wrongWords, 0);
    sim.runUntil(kTurnMs + 5000);
    const int wrongAfterProbe = sim.wrongWords;
    sim.runUntil(kTurnMs + 30000);
    EXPECT_EQ(sim.wrongWords, wrongAfterProbe) << "no word wrong once the surplus text has shown";
    EXPECT_GT(sim.strayTraced, 0);
    EXPECT_EQ(sim.staleWords(0, 2), 0);
}
