// Bursts of accepted remote actions in the operator journal: LISTCOM lines from four command-server clients at once
// and writes from Modbus clients, all within one second, over real loopback sockets to the real servers, drained
// by the journal's one-second tick and read back from its file. Every accepted action has its row with its value,
// in the order its client sent it; only a real repeat (the same value again, in the same second, from the same
// client to the same target) is one row.
#include "monitor/journal/OperJournal.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/UniqueFd.h"
#include "plc/modbus/MdbService.h"
#include "plc/server/ClientList.h"
#include "plc/server/CommandServer.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "support/TestSupport.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <map>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace scada::test {
namespace {

constexpr int kBurstWaitMs = 20000; // a bound against a hang, not a measure
constexpr int kClients = 4;

quint16 burstFreePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Runs each client on a thread of its own while this (the GUI) thread turns its event loop, which the servers
// hand their journal entries to.
void runClientsAtOnce(const std::vector<std::function<void()>> &clients)
{
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (const auto &c : clients)
        threads.emplace_back([&done, c] {
            c();
            ++done;
        });
    QElapsedTimer t;
    t.start();
    while (done < static_cast<int>(clients.size()) && t.elapsed() < kBurstWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (std::thread &th : threads)
        th.join();
    // The last writes' entries are still on their way to this thread.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A command-server client on a blocking socket: the greeting, then each line and its answer.
QList<QByteArray> commandClient(quint16 port, const QList<QByteArray> &lines)
{
    QList<QByteArray> replies;
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    timeval tv{kBurstWaitMs / 1000, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
        return replies;
    QByteArray pending;
    auto readLine = [&]() -> QByteArray {
        while (!pending.contains('\n')) {
            char buf[512];
            const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
            if (n <= 0)
                return "<no line>";
            pending.append(buf, n);
        }
        const qsizetype end = pending.indexOf('\n');
        QByteArray l = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        return l;
    };
    readLine(); // the greeting
    for (const QByteArray &l : lines) {
        const QByteArray out = l + "\r\n";
        if (::send(fd.get(), out.constData(), static_cast<size_t>(out.size()), MSG_NOSIGNAL) != out.size())
            break;
        replies << readLine();
    }
    return replies;
}

class JournalBurstTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        for (int c = 1; c <= kClients; ++c)
            clients.append(QStringLiteral("U%1").arg(c), true);
    }

    // The rows of the journal as (message, values oldest first), after the tick drained them; the same read back
    // from the journal file.
    std::map<QString, QStringList> drained(int *rows, int *rowsInFile)
    {
        const QString file = dir.filePath(QStringLiteral("LstOp_%1.lst").arg(++journals));
        OperJournal j(file);
        j.tickSyn();
        EXPECT_TRUE(j.save());
        std::map<QString, QStringList> byMessage;
        const std::vector<ListRow> &items = j.ListViewOperator.items();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            byMessage[it->SubItems.value(4)] << it->SubItems.value(2);
        *rows = j.ListViewOperator.count();
        OperJournal back(file);
        back.load();
        *rowsInFile = back.ListViewOperator.count();
        EXPECT_EQ(back.ListViewOperator.items(), j.numberedRows());
        return byMessage;
    }

    QTemporaryDir dir;
    int journals = 0;
    FakeClock clock{QDateTime(QDate(2024, 5, 7), QTime(9, 3, 0))}; // every action falls in one second
    ClockScope scope{clock};
    ClientList clients;
    ServerLog log;
};

TEST_F(JournalBurstTest, ListcomLinesFromFourClientsAtOnceEachHaveTheirRow)
{
    Translator translator(clients, log);
    int queued = 0;
    translator.setHooks({[&](const QByteArray &) {
                             ++queued;
                             return QueueOffer::Queued;
                         },
                         {}});
    CommandServer server(translator);
    server.setAddress(QStringLiteral("127.0.0.1"));
    server.setPortText(QString::number(burstFreePort()));
    server.setConnectEnabled(true);
    ASSERT_TRUE(server.ServerStart());
    const quint16 port = server.listeningPort();

    constexpr int kLines = 15;
    struct Case {
        const char *what;
        std::function<QByteArray(int client, int i)> line;
        int rowsPerClient;
    } cases[] = {
        {"distinct lines", [](int c, int i) { return "CALL WR " + QByteArray::number(c) + ' ' + QByteArray::number(i) + " ;"; },
         kLines},
        {"the same lines from every client", [](int, int i) { return "CALL WR 0 " + QByteArray::number(i) + " ;"; }, kLines},
        {"one line repeated", [](int, int) { return QByteArray("CALL WR 01 ;"); }, 1},
    };
    for (const Case &c : cases) {
        queued = 0;
        std::vector<QList<QByteArray>> replies(kClients);
        std::vector<std::function<void()>> runs;
        for (int k = 0; k < kClients; ++k)
            runs.push_back([&, k] {
                QList<QByteArray> lines;
                for (int i = 0; i < kLines; ++i)
                    lines << "U" + QByteArray::number(k + 1) + " LISTCOM = " + c.line(k + 1, i);
                replies[static_cast<size_t>(k)] = commandClient(port, lines);
            });
        runClientsAtOnce(runs);
        for (int k = 0; k < kClients; ++k)
            EXPECT_EQ(replies[static_cast<size_t>(k)], QList<QByteArray>(kLines, "LSCM")) << c.what << " client " << k;
        ASSERT_EQ(queued, kClients * kLines) << c.what;

        int rows = 0, inFile = 0;
        const std::map<QString, QStringList> byMessage = drained(&rows, &inFile);
        EXPECT_EQ(rows, kClients * c.rowsPerClient) << c.what;
        EXPECT_EQ(inFile, rows) << c.what;
        ASSERT_EQ(byMessage.size(), static_cast<size_t>(kClients)) << c.what << ": one message per connection";
        for (const auto &[message, values] : byMessage) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("Команда клиента U"))) << message.toStdString();
            // The client's lines, in the order it sent them.
            const int client = message.mid(17, 1).toInt();
            QStringList sent;
            for (int i = 0; i < c.rowsPerClient; ++i)
                sent << fromCp1251(c.line(client, i));
            EXPECT_EQ(values, sent) << c.what << " " << message.toStdString();
        }
    }
    EXPECT_TRUE(server.ServerStop());
}

TEST_F(JournalBurstTest, ModbusWritesEachHaveTheirRow)
{
    ListModel map;
    auto entry = [&](const char *name, const char *addr, const char *pnu) {
        ListRow r;
        r.Caption = QString::fromLatin1(name);
        r.SubItems = QStringList{QString(), QString::fromLatin1(addr), QString::fromLatin1(pnu), "W", "", "", "", "",
                                 "", "", ""};
        map.add(r);
    };
    entry("Set_T1", "[0]410", "3");
    entry("Set_T2", "[0]411", "4");
    ASSERT_TRUE(SaveListViewLVF(map, dir.filePath(QStringLiteral("TubPNU.sdb"))));
    MdbService service;
    service.ListenAddress = QStringLiteral("127.0.0.1");
    MdbSettings s;
    s.ConnectEnable = true;
    s.CheckWrieReg = true;
    s.Port = QString::number(burstFreePort());
    service.applySettings(s);
    service.LoadMdbMap(dir.path());
    ASSERT_TRUE(service.startServer());

    // Each client writes its (register, value) pairs in order.
    using Writes = std::vector<std::pair<int, int>>;
    auto serial = [](int n, const std::function<std::pair<int, int>(int)> &f) {
        Writes w;
        for (int i = 0; i < n; ++i)
            w.push_back(f(i));
        return w;
    };
    struct Case {
        const char *what;
        std::vector<Writes> clients;
        int rows;
    } cases[] = {
        {"200 distinct values from one client", {serial(200, [](int i) { return std::pair{2, i}; })}, 200},
        {"equal values from four clients",
         std::vector<Writes>(kClients, serial(50, [](int i) { return std::pair{2, i}; })), 200},
        {"equal values to two registers", {serial(200, [](int i) { return std::pair{2 + i % 2, i / 2}; })}, 200},
        {"values going back and forth", {serial(200, [](int i) { return std::pair{2, i % 2}; })}, 200},
        {"one value repeated", {serial(200, [](int) { return std::pair{2, 7}; })}, 1},
    };
    const int port = s.Port.toInt();
    for (const Case &c : cases) {
        std::vector<int> acknowledged(c.clients.size());
        std::vector<std::function<void()>> runs;
        for (size_t k = 0; k < c.clients.size(); ++k)
            runs.push_back([&, k] {
                modbus_t *m = modbus_new_tcp("127.0.0.1", port);
                if (modbus_connect(m) == 0) {
                    for (const auto &[reg, value] : c.clients[k])
                        acknowledged[k] += modbus_write_register(m, reg, static_cast<uint16_t>(value)) == 1;
                    modbus_close(m);
                }
                modbus_free(m);
            });
        runClientsAtOnce(runs);
        int writes = 0;
        for (size_t k = 0; k < c.clients.size(); ++k) {
            EXPECT_EQ(acknowledged[k], static_cast<int>(c.clients[k].size())) << c.what;
            writes += acknowledged[k];
        }
        int rows = 0, inFile = 0;
        const std::map<QString, QStringList> byMessage = drained(&rows, &inFile);
        EXPECT_EQ(rows, c.rows) << c.what << " (" << writes << " writes acknowledged)";
        EXPECT_EQ(inFile, rows) << c.what;
        // A connection's writes to a register are journaled in the order they were sent; a write only merges with
        // the one before it when it writes the same value again in the same second.
        for (const auto &[message, values] : byMessage) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("регистр (\\d+) ")).match(message);
            ASSERT_TRUE(m.hasMatch()) << message.toStdString();
            const int reg = m.captured(1).toInt() - 1;
            QStringList sent;
            for (const auto &[r, v] : c.clients.front())
                if (r == reg && (sent.isEmpty() || sent.last() != QString::number(v)))
                    sent << QString::number(v);
            EXPECT_EQ(values, sent) << c.what << " " << message.toStdString();
        }
    }
    service.stopServer();
}

} // namespace
} // namespace scada::test
