// plcsim as the tests and the demo use it: a real process answering on loopback UDP, TCP and a pseudo-terminal.
// Frames are built here with the program's checksum routines, a second implementation beside plcsim's own.
#include "tools/plcsim_process.h"

#include "tags/TextTools.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace scada;

using namespace scada::test;

namespace {

// Hex text to raw bytes, so every frame in these tests reads as the hex of what goes over the
// wire.
QByteArray bytes(const char *hex) { return QByteArray::fromHex(hex); }

// Appends the Modbus RTU CRC, computed by the program's own StrMdbCRC over the payload given as
// uppercase hex text.
QByteArray rtu(const QByteArray &payload)
{
    const uint16_t swapped = StrMdbCRC(payload.toHex().toUpper()); // low byte first when written out
    QByteArray f = payload;
    // The high byte of the returned value is appended first. With the fixed vector checked below,
    // 01030000000A gets C5 and then CD.
    f += static_cast<char>(swapped >> 8);
    f += static_cast<char>(swapped & 0xFF);
    return f;
}

// Builds a Modbus ASCII frame: a colon, the payload as uppercase hex, the LRC as two hex digits,
// then CR LF.
QByteArray ascii(const QByteArray &payload)
{
    const QByteArray hex = payload.toHex().toUpper();
    // rightJustified pads an LRC below 0x10 to two digits. For 010300050001 the bytes sum to 0x0A,
    // so the LRC is 0xF6, which the TCP test checks.
    return ":" + hex + QByteArray::number(StrMdbLRC(hex), 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A client bound to a free loopback port. Replies come back to this socket, so a test can read any
// later datagrams with receive().
class UdpClient {
public:
    explicit UdpClient(quint16 port) : port_(port) { EXPECT_TRUE(sock.bind(QHostAddress::LocalHost, 0)); }
    void send(const QByteArray &frame) { sock.writeDatagram(frame, QHostAddress::LocalHost, port_); }
    // The next datagram, or an invalid one after the time-out.
    QNetworkDatagram receive(int ms = kHangMs)
    {
        // A datagram that is already queued is returned without waiting. Otherwise there is one
        // wait of up to ms, and an empty datagram if nothing arrives.
        if (!sock.hasPendingDatagrams() && !sock.waitForReadyRead(ms))
            return {};
        return sock.receiveDatagram();
    }
    // Sends one request and returns the first datagram after it, or an empty QByteArray when no
    // reply comes within kHangMs.
    QByteArray exchange(const QByteArray &frame)
    {
        send(frame);
        return receive().data();
    }
    QUdpSocket sock;

private:
    quint16 port_;
};

// Each test gets its own plcsim; the PlcSimProcess member stops it when the fixture is destroyed.
class PlcSim : public ::testing::Test {
protected:
    // With port 0 the simulator picks a free port and reports it in its udp start-up line, which
    // is read into sim.udp.
    void startSim(QStringList args = {QStringLiteral("--udp"), QStringLiteral("0")})
    {
        // ASSERT in a void helper only returns from the helper, so callers wrap startPlant in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(sim.start(args)) << sim.error().toStdString();
    }
    // The simulator with a plant of these lines, moved only by the test's "plant tick" commands.
    void startPlant(const char *lines)
    {
        // The plant file lives in a temporary folder that is removed with the fixture.
        const QString plant = plantDir.filePath(QStringLiteral("plant.txt"));
        writeFile(plant, lines);
        startSim({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--plant-file"), plant,
                  QStringLiteral("--plant-period"), QStringLiteral("100000")});
    }
    QTemporaryDir plantDir;
    PlcSimProcess sim;
};

} // namespace

TEST_F(PlcSim, RtuOverUdpServesTheFourFunctions)
{
    startSim();
    UdpClient c(sim.udp);
    // Each case gives a request and its full reply as hex without a CRC; rtu() adds the CRC to
    // both. The cases run in order and share slave 1's words, so the bit cases act on word 10 as
    // left by the first case, and reordering them changes later results.
    const struct {
        const char *name;
        QByteArray request;
        QByteArray reply;
    } cases[] = {
        {"write word", bytes("0106000A04D2"), bytes("0106000A04D2")},
        {"read words", bytes("010300090003"), bytes("0103060000" "04D2" "0000")},
        {"write words", bytes("0110001400020400070008"), bytes("011000140002")},
        {"read them", bytes("010300140002"), bytes("010304" "0007" "0008")},
        {"set bit", bytes("0141000A0F01"), bytes("0141000A0F01")},
        {"clear bit", bytes("0141000A0100"), bytes("0141000A0100")},
        {"word after bits", bytes("0103000A0001"), bytes("010302" "84D0")},
        {"other slave has its own words", bytes("0203000A0001"), bytes("020302" "0000")},
        {"last word", bytes("010307CF0001"), bytes("010302" "0000")},
        {"past the end", bytes("010307CF0002"), bytes("018302")},
        {"too many", bytes("0103000000FF"), bytes("018303")},
        {"bit 16", bytes("0141000A1001"), bytes("01C103")},
        {"unknown function", bytes("0104000A0001"), bytes("018401")},
    };
    // An error reply carries the function code with 0x80 set and an exception code: 01 for an
    // unknown function, 02 for an address past the end (0x07CF, 1999, is the last word), and 03
    // for a bad value such as a count of 255 or bit 16.
    for (const auto &k : cases)
        EXPECT_EQ(c.exchange(rtu(k.request)), rtu(k.reply)) << k.name;
    // The fixed vector of a ten-word read of slave 1 from word 0.
    EXPECT_EQ(rtu(bytes("01030000000A")), bytes("01030000000AC5CD"));
    // Word 10 was 0x04D2. Setting bit 15 gives 0x84D2, and clearing bit 1 gives 0x84D0, which is
    // 34000.
    EXPECT_EQ(sim.command(QStringLiteral("get 1 10")), QStringLiteral("value 34000"));
}

TEST_F(PlcSim, RequestsWithABadCrcOrForAnotherSlaveAreNotAnswered)
{
    // Only slaves 1 and 2 are served here, so the request to slave 3 is for another slave.
    startSim({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"), QStringLiteral("1,2")});
    UdpClient c(sim.udp);
    QByteArray bad = rtu(bytes("010300000001"));
    // Flips the lowest bit of the CRC's last byte, so the frame fails its check.
    bad[bad.size() - 1] = static_cast<char>(bad[bad.size() - 1] ^ 1);
    c.send(bad);
    c.send(rtu(bytes("030300000001")));
    c.send(rtu(bytes("000600000001")));
    c.send(QByteArray("\x01", 1));
    // Only the last of these is answered: the first reply to arrive is its.
    EXPECT_EQ(c.exchange(rtu(bytes("020300000001"))), rtu(bytes("0203020000")));
    // The four ignored frames are not counted as requests either; only the slave 2 read counts.
    EXPECT_EQ(sim.command(QStringLiteral("stats")), QStringLiteral("requests 1 replies 1"));
}

TEST_F(PlcSim, AsciiOverTcpAndOverAPseudoTerminal)
{
    // TCP on a free port, plus a pseudo-terminal whose path arrives in the pty start-up line.
    startSim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--pty")});
    // Word 5 of slave 1 holds 0x1234 for both the TCP read and the pseudo-terminal read.
    ASSERT_EQ(sim.command(QStringLiteral("set 1 5 0x1234")), QStringLiteral("ok"));

    QTcpSocket t;
    t.connectToHost(QHostAddress::LocalHost, sim.tcp);
    ASSERT_TRUE(t.waitForConnected(kHangMs));
    // Two requests in one write, the second split across writes: each line is answered.
    const QByteArray read = ascii(bytes("010300050001"));
    // The first five bytes of the second frame travel with the first frame, and the rest follows
    // in a separate write, so the simulator has to buffer a partial line.
    t.write(read + ascii(bytes("01060006ABCD")).left(5));
    t.write(ascii(bytes("01060006ABCD")).mid(5));
    QByteArray got;
    // Reads until both reply lines have arrived or a wait times out; TCP may deliver them in one
    // chunk or in several.
    while (got.count('\n') < 2 && t.waitForReadyRead(kHangMs))
        got += t.readAll();
    EXPECT_EQ(got, ascii(bytes("0103021234")) + ascii(bytes("01060006ABCD")));
    // F6 is the payload byte sum, 0x0A, negated within one byte. The bad line below uses F7.
    EXPECT_EQ(ascii(bytes("010300050001")), ":010300050001F6\r\n");
    // A line with a bad LRC is not answered.
    t.write(":010300050001F7\r\n" + ascii(bytes("010300060001")));
    got.clear();
    while (!got.contains('\n') && t.waitForReadyRead(kHangMs))
        got += t.readAll();
    // Only the read of word 6 is answered, and it returns the ABCD written by the earlier
    // function-6 request.
    EXPECT_EQ(got, ascii(bytes("010302ABCD")));

    ASSERT_FALSE(sim.pty.isEmpty());
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int fd = ::open(sim.pty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Raw mode turns off echo and CR/LF translation, so what is read back is exactly the
    // simulator's reply.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    // Sends the same ASCII read of word 5 that went over TCP.
    ASSERT_EQ(::write(fd, read.constData(), static_cast<size_t>(read.size())), read.size());
    QByteArray fromPty;
    while (!fromPty.contains('\n')) {
        pollfd p{fd, POLLIN, 0};
        // Each wait is bounded at five seconds, so a missing reply fails the test instead of
        // hanging it.
        ASSERT_GT(::poll(&p, 1, 5000), 0);
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ASSERT_GT(n, 0);
        fromPty.append(buf, n);
    }
    ::close(fd);
    // Word 5 still reads 0x1234, because the TCP write went to word 6.
    EXPECT_EQ(fromPty, ascii(bytes("0103021234")));
}

TEST_F(PlcSim, FaultsApplyToTheNextRequests)
{
    startSim();
    UdpClient c(sim.udp);
    const QByteArray req = rtu(bytes("010300000001"));
    const QByteArray good = rtu(bytes("0103020000"));

    // drop 2 discards the next two requests. The third, a read of word 2, is the first one
    // answered. All words are 0, so its reply equals good.
    ASSERT_EQ(sim.command(QStringLiteral("fault drop 2")), QStringLiteral("ok"));
    c.send(req);
    c.send(rtu(bytes("010300010001")));
    EXPECT_EQ(c.exchange(rtu(bytes("010300020001"))), good); // the first two were dropped

    // badsum keeps the five data bytes and spoils only the CRC.
    sim.command(QStringLiteral("fault badsum"));
    QByteArray r = c.exchange(req);
    EXPECT_EQ(r.left(5), good.left(5));
    EXPECT_NE(r, good);

    // With truncate, only the first four of the reply's seven bytes arrive.
    sim.command(QStringLiteral("fault truncate"));
    EXPECT_EQ(c.exchange(req), good.left(4));

    // garbage appends three extra bytes after the complete, valid reply.
    sim.command(QStringLiteral("fault garbage"));
    EXPECT_EQ(c.exchange(req), good + QByteArray("\xFF\x00\x55", 3));

    // With otherport the reply comes from a different source port than the one the request went
    // to. receive() still gets it because the client socket reads datagrams from any sender.
    sim.command(QStringLiteral("fault otherport"));
    c.send(req);
    const QNetworkDatagram d = c.receive();
    EXPECT_EQ(d.data(), good);
    EXPECT_NE(d.senderPort(), sim.udp);

    // One reply is held back 300 ms. The check allows 50 ms less for timer granularity.
    sim.command(QStringLiteral("fault delay 1 300"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(c.exchange(req), good);
    EXPECT_GE(timer.elapsed(), 250);

    EXPECT_EQ(c.exchange(req), good); // faults used up

    // A delay range holds each reply back for a time of its own within the range.
    sim.command(QStringLiteral("fault delay 2 200-400"));
    // Each of the two delayed replies must wait at least the range's low end of 200 ms, less the
    // same 50 ms of slack.
    for (int i = 0; i < 2; ++i) {
        timer.restart();
        EXPECT_EQ(c.exchange(req), good);
        EXPECT_GE(timer.elapsed(), 150) << i;
    }

    // "*" is accepted as a count. clear then removes that pending drop, so the next request is
    // answered at once.
    EXPECT_EQ(sim.command(QStringLiteral("fault drop *")), QStringLiteral("ok"));
    EXPECT_EQ(sim.command(QStringLiteral("clear")), QStringLiteral("ok"));
    EXPECT_EQ(c.exchange(req), good);
}

// A copy or a stray frame comes along with the other faults: a reply delayed, then sent again, or followed by the
// reply of as many words 600 on; a copy at 0 ms shares the reply's datagram. A silent slave never answers.
TEST_F(PlcSim, CopiesStrayFramesAndSilentSlaves)
{
    startSim();
    ASSERT_EQ(sim.command(QStringLiteral("set 1 600 4660")), QStringLiteral("ok")); // 0x1234
    UdpClient c(sim.udp);
    const QByteArray req = rtu(bytes("010300000001"));
    const QByteArray good = rtu(bytes("0103020000"));

    // copy with no arguments sends a copy at 0 ms inside the same datagram, so one receive gets
    // both.
    ASSERT_EQ(sim.command(QStringLiteral("fault copy")), QStringLiteral("ok"));
    EXPECT_EQ(c.exchange(req), good + good);
    EXPECT_EQ(c.exchange(req), good) << "used up";

    // The reply is delayed 100 ms and its copy follows 150 ms later, at about 250 ms. The checks
    // use 90 and 240 for slack.
    ASSERT_EQ(sim.command(QStringLiteral("fault delay 1 100")), QStringLiteral("ok"));
    ASSERT_EQ(sim.command(QStringLiteral("fault copy 1 150")), QStringLiteral("ok"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(c.exchange(req), good);
    EXPECT_GE(timer.elapsed(), 90);
    EXPECT_EQ(c.receive().data(), good);
    EXPECT_GE(timer.elapsed(), 240);

    // stray 1 20 follows the reply by 20 ms with the reply to a read of as many words starting 600
    // on. Here that is word 600, which holds 0x1234.
    ASSERT_EQ(sim.command(QStringLiteral("fault stray 1 20")), QStringLiteral("ok"));
    EXPECT_EQ(c.exchange(req), good);
    EXPECT_EQ(c.receive().data(), rtu(bytes("0103021234")));

    // While slave 1 is silent its request gets nothing, so the first datagram received is slave
    // 2's reply.
    EXPECT_EQ(sim.command(QStringLiteral("silent 1 on")), QStringLiteral("ok"));
    c.send(req);
    EXPECT_EQ(c.exchange(rtu(bytes("020300000001"))), rtu(bytes("0203020000"))) << "only the silent slave is silent";
    EXPECT_EQ(sim.command(QStringLiteral("silent 1 off")), QStringLiteral("ok"));
    EXPECT_EQ(c.exchange(req), good);
    // Only on and off are accepted.
    EXPECT_TRUE(sim.command(QStringLiteral("silent 1 maybe")).startsWith(QLatin1String("err")));
}

TEST_F(PlcSim, ControlCommandsCheckTheirInput)
{
    // Also opens the TCP control port, on a free port reported in the control start-up line.
    startSim({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--control"), QStringLiteral("0")});
    // An unknown fault kind is refused.
    EXPECT_TRUE(sim.command(QStringLiteral("fault melt")).startsWith(QLatin1String("err")));
    EXPECT_TRUE(sim.command(QStringLiteral("fault drop 0")).startsWith(QLatin1String("err")));
    // Refused: a reversed range, a range of three parts, a range where drop takes a count, and a
    // range ending at 70000.
    for (const char *bad : {"fault delay 1 400-200", "fault delay 1 1-2-3", "fault drop 1 1-2", "fault delay 1 0-70000"})
        EXPECT_TRUE(sim.command(QString::fromLatin1(bad)).startsWith(QLatin1String("err"))) << bad;
    // Word 2000 is past the last word, 1999, and 70000 does not fit in a 16-bit word. The accepted
    // command below uses the largest values of both.
    EXPECT_TRUE(sim.command(QStringLiteral("set 1 2000 1")).startsWith(QLatin1String("err")));
    EXPECT_TRUE(sim.command(QStringLiteral("set 1 1 70000")).startsWith(QLatin1String("err")));
    EXPECT_TRUE(sim.command(QStringLiteral("bogus")).startsWith(QLatin1String("err")));
    EXPECT_EQ(sim.command(QStringLiteral("set 2 1999 65535")), QStringLiteral("ok"));
    // The same commands over the loopback control port.
    QTcpSocket ctl;
    ctl.connectToHost(QHostAddress::LocalHost, sim.control);
    ASSERT_TRUE(ctl.waitForConnected(kHangMs));
    // The control port answers like standard input and sees the word set there.
    ctl.write("get 2 1999\n");
    // The empty body waits until a whole reply line is buffered or a wait times out.
    while (!ctl.canReadLine() && ctl.waitForReadyRead(kHangMs)) {
    }
    EXPECT_EQ(ctl.readLine(), "value 65535\n");
}

TEST_F(PlcSim, PlantMovesItsWordsAndBits)
{
    // The drift word reads 105 before any tick.
    ASSERT_NO_FATAL_FAILURE(startPlant("# demo plant\ndrift 1 0 100 110 5\npump 1 10 2 2 2\nalarm 1 11 0 3 1\n"));
    EXPECT_EQ(sim.command(QStringLiteral("get 1 0")), QStringLiteral("value 105"));
    const struct {
        int pump; // word 10
        int alarm; // word 11
    } steps[] = {{4, 1}, {4, 0}, {0, 0}, {0, 1}, {4, 0}};
    for (const auto &s : steps) {
        sim.command(QStringLiteral("plant tick"));
        EXPECT_EQ(sim.command(QStringLiteral("get 1 10")), QStringLiteral("value %1").arg(s.pump));
        EXPECT_EQ(sim.command(QStringLiteral("get 1 11")), QStringLiteral("value %1").arg(s.alarm));
        // The drift word may take any value inside its range on each tick, so only the bounds are
        // checked.
        const int drift = sim.command(QStringLiteral("get 1 0")).section(QLatin1Char(' '), 1).toInt();
        EXPECT_GE(drift, 100);
        EXPECT_LE(drift, 110);
    }
}

TEST_F(PlcSim, PlantStepsAWordThroughItsValues)
{
    // After the start value, the ticks read 3, 3, 7, 7, 0, 0 and then 3 again. Each value holds
    // for two ticks and the sequence wraps around.
    ASSERT_NO_FATAL_FAILURE(startPlant("steps 1 20 2 3 7 0\n"));
    EXPECT_EQ(sim.command(QStringLiteral("get 1 20")), QStringLiteral("value 3"));
    for (int expected : {3, 3, 7, 7, 0, 0, 3}) {
        sim.command(QStringLiteral("plant tick"));
        EXPECT_EQ(sim.command(QStringLiteral("get 1 20")), QStringLiteral("value %1").arg(expected));
    }
}

// The values of `count` words from `first` on, by one control command.
QList<int> dumpWords(PlcSimProcess &sim, int first, int count)
{
    // Skips the reply's first field and turns each further field into an int. A field that is not
    // a number gives 0, and a refused command gives a wrong list.
    const QStringList f = sim.command(QStringLiteral("dump 1 %1 %2").arg(first).arg(count)).split(QLatin1Char(' '));
    QList<int> words;
    for (qsizetype i = 1; i < f.size(); ++i)
        words.append(f[i].toInt());
    return words;
}

TEST_F(PlcSim, PlantItemsMoveOnlyWhileTheirConditionHolds)
{
    ASSERT_NO_FATAL_FAILURE(startPlant("set 1 5.0 1                     # an enable command\n"
                                       "steps 1 10 1 0:1 1:2 3:1000 if 5.0\n"
                                       "bit 1 11 0 if 10=3\n"
                                       "drift 1 12 10 20 0 if 11.0\n"
                                       "count 1 13 2 if 11.0\n"
                                       "runtime 1 14 15 if 10=3\n"
                                       "count32 1 16 1\n"
                                       "alarm 1 20 0 4 1 2\n"
                                       "set 1 16 0\nset 1 17 65535\nset 1 18 -5\n"));
    EXPECT_EQ(dumpWords(sim, 5, 1), QList<int>{1});
    // The -5 in the plant line is stored as its 16-bit two's complement, 65531.
    EXPECT_EQ(dumpWords(sim, 18, 1), QList<int>{65531});
    // Step by step: status (10), its follower bit (11), a speed resting at 0 when off (12), a counter (13), the
    // double-word counter's halves (16, 17) and an alarm from step 2 of every 4.
    const struct {
        int status, follows, speed, counter, high, low, alarm;
    } steps[] = {{0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 1, 0}, {1, 0, 0, 0, 1, 2, 1}, {3, 1, 10, 0, 1, 3, 0},
                 {3, 1, 10, 1, 1, 4, 0}, {3, 1, 10, 1, 1, 5, 0}};
    for (const auto &s : steps) {
        ASSERT_EQ(sim.command(QStringLiteral("plant tick")), QStringLiteral("ok"));
        // Dumps words 10 to 20 in one command, so w[6] and w[7] are words 16 and 17.
        const QList<int> w = dumpWords(sim, 10, 11);
        EXPECT_EQ(w[0], s.status);
        EXPECT_EQ(w[1], s.follows);
        EXPECT_EQ(w[2], s.speed);
        EXPECT_EQ(w[3], s.counter);
        // The double-word counter starts at 0x0000FFFF, with word 16 high and 17 low. Adding one
        // gives 0x00010000, so the first step reads high 1 and low 0. The follower bit and speed
        // 10 appear on the same tick the status reaches 3.
        EXPECT_EQ(w[6], s.high);
        EXPECT_EQ(w[7], s.low);
        EXPECT_EQ(dumpWords(sim, 20, 1)[0], s.alarm);
    }
    // One command advances the plant 120 ticks.
    ASSERT_EQ(sim.command(QStringLiteral("plant tick 120")), QStringLiteral("ok"));
    EXPECT_EQ(dumpWords(sim, 14, 2), (QList<int>{0, 2})) << "two minutes of continuous run";
    // The operator switches the enable command off: the item stops, the counter keeps its value.
    const int counted = dumpWords(sim, 13, 1)[0];
    // The counter grows on about every other tick while enabled, so 120 more ticks take it well
    // past 50.
    EXPECT_GT(counted, 50);
    // Writing 0 to the whole of word 5 clears the enable bit 5.0.
    ASSERT_EQ(sim.command(QStringLiteral("set 1 5 0")), QStringLiteral("ok"));
    ASSERT_EQ(sim.command(QStringLiteral("plant tick 2")), QStringLiteral("ok"));
    // Status, follower bit, speed and both run-time words return to 0. Only the counter at word 13
    // keeps its value.
    EXPECT_EQ(dumpWords(sim, 10, 6), (QList<int>{0, 0, 0, counted, 0, 0}));
}

// Words that follow others: a power from voltages, currents and the power factor (a negative voltage shows the
// sign carried through), and alarm bits on a level below or above its limits.
TEST_F(PlcSim, PlantWordsFollowOtherWords)
{
    // The second number of a sum is its divisor. Here 620820000 over 1000000 gives 620.82, and
    // below, 140 over 2 gives the 70 of word 22.
    ASSERT_NO_FATAL_FAILURE(startPlant("set 1 0 230\nset 1 1 229\nset 1 2 231\nset 1 3 1000\nset 1 4 1100\nset 1 5 900\n"
                                       "set 1 6 900\n"
                                       "sum 1 10 1000000 0*3*6 1*4*6 2*5*6   # x0.01 kW from V, x0.01 A and x0.001\n"
                                       "steps 1 20 1 400 160 140 -20 950\n"
                                       "bit 1 21 0 if 20<150\n"
                                       "bit 1 21 1 if 20>900\n"
                                       "sum 1 22 2 20 if 20>0\n"));
    const struct {
        int level, bits, half;
    } steps[] = {{400, 0, 200}, {160, 0, 80}, {140, 1, 70}, {65516, 1, 0}, {950, 2, 475}};
    for (const auto &s : steps) {
        ASSERT_EQ(sim.command(QStringLiteral("plant tick")), QStringLiteral("ok"));
        // (230 V * 10 A + 229 V * 11 A + 231 V * 9 A) * 0.9 = 6.2082 kW, in hundredths rounded.
        EXPECT_EQ(dumpWords(sim, 10, 1), QList<int>{621});
        EXPECT_EQ(dumpWords(sim, 20, 3), (QList<int>{s.level, s.bits, s.half})) << s.level;
    }
    // An operator's new voltage is in the next step's power.
    ASSERT_EQ(sim.command(QStringLiteral("set 1 0 0")), QStringLiteral("ok"));
    ASSERT_EQ(sim.command(QStringLiteral("plant tick")), QStringLiteral("ok"));
    // With word 0 at 0 the first product drops out: (229*1100 + 231*900)*900 / 1000000 = 413.82,
    // which rounds to 414.
    EXPECT_EQ(dumpWords(sim, 10, 1), QList<int>{414});
}

TEST_F(PlcSim, PlantRecordsItsEventsInTheEventArea)
{
    ASSERT_NO_FATAL_FAILURE(startPlant("events 1 100 3    # a ring of three records at word 100\n"
                                       "event 1 10.2\n"
                                       "event 1 12\n"
                                       "pump 1 10 2 1 1\n"
                                       "set 1 12 5\n"));
    EXPECT_EQ(dumpWords(sim, 100, 10), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0xAAAA, 0}));
    // A bit event's code is 0x4000 when the bit is set or 0x8000 when it is cleared, plus the word
    // shifted left by four, plus the bit number. A word event's code is the word shifted left by
    // four alone, 12 << 4 = 192.
    const int on = 0x4000 | (10 << 4) | 2, off = 0x8000 | (10 << 4) | 2;
    ASSERT_EQ(sim.command(QStringLiteral("plant tick 2")), QStringLiteral("ok")); // the pump starts and stops
    ASSERT_EQ(sim.command(QStringLiteral("set 1 12 65526")), QStringLiteral("ok")); // a client writes -10
    ASSERT_EQ(sim.command(QStringLiteral("plant tick")), QStringLiteral("ok"));      // pump on again, the value
    // Words 100 to 109 are the header. Five-word records follow at 110, 115 and 120, each holding
    // three time words, the code and the value.
    const QList<int> area = dumpWords(sim, 100, 25);
    EXPECT_EQ(area[0], 4); // index of the last event
    EXPECT_EQ(area[3], 3); // the ring holds three
    // The fourth event took the oldest slot; codes and values in the ring's order.
    const QList<int> codes{area[13], area[18], area[23]}, values{area[14], area[19], area[24]};
    // Events were recorded as pump on, pump off, pump on, then the word 12 change, which took the
    // first record's slot.
    EXPECT_EQ(codes, (QList<int>{12 << 4, off, on}));
    // The value field holds the word as written, 65526 for -10. The bit events carry 0.
    EXPECT_EQ(values, (QList<int>{65526, 0, 0}));
    // The time is BCD: year-2000 and month, day and hour, minute and second.
    const QDate today = QDate::currentDate();
    // The high byte of word 110 holds the year's last two digits in BCD: the tens digit in the
    // high nibble and the units in the low.
    EXPECT_EQ(area[10] >> 8, ((today.year() - 2000) / 10 << 4) | (today.year() % 10));
    // Only the BCD form of each remaining time byte is checked, not its value.
    for (int w : {area[10] & 0xFF, area[11] >> 8, area[11] & 0xFF, area[12] >> 8, area[12] & 0xFF}) {
        EXPECT_LE(w & 0x0F, 9);
        EXPECT_LE(w >> 4, 9);
    }
}

// Each line alone must make plcsim exit with code 2 while it loads the plant.
TEST(PlcSimArguments, BadPlantLinesAreRefused)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.txt"));
    // The multi-line cases declare an events area first, so the event line after it is the one
    // refused.
    for (const char *line : {"bit 1 10 0", "drift 1 10 5 1 1", "steps 1 10 2 3:0", "count 1 10 0",
                             "set 1 10.3 2", "alarm 1 10 0 5 1 5", "pump 1 10 0 1 1 if 10", "set 1 10 1 if 10.0",
                             "count32 1 1999 1", "runtime 1 10 2000", "events 1 1995 1", "events 1 10 0",
                             "events 1 10 2\nevent 1 512", "event 1 10.1", "events 1 10 2\nevent 2 10.1",
                             "events 1 10 2\nevent 1 10.16", "sum 1 10 0 1*2", "sum 1 10 1", "sum 1 10 1 1*2000",
                             "sum 1 10 1 1*x", "bit 1 10 0 if 5<x", "bit 1 10 0 if !5<3"}) {
        writeFile(plant, line);
        OwnedProcess p;
        p.start(PlcSimProcess::program(), {QStringLiteral("--udp"), QStringLiteral("0"),
                                          QStringLiteral("--plant-file"), plant});
        ASSERT_TRUE(p.waitForFinished(kHangMs));
        EXPECT_EQ(p.exitCode(), 2) << line;
    }
}

TEST(PlcSimArguments, BadArgumentsAreRefused)
{
    // Refused: no arguments, a port above 65535, slave 0, an unknown fault, a missing plant file,
    // and the bind address "nowhere".
    const QStringList bad[] = {
        {},
        {QStringLiteral("--udp"), QStringLiteral("70000")},
        {QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"), QStringLiteral("0")},
        {QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--fault"), QStringLiteral("boom")},
        {QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--plant-file"), QStringLiteral("/nonexistent")},
        {QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("nowhere")},
    };
    for (const QStringList &args : bad) {
        OwnedProcess p;
        p.start(PlcSimProcess::program(), args);
        ASSERT_TRUE(p.waitForFinished(kHangMs));
        EXPECT_EQ(p.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
        // Each refusal writes a message beginning with the program's name.
        EXPECT_TRUE(p.readAllStandardError().startsWith("plcsim: "));
    }
}

// plcsim started for a site answers where that site's station link calls: the port (and address) of [PLC_NET] in
// the site's PLCM.ini, as a user changed it there, and the file found whatever the case of its names.
TEST(PlcSimSite, AnswersOnTheSitesOwnPort)
{
    // The default site's file is the template; each attempt writes it with a free port in place of
    // 5020.
    const QByteArray plcm = readFile(sourcePath(QStringLiteral("site/System/INI/PLCM.ini")));
    ASSERT_TRUE(plcm.contains("\nPort=5020")) << "the default site's station port";
    // The second path differs from the first only in letter case.
    for (const char *path : {"System/INI/PLCM.ini", "SYSTEM/ini/plcm.INI"}) {
        SCOPED_TRACE(path);
        QTemporaryDir site;
        PlcSimProcess sim;
        quint16 port = 0;
        // The port is free when chosen; another process may take it before plcsim binds: then another one.
        for (int attempt = 0; attempt < 5 && !sim.udp; ++attempt) {
            QUdpSocket probe;
            // Binding to port 0 gets a free port from the system. The probe is closed again so
            // plcsim can take that port.
            ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
            probe.close();
            QByteArray changed = plcm;
            changed.replace("\nPort=5020", "\nPort=" + QByteArray::number(port));
            writeFile(site.filePath(QString::fromLatin1(path)), changed);
            // A failed start is stopped so that the same PlcSimProcess can be started again.
            if (!sim.start({QStringLiteral("--site"), site.path(), QStringLiteral("--slaves"), QStringLiteral("1")}))
                sim.stop();
        }
        // The port plcsim reports must be exactly the one written into PLCM.ini.
        ASSERT_EQ(sim.udp, port) << sim.error().toStdString();
        UdpClient c(port);
        // The echoed write-word request shows the slave is served on that port.
        EXPECT_EQ(c.exchange(rtu(bytes("0106000A04D2"))), rtu(bytes("0106000A04D2")));
    }
}

TEST(PlcSimSite, ASiteItCannotServeIsRefused)
{
    const QByteArray plcm = readFile(sourcePath(QStringLiteral("site/System/INI/PLCM.ini")));
    const struct {
        const char *what;
        QByteArray from, to; // the change to the default site's file
        QStringList more;    // further arguments
        const char *said;
        // Only the "no such site" case leaves the folder empty.
        bool written = true;
    } cases[] = {
        {"a serial link", "TYPECONNECT=3", "TYPECONNECT=0", {}, "TYPECONNECT=0"},
        {"a TCP link (the remote-archive example's, to another workstation)", "TYPECONNECT=3", "TYPECONNECT=4", {},
         "TYPECONNECT=4 is not the UDP link"},
        {"no port", "\nPort=5020", "\nPort=", {}, "Port="},
        {"an address that does not read", "UDPH_A=127", "UDPH_A=300", {}, "UDPH_A"},
        {"an address of another machine", "UDPH_A=127", "UDPH_A=192", {}, "(192.0.0.1:5020)"},
        {"a port given besides", {}, {}, {QStringLiteral("--udp"), QStringLiteral("0")}, "--site"},
        {"no such site", {}, {}, {}, "no System/INI/PLCM.ini", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir site;
        if (c.written) {
            QByteArray changed = plcm;
            // An empty from leaves the file as shipped.
            if (!c.from.isEmpty())
                changed.replace(c.from, c.to);
            writeFile(site.filePath(QStringLiteral("System/INI/PLCM.ini")), changed);
        }
        OwnedProcess p;
        // c.more appends further arguments after --site.
        p.start(PlcSimProcess::program(), QStringList{QStringLiteral("--site"), site.path()} + c.more);
        ASSERT_TRUE(p.waitForFinished(kHangMs));
        EXPECT_EQ(p.exitCode(), 2);
        const QString said = QString::fromUtf8(p.readAllStandardError());
        // The message must name what was wrong, such as the key, or the address and port that were
        // read.
        EXPECT_TRUE(said.startsWith(QStringLiteral("plcsim: ")) && said.contains(QString::fromUtf8(c.said))) << said.toStdString();
    }
}
