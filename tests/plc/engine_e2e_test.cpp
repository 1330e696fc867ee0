// The sample scripts run by the engine against a real plcsim, through a minimal link made here: UDP in byte mode
// (frames as bytes, replies as hexadecimal pairs, datagrams only from the simulator's port), TCP and a
// pseudo-terminal in text mode (whole lines handed over without their CR LF, as the link channel does). Timers run
// in real time on the event loop.
#include "plc/engine_fixture.h"
#include "tools/plcsim_process.h"

#include "plc/engine/FrameText.h"
#include "tags/ListComand.h"

#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <functional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace scada;

using namespace scada::test;

namespace {

constexpr int kPlcSimWait = kHangMs; // generous: the machine may be busy with other tests

class EngineOverPlcSim : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        PLCNetCount = 2;
        for (int p = 0; p < 2; ++p) {
            PLCNet[static_cast<size_t>(p)].Enabled = true;
            PLCNet[static_cast<size_t>(p)].NetAddr = 1;
            PLCNet[static_cast<size_t>(p)].Node = p + 1; // Modbus slave p + 1
            PLCNet[static_cast<size_t>(p)].SetWordDump = QStringLiteral("SetWordDump");
            PLCNet[static_cast<size_t>(p)].SetBitDump = QStringLiteral("SetBitDump");
        }
    }

    void startSim(const QStringList &args)
    {
        ASSERT_TRUE(sim.start(args)) << sim.error().toStdString();
        ASSERT_TRUE(sim.seedSampleWords());
    }

    // The engine's frames go out by `send`.
    void sendFramesBy(std::function<void(const QByteArray &, bool)> send)
    {
        ProtocolEngineHooks hooks = engine.hooks();
        hooks.sendFrame = std::move(send);
        engine.setHooks(std::move(hooks));
    }

    // Loads a sample script and runs the engine in turbo mode on 10 ms timers, with a pump that moves queued
    // write lines into the engine's queue.
    void run(const char *script)
    {
        QString msg;
        ASSERT_TRUE(engine.loadScriptFile(sourcePath(QStringLiteral("resources/protocols/") + QLatin1String(script)),
                                          msg))
            << msg.toStdString();
        engine.setKMult(50);
        engine.setRecordErrors(true);
        ProtocolEngineHooks hooks = engine.hooks();
        hooks.memoErr = [this](const QString &line) {
            if (line.contains(QLatin1String("NO ANSWER")))
                ++noAnswer;
        };
        engine.setHooks(std::move(hooks));
        engine.setCycleMode(true);
        engine.reset();
        engine.start();
        engine.setTurbo(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (int i = 0; i < ListComand.Count; ++i)
                engine.Add_ComandList(ListComand.Items[static_cast<size_t>(i)]);
            ClrListComand();
            engine.tickStep();
            engine.tickTimeOut();
            engine.tickSpeed();
        });
        timer.start(ProtocolEngine::kTickMs);
    }

    // Both stations polled, then a word and a bit written through the queue and read back.
    void pollAndWrite()
    {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return ImageWord(0, 499) == 4990 && ImageWord(1, 124) == 1240; }, kPlcSimWait));
        EXPECT_EQ(ImageWord(0, 0), 111);
        EXPECT_EQ(ImageWord(1, 0), 222);
        EXPECT_EQ(PLCNet[0].LinkOK, 1);
        EXPECT_TRUE(PLCNet[0].Status.isEmpty());

        SetWordPLC(0, 300, 0xBEEF);
        SetBitPLC(1, 50, 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWord(0, 300) == 0xBEEF && ImageWord(1, 50) == 8; }, kPlcSimWait));
        EXPECT_EQ(sim.command(QStringLiteral("get 1 300")), QStringLiteral("value 48879"));
        EXPECT_EQ(sim.command(QStringLiteral("get 2 50")), QStringLiteral("value 8"));
        ClrBitPLC(1, 50, 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWord(1, 50) == 0; }, kPlcSimWait));
    }

    // A fault makes the next read fail: the reply time-out takes the script to its error row, and polling goes on.
    void recoversFrom(const char *fault)
    {
        const int errors = engine.view().IntOutErrRead;
        const int messages = noAnswer;
        ASSERT_EQ(sim.command(QString::fromLatin1(fault)), QStringLiteral("ok"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return engine.view().IntOutErrRead > errors && noAnswer > messages; }, kPlcSimWait));
        const int value = ImageWord(0, 0) + 1;
        sim.command(QStringLiteral("set 1 0 %1").arg(value));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWord(0, 0) == value; }, kPlcSimWait));
        ASSERT_TRUE(QTest::qWaitFor([&] { return PLCNet[0].Status.isEmpty(); }, kPlcSimWait));
    }

    PlcSimProcess sim;
    ProtocolEngine engine;
    QTimer timer;
    int noAnswer = 0;
};

} // namespace

TEST_F(EngineOverPlcSim, RtuScriptOverUdp)
{
    startSim({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"), QStringLiteral("1,2")});
    QUdpSocket link;
    ASSERT_TRUE(link.bind(QHostAddress::LocalHost, 0));
    const quint16 peer = sim.udp;
    int foreign = 0;
    sendFramesBy([&](const QByteArray &frame, bool asciiMode) {
        link.writeDatagram(asciiMode ? frame : FrameToBytes(frame), QHostAddress::LocalHost, peer);
    });
    QObject::connect(&link, &QUdpSocket::readyRead, [&] {
        while (link.hasPendingDatagrams()) {
            const QNetworkDatagram d = link.receiveDatagram();
            if (d.senderPort() != peer) {
                ++foreign; // only the configured peer is listened to
                continue;
            }
            engine.appendReceived(BytesToHexPairs(d.data()));
        }
    });
    run("ModbusRTU_UDP.prt");
    pollAndWrite();
    EXPECT_FALSE(engine.view().CheckBoxASCII);

    recoversFrom("fault drop");
    recoversFrom("fault badsum");
    recoversFrom("fault truncate");
    recoversFrom("fault garbage");
    recoversFrom("fault otherport");
    EXPECT_GE(foreign, 1);
    EXPECT_GT(engine.view().IntOutNormRead, 10);
}

TEST_F(EngineOverPlcSim, AsciiScriptOverTcp)
{
    startSim({QStringLiteral("--tcp"), QStringLiteral("0")});
    QTcpSocket link;
    link.connectToHost(QHostAddress::LocalHost, sim.tcp);
    ASSERT_TRUE(link.waitForConnected(kPlcSimWait));
    sendFramesBy([&](const QByteArray &frame, bool asciiMode) { link.write(asciiMode ? frame : FrameToBytes(frame)); });
    QByteArray pending;
    QObject::connect(&link, &QTcpSocket::readyRead, [&] {
        pending += link.readAll();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            engine.appendReceived(pending.left(nl).trimmed()); // as the link channel hands it over
            pending.remove(0, nl + 1);
        }
    });
    run("ModbusASCII.prt");
    pollAndWrite();
    EXPECT_TRUE(engine.view().CheckBoxASCII);
    recoversFrom("fault badsum");
}

TEST_F(EngineOverPlcSim, AsciiScriptOverAPseudoTerminal)
{
    startSim({QStringLiteral("--pty")});
    const int fd = ::open(sim.pty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    sendFramesBy([&](const QByteArray &frame, bool) {
        EXPECT_EQ(::write(fd, frame.constData(), static_cast<size_t>(frame.size())), frame.size());
    });
    QByteArray pending;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buf[1024];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            pending.append(buf, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            engine.appendReceived(pending.left(nl).trimmed()); // as the link channel hands it over
            pending.remove(0, nl + 1);
        }
    });
    run("ModbusASCII.prt");
    pollAndWrite();
    timer.stop();
    ::close(fd);
}
