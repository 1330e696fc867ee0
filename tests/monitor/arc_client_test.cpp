// The archive client over the local route, against archives written by the program's own writer: every loaded
// value stands at its true time across block boundaries, midnight, a day without a folder and damaged blocks; the
// length and size jobs; stop and time-out.
#include "platform/Format.h"
#include "arc_support.h"

#include "monitor/archive/ArcPlot.h"

#include "platform/Prompts.h"
#include "plc/server/ArcExtentDisplay.h"

#include <QDirIterator>
#include <QFile>

namespace {

using namespace scada;
using scada::test::arcAt;

class ArcClientTest : public test::ArcFixture {
protected:
    // Three hours from 22:00 across midnight, a stop, no day 240309, then an hour from midnight of 240310.
    void threeDays()
    {
        archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 1080);
        stopProgram();
        archive(QDateTime(QDate(2024, 3, 10), QTime(0, 0)), 360);
        stopProgram();
        ASSERT_FALSE(QFileInfo::exists(PLCNet[0].ArcName + QStringLiteral("/240309")));
    }

    // Every slot of every channel against the archive.
    void expectTable(const ArcClient &c)
    {
        const ArcValueTable &t = *c.table();
        ASSERT_EQ(t.points(), c.plan().pointCount);
        EXPECT_EQ(t.asked(), c.plan().pointCount);
        int mismatches = 0;
        for (int k = 0; k < c.ArcChenCount(); ++k) {
            const TChenRec &ch = c.channels()[static_cast<size_t>(k)];
            const bool dword = ch.Format == QLatin1String("DWORD");
            for (int j = 0; j < t.points() && mismatches < 5; ++j) {
                const qint64 time = t.timeOf(j);
                const ArcPoint want = expected(time, ch.Word, dword);
                if (t.value(k, j) != want) {
                    ++mismatches;
                    ADD_FAILURE() << "channel " << k << " slot " << j << " at "
                                  << ArcSecondsToTime(time).toString(Qt::ISODate).toStdString() << ": got "
                                  << (t.value(k, j) ? int64_t(*t.value(k, j)) : -1) << ", want "
                                  << (want ? int64_t(*want) : -1);
                }
            }
        }
    }

    ArcClient client{link};
};

TEST_F(ArcClientTest, EveryValueLandsAtItsTimeAcrossBlocksMidnightAndAMissingDay)
{
    threeDays();
    const qint64 start = arcAt(2024, 3, 7, 22), end = arcAt(2024, 3, 10, 1);
    struct Case {
        int interval, blockSize;
    };
    // Block windows that never line up with the writer's blocks (297 snapshots each).
    for (const Case c : {Case{60, 200}, Case{10, 1000}, Case{30, 100}}) {
        SCOPED_TRACE(c.interval);
        ASSERT_GT(load(client, {channel(5), channel(108, true)}, start, end, c.interval, c.blockSize), 0);
        EXPECT_EQ(client.view().LabErrARC, QString());
        EXPECT_TRUE(client.view().PanelDAT);
        EXPECT_EQ(client.staleReplies(), 0);
        expectTable(client);
    }
    // The day without a folder is a run of points without data; the days around it are whole.
    EXPECT_EQ(client.table()->value(0, (arcAt(2024, 3, 9, 12) - start) / 30), std::nullopt);
    EXPECT_NE(client.table()->value(0, (arcAt(2024, 3, 8, 0, 0, 0) - start) / 30), std::nullopt);
    EXPECT_NE(client.table()->value(0, (arcAt(2024, 3, 10, 0, 30) - start) / 30), std::nullopt);
}

// A station silent for a minute inside a block: the table holds no value over the minute (before, the values
// taken after it stood a minute early), and the plot has a null point at each of its slots, which no line crosses.
TEST_F(ArcClientTest, AnOutageIsAGapInTheTableAndThePlot)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 12);
    outage(QDateTime(QDate(2024, 3, 7), QTime(22, 2)), 6);
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 3)), 12);
    stopProgram();
    ASSERT_GT(load(client, {channel(5)}, arcAt(2024, 3, 7, 22), arcAt(2024, 3, 7, 22, 5), 10, 200), 0);
    expectTable(client);
    const ArcValueTable &t = *client.table();
    ASSERT_EQ(t.points(), 30);
    ArcTableData d{client.table(), client.channels(), t.asked(), {}, {}};
    const ArcPlotData plot = BuildArcPlot(d, QStringLiteral("Локальный (на диске)"), QStringLiteral("P"), 10);
    ASSERT_EQ(plot.channels.size(), 1u);
    for (int j = 0; j < 30; ++j) {
        const bool silent = j >= 12 && j < 18;
        EXPECT_EQ(t.value(0, j).has_value(), !silent) << j;
        EXPECT_EQ(plot.channels[0].points[static_cast<size_t>(j)].noData, silent) << j;
    }
    EXPECT_EQ(*t.value(0, 18), pattern(12, 5)) << "the first value after the outage at its own time";
    EXPECT_EQ(plot.missing, 6);
}

TEST_F(ArcClientTest, ADamagedBlockCostsOnlyItsOwnPoints)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 1080);
    stopProgram();
    QStringList files;
    for (QDirIterator it(PLCNet[0].ArcName, {QStringLiteral("*.IOM")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    files.sort();
    ASSERT_GE(files.size(), 4);
    // The block across midnight keeps its first five snapshots; another one is noise.
    const QString cut = files[2], noise = files[1];
    const int n = kStartAddr + 10;
    QByteArray bytes = test::readFile(cut);
    test::writeFile(cut, bytes.left(48 + 2 * (10 + 5 * n + 3)));
    test::writeFile(noise, QByteArray(4000, '\x5A'));
    std::vector<qint64> starts;
    for (const auto &b : blocks)
        starts.push_back(b.first);
    for (const auto &[from, keep] : {std::pair{starts[1], 0}, std::pair{starts[2], 5}}) {
        auto it = snapshotAt.find(from);
        std::advance(it, keep);
        while (it != snapshotAt.end() && it->first <= blocks[from])
            it = snapshotAt.erase(it);
    }

    ASSERT_GT(load(client, {channel(5)}, arcAt(2024, 3, 7, 22), arcAt(2024, 3, 8, 1), 10, 500), 0);
    EXPECT_EQ(client.view().LabErrARC, QString()) << "the load runs to its end";
    expectTable(client);
    EXPECT_EQ(client.table()->filled(0), static_cast<int>(snapshotAt.size()));
}

// The length job: the request goes out in the first tick, and the second reads the answer and ends the job (a tick
// that has an answer goes on with what follows it).
TEST_F(ArcClientTest, LengthJobEndsInTwoTicksAndSizeJobCountsTheChosenStation)
{
    test::RussianLocale ru;
    threeDays();
    client.startLengthJob();
    int ticks = 0;
    while (client.timerOn() && ticks < 10) {
        client.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(client.period().first, arcAt(2024, 3, 7, 22));
    EXPECT_EQ(client.period().last, arcAt(2024, 3, 10, 0, 59, 50));
    EXPECT_EQ(client.view().Label_StartArc, formatMonthDateTime(QDateTime(QDate(2024, 3, 7), QTime(22, 0))));
    EXPECT_TRUE(client.view().Label_StartArc.startsWith(QStringLiteral("2024г. Март 07"))) << client.view().Label_StartArc.toStdString();
    EXPECT_EQ(client.period().start, client.period().first) << "an archive shorter than 7 days keeps its start";
    EXPECT_EQ(client.plan().pointCount, (client.period().last - client.period().first) / client.period().interval);

    // A second station with an archive of its own; an empty day folder counts 0 files.
    addStation(1, QStringLiteral("N2"), kStartAddr, 2000);
    QDir().mkpath(PLCNet[1].ArcName + QStringLiteral("/240301"));
    test::writeFile(PLCNet[1].ArcName + QStringLiteral("/240302/120000.IOM"), test::readFile(
        PLCNet[0].ArcName + QStringLiteral("/240310/005950.IOM")));
    for (int st : {0, 1}) {
        client.setStation(st);
        client.startSizeJob();
        for (ticks = 0; client.timerOn() && ticks < 100; ++ticks)
            client.tick();
        EXPECT_FALSE(client.timerOn());
        EXPECT_EQ(client.view().EditErrARC, QString());
    }
    EXPECT_EQ(client.view().Lab_Folders, QStringLiteral("2"));
    EXPECT_EQ(client.view().Lab_Files, QStringLiteral("1"));
    ASSERT_EQ(client.folders().size(), 2u);
    EXPECT_EQ(client.folders()[0], std::pair(QStringLiteral("240301"), QStringLiteral("0")));
}

TEST_F(ArcClientTest, AStationWithoutArchiveIsNotFound)
{
    client.startLengthJob();
    for (int i = 0; i < 10 && client.timerOn(); ++i)
        client.tick();
    EXPECT_FALSE(client.timerOn());
    EXPECT_EQ(client.view().Label_StartArc, QStringLiteral("Архив не найден"));
    EXPECT_EQ(client.view().EditErrARC, QStringLiteral("Err: (StopDateARC <=0)"));
    EXPECT_FALSE(client.view().PanelPeriod);
}

TEST_F(ArcClientTest, StopFinishesTheBlockInHandAndOffersWhatWasLoaded)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 360);
    stopProgram();
    int ticks = 0;
    const int t = load(client, {channel(5), channel(6)}, arcAt(2024, 3, 7, 22), arcAt(2024, 3, 7, 23), 10, 100, 1000,
                       [&] {
                           if (++ticks == 4)
                               client.stop(); // block 3 of channel 0 in hand (a request a tick)
                       });
    ASSERT_GT(t, 0);
    EXPECT_TRUE(client.view().PanelDAT);
    EXPECT_EQ(client.channelIndex(), 0) << "no further channel";
    EXPECT_EQ(client.table()->asked(), 300);
    for (int j = 0; j < 300; ++j)
        ASSERT_EQ(client.table()->value(0, j), expected(client.table()->timeOf(j), 5)) << j;
    EXPECT_EQ(client.table()->filled(1), 0);
}

TEST_F(ArcClientTest, WithoutAnswerTheLoadEndsByTimeOutAndOffersItsData)
{
    // The remote route with an engine that never runs: the line waits in its queue and no answer comes.
    client.setRoute(ArcRoute::Remote);
    const int ticks = load(client, {channel(5)}, arcAt(2024, 3, 7, 22), arcAt(2024, 3, 7, 23), 60, 200, 1000,
                           [&] { clock.advanceMs(ArcClient::kTickMs); });
    const int waitTicks = ArcClient::kReplyWaitMs / ArcClient::kTickMs;
    ASSERT_GT(ticks, waitTicks);
    EXPECT_LE(ticks, waitTicks + 5);
    EXPECT_EQ(client.view().LabErrARC, QStringLiteral("Ошибка чтения архива : TimeOut"));
    EXPECT_TRUE(client.view().PanelDAT);
    EXPECT_TRUE(client.view().EditErrARC.contains(QStringLiteral("Err: TimeOut (>15s)")));
    ASSERT_EQ(engine.DListComandBox().size(), 1);
    EXPECT_EQ(engine.DListComandBox()[0], QByteArray("CallST TransBuffer ArcCh 0 5 60 240307 220000 240307 230000 "));
}

// A local answer that lacks its tag (the interpreter's "ERR_" replies) never gains it: the client waits for it in
// time, not in ticks, however fast the local ticks run, and slows to the remote pace meanwhile.
TEST_F(ArcClientTest, ALocalAnswerWithoutItsTagTimesOutAfterItsTimeNotItsTicks)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 360);
    stopProgram();
    TChenRec elsewhere = channel(5);
    elsewhere.Plc = 9; // no such station: "ERR_P1|"
    struct Case {
        const char *job;
        std::function<void()> start;
        int waitMs;
        QString error, labErr;
    };
    const Case cases[] = {
        {"length", [&] { client.setStation(9); client.startLengthJob(); }, ArcClient::kLengthWaitMs,
         QStringLiteral("Err: TimeOut (>10s)"), QString()},
        {"load",
         [&] {
             client.setStation(0);
             client.setChannels({elsewhere});
             client.setPeriod(arcAt(2024, 3, 7, 22), arcAt(2024, 3, 7, 23), 10);
             ASSERT_TRUE(client.startLoadJob());
         },
         ArcClient::kReplyWaitMs, QStringLiteral("Err: TimeOut (>15s)"), ArcLoadError(QStringLiteral("TimeOut"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.job);
        client.setRoute(ArcRoute::Local);
        c.start();
        EXPECT_EQ(client.timerIntervalMs(), ArcClient::kLocalTickMs);
        for (int i = 0; i < 1000; ++i)
            client.tick();
        ASSERT_TRUE(client.timerOn()) << "a thousand fast ticks are no time-out";
        EXPECT_EQ(client.timerIntervalMs(), ArcClient::kTickMs) << "the wait goes at the remote pace";
        clock.advanceMs(c.waitMs - 100);
        client.tick();
        ASSERT_TRUE(client.timerOn());
        clock.advanceMs(200);
        for (int i = 0; i < 5 && client.timerOn(); ++i)
            client.tick();
        EXPECT_FALSE(client.timerOn());
        EXPECT_TRUE(client.view().EditErrARC.contains(c.error)) << client.view().EditErrARC.toStdString();
        EXPECT_EQ(client.view().LabErrARC, c.labErr);
    }
}

TEST_F(ArcClientTest, ZeroIntervalAsksForOne)
{
    ScriptedPromptsScope prompts;
    client.setPeriod(client.period().start, client.period().end, 0);
    EXPECT_FALSE(client.startLoadJob());
    EXPECT_FALSE(client.timerOn());
    ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral(" Укажите интервал между записями.  ")});
}

} // namespace
