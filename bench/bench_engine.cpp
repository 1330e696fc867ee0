// Cost of the protocol engine's tokens. Target: a full 50-token turbo tick under 1% of the 10 ms tick (100 us).
//
// BM_NopTokens:   the bare cost of reading and dispatching a token (a line of NOPs and a jump).
// BM_PollScript:  the Modbus RTU sample script against an in-memory slave that answers every frame at once, so
//                 each tick runs 50 real tokens: frame building with its CRC, 500-character masks, reply checks,
//                 transfers into the image. Items are tokens; the time per iteration is one full turbo tick.
// Each runs with the trace off and on (arg 0 / 1).
#include "plc/engine/FrameText.h"
#include "plc/engine/ProtocolEngine.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QFile>
#include <QHash>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

void setUpEngine(ProtocolEngine &e, const ProtocolScript &script, bool trace, size_t *traced)
{
    ResetStationTable();
    PLCNetCount = 2;
    PLCNet[0].Enabled = PLCNet[1].Enabled = true;
    e.setScript(script);
    e.setTraceEnabled(trace);
    ProtocolEngineHooks hooks;
    hooks.trace = [traced](const char *, const QByteArray &line) { *traced += static_cast<size_t>(line.size()); };
    e.setHooks(std::move(hooks));
    e.setKMult(50);
    e.setCycleMode(true);
    e.reset();
    e.start();
    e.setTurbo(true);
}

void BM_NopTokens(benchmark::State &state)
{
    QByteArray line = "L=";
    for (int i = 0; i < 40; ++i)
        line += "NOP ";
    line += ";\nJ=GOTO L ;\nEnd=NOP ;\n";
    ProtocolEngine e;
    size_t traced = 0;
    setUpEngine(e, ProtocolScript::fromText(line), state.range(0) != 0, &traced);
    const uint64_t first = e.state().TokensRead;
    for (auto _ : state)
        e.tickStep();
    state.SetItemsProcessed(static_cast<int64_t>(e.state().TokensRead - first));
    state.counters["tokens_per_tick"] =
        static_cast<double>(e.state().TokensRead - first) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NopTokens)->Arg(0)->Arg(1);

// Answers a Modbus RTU read (function 03) with zero words, and echoes writes, as hexadecimal pairs.
QByteArray replyTo(const QByteArray &frameText)
{
    const QByteArray req = FrameToBytes(frameText);
    if (req.size() < 6)
        return {};
    QByteArray payload;
    if (static_cast<uint8_t>(req[1]) == 0x03) {
        const int count = (static_cast<uint8_t>(req[4]) << 8) | static_cast<uint8_t>(req[5]);
        payload = req.left(2);
        payload += static_cast<char>(count * 2);
        payload += QByteArray(count * 2, '\0');
    } else {
        payload = req.left(6);
    }
    const QByteArray hex = BytesToHexPairs(payload);
    return hex + QByteArray::number(StrMdbCRC(hex), 16).toUpper().rightJustified(4, '0');
}

void BM_PollScript(benchmark::State &state)
{
    QFile f(QStringLiteral(SCADA_SOURCE_DIR "/resources/protocols/ModbusRTU_UDP.prt"));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("sample script not found");
        return;
    }
    ProtocolEngine e;
    size_t traced = 0;
    setUpEngine(e, ProtocolScript::fromText(f.readAll()), state.range(0) != 0, &traced);
    QHash<QByteArray, QByteArray> replies;
    QByteArray pending; // handed over at the next tick, as a link pump would
    ProtocolEngineHooks hooks = e.hooks();
    hooks.sendFrame = [&](const QByteArray &frame, bool) {
        auto it = replies.find(frame);
        if (it == replies.end())
            it = replies.insert(frame, replyTo(frame));
        pending = *it;
    };
    e.setHooks(std::move(hooks));
    const uint64_t first = e.state().TokensRead;
    const int reads = e.view().IntOutNormRead;
    for (auto _ : state) {
        if (!pending.isEmpty()) {
            e.appendReceived(pending);
            pending.clear();
        }
        e.tickStep();
        e.tickTimeOut();
    }
    state.SetItemsProcessed(static_cast<int64_t>(e.state().TokensRead - first));
    const double ticks = static_cast<double>(state.iterations());
    state.counters["tokens_per_tick"] = static_cast<double>(e.state().TokensRead - first) / ticks;
    state.counters["replies_per_tick"] = static_cast<double>(e.view().IntOutNormRead - reads) / ticks;
}
BENCHMARK(BM_PollScript)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
