// The Modbus TCP server over real loopback sockets: a libmodbus client for the normal road, a raw socket for
// frames that misbehave on purpose.
#include "platform/Errors.h"
#include "plc/modbus/MdbCore.h"
#include "plc/modbus/MdbServer.h"
#include "support/TestSupport.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QTest>
#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <modbus.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace scada;

using namespace scada::test;

namespace {

// Every wait here shares the suite's hang limit, so a server that stops answering fails the test
// instead of blocking it.
constexpr int kMdbWaitMs = kHangMs;

// Checks pred every millisecond and returns true as soon as it holds, or false once ms has passed
// without it holding.
template <typename Pred> bool pollUntil(Pred pred, int ms = kMdbWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Counts the entries of /proc/self/fd, the Linux view of this process's open descriptors; only the
// difference between two counts is used.
int openFds() { return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }

// Spaces only group the hex text for reading, as in "03 0000 0001"; they are removed before
// decoding.
QByteArray fromHex(const char *h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

// A client that sends whatever it is given.
class RawClient {
public:
    // A failed connect is recorded in connected_ rather than reported by throwing, and the tests
    // check it where it matters.
    explicit RawClient(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
        const int yes = 1;
        // TCP_NODELAY sends each write without waiting to merge it with the next, which the
        // byte-by-byte test needs to put each byte in its own segment.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }

    // Loops because one send may take only part of the buffer; MSG_NOSIGNAL turns a write to a
    // closed peer into a failed return instead of SIGPIPE, which would end the test process.
    bool send(const QByteArray &b)
    {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::send(fd_, b.constData() + done, static_cast<size_t>(b.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Exactly n bytes, or what came before the peer closed or the time ran out.
    QByteArray recv(int n, int ms = kMdbWaitMs)
    {
        QByteArray out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < n) {
            // The remaining time is recomputed each round, so the whole call, not each read, is
            // bound by ms.
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  end - std::chrono::steady_clock::now())
                                                  .count());
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0)
                break;
            char buf[512];
            // Asks for at most the bytes still missing, so a read never takes bytes of a following
            // reply off the socket.
            const ssize_t got = ::recv(fd_, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(n - out.size())), 0);
            // Zero means the peer closed in order and a negative value an error such as a reset;
            // both mark the connection closed.
            if (got <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, got);
        }
        return out;
    }
    // One reply: the MBAP header and what its length announces.
    QByteArray reply()
    {
        QByteArray h = recv(7);
        if (h.size() < 7)
            return h;
        // The MBAP header is transaction id, protocol id and length, two bytes each, then the unit
        // id; the length counts the unit id and the PDU, so len - 1 bytes follow. For the reply 03
        // 02 03E8 the length is 5 and 4 more bytes are read.
        const int len = (uint8_t(h[4]) << 8) | uint8_t(h[5]);
        return h + recv(len - 1);
    }
    bool closedByPeer(int ms = kMdbWaitMs)
    {
        // Drains up to a megabyte until the peer closes or ms runs out; only a close sets the
        // result, so a server that keeps the connection open but silent gives false.
        recv(1 << 20, ms);
        return closed_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

QByteArray frame(uint16_t tid, uint8_t unit, const QByteArray &pdu, int protocol = 0, int length = -1)
{
    QByteArray f;
    // Left at -1, the length is the PDU size plus one for the unit id: 6 for 03 0000 0001. Passing
    // protocol or length lets a test forge headers that disagree with the bytes.
    const int len = length >= 0 ? length : static_cast<int>(pdu.size()) + 1;
    f.append(char(tid >> 8)).append(char(tid & 0xFF));
    f.append(char(protocol >> 8)).append(char(protocol & 0xFF));
    f.append(char(len >> 8)).append(char(len & 0xFF));
    f.append(char(unit));
    return f + pdu;
}

struct ModbusClient {
    modbus_t *ctx;
    explicit ModbusClient(uint16_t port) : ctx(modbus_new_tcp("127.0.0.1", port))
    {
        // libmodbus calls give up after five seconds without a response.
        modbus_set_response_timeout(ctx, 5, 0);
    }
    ~ModbusClient()
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }
    bool connect() { return modbus_connect(ctx) == 0; }
};

class MdbSocketTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ListModel list;
        // Registers 1 to 125 map to writable words 100 to 224 of station 0, and word 100 + i holds
        // 1000 + i. Clients address register n as n - 1, so address 0 reads 1000 and address 3
        // lands in word 103.
        for (int i = 0; i < 125; ++i) {
            ListRow r;
            r.SubItems = QStringList{QString(), QStringLiteral("[0]%1").arg(100 + i), QString::number(1 + i), "W"};
            list.add(r);
            SetImageWord(0, 100 + i, static_cast<uint16_t>(1000 + i));
        }
        ListRow bit;
        // Register 501 is bit 2 of station 1 word 5, so client address 500 sets 0x0004 there;
        // register 601 below is read-only.
        bit.SubItems = QStringList{QString(), QStringLiteral("[1]5.02"), QStringLiteral("501"), "W"};
        list.add(bit);
        ListRow ro;
        ro.SubItems = QStringList{QString(), QStringLiteral("[1]6"), QStringLiteral("601"), ""};
        list.add(ro);
        core.setMap(BuildMdbMap(list));
        // Client writes are refused unless enabled; the first test turns this off to check the
        // refusal.
        core.setWritesEnabled(true);
        QString err;
        // Port 0 lets the system choose a free port, which port() then reports, so no fixed port
        // has to be free.
        ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &err)) << err.toStdString();
        port = server.port();
    }
    void TearDown() override
    {
        server.stop();
        GlobalsFixture::TearDown();
    }
    // A fresh connection is still served.
    void expectServed()
    {
        // Addresses 0 and 1 must still hold 1000 and 1001, so a test calling this must not have
        // written them.
        ModbusClient c(port);
        ASSERT_TRUE(c.connect());
        uint16_t v[2] = {};
        ASSERT_EQ(modbus_read_registers(c.ctx, 0, 2, v), 2) << modbus_strerror(errno);
        EXPECT_EQ(v[0], 1000);
        EXPECT_EQ(v[1], 1001);
    }

    MdbCore core;
    MdbServer server{core};
    uint16_t port = 0;
};

TEST_F(MdbSocketTest, ReadsWritesAndExceptionsThroughLibmodbus)
{
    ModbusClient c(port);
    ASSERT_TRUE(c.connect());
    uint16_t regs[125] = {};
    // 125 registers is the most one read may ask for; function 4 reads the same map, so input
    // address 10 gives 1010.
    ASSERT_EQ(modbus_read_registers(c.ctx, 0, 125, regs), 125);
    EXPECT_EQ(regs[0], 1000);
    EXPECT_EQ(regs[124], 1124);
    ASSERT_EQ(modbus_read_input_registers(c.ctx, 10, 1, regs), 1);
    EXPECT_EQ(regs[0], 1010);

    EXPECT_EQ(modbus_write_register(c.ctx, 3, 0xBEEF), 1);
    EXPECT_EQ(ImageWord(0, 103), 0xBEEF);
    const uint16_t many[3] = {1, 2, 3};
    // Addresses 0..2 are words 100..102, so word 102 ends up with the last value, 3.
    EXPECT_EQ(modbus_write_registers(c.ctx, 0, 3, many), 3);
    EXPECT_EQ(ImageWord(0, 102), 3);

    EXPECT_EQ(modbus_write_bit(c.ctx, 500, 1), 1);
    EXPECT_EQ(ImageWord(1, 5), 0x0004);
    uint8_t bits[3] = {};
    // Address 499 (register 500) has no map entry and reads as 0; address 500 is the bit just set.
    ASSERT_EQ(modbus_read_bits(c.ctx, 499, 3, bits), 3);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 1);
    const uint8_t off[1] = {0};
    EXPECT_EQ(modbus_write_bits(c.ctx, 500, 1, off), 1);
    EXPECT_EQ(ImageWord(1, 5), 0);

    EXPECT_EQ(modbus_write_register(c.ctx, 600, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(ImageWord(1, 6), 0);
    EXPECT_EQ(modbus_write_register(c.ctx, 500, 1), -1); // a bit entry addressed by a register write
    EXPECT_EQ(errno, EMBXILADD);
    // Served by libmodbus by default, refused here.
    EXPECT_EQ(modbus_mask_write_register(c.ctx, 0, 0xFFFF, 0), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_EQ(modbus_write_and_read_registers(c.ctx, 0, 1, many, 0, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILFUN);

    core.setWritesEnabled(false);
    EXPECT_EQ(modbus_write_register(c.ctx, 3, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(ImageWord(0, 103), 0xBEEF);
    // Five refusals: the read-only and the bit entry written as registers, the two refused
    // functions and the write while writes are off.
    EXPECT_EQ(core.counters().errors, 5u);
}

TEST_F(MdbSocketTest, EchoesAnyUnitId)
{
    RawClient raw(port);
    ASSERT_TRUE(raw.connected());
    for (uint8_t unit : {0, 1, 0xF7, 0xFF}) {
        ASSERT_TRUE(raw.send(frame(0x1234, unit, fromHex("03 0000 0001"))));
        EXPECT_EQ(raw.reply().toHex(' '), frame(0x1234, unit, fromHex("03 02 03E8")).toHex(' '));
    }
    // Quantity 0x7E is 126, one above the 125 a read may carry, and draws exception 02 with the
    // function code's high bit set.
    ASSERT_TRUE(raw.send(frame(9, 0x33, fromHex("03 0000 007E"))));
    EXPECT_EQ(raw.reply().toHex(' '), frame(9, 0x33, fromHex("83 02")).toHex(' '));
}

// Header faults, and a function code with the high bit set, close the connection; the other cases
// get an exception reply, 03 for the byte count and 01 for unknown functions, and the connection
// stays usable.
TEST_F(MdbSocketTest, MalformedFramesCloseOrRefuseWithoutHarm)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray reply; // empty: the connection is closed
    } cases[] = {
        {"length field too short", frame(1, 1, fromHex("03 0000 0001"), 0, 3), {}},
        {"length field too long, nothing follows", frame(1, 1, fromHex("03 0000 0001"), 0, 12), {}},
        {"length field beyond any frame", frame(1, 1, fromHex("07"), 0, 900), {}},
        {"wrong protocol id", frame(1, 1, fromHex("03 0000 0001"), 1), {}},
        {"byte count not matching quantity", frame(2, 1, fromHex("10 0000 0002 02 0001")),
         frame(2, 1, fromHex("90 03"))},
        {"unknown function, no data", frame(3, 1, fromHex("11")), frame(3, 1, fromHex("91 01"))},
        {"unknown function with data", frame(4, 1, fromHex("08 0000 1234")), frame(4, 1, fromHex("88 01"))},
        {"function 0", frame(5, 1, fromHex("00 0000 0001")), frame(5, 1, fromHex("80 01"))},
        {"exception code as function", frame(6, 1, fromHex("83 0000 0001")), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(port);
        ASSERT_TRUE(raw.send(c.bytes));
        if (c.reply.isEmpty()) {
            EXPECT_TRUE(raw.closedByPeer());
            continue;
        }
        EXPECT_EQ(raw.reply().toHex(' '), c.reply.toHex(' '));
        // The connection goes on.
        ASSERT_TRUE(raw.send(frame(77, 1, fromHex("03 0001 0001"))));
        // Address 1 reads 1001 (03E9), so the same connection still parses frames after the
        // refused one.
        EXPECT_EQ(raw.reply().toHex(' '), frame(77, 1, fromHex("03 02 03E9")).toHex(' '));
    }
    expectServed();
}

// However long the pieces of a frame are in coming (a loaded sender, a segment TCP resends), the frame is served.
TEST_F(MdbSocketTest, FrameDribbledByteByByte)
{
    RawClient raw(port);
    // The header and PDU arrive one byte each, with a 700 ms pause halfway; the reply carries 1002
    // and 1003 for addresses 2 and 3.
    const QByteArray f = frame(0xABCD, 1, fromHex("03 0002 0002"));
    for (qsizetype i = 0; i < f.size(); ++i) {
        ASSERT_TRUE(raw.send(QByteArray(1, f[i])));
        // Separate segments; one gap longer than the half second libmodbus would allow between two bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(i == f.size() / 2 ? 700 : 2));
    }
    EXPECT_EQ(raw.reply().toHex(' '), frame(0xABCD, 1, fromHex("03 04 03EA 03EB")).toHex(' '));
}

TEST_F(MdbSocketTest, ThreeRequestsInOnePacket)
{
    RawClient raw(port);
    // The second request writes 7 to address 1 and the third reads it back as 7, so the three are
    // served one after another in the order sent.
    ASSERT_TRUE(raw.send(frame(1, 1, fromHex("03 0000 0001")) + frame(2, 1, fromHex("06 0001 0007"))
                         + frame(3, 1, fromHex("03 0001 0001"))));
    EXPECT_EQ(raw.reply().toHex(' '), frame(1, 1, fromHex("03 02 03E8")).toHex(' '));
    EXPECT_EQ(raw.reply().toHex(' '), frame(2, 1, fromHex("06 0001 0007")).toHex(' '));
    EXPECT_EQ(raw.reply().toHex(' '), frame(3, 1, fromHex("03 02 0007")).toHex(' '));
}

TEST_F(MdbSocketTest, MegabyteOfGarbage)
{
    // A fixed seed makes the garbage the same on every run.
    std::mt19937 rng(12345);
    QByteArray junk(1 << 20, '\0');
    for (char &c : junk)
        c = static_cast<char>(rng());
    {
        RawClient raw(port);
        raw.send(junk); // the server may hang up halfway; that is fine
        EXPECT_TRUE(raw.closedByPeer());
    }
    {
        // Garbage that looks like a header with protocol id 0.
        RawClient raw(port);
        // All-zero bytes parse as a header with protocol id 0 but length 0, too short for any
        // frame.
        raw.send(QByteArray(1 << 20, '\0'));
        EXPECT_TRUE(raw.closedByPeer());
    }
    expectServed();
    // At least one of the two streams is counted as an error before the hang-up.
    EXPECT_GE(core.counters().errors, 1u);
}

TEST_F(MdbSocketTest, TwelfthClientEvictsTheLeastRecentlyActive)
{
    std::vector<QString> evicted;
    std::mutex m;
    MdbServer::Hooks hooks;
    // The hook can run on a server thread, so the vector is locked both here and where the test
    // reads it.
    hooks.evict = [&](const QString &peer) {
        std::lock_guard lock(m);
        evicted.push_back(peer);
    };
    server.setHooks(std::move(hooks));
    std::vector<std::unique_ptr<ModbusClient>> clients;
    uint16_t v = 0;
    for (int i = 0; i < 12; ++i) {
        clients.push_back(std::make_unique<ModbusClient>(port));
        ASSERT_TRUE(clients.back()->connect());
        ASSERT_EQ(modbus_read_registers(clients.back()->ctx, 0, 1, &v), 1) << i;
        // After this extra read client 1 has been idle longest, so it is the one pushed out when
        // the twelfth client arrives.
        if (i == 5) { // client 0 becomes more recently active than client 1
            ASSERT_EQ(modbus_read_registers(clients[0]->ctx, 0, 1, &v), 1);
        }
    }
    // The live count settles at the limit once the evicted connection is gone.
    EXPECT_TRUE(pollUntil([&] { return server.liveConnections() == MdbServer::kMaxConnections; }));
    // The evicted client's next request fails, while the newest client, the re-used client 0 and
    // the untouched client 2 are still served.
    EXPECT_EQ(modbus_read_registers(clients[1]->ctx, 0, 1, &v), -1);
    for (int i : {0, 2, 11})
        EXPECT_EQ(modbus_read_registers(clients[static_cast<size_t>(i)]->ctx, 0, 1, &v), 1) << i;
    std::lock_guard lock(m);
    EXPECT_EQ(evicted.size(), 1u);
}

TEST_F(MdbSocketTest, ConnectCloseCyclesLeaveNoDescriptorBehind)
{
    const int before = openFds();
    // A thousand connections, half closing right after connecting and half after one read; each
    // ModbusClient closes its socket on leaving scope.
    for (int i = 0; i < 1000; ++i) {
        ModbusClient c(port);
        ASSERT_TRUE(c.connect()) << i;
        if (i % 2 == 0) {
            uint16_t v = 0;
            ASSERT_EQ(modbus_read_registers(c.ctx, 0, 1, &v), 1) << i;
        }
    }
    EXPECT_TRUE(pollUntil([&] { return server.liveConnections() == 0; }));
    // The server may close its side after the client does, so the descriptor count is polled until
    // it returns to the starting value.
    EXPECT_TRUE(pollUntil([&] { return openFds() == before; })) << openFds() << " vs " << before;
    expectServed();
}

TEST_F(MdbSocketTest, ConcurrentClientsAndStopWhileBusy)
{
    std::atomic<bool> go{true};
    std::vector<std::thread> threads;
    std::atomic<int> reads{0};
    // Eight clients read the full 125 registers in a loop until a read fails or go is cleared.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            ModbusClient c(port);
            if (!c.connect())
                return;
            uint16_t regs[125];
            while (go && modbus_read_registers(c.ctx, 0, 125, regs) == 125)
                ++reads;
        });
    // Waits for more than 200 reads so that stop() meets connections in the middle of traffic.
    EXPECT_TRUE(pollUntil([&] { return reads.load() > 200; }));
    server.stop(); // closes every connection while they are busy
    go = false;
    for (auto &t : threads)
        t.join();
    EXPECT_FALSE(server.isActive());
    EXPECT_EQ(server.liveConnections(), 0);
    // The server can be started again after stop(), on a new system-chosen port.
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
    port = server.port();
    expectServed();
}

TEST_F(MdbSocketTest, BusyPortIsReported)
{
    MdbCore other;
    MdbServer second(other);
    QString err;
    // Binding the port the fixture's server holds fails, and the error text names the bind step.
    EXPECT_FALSE(second.start(QStringLiteral("127.0.0.1"), port, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("bind")));
    EXPECT_FALSE(second.isActive());
}

} // namespace

namespace {

TEST_F(MdbSocketTest, FailureWhileServingEndsThatConnectionOnlyAndIsReported)
{
    test::ReportedExceptions reported;
    std::mutex m;
    QStringList logged;
    server.stop(); // the hooks are set while no connection thread runs
    MdbServer::Hooks hooks;
    hooks.failure = [&](const QString &, const QString &text) {
        std::lock_guard lock(m);
        logged << text;
    };
    server.setHooks(std::move(hooks));
    MdbCore::Hooks failing;
    // Every register write now throws RangeError from the core's write hook.
    failing.write = [](const MdbWriteEvent &) { throw RangeError(); };
    core.setHooks(std::move(failing));
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
    port = server.port();

    ModbusClient c(port);
    ASSERT_TRUE(c.connect());
    EXPECT_EQ(modbus_write_register(c.ctx, 10, 7), -1); // no reply: the connection ended
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.lines().isEmpty(); }, kMdbWaitMs));
    // The same exception reaches the global report with the server's class name in front and the
    // failure hook as bare text, once each.
    EXPECT_EQ(reported.lines(), QStringList{QStringLiteral("scada::MdbServer> ERangeError : Range check error")});
    {
        std::lock_guard lock(m);
        EXPECT_EQ(logged, QStringList{QStringLiteral("ERangeError : Range check error")});
    }
    expectServed();
}

} // namespace
