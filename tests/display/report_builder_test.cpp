// The message report's text: the dotted-leader rows, the work lines of each kind of channel, the header with the
// alarm rows and the operator journal, the presets, and the item sections that the refresh cycle writes one tick
// after a rebuild.
#include "display/refresh/RefreshCycle.h"
#include "display/report/AlarmList.h"
#include "display/report/ReportCore.h"
#include "editors_support.h"
#include "report_support.h"
#include "tags/Address_Unit.h"
#include "tags/ListView.h"

using namespace scada;
using namespace scada::test;

namespace {

// Keeps only each line's Text, in document order, so the expected lists below compare words and
// blanks but not styles.
QStringList texts(const ReportDocument &doc)
{
    QStringList out;
    for (const ReportLine &l : doc)
        out << l.Text;
    return out;
}

// One LeaderRow case: a label printed when it fails, the input line, and the exact row expected
// back.
struct LeaderCase {
    const char *what;
    QString line;
    QString row;
};

// The worked example: LeaderRow puts four blanks before " Уставка Т1 ", so the name ends in column
// 16. Columns 17 to 70 hold blanks with a dot wherever the column is a multiple of 3, and the
// value starts at column 71. A 66-character name reaches column 70 with no dots left. An
// 80-character one is cut to 66. A line without TAB is filled to column 70 and gets nothing after
// it.
TEST(ReportLeaderRows, ColumnsDotsAndCuts)
{
    // Columns 17 to 70 after a name that ends in column 16: dots in 18, 21, ..., 69.
    const QString filler17 = QStringLiteral(" .") + QStringLiteral("  .").repeated(17) + QStringLiteral(" ");
    const QString name66 = QStringLiteral("Д").repeated(66);
    const QString name80 = QStringLiteral("Ж").repeated(80);
    const std::vector<LeaderCase> cases = {
        {"the worked example", QStringLiteral(" Уставка Т1 \t: 12,5°C"),
         QStringLiteral("     Уставка Т1 ") + filler17 + QStringLiteral(": 12,5°C")},
        {"a name of 66 characters fills the row", name66 + QStringLiteral("\t: 1"),
         QStringLiteral("    ") + name66 + QStringLiteral(": 1")},
        {"a longer name is cut at column 70", name80 + QStringLiteral("\t: 2"),
         QStringLiteral("    ") + name80.left(66) + QStringLiteral(": 2")},
        {"an empty line stays empty", QString(), QString()},
        {"a single blank stays", QStringLiteral(" "), QStringLiteral(" ")},
        {"only the first TAB splits", QStringLiteral("a\tb\tc"),
         QStringLiteral("    a") + QStringLiteral(".  ").repeated(21) + QStringLiteral(". b\tc")},
        {"a line without TAB has no value", QStringLiteral("abc"),
         QStringLiteral("    abc .") + QStringLiteral("  .").repeated(20) + QStringLiteral(" ")},
    };
    for (const LeaderCase &c : cases) {
        EXPECT_EQ(ReportCore::LeaderRow(c.line), c.row) << c.what;
    }
    // The same rule checked column by column on a second row; col - 1 because QString indexes from
    // zero.
    const QString example = ReportCore::LeaderRow(QStringLiteral(" Уставка Т1 \t: 1"));
    for (int col = 17; col <= 70; ++col)
        EXPECT_EQ(example[col - 1], col % 3 == 0 ? QLatin1Char('.') : QLatin1Char(' ')) << "column " << col;
}

// The expected texts below (decimal comma in 12,5, Russian month names) are written for the
// Russian locale this member holds for each test.
class ReportTest : public EditorFixture {
protected:
    RussianLocale ru;
};

// Of the seven channels only the start command, the setpoint and the parameter add a work line.
// The reset command named K1_Com_Rst_Err, the alarm, the flag and "T In" add none, even with their
// bits on. Word 11 = 125 reads as 12,5°C and word 12 = 6 as 6бар.
TEST_F(ReportTest, WorkLinesOfEachKindOfChannel)
{
    TChenRec start = channel("Команда", 10, 1);
    start.Description = QStringLiteral("Пуск насоса");
    TChenRec reset = channel("Команда", 10, 2);
    reset.Name = QStringLiteral("K1_Com_Rst_Err");
    TChenRec setpoint = channel("Уставка", 11, 0, 10);
    setpoint.Description = QStringLiteral("Уставка Т1");
    setpoint.Unit = QStringLiteral("°C");
    TChenRec param = channel("Параметр", 12, 0, 1);
    param.Description = QStringLiteral("Давление");
    param.Unit = QStringLiteral("бар");
    const TChenRec alarm = channel("Авария", 10, 3), flag = channel("Флаг", 10, 4), value = channel("T In", 13);
    // 0x001E is binary 11110: bits 1 to 4 of word 10 are set, so start, reset, alarm and flag are
    // all on.
    SetImageWord(0, 10, 0x001E); // start, reset, alarm, flag on
    SetImageWord(0, 11, 125);
    SetImageWord(0, 12, 6);

    QStringList work;
    for (const TChenRec &c : {start, reset, setpoint, param, alarm, flag, value})
        ReportCore::ReportChannel(c, LiveImage(), work);
    EXPECT_EQ(work, (QStringList{QStringLiteral(" Пуск насоса \t: ВКЛ."), QStringLiteral(" Уставка Т1 \t: 12,5°C"),
                                 QStringLiteral(" Давление \t: 6бар")}));
    // With word 10 cleared the start command's bit is off, and its line reads "откл." instead of
    // "ВКЛ.".
    SetImageWord(0, 10, 0);
    work.clear();
    ReportCore::ReportChannel(start, LiveImage(), work);
    EXPECT_EQ(work, QStringList{QStringLiteral(" Пуск насоса \t: откл.")});
}

// With no entry checked, ReportOut writes only the three green header lines.
TEST_F(ReportTest, HeaderAlarmRowsAndOperatorJournal)
{
    ReportCore report;
    report.ReportOut(kReportTime, QStringLiteral("Иванов"), {});
    const ReportStyle green{14, true, ReportColor::Green}, maroon{14, true, ReportColor::Maroon};
    EXPECT_EQ(report.Mess(), (ReportDocument{{QStringLiteral("\t дата : 15.01.2024 12:00:00"), green},
                                             {QStringLiteral("\tОператор: Иванов"), green},
                                             {QStringLiteral(" "), green}}));

    AlarmListCore alarms;
    ListModel journal;
    report.SetChecked(ReportCore::EntryAlarms, true);
    report.SetChecked(ReportCore::EntryJournal, true);
    report.ReportOut(kReportTime, QStringLiteral("Иванов"), {&alarms, &journal});
    // mid(3) skips the header. With both entries checked but nothing in either source, each part
    // still writes its heading and a placeholder line.
    EXPECT_EQ(texts(report.Mess()).mid(3), (QStringList{" ", "Аварии: ", "\tАварий нет. ", " ", " ",
                                                        "Журнал оператора: ", "\tЖурнал оператора пуст. ", " "}));
    EXPECT_EQ(report.Mess()[4].Style, maroon);

    alarms.SynListErrors({QStringLiteral("Контур №1: Авария насоса")}, kReportTime);
    alarms.SynListErrors({}, kReportTime.addSecs(60));
    alarms.SynListErrors({QStringLiteral("Пожар.сигнализация: Пожар")}, kReportTime.addSecs(120));
    // A journal row's sub-items are date, kind, value, operator and event. The printed line uses
    // only the date, value and event.
    ListRow action;
    action.Caption = QStringLiteral(" ");
    action.SubItems = QStringList{QStringLiteral("15.01.2024 11:59:00"), QStringLiteral("Уставка"),
                                  QStringLiteral("22,5°C"), QStringLiteral("Иванов"),
                                  QStringLiteral("Уставка температуры (пред.:15,0)")};
    journal.add(action);
    report.ReportOut(kReportTime, QStringLiteral("Иванов"), {&alarms, &journal});
    // Alarm rows come newest first. The fire, still active at 12:02, has an empty reset column;
    // the pump row carries both its times.
    EXPECT_EQ(texts(report.Mess()).mid(3),
              (QStringList{" ", "Аварии: ", "Канал\tАктивация\tСброс",
                           "Пожар.сигнализация: Пожар\t2024г. Январь 15 - 12:02:00\t",
                           "Контур №1: Авария насоса\t2024г. Январь 15 - 12:00:00\t2024г. Январь 15 - 12:01:00",
                           " ", " ", "Журнал оператора: ", "Дата\t\tВремя\t     Значение:\t\tСобытие:",
                           "15.01.2024 11:59:00\t22,5°C\t\tУставка температуры (пред.:15,0)\t", " "}));
    // Expanded to their stops, each heading stands over its column.
    auto shown = [&](int line) { return ExpandTabs(report.Mess()[size_t(line)].Text, report.Mess()[size_t(line)].Tabs); };
    const QString alarmHeading = shown(5), alarm = shown(7);
    EXPECT_EQ(alarmHeading.indexOf(QStringLiteral("Активация")), alarm.indexOf(QStringLiteral("2024г. Январь 15 - 12:00")));
    EXPECT_EQ(alarmHeading.indexOf(QStringLiteral("Сброс")), alarm.indexOf(QStringLiteral("2024г. Январь 15 - 12:01")));
    const QString journalHeading = shown(11), entry = shown(12);
    EXPECT_EQ(journalHeading.indexOf(QStringLiteral("Время")), entry.indexOf(QStringLiteral("11:59")));
    EXPECT_EQ(journalHeading.indexOf(QStringLiteral("Значение:")), entry.indexOf(QStringLiteral("22,5")));
    EXPECT_EQ(journalHeading.indexOf(QStringLiteral("Событие:")), entry.indexOf(QStringLiteral("Уставка")));
}

TEST(ReportPresets, EachPresetChecksWhatItsNameSays)
{
    const QStringList circuits{"Контур №1", "Контур №2", "Контур №3", "Контур №4"};
    const std::vector<std::pair<int, QStringList>> cases = {
        {ReportCore::PresetOnlyAlarms, {"Аварии"}},
        {ReportCore::PresetAlarmsJournal, {"Аварии", "Журнал"}},
        {ReportCore::PresetFull, ReportCore::Entries()},
        {ReportCore::PresetCircuits, circuits},
    };
    // Thirteen entries; the index 12 used below is the last one.
    ASSERT_EQ(ReportCore::Entries().size(), 13);
    ReportCore report;
    for (const auto &[preset, expected] : cases) {
        // Entry 12 is checked before each preset, so the expected lists show that a preset clears
        // earlier checks rather than adding to them.
        report.SetChecked(12, true); // a leftover from before: every preset starts from nothing
        report.ReportListSelectSelect(preset);
        QStringList checked;
        for (int i = 0; i < ReportCore::EntryCount; ++i)
            if (report.Checked(i))
                checked << ReportCore::Entries()[i];
        EXPECT_EQ(checked, expected) << ReportCore::Presets()[preset].toStdString();
    }
    // Items of the cycle without an entry never get a section.
    for (const char *caption : {"Байпас", "Контур №5", "Чиллер (Smardt)", "Общее (управление установкой)"})
        EXPECT_FALSE(report.ReportListChek(QString::fromUtf8(caption))) << caption;
}

// The refresh cycle writes the sections of a rebuild on the tick after ReportOut, and only then.
class ReportCycleTest : public ReportTest {
protected:
    // The tag tables must load before the cycle can write item sections; ASSERT stops the test if
    // they fail.
    void SetUp() override
    {
        ReportTest::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
    }
    // ReportOut writes the header; requestReportSections asks the cycle to append the checked item
    // sections on its next tick.
    void reportOut()
    {
        report.ReportOut(kReportTime, OperatorName, {});
        cycle.requestReportSections();
    }
    // Section titles are the lines drawn navy at size 16; collecting them lists which sections
    // were written.
    QStringList navyLines() const
    {
        QStringList out;
        for (const ReportLine &l : report.Mess())
            if (l.Style.Rgb == ReportColor::Navy && l.Style.Size == 16)
                out << l.Text;
        return out;
    }
    RefreshCycle cycle;
    ReportCore report;
    // Declared after cycle and report, so both are constructed before part is built on them.
    CoreReport part{report, cycle};
};

TEST_F(ReportCycleTest, ACheckedCircuitGetsItsSectionOnTheNextTick)
{
    report.SetChecked(int(ReportCore::Entries().indexOf("Контур №1")), true);
    reportOut();
    // Three lines: the header alone, since nothing is appended until tick runs.
    EXPECT_EQ(report.Mess().size(), 3u) << "only the header until the cycle runs";
    cycle.tick();
    EXPECT_FALSE(cycle.view().ReportRefresh);
    ASSERT_EQ(navyLines(), QStringList{"Контур №1"});
    const ReportDocument &doc = report.Mess();
    // Index 3 is the first line after the header, where the circuit's title must stand.
    size_t i = 3;
    ASSERT_EQ(doc[i].Text, QStringLiteral("Контур №1"));
    int rows = 0;
    for (++i; i < doc.size() && doc[i].Text != QLatin1String(" "); ++i, ++rows) {
        EXPECT_EQ(doc[i].Style.Rgb, ReportColor::Black) << doc[i].Text.toStdString();
        // Each row is a leader row, so its value begins at index 70 with ": ".
        EXPECT_TRUE(doc[i].Text.mid(70).startsWith(QLatin1String(": "))) << doc[i].Text.toStdString();
    }
    EXPECT_GT(rows, 10) << "the circuit's commands, setpoints and parameters";
    // The loop stopped at the blank line; it must be the document's last, so nothing follows the
    // section.
    EXPECT_EQ(i, doc.size() - 1) << "the section ends with a blank line";

    const size_t before = doc.size();
    cycle.tick();
    // A second tick without a new request leaves the document as it was.
    EXPECT_EQ(report.Mess().size(), before) << "the rebuild ended with the tick that wrote it";
}

// The alarms-only and alarms-plus-journal presets write no item sections. The full preset writes
// eleven, in this order.
TEST_F(ReportCycleTest, ThePresetsBuildWhatTheyName)
{
    const std::vector<std::pair<int, QStringList>> cases = {
        {ReportCore::PresetOnlyAlarms, {}},
        {ReportCore::PresetAlarmsJournal, {}},
        {ReportCore::PresetCircuits, {"Контур №1", "Контур №2", "Контур №3", "Контур №4"}},
        {ReportCore::PresetFull,
         {"Насосная станция", "Контур №1", "Контур №2", "Контур №3", "Контур №4", "Драйкулер №1", "Драйкулер №2",
          "Драйкулер №3", "Драйкулер №4", "Теплообменник №1", "Теплообменник №2"}},
    };
    // The same report and cycle serve every preset. Since only the current preset's titles are
    // expected, each ReportOut must start the document afresh.
    for (const auto &[preset, sections] : cases) {
        report.ReportListSelectSelect(preset);
        reportOut();
        cycle.tick();
        EXPECT_EQ(navyLines(), sections) << ReportCore::Presets()[preset].toStdString();
        const bool journal = texts(report.Mess()).contains(QStringLiteral("Журнал оператора: "));
        // The journal heading appears even with no journal source, because checking the entry
        // alone writes it.
        EXPECT_EQ(journal, preset == ReportCore::PresetAlarmsJournal || preset == ReportCore::PresetFull);
    }
}

} // namespace
