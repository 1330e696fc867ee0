// The alarm table: collection from the project tree, the tick's rows with start and end times, removal, the
// e-mail text, bad entries and rebuilds.
#include "monitor/alarms/AlarmTable.h"
#include "monitor/mail/AlarmMailSink.h"
#include "monitor/mail/MailService.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

using namespace scada;
using namespace scada::test;

namespace {

// One channel of the fake project. The defaults make it an enabled alarm-kind channel, and
// station, word and bit give the key the tests expect, as "station.word.bit", e.g. "0.25.5".
struct Channel {
    QString name;
    QString hint;
    int station = 0;
    int word = 0;
    int bit = 0;
    QString kind = kAlarmKindText;
    // A channel with this false is left out of the collection, as the Err_off entry in the first
    // test shows.
    bool chenOk = true;
};

// A project tree: the root, a group node without a channel, then the channels under it.
class Project {
public:
    explicit Project(const std::vector<Channel> &channels)
    {
        // The root and group nodes carry empty records, so with the channels below them the node
        // indices run: root 0, group 1, then the channels from 2 on.
        TreeNode *root = tree.addRoot(QStringLiteral("Проект"), std::make_shared<TItemRec>());
        TreeNode *group = root->addChild(QStringLiteral("Контур 1"), std::make_shared<TItemRec>());
        for (const Channel &c : channels) {
            auto r = std::make_shared<TItemRec>();
            r->ChenOK = c.chenOk;
            r->TypeCh = c.kind;
            r->Name = c.name;
            r->Hint = c.hint;
            r->PLCN = c.station;
            r->AdrWord = c.word;
            r->AdrBit = c.bit;
            // The bit is padded to two digits, so word 25, bit 5 gives "25.05".
            r->AdrDampPLC = QStringLiteral("%1.%2").arg(c.word).arg(c.bit, 2, 10, QLatin1Char('0'));
            r->Ins = r->Mul = r->CompMax = r->CompMin = QStringLiteral("-");
            r->ImagIndex = 56;
            // The node's caption is the hint, so the default view names each alarm by its
            // description, e.g. "Авария насоса 1".
            group->addChild(c.hint, r);
        }
    }
    // By default the display name is the node's caption, as the monitor gives it when it leaves out group nodes.
    AlarmProject view(NodeNameFn name = [](const TreeNode &n) { return n.Text; }) const
    {
        // The server name given here is the one each collected row carries in its data, as the
        // first test checks.
        return {tree.nodes(), std::move(name), QStringLiteral("PLC_1")};
    }
    TreeModel tree;
};

// Keeps the lines of each mail in call order, one entry per newAlarmMessage call, so tests can
// count mails and compare their text.
struct RecordingSink : AlarmMailSink {
    std::vector<QStringList> calls;
    void newAlarmMessage(const QStringList &lines) override { calls.push_back(lines); }
};

// Every tick is stamped relative to this instant: tick(1) is 12:00:01, which the Russian locale
// formats as "2024г. Январь 15 - 12:00:01".
const QDateTime kT0(QDate(2024, 1, 15), QTime(12, 0, 0));

class AlarmTableTest : public GlobalsFixture {
protected:
    // The mail switch is passed on every tick, so a test flips mailOn between ticks to switch
    // mailing on or off.
    void tick(int seconds) { table.tickAlarms(kT0.addSecs(seconds), mailOn); }
    static void setBit(int station, int word, int bit, bool on) { SetImageBit(station, word, bit, on); }
    // A negative index gives the caption. value() yields an empty string for a missing column, so
    // a row with fewer sub-items still compares.
    QStringList column(int sub) const
    {
        QStringList out;
        for (const ListRow &r : table.ListViewAllarms().items())
            out << (sub < 0 ? r.Caption : r.SubItems.value(sub));
        return out;
    }
    QList<int> icons() const
    {
        QList<int> out;
        for (const ListRow &r : table.ListViewAllarms().items())
            out << r.ImageIndex;
        return out;
    }

    // Declared before the table, so the locale and the prompt recorder exist for the table's whole
    // life. The expected date texts rely on the Russian month names.
    RussianLocale locale;
    ScriptedPromptsScope prompts;
    AlarmTable table;
    bool mailOn = false; // the window's switch
};

// Two pump alarms on word 25, bits 5 and 6, and the general alarm on 26.0. The mail test shows the
// general alarm is counted but never listed in a mail.
const std::vector<Channel> kThree{
    {QStringLiteral("Err_P1"), QStringLiteral("Авария насоса 1"), 0, 25, 5},
    {QStringLiteral("Err_P2"), QStringLiteral("Авария насоса 2"), 0, 25, 6},
    {QStringLiteral("Err_All"), kGeneralAlarmCaption, 0, 26, 0},
};

} // namespace

TEST_F(AlarmTableTest, CollectsTheAlarmChannelsOfTheProject)
{
    // Of these six entries only the first and the last are collected. The flag channel, the
    // lower-case kind and the disabled channel are skipped, and the exact duplicate is dropped.
    const Project p({
        {QStringLiteral("Err_P1"), QStringLiteral("Авария насоса 1"), 0, 25, 5},
        {QStringLiteral("Flg_P1"), QStringLiteral("Насос 1 в работе"), 0, 25, 7, QStringLiteral("Флаг")},
        {QStringLiteral("Err_low"), QStringLiteral("Не тот регистр"), 0, 25, 8, QStringLiteral("авария")},
        {QStringLiteral("Err_off"), QStringLiteral("Не канал"), 0, 25, 9, kAlarmKindText, false},
        // The same channel twice is collected once; the same address with another description is another entry.
        {QStringLiteral("Err_P1"), QStringLiteral("Авария насоса 1"), 0, 25, 5},
        {QStringLiteral("Err_P1"), QStringLiteral("Авария насоса 1 (щит)"), 0, 25, 5},
    });
    // A node with no record must be passed over without a prompt or a failure.
    p.tree.first()->children()[0]->addChild(QStringLiteral("Без записи")); // a node without a record
    // This naming function prefixes the parent's caption, which is where the "Контур 1\\" part of
    // the description comes from.
    table.ADDListAllarms(p.view([](const TreeNode &n) { return n.parent()->Text + QLatin1Char('\\') + n.Text; }));

    ASSERT_EQ(table.AllarmCount(), 2);
    const TChenRec &c = table.AllarmList()[0].chen;
    EXPECT_EQ(c.Description, QStringLiteral("Контур 1\\Авария насоса 1"));
    EXPECT_EQ(c.Id2, 2); // root 0, group 1, the channel 2
    EXPECT_EQ(c.Name, QStringLiteral("Err_P1"));
    EXPECT_EQ(c.Kind, kAlarmKindText);
    EXPECT_EQ(std::tie(c.Plc, c.Word, c.Bit), std::make_tuple(0, 25, 5));
    EXPECT_EQ(c.Flags, ChenFlags{});
    EXPECT_EQ(table.AllarmList()[0].key, QStringLiteral("0.25.5"));
    // Traced: root 0, group 1, then six channels at 2 to 7, so the "(щит)" entry, sixth of them,
    // is node 7.
    EXPECT_EQ(table.AllarmList()[1].chen.Id2, 7);
    EXPECT_EQ(table.view().Lab_CT_Err, QStringLiteral("2"));

    ASSERT_EQ(table.ListAllarmsAll().count(), 2);
    const ListRow &row = table.ListAllarmsAll().item(0);
    EXPECT_EQ(row.Caption, QStringLiteral("Контур 1\\Авария насоса 1"));
    EXPECT_EQ(row.SubItems, QStringList({QStringLiteral("-"), QStringLiteral("0")}));
    ASSERT_TRUE(row.Data);
    EXPECT_EQ(row.Data->ServerName, QStringLiteral("PLC_1"));
    EXPECT_EQ(row.Data->Hint, row.Caption);
    EXPECT_TRUE(row.Data->DiscretOK);
    // Collecting only fills the all-alarms list; no alarm row opens until a tick sees a bit.
    EXPECT_TRUE(table.ListViewAllarms().isEmpty());
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(AlarmTableTest, NewSteadyEndedAndReactivatedAlarms)
{
    table.ADDListAllarms(Project(kThree).view());
    tick(0);
    EXPECT_TRUE(table.ListViewAllarms().isEmpty());

    setBit(0, 25, 5, true);
    tick(1);
    ASSERT_EQ(table.ListViewAllarms().count(), 1);
    EXPECT_EQ(column(-1), QStringList{QStringLiteral("Авария насоса 1")});
    // Columns: start time, end time (empty while active), key and node index.
    EXPECT_EQ(table.ListViewAllarms().item(0).SubItems,
              QStringList({QStringLiteral("2024г. Январь 15 - 12:00:01"), QString(), QStringLiteral("0.25.5"),
                           QStringLiteral("2")}));
    EXPECT_EQ(icons(), QList<int>{kIconAlarmActive});
    // The first tick that sees the bit counts the alarm as both new and active; the next steady
    // tick drops the new count to 0.
    EXPECT_EQ(std::make_tuple(table.NewAllarmCount(), table.ActiveAllarmCount()), std::make_tuple(1, 1));
    EXPECT_EQ(table.view().Lab_ErrCount, QStringLiteral("1"));

    tick(2); // steady: nothing new
    EXPECT_EQ(table.ListViewAllarms().count(), 1);
    EXPECT_EQ(std::make_tuple(table.NewAllarmCount(), table.ActiveAllarmCount()), std::make_tuple(0, 1));

    setBit(0, 25, 5, false);
    tick(3);
    EXPECT_EQ(icons(), QList<int>{kIconAlarmEnded});
    EXPECT_EQ(column(AlarmEnd), QStringList{QStringLiteral("2024г. Январь 15 - 12:00:03")});
    EXPECT_EQ(table.ActiveAllarmCount(), 0);
    EXPECT_EQ(table.view().Lab_ErrCount, QStringLiteral("0"));

    // A new rise opens a fresh row on top instead of reopening the ended one, so the newest row
    // comes first.
    setBit(0, 25, 5, true);
    tick(4);
    EXPECT_EQ(icons(), (QList<int>{kIconAlarmActive, kIconAlarmEnded}));
    EXPECT_EQ(column(AlarmStart), QStringList({QStringLiteral("2024г. Январь 15 - 12:00:04"),
                                               QStringLiteral("2024г. Январь 15 - 12:00:01")}));
    EXPECT_EQ(column(AlarmEnd), QStringList({QString(), QStringLiteral("2024г. Январь 15 - 12:00:03")}));

    table.setAutoRemove(true); // the ended row goes on the next tick
    tick(5);
    EXPECT_EQ(icons(), QList<int>{kIconAlarmActive});
    EXPECT_EQ(column(AlarmStart), QStringList{QStringLiteral("2024г. Январь 15 - 12:00:04")});
}

TEST_F(AlarmTableTest, RemovalButtonTakesEffectOnTheNextTickOnly)
{
    table.ADDListAllarms(Project(kThree).view());
    setBit(0, 25, 5, true);
    setBit(0, 25, 6, true);
    tick(1);
    setBit(0, 25, 5, false);
    tick(2);
    ASSERT_EQ(icons(), (QList<int>{kIconAlarmActive, kIconAlarmEnded}));
    // The request only marks the ended rows. The button stays down and the list is unchanged until
    // the next tick removes them.
    table.removeEndedOnNextTick();
    EXPECT_FALSE(table.view().SpButAllarmsReset);
    EXPECT_EQ(table.ListViewAllarms().count(), 2);
    tick(3);
    EXPECT_EQ(icons(), QList<int>{kIconAlarmActive});
    EXPECT_TRUE(table.view().SpButAllarmsReset);
}

TEST_F(AlarmTableTest, EndingOneChannelEndsEveryOpenRowOfItsKey)
{
    // Two entries share one address, so one bit raises two rows, and clearing it ends both.
    const Project p({{QStringLiteral("A"), QStringLiteral("Авария A"), 1, 40, 2},
                     {QStringLiteral("B"), QStringLiteral("Авария B"), 1, 40, 2}});
    table.ADDListAllarms(p.view());
    setBit(1, 40, 2, true);
    tick(1);
    ASSERT_EQ(icons(), (QList<int>{kIconAlarmActive, kIconAlarmActive}));
    setBit(1, 40, 2, false);
    tick(2);
    EXPECT_EQ(icons(), (QList<int>{kIconAlarmEnded, kIconAlarmEnded}));
    EXPECT_EQ(column(AlarmKey), (QStringList{QStringLiteral("1.40.2"), QStringLiteral("1.40.2")}));
}

TEST_F(AlarmTableTest, EntriesOutsideTheImagesAreReportedOnceAndNeverStopTheTick)
{
    // Station 7, station -1, bit 30 and word 2500 are all expected to be reported, while the good
    // channel on 0.25.5 is not.
    const Project p({
        {QStringLiteral("Bad_station"), QStringLiteral("Станция 7"), 7, 25, 5},
        {QStringLiteral("Bad_negative"), QStringLiteral("Станция -1"), -1, 25, 5},
        {QStringLiteral("Bad_bit"), QStringLiteral("Бит 30"), 0, 407, 30},
        {QStringLiteral("Bad_word"), QStringLiteral("Слово 2500"), 0, 2500, 1},
        {QStringLiteral("Good"), QStringLiteral("Авария насоса 1"), 0, 25, 5},
    });
    table.ADDListAllarms(p.view());
    // The bad entries are still collected; they are only reported, once, in a single prompt
    // listing their keys.
    EXPECT_EQ(table.AllarmCount(), 5);
    ASSERT_EQ(prompts->shown().size(), 1u);
    const QString message = prompts->shown()[0].text;
    for (const char *key : {"7.25.5", "-1.25.5", "0.407.30", "0.2500.1"})
        EXPECT_TRUE(message.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(message.contains(QStringLiteral("0.25.5")));

    // All bits of words 25 and 407 are set, so only the good entry's row may appear; the bad
    // bit-30 entry on word 407 must raise nothing.
    for (int w : {25, 407})
        SetImageWord(0, w, 0xFFFF);
    tick(1);
    EXPECT_EQ(column(AlarmKey), QStringList{QStringLiteral("0.25.5")});
    EXPECT_EQ(table.ActiveAllarmCount(), 1);
    // Later ticks neither repeat the report nor add rows.
    tick(2);
    EXPECT_EQ(table.ListViewAllarms().count(), 1);
    EXPECT_EQ(prompts->shown().size(), 1u);
}

TEST_F(AlarmTableTest, RebuildReplacesTheTableAndClosesRowsOfVanishedChannels)
{
    table.ADDListAllarms(Project(kThree).view());
    setBit(0, 25, 5, true);
    setBit(0, 25, 6, true);
    tick(1);
    ASSERT_EQ(table.ListViewAllarms().count(), 2);

    // The new project keeps pump 1 and brings a new channel; pump 2 is gone.
    FakeClock clock(kT0.addSecs(2));
    // The rebuild stamps the end time of a vanished channel's row from the clock, hence 12:00:02
    // in the expected end column.
    ClockScope scope(clock);
    table.ADDListAllarms(Project({kThree[0], {QStringLiteral("Err_P3"), QStringLiteral("Авария насоса 3"), 0, 27, 1}})
                             .view());
    ASSERT_EQ(table.AllarmCount(), 2);
    EXPECT_EQ(table.ListAllarmsAll().count(), 2);
    // The pump 2 row is closed because its channel is gone; the pump 1 row stays open because pump
    // 1 is still in the project.
    EXPECT_EQ(column(AlarmKey), (QStringList{QStringLiteral("0.25.6"), QStringLiteral("0.25.5")}));
    EXPECT_EQ(icons(), (QList<int>{kIconAlarmEnded, kIconAlarmActive}));
    EXPECT_EQ(column(AlarmEnd)[0], QStringLiteral("2024г. Январь 15 - 12:00:02"));

    // Pump 1 stands: no second row for it; it still ends normally.
    tick(3);
    EXPECT_EQ(table.ListViewAllarms().count(), 2);
    // The standing pump 1 alarm is not new after the rebuild, so no second row opens for it.
    EXPECT_EQ(std::make_tuple(table.NewAllarmCount(), table.ActiveAllarmCount()), std::make_tuple(0, 1));
    setBit(0, 25, 5, false);
    tick(4);
    EXPECT_EQ(icons(), (QList<int>{kIconAlarmEnded, kIconAlarmEnded}));

    // Selecting a station empties everything.
    table.clear();
    EXPECT_EQ(table.AllarmCount(), 0);
    EXPECT_TRUE(table.ListViewAllarms().isEmpty());
    EXPECT_TRUE(table.ListAllarmsAll().isEmpty());
    // Rebuilding from an empty project shows a count of 0.
    table.ADDListAllarms(Project({}).view());
    EXPECT_EQ(table.view().Lab_CT_Err, QStringLiteral("0"));
}

TEST_F(AlarmTableTest, OverflowKeepsTheFirstEntriesAndSaysHowManyWereLeftOut)
{
    std::vector<Channel> many;
    // Addresses are kept distinct by word i / 16 and bit i % 16, e.g. i = 17 gives word 1, bit 1.
    for (int i = 0; i < kMaxAllarms + 4; ++i)
        many.push_back({QStringLiteral("A%1").arg(i), QStringLiteral("Авария %1").arg(i), 0, i / 16, i % 16});
    table.ADDListAllarms(Project(many).view());
    EXPECT_EQ(table.AllarmCount(), kMaxAllarms);
    EXPECT_EQ(table.view().Lab_CT_Err, QString::number(kMaxAllarms));
    ASSERT_EQ(prompts->shown().size(), 1u);
    // The prompt states how many were left out, here the 4 beyond kMaxAllarms.
    EXPECT_TRUE(prompts->shown()[0].text.contains(QStringLiteral(": 4 ")));
}

TEST_F(AlarmTableTest, MailTextListsEveryActiveAlarmNewestFirstOnTicksWithANewOne)
{
    RecordingSink sink;
    table.setMailSink(&sink);
    table.ADDListAllarms(Project(kThree).view());
    setBit(0, 25, 5, true);
    setBit(0, 26, 0, true);
    tick(1);
    EXPECT_TRUE(sink.calls.empty()); // the switch is off

    // Switched on: what stands is mailed as new (the common alarm counted, not listed).
    mailOn = true;
    tick(2);
    ASSERT_EQ(sink.calls.size(), 1u);
    // A mail line is the start time and the channel description in brackets. The time is the
    // alarm's first tick (12:00:01), not the tick that sent the mail.
    EXPECT_EQ(sink.calls[0], QStringList{QStringLiteral("2024г. Январь 15 - 12:00:01 (Авария насоса 1)")});
    tick(3);
    EXPECT_EQ(sink.calls.size(), 1u); // nothing new
    setBit(0, 25, 6, true);
    tick(4);
    ASSERT_EQ(sink.calls.size(), 2u);
    // Each mail lists every active alarm, newest first, not only the new one.
    EXPECT_EQ(sink.calls[1], (QStringList{
                                 QStringLiteral("2024г. Январь 15 - 12:00:04 (Авария насоса 2)"),
                                 QStringLiteral("2024г. Январь 15 - 12:00:01 (Авария насоса 1)"),
                             }));
    // An alarm that ends sends no mail.
    setBit(0, 25, 6, false);
    tick(5);
    EXPECT_EQ(sink.calls.size(), 2u);
}

// Whichever comes first at start-up, the alarm or the switch, and whenever the operator switches it on: every
// standing alarm is in exactly one mail, and a project reload mails nothing again.
TEST_F(AlarmTableTest, EveryStandingAlarmIsMailedOnceWhenTheSwitchComesOn)
{
    // Each case is the tick of the alarm's rise, the ticks over which the switch is on, and the
    // mail count expected over eight ticks.
    struct Case {
        const char *what;
        int alarmAt;   // tick that first sees the bit
        int switchAt;  // tick from which the switch is on
        int offAt = 0; // tick from which it is off again (0: never)
        int onAgainAt = 0;
        int mails;
    } cases[] = {
        {"switch first", 3, 1, 0, 0, 1},
        {"alarm first", 1, 3, 0, 0, 1},
        {"both on one tick", 2, 2, 0, 0, 1},
        {"switched off and on again", 1, 2, 4, 6, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AlarmTable t;
        RecordingSink sink;
        t.setMailSink(&sink);
        t.ADDListAllarms(Project(kThree).view());
        // The image bits are shared across cases, so the word is cleared before each case's alarm
        // rises.
        SetImageWord(0, 25, 0);
        for (int i = 1; i <= 8; ++i) {
            if (i == c.alarmAt)
                setBit(0, 25, 5, true);
            // Case 4 traced: on at ticks 2 and 3, off at 4 and 5 (offAt 4, onAgainAt 6), on again
            // from 6. Each switch-on mails the standing alarm, giving 2 mails.
            const bool on = i >= c.switchAt && !(c.offAt && i >= c.offAt && (!c.onAgainAt || i < c.onAgainAt));
            t.tickAlarms(kT0.addSecs(i), on);
            // Reloading after tick 7 must not mail the standing alarm again on tick 8.
            if (i == 7)
                t.ADDListAllarms(Project(kThree).view()); // the same project loaded again
        }
        ASSERT_EQ(static_cast<int>(sink.calls.size()), c.mails);
        for (const QStringList &mail : sink.calls)
            EXPECT_EQ(mail, QStringList{QStringLiteral("2024г. Январь 15 - 12:00:0%1 (Авария насоса 1)").arg(c.alarmAt)});
        // The single record is marked as mailed.
        ASSERT_EQ(t.records().size(), 1u);
        EXPECT_TRUE(t.records()[0].mailed);
    }
}

// The records are the table's state; the rows and icons of the list are derived from them.
TEST_F(AlarmTableTest, TheRowsShowTheRecords)
{
    table.ADDListAllarms(Project(kThree).view());
    setBit(0, 25, 5, true);
    tick(1);
    setBit(0, 25, 6, true);
    tick(2);
    setBit(0, 25, 5, false);
    tick(3);
    // The test row is added after the real rows and stays last, as r[2] shows.
    table.addTestRow(kT0.addSecs(4));
    const std::vector<AlarmRecord> &r = table.records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(std::tie(r[0].key, r[0].channel, r[0].node, r[0].active), std::make_tuple(QStringLiteral("0.25.6"),
              QStringLiteral("Авария насоса 2"), 3, true));
    EXPECT_FALSE(r[0].end.isValid());
    EXPECT_EQ(std::tie(r[1].key, r[1].start, r[1].end, r[1].active),
              std::make_tuple(QStringLiteral("0.25.5"), kT0.addSecs(1), kT0.addSecs(3), false));
    EXPECT_TRUE(r[2].test);
    ASSERT_EQ(table.ListViewAllarms().count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each list row must equal the row AlarmRow builds from the record at the same index, with
        // its icon chosen by the active flag.
        const ListRow row = AlarmRow(r[static_cast<size_t>(i)]);
        EXPECT_EQ(table.ListViewAllarms().item(i).Caption, row.Caption) << i;
        EXPECT_EQ(table.ListViewAllarms().item(i).SubItems, row.SubItems) << i;
        EXPECT_EQ(table.ListViewAllarms().item(i).ImageIndex, r[static_cast<size_t>(i)].active ? kIconAlarmActive
                                                                                             : kIconAlarmEnded);
    }
    // The test row ends with the channel of its key, as the row of a real alarm with that key does.
    setBit(0, 25, 5, true);
    // Rising again opens a new pump 1 row on top, which moves the test row to index 3. Clearing
    // the bit then ends the test row at 12:00:06 along with it.
    tick(5);
    setBit(0, 25, 5, false);
    tick(6);
    EXPECT_FALSE(table.records().back().active);
    EXPECT_EQ(table.ListViewAllarms().item(3).SubItems,
              QStringList({QStringLiteral("2024г. Январь 15 - 12:00:04"), QStringLiteral("2024г. Январь 15 - 12:00:06"),
                           QStringLiteral("0.25.5")}));
}

// An alarm already standing when the program starts has no known start: its mail line says that it stood at
// start-up, until the start-up is over and its station's image has been read in.
TEST_F(AlarmTableTest, AnAlarmFirstSeenAtStartUpSaysSoInItsMailLine)
{
    RecordingSink sink;
    table.setMailSink(&sink);
    mailOn = true;
    // Start-up is begun before the project is loaded, so the first rise is taken as standing at
    // start-up.
    table.beginStartUp();
    table.ADDListAllarms(Project(kThree).view());
    setBit(0, 25, 5, true);
    tick(1);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0],
              QStringList{QStringLiteral("2024г. Январь 15 - 12:00:01 (стояла при запуске программы) (Авария насоса 1)")});
    // The note goes only into the mail line; the list's start column keeps the plain time.
    EXPECT_EQ(column(AlarmStart), QStringList{QStringLiteral("2024г. Январь 15 - 12:00:01")}) << "the list as before";

    // The start-up ends before the station has answered: its first image still counts as seen at start-up.
    table.endStartUp();
    // The station has answered once, so its image is not yet settled. A rise seen now still
    // carries the start-up note although the start-up has ended.
    PLCNet[0].AnswerCount = 1;
    setBit(0, 25, 6, true);
    tick(2);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_TRUE(sink.calls[1][0].contains(kStoodAtStartUpNote)) << sink.calls[1][0].toStdString();
    // Once the station's image has settled, an alarm has its own start.
    setBit(0, 25, 6, false);
    tick(3);
    setBit(0, 25, 6, true);
    // The expected text shows this tick lands at 12:00:12, past the settling time, so this rise
    // gets its own start with no note.
    tick(2 + kStationSettleMs / 1000);
    ASSERT_EQ(sink.calls.size(), 3u);
    EXPECT_EQ(sink.calls[2][0], QStringLiteral("2024г. Январь 15 - 12:00:12 (Авария насоса 2)"));
    // Pump 1 keeps the note it got when it was first seen.
    EXPECT_TRUE(sink.calls[2][1].contains(kStoodAtStartUpNote)) << "pump 1 still stands as it was seen";
}

TEST_F(AlarmTableTest, ANewAlarmBecomesAPendingMailOfTheNotifier)
{
    // With the mail service as sink, a new alarm becomes one pending message whose text is the
    // same line a recording sink would get.
    MailService mail;
    table.setMailSink(&mail);
    mailOn = true;
    table.ADDListAllarms(Project(kThree).view());
    setBit(0, 25, 5, true);
    tick(1);
    EXPECT_EQ(mail.NewMessageCount(), 1);
    EXPECT_EQ(mail.view().MemoMessage, QStringList{QStringLiteral("2024г. Январь 15 - 12:00:01 (Авария насоса 1)")});
    EXPECT_EQ(mail.view().EditNewMessage, QStringLiteral("1"));
}

TEST_F(AlarmTableTest, SelectionTakesOnlyANodeIndexAboveZero)
{
    table.ADDListAllarms(Project(kThree).view());
    setBit(0, 25, 5, true);
    tick(1);
    table.addTestRow(kT0); // the hidden test row: no node index
    ASSERT_EQ(table.ListViewAllarms().count(), 2);
    EXPECT_EQ(table.ListViewAllarms().item(1).SubItems,
              QStringList({QStringLiteral("2024г. Январь 15 - 12:00:00"), QStringLiteral("2024г. Январь 15 - 12:00:00"),
                           QStringLiteral("0.25.5")}));
    // selectRow returns the row's node index (2 for the pump row) and selects the row.
    EXPECT_EQ(table.selectRow(0), 2);
    EXPECT_EQ(table.SelectedAllarmItem(), 0);
    // The test row has no node column, so the result is -1, yet the selection still moves to it.
    EXPECT_EQ(table.selectRow(1), -1);
    EXPECT_EQ(table.SelectedAllarmItem(), 1);
    // A node index of 0, text, a negative number or an empty string is rejected with -1.
    for (const char *index : {"0", "abc", "-3", ""}) {
        ListRow r = table.ListViewAllarms().item(0);
        r.SubItems[AlarmNode] = QString::fromLatin1(index);
        EXPECT_EQ(AlarmRowNode(r), -1) << index;
    }
    EXPECT_EQ(table.selectRow(0), 2);
    // A row past the end returns -1 and leaves the selection where it was.
    EXPECT_EQ(table.selectRow(5), -1);
    EXPECT_EQ(table.SelectedAllarmItem(), 0);
}

TEST_F(AlarmTableTest, ActiveCountIsShownOnlyWhileTheListIsOnScreen)
{
    table.ADDListAllarms(Project(kThree).view());
    // While the list is hidden the active count is kept but not shown. The label catches up on the
    // first tick after the list is shown again.
    table.setListShowing(false);
    setBit(0, 25, 5, true);
    tick(1);
    EXPECT_EQ(table.ActiveAllarmCount(), 1);
    EXPECT_EQ(table.view().Lab_ErrCount, QStringLiteral("0"));
    table.setListShowing(true);
    tick(2);
    EXPECT_EQ(table.view().Lab_ErrCount, QStringLiteral("1"));
}
