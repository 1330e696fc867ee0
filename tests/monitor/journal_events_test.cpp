// The PLC event journal: the event area copied out of the image with its bounds checked, one record decoded per
// tick against a small project, refreshes that find rows already shown, and the shared sort of the journal lists.
#include "monitor/archive/ArcEvents.h"
#include "monitor/journal/EventJournal.h"
#include "monitor/journal/EventLook.h"
#include "monitor/journal/JournalSort.h"

#include "monitor/project/ViewTegCore.h"
#include "monitor_support.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QSignalSpy>

namespace scada::test {
namespace {

class EventJournalTest : public MonitorFixture {
protected:
    static constexpr int kStart = 1000;

    struct Rec {
        int y, mo, d, h, mi, s;
        uint16_t code;
        int16_t value = 0;
    };

    void SetUp() override
    {
        MonitorFixture::SetUp();
        write(QStringLiteral("P.pro"),
              {QStringLiteral("[RootPro]"), QStringLiteral("Name=P"), QStringLiteral("ItemsCount=7"),
               QStringLiteral("[Item_1]"), QStringLiteral("Name=Группа"), QStringLiteral("ChenOK=0"),
               channel(2, "Com_Pump1", "Пуск насоса 1", "Команда", "20.03"),
               channel(3, "Flg_Err_P1", "Авария насоса 1", "Авария", "21.00"),
               channel(4, "Flg_Run_P1", "Работа насоса 1", "Флаг", "12.03"),
               channel(5, "Par_T1", "Уставка T1", "Уставка", "30", "-", "10", "°C"),
               channel(6, "Par_T2", "Уставка T2", "Уставка", "31", "5", "0", "%"),
               channel(7, "Wrn_1", "Предупреждение 1", "Предупреждение", "23.01")});
        QStringList tree{QStringLiteral("P"), QStringLiteral("\tГруппа")};
        for (const char *n : {"Com_Pump1", "Flg_Err_P1", "Flg_Run_P1", "Par_T1", "Par_T2", "Wrn_1"})
            tree << QStringLiteral("\t\t") + QString::fromUtf8(n);
        write(QStringLiteral("P.tre"), tree);
        ASSERT_EQ(core.LoadProject(dir.filePath(QStringLiteral("P.pro"))).status, ProjectLoadStatus::Loaded);
        ASSERT_EQ(core.dumpIndex(), 0); // the project reads station 0
        PLCNet[0].Name = QStringLiteral("PLC_1");
        PLCNet[0].StartAddr = kStart;
        PLCNet[0].Count = 2000;
    }

    static QString channel(int i, const char *name, const char *hint, const char *kind, const char *addr,
                           const char *ins = "0", const char *mul = "1", const char *unit = "")
    {
        return QStringLiteral("[Item_%1]\r\nChenOK=1\r\nName=%2\r\nHint=%3\r\nTypeCh=%4\r\nAdrDampPLC=%5\r\n"
                              "Ins=%6\r\nMul=%7\r\nValType=%8\r\nPLCDamp=PLC_1")
            .arg(i)
            .arg(QString::fromUtf8(name), QString::fromUtf8(hint), QString::fromUtf8(kind), QString::fromUtf8(addr),
                 QString::fromUtf8(ins), QString::fromUtf8(mul), QString::fromUtf8(unit));
    }

    static uint16_t bcd(int v) { return static_cast<uint16_t>(((v / 10) << 4) | (v % 10)); }
    static uint16_t code(int kind, int word, int bit = 0, bool on = false)
    {
        return static_cast<uint16_t>((kind << 14) | (on ? 0x2000 : 0) | (word << 4) | bit);
    }

    // The station's event area holds these records in slot order; count and signature as given.
    void setArea(const std::vector<Rec> &recs, int count = -1, uint16_t signature = ArcEventSignature)
    {
        std::vector<uint16_t> area(10 + 5 * recs.size());
        area[3] = static_cast<uint16_t>(count < 0 ? recs.size() : count);
        area[8] = signature;
        for (size_t i = 0; i < recs.size(); ++i) {
            const Rec &e = recs[i];
            uint16_t *r = area.data() + 10 + 5 * i;
            r[0] = static_cast<uint16_t>(bcd(e.y - 2000) << 8 | (e.mo > 12 ? e.mo : bcd(e.mo)));
            r[1] = static_cast<uint16_t>(bcd(e.d) << 8 | (e.h > 23 ? e.h : bcd(e.h)));
            r[2] = static_cast<uint16_t>(bcd(e.mi) << 8 | bcd(e.s));
            r[3] = e.code;
            r[4] = static_cast<uint16_t>(e.value);
        }
        WriteImageWords(0, kStart, static_cast<int>(area.size()), area.data());
    }

    // A refresh decoded to its end; the ticks it took.
    int refresh()
    {
        ev.refresh();
        int ticks = 0;
        while (ev.timerOn() && ticks < 1000) {
            ev.tickEvents();
            ++ticks;
        }
        return ticks;
    }

    QStringList row(int i) const
    {
        const ListRow &r = ev.ListViewEvents().item(i);
        return QStringList{QString::number(r.ImageIndex)} + r.SubItems;
    }

    ViewTegCore core;
    EventJournal ev{core};
};

TEST_F(EventJournalTest, RecordsDecodedAgainstTheProject)
{
    RussianLocale ru;
    setArea({
        {2024, 5, 7, 9, 3, 0, code(1, 12, 3)},          // a flag switched on
        {2024, 5, 7, 9, 4, 0, code(1, 20, 3)},          // a command
        {2024, 5, 7, 9, 5, 0, code(3, 21, 0, true)},    // an alarm, kind 3
        {2024, 5, 7, 9, 6, 0, code(0, 30), -10},        // value FFF6 with scale 10, offset "-"
        {2024, 5, 7, 9, 7, 0, code(0, 31), 7},          // scale 0 counts as 1: 7 + 5
        {2024, 0x13, 7, 0x24, 8, 0, code(2, 12, 3)},    // month 13 and hour 24: shown as 01 and 00
        {2024, 5, 7, 9, 9, 0, 0},                       // empty record
        {2024, 5, 7, 9, 10, 0, code(1, 99, 1)},         // no such channel
        {2024, 5, 7, 9, 11, 0, code(1, 23, 1)},         // a warning channel is not an event channel here
        {2024, 5, 7, 9, 12, 0, code(0, 12)},            // a word event on a discrete channel's word
    });
    EXPECT_EQ(refresh(), 10);
    ASSERT_EQ(ev.ListViewEvents().count(), 6);
    // In time order, newest on top: the record dated with month 13 and hour 24 reads as January and is the oldest.
    const QStringList expected[] = {
        {"11", "2024.05.07_09:07:00", "Уставка", " -> ( 12% )", "Уставка T2  -> ( 12% )"},
        {"11", "2024.05.07_09:06:00", "Уставка", " -> ( -1°C )", "Уставка T1  -> ( -1°C )"},
        {"32", "2024.05.07_09:05:00", "Авария", "ВКЛ.", "Авария насоса 1 ВКЛ."},
        {"19", "2024.05.07_09:04:00", "Команда", " -> ( ВКЛ. )", "Пуск насоса 1  -> ( ВКЛ. )"},
        {"30", "2024.05.07_09:03:00", "", "ВКЛ.", "Работа насоса 1 ВКЛ."},
        {"30", "2024.01.07_00:08:00", "", "Откл.", "Работа насоса 1 Откл."},
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row(i), expected[i]) << i;
    // Each row carries its channel's record with its path and node; the "-" offset became 0.
    const auto &d = ev.ListViewEvents().item(1).Data;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ServerName, QStringLiteral("P\\Группа\\Уставка T1"));
    EXPECT_EQ(d->IndexTree, 5);
    EXPECT_EQ(d->Ins, QStringLiteral("0"));
    EXPECT_EQ(d->IntMul, 10);
    EXPECT_FALSE(ev.view().Progress_Events);
    EXPECT_TRUE(EventListReady);
}

TEST_F(EventJournalTest, ARefreshFindsTheRowsAlreadyShown)
{
    setArea({{2024, 5, 7, 9, 3, 0, code(1, 12, 3)}, {2024, 5, 7, 9, 3, 1, 0}, {2024, 5, 7, 9, 3, 2, 0}});
    QSignalSpy timer(&ev, &EventJournal::timerSwitched);
    EXPECT_EQ(refresh(), 3);
    EXPECT_EQ(timer.count(), 2);
    EXPECT_EQ(ev.ListViewEvents().count(), 1);
    EXPECT_EQ(refresh(), 3);
    EXPECT_EQ(ev.ListViewEvents().count(), 1);
    // An empty area ends with one tick.
    setArea({});
    EXPECT_EQ(refresh(), 1);
}

// The PLC's ring is decoded in slot order; the rows stand in time order, newest on top, whether the journal already
// held the older events (a wrap seen live) or starts empty (a restart, another station).
TEST_F(EventJournalTest, RowsStandInTimeOrderAfterAWrapAndARestart)
{
    const auto stamps = [&] {
        QStringList l;
        for (const ListRow &r : ev.ListViewEvents().items())
            l << r.SubItems.value(0).right(2);
        return l;
    };
    // Three slots; the fourth and fifth events overwrote slots 0 and 1.
    setArea({{2024, 5, 7, 9, 0, 1, code(1, 12, 3)},
             {2024, 5, 7, 9, 0, 2, code(2, 12, 3)},
             {2024, 5, 7, 9, 0, 3, code(1, 20, 3)}});
    refresh();
    EXPECT_EQ(stamps(), (QStringList{"03", "02", "01"}));
    setArea({{2024, 5, 7, 9, 0, 4, code(2, 12, 3)},
             {2024, 5, 7, 9, 0, 5, code(1, 12, 3)},
             {2024, 5, 7, 9, 0, 3, code(1, 20, 3)}});
    refresh();
    EXPECT_EQ(stamps(), (QStringList{"05", "04", "03", "02", "01"})) << "a wrap seen live";
    ev.clear();
    refresh();
    EXPECT_EQ(stamps(), (QStringList{"05", "04", "03"})) << "the same ring read after a restart";
    // A ring whose newest record is in its first slot, across a change of day.
    setArea({{2024, 5, 8, 0, 0, 7, code(1, 12, 3)},
             {2024, 5, 7, 23, 59, 58, code(2, 12, 3)},
             {2024, 5, 7, 23, 59, 59, code(1, 20, 3)}});
    ev.clear();
    refresh();
    QStringList full;
    for (const ListRow &r : ev.ListViewEvents().items())
        full << r.SubItems.value(0);
    EXPECT_EQ(full, (QStringList{"2024.05.08_00:00:07", "2024.05.07_23:59:59", "2024.05.07_23:59:58"}));
    EXPECT_EQ(ev.ListViewEvents().item(2).Caption, QStringLiteral("2")) << "captions follow the positions";
}

// Another station chosen while a decode runs: the old area's records never reach the new journal.
TEST_F(EventJournalTest, ClearingStopsADecodeUnderWay)
{
    setArea({{2024, 5, 7, 9, 3, 0, code(1, 12, 3)}, {2024, 5, 7, 9, 3, 1, code(2, 12, 3)},
             {2024, 5, 7, 9, 3, 2, code(1, 20, 3)}});
    ev.refresh();
    ev.tickEvents();
    ev.refresh(); // a refresh asked meanwhile
    ASSERT_EQ(ev.ListViewEvents().count(), 1);
    QSignalSpy progress(&ev, &EventJournal::progressChanged);
    ev.clear();
    EXPECT_FALSE(ev.timerOn());
    EXPECT_FALSE(ev.view().Progress_Events);
    EXPECT_EQ(progress.count(), 1);
    ev.tickEvents();
    EXPECT_EQ(ev.ListViewEvents().count(), 0);
    EXPECT_FALSE(ev.timerOn()) << "the refresh asked for the old view is dropped too";
    EXPECT_EQ(refresh(), 3);
    EXPECT_EQ(ev.ListViewEvents().count(), 3);
}

// The area is checked against the image and against the words actually read into it from its start: the
// station's word count says nothing of what the protocol reads.
TEST_F(EventJournalTest, MalformedAreasCopyNothing)
{
    ReportedExceptions reported;
    QSignalSpy faults(&ev, &EventJournal::faultRaised);
    setArea({{2024, 5, 7, 9, 3, 0, code(1, 12, 3)}});
    refresh();
    const std::vector<uint16_t> good = ev.EventBuf();
    struct Case {
        const char *what;
        int start, given, records;
        uint16_t signature;
        bool message;
    };
    const Case cases[] = {
        {"no signature", kStart, 15, 1, 0x5555, false},
        {"nothing read yet", kStart, 0, 0, 0, false},
        {"start past the image", 1995, 5, 0, ArcEventSignature, true},
        {"negative start", -5, 0, 0, ArcEventSignature, true},
        {"records past the image", kStart, 1000, 199, ArcEventSignature, true},
        {"records past the words read", kStart, 100, 19, ArcEventSignature, true},
        {"a count far beyond the words read", kStart, 125, 300, ArcEventSignature, true},
        {"header past the words read", kStart, 5, 0, ArcEventSignature, true},
    };
    for (const Case &c : cases) {
        faults.clear();
        ResetStationTable(); // forgets which words were read
        PLCNet[0].Name = QStringLiteral("PLC_1");
        PLCNet[0].StartAddr = c.start;
        PLCNet[0].Count = 2000; // the station's word count covers every case
        if (c.given > 0) {
            std::vector<uint16_t> area(static_cast<size_t>(c.given));
            if (c.given > 3)
                area[3] = static_cast<uint16_t>(c.records);
            if (c.given > 8)
                area[8] = c.signature;
            WriteImageWords(0, c.start, c.given, area.data());
        }
        ev.refresh();
        EXPECT_FALSE(ev.timerOn()) << c.what;
        EXPECT_EQ(ev.EventBuf(), good) << c.what;
        EXPECT_EQ(faults.count(), c.message ? 1 : 0) << c.what;
    }
    EXPECT_EQ(ev.ListViewEvents().count(), 1);
    // The largest area that fits is read.
    PLCNet[0].StartAddr = kStart;
    std::vector<uint16_t> area(1000);
    area[3] = 198;
    area[8] = ArcEventSignature;
    WriteImageWords(0, kStart, 1000, area.data());
    ev.refresh();
    EXPECT_EQ(ev.EventWordCount(), 1000);
}

TEST_F(EventJournalTest, ARefreshAskedDuringADecodeFollowsIt)
{
    setArea({{2024, 5, 7, 9, 3, 0, code(1, 12, 3)}, {2024, 5, 7, 9, 3, 1, code(2, 12, 3)}});
    ev.refresh();
    ev.tickEvents();
    setArea({{2024, 5, 7, 9, 3, 0, code(1, 12, 3)}, {2024, 5, 7, 9, 3, 1, code(2, 12, 3)},
             {2024, 5, 7, 9, 3, 2, code(1, 20, 3)}});
    ev.refresh(); // asked while decoding
    ev.tickEvents(); // the first decode ends, the second starts
    EXPECT_TRUE(ev.timerOn());
    EXPECT_EQ(ev.view().ProgressMax, 3);
    while (ev.timerOn())
        ev.tickEvents();
    EXPECT_EQ(ev.ListViewEvents().count(), 3);
}

TEST_F(EventJournalTest, TheWatchRefreshesWhenTheAreaHeadChanges)
{
    setArea({{2024, 5, 7, 9, 3, 0, code(1, 12, 3)}});
    SetImageWord(0, kStart, 1);
    ev.watchArea();
    EXPECT_FALSE(ev.timerOn()); // automatic refresh is off
    core.setEventsAutoRefresh(true);
    ev.watchArea();
    EXPECT_TRUE(ev.timerOn());
    ev.tickEvents();
    ev.watchArea(); // the head stands: nothing
    EXPECT_FALSE(ev.timerOn());
}

TEST_F(EventJournalTest, SelectingARowNamesItsNode)
{
    setArea({{2024, 5, 7, 9, 3, 0, code(1, 12, 3)}});
    refresh();
    EXPECT_EQ(ev.nodeToShow(), -1);
    ev.selectRow(0);
    EXPECT_EQ(core.view().LabFullNode, QStringLiteral("P\\Группа\\Работа насоса 1 "));
    EXPECT_EQ(ev.nodeToShow(), 4);
    ev.clear();
    EXPECT_EQ(ev.ListViewEvents().count(), 0);
    EXPECT_EQ(ev.nodeToShow(), -1);
}

// ---- Sorting ----

// The live journal and the archive viewer decode one event area into the same rows: kind, state and icon alike.
TEST_F(EventJournalTest, TheArchiveViewerReadsTheAreaAsTheLiveJournalDoes)
{
    RussianLocale ru;
    const std::vector<Rec> recs = {
        {2024, 5, 7, 9, 3, 0, code(1, 12, 3)},       {2024, 5, 7, 9, 3, 30, code(2, 12, 3)},
        {2024, 5, 7, 9, 4, 0, code(1, 20, 3)},       {2024, 5, 7, 9, 5, 0, code(3, 21, 0, true)},
        {2024, 5, 7, 9, 5, 30, code(3, 21, 0, false)}, {2024, 5, 7, 9, 6, 0, code(0, 30), -10},
    };
    setArea(recs);
    refresh();
    std::vector<uint16_t> area(10 + 5 * recs.size());
    ReadImageWords(0, kStart, int(area.size()), area.data());
    ListModel archived;
    ASSERT_EQ(ADDEventsToEventsList(core.project().tree(), area, archived), int(recs.size()));
    const auto rows = [](const ListModel &list) {
        QStringList out;
        for (const ListRow &r : list.items())
            out << QString::number(r.ImageIndex) + QLatin1Char('|') + r.SubItems.join(QLatin1Char('|'));
        out.sort();
        return out;
    };
    ASSERT_EQ(ev.ListViewEvents().count(), int(recs.size()));
    EXPECT_EQ(rows(archived), rows(ev.ListViewEvents()));
}

// The look of an event by its channel's kind and the state the lookup gave: the plant's names do not decide it (its
// flags are named "Flg_...", its compressor alarms "Compr1_Flg_Err_..." and some parameters "Comp..."), and a state
// always shows, so that an alarm's start and end, or a flag's on and off, read differently.
TEST(EventLook, EachKindAndStateReadsItsOwnWay)
{
    const auto channel = [](const char *name, const char *kind, const char *mul = "1", const char *unit = "") {
        TItemRec r;
        r.Name = QString::fromUtf8(name);
        r.TypeCh = QString::fromUtf8(kind);
        r.Mul = QString::fromUtf8(mul);
        r.Ins = QStringLiteral("0");
        r.ValType = QString::fromUtf8(unit);
        return r;
    };
    const struct {
        const char *what;
        TItemRec channel;
        const char *state;
        int16_t value;
        EventLook look;
    } cases[] = {
        {"a flag on", channel("Flg_Run_P1", "Флаг"), "ВКЛ.", 0, {"", "ВКЛ.", kEvIconDiscrete}},
        {"a flag off", channel("Flg_Run_P1", "Флаг"), "Откл.", 0, {"", "Откл.", kEvIconDiscrete}},
        {"an alarm starts", channel("Compr1_Flg_Err_HP", "Авария"), "ВКЛ.", 0, {"Авария", "ВКЛ.", kEvIconAlarm}},
        {"an alarm ends", channel("Compr1_Flg_Err_HP", "Авария"), "Откл.", 0, {"Авария", "Откл.", kEvIconAlarm}},
        {"a command", channel("Com_Pump1", "Команда"), "ВКЛ.", 0, {"Команда", " -> ( ВКЛ. )", kEvIconCommand}},
        {"a command off", channel("Pump1_Start", "Команда"), "Откл.", 0,
         {"Команда", " -> ( Откл. )", kEvIconCommand}},
        {"a setpoint", channel("Set_T1", "Уставка", "10", "°C"), "-", -125, {"Уставка", " -> ( -12,5°C )", kEvIconSetpoint}},
        {"a parameter named Comp...", channel("Comp1_T", "Параметр"), "-", 7, {"Уставка", " -> ( 7 )", kEvIconSetpoint}},
        {"a module bit", channel("Din_3", "D_In"), "ВКЛ.", 0, {"", "ВКЛ.", kEvIconDiscrete}},
    };
    RussianLocale ru;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const EventLook look = EventLookOf(c.channel, QString::fromUtf8(c.state), uint16_t(c.value));
        EXPECT_EQ(look.kind, c.look.kind);
        EXPECT_EQ(look.value, c.look.value);
        EXPECT_EQ(look.icon, c.look.icon);
    }
}

TEST(JournalSort, TextsCompareByTheirWindows1251CodesWithLatinLettersFolded)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},   {"a", "B", -1},        {"Z", "_", -1},  // '_' above the upper-case letters
        {"Я", "я", -1},      {"ё", "а", -1},        {"Ё", "А", -1},  // Cyrillic is not folded; Ё/ё before А
        {"°C", "А", -1},     {"", "a", -1},         {"ab", "a", 1},
        {"2024.05.07_09:03:00", "2024.05.07_10:00:00", -1},
    };
    for (const Case &c : cases) {
        const int r = CompareJournalText(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(JournalSort, ClicksSortAscendingThenReverseAndAMissingCellIsEmpty)
{
    ListModel l;
    auto add = [&](const char *caption, QStringList subs) {
        ListRow r;
        r.Caption = QString::fromUtf8(caption);
        r.SubItems = std::move(subs);
        l.add(r);
    };
    add("0", {"2024.05.07_09:03:00", "b"});
    add("1", {"2024.05.07_08:00:00"}); // no second sub-item
    add("2", {"2024.05.07_10:00:00", "a"});
    JournalSortState s;
    auto firstColumn = [&](int sub) {
        QStringList v;
        for (const ListRow &r : l.items())
            v << r.SubItems.value(sub);
        return v;
    };
    s.click(1);
    SortJournalList(l, s.column, s.dir);
    EXPECT_EQ(firstColumn(0), (QStringList{"2024.05.07_08:00:00", "2024.05.07_09:03:00", "2024.05.07_10:00:00"}));
    s.click(1);
    SortJournalList(l, s.column, s.dir);
    EXPECT_EQ(firstColumn(0), (QStringList{"2024.05.07_10:00:00", "2024.05.07_09:03:00", "2024.05.07_08:00:00"}));
    s.click(2);
    EXPECT_EQ(s.dir, 1);
    SortJournalList(l, s.column, s.dir);
    EXPECT_EQ(firstColumn(1), (QStringList{"", "a", "b"}));
}

} // namespace
} // namespace scada::test
