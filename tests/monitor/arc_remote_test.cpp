// The archive client over the remote route, run by a real protocol engine on the example remote station's script
// (site/examples/remote-archive). The far end answers every line the engine sends with the interpreter, as the
// other workstation's command server does; it misbehaves on purpose: a late answer to an earlier request, a cut
// reply, a command queue that is full.
#include "arc_far_end.h"
#include "arc_support.h"

#include "monitor/view/ArcLinkSlot.h"

#include <QCoreApplication>

namespace {

using namespace scada;
using scada::test::arcAt;

class ArcRemoteTest : public test::ArcFixture {
protected:
    // Runs the client's job on the remote route to its end: the engine every 10 ms, the client every 100 ms.
    int runRemote(int maxTicks = 5000)
    {
        int ticks = 0;
        while (client.timerOn() && ticks < maxTicks) {
            far.run100ms(clock);
            client.tick();
            ++ticks;
        }
        return client.timerOn() ? -1 : ticks;
    }

    void prepare(const std::vector<TChenRec> &channels, qint64 from, qint64 to, int interval, int blockSize)
    {
        client.setRoute(ArcRoute::Remote);
        client.setChannels(channels);
        client.setPeriod(from, to, interval);
        client.setBlockSize(blockSize);
    }

    int remoteLoad(const std::vector<TChenRec> &channels, qint64 from, qint64 to, int interval, int blockSize)
    {
        prepare(channels, from, to, interval, blockSize);
        if (!client.startLoadJob())
            return -1;
        return runRemote();
    }

    // The same load locally, for comparison.
    std::shared_ptr<const ArcValueTable> localLoad(const std::vector<TChenRec> &channels, qint64 start, qint64 end,
                                                   int interval, int blockSize)
    {
        ArcClient local(link);
        EXPECT_GT(load(local, channels, start, end, interval, blockSize), 0);
        return local.table();
    }

    static void expectSameTable(const ArcValueTable &a, const ArcValueTable &b, int channels)
    {
        ASSERT_EQ(a.points(), b.points());
        ASSERT_EQ(a.origin(), b.origin());
        for (int k = 0; k < channels; ++k)
            for (int j = 0; j < a.points(); ++j)
                ASSERT_EQ(a.value(k, j), b.value(k, j)) << "channel " << k << " slot " << j;
    }

    test::ArcFarEnd far{engine, translator};
    ArcClient client{link};
    const qint64 start = arcAt(2024, 3, 7, 22), end = arcAt(2024, 3, 8, 1);
};

TEST_F(ArcRemoteTest, TheRemoteRouteGivesTheSameTableAsTheLocalOne)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 1080);
    stopProgram();
    const std::vector<TChenRec> channels{channel(5), channel(108, true)};
    const auto local = localLoad(channels, start, end, 10, 200);
    ASSERT_GT(remoteLoad(channels, start, end, 10, 200), 0);
    EXPECT_EQ(client.view().LabErrARC, QString());
    EXPECT_EQ(client.staleReplies(), 0);
    expectSameTable(*client.table(), *local, 2);
    EXPECT_EQ(client.table()->filled(0), 1080);
    // The image words the script reads over the same link arrived too.
    EXPECT_EQ(ImageWord(0, kStartAddr + 9), pattern(snapshots - 1, kStartAddr + 9));
}

// An answer over the PLC link is taken as it arrives and the next request goes out with it: after the tick that
// sends the first request, the load runs to its end on the engine's answers alone, without another tick. The
// client reaches the link as the monitor's viewers do, through the slot the PLC manager's routes are attached to.
TEST_F(ArcRemoteTest, AnAnswerIsTakenAsItArrivesWithoutWaitingForATick)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 1080);
    stopProgram();
    const std::vector<TChenRec> channels{channel(5), channel(108, true)};
    const auto local = localLoad(channels, start, end, 10, 200);
    ArcLinkSlot slot;
    slot.attach(&link);
    ArcClient viewer(slot);
    viewer.setRoute(ArcRoute::Remote);
    viewer.setChannels(channels);
    viewer.setPeriod(start, end, 10);
    ASSERT_TRUE(viewer.startLoadJob());
    viewer.tick();
    ASSERT_EQ(engine.DListComandBox().size(), 1);
    for (int i = 0; i < 3000 && viewer.timerOn(); ++i) {
        far.run100ms(clock);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(viewer.timerOn()) << viewer.view().EditErrARC.toStdString();
    EXPECT_EQ(viewer.view().LabErrARC, QString());
    expectSameTable(*viewer.table(), *local, 2);
}

TEST_F(ArcRemoteTest, ALateAnswerToAnEarlierRequestIsNeverPlaced)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 1080);
    stopProgram();
    const std::vector<TChenRec> channels{channel(5)};
    const auto local = localLoad(channels, start, end, 10, 200);
    // The answer to the third block request is the answer to the second, arriving late in its place.
    int blockRequests = 0;
    QByteArray previous;
    far.reply = [&](const QByteArray &a) {
        const QByteArray out = ++blockRequests == 3 ? previous : a;
        previous = a;
        return out;
    };
    ASSERT_GT(remoteLoad(channels, start, end, 10, 200), 0);
    EXPECT_EQ(client.staleReplies(), 1);
    EXPECT_EQ(client.view().LabErrARC, QString());
    expectSameTable(*client.table(), *local, 1);
}

TEST_F(ArcRemoteTest, ACutReplyKeepsItsFirstPointsAndTheLoadGoesOn)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 1080);
    stopProgram();
    // The second block's answer loses the second half of its values (the list end stays).
    int blockRequests = 0;
    far.reply = [&](const QByteArray &a) {
        if (++blockRequests != 2)
            return a;
        qsizetype values = 0;
        for (int i = 0; i < 6; ++i) // past the six tokens
            values = a.indexOf(' ', values) + 1;
        return a.left(values + 100 * 4) + "|";
    };
    ASSERT_GT(remoteLoad({channel(5)}, start, end, 10, 200), 0);
    EXPECT_EQ(client.view().LabErrARC, QString());
    for (int j = 0; j < client.table()->points(); ++j) {
        const bool cut = j >= 300 && j < 400;
        ASSERT_EQ(client.table()->value(0, j), cut ? std::nullopt : expected(client.table()->timeOf(j), 5)) << j;
    }
}

TEST_F(ArcRemoteTest, ALineTheFullQueueRefusesIsSentOnceThereIsRoom)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 360);
    stopProgram();
    engine.reset();
    engine.setCycleMode(false); // the engine stands still while the queue fills
    while (engine.Add_ComandList("CALL Loop ;")) {
    }
    prepare({channel(5)}, start, start + 600, 60, 200);
    ASSERT_TRUE(client.startLoadJob());
    for (int i = 0; i < 3; ++i)
        client.tick();
    EXPECT_TRUE(client.request().waitingForQueue());
    EXPECT_EQ(client.view().EditErrARC, ArcQueueNote());
    EXPECT_GE(client.request().view().refusals, 2);

    engine.startCycleTurbo(); // the queue drains; the same job goes on
    ASSERT_GT(runRemote(), 0);
    EXPECT_EQ(client.view().LabErrARC, QString());
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(client.table()->value(0, j), expected(start + 60 * j, 5)) << j;
}

} // namespace
