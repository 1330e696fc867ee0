#pragma once
// A real SMTP server for the tests of the notifier and of the whole program: tools/smtp-sink/smtp_sink.py (Debian
// python3-aiosmtpd) on a loopback port, plain or with TLS from the start, with certificates made by the test with
// openssl.
#include "support/TestSupport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <memory>

namespace scada::test {

// A certificate authority and two server certificates signed by it: one for 127.0.0.1, one for another name.
struct TestCertificates {
    QString caPem;
    QString serverPem;
    QString serverKey;
    QString otherNamePem;
    QString otherNameKey;
};

// Makes the certificates in `dir` (openssl). Empty paths when openssl fails.
TestCertificates makeTestCertificates(const QString &dir);

// A loopback port that nothing listens on right now.
int freeLoopbackPort();

class SmtpServer {
public:
    struct Options {
        int port = 0; // 0: a free one
        QString cert; // TLS from the start when set
        QString key;
        QString user; // a login is required when set
        QString password;
        // Misbehaviour at the end of a message: its answer after this many seconds, or never; or 554.
        double dataDelaySeconds = 0;
        bool dataNever = false;
        bool refuse = false;
        // The message kept as soon as its end arrives, whatever follows (else only once 250 reaches the client).
        bool storeAtDot = false;
        // The connection closed instead of the answer (after dataDelaySeconds).
        bool closeWithoutReply = false;
    };
    struct Received {
        QByteArray raw;   // the message as received
        QJsonObject info; // envelope and what Python's e-mail reader made of it
    };

    // Messages are written to `folder`.
    explicit SmtpServer(const QString &folder);
    ~SmtpServer();
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    // Starts and waits until it listens. False (with the server's output) when it does not come up.
    bool start(const Options &options, QString *why = nullptr);
    void stop();
    int port() const { return port_; }

    int messageCount() const;
    bool waitForMessages(int count, int timeoutMs = kHangMs) const;
    // Message n, from 1.
    Received message(int n) const;
    // What the server saw of every message offered, in order: "DATA n <Message-ID>" when its end arrived, "STORED n"
    // when kept then, then "ACCEPTED n", "REFUSED n", "ABANDONED n" (the client went before the answer) or "CLOSED n"
    // (the server went instead of answering).
    QStringList events() const;
    int eventCount(const QString &kind) const;

private:
    QString folder_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

} // namespace scada::test
