// One tick of the monitor's alarm table (the alarm list, the counts and the e-mail text).
// Targets: under 1 ms over every alarm channel of the site's plant, and under 5 ms with the table full (1001
// entries) and 10,000 rows in the alarm list.
#include "monitor/alarms/AlarmTable.h"
#include "monitor/mail/MailService.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <memory>

using namespace scada;

namespace {

const QDateTime kStart(QDate(2024, 1, 15), QTime(12, 0, 0));

// A project tree of every alarm channel of the plant's tag tables, which the site's project is built from.
struct SiteProject {
    TreeModel tree;
    SiteProject()
    {
        TreeNode *root = tree.addRoot(QStringLiteral("Site"), std::make_shared<TItemRec>());
        for (const TagTable &t : TagTables()) {
            TreeNode *group = root->addChild(QString::fromLatin1(t.Name), std::make_shared<TItemRec>());
            for (const TChenRec &c : t.Chen)
                if (c.Kind == kAlarmKindText)
                    group->addChild(c.Description, item(c.Name, c.Description, c.Plc, c.Word, c.Bit));
        }
    }
    static std::shared_ptr<TItemRec> item(const QString &name, const QString &hint, int plc, int word, int bit)
    {
        auto r = std::make_shared<TItemRec>();
        r->ChenOK = true;
        r->TypeCh = kAlarmKindText;
        r->Name = name;
        r->Hint = hint;
        r->PLCN = plc;
        r->AdrWord = word;
        r->AdrBit = bit;
        r->Ins = r->Mul = r->CompMax = r->CompMin = QStringLiteral("-");
        return r;
    }
    AlarmProject view() const { return {tree.nodes(), [](const TreeNode &n) { return n.Text; }, QString()}; }
};

// A project of `count` alarm channels on consecutive bits of station 0.
struct GeneratedProject {
    TreeModel tree;
    explicit GeneratedProject(int count)
    {
        TreeNode *root = tree.addRoot(QStringLiteral("Generated"), std::make_shared<TItemRec>());
        for (int i = 0; i < count; ++i)
            root->addChild(QStringLiteral("Авария %1").arg(i),
                           SiteProject::item(QStringLiteral("A%1").arg(i), QStringLiteral("Авария %1").arg(i), 0,
                                             i / 16, i % 16));
    }
    AlarmProject view() const { return {tree.nodes(), [](const TreeNode &n) { return n.Text; }, QString()}; }
};

void randomImage(uint32_t seed)
{
    QRandomGenerator rng(seed);
    std::array<uint16_t, MaxDumpWord> words;
    for (int p = 0; p < MaxPLC; ++p) {
        for (auto &w : words)
            w = uint16_t(rng.generate());
        WriteImageWords(p, 0, MaxDumpWord, words.data());
    }
}

// The plant as it stands: about half the alarms on, none changing.
void BM_AlarmTickSiteSteady(benchmark::State &state)
{
    ResetStationTable();
    SiteProject site;
    AlarmTable table;
    MailService mail;
    table.setMailSink(&mail);
    table.ADDListAllarms(site.view());
    randomImage(1);
    table.tickAlarms(kStart, true);
    int s = 0;
    for (auto _ : state)
        table.tickAlarms(kStart.addSecs(++s), true);
    state.counters["entries"] = table.AllarmCount();
    state.counters["rows"] = table.ListViewAllarms().count();
}
BENCHMARK(BM_AlarmTickSiteSteady)->Unit(benchmark::kMicrosecond);

// One alarm comes or goes on every tick, each new one sending the e-mail text; ended rows removed as they end.
void BM_AlarmTickSiteOneChange(benchmark::State &state)
{
    ResetStationTable();
    SiteProject site;
    AlarmTable table;
    MailService mail;
    table.setMailSink(&mail);
    table.setAutoRemove(true);
    table.ADDListAllarms(site.view());
    randomImage(2);
    table.tickAlarms(kStart, true);
    const auto &entries = table.AllarmList();
    size_t i = 0;
    int s = 0;
    for (auto _ : state) {
        const TChenRec &c = entries[i++ % entries.size()].chen;
        SetImageBit(c.Plc, c.Word, c.Bit, !FlagEnabled(c));
        table.tickAlarms(kStart.addSecs(++s), true);
    }
    state.counters["entries"] = table.AllarmCount();
}
BENCHMARK(BM_AlarmTickSiteOneChange)->Unit(benchmark::kMicrosecond);

// A table of the whole project whose list holds `rows` rows of past activations of its last entries, each set
// and cleared until the list holds them.
std::unique_ptr<AlarmTable> tableWithRows(const GeneratedProject &project, MailService &mail, int rows)
{
    auto table = std::make_unique<AlarmTable>();
    table->setMailSink(&mail);
    table->ADDListAllarms(project.view());
    const auto &entries = table->AllarmList();
    for (int r = 0; table->ListViewAllarms().count() < rows; ++r) {
        const TChenRec &c = entries[entries.size() - 1 - size_t(r % 500)].chen;
        SetImageBit(c.Plc, c.Word, c.Bit, true);
        table->tickAlarms(kStart, true);
        SetImageBit(c.Plc, c.Word, c.Bit, false);
        table->tickAlarms(kStart, true);
    }
    return table;
}

// The table full and 10,000 rows in the list (a long shift without removal); on each tick 10 alarms start
// (rows inserted, the e-mail text rebuilt over every row) or end (every row scanned for their keys).
void BM_AlarmTickFullTable10000Rows(benchmark::State &state)
{
    constexpr int kRows = 10000;
    constexpr int kChanging = 10;
    ResetStationTable();
    GeneratedProject project(kMaxAllarms);
    MailService mail;
    std::unique_ptr<AlarmTable> table = tableWithRows(project, mail, kRows);
    bool on = false;
    int s = 0;
    for (auto _ : state) {
        on = !on;
        const auto &entries = table->AllarmList();
        for (int k = 0; k < kChanging; ++k) {
            const TChenRec &c = entries[size_t(k)].chen;
            SetImageBit(c.Plc, c.Word, c.Bit, on);
        }
        table->tickAlarms(kStart.addSecs(++s), true);
        if (!on && table->ListViewAllarms().count() > kRows + 10 * kChanging) {
            state.PauseTiming(); // back to 10,000 rows: a table built afresh, its records and rows alike
            table = tableWithRows(project, mail, kRows);
            state.ResumeTiming();
        }
    }
    state.counters["entries"] = table->AllarmCount();
    state.counters["rows"] = table->ListViewAllarms().count();
}
BENCHMARK(BM_AlarmTickFullTable10000Rows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    if (!LoadTagTables(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
