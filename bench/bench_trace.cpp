// The exchange trace left recording, as the trace window "Listing" shows it: what each line the engine writes costs
// (added to the trace, then appended to the window's pane on its next refresh), below the trace's cap and at it,
// where every new line makes room by dropping old ones. The engine writes its lines in bursts between the window's
// refreshes (every 200 ms); a burst here is kLinesPerRefresh lines. Items are lines.
//
// Target: at the cap a line costs at most about what it costs below it (dropping old lines is done in blocks, never
// line by line), so that a trace left recording for hours costs no more than one just switched on. The counter
// "MB" is the memory the process holds with the trace full.
#include "plc/link/ExchangeTrace.h"
#include "plc/link/TFormList.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace scada;

namespace {

constexpr int kLinesPerRefresh = 400;

// Lines as the engine writes them: frames sent and received, operands, commands.
QByteArray traceLine(uint64_t i)
{
    static const char *const kinds[] = {"  Send:01 03 03 E8 00 7D 04 5B", "  RX:OK; TimerTimeOut->Off; Count:125",
                                        "  StX: PLC 0 NOPLCENABLED GOTO K0", "  Com: BUFTODUMP 0 ; 125 words"};
    return QByteArray(kinds[i % 4]) + ' ' + QByteArray::number(qulonglong(i));
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1 << 20) : 0;
}

// Arg 0: lines in the trace before the measured ones (0: below the cap; the cap: full).
void BM_TraceRecording(benchmark::State &state)
{
    ExchangeTrace trace;
    TFormList window;
    window.attachTrace(&trace);
    window.resize(900, 600);
    window.show();
    trace.setRecordChecked(true);
    uint64_t n = 0;
    for (int64_t i = 0; i < state.range(0); ++i)
        trace.add("TX", traceLine(n++));
    window.refresh();
    QApplication::processEvents();
    for (auto _ : state) {
        // Below the cap the trace is emptied again out of the clock, so that it never reaches it.
        if (state.range(0) == 0 && trace.lines().size() + kLinesPerRefresh > ExchangeTrace::kMaxLines) {
            state.PauseTiming();
            trace.clear();
            window.refresh();
            state.ResumeTiming();
        }
        for (int i = 0; i < kLinesPerRefresh; ++i)
            trace.add("TX", traceLine(n++));
        window.refresh();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerRefresh);
    state.counters["MB"] = residentMegabytes();
}
BENCHMARK(BM_TraceRecording)->Arg(0)->Arg(ExchangeTrace::kMaxLines)->Iterations(3 * ExchangeTrace::kTrimLines / kLinesPerRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
