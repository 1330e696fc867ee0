// The operator-action journal: queued actions drained with their own date, time and operator, one row per action
// and second, the cut into overflow files (written first, nothing lost when that fails), the journal file saved
// when changed and loaded back.
#include "monitor/journal/OperJournal.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "platform/SaveReport.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>

namespace scada::test {
namespace {

class OperJournalTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        PathARC = dir.filePath(QStringLiteral("ARC"));
        file = PathARC + QStringLiteral("/LST/LstOp.lst");
    }

    // An action queued at the clock's time by the current operator.
    void act(int code, const QString &message, const QString &value = QStringLiteral("v"))
    {
        AddListAction(code, QStringLiteral("Уставка"), message, value);
    }
    QString stamp() const
    {
        const QDateTime t = clock.now();
        return formatShortDate(t.date()) + QLatin1Char('_') + formatLongTime(t.time());
    }
    QStringList messages(const ListModel &l) const
    {
        QStringList m;
        for (const ListRow &r : l.items())
            m << r.SubItems.value(4);
        return m;
    }
    // n more rows in the journal, "m<from>" the oldest, each a second after the other; drained as the one-second
    // tick would, before the queue fills.
    void fill(OperJournal &j, int n, int from = 0)
    {
        for (int i = from; i < from + n; ++i) {
            act(11, QStringLiteral("m%1").arg(i));
            clock.setNow(clock.now().addSecs(1));
            if (ListEvents.Count == 50)
                j.tickSyn();
        }
        j.tickSyn();
    }

    QTemporaryDir dir;
    QString file;
    FakeClock clock{QDateTime(QDate(2024, 5, 7), QTime(9, 3, 0))};
    ClockScope scope{clock};
    ScriptedPromptsScope prompts;
};

TEST_F(OperJournalTest, DrainKeepsEachActionsOwnOperatorDateAndTime)
{
    OperJournal j(file);
    OperatorName = QStringLiteral("Иванов");
    act(11, QStringLiteral("Уставка Т1"), QStringLiteral("12,5"));
    const QString actedAt = stamp();
    // The access period ends and the clock moves on before the one-second tick drains the queue.
    OperatorName.clear();
    clock.setNow(clock.now().addSecs(2));
    j.tickSyn();

    ASSERT_EQ(j.ListViewOperator().count(), 1);
    const ListRow &r = j.ListViewOperator().item(0);
    EXPECT_EQ(r.SubItems, (QStringList{actedAt, QStringLiteral("Уставка"), QStringLiteral("12,5"),
                                       QStringLiteral("Иванов"), QStringLiteral("Уставка Т1")}));
    EXPECT_EQ(r.ImageIndex, 11);
    EXPECT_TRUE(j.OperListChanged());
    EXPECT_EQ(ListEvents.Count, 0);
}

TEST_F(OperJournalTest, OneRowPerActionAndSecondNewestOnTop)
{
    OperJournal j(file);
    act(52, QStringLiteral("Насос 1"));
    act(11, QStringLiteral("Уставка Т1"));
    act(43, QStringLiteral("Допуск оператора : Иванов"));
    act(11, QStringLiteral("Уставка Т1")); // the same action in the same second: once
    clock.setNow(clock.now().addSecs(1));
    act(11, QStringLiteral("Уставка Т1")); // the same action a second later: a row of its own
    j.tickSyn();
    EXPECT_EQ(messages(j.ListViewOperator()),
              (QStringList{QStringLiteral("Уставка Т1"), QStringLiteral("Допуск оператора : Иванов"),
                           QStringLiteral("Уставка Т1"), QStringLiteral("Насос 1")}));
    EXPECT_EQ(j.numberedRows().at(3).Caption, QStringLiteral("3"));

    // A later drain of an action already journaled in that second adds nothing.
    act(11, QStringLiteral("Уставка Т1"));
    j.tickSyn();
    EXPECT_EQ(j.ListViewOperator().count(), 4);
}

// Within one second, each action keeps its row with its value; only a real repeat (the newest row of the same
// second and message already has that value) is merged, whether it comes in the same drain, a later drain or a
// second reading of the journal file.
TEST_F(OperJournalTest, ActionsOfOneSecondDifferingOnlyInValueEachKeepTheirRow)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> actions; // message, value, in the order queued
        QStringList values;                                          // of the rows, newest first
    } cases[] = {
        {"distinct values", {{"Регистр 3", "1"}, {"Регистр 3", "2"}, {"Регистр 3", "3"}}, {"3", "2", "1"}},
        {"a value going back", {{"Регистр 3", "1"}, {"Регистр 3", "2"}, {"Регистр 3", "1"}}, {"1", "2", "1"}},
        {"equal values, other messages", {{"Регистр 3", "5"}, {"Регистр 4", "5"}}, {"5", "5"}},
        {"a real repeat", {{"Регистр 3", "5"}, {"Регистр 3", "5"}}, {"5"}},
        {"a repeat after another message", {{"Регистр 3", "5"}, {"Регистр 4", "6"}, {"Регистр 3", "5"}},
         {"6", "5"}},
    };
    for (const Case &c : cases) {
        OperJournal j(file);
        for (const auto &[message, value] : c.actions)
            act(11, QString::fromUtf8(message), QString::fromUtf8(value));
        j.tickSyn();
        QStringList values;
        for (const ListRow &r : j.ListViewOperator().items())
            values << r.SubItems.value(2);
        EXPECT_EQ(values, c.values) << c.what;
        // The last action queued again in the same second and drained later, or the file read back: nothing new.
        act(11, QString::fromUtf8(c.actions.back().first), QString::fromUtf8(c.actions.back().second));
        j.tickSyn();
        ASSERT_TRUE(j.save());
        EXPECT_EQ(j.load(), LvfStatus::Loaded);
        EXPECT_EQ(j.ListViewOperator().count(), c.values.size()) << c.what;
        QFile::remove(file);
    }
}

// The queue refuses actions only at its bound, far above any burst; the refusal is said in the journal itself, above
// the rows drained with it, and on the exception line.
TEST_F(OperJournalTest, ActionsTheQueueRefusedAreSaid)
{
    OperJournal j(file);
    QSignalSpy faults(&j, &OperJournal::faultRaised);
    act(11, QStringLiteral("Уставка Т1"), QStringLiteral("1"));
    ListEvents.Lost = 1234; // as AddListAction counts them at the bound
    clock.setNow(clock.now().addSecs(1));
    EXPECT_TRUE(j.AddAllDelListOper());
    ASSERT_EQ(j.ListViewOperator().count(), 2);
    const ListRow &note = j.ListViewOperator().item(0);
    EXPECT_EQ(note.SubItems, (QStringList{stamp(), QStringLiteral("Система"), QStringLiteral("1234"), QString(),
                                          QStringLiteral("Очередь действий оператора переполнена: 1234 действия не "
                                                         "записаны в журнал")}));
    EXPECT_EQ(j.ListViewOperator().item(1).SubItems.value(4), QStringLiteral("Уставка Т1"));
    ASSERT_EQ(faults.count(), 1);
    EXPECT_EQ(faults.first().at(1).toString(), note.SubItems.value(4));
    EXPECT_EQ(ListEvents.Lost, 0);
    // Only refusals, nothing queued: still said, the noun and the verb agreeing with the count.
    const std::pair<int, const char *> counts[] = {
        {1, "1 действие не записано"},   {3, "3 действия не записаны"}, {11, "11 действий не записано"},
        {21, "21 действие не записано"}, {1234, "1234 действия не записаны"}, {1235, "1235 действий не записано"},
    };
    int rows = 2;
    for (const auto &[lost, said] : counts) {
        ListEvents.Lost = lost;
        EXPECT_TRUE(j.AddAllDelListOper());
        ASSERT_EQ(j.ListViewOperator().count(), ++rows);
        EXPECT_EQ(j.ListViewOperator().item(0).SubItems.value(4),
                  QStringLiteral("Очередь действий оператора переполнена: ") + QString::fromUtf8(said)
                      + QStringLiteral(" в журнал"));
    }
    EXPECT_FALSE(j.AddAllDelListOper());
}

TEST_F(OperJournalTest, EmptyQueueChangesNothing)
{
    OperJournal j(file);
    EXPECT_FALSE(j.AddAllDelListOper());
    j.tickSyn();
    EXPECT_EQ(j.ListViewOperator().count(), 0);
    EXPECT_FALSE(j.OperListChanged());
}

TEST_F(OperJournalTest, CutWritesTheOverflowFileAndLeavesTheNewestRows)
{
    OperJournal j(file);
    fill(j, 100);
    j.tickDisk();
    EXPECT_EQ(j.ListViewOperator().count(), 100); // exactly 100 rows: not cut
    // One row more, drained without marking the journal changed.
    act(11, QStringLiteral("m100"));
    clock.setNow(clock.now().addSecs(1));
    ASSERT_TRUE(j.AddAllDelListOper());
    ASSERT_FALSE(j.OperListChanged());
    const QDateTime cutAt = clock.now();
    j.tickDisk();

    const QString name = cutAt.toString(QStringLiteral("yyMMddhhmmss")) + QStringLiteral(".lst");
    ASSERT_EQ(j.ListViewOperator().count(), 51);
    EXPECT_EQ(j.ListViewOperator().item(0).SubItems.value(4), QStringLiteral("m100"));
    EXPECT_EQ(j.ListViewOperator().item(49).SubItems.value(4), QStringLiteral("m51"));
    const ListRow &note = j.ListViewOperator().item(50);
    EXPECT_EQ(note.ImageIndex, 1);
    EXPECT_EQ(note.SubItems, (QStringList{QString(), QStringLiteral("Ststem"), QString(), QString(),
                                          QStringLiteral("Запись сокращена. И сохранена в файле ") + name}));

    ListModel overflow;
    ASSERT_EQ(LoadListViewLVF(overflow, PathARC + QStringLiteral("/List/") + name), LvfStatus::Loaded);
    ASSERT_EQ(overflow.count(), 51);
    EXPECT_EQ(overflow.item(0).SubItems.value(4), QStringLiteral("m50"));
    EXPECT_EQ(overflow.item(50).SubItems.value(4), QStringLiteral("m0"));
    EXPECT_EQ(overflow.item(50).Caption, QStringLiteral("50"));

    // The journal file was written by the cut although nothing was marked changed.
    ListModel saved;
    ASSERT_EQ(LoadListViewLVF(saved, file), LvfStatus::Loaded);
    EXPECT_EQ(saved.items(), j.ListViewOperator().items());
}

// A burst larger than a list file can hold (65535 rows) is cut at the drain that brought it, into as many overflow
// files as it takes; every row is in one of them or in the journal, and the journal file can be saved again.
TEST_F(OperJournalTest, ABurstBeyondWhatAFileHoldsIsCutAtOnceIntoSeveralFiles)
{
    OperJournal j(file);
    constexpr int kBurst = kLvfMaxCount + 5000;
    for (int i = 0; i < kBurst; ++i)
        act(33, QStringLiteral("Запись Modbus"), QString::number(i));
    j.tickSyn();
    ASSERT_EQ(j.ListViewOperator().count(), OperJournal::kKeepRows + 1);
    const QString note = j.ListViewOperator().item(OperJournal::kKeepRows).SubItems.value(4);
    ASSERT_TRUE(note.startsWith(QStringLiteral("Запись сокращена. И сохранена в файлах "))) << note.toStdString();
    const QStringList names = note.mid(note.indexOf(QStringLiteral("файлах ")) + 7).split(QStringLiteral(", "));
    ASSERT_EQ(names.size(), 2);
    QStringList values;
    for (const ListRow &r : j.ListViewOperator().items())
        if (r.ImageIndex == 33)
            values << r.SubItems.value(2);
    for (const QString &name : names) {
        ListModel part;
        ASSERT_EQ(LoadListViewLVF(part, PathARC + QStringLiteral("/List/") + name), LvfStatus::Loaded) << name.toStdString();
        EXPECT_EQ(part.item(0).Caption, QStringLiteral("0"));
        for (const ListRow &r : part.items())
            values << r.SubItems.value(2);
    }
    ASSERT_EQ(values.size(), kBurst);
    for (int i = 0; i < kBurst; ++i)
        ASSERT_EQ(values[i], QString::number(kBurst - 1 - i)) << "newest first, each once";
    ListModel saved;
    ASSERT_EQ(LoadListViewLVF(saved, file), LvfStatus::Loaded);
    EXPECT_EQ(saved.count(), OperJournal::kKeepRows + 1);
}

TEST_F(OperJournalTest, FailedOverflowWriteLosesNoRow)
{
    OperJournal j(file);
    QSignalSpy faults(&j, &OperJournal::faultRaised);
    ASSERT_TRUE(QDir().mkpath(PathARC));
    writeFile(PathARC + QStringLiteral("/List"), "not a folder");
    fill(j, 101);
    const std::vector<ListRow> before = j.ListViewOperator().items();
    j.tickDisk();
    EXPECT_EQ(j.ListViewOperator().items(), before);
    ASSERT_GE(faults.count(), 1);
    EXPECT_TRUE(faults.first().at(1).toString().contains(QStringLiteral("/List/")));
    // The journal itself was still saved with every row.
    ListModel saved;
    ASSERT_EQ(LoadListViewLVF(saved, file), LvfStatus::Loaded);
    EXPECT_EQ(saved.count(), 101);
    EXPECT_FALSE(j.diskTickRunning());

    // Once the folder can be made, the next tick cuts.
    ASSERT_TRUE(QFile::remove(PathARC + QStringLiteral("/List")));
    j.tickDisk();
    EXPECT_EQ(j.ListViewOperator().count(), 51);
}

TEST_F(OperJournalTest, TwoCutsWithinOneSecondKeepBothOverflowFiles)
{
    OperJournal j(file);
    const QString first = PathARC + QStringLiteral("/List/") +
                          clock.now().addSecs(101).toString(QStringLiteral("yyMMddhhmmss")) + QStringLiteral(".lst");
    fill(j, 101);
    j.tickDisk();
    ASSERT_TRUE(QFileInfo::exists(first));
    fill(j, 50, 101); // 101 rows again; the clock is set back so that the second cut falls in the same second
    clock.setNow(clock.now().addSecs(-50));
    j.tickDisk();
    const QString second = PathARC + QStringLiteral("/List/") + QFileInfo(first).completeBaseName() +
                           QStringLiteral("_1.lst");
    ListModel a, b;
    ASSERT_EQ(LoadListViewLVF(a, first), LvfStatus::Loaded);
    ASSERT_EQ(LoadListViewLVF(b, second), LvfStatus::Loaded);
    EXPECT_EQ(a.count(), 51);
    EXPECT_EQ(b.count(), 51);
    EXPECT_NE(a.items(), b.items());
    EXPECT_TRUE(j.ListViewOperator().item(50).SubItems.value(4).endsWith(QFileInfo(second).fileName()));
}

TEST_F(OperJournalTest, AJournalFileThatCannotBeReadIsKeptBeforeTheNextSave)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    writeFile(file, "not a journal at all");
    OperJournal j(file);
    QSignalSpy faults(&j, &OperJournal::faultRaised);
    EXPECT_EQ(j.load(), LvfStatus::BadSignature);
    ASSERT_EQ(faults.count(), 1);
    EXPECT_TRUE(faults.first().at(1).toString().contains(QStringLiteral("LstOp.lst.bad")));
    fill(j, 2);
    ASSERT_TRUE(j.save());
    QFile kept(file + QStringLiteral(".bad"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("not a journal at all"));
}

// A journal that exists but cannot be read is reported and moved aside before anything is written: here a folder
// of that name, which stops root as well as anyone (the tests run as root, whom no mode stops). The next save
// writes a new journal, and the old one keeps all it held.
TEST_F(OperJournalTest, AnUnreadableJournalIsMovedAsideNotSavedOver)
{
    ASSERT_TRUE(QDir().mkpath(file));
    writeFile(file + QStringLiteral("/rows.txt"), "what the old journal held");
    OperJournal j(file);
    QSignalSpy faults(&j, &OperJournal::faultRaised);
    EXPECT_EQ(j.load(), LvfStatus::Unreadable);
    ASSERT_EQ(faults.count(), 1);
    EXPECT_EQ(faults.first().at(0).toString(), QStringLiteral("EReadError"));
    EXPECT_EQ(faults.first().at(1).toString(),
              QStringLiteral("Файл журнала: ") + file + QStringLiteral(" не читается, перенесен: ") + file
                  + QStringLiteral(".bad"));
    fill(j, 2);
    ASSERT_TRUE(j.save());
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(readFile(file + QStringLiteral(".bad/rows.txt")), QByteArray("what the old journal held"));
    ListModel back;
    EXPECT_EQ(LoadListViewLVF(back, file), LvfStatus::Loaded);
    EXPECT_EQ(back.count(), 2);
}

// A stop before the start-up has read the journal (actions queued meanwhile) reads it first: the save keeps the
// file's rows under the new ones.
TEST_F(OperJournalTest, AStopBeforeTheJournalWasReadKeepsItsRows)
{
    {
        OperJournal before(file);
        fill(before, 3);
        ASSERT_TRUE(before.save());
    }
    OperJournal j(file);
    act(19, QStringLiteral("Насос 2"));
    ASSERT_TRUE(j.saveOnStop());
    ListModel back;
    ASSERT_EQ(LoadListViewLVF(back, file), LvfStatus::Loaded);
    EXPECT_EQ(messages(back), (QStringList{QStringLiteral("Насос 2"), QStringLiteral("m2"), QStringLiteral("m1"),
                                           QStringLiteral("m0")}));
}

TEST_F(OperJournalTest, ChangedFlagStaysUntilASaveSucceeds)
{
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    writeFile(blocked, "a file where the folder should be");
    QString name = blocked + QStringLiteral("/LstOp.lst");
    OperJournal j(name);
    QSignalSpy faults(&j, &OperJournal::faultRaised);
    act(11, QStringLiteral("Уставка Т1"));
    j.tickSyn();
    j.tickDisk();
    EXPECT_TRUE(j.OperListChanged());
    EXPECT_EQ(faults.count(), 1);
    name = file; // the window's field now names a place that can be written
    j.tickDisk();
    EXPECT_FALSE(j.OperListChanged());
    EXPECT_TRUE(QFile::exists(file));
}

// A journaled action is on disk at the one-second tick that drains it, not at the ten-second one. Before the start-up
// has read the journal file nothing is saved over it; a tick that brings nothing writes nothing.
TEST_F(OperJournalTest, TheTickThatDrainsAnActionSavesIt)
{
    struct Case {
        const char *name;
        bool loaded;
        int actions;
        bool saved;
    } cases[] = {
        {"ActionsAfterTheLoad", true, 3, true},
        {"NothingQueued", true, 0, false}, // control
        {"ActionsBeforeTheLoad", false, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        OperJournal j(file);
        if (c.loaded) {
            EXPECT_EQ(j.load(), LvfStatus::Missing);
        }
        for (int i = 0; i < c.actions; ++i)
            act(11, QStringLiteral("Уставка %1").arg(i));
        j.tickSyn();
        ListModel saved;
        EXPECT_EQ(LoadListViewLVF(saved, file), c.saved ? LvfStatus::Loaded : LvfStatus::Missing);
        EXPECT_EQ(saved.count(), c.saved ? c.actions : 0);
        EXPECT_EQ(j.OperListChanged(), c.actions > 0 && !c.saved) << "saved rows are no longer pending";
    }
}

// A disk that is full or read-only: the rows wait in memory over the ticks, the failure is said once (the exception
// line, the main window's area), and the first tick that can write saves every row and says so.
TEST_F(OperJournalTest, RowsThatCannotBeWrittenWaitInMemoryAndAreWrittenWhenTheyCan)
{
    enum class Fault { None, Full, ReadOnly };
    struct Case {
        const char *name;
        Fault fault;
    } cases[] = {{"Writable", Fault::None}, {"Full", Fault::Full}, {"ReadOnly", Fault::ReadOnly}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetSaveReport();
        SmallDisk disk(64);
        if (!disk.ok())
            GTEST_SKIP() << disk.error().toStdString();
        const QString onDisk = disk.filePath(QStringLiteral("LST/LstOp.lst"));
        ASSERT_TRUE(QDir().mkpath(disk.filePath(QStringLiteral("LST"))));
        OperJournal j(onDisk);
        j.load();
        ASSERT_TRUE(c.fault != Fault::Full || disk.fill());
        ASSERT_TRUE(c.fault != Fault::ReadOnly || disk.setReadOnly(true));
        QSignalSpy faults(&j, &OperJournal::faultRaised);
        QSignalSpy turns(&SaveAreas::instance(), &SaveAreas::changed);
        constexpr int kSeconds = 8;
        for (int second = 0; second < kSeconds; ++second) {
            act(11, QStringLiteral("Уставка %1").arg(second));
            clock.setNow(clock.now().addSecs(1));
            j.tickSyn();
            if (second % 10 == 9)
                j.tickDisk();
        }
        const bool fails = c.fault != Fault::None;
        EXPECT_EQ(faults.count(), fails ? 1 : 0) << "said once, not every second";
        EXPECT_EQ(turns.count(), fails ? 1 : 0);
        EXPECT_EQ(j.OperListChanged(), fails);
        EXPECT_EQ(j.ListViewOperator().count(), kSeconds) << "every row kept";

        disk.free();
        ASSERT_TRUE(disk.setReadOnly(false));
        j.tickSyn();
        ListModel saved;
        ASSERT_EQ(LoadListViewLVF(saved, onDisk), LvfStatus::Loaded);
        EXPECT_EQ(saved.count(), kSeconds);
        EXPECT_FALSE(j.OperListChanged());
        EXPECT_EQ(turns.count(), fails ? 2 : 0) << "said again when the rows are written";
        EXPECT_FALSE(SaveAreas::instance().failing(SaveArea::Journal));
        EXPECT_EQ(faults.count(), fails ? 1 : 0);
    }
}

// An overflow folder that cannot be written (a file in its place) with the journal past what its file can hold: the
// journal file is still saved at every tick that brings rows (its newest rows), the failure is said once, and once
// the folder can be made the cut writes every row that waited.
TEST_F(OperJournalTest, AnOverflowFolderThatCannotBeWrittenNeverStopsTheJournalsSave)
{
    OperJournal j(file);
    j.load();
    QSignalSpy faults(&j, &OperJournal::faultRaised);
    ASSERT_TRUE(QDir().mkpath(PathARC));
    writeFile(PathARC + QStringLiteral("/List"), "not a folder");
    constexpr int kRows = kLvfMaxCount + 300;
    for (int i = 0; i < kRows; ++i)
        act(33, QStringLiteral("Запись Modbus"), QString::number(i));
    j.tickSyn();
    for (int tick = 0; tick < 3; ++tick) {
        clock.setNow(clock.now().addSecs(1));
        act(33, QStringLiteral("Запись Modbus"), QStringLiteral("late %1").arg(tick));
        j.tickSyn();
        j.tickDisk();
        ListModel saved;
        ASSERT_EQ(LoadListViewLVF(saved, file), LvfStatus::Loaded);
        EXPECT_EQ(saved.count(), kLvfMaxCount);
        EXPECT_EQ(saved.item(0).SubItems.value(2), QStringLiteral("late %1").arg(tick)) << "the newest row is saved";
    }
    EXPECT_EQ(faults.count(), 1) << "said once";
    EXPECT_TRUE(faults.first().at(1).toString().contains(PathARC + QStringLiteral("/List")));
    EXPECT_EQ(j.ListViewOperator().count(), kRows + 3) << "the rows wait in the journal";

    ASSERT_TRUE(QFile::remove(PathARC + QStringLiteral("/List")));
    j.tickDisk();
    QStringList values;
    for (const ListRow &r : j.ListViewOperator().items()) {
        if (r.ImageIndex == 33)
            values << r.SubItems.value(2);
    }
    for (const QString &f : QDir(PathARC + QStringLiteral("/List")).entryList({QStringLiteral("*.lst")}, QDir::Files)) {
        ListModel part;
        ASSERT_EQ(LoadListViewLVF(part, PathARC + QStringLiteral("/List/") + f), LvfStatus::Loaded);
        for (const ListRow &r : part.items())
            values << r.SubItems.value(2);
    }
    EXPECT_EQ(values.size(), kRows + 3) << "each row once, in the journal or an overflow file";
    EXPECT_EQ(QSet<QString>(values.begin(), values.end()).size(), kRows + 3);
    EXPECT_FALSE(SaveAreas::instance().failing(SaveArea::Journal));
}

// A flood of remote writes while the overflow folder cannot be written: the rows wait in memory up to their bound,
// the oldest go beyond it, counted in one note row at the journal's end and said once. The stop tries the overflow
// a last time and counts what it could not write as a failed save.
TEST_F(OperJournalTest, RowsWaitingForTheOverflowAreBoundedAndTheStopSaysWhatItCouldNotWrite)
{
    OperJournal j(file);
    j.load();
    QSignalSpy faults(&j, &OperJournal::faultRaised);
    ASSERT_TRUE(QDir().mkpath(PathARC));
    writeFile(PathARC + QStringLiteral("/List"), "not a folder");
    constexpr int kDrain = 150000; // less than the queue takes
    int value = 0;
    for (int drain = 0; drain < 3; ++drain) {
        for (int i = 0; i < kDrain; ++i)
            act(33, QStringLiteral("Запись Modbus"), QString::number(value++));
        clock.setNow(clock.now().addSecs(1));
        j.tickSyn();
        EXPECT_LE(j.ListViewOperator().count(), OperJournal::kMaxWaitingRows);
    }
    const int lost = 3 * kDrain - (OperJournal::kMaxWaitingRows - 1);
    const ListRow &note = j.ListViewOperator().item(OperJournal::kMaxWaitingRows - 1);
    EXPECT_EQ(note.SubItems.value(2), QString::number(lost)) << "one note counts every row dropped";
    EXPECT_EQ(j.ListViewOperator().item(0).SubItems.value(2), QString::number(value - 1)) << "the newest rows stay";
    EXPECT_EQ(j.ListViewOperator().item(OperJournal::kMaxWaitingRows - 2).SubItems.value(2), QString::number(lost));
    QStringList classes;
    for (const QList<QVariant> &f : faults)
        classes << f.at(0).toString();
    EXPECT_EQ(classes.count(QStringLiteral("EListError")), 1) << "the loss said once";
    EXPECT_EQ(classes.count(QStringLiteral("EFCreateError")), 1) << "the overflow folder said once";

    ResetSaveReport();
    MarkShutdownSaves();
    EXPECT_FALSE(j.saveOnStop());
    EXPECT_GE(ShutdownSaveFailures(), 1);
    EXPECT_TRUE(DiagMessage.endsWith(QStringLiteral("65535 строк журнала не записаны"))) << DiagMessage.toStdString();
    ListModel saved;
    ASSERT_EQ(LoadListViewLVF(saved, file), LvfStatus::Loaded);
    EXPECT_EQ(saved.item(0).SubItems.value(2), QString::number(value - 1)) << "the journal file has the newest rows";

    // Control: with the folder there, the stop's cut writes them all and the stop is a whole one.
    ASSERT_TRUE(QFile::remove(PathARC + QStringLiteral("/List")));
    ResetSaveReport();
    MarkShutdownSaves();
    EXPECT_TRUE(j.saveOnStop());
    EXPECT_EQ(ShutdownSaveFailures(), 0);
}

TEST_F(OperJournalTest, JournalSurvivesARestart)
{
    std::vector<ListRow> rows;
    {
        OperJournal j(file);
        OperatorName = QStringLiteral("Петров");
        fill(j, 3);
        act(19, QStringLiteral("Насос 2")); // queued at the very end: the stop drains it
        ASSERT_TRUE(j.saveOnStop());
        rows = j.ListViewOperator().items();
    }
    ASSERT_EQ(rows.size(), 4u);
    OperJournal again(file);
    // An action drained before the start-up loads the file stays on top of the loaded rows.
    clock.setNow(clock.now().addSecs(5));
    act(43, QStringLiteral("Допуск оператора : Петров"));
    again.tickSyn();
    EXPECT_EQ(again.load(), LvfStatus::Loaded);
    ASSERT_EQ(again.ListViewOperator().count(), 5);
    EXPECT_EQ(again.ListViewOperator().item(0).SubItems.value(4), QStringLiteral("Допуск оператора : Петров"));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(again.ListViewOperator().item(static_cast<int>(i) + 1).SubItems, rows[i].SubItems);
    // Loading the same file again duplicates nothing.
    again.load();
    EXPECT_EQ(again.ListViewOperator().count(), 5);
}

} // namespace
} // namespace scada::test
