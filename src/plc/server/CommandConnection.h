#pragma once
// One command-server client, served on a thread of its own: in the common case a request costs one poll, one recv
// and one send. The thread owns its socket; other threads only raise the stop flag, put
// lines into the outbox, look for a request line waiting in the socket and join. Input is read only while the unsent
// replies stay within kMaxUnsentBytes, so neither buffer grows past a request line plus one read and the replies of
// one line.
#include "platform/UniqueFd.h"
#include "plc/server/CommandServer.h"
#include "plc/server/Translator.h"

#include <QByteArray>
#include <QByteArrayList>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace scada {

class CommandServer::Connection {
public:
    Connection(CommandServer &server, int descriptor);
    ~Connection();

    void start() { thread_ = std::thread([this] { run(); }); }
    void requestStop() { stop_.store(true); }
    void join();
    bool finished() const { return finished_.load(); }
    bool enqueue(const QByteArray &line);

    // The peer as "address:port" and as its address alone (empty when the socket had none).
    const QString &peer() const { return peer_; }
    const QString &ip() const { return ip_; }
    // The connection counts toward the limit until it is evicted or ends; true for the one call that ends that.
    bool uncount() { return counted_.exchange(false); }
    bool counted() const { return counted_.load(); }
    // When the last request line was completed; -1 while none has been. A line that has arrived whole counts from
    // when it is seen, here at `now` when it still waits in the socket for this connection's thread. Any thread.
    int64_t lastCompletedMs(int64_t now);
    // When the connection was opened.
    int64_t openedMs() const { return openedMs_; }

private:
    void run();
    void serve();
    // Each returns false when the connection is to end.
    bool reply(QByteArray line);
    bool flush();
    bool takeOutbox();
    bool handleLines(int64_t now);
    bool handle(const QByteArray &line);
    bool waitAndReceive();
    bool receive();
    bool withinTimeLimits(int64_t now);
    void lineDone(int64_t now);

    CommandServer &server_;
    std::mutex socketMutex_; // taking input from fd_ and closing it, against lastCompletedMs()'s look into it
    UniqueFd fd_;
    QString ip_;
    QString peer_;
    const int64_t openedMs_;
    std::atomic<int64_t> lastCompletedMs_{-1};
    std::atomic<bool> counted_{true};
    const int idleMs_;
    const int partialMs_;
    const int stalledMs_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::mutex outboxMutex_;
    QByteArrayList outbox_;
    QByteArray in_;               // received text not yet handled
    QByteArray out_;              // replies the client has not taken yet
    bool discarding_ = false;     // skipping the rest of an over-long line
    int64_t lastLineMs_ = 0;      // when the last request line was completed (or the connection opened)
    int64_t partialSinceMs_ = -1; // when the unfinished line in in_ began
    int64_t stalledSinceMs_ = -1; // when out_ went over kMaxUnsentBytes
    TranslatorCaller caller_;
};

// Milliseconds of the monotonic clock.
int64_t steadyMs();
// "127.0.0.1" for an IPv4 peer, also when it reached an IPv6 socket; the peer's port into `port`.
QString peerAddressText(int fd, quint16 *port = nullptr);

} // namespace scada
