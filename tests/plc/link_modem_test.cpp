// The modem machines against a modem played by the test through a pseudo-terminal, ticks driven directly.
#include "plc/link/ConnectCore.h"
#include "plc/link/ModemCore.h"
#include "link_support.h"
#include "plc/link_probe.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace scada;
using scada::test::kLinkWaitMs;
using scada::test::Pty;
using scada::test::UsePort;

namespace {

class LinkModem : public scada::test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(pty.ok());
        UsePort(channel, pty.slavePath());
        channel.setDialNumber(QStringLiteral("123"));
        channel.SetTypeConnect(int(LinkType::LineModem));
    }
    // The modem answers a line; the modem machines hear it at the next indication tick.
    void modemSays(const QByteArray &line)
    {
        pty.write(line + "\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return channel.serialPending().contains('\r'); }, kLinkWaitMs));
        channel.tickIndication();
    }
    QByteArray modemHears() { return pty.readUntil([](const QByteArray &b) { return b.endsWith('\n'); }); }
    // The line modem initialised by the operator's key, the modem answering OK to the reset and to the line
    // test. The initialisation closes the port when it ends; what it said to the modem is read away.
    void initialiseLineModem()
    {
        modem.initialise();
        for (int i = 0; i < 4; ++i) // steps 0, 2, 3 (ATE0), 4 (ATZ)
            modem.tickLineInit();
        modemSays("OK");
        for (int i = 0; i < 3; ++i) // 5, 6 (ATI1), 7 (ATDP 9;)
            modem.tickLineInit();
        modemSays("OK");
        modem.tickLineInit(); // 8: an answer came
        modem.tickLineInit(); // 9: ready
        ASSERT_TRUE(modem.view().Label_LineIniOK);
        ASSERT_TRUE(modem.view().ModemReady);
        ASSERT_FALSE(channel.portOpen());
        pty.readAvailable();
    }

    FakeClock clock;
    ClockScope scope{clock};
    Pty pty;
    ConnectCore channel;
    ModemCore &modem = ConnectCoreProbe::modem(channel);
};

} // namespace

TEST_F(LinkModem, LineModemWithoutDialTone)
{
    modem.initialise();
    ASSERT_TRUE(channel.portOpen());
    ASSERT_TRUE(modem.view().TimerLineInicial);
    EXPECT_TRUE(modem.view().iLedRoundControl);
    for (int i = 0; i < 4; ++i) // steps 0, 2, 3 (ATE0), 4 (ATZ)
        modem.tickLineInit();
    EXPECT_EQ(pty.readUntil([](const QByteArray &b) { return b.endsWith("ATZ\r\n"); }), "ATE0\r\nATZ\r\n");
    EXPECT_EQ(channel.log().first(), QStringLiteral("Инициализация Line Modem ...."));
    modemSays("OK");
    modem.tickLineInit(); // step 5: the modem answered
    modem.tickLineInit(); // step 6
    EXPECT_EQ(modemHears(), "ATI1\r\n");
    modem.tickLineInit(); // step 7
    EXPECT_EQ(modemHears(), "ATDP 9;\r\n");
    modem.tickLineInit(); // step 8: waiting
    EXPECT_TRUE(channel.log().last().endsWith(QLatin1Char('.')));
    modemSays("NO DIALTONE");
    modem.tickLineInit();
    modem.tickLineInit();
    EXPECT_EQ(channel.log().last(), QStringLiteral(" Ошибка на линии связи"));
    EXPECT_FALSE(channel.portOpen());
    EXPECT_FALSE(modem.view().TimerLineInicial);
    EXPECT_FALSE(modem.view().ModemReady);
}

TEST_F(LinkModem, NoAnswerToTheResetEndsTheInitialisation)
{
    modem.initialise();
    for (int i = 0; i < 4 + 11; ++i)
        modem.tickLineInit();
    EXPECT_TRUE(channel.log().contains(QStringLiteral(" Модем не отвечает.")));
    EXPECT_EQ(channel.log().last(), QStringLiteral(" Ошибка инициализации модема."));
    EXPECT_TRUE(modem.view().ModemError);
    EXPECT_FALSE(channel.portOpen());
}

TEST_F(LinkModem, DialAskedBeforeInitialisationInitialisesThenDials)
{
    modem.COLL();
    ASSERT_TRUE(modem.view().TimerCALL);
    modem.tickCall();
    EXPECT_TRUE(modem.view().CallPending);
    EXPECT_TRUE(modem.view().TimerLineInicial);
    EXPECT_FALSE(modem.view().TimerCALL);
    for (int i = 0; i < 4; ++i)
        modem.tickLineInit();
    modemSays("OK");
    for (int i = 0; i < 3; ++i) // 5, 6, 7
        modem.tickLineInit();
    modemSays("OK");
    modem.tickLineInit(); // 8: an answer came
    modem.tickLineInit(); // 9: ready; the dial machine starts by itself
    EXPECT_TRUE(modem.view().Label_LineIniOK);
    EXPECT_TRUE(channel.view().Led_Modem);
    EXPECT_FALSE(modem.view().CallPending);
    EXPECT_TRUE(modem.view().TimerCALL);
    EXPECT_TRUE(channel.portOpen()) << "the dial machine opens the port again";
}

TEST_F(LinkModem, DialConnectSuperviseAndHangUp)
{
    initialiseLineModem();
    modem.COLL();
    modem.tickCall();
    modem.tickCall();
    pty.readAvailable();
    modem.tickCall(); // third tick: step 2
    EXPECT_EQ(modemHears(), "AT\r\n");
    modemSays("OK");
    for (int i = 0; i < 4; ++i) // steps 3..6
        modem.tickCall();
    EXPECT_EQ(modemHears(), "ATD 123\r\n");
    EXPECT_TRUE(channel.log().contains(QStringLiteral("Набор номера: 123")));
    modemSays("CONNECT 9600");
    modem.tickCall();
    EXPECT_TRUE(modem.view().ModemConnected);
    EXPECT_TRUE(modem.view().TimerConnect);
    EXPECT_FALSE(modem.view().TimerCALL);

    modemSays("NO CARRIER");
    modem.tickConnect();
    EXPECT_EQ(channel.log().last(), QStringLiteral("Соединение разорвано"));
    EXPECT_FALSE(modem.view().TimerConnect);
    // The hang-up: "+++" after two seconds, "ATH" two seconds later; the GUI thread never waits.
    modem.tickHangup();
    EXPECT_TRUE(pty.readAvailable().isEmpty());
    clock.advanceMs(ModemCore::kHangupPauseMs);
    modem.tickHangup();
    EXPECT_EQ(pty.readUntil([](const QByteArray &b) { return b == "+++"; }), "+++");
    clock.advanceMs(ModemCore::kHangupPauseMs);
    modem.tickHangup();
    EXPECT_EQ(modemHears(), "ATH\r\n");
    EXPECT_FALSE(modem.view().ModemConnected);
}

TEST_F(LinkModem, ALineLeftFromTheLastConnectionDoesNotEndTheNextDial)
{
    initialiseLineModem();
    ASSERT_TRUE(channel.openSerial());
    // The last connection's "NO CARRIER": one line taken, one still queued behind it.
    pty.write("NO CARRIER\r\nNO CARRIER\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.serialPending().count('\r') == 2; }, kLinkWaitMs));
    channel.tickIndication();
    ASSERT_EQ(modem.input(), "NO CARRIER");
    modem.COLL();
    for (int i = 0; i < 3; ++i) { // steps 0..2
        channel.tickIndication();
        modem.tickCall();
    }
    EXPECT_EQ(modemHears(), "AT\r\n");
    EXPECT_TRUE(modem.view().TimerCALL);
    EXPECT_FALSE(channel.log().contains(QStringLiteral("Ошибка соединения")));
}

TEST_F(LinkModem, CallAnsweredButNoConnect)
{
    initialiseLineModem();
    channel.openSerial();
    modem.toggleWaitForCall();
    ASSERT_TRUE(modem.view().TimerRING);
    modemSays("RING");
    modem.tickRing();
    EXPECT_EQ(modemHears(), "ATA\r\n");
    for (int i = 0; i < ModemCore::kRingTries; ++i)
        modem.tickRing();
    EXPECT_EQ(channel.log().last(), QStringLiteral(" Вызов не от модема, или сбой на линии"));
    EXPECT_EQ(modemHears(), "+++ATH\r\n");
    modem.toggleWaitForCall();
    EXPECT_FALSE(modem.view().TimerRING);
}

// Only the GSM modem takes the GSM initialisation. The dial key stands in the modem panel with COM selected too,
// and a dial with the modem not initialised initialises it first: as the line modem, whatever type was selected
// before (a site's link settings select UDP at the first status tick).
TEST_F(LinkModem, OnlyTheGsmModemTakesTheGsmInitialisation)
{
    const struct {
        std::vector<LinkType> selected;
        bool gsm;
    } cases[] = {
        {{LinkType::LineModem}, false},
        {{LinkType::GsmModem}, true},
        {{LinkType::LineModem, LinkType::GsmModem}, true},
        {{LinkType::GsmModem, LinkType::LineModem}, false},
        {{LinkType::GsmModem, LinkType::Com}, false},
        {{LinkType::Udp, LinkType::Com}, false},
        {{LinkType::Tcp, LinkType::Com}, false},
    };
    for (const auto &k : cases) {
        QStringList selected;
        for (LinkType t : k.selected)
            selected << QString::fromLatin1(kLinkTypeItems[size_t(t)]);
        SCOPED_TRACE(selected.join(QStringLiteral(", ")).toStdString());
        ConnectCore c;
        UsePort(c, pty.slavePath());
        c.setDialNumber(QStringLiteral("123"));
        for (LinkType t : k.selected)
            c.SetTypeConnect(int(t));
        ModemCore &m = ConnectCoreProbe::modem(c);
        m.COLL();
        ASSERT_TRUE(m.view().TimerCALL);
        m.tickCall();
        EXPECT_EQ(m.view().TimerGSMInicial, k.gsm);
        EXPECT_EQ(m.view().TimerLineInicial, !k.gsm);
        EXPECT_TRUE(m.view().CallPending) << "the dial follows the initialisation";
    }
}
