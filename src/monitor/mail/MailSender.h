#pragma once
// Sends one message over SMTP with libcurl, on a worker thread of its own so that the GUI thread never blocks on
// the network. Plain SMTP, or TLS from the start of the connection with the server's certificate and host name
// verified against the system's authorities (plus an optional extra one). The password goes to libcurl only: no
// debug callback is installed and no text this class reports can hold it. The server's replies are read (a header
// callback sees those only, never what the client sends) so that a refusal is reported in the server's own words.
//
// A transfer has two bounds. Up to the moment its last byte has been handed over, the job's transfer limit (and
// the owner's watchdog, through abortBeforeEnd()) ends it. From then on the server may have stored the message,
// and a repeat would give the recipient a second copy: the reply to the end of the message is awaited up to the
// job's final-reply limit (RFC 5321 4.5.3.2.6 gives it 10 minutes), and a transfer that ends without it says so
// (MailOutcome::NoFinalReply) rather than failing. libcurl's own time limits are set beyond both bounds: it checks
// them only once a reply has come, and would then turn a late acceptance into a failure.
//
// A transfer can always be ended from outside: stop() shuts its socket down, which wakes libcurl from any wait on
// the server. The owner never waits on the network for long: stopping gives a transfer a short moment to end and
// then leaves the thread to finish alone.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <thread>

namespace scada {

inline constexpr int kSmtpConnectTimeoutMs = 5000;
// RFC 5321 4.5.3.2.6: how long a client waits for the reply to the end of a message.
inline constexpr int kSmtpFinalReplyMs = 10 * 60 * 1000;
// Once that reply is in, the closing QUIT gets this long: the message's fate is known already.
inline constexpr int kSmtpQuitWaitMs = 3000;
// How long stop() waits for an aborted transfer before it leaves the thread behind.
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
    // The exchange up to the message's last byte, connection included, ends with a time-out after this long;
    // 0: no limit.
    int transferLimitMs = 0;
    // The wait for the reply to the end of the message, from its last byte on.
    int finalReplyMs = kSmtpFinalReplyMs;
};

// How a transfer ended.
enum class MailOutcome {
    Accepted, // the server answered the end of the message with success
    Failed,   // the server has not got the whole message, or refused it for now (4yz)
    // The server refused with a 5yz reply (RFC 5321 4.2.1): a permanent refusal, not to be repeated as it stands.
    Refused,
    TimedOut, // the transfer limit ran out before the message's end
    // The whole message went, but its reply did not come (the final-reply limit ran out, the connection closed,
    // or the transfer was stopped): the server may have stored it.
    NoFinalReply,
};

// One transfer and its worker thread's state (MailSender.cpp).
class SmtpTransfer;

class MailSender : public QObject {
    Q_OBJECT
public:
    explicit MailSender(QObject *parent = nullptr);
    // stop()
    ~MailSender() override;

    // From start() until finished() has been delivered on this object's thread.
    bool busy() const { return busy_; }
    // False, starting nothing, while busy.
    bool start(MailJob job);
    // Ends a running transfer now, unless its last byte has already been handed over (false: then its reply is
    // awaited under the final-reply limit). An ended transfer finishes as failed, unless the server had already
    // accepted it.
    bool abortBeforeEnd();
    // Ends a running transfer whatever its phase and waits for its thread at most kMailStopWaitMs; finished() is
    // no longer delivered. Returns how the transfer ended, or nothing when none ran. A transfer still running when
    // the wait ends counts as NoFinalReply once its message had gone whole, else as Failed.
    std::optional<MailOutcome> stop();

signals:
    // The client's progress, for the status line.
    void status(const QString &text);
    void connected();
    // The message's last byte has been handed over: from now on its reply is awaited.
    void messageSent();
    void disconnected();
    // error is empty when the message was accepted; after NoFinalReply it says why the reply did not come; after a
    // 4yz or 5yz reply it quotes the server's reply line.
    void finished(scada::MailOutcome outcome, const QString &error);

private:
    // The worker hands the transfer's end over through it.
    friend class SmtpTransfer;
    void deliverFinished(MailOutcome outcome, const QString &error);

    std::thread thread_;
    std::shared_ptr<SmtpTransfer> transfer_;
    bool busy_ = false;
};

} // namespace scada
