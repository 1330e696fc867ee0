/*
 * Drives a Python SMTP sink script as an owned child process and makes a throwaway certificate
 * authority with openssl for TLS cases. start turns Options into the sink's arguments, then reads
 * its first output line "PORT n" to learn the port it bound. stop closes the sink's stdin, on
 * which the --until-stdin-closes flag has it exit, and kills it only after a time-out. Received
 * mail is read back from the output folder: messages are counted by their .json files, each
 * message n is the pair n.eml and n.json, and events.log holds one event per line.
 */
#include "support/SmtpServer.h"

#include "support/TestSupport.h"
#include "support/OwnedProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

namespace scada::test {

namespace {

// Used twice by stop: once for the sink to end after its stdin closes, once more after a kill.
constexpr int kStopTimeoutMs = 5000;

// aiosmtpd is a Debian package: the system's interpreter has it, another one on the PATH may not.
QString python()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(system) ? system : QStringLiteral("python3");
}

// stdout and stderr are merged so that a failure report shows both; a hang, crash or non-zero exit
// adds a non-fatal gtest failure and returns false.
bool openssl(const QString &dir, const QStringList &args)
{
    OwnedProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(kHangMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << args.join(' ').toStdString() << ": " << p.readAll().toStdString();
        return false;
    }
    return true;
}

// An unencrypted (-nodes) P-256 key and a certificate request for `subject`; callers append the
// output options.
QStringList newKeyRequest(const QString &key, const QString &subject)
{
    return {QStringLiteral("req"),    QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
            QStringLiteral("-subj"), subject};
}

bool signedServer(const QString &dir, const QString &name, const QString &altNames, int serial)
{
    writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".ext"), "subjectAltName=" + altNames.toLatin1() + "\n");
    return openssl(dir, newKeyRequest(name + QStringLiteral(".key"), QStringLiteral("/CN=") + name)
                            << QStringLiteral("-out") << name + QStringLiteral(".csr"))
           && openssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                            name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                            QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-set_serial"),
                            QString::number(serial), QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-extfile"), name + QStringLiteral(".ext"), QStringLiteral("-out"),
                            name + QStringLiteral(".pem")});
}

} // namespace

TestCertificates makeTestCertificates(const QString &dir)
{
    const bool ok = openssl(dir, newKeyRequest(QStringLiteral("ca.key"), QStringLiteral("/CN=SCADA test CA"))
                                     << QStringLiteral("-x509") << QStringLiteral("-days") << QStringLiteral("2")
                                     << QStringLiteral("-out") << QStringLiteral("ca.pem"))
                    && signedServer(dir, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1,DNS:localhost"), 2)
                    && signedServer(dir, QStringLiteral("other"), QStringLiteral("DNS:other.example"), 3);
    // Any failed step gives default-constructed certificates.
    if (!ok)
        return {};
    auto at = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    return {at("ca.pem"), at("server.pem"), at("server.key"), at("other.pem"), at("other.key")};
}

int freeLoopbackPort()
{
    QTcpServer s;
    // Port 0 lets the kernel choose; the server closes when `s` goes, so the port is returned free
    // but not held, and 0 means listen failed.
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

SmtpServer::SmtpServer(const QString &folder) : folder_(folder) { QDir().mkpath(folder); }

SmtpServer::~SmtpServer() { stop(); }

bool SmtpServer::start(const Options &o, QString *why)
{
    // Stopping first lets a second start replace a running sink.
    stop();
    QStringList args{sourcePath(QStringLiteral("tools/smtp-sink/smtp_sink.py")), QStringLiteral("--out"), folder_,
                     QStringLiteral("--port"), QString::number(o.port), QStringLiteral("--until-stdin-closes")};
    if (!o.cert.isEmpty())
        args << QStringLiteral("--cert") << o.cert << QStringLiteral("--key") << o.key;
    if (!o.user.isEmpty())
        args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
    if (o.dataDelaySeconds > 0)
        args << QStringLiteral("--data-delay") << QString::number(o.dataDelaySeconds);
    if (o.dataNever)
        args << QStringLiteral("--data-never");
    if (o.refuse)
        args << QStringLiteral("--refuse");
    if (o.storeAtDot)
        args << QStringLiteral("--store-at-dot");
    if (o.closeWithoutReply)
        args << QStringLiteral("--close-without-reply");
    process_ = std::make_unique<OwnedProcess>();
    process_->start(python(), args);
    // Waits at most kHangMs for the sink's first line, or for its end if it dies first.
    const bool up = QTest::qWaitFor([&] { return process_->canReadLine() || process_->state() == QProcess::NotRunning; },
                                    kHangMs);
    const QByteArray line = up ? process_->readLine().trimmed() : QByteArray();
    // No line, or any line other than "PORT n", is a failure: that line and the sink's stderr go
    // to `why`, and the sink is stopped.
    if (!line.startsWith("PORT ")) {
        if (why)
            *why = QString::fromUtf8(line + process_->readAllStandardError());
        stop();
        return false;
    }
    // "PORT 2525" gives 2525, the text after the five characters of "PORT ".
    port_ = line.mid(5).toInt();
    return true;
}

void SmtpServer::stop()
{
    if (!process_)
        return;
    // Closing stdin is what tells the sink to exit.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(kStopTimeoutMs)) {
        process_->kill();
        process_->waitForFinished(kStopTimeoutMs);
    }
    process_.reset();
}

int SmtpServer::messageCount() const
{
    // One .json file is written per stored message.
    return static_cast<int>(QDir(folder_).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

bool SmtpServer::waitForMessages(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return messageCount() >= count; }, timeoutMs);
}

SmtpServer::Received SmtpServer::message(int n) const
{
    // Message n is the pair of files n.eml and n.json.
    const QString base = folder_ + QLatin1Char('/') + QString::number(n);
    Received r;
    r.raw = readFile(base + QStringLiteral(".eml"));
    r.info = QJsonDocument::fromJson(readFile(base + QStringLiteral(".json"))).object();
    return r;
}

QStringList SmtpServer::events() const
{
    const QString text = QString::fromUtf8(readFile(folder_ + QStringLiteral("/events.log")));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int SmtpServer::eventCount(const QString &kind) const
{
    int n = 0;
    for (const QString &e : events())
        n += e.startsWith(kind + QLatin1Char(' ')) ? 1 : 0;
    return n;
}

} // namespace scada::test
