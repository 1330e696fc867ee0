#include "plc/server/CommandConnection.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "plc/server/GuiCall.h"

#include <QHostAddress>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scada {

namespace {

// Bytes taken from the socket at most per read.
constexpr int kReceiveChunk = 64 * 1024;
// A first look into the socket for a waiting line; most requests end within it.
constexpr qsizetype kShortPeekBytes = 512;

QString clientEntry(const QString &ip) { return QStringLiteral("клиент: ") + ip; }

} // namespace

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString peerAddressText(int fd, quint16 *port)
{
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0)
        return {};
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    if (port)
        *port = address.isNull() ? 0
                                 : ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port
                                                                    : reinterpret_cast<sockaddr_in *>(&peer)->sin_port);
    bool ok = false;
    const quint32 v = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v).toString() : address.toString();
}

CommandServer::Connection::Connection(CommandServer &server, int descriptor)
    : server_(server), fd_(descriptor), openedMs_(steadyMs()), idleMs_(server.idleTimeoutMs_.load()),
      partialMs_(server.partialLineMs_.load()), stalledMs_(server.stalledClientMs_.load())
{
    quint16 port = 0;
    ip_ = peerAddressText(fd_.get(), &port);
    if (!ip_.isEmpty())
        peer_ = ip_ + QLatin1Char(':') + QString::number(port);
}

CommandServer::Connection::~Connection()
{
    requestStop();
    join();
}

void CommandServer::Connection::join()
{
    if (thread_.joinable())
        thread_.join();
}

bool CommandServer::Connection::enqueue(const QByteArray &line)
{
    std::lock_guard lock(outboxMutex_);
    if (finished())
        return false;
    outbox_.append(line);
    return true;
}

void CommandServer::Connection::run()
{
    // Below the GUI thread: however many clients are busy, the engine's 10 ms tick comes first.
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + kConnectionNiceIncrement);
    QString entry;
    if (!ip_.isEmpty()) {
        entry = clientEntry(ip_);
        caller_.kind = TranslatorCaller::Kind::Socket;
        caller_.peer = peer_;
        caller_.gui = server_.gui_.get();
        CommandServer *srv = &server_;
        server_.gui_->post([srv, entry] { srv->clientConnected(entry); });
        try {
            serve();
        } catch (...) {
            server_.reportFailure(DescribeCurrentException());
        }
    }
    {
        std::lock_guard lock(socketMutex_);
        fd_.reset();
    }
    {
        std::lock_guard lock(outboxMutex_);
        finished_.store(true);
    }
    if (uncount())
        server_.live_.fetch_sub(1);
    if (!entry.isEmpty()) {
        CommandServer *srv = &server_;
        server_.gui_->post([srv, entry] { srv->clientDisconnected(entry); });
    }
    server_.wakeAcceptor(); // to be joined
}

void CommandServer::Connection::serve()
{
    // One reading of the clock a turn: the time limits are far coarser than a turn.
    int64_t now = activeMs_ = steadyMs();
    static const QByteArray greeting = toCp1251(QStringLiteral("TCP сервер"));
    if (!reply(greeting))
        return;
    while (!stop_.load()) {
        if (!takeOutbox() || !flush() || !handleLines(now))
            return;
        if (!withinTimeLimits(now) || !waitAndReceive())
            return;
        now = steadyMs();
    }
}

bool CommandServer::Connection::reply(QByteArray line)
{
    line.append("\r\n", 2); // the long replies leave room for it: no copy
    if (out_.isEmpty())
        out_.swap(line);
    else
        out_.append(line);
    return flush();
}

bool CommandServer::Connection::flush()
{
    qsizetype sent = 0;
    while (sent < out_.size()) {
        const ssize_t k = ::send(fd_.get(), out_.constData() + sent, static_cast<size_t>(out_.size() - sent),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return false;
        }
        sent += k;
    }
    if (sent == out_.size())
        out_.clear();
    else if (sent > 0)
        out_.remove(0, sent);
    if (out_.size() <= kMaxUnsentBytes)
        stalledSinceMs_ = -1;
    else if (stalledSinceMs_ < 0)
        stalledSinceMs_ = steadyMs();
    return true;
}

bool CommandServer::Connection::takeOutbox()
{
    QByteArrayList lines;
    {
        std::lock_guard lock(outboxMutex_);
        lines.swap(outbox_);
    }
    for (const QByteArray &l : lines)
        if (!reply(l))
            return false;
    return true;
}

// Answers the complete lines received by `now`, while the client keeps taking its replies.
bool CommandServer::Connection::handleLines(int64_t now)
{
    qsizetype start = 0;
    bool ok = true;
    while (ok && out_.size() <= kMaxUnsentBytes && !stop_.load()) {
        const qsizetype lf = in_.indexOf('\n', start);
        if (lf < 0)
            break;
        if (start > 0)
            now = steadyMs(); // the lines before took their time
        QByteArray line = in_.mid(start, lf - start);
        start = lf + 1;
        partialSinceMs_ = -1;
        if (discarding_.load()) {
            answeredUntil_.store(consumed_ + start); // before the flag: a look from outside sees one or the other
            discarding_.store(false);
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= kMaxRequestLine) {
            ok = handle(line, consumed_ + start);
        } else {
            answeredUntil_.store(consumed_ + start);
            ok = reply(kLineTooLongReply);
        }
    }
    dropInput(start);
    if (!ok)
        return false;
    if (in_.isEmpty() || in_.contains('\n'))
        return true;
    if (partialSinceMs_ < 0)
        partialSinceMs_ = now;
    if (discarding_.load()) {
        dropInput(in_.size());
    } else if (in_.size() > kMaxRequestLine + 1) {
        dropInput(in_.size());
        discarding_.store(true);
        return reply(kLineTooLongReply);
    }
    return true;
}

void CommandServer::Connection::dropInput(qsizetype bytes)
{
    std::lock_guard lock(socketMutex_);
    consumed_ += bytes;
    in_.remove(0, bytes);
}

bool CommandServer::Connection::withinTimeLimits(int64_t now)
{
    if (stalledSinceMs_ >= 0 && now - stalledSinceMs_ > stalledMs_)
        return false; // the client is not taking its replies
    if (now - activeMs_ > idleMs_ || (partialSinceMs_ >= 0 && now - partialSinceMs_ > partialMs_)) {
        server_.translator_.log(QStringLiteral("Idle: ") + caller_.peer);
        return false;
    }
    return true;
}

bool CommandServer::Connection::handle(const QByteArray &line, int64_t lineEnd)
{
    Translator &translator = server_.translator_;
    if (line == "QUIT") {
        reply("Disconnect");
        translator.log(QStringLiteral("QUIT"));
        return false;
    }
    bool admitted = false;
    QByteArray answer;
    try {
        answer = translator.translate(line, caller_, &admitted);
    } catch (...) {
        // A request that fails this way ends its own connection only.
        server_.reportFailure(DescribeCurrentException());
        return false;
    }
    if (stop_.load())
        return false; // dropped with the connection
    // Answered from here on, before the client can have the reply: a client that has it is never taken for one
    // still waiting.
    if (admitted) {
        activeMs_ = steadyMs();
        lastAnsweredMs_.store(activeMs_);
    } else {
        saidUnlisted_.store(true);
    }
    answeredUntil_.store(lineEnd);
    if (translator.logging())
        translator.log("Out: " + answer);
    return reply(std::move(answer));
}

// Waits one poll period at most for the client, so that the stop flag and the time limits are seen: for input
// while its replies fit, and for room to send them while there are any.
bool CommandServer::Connection::waitAndReceive()
{
    const bool full = out_.size() > kMaxUnsentBytes;
    pollfd p{fd_.get(), static_cast<short>((full ? 0 : POLLIN) | (out_.isEmpty() ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, kConnectionPollMs) < 0)
        return errno == EINTR;
    if (full || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
        return true;
    return receive();
}

// Takes what has arrived under the socket's lock, so that the server, choosing whom to evict, finds a request line
// either still in the socket or in in_.
bool CommandServer::Connection::receive()
{
    char buf[kReceiveChunk];
    std::lock_guard lock(socketMutex_);
    const ssize_t k = ::recv(fd_.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (k <= 0)
        return k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    in_.append(buf, k);
    return true;
}

bool CommandServer::Connection::admittedRequestLine(QByteArrayView line) const
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line.size() <= kMaxRequestLine && server_.translator_.fromAdmittedClient(line);
}

CommandServer::Connection::Waiting CommandServer::Connection::waitingLocked(QByteArray &buf) const
{
    // The lines not answered yet, the one being answered first; while the rest of an over-long line is skipped, the
    // first line in in_ ends it.
    qsizetype from = std::clamp<qsizetype>(answeredUntil_.load() - consumed_, 0, in_.size());
    bool refused = discarding_.load() && from == 0;
    bool unlisted = false;
    const QByteArrayView in(in_);
    for (qsizetype lf; (lf = in_.indexOf('\n', from)) >= 0; from = lf + 1, refused = false) {
        if (!refused && admittedRequestLine(in.sliced(from, lf - from)))
            return Waiting::AdmittedRequest;
        unlisted = true;
    }
    // The unfinished line, ended by what waits in the socket: as far as a request line may reach, a short look
    // first, as most requests are short.
    const qsizetype unfinished = in_.size() - from;
    if (refused || unfinished > kMaxRequestLine + 1)
        return Waiting::Unlisted;
    const Waiting before = unlisted ? Waiting::Unlisted : Waiting::Nothing;
    if (!fd_)
        return before;
    const qsizetype room = kMaxRequestLine + 2 - unfinished;
    buf.resize(room);
    const char *lf = nullptr;
    for (qsizetype look : {std::min(room, kShortPeekBytes), room}) {
        const ssize_t k = ::recv(fd_.get(), buf.data(), static_cast<size_t>(look), MSG_PEEK | MSG_DONTWAIT);
        if (k > 0)
            lf = static_cast<const char *>(std::memchr(buf.constData(), '\n', static_cast<size_t>(k)));
        if (lf || k < look || look == room)
            break;
    }
    if (!lf)
        return before;
    buf.truncate(lf - buf.constData());
    buf.prepend(in.sliced(from));
    return admittedRequestLine(buf) ? Waiting::AdmittedRequest : Waiting::Unlisted;
}

CommandServer::Connection::Waiting CommandServer::Connection::waiting(QByteArray &buffer) const
{
    std::lock_guard lock(socketMutex_);
    return waitingLocked(buffer);
}

bool CommandServer::Connection::stopUnlessAnswering(QByteArray &buffer)
{
    std::lock_guard lock(socketMutex_);
    if (waitingLocked(buffer) == Waiting::AdmittedRequest)
        return false;
    requestStop();
    return true;
}

} // namespace scada
