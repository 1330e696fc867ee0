// The data-archive writer: block files, their names and layout, ticks without data, collisions, failures and
// the block written at shutdown.
#include "archive_support.h"

#include "platform/SaveReport.h"
#include "plc/archive/DataArchive.h"
#include "support/SmallDisk.h"
#include "tags/ArcTools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <stdexcept>

using namespace scada;

namespace {

using scada::DataArchive;
using scada::test::ArchiveFixture;
using scada::test::ExpectedFile;
using scada::test::pattern;
using scada::test::readFile;
using scada::test::writeFile;

class DataArchiveTest : public ArchiveFixture {
protected:
    DataArchive arc;
    int snapshots = 0;

    void fillImage(int p, int k, int words)
    {
        std::vector<uint16_t> img(static_cast<size_t>(words));
        for (int w = 0; w < words; ++w)
            img[static_cast<size_t>(w)] = pattern(k, w);
        WriteImageWords(p, 0, words, img.data());
    }

    // Ticks with fresh data from the given stations, `seconds` apart.
    void tickWithData(int ticks, std::initializer_list<int> stations = {0}, int seconds = 10)
    {
        for (int i = 0; i < ticks; ++i) {
            for (int p : stations) {
                fillImage(p, snapshots, MaxDumpWord);
                PLCNet[static_cast<size_t>(p)].DataReady = true;
            }
            arc.tickArchive();
            ++snapshots;
            clock.advanceMs(seconds * 1000);
        }
    }

    void tickWithoutData(int ticks, int seconds = 10)
    {
        for (int i = 0; i < ticks; ++i) {
            arc.tickArchive();
            clock.advanceMs(seconds * 1000);
        }
    }

    QString blockPath(int p, const QString &day, const QString &file) const
    {
        return PLCNet[static_cast<size_t>(p)].ArcName + QLatin1Char('/') + day + QLatin1Char('/') + file
               + QStringLiteral(".IOM");
    }
};

struct Golden {
    int startAddr;
    int perSnapshot;
    int perBlock;
    int fileSize;
    const char *headerHex; // words 0..9 as stored
    const char *lastDay;
    const char *lastFile;
};

class DataArchiveGolden : public DataArchiveTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(DataArchiveGolden, OneBlockFileByteForByte)
{
    const Golden g = GetParam();
    addStation(0, QStringLiteral("N1"), g.startAddr);
    arc.resetBlocks();
    tickWithData(g.perBlock - 1);
    EXPECT_TRUE(files().isEmpty()) << "nothing is written before the block is full";
    tickWithData(1);

    const QString path = blockPath(0, QString::fromLatin1(g.lastDay), QString::fromLatin1(g.lastFile));
    ASSERT_EQ(files(), QStringList{QDir(root.path()).relativeFilePath(path)});
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), g.fileSize);
    EXPECT_EQ(bytes.left(48), QByteArray(48, '\0'));
    EXPECT_EQ(bytes.mid(48, 20).toHex(), QByteArray(g.headerHex));

    ExpectedFile expected;
    for (const char *h = g.headerHex; *h; h += 4)
        expected.word(static_cast<uint16_t>(QByteArray(h, 4).toUInt(nullptr, 16)));
    for (int k = 0; k < g.perBlock; ++k)
        for (int w = 0; w < g.perSnapshot; ++w)
            expected.word(pattern(k, w));
    EXPECT_TRUE(bytes == expected.bytes()) << "snapshot words differ";

    std::vector<uint16_t> words(ArcBlockWords);
    EXPECT_EQ(LoadARCFile(path, words), 10 + g.perBlock * g.perSnapshot);
    EXPECT_EQ(arc.lastFile(), path);
    EXPECT_EQ(arc.arcBuf(0).BlockNo, 1);
    EXPECT_EQ(arc.arcBuf(0).RecIndex, 0);
}

// First snapshot 2024-03-07 14:05:09, one every 10 s: the header holds that time, the name the last snapshot's.
INSTANTIATE_TEST_SUITE_P(
    EventAreaStarts, DataArchiveGolden,
    ::testing::Values(Golden{1000, 1010, 32, 64708, "0001000003f10020000a240307140509bbbb0000", "240307", "141019"},
                      Golden{0, 10, 3275, 65568, "0001000000090ccb000a240307140509bbbb0000", "240307", "231049"}),
    [](const ::testing::TestParamInfo<Golden> &info) { return "Start" + std::to_string(info.param.startAddr); });

TEST_F(DataArchiveTest, ABlockSpanningMidnightLiesInTheDayOfItsLastSnapshot)
{
    clock.setNow(QDateTime(QDate(2024, 3, 1), QTime(23, 54, 55)));
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    tickWithData(32);
    const QString path = blockPath(0, QStringLiteral("240302"), QStringLiteral("000005"));
    ASSERT_TRUE(QFileInfo::exists(path)) << files().join(QLatin1Char(' ')).toStdString();
    std::vector<uint16_t> w(ArcBlockWords);
    ASSERT_EQ(LoadARCFile(path, w), 10 + 32 * 1010);
    EXPECT_EQ(BCDToDateTime(w[5], w[6], w[7]), QDateTime(QDate(2024, 3, 1), QTime(23, 54, 55)));
    EXPECT_EQ(files().size(), 1);
}

// A tick without new data used to leave the block open, so that the snapshots after an outage were read back at
// the times of the ticks that had none; it now ends the block where the data stop.
TEST_F(DataArchiveTest, ATickWithoutNewDataEndsTheBlockItHolds)
{
    addStation(0, QStringLiteral("N1"), 1000);
    addStation(1, QStringLiteral("N2"), 1000); // never answers
    arc.resetBlocks();
    tickWithData(5);
    EXPECT_EQ(arc.arcBuf(0).RecIndex, 5);
    tickWithoutData(10);
    EXPECT_EQ(arc.arcBuf(0).RecIndex, 0);
    EXPECT_EQ(arc.arcBuf(0).BlockNo, 1);
    EXPECT_EQ(arc.arcBuf(1).RecIndex, 0);
    EXPECT_EQ(arc.arcBuf(1).BlockNo, 0);
    tickWithData(27);
    EXPECT_EQ(arc.arcBuf(0).RecIndex, 27) << "the data after the outage begin a block of their own";
    // The five snapshots before the outage: block 1, named after its last snapshot, its first in the header.
    const QDateTime first(QDate(2024, 3, 7), QTime(14, 5, 9));
    std::vector<uint16_t> w(ArcBlockWords);
    const QString path = blockPath(0, QStringLiteral("240307"), first.addSecs(40).toString(QStringLiteral("hhmmss")));
    ASSERT_EQ(LoadARCFile(path, w), 10 + 5 * 1010) << files().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[3], 5);
    EXPECT_EQ(BCDToDateTime(w[5], w[6], w[7]), first);
    EXPECT_EQ(w[10 + 4 * 1010 + 7], pattern(4, 7));
    EXPECT_EQ(files().size(), 1) << "the silent station writes nothing";
    EXPECT_FALSE(PLCNet[0].DataReady) << "cleared after the snapshot";
}

TEST_F(DataArchiveTest, SecondBlockIsNumberedTwoAndHasItsOwnHeader)
{
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    tickWithData(32);
    arc.setPeriod(20); // the header keeps the period of its first snapshot
    tickWithData(32, {0}, 20);
    const QStringList f = files();
    ASSERT_EQ(f.size(), 2);
    std::vector<uint16_t> w(ArcBlockWords);
    ASSERT_GT(LoadARCFile(root.path() + QLatin1Char('/') + f[1], w), 0);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[4], 20);
    EXPECT_EQ(BCDToDateTime(w[5], w[6], w[7]), QDateTime(QDate(2024, 3, 7), QTime(14, 10, 29)));
    EXPECT_EQ(w[10], pattern(32, 0));
}

TEST_F(DataArchiveTest, StationWithoutNameFillsAndDropsItsBlocks)
{
    addStation(0, QString(), 1000);
    addStation(1, QStringLiteral("N2"), 1000);
    arc.resetBlocks();
    tickWithData(32, {0, 1});
    EXPECT_EQ(arc.arcBuf(0).BlockNo, 1);
    EXPECT_EQ(arc.arcBuf(0).RecIndex, 0);
    EXPECT_EQ(arc.pendingBlocks(0), 0);
    EXPECT_EQ(files(), QStringList{QStringLiteral("ARC/1_N2/240307/141019.IOM")});
}

TEST_F(DataArchiveTest, ATakenNameKeepsTheOldFileAndStoresTheBlockAside)
{
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    const QString taken = blockPath(0, QStringLiteral("240307"), QStringLiteral("141019"));
    writeFile(taken, "old block");
    // An old installation's lower-case name is taken too.
    writeFile(PLCNet[0].ArcName + QStringLiteral("/240307/141019_1.iom"), "older");
    QSignalSpy messages(&arc, &DataArchive::message);
    tickWithData(32);

    EXPECT_EQ(readFile(taken), QByteArray("old block"));
    const QString aside = PLCNet[0].ArcName + QStringLiteral("/240307/141019_2.IOM");
    std::vector<uint16_t> w(ArcBlockWords);
    EXPECT_EQ(LoadARCFile(aside, w), 10 + 32 * 1010);
    ASSERT_EQ(messages.size(), 1);
    const QString text = messages[0][0].toString();
    EXPECT_TRUE(text.contains(taken) && text.contains(aside)) << text.toStdString();
    EXPECT_EQ(arc.lastFile(), aside);
}

TEST_F(DataArchiveTest, AFailedWriteIsReportedOnceAndRetriedUntilItSucceeds)
{
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    // A file where the day folder should be: the folder cannot be made.
    const QString blocker = PLCNet[0].ArcName + QStringLiteral("/240307");
    writeFile(blocker, "x");
    QSignalSpy messages(&arc, &DataArchive::message);
    tickWithData(32);
    EXPECT_EQ(arc.pendingBlocks(0), 1);
    tickWithData(3);
    tickWithoutData(3); // the three snapshots end as a block of their own, queued behind the first
    EXPECT_EQ(arc.pendingBlocks(0), 2);
    EXPECT_EQ(messages.size(), 1) << "one report for the run of failures";
    EXPECT_TRUE(messages[0][0].toString().contains(QStringLiteral("240307")));

    QFile::remove(blocker);
    tickWithoutData(1);
    EXPECT_EQ(arc.pendingBlocks(0), 0);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(blockPath(0, QStringLiteral("240307"), QStringLiteral("141019"))));
    // Snapshots went on while the block waited.
    std::vector<uint16_t> w(ArcBlockWords);
    ASSERT_EQ(LoadARCFile(blockPath(0, QStringLiteral("240307"), QStringLiteral("141049")), w), 10 + 3 * 1010);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[10 + 2 * 1010 + 9], pattern(34, 9));
}

// The archive on a disk that is full or read-only: the blocks wait in memory, the main window hears once that the
// archive's writes fail and once that they succeed again, when the room is back; every block is then written, and
// a block that still cannot be written at shutdown counts as a failed save of the shutdown.
TEST_F(DataArchiveTest, BlocksWaitOnAFullOrReadOnlyDiskAndAreWrittenWhenItCanTakeThem)
{
    enum class Fault { None, Full, ReadOnly };
    struct Case {
        const char *name;
        Fault fault;
    } cases[] = {{"Writable", Fault::None}, {"Full", Fault::Full}, {"ReadOnly", Fault::ReadOnly}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetStationTable();
        ResetSaveReport();
        scada::test::SmallDisk disk(256);
        if (!disk.ok())
            GTEST_SKIP() << disk.error().toStdString();
        addStation(0, QStringLiteral("N1"), 1000, MaxDumpWord, false);
        PLCNet[0].ArcName = disk.path();
        DataArchive a;
        a.resetBlocks();
        ASSERT_TRUE(c.fault != Fault::Full || disk.fill());
        ASSERT_TRUE(c.fault != Fault::ReadOnly || disk.setReadOnly(true));
        QSignalSpy turns(&SaveAreas::instance(), &SaveAreas::changed);
        for (int i = 0; i < 3 * 32; ++i) {
            fillImage(0, i, MaxDumpWord);
            PLCNet[0].DataReady = true;
            a.tickArchive();
            clock.advanceMs(10 * 1000);
        }
        const bool fails = c.fault != Fault::None;
        EXPECT_EQ(a.pendingBlocks(0), fails ? 3 : 0);
        EXPECT_EQ(turns.count(), fails ? 1 : 0) << "said once, not at every retry";
        EXPECT_EQ(SaveAreas::instance().failing(SaveArea::Archive), fails);

        disk.free();
        ASSERT_TRUE(disk.setReadOnly(false));
        MarkShutdownSaves();
        EXPECT_EQ(a.writePartialBlocks(), fails ? 3 : 0);
        EXPECT_EQ(a.pendingBlocks(0), 0);
        EXPECT_EQ(ShutdownSaveFailures(), 0);
        EXPECT_EQ(turns.count(), fails ? 2 : 0) << "said again when the writes succeed";
        EXPECT_FALSE(SaveAreas::instance().failing(SaveArea::Archive));
        QDirIterator blocks(disk.path(), {QStringLiteral("*.IOM")}, QDir::Files, QDirIterator::Subdirectories);
        int written = 0;
        for (; blocks.hasNext(); blocks.next())
            ++written;
        EXPECT_EQ(written, 3);

        // Full again at shutdown: the partial block cannot be written, and the shutdown says so.
        for (int i = 0; i < 5; ++i) {
            fillImage(0, i, MaxDumpWord);
            PLCNet[0].DataReady = true;
            a.tickArchive();
            clock.advanceMs(10 * 1000);
        }
        ASSERT_TRUE(disk.fill());
        EXPECT_EQ(a.writePartialBlocks(), 0);
        EXPECT_EQ(a.pendingBlocks(0), 1);
        EXPECT_GE(ShutdownSaveFailures(), 1);
    }
}

TEST_F(DataArchiveTest, TheQueueOfUnwrittenBlocksIsBounded)
{
    addStation(0, QStringLiteral("N1"), 1990); // 2000 words a snapshot, 16 snapshots a block
    arc.resetBlocks();
    QDir(PLCNet[0].ArcName).removeRecursively(); // the folder vanished: nothing can be written
    QSignalSpy messages(&arc, &DataArchive::message);
    tickWithData(16 * (DataArchive::kMaxPendingBlocks + 2));
    EXPECT_EQ(arc.pendingBlocks(0), DataArchive::kMaxPendingBlocks);
    EXPECT_EQ(messages.size(), 3) << "the failure and two lost blocks";
}

TEST_F(DataArchiveTest, AThrowingWriteNeverLeavesTheTimerOff)
{
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    arc.setTimerOn(true);
    arc.setBeforeRename([](const QString &) -> bool { throw std::runtime_error("disk gone"); });
    QSignalSpy messages(&arc, &DataArchive::message);
    EXPECT_NO_THROW(tickWithData(32));
    EXPECT_TRUE(arc.timerOn());
    EXPECT_EQ(arc.pendingBlocks(0), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][0].toString().contains(QStringLiteral("disk gone")));
    EXPECT_TRUE(files().filter(QStringLiteral(".IOM")).filter(QRegularExpression(QStringLiteral("/\\d{6}\\.IOM$")))
                    .isEmpty());

    arc.setBeforeRename({});
    tickWithoutData(1);
    EXPECT_EQ(arc.pendingBlocks(0), 0);
    EXPECT_TRUE(arc.timerOn());
}

TEST_F(DataArchiveTest, ThePartialBlockIsWrittenAtShutdown)
{
    addStation(0, QStringLiteral("N1"), 1000);
    addStation(1, QStringLiteral("N2"), 0); // no snapshot: no file
    arc.resetBlocks();
    tickWithData(5);
    EXPECT_EQ(arc.writePartialBlocks(), 1);
    const QString path = blockPath(0, QStringLiteral("240307"), QStringLiteral("140549"));
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 48 + 2 * (10 + 5 * 1010));
    EXPECT_EQ(bytes.mid(48, 8).toHex(), QByteArray("0001000003f10005")); // block 1, words 0..1009, 5 snapshots
    std::vector<uint16_t> w(ArcBlockWords);
    EXPECT_EQ(LoadARCFile(path, w), 10 + 5 * 1010);
    EXPECT_EQ(w[10 + 4 * 1010 + 1009], pattern(4, 1009));
    EXPECT_EQ(files().size(), 1);

    // The block is closed: a later snapshot starts block 2 with its own header.
    tickWithData(1);
    EXPECT_EQ(arc.arcBuf(0).RecIndex, 1);
    EXPECT_EQ(arc.arcBuf(0).BlockNo, 1);
    EXPECT_EQ(arc.writePartialBlocks(), 1);
    EXPECT_EQ(arc.writePartialBlocks(), 0) << "nothing left to write";
}

TEST_F(DataArchiveTest, SettingsAreLimitedAndSwitchTheTimer)
{
    struct Case {
        int in;
        int period;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {10, 10}, {100, 100}, {500, 100}};
    for (const Case &c : cases) {
        arc.applySettings({c.in, true, 24, false});
        EXPECT_EQ(arc.period(), c.period);
        // The first tick one period after the whole second (and its margin) the timer was switched on at.
        EXPECT_EQ(arc.timer().interval(), c.period * 1000 + DataArchive::kTickAfterSecondMs);
        EXPECT_TRUE(arc.timerOn());
    }
    arc.applySettings({});
    EXPECT_FALSE(arc.timerOn());
    arc.toggleTimer();
    EXPECT_TRUE(arc.timerOn());
    arc.toggleTimer();
    EXPECT_FALSE(arc.timerOn());
    EXPECT_EQ(arc.timer().objectName(), QStringLiteral("TimerARC_Dat"));
}

TEST_F(DataArchiveTest, ATickLeavesTheTimerAsItFoundIt)
{
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    tickWithData(1);
    EXPECT_FALSE(arc.timerOn());
    arc.setTimerOn(true);
    tickWithData(1);
    EXPECT_TRUE(arc.timerOn());
    EXPECT_TRUE(arc.timer().isActive());
}

// The ticks keep to a schedule of the clock: whatever time a tick ran at, the timer is armed for the next tick of
// the schedule, never for a period after the tick (which drifted by the run time of every tick).
TEST_F(DataArchiveTest, TheTicksKeepToTheScheduleOfTheClock)
{
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    const QDateTime on(QDate(2024, 3, 7), QTime(14, 5, 9, 700));
    clock.setNow(on);
    arc.setTimerOn(true); // the schedule: 14:05:10.050 + k * 10 s
    EXPECT_EQ(arc.timer().interval(), 10350);
    const QDateTime anchor = on.addMSecs(350);
    struct Tick {
        const char *what;
        int runsAtMs; // after the schedule's anchor
        int nextInMs;
    } ticks[] = {
        {"on time", 10000, 10000},
        {"300 ms late", 20300, 9700},
        {"20 ms early: its own tick", 29980, 10020},
        {"7 s late: the next one still at its time", 47000, 3000},
        {"on time again", 50000, 10000},
        {"a period missed", 71000, 9000},
    };
    for (const Tick &t : ticks) {
        SCOPED_TRACE(t.what);
        clock.setNow(anchor.addMSecs(t.runsAtMs));
        PLCNet[0].DataReady = true;
        arc.tickArchive();
        EXPECT_TRUE(arc.timer().isActive());
        EXPECT_EQ(arc.timer().interval(), t.nextInMs);
    }
    // A new period starts a schedule of its own from the next whole second.
    clock.setNow(anchor.addMSecs(75'500));
    arc.setPeriod(20);
    EXPECT_EQ(arc.timer().interval(), 20500);
    arc.setTimerOn(false);
    EXPECT_FALSE(arc.timer().isActive());
}

// A block ended by an outage whose file name is taken (the clock was set back over archived time) is stored aside
// under a free name and said; the file of that name stays as it was.
TEST_F(DataArchiveTest, ABlockEndedByAnOutageWhoseNameIsTakenIsStoredAside)
{
    addStation(0, QStringLiteral("N1"), 1000);
    arc.resetBlocks();
    tickWithData(2);
    tickWithoutData(1);
    const QString taken = blockPath(0, QStringLiteral("240307"), QStringLiteral("140519"));
    const QByteArray before = readFile(taken);
    ASSERT_EQ(before.size(), 48 + 2 * (10 + 2 * 1010));
    clock.setNow(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)));
    QSignalSpy messages(&arc, &DataArchive::message);
    tickWithData(2);
    tickWithoutData(1);
    EXPECT_EQ(readFile(taken), before);
    const QString aside = PLCNet[0].ArcName + QStringLiteral("/240307/140519_1.IOM");
    std::vector<uint16_t> w(ArcBlockWords);
    ASSERT_EQ(LoadARCFile(aside, w), 10 + 2 * 1010);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[3], 2);
    EXPECT_EQ(w[10 + 1010 + 7], pattern(3, 7));
    ASSERT_EQ(messages.size(), 1);
    const QString text = messages[0][0].toString();
    EXPECT_TRUE(text.contains(taken) && text.contains(aside)) << text.toStdString();
}

TEST_F(DataArchiveTest, ProgressOfTheChosenStation)
{
    addStation(0, QStringLiteral("N1"), 0);
    addStation(1, QStringLiteral("N2"), 1000);
    arc.resetBlocks();
    arc.setChosenStation(1);
    tickWithData(31, {0, 1});
    EXPECT_EQ(arc.progress().position, 31);
    tickWithData(1, {0, 1});
    EXPECT_EQ(arc.progress().max, 31);
    EXPECT_EQ(arc.progress().lastBlock, 32);
    EXPECT_EQ(arc.progress().position, 0);
    QSignalSpy steps(&arc, &DataArchive::stepFinished);
    tickWithoutData(1);
    EXPECT_EQ(steps.size(), 1);
}

TEST_F(DataArchiveTest, AnEventAreaPastTheImageIsNotArchived)
{
    addStation(0, QStringLiteral("N1"), 1995);
    QSignalSpy messages(&arc, &DataArchive::message);
    arc.resetBlocks();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][0].toString().contains(QStringLiteral("0_N1")));
    EXPECT_NO_THROW(tickWithData(40));
    EXPECT_EQ(arc.arcBuf(0).RecIndex, 0);
    EXPECT_TRUE(files().isEmpty());
}

} // namespace
