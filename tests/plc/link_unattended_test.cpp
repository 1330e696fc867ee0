// A dial-up site that runs without an operator: the PLC manager made from its settings files, with the link type
// "Line Modem" on the port that PLCM.ini names, the modem simulator on that pseudo-terminal carrying the calls to
// plcsim. The simulator logs what it hears, so each case checks what reached the modem and in which order. The
// modem's ticks run two and a half times faster than in the program, on a clock that moves accordingly, as in the
// other modem tests; the engine, the pump and the indication tick, which hands over one received line a tick, run
// at their own periods. Every wait is on a condition.
#include "display/shell/Sequencer.h"
#include "link_support.h"
#include "plc/link_probe.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "plc/manager/PlcManager.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"
#include "tools/plcsim_process.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace scada;
using namespace scada::test;

namespace {

constexpr int kFastTickMs = 40; // stands for the modem's 100 ms base tick
constexpr int kGuardMs = 150;   // the simulator's escape guard time, under the hang-up's pause
const QString kNumber = QStringLiteral("5551234");

class LinkUnattended;

// The channel core as the manager binds its channel window to it; it shows nothing.
class BoundChannel final : public ChannelWindow {
public:
    ConnectCore *core = nullptr;
    void bindChannel(ConnectCore &c) override { core = &c; }
    void toggleTerminal(const QRect &) override {}
    void showLinkStarted() override {}
    void hideWindow() override {}
    void closeWindow() override {}
};

struct Case {
    const char *name;
    std::function<void(LinkUnattended &)> run;
};

class LinkUnattended : public GlobalsFixture, public ::testing::WithParamInterface<Case> {
public:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        ASSERT_TRUE(plc.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                               QStringLiteral("1,2")}))
            << plc.error().toStdString();
        ASSERT_TRUE(plc.seedSampleWords());
        ASSERT_TRUE(modem.start({QStringLiteral("--peer"), QStringLiteral("127.0.0.1:%1").arg(plc.tcp),
                                 QStringLiteral("--guard-ms"), QString::number(kGuardMs), QStringLiteral("--connect-ms"),
                                 QStringLiteral("50"), QStringLiteral("--log"), logPath()},
                                PlcSimProcess::modemProgram()))
            << modem.error().toStdString();
    }
    void TearDown() override
    {
        engineTimer.stop();
        pumpTimer.stop();
        modemTimer.stop();
        indicationTimer.stop();
        closeTimer.stop();
        manager.reset();
        modem.stop();
        GlobalsFixture::TearDown();
    }

    // The site's files: PLCM.ini names `port` and the link type; ComPort.ini holds the dial list when `dialList`.
    void writeSite(const QString &port, LinkType type = LinkType::LineModem, bool dialList = true)
    {
        put("System/INI/Options.ini", "[SYSTEM]\r\nNET_ENABLED=1\r\nTIMEOUT=3000\r\n[ARC]\r\nDAT_REGISTR=0\r\nEV_REGISTR=0\r\n");
        put("System/INI/PLCM.ini",
            "[MAIN]\r\nCONNECT=1\r\n[PLC_NET]\r\nNETCONFIG=NET.CFG\r\nCONNECTENABLE=1\r\nTYPECONNECT=" +
                QByteArray::number(int(type)) + "\r\n[ComPort]\r\nPort=" + toCp1251(port) +
                "\r\n[PROTOCOL]\r\nNETPROTOCOL=ModbusASCII.prt\r\nCIKLE=1\r\nTURBO=1\r\nKMULT=50\r\n");
        put("System/Project/NET.CFG", "[Connection]\r\nItemsCount=2\r\n"
                                      "[Item_1]\r\nnName=K1\r\nnEnebl=1\r\nnNetAddr=1\r\nnNode=1\r\nnDump=0\r\n"
                                      "[Item_2]\r\nnName=K2\r\nnEnebl=1\r\nnNetAddr=1\r\nnNode=2\r\nnDump=1\r\n");
        put("System/Project/NET.tre", "Net\r\n K1\r\n K2\r\n");
        QDir(dir.path()).mkpath(QStringLiteral("ARC"));
        put("System/Project/ModbusASCII.prt", readFile(sourcePath(QStringLiteral("resources/protocols/ModbusASCII.prt"))));
        if (dialList)
            put("System/INI/ComPort.ini", "[" + toCp1251(QString::fromUtf8(ConnectCore::kCaption)) +
                                              "]\r\nCallCount=1\r\nCall_0=" + toCp1251(kNumber) +
                                              "\r\nCallNumber=" + toCp1251(kNumber) + "\r\n");
    }

    // The PLC manager made on the site, its first status tick run (link type and engine), its ticks running.
    void create()
    {
        manager = std::make_unique<PlcManager>();
        manager->create(dir.path());
        ASSERT_TRUE(manager->view().FormReady);
        manager->useOwnLink();
        manager->attachChannelWindow(&boundChannel);
        manager->tickStatus();
        manager->link()->stopIndication(); // the fixture's timer runs it
        QObject::connect(&engineTimer, &QTimer::timeout, [this] { manager->tickProtocol(); });
        QObject::connect(&pumpTimer, &QTimer::timeout, [this] { manager->tickPump(); });
        QObject::connect(&modemTimer, &QTimer::timeout, [this] {
            clock.advanceMs(ModemCore::kBaseTickMs);
            if (!holdModem)
                manager->tickModem();
        });
        QObject::connect(&indicationTimer, &QTimer::timeout, [this] { manager->tickIndication(); });
        engineTimer.start(ProtocolEngine::kTickMs);
        pumpTimer.start(LinkPump::kPumpMs);
        modemTimer.start(kFastTickMs);
        indicationTimer.start(ConnectCore::kIndicationMs);
    }

    // The start-up's connect: the modem is initialised, dials the stored number and connects.
    void dialUp()
    {
        channel().ConnectChannel();
        ASSERT_TRUE(waitForSim([&] { return channel().linkUp(); })) << channelLog();
        ASSERT_TRUE(waitForSim([&] { return ImageWord(0, 499) == 4990; })) << "polling over the call";
    }

    // Long enough on the modem's clock for a dial started now to have sent its "AT".
    void letADialSpeak()
    {
        const int64_t later = clock.monotonicMs() + 2 * ModemCore::kCallTickMs * ModemCore::kDialAtTick;
        ASSERT_TRUE(waitForSim([&] { return clock.monotonicMs() >= later; }));
    }

    ConnectCore &channel() { return *boundChannel.core; }
    // The channel's modem machines, where a test reads where they stand.
    ModemCore &modemCore() { return ConnectCoreProbe::modem(channel()); }
    bool logHas(const QString &line) { return channel().log().contains(line); }
    std::string channelLog() { return channel().log().join(QLatin1Char('\n')).toStdString(); }

    QString logPath() const { return dir.filePath(QStringLiteral("modem.log")); }
    // What the modem heard, a line each ("cmd ATZ", "data ...", "escape +++").
    QStringList heard() const
    {
        return QString::fromLatin1(readFile(logPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList commands() const { return heard().filter(QRegularExpression(QStringLiteral("^cmd "))); }
    qsizetype commandCount() const { return commands().size(); }

    void put(const char *rel, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(rel));
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
    }

    QTemporaryDir dir;
    ScriptedPromptsScope prompts;
    FakeClock clock;
    ClockScope scope{clock};
    PlcSimProcess plc, modem;
    BoundChannel boundChannel; // outlives the manager, which shows the link through it
    std::unique_ptr<PlcManager> manager;
    bool holdModem = false; // the modem machines do not tick; the clock goes on
    QTimer engineTimer, pumpTimer, modemTimer, indicationTimer, closeTimer;
};

// ---- The cases ----------------------------------------------------------------------------------------------

void configuredPortIsOpened(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    EXPECT_EQ(t.channel().serialSettings().port, t.modem.pty);
    EXPECT_FALSE(t.manager->MemoMessage().lines().join('\n').contains(QStringLiteral("Порт:")));
    ASSERT_NO_FATAL_FAILURE(t.dialUp());
    EXPECT_TRUE(t.commands().contains(QStringLiteral("cmd ATZ"))) << t.heard().join('\n').toStdString();
}

void missingPortIsSaid(LinkUnattended &t)
{
    const QString missing = QStringLiteral("/dev/ttyNoSuchPort");
    t.writeSite(missing);
    ASSERT_NO_FATAL_FAILURE(t.create());
    EXPECT_TRUE(t.manager->MemoMessage().lines().contains(QStringLiteral("Порт: ") + missing + QStringLiteral(" не найден!")));
    t.channel().ConnectChannel();
    ASSERT_FALSE(t.channel().log().isEmpty());
    EXPECT_TRUE(t.channel().log().last().startsWith(QStringLiteral("Ошибка открытия порта ") + missing));
}

// The shutdown sequencer of the main window over this manager: "+++" and "ATH" reach the modem before the port
// closes, and the modem is back in command mode for the next start.
void shutdownDuringACallHangsUp(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    ASSERT_NO_FATAL_FAILURE(t.dialUp());
    Sequencer shutdown(SequencerParts{nullptr, nullptr, t.manager.get(), nullptr, nullptr});
    QObject::connect(&t.closeTimer, &QTimer::timeout, [&] {
        if (shutdown.view().closeTimerOn)
            shutdown.tickClose();
    });
    shutdown.stopRequest();
    t.closeTimer.start(Sequencer::kCloseIntervalMs);
    ASSERT_TRUE(waitForSim([&] { return !shutdown.view().closeTimerOn; }));
    EXPECT_FALSE(t.channel().portOpen());
    // What was written before the port closed reaches the modem, if a little later.
    ASSERT_TRUE(waitForSim([&] { return t.heard().contains(QStringLiteral("cmd ATH")); }))
        << t.heard().join('\n').toStdString();
    const QStringList heard = t.heard();
    const qsizetype escape = heard.indexOf(QStringLiteral("escape +++"));
    ASSERT_GE(escape, 0) << heard.join('\n').toStdString();
    EXPECT_EQ(heard.mid(escape + 1), QStringList{QStringLiteral("cmd ATH")}) << "nothing after the hang-up";
    EXPECT_EQ(t.modem.command(QStringLiteral("state")), QStringLiteral("command"));
}

// A dial right after a failed one (its hang-up still under way) waits for the hang-up: the late "ATH" cannot abort
// the new call.
void dialWithinTheHangUpOfAFailedOne(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    ASSERT_EQ(t.modem.command(QStringLiteral("dial busy")), QStringLiteral("ok"));
    t.channel().ConnectChannel();
    ASSERT_TRUE(waitForSim([&] { return t.logHas(QStringLiteral("Модем занят")); })) << t.channelLog();
    ASSERT_TRUE(t.modemCore().hangingUp());
    ASSERT_EQ(t.modem.command(QStringLiteral("dial connect")), QStringLiteral("ok"));
    const qsizetype before = t.commandCount();
    t.channel().dial();
    EXPECT_EQ(t.channel().log().last(), QStringLiteral("Ожидание разъединения: набор номера после него"));
    ASSERT_TRUE(waitForSim([&] { return t.channel().linkUp(); })) << t.channelLog();
    EXPECT_EQ(t.commands().mid(before), (QStringList{QStringLiteral("cmd +++ATH"), QStringLiteral("cmd AT"),
                                                      QStringLiteral("cmd ATD ") + kNumber}));
    EXPECT_EQ(t.modem.command(QStringLiteral("state")), QStringLiteral("data"));
}

// Waiting for a call, asked for while a failed dial hangs up, begins after the hang-up: the late "ATH" cannot hang
// up the call answered.
void answerWithinTheHangUpOfAFailedDial(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    ASSERT_EQ(t.modem.command(QStringLiteral("dial busy")), QStringLiteral("ok"));
    t.channel().ConnectChannel();
    ASSERT_TRUE(waitForSim([&] { return t.logHas(QStringLiteral("Модем занят")); })) << t.channelLog();
    ASSERT_TRUE(t.modemCore().hangingUp());
    t.channel().toggleWaitForCall();
    EXPECT_EQ(t.channel().log().last(), QStringLiteral("Ожидание разъединения: ожидание вызова после него"));
    EXPECT_FALSE(t.modemCore().view().TimerRING);
    ASSERT_TRUE(waitForSim([&] { return t.modemCore().view().TimerRING; })) << t.channelLog();
    EXPECT_FALSE(t.modemCore().hangingUp());
    // What was written reaches the modem a little later.
    ASSERT_TRUE(waitForSim([&] { return t.commands().last() == QStringLiteral("cmd +++ATH"); }))
        << t.heard().join('\n').toStdString();
    ASSERT_EQ(t.modem.command(QStringLiteral("ring")), QStringLiteral("ok"));
    ASSERT_TRUE(waitForSim([&] { return t.channel().linkUp(); })) << t.channelLog();
    EXPECT_EQ(t.commands().last(), QStringLiteral("cmd ATA"));
    EXPECT_EQ(t.modem.command(QStringLiteral("state")), QStringLiteral("data"));
}

// A dial while connected or dialling is refused and sends nothing: over a standing call "AT" would go out as data.
void dialWhileConnectedOrDialling(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    ASSERT_NO_FATAL_FAILURE(t.dialUp());
    t.channel().dial();
    EXPECT_EQ(t.channel().log().last(), QStringLiteral("Набор отменен: соединение уже установлено"));
    ASSERT_NO_FATAL_FAILURE(t.letADialSpeak());
    EXPECT_TRUE(t.channel().linkUp());
    t.channel().DisConnectAll();
    ASSERT_TRUE(waitForSim([&] { return !t.channel().portOpen(); }));
    for (const QString &line : t.heard())
        EXPECT_FALSE(line.startsWith(QLatin1String("data ")) && line.contains(QLatin1String("AT"))) << line.toStdString();

    ASSERT_EQ(t.modem.command(QStringLiteral("dial silent")), QStringLiteral("ok"));
    auto dials = [&] { return t.commands().filter(QStringLiteral("cmd ATD ")).size(); };
    const qsizetype dialled = dials();
    t.channel().ConnectChannel();
    ASSERT_TRUE(waitForSim([&] { return dials() == dialled + 1; })) << t.channelLog();
    const qsizetype before = t.commandCount();
    t.channel().dial();
    EXPECT_EQ(t.channel().log().last(), QStringLiteral("Набор отменен: номер уже набирается"));
    ASSERT_NO_FATAL_FAILURE(t.letADialSpeak());
    EXPECT_TRUE(t.modemCore().view().TimerCALL);
    EXPECT_EQ(t.commandCount(), before);
}

// The stored number is dialled at start and again by the reconnection after a lost carrier; with no number nothing
// is dialled.
void storedNumberForTheAutomaticDialAndARedial(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    EXPECT_EQ(t.channel().dialList().selected, kNumber);
    ASSERT_NO_FATAL_FAILURE(t.dialUp());
    ASSERT_EQ(t.modem.command(QStringLiteral("drop")), QStringLiteral("ok"));
    ASSERT_TRUE(waitForSim([&] { return !t.channel().linkUp() && !t.modemCore().hangingUp() &&
                                     t.logHas(QStringLiteral("Соединение разорвано")); }));
    t.manager->setReconnectOn(true);
    t.manager->tickReconnect();
    ASSERT_TRUE(waitForSim([&] { return t.channel().linkUp(); })) << t.channelLog();
    EXPECT_EQ(t.commands().filter(QStringLiteral("ATD ")),
              (QStringList{QStringLiteral("cmd ATD ") + kNumber, QStringLiteral("cmd ATD ") + kNumber}));
    EXPECT_EQ(t.modem.command(QStringLiteral("stats")).section(QLatin1Char(' '), 2, 3), QStringLiteral("connects 2"));
}

void emptyNumberIsNotDialled(LinkUnattended &t)
{
    t.writeSite(t.modem.pty, LinkType::LineModem, false);
    ASSERT_NO_FATAL_FAILURE(t.create());
    t.channel().ConnectChannel();
    EXPECT_EQ(t.channel().log().last(), QStringLiteral("Набор отменен: номер не задан"));
    EXPECT_FALSE(t.modemCore().view().TimerCALL);
    EXPECT_FALSE(t.modemCore().callUnderWay());
}

// Ten exchanges over the line: the LF after each reply's CR is the reply's, never stale input dropped with an "Err".
// The indication tick comes late, as on a busy GUI thread: the next request leaves before it.
void noFalseErrOverTenSerialExchanges(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    t.indicationTimer.setInterval(3 * ConnectCore::kIndicationMs);
    QStringList errors;
    ConnectCore::Hooks hooks = t.channel().hooks();
    hooks.trace = [&](const char *kind, const QByteArray &line) {
        if (QByteArray(kind) == "Err")
            errors << fromCp1251(line);
    };
    t.channel().setHooks(std::move(hooks));
    ASSERT_NO_FATAL_FAILURE(t.dialUp());
    const int good = t.manager->engine().view().IntOutNormRead;
    ASSERT_TRUE(waitForSim([&] { return t.manager->engine().view().IntOutNormRead >= good + 10; }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t.channel().counters().staleBytes, 0u);
}

// Once the modem said NO CARRIER, the engine's requests no longer go out: the modem's command interpreter hears
// nothing but the hang-up until the next call. The modem's supervision is held meanwhile, so that only the arrival
// of "NO CARRIER" itself can take the link down.
void nothingSentAfterNoCarrier(LinkUnattended &t)
{
    t.writeSite(t.modem.pty);
    ASSERT_NO_FATAL_FAILURE(t.create());
    ASSERT_NO_FATAL_FAILURE(t.dialUp());
    const qsizetype before = t.commandCount();
    t.holdModem = true;
    ASSERT_EQ(t.modem.command(QStringLiteral("drop")), QStringLiteral("ok"));
    ASSERT_TRUE(waitForSim([&] { return !t.channel().linkUp(); }));
    const LinkPump::Counters &frames = t.manager->pump().counters();
    const uint64_t tried = frames.framesSent + frames.framesNotSent;
    ASSERT_TRUE(waitForSim([&] { return frames.framesSent + frames.framesNotSent >= tried + 2; }));
    t.holdModem = false;
    ASSERT_TRUE(waitForSim(
        [&] { return t.logHas(QStringLiteral("Соединение разорвано")) && !t.modemCore().hangingUp(); }));
    ASSERT_TRUE(waitForSim([&] { return t.commands().mid(before).contains(QStringLiteral("cmd +++ATH")); }));
    EXPECT_EQ(t.commands().mid(before), QStringList{QStringLiteral("cmd +++ATH")});
}

// A line left on the wire before the port opened ("OK") is no answer: a GSM modem that says nothing fails.
void gsmInitialisationWithAStaleLine(LinkUnattended &t)
{
    t.writeSite(t.modem.pty, LinkType::GsmModem);
    ASSERT_NO_FATAL_FAILURE(t.create());
    ASSERT_EQ(t.modem.command(QStringLiteral("say OK")), QStringLiteral("ok"));
    ASSERT_EQ(t.modem.command(QStringLiteral("silent on")), QStringLiteral("ok"));
    t.channel().initialiseModem();
    ASSERT_TRUE(waitForSim([&] { return !t.modemCore().view().TimerGSMInicial; })) << t.channelLog();
    EXPECT_TRUE(t.logHas(QStringLiteral(" Модем не отвечает."))) << t.channelLog();
    EXPECT_FALSE(t.logHas(QStringLiteral("GSM Modem : OK")));
    EXPECT_TRUE(t.modemCore().view().ModemError);
}

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case kCases[] = {
    {"ConfiguredPortIsOpened", configuredPortIsOpened},
    {"MissingPortIsSaid", missingPortIsSaid},
    {"ShutdownDuringACallHangsUp", shutdownDuringACallHangsUp},
    {"DialWithinTheHangUpOfAFailedOne", dialWithinTheHangUpOfAFailedOne},
    {"AnswerWithinTheHangUpOfAFailedDial", answerWithinTheHangUpOfAFailedDial},
    {"DialWhileConnectedOrDialling", dialWhileConnectedOrDialling},
    {"StoredNumberForTheAutomaticDialAndARedial", storedNumberForTheAutomaticDialAndARedial},
    {"EmptyNumberIsNotDialled", emptyNumberIsNotDialled},
    {"NoFalseErrOverTenSerialExchanges", noFalseErrOverTenSerialExchanges},
    {"NothingSentAfterNoCarrier", nothingSentAfterNoCarrier},
    {"GsmInitialisationWithAStaleLine", gsmInitialisationWithAStaleLine},
};

} // namespace

TEST_P(LinkUnattended, Runs) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Modem, LinkUnattended, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });
