// The link channel over real parts: loopback UDP and TCP peers and a pseudo-terminal for the serial line.
#include "plc/link/ConnectCore.h"
#include "plc/link/SerialSettings.h"
#include "link_support.h"
#include "platform/Codec1251.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

using namespace scada;
using scada::test::kLinkWaitMs;
using scada::test::Pty;
using scada::test::UsePort;

namespace {

class LinkChannel : public scada::test::GlobalsFixture {};

// A UDP peer on loopback standing for the PLC.
struct UdpPeer {
    QUdpSocket sock;
    // Binding to port 0 lets the system pick a free loopback port, which port() then reports for
    // selectUdp.
    UdpPeer() { EXPECT_TRUE(sock.bind(QHostAddress::LocalHost, 0)); }
    quint16 port() const { return sock.localPort(); }
    // Waits up to kLinkWaitMs for a datagram; on time-out it returns a default QNetworkDatagram,
    // whose isValid() is false, so a test can assert on that instead of blocking.
    QNetworkDatagram next()
    {
        if (!QTest::qWaitFor([&] { return sock.hasPendingDatagrams(); }, kLinkWaitMs))
            return {};
        return sock.receiveDatagram();
    }
};

void selectUdp(ConnectCore &c, quint16 port)
{
    c.SetHostAddr(port, 127, 0, 0, 1, 0);
    c.SetTypeConnect(int(LinkType::Udp));
    c.ConnectChannel();
}

} // namespace

TEST_F(LinkChannel, TypeSelectionCaptionsAndPanels)
{
    // One ConnectCore is walked through every type, so each case starts from what the case before
    // it left; the COM3 port and the dial number feed the modem and local port captions.
    ConnectCore c;
    EXPECT_EQ(c.typeIndex(), int(LinkType::LineModem)); // the window starts on the line modem
    UsePort(c, QStringLiteral("COM3"));
    c.setDialNumber(QStringLiteral("123"));
    struct Case {
        int index;
        const char *caption;
        bool socketPanel;
    } cases[] = {
        {2, "GSM Modem /Port : COM3/ tel: 123", false},
        {1, "Line Modem /Port : COM3/ tel: 123", false},
        {3, "UDP/IP : 192.168.0.10", true},
        {4, "TCP/IP : ", true},
        {0, "Local Port : COM3", false},
    };
    for (const Case &k : cases) {
        c.SetTypeConnect(k.index);
        const ConnectView v = c.view();
        EXPECT_EQ(v.TypeConnectEdit, QString::fromUtf8(k.caption)) << k.index;
        EXPECT_EQ(v.socketPanelVisible, k.socketPanel) << k.index;
        EXPECT_EQ(v.Bt_InicialEnabled, k.index == 1 || k.index == 2) << k.index;
        // The socket panel's local fields: enabled for UDP only; selecting UDP empties the address and names the
        // machine.
        EXPECT_EQ(v.localAddressEnabled, k.index == 3) << k.index;
    }
    // -1 and 6 lie outside the items and leave the selection at 0, where the last case put it.
    c.SetTypeConnect(-1);
    c.SetTypeConnect(6);
    EXPECT_EQ(c.typeIndex(), 0);
    c.SetTypeConnect(5); // one past the items: nothing selected, nothing else changes
    EXPECT_EQ(c.typeIndex(), -1);
    EXPECT_EQ(c.view().TypeConnectEdit, QStringLiteral("Local Port : COM3"));

    // A local address typed beforehand does not survive selecting UDP: the field is emptied and
    // the machine's host name is filled in.
    c.setLocalAddress(QStringLiteral("10.0.0.5"));
    c.SetTypeConnect(int(LinkType::Udp));
    EXPECT_TRUE(c.view().localAddress.isEmpty());
    EXPECT_EQ(c.view().localName, QHostInfo::localHostName());
    EXPECT_FALSE(c.view().localName.isEmpty());
    // The settings give the type first and the peer after it (the first status tick): the caption names the peer
    // configured, not the built-in one.
    c.SetHostAddr(5020, 10, 1, 2, 3, 0);
    EXPECT_EQ(c.view().TypeConnectEdit, QStringLiteral("UDP/IP : 10.1.2.3"));
}

TEST_F(LinkChannel, AddressRuleForUdpAndTcp)
{
    struct Case {
        int a, b, c, d, port;
        bool ok;
    } cases[] = {
        {192, 168, 0, 10, 9600, true}, // a middle 0 is valid for UDP as for TCP
        {0, 168, 1, 10, 9600, false},  {192, 168, 1, 0, 9600, false}, {256, 1, 1, 1, 9600, false},
        {10, 256, 1, 1, 9600, false},  {10, 1, -1, 1, 9600, false},   {127, 0, 0, 1, 0, false},
        {127, 0, 0, 1, 70000, false},
    };
    // Both socket types run the same cases. A fresh ConnectCore per case keeps an error label or
    // an open socket from carrying into the next case.
    for (int type : {int(LinkType::Udp), int(LinkType::Tcp)}) {
        for (const Case &k : cases) {
            ConnectCore c;
            c.SetHostAddr(k.port, k.a, k.b, k.c, k.d, 0);
            c.SetTypeConnect(type);
            c.ConnectChannel();
            EXPECT_EQ(c.view().LabelErrAddr, !k.ok) << type << ' ' << k.a << '.' << k.b << '.' << k.c << '.' << k.d;
            // Only the UDP link's connected state is checked here; for TCP the case checks just
            // the address label.
            if (type == int(LinkType::Udp)) {
                EXPECT_EQ(c.udpConnected(), k.ok);
            }
            // Closes whatever the case opened, so no socket outlives its case.
            c.DisConnectAll();
        }
    }
}

TEST_F(LinkChannel, UdpSendsDatagramsAndTakesOnlyThePeersReplies)
{
    UdpPeer plc;
    ConnectCore c;
    c.setProtocolLogged(true, true);
    QList<QByteArray> traced;
    ConnectCore::Hooks hooks;
    // Collects each trace as "kind|line", so the dropped datagram's message can be matched by its
    // prefix below.
    hooks.trace = [&](const char *kind, const QByteArray &line) { traced << QByteArray(kind) + '|' + line; };
    c.setHooks(std::move(hooks));
    selectUdp(c, plc.port());
    ASSERT_TRUE(c.udpConnected());
    EXPECT_TRUE(c.view().Led_Connect);
    EXPECT_EQ(c.view().TypeConnectEdit, QStringLiteral("UDP/IP : 127.0.0.1 port: ") + QString::number(plc.port()));

    // Four raw bytes go out. The view shows them as hex text, the counter reads "4 :", and the log
    // spaces the bytes.
    c.SendData(QByteArray::fromHex("0103000A"));
    const QNetworkDatagram req = plc.next();
    ASSERT_TRUE(req.isValid());
    EXPECT_EQ(req.data(), QByteArray::fromHex("0103000A"));
    EXPECT_EQ(c.view().Edit_Send, QStringLiteral("0103000A"));
    EXPECT_EQ(c.view().UDP_Tx_Count, QStringLiteral("4 :"));
    EXPECT_TRUE(c.log().contains(QStringLiteral("Send -> 4[b] : 01 03 00 0A ")));

    // A datagram from another port of the same host is dropped and traced.
    QUdpSocket stranger;
    // Sent from another ephemeral port on the same host, so only the port differs from the peer's.
    // The channel counts it as foreign, traces it under Err and keeps none of it in rxData.
    stranger.writeDatagram(QByteArray::fromHex("FFFF"), QHostAddress::LocalHost, c.udpLocalPort());
    (void)QTest::qWaitFor([&] { return c.counters().foreignDatagrams == 1; }, kLinkWaitMs);
    EXPECT_EQ(c.counters().foreignDatagrams, 1u);
    ASSERT_EQ(traced.size(), 1);
    EXPECT_TRUE(traced[0].startsWith("Err|  UDP: датаграмма не от 127.0.0.1:"));

    // The reply goes back to the request's sender address and port, that is, to the channel's own
    // socket. Its 5 bytes reach rxData as 10 hex characters.
    plc.sock.writeDatagram(QByteArray::fromHex("010302000A"), req.senderAddress(), req.senderPort());
    (void)QTest::qWaitFor([&] { return !c.rxData().isEmpty(); }, kLinkWaitMs);
    EXPECT_EQ(c.rxData(), "010302000A");
    EXPECT_EQ(c.view().Edit_Res, QStringLiteral("010302000A"));
    EXPECT_EQ(c.view().UDP_Rx_Count, QStringLiteral("5 :"));
    EXPECT_TRUE(c.log().contains(QStringLiteral("Reseive 5[b] : 010302000A")));
}

TEST_F(LinkChannel, ReceiveBufferIsCappedAndNeverHoldsHalfAFrame)
{
    UdpPeer plc;
    ConnectCore c;
    selectUdp(c, plc.port());
    // One request first, so the peer learns the channel's address and port from it; the channel
    // takes only the peer's replies.
    c.SendData("x");
    const QNetworkDatagram req = plc.next();
    // A datagram of hexadecimal pairs four characters short of the cap, then one that just fits, then one more.
    plc.sock.writeDatagram(QByteArray((ConnectCore::kRxCap - 4) / 2, 'A'), req.senderAddress(), req.senderPort());
    (void)QTest::qWaitFor([&] { return c.rxData().size() == ConnectCore::kRxCap - 4; }, kLinkWaitMs);
    // Two more bytes add four hex characters: exactly kRxCap, the cap itself, is still accepted.
    plc.sock.writeDatagram(QByteArray::fromHex("0102"), req.senderAddress(), req.senderPort());
    (void)QTest::qWaitFor([&] { return c.rxData().size() == ConnectCore::kRxCap; }, kLinkWaitMs);
    EXPECT_TRUE(c.rxData().endsWith("0102"));
    // One byte more would add two characters past the cap. It is dropped whole, and droppedBytes
    // counts 2, the characters it would have added, so the buffer never ends on half a pair.
    plc.sock.writeDatagram(QByteArray::fromHex("03"), req.senderAddress(), req.senderPort());
    (void)QTest::qWaitFor([&] { return c.counters().droppedBytes > 0; }, kLinkWaitMs);
    EXPECT_EQ(c.rxData().size(), ConnectCore::kRxCap);
    EXPECT_EQ(c.counters().droppedBytes, 2u);
}

TEST_F(LinkChannel, TcpHandsWholeLinesInTextModeAndNoticesThePeerLeaving)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ConnectCore c;
    // In text mode, received TCP data is handed on a whole line at a time rather than as hex
    // pairs.
    c.setTextMode(true);
    c.SetHostAddr(server.serverPort(), 127, 0, 0, 1, 0);
    c.SetTypeConnect(int(LinkType::Tcp));
    c.ConnectChannel();
    EXPECT_FALSE(c.view().LabelErrAddr);
    ASSERT_TRUE(server.waitForNewConnection(kLinkWaitMs));
    QTcpSocket *peer = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tcpConnected(); }, kLinkWaitMs));
    EXPECT_TRUE(c.view().Led_Connect);
    EXPECT_TRUE(c.log().contains(QStringLiteral("Соединение с удаленным сервером")));

    c.SendData(":010300000001FB\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 17; }, kLinkWaitMs));
    EXPECT_EQ(peer->readAll(), ":010300000001FB\r\n");

    // Eight characters with no line end stay in the partial line and are not handed on.
    peer->write(":0103020");
    peer->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.partialLineSize() == 8; }, kLinkWaitMs));
    EXPECT_TRUE(c.rxData().isEmpty()) << "half a line must wait for its LF";
    // Completes ":010302000AF0". The leading spaces of "  :A" are dropped, the empty line adds
    // nothing, and ":B" waits for its own LF; the lines are joined without CR LF, giving 13 + 2 =
    // 15 characters.
    peer->write("00AF0\r\n  :A\r\n\r\n:B");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.rxData().size() >= 15; }, kLinkWaitMs));
    EXPECT_EQ(c.rxData(), ":010302000AF0:A");

    // The peer closing its end is noticed without any call from the test: the link goes down, the
    // LED goes off and the log names the disconnect.
    peer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.tcpConnected(); }, kLinkWaitMs));
    EXPECT_FALSE(c.view().Led_Connect);
    EXPECT_TRUE(c.log().contains(QStringLiteral("Отключение удаленного сервера TCP")));
}

TEST_F(LinkChannel, TcpInByteModeHandsHexPairs)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ConnectCore c;
    c.SetHostAddr(server.serverPort(), 127, 0, 0, 1, 0);
    c.SetTypeConnect(int(LinkType::Tcp));
    c.ConnectChannel();
    ASSERT_TRUE(server.waitForNewConnection(kLinkWaitMs));
    QTcpSocket *peer = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.tcpConnected(); }, kLinkWaitMs));
    // Without text mode, the bytes 0D 0A are not a line end: all four bytes arrive as eight hex
    // characters.
    peer->write(QByteArray::fromHex("01030D0A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.rxData().size() == 8; }, kLinkWaitMs));
    EXPECT_EQ(c.rxData(), "01030D0A");
    // DisConnectAll closes the TCP link at once, without waiting for the peer.
    c.DisConnectAll();
    EXPECT_FALSE(c.tcpConnected());
    EXPECT_FALSE(c.view().Led_Connect);
}

TEST_F(LinkChannel, SerialLineIsSplitOneLinePerTick)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ConnectCore c;
    UsePort(c, pty.slavePath());
    c.SetTypeConnect(int(LinkType::Com));
    c.ConnectChannel();
    ASSERT_TRUE(c.portOpen()) << c.log().join('\n').toStdString();
    const termios line = pty.lineSettings();
    EXPECT_NE(line.c_cflag & CSTOPB, 0u) << "1.5 stop bits configured: two, the nearest Linux offers";
    EXPECT_EQ(::cfgetospeed(&line), speed_t(B19200));
    // A tick updates the indicators, so the port LED and the connect LED reflect the open port
    // only after it.
    c.tickIndication();
    EXPECT_TRUE(c.view().Led_COM);
    EXPECT_TRUE(c.view().Led_Connect);

    // Six bytes are pending. Each tick splits off at most one line, ending at CR LF or a lone CR,
    // and hands it on without its line end: "AB" first, then "C".
    pty.write("AB\r\nC\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.serialPending().size() == 6; }, kLinkWaitMs));
    c.tickIndication();
    EXPECT_EQ(c.rxData(), "AB");
    c.takeRxData(); // the pump took it
    c.tickIndication();
    EXPECT_EQ(c.rxData(), "C");
    // With nothing pending, a tick leaves rxData as it was.
    c.tickIndication();
    EXPECT_EQ(c.rxData(), "C") << "nothing more to split";

    // The LF after a CR belongs to that line, also when it comes on its own after the line was taken: nothing is
    // left over to be dropped as stale before the next request.
    pty.write("\n");
    pty.write("D\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.serialPending().endsWith("\r\n"); }, kLinkWaitMs));
    // The lone LF after "C\r" was absorbed into that line, so only "D\r\n" is pending.
    EXPECT_EQ(c.serialPending(), "D\r\n");
    c.tickIndication();
    EXPECT_EQ(c.rxData(), "D");
    c.takeRxData();
    // Nothing is left to discard before the next request, and no stale bytes are counted.
    EXPECT_EQ(c.discardReceived(), 0);
    EXPECT_EQ(c.counters().staleBytes, 0u);

    // Text goes out on the serial line byte for byte, line end included.
    c.SendData(":0103\r\n");
    EXPECT_EQ(pty.readUntil([](const QByteArray &b) { return b.endsWith('\n'); }), ":0103\r\n");

    c.DisConnectAll();
    EXPECT_FALSE(c.portOpen());
    EXPECT_FALSE(c.view().Led_Connect);
}

TEST_F(LinkChannel, SerialOpenFailureIsLoggedNotFatal)
{
    ConnectCore c;
    UsePort(c, QStringLiteral("/dev/nonexistent-serial-port"));
    c.SetTypeConnect(int(LinkType::Com));
    c.ConnectChannel();
    EXPECT_FALSE(c.portOpen());
    ASSERT_FALSE(c.log().isEmpty());
    // The failure shows as the latest log line; the channel stays usable, with the port closed.
    EXPECT_TRUE(c.log().last().startsWith(QStringLiteral("Ошибка открытия порта")));
    c.SendData("x"); // link down: nothing happens
}

TEST_F(LinkChannel, LogLosesElevenLinesPastFiveHundred)
{
    ConnectCore c;
    for (int i = 0; i < 501; ++i)
        c.addLog(QString::number(i));
    // Trimming happens on the tick, not on addLog: eleven lines go, leaving 490, so the oldest
    // kept is "11".
    c.tickIndication();
    EXPECT_EQ(c.log().size(), 490);
    EXPECT_EQ(c.log().first(), QStringLiteral("11"));
    // At 490 lines the log is under the limit, and a further tick removes nothing.
    c.tickIndication();
    EXPECT_EQ(c.log().size(), 490);
}

TEST_F(LinkChannel, AccessWarningFollowsOperatorAccess)
{
    ConnectCore c;
    // The warning is shown while OperatorAccess is false; the tick reads the global afresh each
    // time.
    c.tickIndication();
    EXPECT_TRUE(c.view().Parol_Text);
    OperatorAccess = true;
    c.tickIndication();
    EXPECT_FALSE(c.view().Parol_Text);
}

TEST(LinkSerialSettings, DevicePathsAndPortProbe)
{
    // COMn maps to /dev/ttyS(n-1) in any letter case, so COM10 becomes ttyS9. COM0 has no device
    // and passes through as typed, as does a full device path.
    EXPECT_EQ(SerialDevicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(SerialDevicePath(QStringLiteral("com2")), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(SerialDevicePath(QStringLiteral("COM10")), QStringLiteral("/dev/ttyS9"));
    EXPECT_EQ(SerialDevicePath(QStringLiteral("COM0")), QStringLiteral("COM0"));
    EXPECT_EQ(SerialDevicePath(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    Pty pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_TRUE(ComPortExists(pty.slavePath()));
    EXPECT_FALSE(ComPortExists(QStringLiteral("/dev/nonexistent-serial-port")));
    // An empty name is never taken for an existing port.
    EXPECT_FALSE(ComPortExists(QString()));
}

TEST(LinkSerialSettings, StoredAndLoadedThroughTheSettingsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kSerialSettingsFile));
    SerialSettings defaults;
    // The defaults: 19200 baud, 8 data bits, no parity, 1.5 stop bits.
    EXPECT_EQ(defaults.baudRate, 19200);
    EXPECT_EQ(defaults.dataBits, 8);
    EXPECT_EQ(defaults.parity, QSerialPort::NoParity);
    EXPECT_EQ(defaults.stopBits, StopBitsSetting::OneAndHalf);

    ConnectCore c;
    c.setSettingsFile(path, QString());
    // Without a file, loading returns false and leaves the settings untouched.
    EXPECT_FALSE(c.loadSettings()); // no file yet: the settings stay
    EXPECT_EQ(c.serialSettings(), defaults);
    SerialSettings mine;
    mine.port = QStringLiteral("/dev/ttyUSB1");
    mine.baudRate = 9600;
    mine.parity = QSerialPort::EvenParity;
    mine.stopBits = StopBitsSetting::One;
    c.setSerialSettings(mine);
    c.setDialNumber(QStringLiteral("5551234"));
    ASSERT_TRUE(c.storeSettings());
    // The number is stored trimmed of its outer spaces. Storing it adds it to the dial list after
    // 5551234 and makes it the current number.
    c.setDialNumber(QStringLiteral(" 8 800 100 "));
    ASSERT_TRUE(c.storeSettings()); // a number typed and stored joins the list
    const QByteArray text = scada::test::readFile(path);
    // StopBits::One is written as "1".
    EXPECT_TRUE(text.contains("StopBits=1\r\n")) << text.toStdString();
    for (const char *line : {"CallCount=2\r\n", "Call_0=5551234\r\n", "Call_1=8 800 100\r\n", "CallNumber=8 800 100\r\n"})
        EXPECT_TRUE(text.contains(line)) << line;

    ConnectCore d;
    d.SetTypeConnect(int(LinkType::LineModem));
    // Setting the file loads it at once. The caption then names the stored port and the current
    // number, even though the type was chosen before loading.
    d.setSettingsFile(path, QString()); // at start
    EXPECT_EQ(d.serialSettings(), mine);
    EXPECT_EQ(d.dialList(), (DialList{{QStringLiteral("5551234"), QStringLiteral("8 800 100")}, QStringLiteral("8 800 100")}));
    EXPECT_EQ(d.view().TypeConnectEdit, QStringLiteral("Line Modem /Port : /dev/ttyUSB1/ tel: 8 800 100"));

    // The port of PLCM.ini wins over the stored one, also when the stored settings are loaded again.
    ConnectCore e;
    // The port passed to setSettingsFile replaces the stored one, while the other stored values,
    // such as 9600 baud, are still taken from the file.
    e.setSettingsFile(path, QStringLiteral("COM3"));
    EXPECT_EQ(e.serialSettings().port, QStringLiteral("COM3"));
    EXPECT_EQ(e.serialSettings().baudRate, 9600);
    ASSERT_TRUE(e.loadSettings());
    EXPECT_EQ(e.serialSettings().port, QStringLiteral("COM3"));

    // A damaged value keeps what was there; a count past the limit reads no more than the limit.
    scada::test::writeFile(path, "[" + toCp1251(QString::fromUtf8(ConnectCore::kCaption)) +
                                     "]\r\nBaudRate=fast\r\nDataBits=9\r\nStopBits=1.5\r\nCallCount=99999\r\n"
                                     "Call_0=1\r\nCall_70=2\r\n");
    SerialSettings s;
    DialList dial;
    ASSERT_TRUE(LoadSerialSettings(path, QString::fromUtf8(ConnectCore::kCaption), s, dial));
    // "fast", 9 and "1.5" are all rejected, so each field keeps its default. Call_70 lies beyond
    // the count's limit and is not read, so the one number read, "1", is also the current number.
    EXPECT_EQ(s, defaults);
    EXPECT_EQ(dial, (DialList{{QStringLiteral("1")}, QStringLiteral("1")}));
}
