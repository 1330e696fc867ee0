// Both servers when their port is held at the start by another program (a test socket here): each says the failure
// once, tries again every few seconds of its clock (a fake one, moved by the test) until the port is free, says when
// it listens and then serves; a port that can never be listened on (0) is refused for good, and a stop ends the
// tries. Real sockets on loopback.
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "plc/modbus/MdbService.h"
#include "plc/server/ClientList.h"
#include "plc/server/CommandServer.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "support/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <memory>

using namespace scada;
using scada::test::kHangMs;

namespace {

// One server as the test drives it.
struct ListeningServer {
    const char *name;
    int retryMs;
    std::function<bool(const QString &port)> start;
    std::function<void()> tick; // the status tick
    std::function<bool()> pending;
    std::function<quint16()> port; // listened on, 0 when not
    std::function<void()> stop;
    QStringList notes; // what it said of its listening
};

std::unique_ptr<ListeningServer> commandServer(CommandServer &s)
{
    auto l = std::make_unique<ListeningServer>();
    l->name = "command server";
    l->retryMs = kListenRetryMs;
    s.setAddress(QStringLiteral("127.0.0.1"));
    s.setConnectEnabled(true);
    l->start = [&s](const QString &port) {
        s.setPortText(port);
        return s.ServerStart();
    };
    l->tick = [&s] { s.tickListen(); };
    l->pending = [&s] { return s.listenPending(); };
    l->port = [&s] { return s.listeningPort(); };
    l->stop = [&s] { s.ServerStop(); };
    QObject::connect(&s, &CommandServer::listenNote, [n = &l->notes](const QString &line) { *n << line; });
    return l;
}

std::unique_ptr<ListeningServer> modbusServer(MdbService &s)
{
    auto l = std::make_unique<ListeningServer>();
    l->name = "Modbus server";
    l->retryMs = MdbService::kListenRetryMs;
    s.setListenAddress(QStringLiteral("127.0.0.1"));
    l->start = [&s](const QString &port) {
        s.setPort(port);
        return s.startServer();
    };
    l->tick = [&s] { s.tickPending(); };
    l->pending = [&s] { return s.listenPending(); };
    l->port = [&s] { return s.listeningPort(); };
    l->stop = [&s] { s.stopServer(); };
    QObject::connect(&s, &MdbService::listenSaid, [n = &l->notes](const QString &line) { *n << line; });
    return l;
}

// A port held by another listener, the way another program holds it.
struct HeldPort {
    QTcpServer socket;
    HeldPort() { EXPECT_TRUE(socket.listen(QHostAddress::LocalHost, 0)); }
    QString text() const { return QString::number(socket.serverPort()); }
};

bool accepts(quint16 port)
{
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, port);
    return c.waitForConnected(kHangMs);
}

enum class Row { PortFree, HeldThenFreed, HeldThenStopped, PortZero };

void runRow(ListeningServer &l, Row row, FakeClock &clock)
{
    SCOPED_TRACE(l.name);
    HeldPort held;
    const QString port = row == Row::PortZero ? QStringLiteral("0") : held.text();
    if (row == Row::PortFree)
        held.socket.close();

    const bool started = l.start(port);
    if (row == Row::PortFree) {
        EXPECT_TRUE(started);
        ASSERT_EQ(l.notes.size(), 1) << l.notes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(l.notes[0].contains(QStringLiteral("слушает")) && l.notes[0].contains(port));
        EXPECT_FALSE(l.pending());
        EXPECT_TRUE(accepts(l.port()));
        return;
    }
    EXPECT_FALSE(started);
    EXPECT_EQ(l.port(), 0);
    if (row == Row::PortZero) {
        EXPECT_FALSE(l.pending()) << "port 0 is refused for good";
        clock.advanceMs(10 * l.retryMs);
        l.tick();
        EXPECT_EQ(l.port(), 0);
        EXPECT_TRUE(l.notes.isEmpty());
        return;
    }
    // The failure is said once, naming the port.
    ASSERT_EQ(l.notes.size(), 1);
    EXPECT_TRUE(l.notes[0].contains(port) && l.notes[0].contains(QStringLiteral("не открыт"))) << l.notes[0].toStdString();
    EXPECT_TRUE(l.pending());
    // Each try while the port is held fails as the first did, and says nothing more.
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(l.retryMs);
        l.tick();
        EXPECT_EQ(l.port(), 0);
    }
    EXPECT_EQ(l.notes.size(), 1) << l.notes.join(QLatin1Char('|')).toStdString();
    held.socket.close();
    if (row == Row::HeldThenStopped) {
        l.stop();
        EXPECT_FALSE(l.pending());
        clock.advanceMs(l.retryMs);
        l.tick();
        EXPECT_EQ(l.port(), 0) << "a stop ends the tries";
        return;
    }
    // Free now: the next try, not earlier, takes it.
    clock.advanceMs(l.retryMs - 1);
    l.tick();
    EXPECT_EQ(l.port(), 0);
    clock.advanceMs(1);
    l.tick();
    ASSERT_EQ(l.port(), port.toUInt());
    EXPECT_FALSE(l.pending());
    ASSERT_EQ(l.notes.size(), 2);
    EXPECT_TRUE(l.notes[1].contains(QStringLiteral("слушает")) && l.notes[1].contains(port)) << l.notes[1].toStdString();
    EXPECT_TRUE(accepts(l.port()));
}

class ServerListenTest : public test::GlobalsFixture {
protected:
    FakeClock clock;
};

TEST_F(ServerListenTest, AServerWhosePortIsHeldAtTheStartListensOnceItFrees)
{
    const ClockScope scope(clock);
    for (Row row : {Row::PortFree, Row::HeldThenFreed, Row::HeldThenStopped, Row::PortZero}) {
        SCOPED_TRACE(static_cast<int>(row));
        {
            ClientList clients;
            ServerLog log;
            Translator translator(clients, log);
            CommandServer server(translator);
            auto l = commandServer(server);
            runRow(*l, row, clock);
        }
        {
            MdbService service;
            auto l = modbusServer(service);
            runRow(*l, row, clock);
            service.stopServer();
        }
    }
}

} // namespace
