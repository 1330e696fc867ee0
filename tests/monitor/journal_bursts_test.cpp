// Bursts of accepted remote actions in the operator journal: LISTCOM lines from four command-server clients at once
// and writes from Modbus clients, all within one second, over real loopback sockets to the real servers, drained
// by the journal's one-second tick and read back from its file. Every accepted action has its row with its value
// (every value of a multiple write), in the order its client sent it, under the client's name, never the local
// operator's; only a real repeat (the same values again, in the same second, from the same client to the same
// target) is one row.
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
using scada::test::kHangMs;

constexpr int kBurstWaitMs = kHangMs; // a bound against a hang, not a measure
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
        OperatorName = QStringLiteral("Администратор"); // logged in here while the remote clients act
    }

    // The rows of the journal after the tick drained them, and how many of them its file gave back.
    struct Drained {
        std::map<QString, QStringList> values;   // message -> values, oldest first
        std::map<QString, QStringList> operators; // message -> the operator column of its rows
        int rows = 0;
        int rowsInFile = 0;
    };
    Drained drained()
    {
        const QString file = dir.filePath(QStringLiteral("LstOp_%1.lst").arg(++journals));
        OperJournal j(file);
        j.tickSyn();
        EXPECT_TRUE(j.save());
        Drained d;
        const std::vector<ListRow> &items = j.ListViewOperator().items();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            d.values[it->SubItems.value(4)] << it->SubItems.value(2);
            if (!d.operators[it->SubItems.value(4)].contains(it->SubItems.value(3)))
                d.operators[it->SubItems.value(4)] << it->SubItems.value(3);
        }
        d.rows = j.ListViewOperator().count();
        OperJournal back(file);
        back.load();
        d.rowsInFile = back.ListViewOperator().count();
        EXPECT_EQ(back.ListViewOperator().items(), j.numberedRows());
        return d;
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

        const Drained d = drained();
        EXPECT_EQ(d.rows, kClients * c.rowsPerClient) << c.what;
        EXPECT_EQ(d.rowsInFile, d.rows) << c.what;
        ASSERT_EQ(d.values.size(), static_cast<size_t>(kClients)) << c.what << ": one message per connection";
        for (const auto &[message, values] : d.values) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("Команда клиента U"))) << message.toStdString();
            // The client's lines, in the order it sent them, under its own name.
            const int client = message.mid(17, 1).toInt();
            QStringList sent;
            for (int i = 0; i < c.rowsPerClient; ++i)
                sent << fromCp1251(c.line(client, i));
            EXPECT_EQ(values, sent) << c.what << " " << message.toStdString();
            EXPECT_EQ(d.operators.at(message), QStringList{QStringLiteral("U%1").arg(client)}) << c.what;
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
    // Registers at protocol addresses 2..5, coils at 19..21.
    entry("Set_T1", "[0]410", "3");
    entry("Set_T2", "[0]411", "4");
    entry("Set_T3", "[0]412", "5");
    entry("Set_T4", "[0]413", "6");
    entry("Cmd_1", "[0]420.00", "20");
    entry("Cmd_2", "[0]420.01", "21");
    entry("Cmd_3", "[0]420.02", "22");
    ASSERT_TRUE(SaveListViewLVF(map, dir.filePath(QStringLiteral("TubPNU.sdb"))));
    MdbService service;
    service.setListenAddress(QStringLiteral("127.0.0.1"));
    MdbSettings s;
    s.ConnectEnable = true;
    s.CheckWrieReg = true;
    s.Port = QString::number(burstFreePort());
    service.applySettings(s);
    service.LoadMdbMap(dir.path());
    ASSERT_TRUE(service.startServer());

    // Each client makes its writes in order: a function, a protocol address and the values it writes there.
    struct Write {
        int function;
        int address;
        std::vector<uint16_t> values;
    };
    using Writes = std::vector<Write>;
    auto serial = [](int n, const std::function<Write(int)> &f) {
        Writes w;
        for (int i = 0; i < n; ++i)
            w.push_back(f(i));
        return w;
    };
    auto reg = [](int address, int value) { return Write{6, address, {static_cast<uint16_t>(value)}}; };
    struct Case {
        const char *what;
        std::vector<Writes> clients;
        int rows;
    } cases[] = {
        {"200 distinct values from one client", {serial(200, [&](int i) { return reg(2, i); })}, 200},
        {"equal values from four clients", std::vector<Writes>(kClients, serial(50, [&](int i) { return reg(2, i); })),
         200},
        {"equal values to two registers", {serial(200, [&](int i) { return reg(2 + i % 2, i / 2); })}, 200},
        {"values going back and forth", {serial(200, [&](int i) { return reg(2, i % 2); })}, 200},
        {"one value repeated", {serial(200, [&](int) { return reg(2, 7); })}, 1},
        // Multiple writes that begin alike: each row holds every value it wrote, and a later write going back to
        // the first values is a change of its own.
        {"function 16: [5,6,7], [5,8,9], [5,6,7]", {{{16, 3, {5, 6, 7}}, {16, 3, {5, 8, 9}}, {16, 3, {5, 6, 7}}}}, 3},
        {"function 15: [1,0,1], [1,1,0], [1,0,1]", {{{15, 19, {1, 0, 1}}, {15, 19, {1, 1, 0}}, {15, 19, {1, 0, 1}}}}, 3},
        {"function 16 repeated", {{{16, 3, {5, 6, 7}}, {16, 3, {5, 6, 7}}}}, 1},
        {"function 5: on, off, on", {{{5, 19, {1}}, {5, 19, {0}}, {5, 19, {1}}}}, 3},
    };
    auto send = [](modbus_t *m, const Write &w) {
        const int n = static_cast<int>(w.values.size());
        switch (w.function) {
        case 5:
            return modbus_write_bit(m, w.address, w.values[0]) == 1;
        case 6:
            return modbus_write_register(m, w.address, w.values[0]) == 1;
        case 15: {
            std::vector<uint8_t> bits(w.values.begin(), w.values.end());
            return modbus_write_bits(m, w.address, n, bits.data()) == n;
        }
        default:
            return modbus_write_registers(m, w.address, n, w.values.data()) == n;
        }
    };
    auto valuesText = [](const Write &w) {
        QStringList t;
        for (uint16_t v : w.values)
            t << QString::number(v);
        return t.join(QStringLiteral(", "));
    };
    const int port = s.Port.toInt();
    for (const Case &c : cases) {
        std::vector<int> acknowledged(c.clients.size());
        std::vector<std::function<void()>> runs;
        for (size_t k = 0; k < c.clients.size(); ++k)
            runs.push_back([&, k] {
                modbus_t *m = modbus_new_tcp("127.0.0.1", port);
                if (modbus_connect(m) == 0) {
                    for (const Write &w : c.clients[k])
                        acknowledged[k] += send(m, w);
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
        const Drained d = drained();
        EXPECT_EQ(d.rows, c.rows) << c.what << " (" << writes << " writes acknowledged)";
        EXPECT_EQ(d.rowsInFile, d.rows) << c.what;
        // A connection's writes to a target are journaled in the order they were sent; a write only merges with
        // the one before it when it writes the same values again in the same second.
        for (const auto &[message, values] : d.values) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("функция (\\d+), регистр (\\d+) \\((\\d+) шт")).match(message);
            ASSERT_TRUE(m.hasMatch()) << message.toStdString();
            QStringList sent;
            for (const Write &w : c.clients.front())
                if (w.function == m.captured(1).toInt() && w.address + 1 == m.captured(2).toInt()
                    && static_cast<int>(w.values.size()) == m.captured(3).toInt()
                    && (sent.isEmpty() || sent.last() != valuesText(w)))
                    sent << valuesText(w);
            EXPECT_EQ(values, sent) << c.what << " " << message.toStdString();
            // The master that wrote, not the operator logged in here.
            EXPECT_EQ(d.operators.at(message), QStringList{QStringLiteral("Modbus/TCP 127.0.0.1")}) << c.what;
        }
    }
    service.stopServer();
}

} // namespace
} // namespace scada::test
