#pragma once
// Sends one message over SMTP with libcurl, on a worker thread of its own so that the GUI thread never blocks on
// the network. Plain SMTP, or TLS from the start of the connection with the server's certificate and host name
// verified against the system's authorities (plus an optional extra one). The password goes to libcurl only: no
// debug callback is installed and no text this class reports can hold it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <thread>

namespace scada {

inline constexpr int kSmtpConnectTimeoutMs = 5000;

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
};

class MailSender : public QObject {
    Q_OBJECT
public:
    explicit MailSender(QObject *parent = nullptr);
    // Stops a running transfer and waits for its thread.
    ~MailSender() override;

    // From start() until finished() has been delivered on this object's thread.
    bool busy() const { return busy_; }
    // False, starting nothing, while busy.
    bool start(MailJob job);
    // Makes a running transfer stop soon; it then finishes with an error.
    void abort();

    // One transfer, shared by this object and its thread.
    struct Transfer;

signals:
    // The client's progress, for the status line.
    void status(const QString &text);
    void connected();
    void disconnected();
    // error is empty when the message was accepted.
    void finished(bool ok, const QString &error);

private:
    void deliverFinished(bool ok, const QString &error);

    std::thread thread_;
    std::shared_ptr<Transfer> transfer_;
    bool busy_ = false;
};

} // namespace scada
