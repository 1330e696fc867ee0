// The alarm journal and the message report: one tick of the alarm list with 10,000 rows and 100 active alarms
// (target: well under 1 ms), and the full report of the whole plant (target: under 100 ms) built, written as RTF,
// and rebuilt on the main window's report page as the operator sees it.
#include "display/Monitor_Unit.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/refresh/RefreshCycle.h"
#include "display/report/AlarmListModel.h"
#include "display/report/MonitorReport.h"
#include "display/report/RtfWriter.h"
#include "tags/Address_Unit.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace scada;

namespace {

constexpr int kRows = 10000;
constexpr int kActive = 100;

const QDateTime kStart(QDate(2024, 1, 15), QTime(12, 0, 0));

QString alarmLine(int i) { return QStringLiteral("Контур №%1: Авария канала %2").arg(i % 4 + 1).arg(i); }

// 10,000 rows: 9,900 alarms that came and went, then 100 that stay active.
template <class List>
void fillAlarms(List &list)
{
    QStringList active;
    for (int i = 0; i < kRows - kActive; ++i) {
        list.SynListErrors({alarmLine(i)}, kStart);
        list.SynListErrors({}, kStart);
    }
    for (int i = 0; i < kActive; ++i)
        active << alarmLine(kRows + i);
    list.SynListErrors(active, kStart);
}

QStringList activeLines(int first)
{
    QStringList lines;
    for (int i = 0; i < kActive; ++i)
        lines << alarmLine(first + i);
    return lines;
}

// The 100 active alarms stay: the tick has nothing to change.
template <class List>
void BM_AlarmListSteady(benchmark::State &state)
{
    List list;
    fillAlarms(list);
    const QStringList lines = activeLines(kRows);
    for (auto _ : state)
        list.SynListErrors(lines, kStart);
    state.counters["rows"] = kRows;
}
BENCHMARK_TEMPLATE(BM_AlarmListSteady, AlarmListCore)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_AlarmListSteady, AlarmListModel)->Unit(benchmark::kMicrosecond);

// Every tick one of the 100 clears and another one comes: a reset and a new row at the top, on a list that grows
// past 10,000 rows.
template <class List>
void BM_AlarmListChurn(benchmark::State &state)
{
    List list;
    fillAlarms(list);
    int first = kRows;
    for (auto _ : state)
        list.SynListErrors(activeLines(++first), kStart);
    state.counters["rows"] = double(list.rowCountForBench());
}

// Every tick all 100 alarms are new: 100 resets and 100 new rows.
template <class List>
void BM_AlarmListAllNew(benchmark::State &state)
{
    List list;
    fillAlarms(list);
    int first = 2 * kRows;
    for (auto _ : state) {
        first += kActive;
        list.SynListErrors(activeLines(first), kStart);
    }
}

struct CoreList : AlarmListCore {
    int rowCountForBench() const { return count(); }
};
struct ModelList : AlarmListModel {
    int rowCountForBench() const { return rowCount(); }
};
BENCHMARK_TEMPLATE(BM_AlarmListChurn, CoreList)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_AlarmListChurn, ModelList)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_AlarmListAllNew, CoreList)->Unit(benchmark::kMicrosecond);

void fillImage()
{
    for (int p = 0; p < MaxPLC; ++p)
        for (int w = 0; w < MaxDumpWord; ++w)
            SetImageWord(p, w, uint16_t(w * 31 + p));
}

// The whole plant's report: every entry checked, the alarm journal with `alarmRows` rows, 100 journal rows, the
// sections of every item the cycle passes.
void buildFullReport(ReportCore &report, const RefreshCycle &cycle, const AlarmListCore &alarms,
                     const ListModel &journal)
{
    report.ReportOut(kStart, QStringLiteral("Иванов"), {&alarms, &journal});
    for (const RefreshItem &it : cycle.items())
        if (report.ReportListChek(it.caption))
            report.ReportDraw(it.caption, it.list);
}

struct FullReport {
    FullReport(int alarmRows)
    {
        fillImage();
        report.ReportListSelectSelect(ReportCore::PresetFull);
        for (int i = 0; i < alarmRows; ++i) {
            alarms.SynListErrors({alarmLine(i)}, kStart);
            alarms.SynListErrors({}, kStart);
        }
        for (int i = 0; i < 100; ++i) {
            ListRow r;
            r.Caption = QStringLiteral(" ");
            r.SubItems = QStringList{QStringLiteral("15.01.2024 11:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("Уставка"), QStringLiteral("22,5°C"), QStringLiteral("Иванов"),
                                     QStringLiteral("Уставка температуры (пред.:15,0)")};
            journal.add(r);
        }
    }
    RefreshCycle cycle;
    ReportCore report;
    AlarmListCore alarms;
    ListModel journal;
};

void BM_FullReportBuild(benchmark::State &state)
{
    FullReport f(int(state.range(0)));
    for (auto _ : state)
        buildFullReport(f.report, f.cycle, f.alarms, f.journal);
    state.counters["lines"] = double(f.report.Mess().size());
}
BENCHMARK(BM_FullReportBuild)->Arg(100)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_FullReportRtf(benchmark::State &state)
{
    FullReport f(int(state.range(0)));
    buildFullReport(f.report, f.cycle, f.alarms, f.journal);
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = ReportToRtf(f.report.Mess()).size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_FullReportRtf)->Arg(100)->Arg(kRows)->Unit(benchmark::kMillisecond);

// The rebuild on the report page: ReportOut shows the header at once, the next refresh tick (which also refreshes
// the four circuit panels) writes the sections and shows the whole report.
void BM_FullReportOnThePage(benchmark::State &state)
{
    fillImage();
    TMonitor monitor;
    auto *refresh = new MonitorRefresh(monitor);
    auto *page = new MonitorReport(monitor);
    refresh->attachAlarmList(page);
    refresh->attachReport(page);
    page->attachRefresh(refresh);
    page->ReportListSelectSelect(ReportCore::PresetFull);
    for (int i = 0; i < 100; ++i) {
        page->SynListErrors({alarmLine(i)});
        page->SynListErrors({});
    }
    refresh->TimerSynTimer();
    for (auto _ : state) {
        page->ReportOut();
        refresh->TimerSynTimer();
    }
    state.counters["lines"] = double(page->core().Mess().size());
}
BENCHMARK(BM_FullReportOnThePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString error;
    if (!LoadTagTables(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
