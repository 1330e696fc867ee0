#pragma once
// The Modbus TCP listener: one thread accepts, one thread per connection deframes with libmodbus and asks the
// core for the reply. At most kMaxConnections live connections; at the limit a new connection evicts the one
// least recently active.
#include "platform/UniqueFd.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace scada {

class MdbCore;

class MdbServer {
public:
    static constexpr int kMaxConnections = 11;
    static constexpr uint16_t kDefaultPort = 502;

    explicit MdbServer(MdbCore &core);
    ~MdbServer();
    MdbServer(const MdbServer &) = delete;
    MdbServer &operator=(const MdbServer &) = delete;

    // Listens on address ("0.0.0.0" for every interface) and port (0 picks a free one). False with the reason
    // when the socket cannot be opened.
    bool start(const QString &address, uint16_t port, QString *error = nullptr);
    // Closes every connection and joins every thread. Never waits on the GUI thread.
    void stop();
    bool isActive() const { return active_.load(); }
    // The address and port really listened on.
    uint16_t port() const { return port_; }
    QString address() const { return address_; }
    int liveConnections() const { return live_.load(); }

    // Called on the server's threads; whoever sets them hands the work to its own thread.
    struct Hooks {
        std::function<void(const QString &peer)> connect;
        std::function<void(const QString &peer)> evict;
        // The number of live connections after every change: a connection taken, ended or evicted.
        std::function<void(int live)> liveChanged;
        std::function<void(const QString &peer, const QString &reason)> frameError;
        // A failure while a connection was served (that connection ends; it also goes to the exception line).
        std::function<void(const QString &peer, const QString &text)> failure;
    };
    // Set before start(): the server's threads read them without a lock.
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

private:
    struct Connection;
    void acceptLoop();
    void acceptOne();
    void serve(Connection *c);
    void serveRequests(Connection *c);
    void reportFailure(const QString &peer);
    void reap(bool all);
    void evictOldest();
    void wake();
    void liveChanged();

    MdbCore &core_;
    Hooks hooks_;
    std::atomic<bool> active_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> live_{0};
    uint16_t port_ = 0;
    QString address_;
    UniqueFd listenFd_;
    UniqueFd wakeFd_;
    std::thread acceptor_;
    std::vector<std::unique_ptr<Connection>> conns_; // touched by the acceptor thread only
};

} // namespace scada
