#pragma once
// The TCP command server: one listening address, a thread per connection, one request line in and one reply line
// out through the Translator. Lives on the GUI thread; its connection threads hand everything that touches the
// GUI state to it through a GuiCall.
#include "plc/settings/PlcSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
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
// How often a connection thread looks at its stop flag and its outbox while the client is idle.
inline constexpr int kConnectionPollMs = 20;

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
    int maxConnections() const { return maxConnections_; }
    void setMaxConnections(int n) { maxConnections_ = n < 1 ? 1 : n; }
    int stalledClientMs() const { return stalledClientMs_; }
    void setStalledClientMs(int ms) { stalledClientMs_ = ms; }

    bool ServerStart();
    bool ServerStop();
    void btnStartServerClick();
    void btnStopServerClick();
    // The start-up sequencer's call: starts the server when the server switch is on.
    void autoStart();

    bool isActive() const;
    // The port actually listened on (0 when stopped).
    quint16 listeningPort() const;
    int connectionCount() const { return live_.load(); }

    const QStringList &ServerErrors() const { return serverErrors_; }
    bool ServerOpOK() const { return serverOpOK_; }
    // `StatusBarTCP`.
    QString statusText() const { return status_; }
    // `lbProcesses`.
    const QStringList &processes() const { return processes_; }
    void clearProcesses();

    // `Button4`: the test request; logs "Res: " + the reply.
    QByteArray testRequest(const QString &text);
    // `Button5`: sends the line "Out" to the connection opened last while it is open.
    bool sendToLastClient(const QByteArray &line = "Out");

    Translator &translator() { return translator_; }
    // Requests of connection threads waiting for the GUI thread (tests).
    int waitingForGui() const;

signals:
    void processesChanged();
    void statusChanged();

private:
    class Listener;
    class Connection;
    friend class Connection;

    void accept(qintptr descriptor);
    void addProcess(const QString &line);
    void clientConnected(const QString &entry);
    void clientDisconnected(const QString &entry);
    void reapFinished();
    void setStatus(const QString &s);
    // A failure while a connection was served: the server's log and the exception line. Any thread.
    void reportFailure(const ExceptionText &e);

    Translator &translator_;
    std::unique_ptr<GuiCall> gui_;
    std::unique_ptr<Listener> listener_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::atomic<int> live_{0};
    Connection *last_ = nullptr;

    QString address_ = QStringLiteral("127.0.0.1");
    QString portText_ = QStringLiteral("0");
    bool connectEnabled_ = false;
    int maxConnections_ = kTcpMaxConnections;
    int stalledClientMs_ = kStalledClientMs;

    QStringList serverErrors_;
    bool serverOpOK_ = false;
    QString status_;
    QStringList processes_;
};

} // namespace scada
