#pragma once
// Sends one message over SMTP with libcurl, on a worker thread of its own so that the GUI thread never blocks on
// the network. Plain SMTP, or TLS from the start of the connection with the server's certificate and host name
// verified against the system's authorities (plus an optional extra one). The password goes to libcurl only: no
// debug callback is installed and no text this class reports can hold it.
//
// A transfer can always be ended from outside: abort() shuts its socket down, which wakes libcurl from any wait on
// the server (the reply to the end of the message included, where libcurl polls no callback), and the job's
// transfer limit bounds the whole exchange. The owner never waits on the network: its destructor gives a
// hanging transfer a short moment to end and then leaves the thread to finish alone.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <thread>

namespace scada {

inline constexpr int kSmtpConnectTimeoutMs = 5000;
// How long the owner's destructor waits for an aborted transfer before it leaves the thread behind.
inline constexpr int kMailStopWaitMs = 2500;

struct MailJob {
    QString host;
    int port = 25;
    bool tls = false;
    QString caFile; // extra trusted authority (PEM); empty for the system's only
    bool login = false;
    QByteArray user;
    QByteArray password;
    QString from;          // envelope sender
    QStringList recipients; // envelope recipients
    QByteArray message;    // the whole message, CR LF line ends
    int connectTimeoutMs = kSmtpConnectTimeoutMs;
    // The whole exchange, connection included, ends with a time-out after this long; 0: no limit.
    int transferLimitMs = 0;
};

// How a transfer ended.
enum class MailOutcome {
    Accepted, // the server answered the end of the message with success
    Failed,
    TimedOut, // the transfer limit ran out
};

class MailSender : public QObject {
    Q_OBJECT
public:
    explicit MailSender(QObject *parent = nullptr);
    // Ends a running transfer; waits for its thread at most kMailStopWaitMs.
    ~MailSender() override;

    // From start() until finished() has been delivered on this object's thread.
    bool busy() const { return busy_; }
    // False, starting nothing, while busy.
    bool start(MailJob job);
    // Ends a running transfer now: it then finishes as failed, unless the server had already accepted it.
    void abort();

    // One transfer, shared by this object and its thread.
    struct Transfer;

signals:
    // The client's progress, for the status line.
    void status(const QString &text);
    void connected();
    void disconnected();
    // error is empty when the message was accepted.
    void finished(scada::MailOutcome outcome, const QString &error);

private:
    void deliverFinished(MailOutcome outcome, const QString &error);

    std::thread thread_;
    std::shared_ptr<Transfer> transfer_;
    bool busy_ = false;
};

} // namespace scada
