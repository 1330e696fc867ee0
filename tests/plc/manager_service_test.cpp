#include "platform/Clock.h"
#include "plc/manager/MessagePane.h"
#include "plc/manager/PlcService.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/My_SCADA_ToolsUnit.h"
#include "tags/StationTable.h"

using namespace scada;

namespace {

class ServiceTest : public scada::test::GlobalsFixture {
protected:
    MessagePane pane;
    const QDateTime at{QDate(2024, 3, 5), QTime(14, 7, 39)};

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        for (int i = 0; i < MaxPLC; ++i) {
            PLCNet[i].Dump = i;
            PLCNet[i].NetAddr = 1;
            PLCNet[i].Node = i + 1;
            PLCNet[i].SetWordDump = QStringLiteral("SetWordDump");
            PLCNet[i].SetBitDump = QStringLiteral("SetBitDump");
        }
        OperatorAccess = true;
    }
    static QList<QByteArray> queued()
    {
        QList<QByteArray> out;
        for (int i = 0; i < ListComand.Count; ++i)
            out << ListComand.Items[static_cast<size_t>(i)];
        return out;
    }
};

TEST_F(ServiceTest, ClockSyncQueuesTheBcdWordsThenTheTakeOverBit)
{
    const PlcClockWords w = PlcClockWordsFor(at);
    EXPECT_EQ(w.secMin, 0x0739);
    EXPECT_EQ(w.horDate, 0x0514);
    EXPECT_EQ(w.monYear, 0x2403);
    ASSERT_TRUE(RunServiceCommand(ServiceCommand::SyncClock, 0, at, pane));
    EXPECT_EQ(queued(), (QList<QByteArray>{"Call SetWordDump 0101 0008 0739 ;", "Call SetWordDump 0101 0009 0514 ;",
                                           "Call SetWordDump 0101 000A 2403 ;", "Call SetBitDump 0101 000B 01 01 ;"}))
        << "the PLC clears the bit itself";
    ASSERT_EQ(pane.count(), 1);
    EXPECT_TRUE(pane.lines()[0].endsWith(QStringLiteral(" : Команда - Синхронизация часов PLC с ПК.")));
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_EQ(ListEvents.Items[0].Code, 33);
    EXPECT_EQ(ListEvents.Items[0].Category, QStringLiteral("PLC"));
}

TEST_F(ServiceTest, ResetsArePulsesOnTheirOwnBitOfTheChosenStationsSlot)
{
    PLCNet[2].Dump = 3; // station 2 lives in image slot 3
    ASSERT_TRUE(RunServiceCommand(ServiceCommand::ResetBreaks, 2, at, pane));
    ASSERT_TRUE(RunServiceCommand(ServiceCommand::ResetRunningTime, 2, at, pane));
    EXPECT_EQ(queued(), (QList<QByteArray>{"Call SetBitDump 0104 000B 02 01 ;", "Call SetBitDump 0104 000B 02 00 ;",
                                           "Call SetBitDump 0104 000B 04 01 ;", "Call SetBitDump 0104 000B 04 00 ;"}));
    EXPECT_TRUE(pane.lines()[0].endsWith(QStringLiteral("Сбросить счетчик прерываний подачи питания.")));
    EXPECT_TRUE(pane.lines()[1].endsWith(QStringLiteral("Сбросить счетчик общего времени работы.")));
    EXPECT_EQ(ListEvents.Count, 2);
}

TEST_F(ServiceTest, RefusedWithoutAccessOrStation)
{
    OperatorAccess = false;
    for (ServiceCommand c : {ServiceCommand::SyncClock, ServiceCommand::ResetBreaks, ServiceCommand::ResetRunningTime})
        EXPECT_FALSE(RunServiceCommand(c, 0, at, pane));
    EXPECT_EQ(ListComand.Count, 0);
    EXPECT_EQ(ListEvents.Count, 0) << "nothing done, nothing logged";
    ASSERT_EQ(pane.count(), 3);
    EXPECT_TRUE(pane.lines()[0].endsWith(NoAccessText()));

    OperatorAccess = true;
    PLCNet[1].Dump = 7;
    EXPECT_FALSE(RunServiceCommand(ServiceCommand::SyncClock, 1, at, pane));
    EXPECT_FALSE(RunServiceCommand(ServiceCommand::SyncClock, -1, at, pane));
    EXPECT_EQ(ListComand.Count, 0);
}

} // namespace
