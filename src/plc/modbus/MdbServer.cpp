#include "plc/modbus/MdbServer.h"

#include "platform/Diagnostics.h"
#include "plc/modbus/MdbCore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scada {

namespace {

constexpr int kListenBacklog = 16;
constexpr int kMbapHeader = 7;       // transaction, protocol, length, unit
constexpr int kMaxMbapLength = 254;  // unit id + the largest PDU

int64_t nowTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

uint16_t readBe16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

QString peerText(const sockaddr_in &a)
{
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(buf)).arg(ntohs(a.sin_port));
}

// Reads and drops the n bytes that a frame's length field announces beyond what libmodbus took; like the rest of
// a frame, they may be long in coming.
bool discardBytes(int fd, int n)
{
    uint8_t buf[MODBUS_TCP_MAX_ADU_LENGTH];
    while (n > 0) {
        const ssize_t got = recv(fd, buf, static_cast<size_t>(std::min<int>(n, sizeof buf)), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        n -= static_cast<int>(got);
    }
    return true;
}

// Answers through libmodbus over a mapping that covers exactly the requested range, filled from the core's reply.
bool sendReply(modbus_t *ctx, const uint8_t *query, int length, const QByteArray &reply)
{
    if (reply.size() >= 2 && (static_cast<uint8_t>(reply[0]) & 0x80))
        return modbus_reply_exception(ctx, query, static_cast<uint8_t>(reply[1])) >= 0;
    uint16_t regs[mdb::kMaxItems] = {};
    uint8_t bits[mdb::kMaxItems] = {};
    modbus_mapping_t map{};
    map.tab_bits = map.tab_input_bits = bits;
    map.tab_registers = map.tab_input_registers = regs;
    const uint8_t f = query[kMbapHeader];
    const int addr = readBe16(query + kMbapHeader + 1);
    const int n = std::min<int>(readBe16(query + kMbapHeader + 3), mdb::kMaxItems);
    const auto *data = reinterpret_cast<const uint8_t *>(reply.constData()) + 2;
    switch (f) {
    case mdb::kReadCoils:
    case mdb::kReadInputBits:
        for (int i = 0; i < n && 2 + i / 8 < reply.size(); ++i)
            bits[i] = (data[i / 8] >> (i % 8)) & 1;
        (f == mdb::kReadCoils ? map.start_bits : map.start_input_bits) = addr;
        (f == mdb::kReadCoils ? map.nb_bits : map.nb_input_bits) = n;
        break;
    case mdb::kReadHolding:
    case mdb::kReadInput:
        for (int i = 0; i < n && 3 + 2 * i < reply.size(); ++i)
            regs[i] = readBe16(data + 2 * i);
        (f == mdb::kReadHolding ? map.start_registers : map.start_input_registers) = addr;
        (f == mdb::kReadHolding ? map.nb_registers : map.nb_input_registers) = n;
        break;
    case mdb::kWriteCoil:
        map.start_bits = addr;
        map.nb_bits = 1;
        break;
    case mdb::kWriteRegister:
        map.start_registers = addr;
        map.nb_registers = 1;
        break;
    case mdb::kWriteCoils:
        map.start_bits = addr;
        map.nb_bits = n;
        break;
    case mdb::kWriteRegisters:
        map.start_registers = addr;
        map.nb_registers = n;
        break;
    default:
        return false;
    }
    return modbus_reply(ctx, query, length, &map) >= 0;
}

} // namespace

// libmodbus's context; once a socket is handed to it, closing the context closes the socket.
struct ModbusContextFree {
    void operator()(modbus_t *ctx) const
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using ModbusContext = std::unique_ptr<modbus_t, ModbusContextFree>;

struct MdbServer::Connection {
    // Wakes the connection's thread out of a blocking read and joins it; the context then closes the socket.
    ~Connection()
    {
        ::shutdown(fd, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
    }

    ModbusContext ctx;
    int fd = -1; // owned by ctx
    QString peer;
    std::atomic<int64_t> lastActive{0};
    std::atomic<bool> done{false};
    std::thread thread;
};

MdbServer::MdbServer(MdbCore &core) : core_(core) {}

MdbServer::~MdbServer() { stop(); }

bool MdbServer::start(const QString &address, uint16_t port, QString *error)
{
    if (active_.load())
        return true;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        listenFd_.reset();
        return false;
    };
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr) != 1) {
        errno = EINVAL;
        return fail(QStringLiteral("address ") + address);
    }
    listenFd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listenFd_)
        return fail(QStringLiteral("socket"));
    const int yes = 1;
    setsockopt(listenFd_.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listenFd_.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa) < 0)
        return fail(QStringLiteral("bind %1:%2").arg(address).arg(port));
    if (::listen(listenFd_.get(), kListenBacklog) < 0)
        return fail(QStringLiteral("listen"));
    socklen_t len = sizeof sa;
    getsockname(listenFd_.get(), reinterpret_cast<sockaddr *>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    char text[INET_ADDRSTRLEN] = {};
    address_ = QString::fromLatin1(inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text));
    wakeFd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wakeFd_)
        return fail(QStringLiteral("eventfd"));
    stopping_ = false;
    active_ = true;
    acceptor_ = std::thread(&MdbServer::acceptLoop, this);
    return true;
}

void MdbServer::stop()
{
    if (!active_.load())
        return;
    stopping_ = true;
    wake();
    if (acceptor_.joinable())
        acceptor_.join();
    listenFd_.reset();
    wakeFd_.reset();
    active_ = false;
}

void MdbServer::wake()
{
    const uint64_t one = 1;
    if (wakeFd_)
        (void)!::write(wakeFd_.get(), &one, sizeof one);
}

void MdbServer::acceptLoop()
{
    while (!stopping_.load()) {
        pollfd fds[2] = {{listenFd_.get(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t v = 0;
            (void)!::read(wakeFd_.get(), &v, sizeof v);
        }
        reap(false);
        if (stopping_.load() || !(fds[0].revents & POLLIN))
            continue;
        try {
            acceptOne();
        } catch (...) {
            reportFailure(QString());
        }
    }
    reap(true);
}

void MdbServer::acceptOne()
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    UniqueFd fd(accept4(listenFd_.get(), reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC));
    if (!fd)
        return;
    if (static_cast<int>(conns_.size()) >= kMaxConnections)
        evictOldest();
    auto c = std::make_unique<Connection>();
    // libmodbus needs a TCP context; its address is never used since the socket is handed over.
    c->ctx.reset(modbus_new_tcp("127.0.0.1", 0));
    if (!c->ctx)
        return;
    c->fd = fd.release();
    modbus_set_socket(c->ctx.get(), c->fd);
    // The MBAP length frames a request, not the time between its bytes: libmodbus's half-second limit between two
    // bytes would drop a client whose frame was split and one piece resent by TCP. A frame begun and never finished
    // leaves its connection least recently active, the first to make room at the limit; stop() shuts the socket.
    modbus_set_byte_timeout(c->ctx.get(), 0, 0);
    c->peer = peerText(peer);
    c->lastActive = nowTicks();
    Connection *raw = c.get();
    raw->thread = std::thread(&MdbServer::serve, this, raw);
    conns_.push_back(std::move(c));
    ++live_;
    if (hooks_.connect)
        hooks_.connect(raw->peer);
    liveChanged();
}

void MdbServer::reap(bool all)
{
    const auto before = conns_.size();
    std::erase_if(conns_, [all](const std::unique_ptr<Connection> &c) { return all || c->done.load(); });
    if (before == conns_.size())
        return;
    live_ -= static_cast<int>(before - conns_.size());
    liveChanged();
}

void MdbServer::liveChanged()
{
    if (hooks_.liveChanged)
        hooks_.liveChanged(live_.load());
}

void MdbServer::evictOldest()
{
    auto oldest = std::min_element(conns_.begin(), conns_.end(), [](const auto &a, const auto &b) {
        return a->lastActive.load() < b->lastActive.load();
    });
    if (oldest == conns_.end())
        return;
    const QString peer = (*oldest)->peer;
    conns_.erase(oldest);
    --live_;
    if (hooks_.evict)
        hooks_.evict(peer);
    liveChanged();
}

void MdbServer::reportFailure(const QString &peer)
{
    const ExceptionText e = DescribeCurrentException();
    if (hooks_.failure)
        hooks_.failure(peer, e.className + QStringLiteral(" : ") + e.message);
    ReportException(QStringLiteral("scada::MdbServer"), e);
}

void MdbServer::serve(Connection *c)
{
    try {
        serveRequests(c);
    } catch (...) {
        reportFailure(c->peer);
    }
    c->done = true;
    wake();
}

void MdbServer::serveRequests(Connection *c)
{
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    auto frameError = [&](const QString &reason) {
        core_.countFrameError();
        if (hooks_.frameError)
            hooks_.frameError(c->peer, reason);
    };
    while (!stopping_.load()) {
        const int rc = modbus_receive(c->ctx.get(), query);
        if (rc < 0) {
            if (errno == EMBBADDATA || errno == EMBBADCRC || errno == EMBBADEXC)
                frameError(QStringLiteral("кадр не принят"));
            break;
        }
        if (rc <= kMbapHeader)
            continue;
        c->lastActive = nowTicks();
        const uint16_t protocol = readBe16(query + 2);
        const int length = readBe16(query + 4);
        if (protocol != 0) {
            frameError(QStringLiteral("protocol id %1").arg(protocol));
            break;
        }
        // Codes from 0x80 up mark exception replies; no exception reply could name them.
        if (query[kMbapHeader] & 0x80) {
            frameError(QStringLiteral("function %1").arg(query[kMbapHeader]));
            break;
        }
        // libmodbus takes as many bytes as the function code implies; the length field must agree. An unknown
        // function code may carry data libmodbus does not know of: drop it and answer "illegal function".
        const int taken = rc - 6;
        if (length != taken) {
            const bool unknownWithData = length > taken && length <= kMaxMbapLength
                                         && !MdbCore::isServedFunction(query[kMbapHeader]);
            if (!unknownWithData || !discardBytes(c->fd, length - taken)) {
                frameError(QStringLiteral("length %1, frame %2").arg(length).arg(taken));
                break;
            }
        }
        MdbRequest req;
        req.TransactionId = readBe16(query);
        req.ProtocolId = protocol;
        req.Length = static_cast<uint16_t>(length);
        req.UnitId = query[6];
        req.Pdu = QByteArray(reinterpret_cast<const char *>(query + kMbapHeader), rc - kMbapHeader);
        req.Peer = c->peer;
        const QByteArray reply = core_.handle(req);
        if (!sendReply(c->ctx.get(), query, rc, reply))
            break;
    }
}

} // namespace scada
