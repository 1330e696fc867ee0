// The command server over real loopback sockets: greeting, line framing, QUIT, over-long lines, stalled and
// surplus clients, start and stop with their texts, and a stop that must not wait for a blocked connection.
#include "platform/Codec1251.h"
#include "platform/Errors.h"
#include "platform/UniqueFd.h"
#include "plc/server/ClientList.h"
#include "plc/server/CommandServer.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "plc/settings/PlcSettings.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <memory>
#include <set>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace scada;
using scada::test::kHangMs;

namespace {

constexpr int kWaitMs = kHangMs;

quint16 freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Reads one line (without CR LF) while the event loop runs, so that the server's GUI-side work goes on.
QByteArray readLine(QTcpSocket &s, int ms = kWaitMs)
{
    if (!QTest::qWaitFor([&] { return s.canReadLine(); }, ms))
        return "<no line>";
    QByteArray l = s.readLine();
    if (l.endsWith("\r\n"))
        l.chop(2);
    else
        l += "<no CR LF>";
    return l;
}

class CommandServerTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        clients.append(QStringLiteral("U1"), true);
        SetImageWord(0, 0, 0x1234);
        server = std::make_unique<CommandServer>(translator);
        server->setAddress(QStringLiteral("127.0.0.1"));
        server->setPortText(QString::number(freePort()));
        server->setConnectEnabled(true);
    }
    void TearDown() override
    {
        server.reset();
        GlobalsFixture::TearDown();
    }

    std::unique_ptr<QTcpSocket> connectClient(bool readGreeting = true)
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, server->listeningPort());
        EXPECT_TRUE(s->waitForConnected(kWaitMs));
        if (readGreeting) {
            EXPECT_EQ(readLine(*s), toCp1251(QStringLiteral("TCP сервер")));
        }
        return s;
    }

    QByteArray ask(QTcpSocket &s, const QByteArray &line)
    {
        s.write(line + "\r\n");
        s.flush();
        return readLine(s);
    }

    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    std::unique_ptr<CommandServer> server;
};

TEST_F(CommandServerTest, GreetsAndAnswersOneLinePerRequest)
{
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
    c->write("U1 DUMPRD 0 0 1\n"); // a bare LF ends a line too
    EXPECT_EQ(readLine(*c), "DMRD_0000000000011234");
    EXPECT_EQ(ask(*c, "quit"), "QUIT"); // only "QUIT" as written closes
    EXPECT_EQ(ask(*c, "U9 DUMPRD 0 0 1"), "NOCOMAND");
}

// The reply to a request with a lone CR in it is one line, and the next reply is the next request's.
TEST_F(CommandServerTest, AControlCharacterInARequestNeverSplitsItsReply)
{
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0\r5 0 1"), "ERR_P1(0?5)");
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

TEST_F(CommandServerTest, RequestSplitAcrossPacketsIsOneRequest)
{
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    c->write("U1 DUMP");
    c->flush();
    c->waitForBytesWritten(kWaitMs);
    EXPECT_FALSE(QTest::qWaitFor([&] { return c->bytesAvailable() > 0; }, 100));
    c->write("RD 0 0 1\r");
    c->flush();
    EXPECT_FALSE(QTest::qWaitFor([&] { return c->bytesAvailable() > 0; }, 50));
    c->write("\nU1 DUMPRD 0 0 1\r\nU1 DUMPRD 0 0 2\r\n");
    EXPECT_EQ(readLine(*c), "DMRD_0000000000011234");
    EXPECT_EQ(readLine(*c), "DMRD_0000000000011234");
    EXPECT_EQ(readLine(*c), "DMRD_00000000000212340000");
}

TEST_F(CommandServerTest, QuitSaysDisconnectAndCloses)
{
    log.setEnabled(true);
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    EXPECT_EQ(ask(*c, "QUIT"), "Disconnect");
    EXPECT_TRUE(c->state() == QAbstractSocket::UnconnectedState || c->waitForDisconnected(kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 0; }, kWaitMs));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("QUIT")));
}

TEST_F(CommandServerTest, OverLongLineIsRefusedAndSkipped)
{
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    c->write(QByteArray(kMaxRequestLine + 100, 'A'));
    EXPECT_EQ(readLine(*c), kLineTooLongReply);
    c->write(QByteArray(50000, 'B') + "\r\n"); // the rest of the same line
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
    // A long line that arrives whole is refused the same way.
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0 0 1 " + QByteArray(kMaxRequestLine, 'C')), kLineTooLongReply);
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

TEST_F(CommandServerTest, ALineWithANulIsRefusedAndTheNextIsAnswered)
{
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    EXPECT_EQ(ask(*c, QByteArray("U1 DUMPRD 0 0\0 5", 16)), kLineNulReply);
    EXPECT_EQ(ask(*c, QByteArray("QUIT\0", 5)), kLineNulReply);
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

TEST_F(CommandServerTest, ClientThatNeverReadsIsDropped)
{
    server->setStalledClientMs(300);
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    c->setReadBufferSize(1); // the client takes nothing more from the kernel
    QByteArray burst;
    for (int i = 0; i < 4000; ++i)
        burst += "U1 DUMPRD 0 0 1999\r\n";
    c->write(burst);
    c->flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 0; }, kHangMs));
    // The server goes on serving others.
    auto d = connectClient();
    EXPECT_EQ(ask(*d, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// A client on a plain socket that takes nothing from the kernel, so that the test's own buffers stay out of the
// count.
UniqueFd rawClient(quint16 port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int small = 4096;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    return fd;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST_F(CommandServerTest, SixteenClientsThatNeverReadGrowTheProgramByLittle)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine: the resident size says nothing here";
    server->setMaxConnections(16);
    server->setStalledClientMs(60000);
    ASSERT_TRUE(server->ServerStart());
    const qint64 before = residentBytes();
    QByteArray stream;
    for (int i = 0; i < 1000; ++i)
        stream += "U1 DUMPRD 0 0 1999\r\n"; // 8 KB of reply for 20 bytes of request
    std::vector<UniqueFd> clients;
    std::vector<qsizetype> offsets(16, 0);
    for (int i = 0; i < 16; ++i)
        clients.push_back(rawClient(server->listeningPort()));
    // Requests go in until every client's line is full both ways: the server no longer reads any of them.
    int quietRounds = 0;
    QDeadlineTimer deadline(kHangMs);
    while (quietRounds < 20 && !deadline.hasExpired()) {
        bool took = false;
        for (size_t i = 0; i < clients.size(); ++i) {
            const qsizetype at = offsets[i] % stream.size();
            const ssize_t k = ::send(clients[i].get(), stream.constData() + at, static_cast<size_t>(stream.size() - at),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (k > 0) {
                offsets[i] += k;
                took = true;
            }
        }
        quietRounds = took ? 0 : quietRounds + 1;
        QTest::qWait(10);
    }
    EXPECT_EQ(quietRounds, 20);
    EXPECT_EQ(server->connectionCount(), 16);
    EXPECT_LT(residentBytes() - before, 50LL * 1024 * 1024);
}

bool closedByServer(QTcpSocket &s)
{
    return QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, kWaitMs);
}

// Sends one byte of a line that never ends every 50 ms while the event loop runs.
struct Dribbler {
    explicit Dribbler(QTcpSocket &s) : socket(s)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (socket.state() == QAbstractSocket::ConnectedState)
                socket.write("A");
        });
        timer.start(50);
    }
    QTcpSocket &socket;
    QTimer timer;
};

// Waits for a condition without running the event loop, so that the GUI thread's work stays undone.
template <class P>
bool holdUntil(P pred)
{
    const QDeadlineTimer deadline(kWaitMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// At the limit a new connection closes the one whose last answered request of a listed client is oldest; those
// never answered go first, those that said something else before those that said nothing yet, the earliest opened
// first. Junk lines and requests under names not on the list, or not ticked, count as idle. A connection answering
// a request (here a LISTCOM waiting for the GUI thread, which runs no events until the choice is made) is never
// closed; when both are, the newcomer is turned away. Two clients, A opened before B, then C arrives.
TEST_F(CommandServerTest, AtTheLimitANewConnectionEvictsTheLongestIdle)
{
    enum Step { AAsks, BAsks, AJunk, BJunk, AStranger, AUnticked, BDribbles, AHeld, BHeld };
    const struct {
        const char *name;
        std::vector<Step> steps;
        char victim; // 'C': the newcomer is turned away
    } cases[] = {
        {"neither asked: the earlier opened", {}, 'A'},
        {"only A asked: B completed none", {AAsks}, 'B'},
        {"only B asked", {BAsks}, 'A'},
        {"A then B asked", {AAsks, BAsks}, 'A'},
        {"B then A asked", {BAsks, AAsks}, 'B'},
        {"A, B, A asked", {AAsks, BAsks, AAsks}, 'B'},
        {"B dribbles a line it never ends", {AAsks, BDribbles}, 'B'},
        {"A asked, then B sent junk", {AAsks, BJunk}, 'B'},
        {"B sent junk, A said nothing yet", {BJunk}, 'B'},
        {"both sent junk: the earlier opened", {BJunk, AJunk}, 'A'},
        {"A asked, B asked, then A sent junk", {AAsks, BAsks, AJunk}, 'A'},
        {"B asked, then A asked under a name not on the list", {BAsks, AStranger}, 'A'},
        {"B asked, then A asked under a name not ticked", {BAsks, AUnticked}, 'A'},
        {"A asked; B's first request is being answered", {AAsks, BHeld}, 'A'},
        {"B asked; A's request is being answered", {BAsks, AHeld}, 'B'},
        {"both are answering a request: the newcomer is turned away", {AHeld, BHeld}, 'C'},
    };
    clients.append(QStringLiteral("U2"), false);
    translator.setHooks({[](const QByteArray &) { return QueueOffer::Queued; }, {}});
    log.setEnabled(true);
    server->setMaxConnections(2);
    const QByteArray dump = "DMRD_0000000000011234";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server->ServerStart());
        auto a = connectClient();
        auto b = connectClient();
        std::unique_ptr<Dribbler> dribbler;
        std::set<QTcpSocket *> held;
        for (Step s : c.steps) {
            QTcpSocket &own = s == AAsks || s == AJunk || s == AStranger || s == AUnticked || s == AHeld ? *a : *b;
            if (s == AHeld || s == BHeld) { // last: from here on no events run until the choice is made
                own.write("U1 LISTCOM = CALL WR 01 ;\r\n");
                own.flush();
                held.insert(&own);
                ASSERT_TRUE(holdUntil([&] { return server->waitingForGui() == int(held.size()); }));
                continue;
            }
            QTest::qWait(20); // the steps are told apart by the time they were made
            if (s == BDribbles)
                dribbler = std::make_unique<Dribbler>(own);
            else if (s == AJunk || s == BJunk)
                EXPECT_EQ(ask(own, "GARBAGE !!"), "NOCOMAND");
            else if (s == AStranger)
                EXPECT_EQ(ask(own, "U9 DUMPRD 0 0 1"), "NOCOMAND");
            else if (s == AUnticked)
                EXPECT_EQ(ask(own, "U2 DUMPRD 0 0 1"), "NOCOMAND");
            else
                EXPECT_EQ(ask(own, "U1 DUMPRD 0 0 1"), dump);
        }
        if (held.empty())
            QTest::qWait(20);
        auto newcomer = connectClient(false);
        const QString said = c.victim == 'C' ? QStringLiteral("Refuse: ") : QStringLiteral("Evict: ");
        auto choices = [&] {
            return log.lines().filter(QStringLiteral("Evict: ")) + log.lines().filter(QStringLiteral("Refuse: "));
        };
        ASSERT_TRUE(holdUntil([&] { return !choices().isEmpty(); }));
        QTcpSocket &victim = c.victim == 'A' ? *a : c.victim == 'B' ? *b : *newcomer;
        EXPECT_EQ(choices().join(QLatin1Char('|')).toStdString(),
                  (said + QStringLiteral("127.0.0.1:%1").arg(victim.localPort())).toStdString());
        EXPECT_TRUE(closedByServer(victim));
        for (QTcpSocket *h : held)
            EXPECT_EQ(readLine(*h), "LSCM");
        for (QTcpSocket *other : {a.get(), b.get(), newcomer.get()}) {
            if (other == &victim || (dribbler && other == b.get()))
                continue;
            if (other == newcomer.get()) {
                EXPECT_EQ(readLine(*other), toCp1251(QStringLiteral("TCP сервер")));
            }
            EXPECT_EQ(ask(*other, "U1 DUMPRD 0 0 1"), dump);
        }
        EXPECT_EQ(server->connectionCount(), 2);
        const QString entry = c.victim == 'C' ? QStringLiteral("клиент отклонен (соединений: 2): 127.0.0.1")
                                              : QStringLiteral("клиент вытеснен (соединений: 2): 127.0.0.1");
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->processes().contains(entry); }, kWaitMs));
        log.clear();
        ASSERT_TRUE(server->ServerStop());
    }
}

// Connections that never end a line, and come back as soon as they are closed, never keep a client that talks
// out, however many of them there are.
TEST_F(CommandServerTest, IdleAndDribblingClientsNeverKeepATalkingClientOut)
{
    constexpr int kLimit = 4;
    server->setMaxConnections(kLimit);
    ASSERT_TRUE(server->ServerStart());
    // Attackers: each reconnects as soon as it is dropped; half of them dribble.
    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    std::vector<std::unique_ptr<Dribbler>> dribblers;
    auto attack = [&](size_t i) {
        attackers[i] = connectClient(false);
        dribblers[i] = i % 2 ? std::make_unique<Dribbler>(*attackers[i]) : nullptr;
    };
    attackers.resize(kLimit);
    dribblers.resize(kLimit);
    for (size_t i = 0; i < attackers.size(); ++i)
        attack(i);
    QTimer reconnect;
    QObject::connect(&reconnect, &QTimer::timeout, [&] {
        for (size_t i = 0; i < attackers.size(); ++i)
            if (attackers[i]->state() == QAbstractSocket::UnconnectedState)
                attack(i);
    });
    reconnect.start(50);
    // A client that talks sends its first line as soon as it is connected.
    auto talkingClient = [&] {
        auto c = connectClient(false);
        c->write("U1 DUMPRD 0 0 1\r\n");
        c->flush();
        EXPECT_EQ(readLine(*c), toCp1251(QStringLiteral("TCP сервер")));
        EXPECT_EQ(readLine(*c), "DMRD_0000000000011234");
        return c;
    };
    auto talker = talkingClient();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ask(*talker, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234") << i;
        QTest::qWait(30);
    }
    EXPECT_EQ(talker->state(), QAbstractSocket::ConnectedState);
    // A second client that talks gets in as well, each time.
    for (int i = 0; i < 3; ++i)
        talkingClient();
    EXPECT_LE(server->connectionCount(), kLimit);
}

// ---- A listed client polling while others crowd the server ---------------------------------------------------

enum class Crowd { Junk, Stranger, Idle, Dribbling, Flooding, FloodingWithJunk, Everything };

// Connections of one kind, several times the connection limit, on plain sockets served by a thread of their own.
// Each is opened again as soon as the server closes it, so that every one that comes back has to evict someone; a
// flooding one is closed and opened again by the crowd itself, as fast as it goes.
class CrowdOnTheServer {
public:
    static constexpr int kLineEveryMs = 10; // ten times the poller's pace

    CrowdOnTheServer(quint16 port, Crowd kind, int count) : port_(port), kind_(kind), count_(count)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~CrowdOnTheServer()
    {
        stop_.store(true);
        thread_.join();
    }

private:
    Crowd kindOf(size_t i) const
    {
        return kind_ == Crowd::Everything ? static_cast<Crowd>(i % static_cast<size_t>(Crowd::Everything)) : kind_;
    }

    void open(size_t i)
    {
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port_);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
            fd.reset();
        else if (kindOf(i) == Crowd::FloodingWithJunk)
            send(fd, "GARBAGE !!\r\n");
        fds_[i] = std::move(fd);
    }

    static void send(const UniqueFd &fd, const QByteArray &bytes)
    {
        (void)::send(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    void talk(size_t i)
    {
        switch (kindOf(i)) {
        case Crowd::Junk:
            return send(fds_[i], "GARBAGE !!\r\n");
        case Crowd::Stranger:
            return send(fds_[i], "U9 DUMPRD 0 0 1\r\n");
        case Crowd::Dribbling:
            return send(fds_[i], "A");
        case Crowd::Flooding:
        case Crowd::FloodingWithJunk:
            return open(i);
        default:
            return;
        }
    }

    void run()
    {
        fds_.resize(static_cast<size_t>(count_));
        for (size_t i = 0; i < fds_.size(); ++i)
            open(i);
        QElapsedTimer sinceTalk;
        sinceTalk.start();
        std::vector<pollfd> p(fds_.size());
        char sink[4096];
        while (!stop_.load()) {
            for (size_t i = 0; i < fds_.size(); ++i)
                p[i] = {fds_[i].get(), POLLIN, 0};
            ::poll(p.data(), p.size(), kLineEveryMs);
            for (size_t i = 0; i < fds_.size(); ++i) {
                if (!fds_[i]) {
                    open(i);
                    continue;
                }
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                if (::recv(fds_[i].get(), sink, sizeof sink, MSG_DONTWAIT) == 0 || (p[i].revents & POLLERR))
                    open(i);
            }
            if (sinceTalk.elapsed() >= kLineEveryMs) {
                sinceTalk.restart();
                for (size_t i = 0; i < fds_.size(); ++i)
                    if (fds_[i])
                        talk(i);
            }
        }
    }

    const quint16 port_;
    const Crowd kind_;
    const int count_;
    std::vector<UniqueFd> fds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A listed client on a blocking socket of its own thread: one request every kPollMs, each answered or not within
// kWaitMs; a connection the server closes is opened again for the next request.
struct Poller {
    static constexpr int kPollMs = 100;
    int asked = 0, answered = 0;
    QStringList failures;

    explicit Poller(quint16 port) : port_(port) {}

    // Opened and answered once before the crowd comes.
    bool connectAndAsk()
    {
        fd_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const timeval limit{kWaitMs / 1000, 0};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port_);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in_.clear();
        if (::connect(fd_.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
            return false;
        return line() == toCp1251(QStringLiteral("TCP сервер")) && ask();
    }

    bool ask()
    {
        static const QByteArray request = "U1 DUMPRD 0 0 1\r\n";
        ++asked;
        if (::send(fd_.get(), request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) !=
            request.size()) {
            failures << QStringLiteral("request %1 not sent").arg(asked);
            return false;
        }
        const QByteArray reply = line();
        if (reply != "DMRD_0000000000011234") {
            failures << QStringLiteral("request %1: %2").arg(asked).arg(QString::fromLatin1(reply));
            return false;
        }
        ++answered;
        return true;
    }

    void poll(int times)
    {
        for (int i = 0; i < times; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            if (!ask() && !connectAndAsk())
                failures << QStringLiteral("no connection after request %1").arg(asked);
        }
    }

private:
    QByteArray line()
    {
        for (;;) {
            const qsizetype lf = in_.indexOf('\n');
            if (lf >= 0) {
                QByteArray l = in_.left(lf);
                in_.remove(0, lf + 1);
                if (l.endsWith('\r'))
                    l.chop(1);
                return l;
            }
            char buf[4096];
            const ssize_t k = ::recv(fd_.get(), buf, sizeof buf, 0);
            if (k <= 0)
                return k == 0 ? "<closed>" : "<no reply>";
            in_.append(buf, k);
        }
    }

    const quint16 port_;
    UniqueFd fd_;
    QByteArray in_;
};

struct CrowdCase {
    const char *name;
    Crowd kind;
};

void PrintTo(const CrowdCase &c, std::ostream *os) { *os << c.name; }

class CrowdedServer : public CommandServerTest, public ::testing::WithParamInterface<CrowdCase> {};

// A listed client polling at a steady pace is answered every time, whatever else crowds the server: connections
// that send junk or requests under a name not on the list, sit idle, dribble a line, come back as soon as they are
// closed, or all of these at once. The pace and the idle time are those of a client polling every 5 s against the
// default minute, scaled down.
TEST_P(CrowdedServer, AListedPollerIsAnsweredEveryTime)
{
    constexpr int kLimit = 8;
    constexpr int kPolls = 25;
    server->setMaxConnections(kLimit);
    server->setIdleTimeoutMs(12 * Poller::kPollMs);
    ASSERT_TRUE(server->ServerStart());
    Poller poller(server->listeningPort());
    ASSERT_TRUE(poller.connectAndAsk()) << poller.failures.join('\n').toStdString();
    {
        CrowdOnTheServer crowd(server->listeningPort(), GetParam().kind, 3 * kLimit);
        std::atomic<bool> done{false};
        std::thread polling([&] {
            poller.poll(kPolls);
            done.store(true);
        });
        // The server's GUI-side work goes on meanwhile.
        while (!done.load())
            QTest::qWait(20);
        polling.join();
    }
    EXPECT_EQ(poller.answered, poller.asked) << poller.failures.join('\n').toStdString();
    EXPECT_EQ(poller.asked, kPolls + 1);
    EXPECT_TRUE(server->processes().contains(QStringLiteral("клиент вытеснен (соединений: 8): 127.0.0.1")))
        << "the crowd had to evict one another";
    EXPECT_LE(server->connectionCount(), kLimit);
}

const CrowdCase kCrowds[] = {
    {"Junk", Crowd::Junk},
    {"NamesNotOnTheList", Crowd::Stranger},
    {"Idle", Crowd::Idle},
    {"Dribbling", Crowd::Dribbling},
    {"Flooding", Crowd::Flooding},
    {"FloodingWithJunk", Crowd::FloodingWithJunk},
    {"Everything", Crowd::Everything},
};

INSTANTIATE_TEST_SUITE_P(Crowds, CrowdedServer, ::testing::ValuesIn(kCrowds),
                         [](const ::testing::TestParamInfo<CrowdCase> &i) { return std::string(i.param.name); });

// A client whose request is being answered (here it waits for the GUI thread, which runs no events until the
// newcomer is in), with its next one waiting in the socket, is never closed at the limit: the other goes, though it
// was answered more recently.
TEST_F(CommandServerTest, ALineWaitingInTheSocketCountsWhenTheLimitChoosesWhomToClose)
{
    auto unacknowledged = [](QTcpSocket &s) {
        int n = -1;
        ::ioctl(static_cast<int>(s.socketDescriptor()), SIOCOUTQ, &n);
        return n;
    };
    translator.setHooks({[](const QByteArray &) { return QueueOffer::Queued; }, {}});
    log.setEnabled(true);
    server->setMaxConnections(2);
    ASSERT_TRUE(server->ServerStart());
    auto held = connectClient();
    auto other = connectClient();
    held->write("U1 LISTCOM = CALL WR 01 ;\r\n");
    held->flush();
    ASSERT_TRUE(holdUntil([&] { return server->waitingForGui() == 1; }));
    other->write("U1 DUMPRD 0 0 1\r\n");
    other->flush();
    ASSERT_TRUE(holdUntil([&] { return other->canReadLine() || (other->waitForReadyRead(10) && other->canReadLine()); }));
    EXPECT_EQ(other->readLine(), "DMRD_0000000000011234\r\n");
    // The held client's next line, sent later by the clock, is in the server's socket before the newcomer comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    held->write("U1 DUMPRD 0 0 1\r\n");
    held->flush();
    ASSERT_TRUE(holdUntil([&] { return unacknowledged(*held) == 0; }));
    QTcpSocket newcomer;
    newcomer.connectToHost(QHostAddress::LocalHost, server->listeningPort());
    ASSERT_TRUE(newcomer.waitForConnected(kWaitMs));
    auto evictions = [&] { return log.lines().filter(QStringLiteral("Evict: ")); };
    ASSERT_TRUE(holdUntil([&] { return !evictions().isEmpty(); }));
    EXPECT_EQ(evictions().join(QLatin1Char('|')).toStdString(),
              QStringLiteral("Evict: 127.0.0.1:%1").arg(other->localPort()).toStdString());
    EXPECT_TRUE(closedByServer(*other));
    EXPECT_EQ(readLine(*held), "LSCM");
    EXPECT_EQ(readLine(*held), "DMRD_0000000000011234");
    EXPECT_EQ(readLine(newcomer), toCp1251(QStringLiteral("TCP сервер")));
}

TEST_F(CommandServerTest, AClientThatCompletesNoLineInTheIdleTimeIsClosed)
{
    // The idle time is ten times the busy client's pace, so that a loaded machine that holds the test back for a
    // moment does not make the busy client idle.
    server->setIdleTimeoutMs(1000);
    ASSERT_TRUE(server->ServerStart());
    auto silent = connectClient();
    auto busy = connectClient();
    // A client that completes a line now and then stays, however long it stays: it talks until the silent one goes.
    QElapsedTimer talking;
    talking.start();
    while (silent->state() != QAbstractSocket::UnconnectedState && talking.elapsed() < kWaitMs) {
        EXPECT_EQ(ask(*busy, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
        QTest::qWait(100);
    }
    EXPECT_TRUE(closedByServer(*silent));
    EXPECT_EQ(busy->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(ask(*busy, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

// Requests sent together and answered one after another take longer in all than the idle time: the client was
// busy all along, and its idle time starts with its last request.
TEST_F(CommandServerTest, SlowRequestsSentTogetherNeverCountAsIdle)
{
    constexpr int kEachMs = 150;
    translator.setHooks({[](const QByteArray &) {
                             QThread::msleep(kEachMs); // the engine's queue is slow to take the line
                             return QueueOffer::Queued;
                         },
                         {}});
    server->setIdleTimeoutMs(400);
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    constexpr int kLines = 5; // 750 ms in all
    QByteArray lines;
    for (int i = 0; i < kLines; ++i)
        lines += "U1 LISTCOM = CALL WR 01 ;\r\n";
    c->write(lines);
    c->flush();
    for (int i = 0; i < kLines; ++i)
        EXPECT_EQ(readLine(*c), "LSCM") << i;
    QTest::qWait(100); // a pause well within the idle time
    EXPECT_EQ(c->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(ask(*c, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

TEST_F(CommandServerTest, ALineLeftUnfinishedTooLongDropsTheConnection)
{
    server->setPartialLineMs(300);
    ASSERT_TRUE(server->ServerStart());
    auto silent = connectClient();
    auto dribbling = connectClient();
    Dribbler d(*dribbling);
    EXPECT_TRUE(closedByServer(*dribbling));
    EXPECT_EQ(ask(*silent, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234"); // nothing unfinished: it stays
}

TEST_F(CommandServerTest, IdleTimeComesFromTheServerSection)
{
    PlcmSettings s;
    s.tcpIdleSeconds = 7;
    server->applySettings(s);
    EXPECT_EQ(server->idleTimeoutMs(), 7000);
    EXPECT_EQ(server->partialLineMs(), kPartialLineMs);
}

TEST_F(CommandServerTest, ProcessListShowsClientsOnceAndTheFirstToLeaveRemovesIt)
{
    ASSERT_TRUE(server->ServerStart());
    const QString entry = QStringLiteral("клиент: 127.0.0.1");
    auto a = connectClient();
    auto b = connectClient();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->processes().contains(entry); }, kWaitMs));
    EXPECT_EQ(server->processes().count(entry), 1);
    a->write("QUIT\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server->processes().contains(entry); }, kWaitMs));
    EXPECT_EQ(ask(*b, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

TEST_F(CommandServerTest, TestButtonsReachTheInterpreterAndTheLastClient)
{
    log.setEnabled(true);
    ASSERT_TRUE(server->ServerStart());
    EXPECT_EQ(server->testRequest(QStringLiteral("TIME")).size(), 8);
    EXPECT_TRUE(log.lines().last().startsWith(QStringLiteral("Res: ")));
    EXPECT_FALSE(server->sendToLastClient());
    auto c = connectClient();
    EXPECT_TRUE(server->sendToLastClient());
    EXPECT_EQ(readLine(*c), "Out");
}

TEST_F(CommandServerTest, StartAndStopReportTheirTexts)
{
    ASSERT_TRUE(server->ServerStart());
    EXPECT_TRUE(server->ServerOpOK());
    EXPECT_EQ(server->statusText(), QStringLiteral("Сервер запущен"));
    EXPECT_TRUE(server->processes().contains(QStringLiteral("Сервер активен")));
    EXPECT_TRUE(server->processes().contains(QStringLiteral("Сервер связан с IP - 127.0.0.1 порт - ") +
                                             server->portText()));
    auto c = connectClient();
    server->stopAndReport();
    EXPECT_FALSE(server->isActive());
    EXPECT_EQ(server->statusText(), QStringLiteral("Сервер остановлен"));
    EXPECT_TRUE(c->state() == QAbstractSocket::UnconnectedState || c->waitForDisconnected(kWaitMs));
    EXPECT_EQ(server->connectionCount(), 0);

    server->setConnectEnabled(false);
    server->clearProcesses();
    server->startAndReport(); // the server switch is off: nothing happens
    EXPECT_FALSE(server->isActive());
    EXPECT_TRUE(server->processes().isEmpty());
}

TEST_F(CommandServerTest, BadSettingsRefuseToStart)
{
    struct Bad {
        const char *port;
        const char *address;
    };
    for (const Bad &b : {Bad{"0", "127.0.0.1"}, Bad{"abc", "127.0.0.1"}, Bad{"70000", "127.0.0.1"},
                         Bad{"40000", "not-an-address"}}) {
        server->clearProcesses();
        server->setPortText(QString::fromLatin1(b.port));
        server->setAddress(QString::fromLatin1(b.address));
        server->startAndReport();
        EXPECT_FALSE(server->isActive()) << b.port;
        EXPECT_FALSE(server->ServerOpOK());
        EXPECT_EQ(server->ServerErrors().size(), 1) << b.port;
        EXPECT_TRUE(server->processes().contains(QStringLiteral("Сервер не может быть запущен")));
        EXPECT_TRUE(server->processes().last().startsWith(QStringLiteral("Ошибка запуска сервера"))) << b.port;
    }
    server->stopAndReport();
    EXPECT_EQ(server->processes().last(), QStringLiteral("Сервер занят, остановка невозможна!"));

    // A port in use.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    server->setAddress(QStringLiteral("127.0.0.1"));
    server->setPortText(QString::number(other.serverPort()));
    EXPECT_FALSE(server->ServerStart());
}

TEST_F(CommandServerTest, SettingsComeFromTheServerSection)
{
    PlcmSettings s;
    s.tcpConnectEnable = true;
    s.tcpPort = QStringLiteral("20108");
    s.tcpIp = QStringLiteral("127.0.0.2");
    s.tcpMaxConnections = 3;
    s.clientsRead = true;
    s.clients = {{QStringLiteral("REMOTE"), true}};
    CommandServer a(translator);
    a.applySettings(s);
    EXPECT_TRUE(a.connectEnabled());
    EXPECT_EQ(a.portText(), QStringLiteral("20108"));
    EXPECT_EQ(a.address(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(a.maxConnections(), 3);
    EXPECT_EQ(clients.firstName(), QStringLiteral("REMOTE"));

    // No client keys: the list stays as it is.
    CommandServer b(translator);
    b.applySettings(PlcmSettings{});
    EXPECT_FALSE(b.connectEnabled());
    EXPECT_EQ(b.portText(), QStringLiteral("0"));
    EXPECT_EQ(b.address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(b.maxConnections(), kTcpMaxConnections);
    EXPECT_EQ(clients.firstName(), QStringLiteral("REMOTE"));
}

TEST_F(CommandServerTest, ListcomWaitsForTheGuiThreadAndStopNeverDeadlocks)
{
    QByteArrayList queued;
    translator.setHooks({[&](const QByteArray &line) {
                             queued.append(line);
                             return QueueOffer::Queued;
                         },
                         {}});
    ASSERT_TRUE(server->ServerStart());
    auto c = connectClient();
    EXPECT_EQ(ask(*c, "U1 LISTCOM = CALL WR 01 ;"), "LSCM"); // the event loop runs while we wait
    EXPECT_EQ(queued, QByteArrayList{"CALL WR 01 ;"});

    // Now the GUI thread does not run its loop: the connection blocks waiting for it, and the stop must not.
    c->write("U1 LISTCOM = CALL WR 02 ;\r\n");
    c->flush();
    c->waitForBytesWritten(kWaitMs);
    QDeadlineTimer deadline(kWaitMs);
    while (server->waitingForGui() == 0 && !deadline.hasExpired())
        std::this_thread::yield();
    ASSERT_EQ(server->waitingForGui(), 1);
    EXPECT_TRUE(server->ServerStop());
    QCoreApplication::processEvents();
    EXPECT_EQ(queued.size(), 1); // the pending line was dropped with its connection
    EXPECT_EQ(c->bytesAvailable() > 0 ? c->readLine() : QByteArray(), QByteArray());
}

TEST_F(CommandServerTest, FailureWhileAnsweringEndsThatConnectionOnlyAndIsReported)
{
    test::ReportedExceptions reported;
    log.setEnabled(true);
    translator.setHooks({[](const QByteArray &) -> QueueOffer { throw RangeError(); }, {}});
    ASSERT_TRUE(server->ServerStart());
    auto failing = connectClient();
    auto other = connectClient();
    failing->write("U1 LISTCOM = CALL WR 01 ;\r\n"); // the queue's hook runs on this thread: keep its loop going
    EXPECT_TRUE(QTest::qWaitFor([&] { return failing->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.lines().isEmpty(); }, kWaitMs));
    EXPECT_EQ(reported.lines(), QStringList{QStringLiteral("scada::CommandServer> ERangeError : Range check error")});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Err: ERangeError : Range check error")));
    EXPECT_EQ(ask(*other, "U1 DUMPRD 0 0 1"), "DMRD_0000000000011234");
}

TEST_F(CommandServerTest, DefaultSiteSettingsAdmitTheirTickedMonitor)
{
    PlcmSettings s;
    ASSERT_TRUE(ReadPlcmIni(test::sourcePath(QStringLiteral("site/System/INI/PLCM.ini")), s).found);
    clients.clear();
    server->applySettings(s);
    EXPECT_TRUE(server->connectEnabled());
    server->setPortText(QString::number(freePort())); // the site's own port may be taken on a test machine
    server->autoStart();
    ASSERT_TRUE(server->isActive());
    auto c = connectClient();
    EXPECT_EQ(ask(*c, "MONITOR1.DumpRd 0 0 1"), "DMRD_0000000000011234");
    EXPECT_EQ(ask(*c, "MONITOR2.DumpRd 0 0 1"), "NOCOMAND"); // listed, not ticked
}

} // namespace
