#pragma once
// One command-server client, served on a thread of its own: in the common case a request costs one poll, one recv
// and one send. The thread owns its socket; other threads only raise the stop flag, put
// lines into the outbox, look for a request waiting in its input or its socket and join. Input is read only while the unsent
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
    // When the last request of an admitted client was answered; -1 while none has been. Junk lines and the
    // requests of names not on the client list leave it as it is: they count as idle. Any thread.
    int64_t lastAnsweredMs() const { return lastAnsweredMs_.load(); }
    // Whether a line has been answered that was not an admitted client's request. Any thread.
    bool saidUnlisted() const { return saidUnlisted_.load(); }
    // When the connection was opened.
    int64_t openedMs() const { return openedMs_; }
    // What waits to be answered (or is being answered) in the connection's input, or has arrived whole in its
    // socket: a request of an admitted client, else some other line, else nothing. Any thread; `buffer` is room to
    // look into the socket.
    enum class Waiting { Nothing, Unlisted, AdmittedRequest };
    Waiting waiting(QByteArray &buffer) const;
    // Raises the stop flag unless a request of an admitted client waits; whether it did. A line that arrives
    // afterwards is dropped with the connection. Any thread.
    bool stopUnlessAnswering(QByteArray &buffer);

private:
    void run();
    void serve();
    // Each returns false when the connection is to end.
    bool reply(QByteArray line);
    bool flush();
    bool takeOutbox();
    bool handleLines(int64_t now);
    // `lineEnd`: where the line ends in the stream the client sent.
    bool handle(const QByteArray &line, int64_t lineEnd);
    bool waitAndReceive();
    bool receive();
    bool withinTimeLimits(int64_t now);
    // Takes bytes handled or skipped out of in_.
    void dropInput(qsizetype bytes);
    bool admittedRequestLine(QByteArrayView line) const;
    // waiting() under socketMutex_.
    Waiting waitingLocked(QByteArray &buffer) const;

    CommandServer &server_;
    // Taking input from fd_ into in_, taking it out of in_ and closing fd_, against stopUnlessAnswering()'s look
    // into both; guards consumed_.
    mutable std::mutex socketMutex_;
    UniqueFd fd_;
    QString ip_;
    QString peer_;
    const int64_t openedMs_;
    std::atomic<int64_t> lastAnsweredMs_{-1};
    std::atomic<bool> saidUnlisted_{false};
    // Offsets in the stream the client sent: the end of the last line answered (or skipped), and how much of the
    // stream has been taken out of in_. The lines of in_ past the first are still to be answered.
    std::atomic<int64_t> answeredUntil_{0};
    int64_t consumed_ = 0;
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
    std::atomic<bool> discarding_{false}; // skipping the rest of an over-long line
    int64_t activeMs_ = 0;        // when a request of an admitted client was last answered (or the connection opened)
    int64_t partialSinceMs_ = -1; // when the unfinished line in in_ began
    int64_t stalledSinceMs_ = -1; // when out_ went over kMaxUnsentBytes
    TranslatorCaller caller_;
};

// Milliseconds of the monotonic clock.
int64_t steadyMs();
// "127.0.0.1" for an IPv4 peer, also when it reached an IPv6 socket; the peer's port into `port`.
QString peerAddressText(int fd, quint16 *port = nullptr);

} // namespace scada
