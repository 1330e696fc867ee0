// The operator journal: draining 1,000 queued operator actions into a journal of 10,000 rows (ten drains of the
// queue's 100 actions, as the one-second tick takes them), and saving a journal of 10,000 rows to its list file.
// Targets: the drain under 5 ms, the save under 50 ms.
#include "monitor/journal/OperJournal.h"
#include "platform/Clock.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace scada;

namespace {

constexpr int kJournalRows = 10000;
constexpr int kActions = 1000;
constexpr int kQueue = 100;

// A journal of kJournalRows rows, every one of its own second.
std::vector<ListRow> journalRows()
{
    std::vector<ListRow> rows;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < kJournalRows; ++i) {
        ListRow r;
        r.ImageIndex = 11;
        r.Caption = QString::number(i);
        r.SubItems = {start.addSecs(i).toString(QStringLiteral("dd.MM.yyyy_hh:mm:ss")), QStringLiteral("Уставка"),
                      QStringLiteral("12,5"), QStringLiteral("Иванов"),
                      QStringLiteral("Уставка температуры воды контура %1").arg(i % 4 + 1)};
        rows.push_back(std::move(r));
    }
    return rows;
}

// The journal file with those rows, loaded as at start-up.
void prepare(OperJournal &j, const QString &file)
{
    ListModel l;
    l.setRows(journalRows());
    SaveListViewLVF(l, file);
    j.clear();
    j.load();
}

void BM_DrainThousandActions(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LstOp.lst"));
    OperJournal j(file);
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    ClockScope scope(clock);
    OperatorName = QStringLiteral("Иванов");
    for (auto _ : state) {
        prepare(j, file);
        // Only the drains are timed: queueing the actions (the editors' work) is not the journal's.
        std::chrono::nanoseconds spent{0};
        for (int n = 0; n < kActions; n += kQueue) {
            for (int i = 0; i < kQueue; ++i)
                AddListAction(11, QStringLiteral("Уставка"), QStringLiteral("Уставка %1").arg(n + i),
                              QStringLiteral("12,5"));
            clock.setNow(clock.now().addSecs(1));
            const auto t0 = std::chrono::steady_clock::now();
            j.AddAllDelListOper();
            spent += std::chrono::steady_clock::now() - t0;
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    if (j.ListViewOperator().count() != kJournalRows + kActions)
        state.SkipWithError("actions lost");
}
BENCHMARK(BM_DrainThousandActions)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveJournal(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LST/LstOp.lst"));
    OperJournal j(file);
    prepare(j, dir.filePath(QStringLiteral("seed.lst")));
    for (auto _ : state) {
        if (!j.save())
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SaveJournal)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
