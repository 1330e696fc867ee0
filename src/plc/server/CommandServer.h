#pragma once
// The TCP command server: one listening address, an acceptor thread, a thread per connection, one request line in
// and one reply line out through the Translator. Lives on the GUI thread; its other threads hand everything that
// touches the GUI state to it through a GuiCall.
#include "platform/UniqueFd.h"
#include "plc/settings/PlcSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace scada {

class GuiCall;
class Translator;
struct ExceptionText;

// Request lines longer than this are refused with kLineTooLongReply and skipped up to their end.
inline constexpr int kMaxRequestLine = 16 * 1024;
inline constexpr char kLineTooLongReply[] = "ERR_LINE_TOO_LONG";
// Replies a client has not taken yet; past this the connection waits for the client, and drops it when the
// client takes nothing for kStalledClientMs.
inline constexpr int kMaxUnsentBytes = 256 * 1024;
inline constexpr int kStalledClientMs = 10000;
// Connection threads run this much below the process's scheduling priority (a larger nice value).
inline constexpr int kConnectionNiceIncrement = 5;
// How often a connection thread looks at its stop flag, its outbox and its time limits while the client is idle.
inline constexpr int kConnectionPollMs = 20;
// A line begun and not finished within this long drops the connection; one that completes no line at all within
// the idle time ([TCP_SERVER] IDLETIMEOUT) is closed too, so that idle clients cannot hold the slots.
inline constexpr int kPartialLineMs = 10000;
// A server whose port is taken (another program, an outgoing connection that took it) tries again this often until
// it listens.
inline constexpr int kListenRetryMs = 3000;

// What the server's page shows of it, named after the page's controls.
struct CommandServerView {
    QString IP_Server;
    QString ServerPort;
    bool ConnectCheck = false;
    QString StatusBarTCP;
    QStringList lbProcesses;

    bool operator==(const CommandServerView &) const = default;
};

class CommandServer : public QObject {
    Q_OBJECT
public:
    explicit CommandServer(Translator &translator, QObject *parent = nullptr);
    ~CommandServer() override;

    // `IP_Server`, `ServerPort`, `ConnectCheck`, the client list and the connection limit of [TCP_SERVER].
    void applySettings(const PlcmSettings &settings);
    QString address() const { return address_; }
    void setAddress(const QString &a) { address_ = a; }
    QString portText() const { return portText_; }
    void setPortText(const QString &p) { portText_ = p; }
    bool connectEnabled() const { return connectEnabled_; }
    void setConnectEnabled(bool on) { connectEnabled_ = on; }
    int maxConnections() const { return maxConnections_.load(); }
    void setMaxConnections(int n) { maxConnections_.store(n < 1 ? 1 : n); }
    // The time limits apply to connections opened afterwards.
    int stalledClientMs() const { return stalledClientMs_.load(); }
    void setStalledClientMs(int ms) { stalledClientMs_.store(ms); }
    int idleTimeoutMs() const { return idleTimeoutMs_.load(); }
    void setIdleTimeoutMs(int ms) { idleTimeoutMs_.store(ms); }
    int partialLineMs() const { return partialLineMs_.load(); }
    void setPartialLineMs(int ms) { partialLineMs_.store(ms); }

    // A start whose listen fails for a reason that may pass (the port taken, the address not there yet) keeps
    // trying: tickListen() tries again every kListenRetryMs until the server listens or is stopped. A port or an
    // address that is no number or no address, or port 0, is refused for good.
    bool ServerStart();
    bool ServerStop();
    // The status tick's part: the next try of a start that is waiting for its port, when its time has come.
    void tickListen();
    // A start is waiting for its port.
    bool listenPending() const { return retrying_; }
    // The operator's start: nothing while the server switch is off; the outcome goes into the process list.
    void startAndReport();
    // The operator's stop, refused while the server is busy; a failure goes into the process list.
    void stopAndReport();
    // The start-up sequencer's call: starts the server when the server switch is on.
    void autoStart();

    bool isActive() const;
    // The port actually listened on (0 when stopped).
    quint16 listeningPort() const;
    // Connections open and not being closed.
    int connectionCount() const { return live_.load(); }

    const QStringList &ServerErrors() const { return serverErrors_; }
    bool ServerOpOK() const { return serverOpOK_; }
    // `StatusBarTCP`.
    QString statusText() const { return status_; }
    // `lbProcesses`.
    const QStringList &processes() const { return processes_; }
    void clearProcesses();
    // The settings, the status and the process list as the page shows them; the signals below say when they change.
    CommandServerView view() const { return {address_, portText_, connectEnabled_, status_, processes_}; }

    // `Button4`: the test request; logs "Res: " + the reply.
    QByteArray testRequest(const QString &text);
    // `Button5`: sends the line "Out" to the connection opened last while it is open.
    bool sendToLastClient(const QByteArray &line = "Out");

    // Requests of connection threads waiting for the GUI thread (tests).
    int waitingForGui() const;

signals:
    // applySettings ran: the address, port, switch and client list may all differ.
    void settingsChanged();
    // Said once for each new reason the server cannot listen, and when it listens: for the PLC manager's log (the
    // standard error has it too).
    void listenNote(const QString &line);
    void processesChanged();
    void statusChanged();

private:
    class Listener;
    class Connection;
    friend class Connection;

    void startAcceptor();
    void stopAcceptor();
    // Any thread: the acceptor wakes, joins the connections that have finished and looks at its stop flag.
    void wakeAcceptor();
    void acceptLoop(int listenFd);
    void accept(int descriptor);
    // At the connection limit: closes the connection whose last answered request of an admitted client is oldest.
    // Those never answered go first: those that said something other than such a request before those that said
    // nothing yet, the earliest opened first. Never one that is answering such a request or has one waiting; false
    // when every connection is. Called with connectionsMutex_ held, as are the two below.
    bool evictOneLocked(int limit);
    void refuseLocked(Connection &newcomer, int limit);
    // The server's log and, once per address, the process list.
    void noteLocked(const QString &logWord, const QString &what, Connection &c, int limit);
    // Takes the finished connections (or all) out of the list; they join when destroyed.
    std::vector<std::unique_ptr<Connection>> takeConnections(bool all);
    void addProcess(const QString &line);
    void clientConnected(const QString &entry);
    void clientDisconnected(const QString &entry);
    void setStatus(const QString &s);
    // Listens on the settings' address and port; false with the reason.
    bool listen(QString *error);
    // Takes the connections of a listener that has its port.
    void listening(const QString &note);
    void sayListen(const QString &line);
    // A failure while a connection was served: the server's log and the exception line. Any thread.
    void reportFailure(const ExceptionText &e);

    Translator &translator_;
    std::unique_ptr<GuiCall> gui_;
    std::unique_ptr<Listener> listener_;
    std::thread acceptor_;
    std::atomic<bool> acceptorStop_{false};
    UniqueFd wakeFd_;
    std::mutex connectionsMutex_; // connections_, last_ and peekBuffer_
    std::vector<std::unique_ptr<Connection>> connections_;
    QByteArray peekBuffer_; // where the choice of whom to evict looks into the sockets
    std::atomic<int> live_{0};
    Connection *last_ = nullptr;

    QString address_ = QStringLiteral("127.0.0.1");
    QString portText_ = QStringLiteral("0");
    bool connectEnabled_ = false;
    std::atomic<int> maxConnections_{kTcpMaxConnections};
    std::atomic<int> stalledClientMs_{kStalledClientMs};
    std::atomic<int> idleTimeoutMs_{kTcpIdleSeconds * 1000};
    std::atomic<int> partialLineMs_{kPartialLineMs};

    QStringList serverErrors_;
    bool serverOpOK_ = false;
    bool retrying_ = false;
    int64_t nextTryMs_ = 0;
    QString lastListenError_; // said already: a try that fails alike says nothing
    QString status_;
    QStringList processes_;
};

} // namespace scada
