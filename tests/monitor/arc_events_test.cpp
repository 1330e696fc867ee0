// The event archive viewer over the local route, against event days written by the program's own writer: days
// listed, loaded, decoded against the project, duplicates, damaged areas, sorting, colours and the export.
#include "platform/Format.h"
#include "arc_events_support.h"
#include "arc_far_end.h"

#include "plc/manager/PlcArcLink.h"
#include "plc/server/TranslatorWiring.h"
#include "monitor/archive/ArcRequest.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/server/ArcExtentDisplay.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"

namespace {

using namespace scada;

// Fixture for driving the event viewer core over the local route. The core asks through the link,
// which asks the interpreter, which asks the translator, and the translator checks the client
// list. Its members are constructed in declaration order, so each gets references to members
// already built above it.
class ArcEventsTest : public test::ArcEventsFixture {
protected:
    void SetUp() override
    {
        ArcEventsFixture::SetUp();
        // The local route reads as the first client of this list. It is ticked here;
        // EmptyLogsAndMissingClients covers the unticked case.
        clients.append(QStringLiteral("MONITOR1"), true);
        // Events are decoded against this project tree, by matching the channel address word.bit.
        core.setProject(&project);
        core.showFor({QStringLiteral("N1")}, true);
    }

    // The day list, run until its timer goes off.
    void listDays()
    {
        // The day list is gathered on the info timer. Each tick advances it, and the 100-tick
        // bound turns a timer that never stops into a failed assert instead of a hung test.
        core.searchArchive();
        for (int i = 0; i < 100 && core.infoTimerOn(); ++i)
            core.tickInfo();
        ASSERT_FALSE(core.infoTimerOn());
    }

    // `checked` holds indices into the listed days: 0 is the first day listed, not a day of the
    // month.
    void loadDays(const QList<int> &checked)
    {
        for (int d : checked)
            core.setDayChecked(d, true);
        core.loadEvents();
        // The load runs on its own timer. As with the day list, the bound of 200 ticks keeps a
        // runaway load from hanging the test.
        for (int i = 0; i < 200 && core.loadTimerOn(); ++i)
            core.tickLoad();
        ASSERT_FALSE(core.loadTimerOn());
    }

    QStringList row(int i) const
    {
        const ListRow &r = core.events().item(i);
        // The caption comes first, so SubItems index k becomes element k + 1 of the returned list.
        return QStringList{r.Caption} + r.SubItems;
    }

    // The row whose event text is `text`.
    int find(const QString &text) const
    {
        // SubItems 3 is the event text. startsWith lets a name such as "Работа насоса 1" be told
        // apart by its state suffix. The first match wins, and -1 means no row has that text.
        for (int i = 0; i < core.events().count(); ++i)
            if (core.events().item(i).SubItems.value(3).startsWith(text))
                return i;
        return -1;
    }

    // Translator takes `clients` and `log`, and the interpreter takes the translator and engine.
    // Reordering these declarations would hand over references to members not yet constructed.
    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    ProtocolEngine engine;
    EngineInterpreter interpreter{translator, engine};
    PlcArcLink link{interpreter};
    ArcEventsCore core{link};
};

TEST_F(ArcEventsTest, DaysAreListedLoadedAndDecoded)
{
    // Month names and the decimal comma in "-12,5" come from the Russian locale.
    test::RussianLocale ru;
    setArea(dayEvents(7));
    writeDay(QDate(2024, 3, 7));
    // The 8th's area repeats all seven records of the 7th with their March 7 stamps, so the file
    // for the 8th holds duplicates.
    std::vector<Event> day8 = dayEvents(7); // the same events again, and one of the 8th
    day8.push_back({2024, 3, 8, 9, 0, 0, code(3, 22, 5, true)});
    setArea(day8);
    writeDay(QDate(2024, 3, 8));

    listDays();
    // Day names take the form yymmdd, one per written day.
    EXPECT_EQ(core.dayNames(), (QStringList{"240307", "240308"}));
    EXPECT_EQ(core.view().CheckListFileArc,
              (QStringList{formatMonthDate(QDate(2024, 3, 7)), formatMonthDate(QDate(2024, 3, 8))}));
    EXPECT_EQ(core.view().Label_StartArc, QStringLiteral("2024г. Март 07"));
    EXPECT_TRUE(core.view().PanelLoad);
    EXPECT_TRUE(core.view().But_Info_ARC);

    loadDays({0, 1});
    // Five events of the 7th (an empty record and an unknown channel give none), counted again on the 8th where
    // they stand a second time, and one new.
    EXPECT_EQ(core.loadedEvents(), 11);
    // Counting gives 5 + 5 + 1 = 11 events loaded. Duplicates appear only once among the rows, so
    // 5 + 1 = 6 rows.
    EXPECT_EQ(core.events().count(), 6);
    EXPECT_EQ(core.view().Label_ErrArcLoad, QStringLiteral("Всего загружено событий: 11"));
    // The last request made is for the 8th, the last ticked day.
    EXPECT_EQ(core.lastDayRequest(), QByteArray("ArcEv 0 240308"));

    struct Expect {
        const char *event;
        const char *dateTime;
        const char *kind;
        const char *value;
        int icon;
    };
    // Worked values: Par_T1 shows -125 / 10 = -12,5°C. Par_T2 has Mul 0, which counts as 1, so it
    // shows 7 + 5 = 12%. Month 0x13 is not BCD-encoded and shows as 01. Kinds 2 and 3 give an
    // empty kind and the default icon, and the state bit chooses between "Откл." and "ВКЛ.".
    const Expect rows[] = {
        {"Пуск насоса 1", "2024.03.07_10:15:30", "Команда", " -> ( ВКЛ. )", kArcEvIconCommand},
        {"Авария насоса 1 ВКЛ.", "2024.03.07_10:16:00", "Авария", "ВКЛ.", kArcEvIconAlarm},
        {"Уставка T1", "2024.03.07_10:17:00", "Уставка", " -> ( -12,5°C )", kArcEvIconSetpoint},
        {"Работа насоса 1 Откл.", "2024.01.07_10:20:00", "", "Откл.", kArcEvIconDefault},
        {"Уставка T2", "2024.03.07_10:21:00", "Уставка", " -> ( 12% )", kArcEvIconSetpoint},
        {"Работа насоса 1 ВКЛ.", "2024.03.08_09:00:00", "", "ВКЛ.", kArcEvIconDefault},
    };
    for (const Expect &e : rows) {
        const int i = find(QString::fromUtf8(e.event));
        ASSERT_GE(i, 0) << e.event;
        const ListRow &r = core.events().item(i);
        // The caption is the row's position, so it stays a running number after any sort.
        EXPECT_EQ(r.Caption, QString::number(i)) << "the caption is the row's position";
        EXPECT_EQ(r.SubItems.value(0), QString::fromUtf8(e.dateTime)) << e.event;
        EXPECT_EQ(r.SubItems.value(1), QString::fromUtf8(e.kind)) << e.event;
        EXPECT_EQ(r.SubItems.value(2), QString::fromUtf8(e.value)) << e.event;
        EXPECT_EQ(r.ImageIndex, e.icon) << e.event;
        ASSERT_TRUE(r.Data) << e.event;
    }
    // Data keeps the matched channel's multiplier as an integer: "10" for Par_T1.
    EXPECT_EQ(core.events().item(find(QStringLiteral("Уставка T1"))).Data->IntMul, 10);
}

TEST_F(ArcEventsTest, ADamagedDayStopsTheLoadAndNamesTheDay)
{
    struct Case {
        const char *what;
        int count;
        uint16_t signature;
    };
    // A wrong signature, and a record count that the day's words cannot hold (10 + 5 * 19 > 100).
    for (const Case c : {Case{"signature", -1, 0x5555}, Case{"count", 19, ArcEventSignature}}) {
        SCOPED_TRACE(c.what);
        setArea(dayEvents(7));
        writeDay(QDate(2024, 3, 7));
        // The 7th is written intact and only the 8th's area is damaged.
        setArea(dayEvents(8), c.count, c.signature);
        writeDay(QDate(2024, 3, 8));
        listDays();
        loadDays({0, 1});
        // The load stops at the damaged day. EditErr names it by its text in the day list, which
        // is index 1 here.
        EXPECT_EQ(core.view().Label_ErrArcLoad, QStringLiteral("ошибка данных"));
        EXPECT_TRUE(core.view().EditErrVisible);
        EXPECT_EQ(core.view().EditErr, QStringLiteral("Файл архива поврежден для: ") + core.view().CheckListFileArc.value(1));
        // Rows already taken from the intact 7th are kept after the failure.
        EXPECT_EQ(core.events().count(), 5) << "the good day stays";
        EXPECT_TRUE(core.view().But_Load_ARC);
    }
}

TEST_F(ArcEventsTest, EmptyLogsAndMissingClients)
{
    // Nothing has been written yet, so the list is empty and the load panel stays hidden.
    listDays();
    EXPECT_EQ(core.view().Label_StartArc, QStringLiteral("Архив пуст"));
    EXPECT_FALSE(core.view().PanelLoad);

    // The local route reads as the first client of the command server's list: without one, no data and a
    // message saying why.
    ScriptedPromptsScope prompts;
    clients.clear();
    setArea(dayEvents(7));
    writeDay(QDate(2024, 3, 7));
    core.searchArchive();
    // With no client the info timer never starts. Failure is reported at once, with exactly one
    // prompt.
    EXPECT_FALSE(core.infoTimerOn());
    EXPECT_EQ(core.view().Label_StartArc, QStringLiteral("нет данных"));
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->shown()[0].text.contains(QStringLiteral("Список клиентов командного сервера пуст")));

    // An unticked first client is answered NOCOMAND: the list waits its 3 s and ends with no data.
    clients.append(QStringLiteral("MONITOR1"), false);
    core.searchArchive();
    int ticks = 0;
    for (; ticks < 100 && core.infoTimerOn(); ++ticks)
        core.tickInfo();
    // The count covers the wait ticks plus one more tick that ends the list.
    EXPECT_EQ(ticks, ArcEventsCore::kLocalWaitTicks + 1);
    EXPECT_EQ(core.view().Label_StartArc, QStringLiteral("нет данных"));
}

TEST_F(ArcEventsTest, SortingAndColours)
{
    setArea(dayEvents(7));
    writeDay(QDate(2024, 3, 7));
    listDays();
    loadDays({0});
    ASSERT_EQ(core.events().count(), 5);
    // Column numbers count the caption as column 0, so column 2 sorts on SubItems 1, the kind.
    core.sortByColumn(2); // "Тип"
    EXPECT_EQ(core.sortDirection(), 1);
    QStringList kinds;
    for (const ListRow &r : core.events().items())
        kinds << r.SubItems.value(1);
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(),
                               [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
    core.sortByColumn(2);
    EXPECT_EQ(core.sortDirection(), -1) << "the same column twice sorts descending";
    QStringList down;
    for (const ListRow &r : core.events().items())
        down << r.SubItems.value(1);
    // Descending order must be the exact reverse of the ascending list, including the order of
    // rows whose kinds compare equal.
    std::reverse(kinds.begin(), kinds.end());
    EXPECT_EQ(down, kinds);
    // After each sort, captions are renumbered 0..n-1 in the new order.
    for (int i = 0; i < core.events().count(); ++i)
        EXPECT_EQ(core.events().item(i).Caption, QString::number(i));

    EXPECT_EQ(ArcEventRowColor(kArcEvIconSetpoint), QColor(250, 250, 255));
    EXPECT_EQ(ArcEventRowColor(kArcEvIconCommand), QColor(255, 255, 245));
    EXPECT_EQ(ArcEventRowColor(kArcEvIconAlarm), QColor(255, 230, 230));
    // The default icon gives an invalid colour, meaning no row background is set.
    EXPECT_FALSE(ArcEventRowColor(kArcEvIconDefault).isValid());
}

TEST_F(ArcEventsTest, ExportWritesTextOrHtml)
{
    test::RussianLocale ru;
    setArea(dayEvents(7));
    writeDay(QDate(2024, 3, 7));
    listDays();
    loadDays({0});
    const QString text = root.filePath(QStringLiteral("out/List_1.txt"));
    EXPECT_EQ(core.exportList(text), QStringLiteral("Экспорт списка событий: ") + text);
    // Exports are written in CP1251 with CRLF line ends, so they are decoded back the same way.
    const QString written = fromCp1251(test::readFile(text));
    const QStringList lines = written.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    // Five tab-separated fields make up each line: the caption and four subitems, one line per
    // row.
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')).size(), 5);
    // The .htm extension makes exportList write HTML instead of text.
    const QString html = root.filePath(QStringLiteral("List_1.htm"));
    EXPECT_FALSE(core.exportList(html).isEmpty());
    const QString page = fromCp1251(test::readFile(html));
    EXPECT_TRUE(page.contains(ArcEventsCore::caption()));
    EXPECT_TRUE(page.contains(QStringLiteral("Пуск насоса 1")));

    ScriptedPromptsScope prompts;
    test::writeFile(root.filePath(QStringLiteral("blocked")), "a file where a folder is wanted");
    // A file named "blocked" stands where a folder is needed. The export returns an empty string
    // and shows exactly one prompt.
    EXPECT_TRUE(core.exportList(root.filePath(QStringLiteral("blocked/List.txt"))).isEmpty());
    ASSERT_EQ(prompts->shown().size(), 1u) << "a failed export says so";
}

// Over the remote route (the example station's script, the far end answering as the other workstation): the same
// rows as the local route; an answer for another day that comes in its place is not used and the day asked again.
TEST_F(ArcEventsTest, TheRemoteRouteLoadsTheSameRows)
{
    setArea(dayEvents(7));
    writeDay(QDate(2024, 3, 7));
    setArea(dayEvents(8));
    writeDay(QDate(2024, 3, 8));
    listDays();
    loadDays({0, 1});
    // The local load of both days gives the rows the remote route must reproduce.
    const std::vector<ListRow> local = core.events().items();
    ASSERT_EQ(local.size(), 10u);

    test::ArcFarEnd far(engine, translator);
    QByteArray first;
    int dayAnswers = 0;
    // Only answers beginning "ARCE_" pass through this hook. The second one is replaced by the
    // first, so the core receives a reply for the 7th while waiting for the 8th.
    far.reply = [&](const QByteArray &a) {
        if (!a.startsWith("ARCE_"))
            return a;
        if (++dayAnswers == 1)
            first = a;
        return dayAnswers == 2 ? first : a; // the 8th's first answer is the 7th's again
    };
    // Route 1 sends requests through the protocol engine and its script, no longer through the
    // first client.
    core.setRoute(1);
    core.searchArchive();
    // Each step runs 100 ms of the far end, then one tick of the core, so answers arrive between
    // ticks.
    for (int i = 0; i < 200 && core.infoTimerOn(); ++i) {
        far.run100ms(clock);
        core.tickInfo();
    }
    ASSERT_EQ(core.dayNames(), (QStringList{"240307", "240308"}));
    core.setDayChecked(0, true);
    core.setDayChecked(1, true);
    core.loadEvents();
    for (int i = 0; i < 500 && core.loadTimerOn(); ++i) {
        far.run100ms(clock);
        core.tickLoad();
    }
    ASSERT_FALSE(core.loadTimerOn());
    // The stale reply is counted and not used, so the total stays 10 instead of adding the 7th
    // again.
    EXPECT_EQ(core.staleReplies(), 1);
    EXPECT_EQ(core.view().Label_ErrArcLoad, QStringLiteral("Всего загружено событий: 10"));
    ASSERT_EQ(core.events().count(), 10);
    for (int i = 0; i < 10; ++i) {
        // Rows must match the local route's in both content and order.
        EXPECT_EQ(core.events().item(i).SubItems, local[static_cast<size_t>(i)].SubItems) << i;
        EXPECT_EQ(core.events().item(i).ImageIndex, local[static_cast<size_t>(i)].ImageIndex) << i;
    }
}

} // namespace
