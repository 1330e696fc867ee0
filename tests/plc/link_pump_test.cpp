// The link pump and the send path, driven tick by tick, with a UDP peer on loopback where bytes must go out.
#include "plc/engine_probe.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/ExchangeTrace.h"
#include "plc/link/LinkPump.h"
#include "link_support.h"
#include "support/TestSupport.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace scada;
using scada::test::kLinkWaitMs;

namespace {

// The pump is declared after the engine, the channel and the trace because it is built from them,
// and members are constructed in declaration order; the plc socket plays the peer the channel
// sends to.
class LinkPumpTest : public scada::test::GlobalsFixture {
protected:
    ProtocolEngine engine;
    ConnectCore channel;
    ExchangeTrace trace;
    LinkPump pump{engine, channel, &trace};
    QUdpSocket plc;

    void connectUdp()
    {
        // Port 0 lets the system pick a free loopback port, which the channel is then pointed at.
        ASSERT_TRUE(plc.bind(QHostAddress::LocalHost, 0));
        channel.SetHostAddr(plc.localPort(), 127, 0, 0, 1, 0);
        channel.SetTypeConnect(int(LinkType::Udp));
        channel.ConnectChannel();
        ASSERT_TRUE(pump.linkUp());
    }
    QByteArray nextDatagram()
    {
        if (!QTest::qWaitFor([&] { return plc.hasPendingDatagrams(); }, kLinkWaitMs))
            return "<none>";
        return plc.receiveDatagram().data();
    }
};

// The index is written as four decimal digits, for example line(7) gives "Call WrWord 0101 0007
// 0001 ;".
QByteArray line(int i) { return "Call WrWord 0101 " + QByteArray::number(i).rightJustified(4, '0') + " 0001 ;"; }

} // namespace

TEST_F(LinkPumpTest, QueueHoldsFiftyLines)
{
    for (int i = 0; i < ProtocolEngine::kQueueMax; ++i)
        ASSERT_TRUE(pump.Add_ComandList(line(i)));
    // The 51st line is refused and leaves both the engine's queue and QueueLen at 50.
    EXPECT_FALSE(pump.Add_ComandList(line(50)));
    EXPECT_EQ(engine.DListComandBox().size(), 50);
    EXPECT_EQ(ListComand.QueueLen, 50);
}

TEST_F(LinkPumpTest, LinesThatDoNotFitStayInListComandInOrder)
{
    for (int i = 0; i < 60; ++i)
        SetWordPLC(0, i, uint16_t(i)); // the library routines take up to 101 lines
    ASSERT_EQ(ListComand.Count, 60);
    // One tick moves as many lines as fit, 50 here, and leaves the other 10 in ListComand with
    // Index at the last one (Count - 1 = 9).
    pump.tickPump();
    EXPECT_TRUE(pump.NetTimerOn());
    ASSERT_EQ(engine.DListComandBox().size(), 50);
    EXPECT_EQ(ListComand.Count, 10);
    EXPECT_EQ(ListComand.Index, 9);
    EXPECT_TRUE(ListComand.Items[0].contains(" 0032 ")) << ListComand.Items[0].toStdString(); // word 50 waits
    // The engine runs ten of its lines; the next tick moves the rest, still in order.
    QList<QByteArray> &queue = ProtocolEngineProbe::queue(engine);
    // Removing ten lines stands for the engine having run them, which frees ten places for the
    // next tick.
    queue.erase(queue.begin(), queue.begin() + 10);
    SetWordPLC(0, 60, 60); // a line queued meanwhile comes after the waiting ones
    // Eleven lines wait (words 50 to 59, then word 60) for ten places, so only word 60 stays
    // behind.
    pump.tickPump();
    EXPECT_EQ(ListComand.Count, 1);
    EXPECT_EQ(engine.DListComandBox().size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(engine.DListComandBox()[i].contains(" " + QByteArray::number(10 + i, 16).toUpper().rightJustified(4, '0') + " "))
            << i << ' ' << engine.DListComandBox()[i].toStdString();
    EXPECT_EQ(ListComand.QueueLen, 50);
}

// Each datagram reaches the engine the moment it arrives, without a pump tick.
TEST_F(LinkPumpTest, ReceivedTextReachesTheEngineAsItArrives)
{
    connectUdp();
    for (int i = 1; i <= 3; ++i) {
        plc.writeDatagram(QByteArray::fromHex("0103"), QHostAddress::LocalHost, channel.udpLocalPort());
        // EditRX holds hex text, so each two-byte datagram adds four characters: 4, then 8, then
        // 12.
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine.view().EditRX.size() == 4 * i; }, kLinkWaitMs));
        // An empty RxData shows the text went straight to the engine and was not left waiting for
        // a tick.
        EXPECT_TRUE(channel.rxData().isEmpty());
    }
    EXPECT_EQ(engine.view().EditRX, "010301030103");
    EXPECT_EQ(pump.counters().rxHandedOver, 3u);
}

// Text left in RxData (a channel that does not hand over by itself) is taken by the pump's tick, and only while the
// link is up.
TEST_F(LinkPumpTest, TheTickTakesWhatWaitedOnlyWhileTheLinkIsUp)
{
    connectUdp();
    channel.setHooks({}); // nothing hands text over as it arrives
    plc.writeDatagram(QByteArray::fromHex("0103"), QHostAddress::LocalHost, channel.udpLocalPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.rxData() == "0103"; }, kLinkWaitMs));
    // Disconnecting leaves the received text in RxData, which is what the next assertions rely on.
    channel.DisConnectAll();
    pump.tickPump();
    EXPECT_TRUE(engine.view().EditRX.isEmpty()) << "link down: the text waits in RxData";
    EXPECT_EQ(channel.rxData(), "0103");
    channel.ConnectChannel();
    ASSERT_TRUE(pump.linkUp());
    pump.tickPump();
    EXPECT_EQ(engine.view().EditRX, "0103");
    EXPECT_TRUE(channel.rxData().isEmpty());
}

TEST_F(LinkPumpTest, SendPathTurnsHexPairsIntoBytesInByteMode)
{
    engine.setEditTX("01 03");
    // Setting EditTX while the link is down counts the frame as not sent.
    EXPECT_EQ(pump.counters().framesNotSent, 1u) << "link down: the frame is not sent";
    connectUdp();
    struct Case {
        QByteArray text;
        bool ascii;
        QByteArray wire;
    } cases[] = {
        {"01 03", false, QByteArray::fromHex("012003")},
        {"0103A", false, QByteArray::fromHex("0103")},
        {"0103000A", false, QByteArray::fromHex("0103000A")},
        {":0103000A\r\n", true, ":0103000A\r\n"},
    };
    for (const Case &k : cases) {
        engine.setAsciiMode(k.ascii);
        engine.setEditTX(k.text);
        EXPECT_EQ(nextDatagram(), k.wire) << k.text.toStdString();
        EXPECT_TRUE(engine.view().EditTX.isEmpty());
    }
    engine.setEditTX(">");
    engine.setEditTX("");
    // Only the four cases count; the ">" and the empty text add nothing to framesSent.
    EXPECT_EQ(pump.counters().framesSent, 4u);
}

// A datagram still unread in the socket when a request leaves reaches the engine first, as text that came before
// the request, and is never read as its reply.
TEST_F(LinkPumpTest, WhatArrivedBeforeARequestIsNeverItsReply)
{
    connectUdp();
    engine.setScript(ProtocolScript::fromText("Tx=TX '0103' ;\nRx=RX '01' '03' '02' MSK$4A 1 ;\nNext=NOP ;\nEnd=NOP ;\n"));
    engine.setCycleMode(true);
    engine.reset();
    engine.start();
    const quint16 local = channel.udpLocalPort();
    // Written while the engine builds its frame: no event is processed before the request leaves.
    plc.writeDatagram(QByteArray::fromHex("0103020007"), QHostAddress::LocalHost, local);
    plc.waitForBytesWritten(100);
    // At most ten steps, so a script that never reaches Rx fails the assertion instead of looping.
    for (int i = 0; i < 10 && engine.view().EditLabel != "Rx"; ++i)
        engine.tickStep();
    ASSERT_EQ(engine.view().EditLabel, "Rx");
    EXPECT_EQ(nextDatagram(), QByteArray::fromHex("0103"));
    EXPECT_EQ(pump.counters().rxHandedOver, 1u) << "read before the request left";
    // The early datagram was handed over but is not kept as the reply to the request.
    EXPECT_TRUE(engine.view().EditRX.isEmpty());
    plc.writeDatagram(QByteArray::fromHex("0103020009"), QHostAddress::LocalHost, local);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.view().EditRX == "0103020009"; }, kLinkWaitMs));
    for (int i = 0; i < 10 && engine.view().EditLabel == "Rx"; ++i)
        engine.tickStep();
    EXPECT_EQ(engine.view().EditLabel, "Next");
    // The 9 comes from the second reply; the first reply carried a 7 in the same place.
    EXPECT_EQ(engine.state().RxBuf[1], 9);
}

TEST_F(LinkPumpTest, ReconnectionOnlyForModemUdpAndTcp)
{
    NetEnabled = true;
    pump.setTimerSetConnect(true);
    channel.SetHostAddr(9, 127, 0, 0, 1, 0);
    channel.SetTypeConnect(int(LinkType::Udp));
    struct Case {
        int plcType;
        bool net;
        bool timerOn;
        bool connects;
    } cases[] = {{3, true, true, true},   {4, true, true, true},    {0, true, true, false},
                 {5, true, true, false},  {3, false, true, false},  {3, true, false, false}};
    for (const Case &k : cases) {
        // Each row starts disconnected, so udpConnected shows what that row's tick alone did.
        channel.DisConnectAll();
        PlcTypeConnect = k.plcType;
        NetEnabled = k.net;
        pump.setTimerSetConnect(k.timerOn);
        pump.tickReconnect();
        EXPECT_EQ(channel.udpConnected(), k.connects) << k.plcType << k.net << k.timerOn;
    }
    // The last row left the timer off, so one toggle turns it on.
    pump.toggleReconnect();
    EXPECT_TRUE(pump.TimerSetConnectOn());
}

TEST_F(LinkPumpTest, ConnectButtonTogglesAndLogsTheOperatorsDisconnect)
{
    QStringList messages;
    pump.setMessageHook([&](const QString &m) { messages << m; });
    ASSERT_TRUE(plc.bind(QHostAddress::LocalHost, 0));
    channel.SetHostAddr(plc.localPort(), 127, 0, 0, 1, 0);
    channel.SetTypeConnect(int(LinkType::Udp));
    pump.setTimerSetConnect(true);
    // The first press connects without a message; the second disconnects, stops the reconnect
    // timer, and logs the operator's disconnect both as a message and as a "Связь" event.
    pump.toggleConnection();
    EXPECT_TRUE(pump.linkUp());
    EXPECT_TRUE(messages.isEmpty());
    pump.toggleConnection();
    EXPECT_FALSE(pump.linkUp());
    EXPECT_FALSE(pump.TimerSetConnectOn());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Соединение отключено оператором")});
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_EQ(ListEvents.Items[0].Code, 27);
    EXPECT_EQ(ListEvents.Items[0].Category, QStringLiteral("Связь"));
    EXPECT_EQ(ListEvents.Items[0].Message, QStringLiteral("Соединение отключено оператором"));
}

TEST_F(LinkPumpTest, EngineTracesOnlyWhileTheTraceRecords)
{
    // The tick passes the trace's state to the engine, so tracing changes only at the pump's next
    // tick.
    pump.tickPump();
    EXPECT_FALSE(engine.traceEnabled());
    trace.setWindowShown(true);
    trace.setRecordChecked(true);
    pump.tickPump();
    EXPECT_TRUE(engine.traceEnabled());
    // The engine's trace hook writes into the trace's lines.
    engine.hooks().trace("Com", "TX");
    EXPECT_EQ(trace.lines(), QStringList{"TX"});
}
