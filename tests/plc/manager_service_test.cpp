/*
 * Runs the PLC service commands (clock sync and the two counter resets) against the global station
 * table and checks everything each one leaves behind: the lines queued in ListComand, the line
 * written to the MessagePane, and the entry added to ListEvents. The fixture loads the tag tables,
 * gives every station its own image slot and the dump command names, and turns operator access on.
 * queued() then copies the queue in order, so a test can compare the whole of it at once. The
 * tests expect the queue and the journal to start empty for each test.
 */
#include "platform/Clock.h"
#include "platform/Format.h"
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
    // A fixed moment, so that the BCD clock words and the timestamped pane lines can be checked
    // exactly.
    const QDateTime at{QDate(2024, 3, 5), QTime(14, 7, 39)};

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // RunServiceCommand is only exercised after the tag tables have loaded, so a failed load
        // ends the test here.
        ASSERT_TRUE(LoadTagTables(nullptr));
        // Station i gets image slot i. With NetAddr 1, slot 0 shows up as address 0101 in the
        // queued lines, and slot 3 as 0104.
        for (int i = 0; i < MaxPLC; ++i) {
            PLCNet[i].Dump = i;
            PLCNet[i].NetAddr = 1;
            PLCNet[i].Node = i + 1;
            PLCNet[i].SetWordDump = QStringLiteral("SetWordDump");
            PLCNet[i].SetBitDump = QStringLiteral("SetBitDump");
        }
        // Without this, every command is refused, as RefusedWithoutAccessOrStation checks.
        OperatorAccess = true;
    }
    static QList<QByteArray> queued()
    {
        // Copies the first Count items in queue order, so each comparison also checks the order of
        // the lines.
        QList<QByteArray> out;
        for (int i = 0; i < ListComand.Count; ++i)
            out << ListComand.Items[static_cast<size_t>(i)];
        return out;
    }
};

TEST_F(ServiceTest, ClockSyncQueuesTheBcdWordsThenTheTakeOverBit)
{
    // Each word packs two two-digit BCD fields. For 5 March 2024 14:07:39 they are 0739 (minute,
    // second), 0514 (day, hour) and 2403 (year, month).
    const PlcClockWords w = PlcClockWordsFor(at);
    EXPECT_EQ(w.secMin, 0x0739);
    EXPECT_EQ(w.horDate, 0x0514);
    EXPECT_EQ(w.monYear, 0x2403);
    ASSERT_TRUE(RunServiceCommand(ServiceCommand::SyncClock, 0, at, pane));
    // The three words go to words 0008, 0009 and 000A of slot 0. Then bit mask 01 of word 000B is
    // set to take them over, and no clearing line follows it.
    EXPECT_EQ(queued(), (QList<QByteArray>{"Call SetWordDump 0101 0008 0739 ;", "Call SetWordDump 0101 0009 0514 ;",
                                           "Call SetWordDump 0101 000A 2403 ;", "Call SetBitDump 0101 000B 01 01 ;"}))
        << "the PLC clears the bit itself";
    ASSERT_EQ(pane.count(), 1);
    EXPECT_TRUE(pane.lines()[0].endsWith(QStringLiteral(" : Команда - Синхронизация часов PLC с ПК.")));
    // Exactly one journal entry per command; code 33 with category "PLC" marks the clock sync.
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_EQ(ListEvents.Items[0].Code, 33);
    EXPECT_EQ(ListEvents.Items[0].Category, QStringLiteral("PLC"));
}

TEST_F(ServiceTest, ResetsArePulsesOnTheirOwnBitOfTheChosenStationsSlot)
{
    PLCNet[2].Dump = 3; // station 2 lives in image slot 3
    ASSERT_TRUE(RunServiceCommand(ServiceCommand::ResetBreaks, 2, at, pane));
    ASSERT_TRUE(RunServiceCommand(ServiceCommand::ResetRunningTime, 2, at, pane));
    // Each reset pulses its own bit of word 000B: it is set with 01, then cleared with 00. Mask 02
    // is for breaks and mask 04 for running time, and the 0104 address follows slot 3, not station
    // number 2.
    EXPECT_EQ(queued(), (QList<QByteArray>{"Call SetBitDump 0104 000B 02 01 ;", "Call SetBitDump 0104 000B 02 00 ;",
                                           "Call SetBitDump 0104 000B 04 01 ;", "Call SetBitDump 0104 000B 04 00 ;"}));
    EXPECT_TRUE(pane.lines()[0].endsWith(QStringLiteral("Сбросить счетчик прерываний подачи питания.")));
    EXPECT_TRUE(pane.lines()[1].endsWith(QStringLiteral("Сбросить счетчик общего времени работы.")));
    EXPECT_EQ(ListEvents.Count, 2);
}

TEST_F(ServiceTest, RefusedWithoutAccessOrStation)
{
    OperatorAccess = false;
    // Each refused command still writes its own pane line, which gives three lines and none queued
    // or journaled.
    for (ServiceCommand c : {ServiceCommand::SyncClock, ServiceCommand::ResetBreaks, ServiceCommand::ResetRunningTime})
        EXPECT_FALSE(RunServiceCommand(c, 0, at, pane));
    EXPECT_EQ(ListComand.Count, 0);
    EXPECT_EQ(ListEvents.Count, 0) << "nothing done, nothing logged";
    ASSERT_EQ(pane.count(), 3);
    EXPECT_TRUE(pane.lines()[0].endsWith(NoAccessText()));

    OperatorAccess = true;
    // Slot 7 and station -1 are both refused, even with access granted.
    PLCNet[1].Dump = 7;
    EXPECT_FALSE(RunServiceCommand(ServiceCommand::SyncClock, 1, at, pane));
    EXPECT_FALSE(RunServiceCommand(ServiceCommand::SyncClock, -1, at, pane));
    EXPECT_EQ(ListComand.Count, 0);
}

// Each command over a list with room for it, with room for only part of its lines, and full: all of its lines are
// queued or none, and only a queued command is said as done and journaled.
TEST_F(ServiceTest, ACommandIsQueuedWholeOrRefusedAndSaid)
{
    struct Command {
        ServiceCommand c;
        int lines;
        const char *name;
    } commands[] = {
        {ServiceCommand::SyncClock, 4, "Синхронизация часов PLC с ПК"},
        {ServiceCommand::ResetBreaks, 2, "Сбросить счетчик прерываний подачи питания"},
        {ServiceCommand::ResetRunningTime, 2, "Сбросить счетчик общего времени работы"},
    };
    struct Room {
        const char *what;
        // A negative value is relative to the command's line count, as worked out in the loop
        // below.
        int free; // lines the list still takes (the library fills it to 101)
    } rooms[] = {{"room", 101}, {"room for just the command", -1}, {"room for part of it", -2}, {"full", 0}};
    for (const Command &cmd : commands) {
        for (const Room &room : rooms) {
            ClrListComand();
            ClrListAction();
            pane.clear();
            // -1 leaves room for exactly the command's lines, and -2 leaves one line short. For
            // SyncClock that is 4-1+1=4 and 4-2+1=3; for a reset it is 2 and 1. A value of 0 means
            // a full queue.
            const int free = room.free > 0 ? room.free : room.free == 0 ? 0 : cmd.lines + room.free + 1;
            // Filling relies on each SetWordPLC call queuing one line, so 101-free calls leave
            // exactly free places.
            for (int i = 0; i < 101 - free; ++i)
                ASSERT_TRUE(SetWordPLC(4, 500, static_cast<uint16_t>(i)));
            // The count is taken after filling, so only the command's own lines are compared.
            const int before = ListComand.Count;
            const bool fits = free >= cmd.lines;
            const QString what = QString::fromUtf8(cmd.name) + QStringLiteral(" / ") + QString::fromUtf8(room.what);
            EXPECT_EQ(RunServiceCommand(cmd.c, 0, at, pane), fits) << what.toStdString();
            const QList<QByteArray> lines = queued().mid(before);
            EXPECT_EQ(lines.size(), fits ? cmd.lines : 0) << what.toStdString();
            if (fits) {
                // The last line is always the bit on word 000B of slot 0: the take-over bit for
                // the clock, the pulse-clear for a reset.
                EXPECT_TRUE(lines.last().startsWith("Call SetBitDump 0101 000B ")) << what.toStdString();
            }
            ASSERT_EQ(pane.count(), 1) << what.toStdString();
            // The pane line is compared in full: timestamp, separator, then either the done text
            // or the queue-full text naming the command.
            EXPECT_EQ(pane.lines()[0],
                      formatDateTime(at) + QStringLiteral(" : ")
                          + (fits ? QStringLiteral("Команда - ") + QString::fromUtf8(cmd.name) + QLatin1Char('.')
                                   : QStringLiteral("Очередь команд заполнена: команда \"") + QString::fromUtf8(cmd.name)
                                         + QStringLiteral("\" не выполнена.")))
                << what.toStdString();
            EXPECT_EQ(ListEvents.Count, fits ? 1 : 0) << what.toStdString() << ": only what was queued is journaled";
        }
    }
}

} // namespace
