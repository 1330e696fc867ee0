// modemsim: a Hayes modem on a pseudo-terminal, for tests and the demo.
//
//   modemsim --peer HOST:PORT [--guard-ms MS] [--connect-ms MS] [--log FILE]
//
// The program opens the printed pseudo-terminal as its serial port. In command mode the modem answers AT commands
// (Z, E, I, S, &, V, Q, X, L, M, H, O, A, D; a dial string ending in ";" is the line test and returns to command
// mode) with verbose result codes: OK, ERROR, NO DIALTONE, BUSY, NO ANSWER, CONNECT 9600, NO CARRIER, RING. A dial
// that connects opens a TCP connection to the peer (plcsim's Modbus ASCII port) and carries the data both ways until
// "+++" framed by the guard time, a hang-up, the peer closing or a dropped carrier.
//
// With --log it writes what it hears to FILE, a line each: "cmd LINE" (command mode), "data BYTES" (carried to the
// peer), "escape +++"; control characters as \r, \n, \xHH.
//
// It prints "pty PATH" and "ready". Commands on standard input, one per line, each answered with one line:
//   dial connect|busy|nocarrier|error|nodialtone|noanswer|silent
//                                                          what the next dials get (sticky; default connect)
//   line ok|nodialtone                                     whether the line has a dial tone (the line test)
//   silent on|off                                          the modem says nothing at all
//   drop                                                   the carrier is lost: NO CARRIER, back to command mode
//   ring                                                   an incoming call: RING; ATA then connects to the peer
//   say WORDS                                              the modem puts the line WORDS on the wire now
//   state                                                  command, dialling, data or online
//   stats | quit
#include "ModemSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    const QByteArray b = line.toUtf8() + "\n";
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString &message)
{
    const QByteArray b = ("modemsim: " + message + "\n").toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modemsim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Hayes modem simulator on a pseudo-terminal."));
    p.addHelpOption();
    const QCommandLineOption peerOpt(QStringLiteral("peer"), QStringLiteral("Where a connection leads."),
                                     QStringLiteral("HOST:PORT"));
    const QCommandLineOption guardOpt(QStringLiteral("guard-ms"), QStringLiteral("Silence around \"+++\"."),
                                      QStringLiteral("MS"), QString::number(modemsim::ModemSim::kDefaultGuardMs));
    const QCommandLineOption connectOpt(QStringLiteral("connect-ms"), QStringLiteral("From ATD or ATA to CONNECT."),
                                        QStringLiteral("MS"), QString::number(modemsim::ModemSim::kDefaultConnectMs));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Where to write what the modem hears."),
                                    QStringLiteral("FILE"));
    p.addOptions({peerOpt, guardOpt, connectOpt, logOpt});
    p.process(app);

    const QString peer = p.value(peerOpt);
    const qsizetype colon = peer.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon > 0 ? peer.mid(colon + 1).toUInt(&portOk) : 0;
    const QHostAddress host(peer.left(colon));
    if (host.isNull() || !portOk || port == 0 || port > 65535)
        return fail(QStringLiteral("give --peer HOST:PORT"));
    bool guardOk = false, connectOk = false;
    const int guard = p.value(guardOpt).toInt(&guardOk);
    const int connectMs = p.value(connectOpt).toInt(&connectOk);
    if (!guardOk || guard < 1 || guard > 60000 || !connectOk || connectMs < 0 || connectMs > 60000)
        return fail(QStringLiteral("bad --guard-ms or --connect-ms"));

    modemsim::ModemSim modem(host, quint16(port));
    modem.guardMs = guard;
    modem.connectMs = connectMs;
    QString path, error;
    if (p.isSet(logOpt) && !modem.openLog(p.value(logOpt), &error))
        return fail(error);
    if (!modem.start(&path, &error))
        return fail(error);
    say(QStringLiteral("pty ") + path);

    QByteArray input;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit(); // the controller went away
            return;
        }
        input.append(buf, n);
        qsizetype nl;
        while ((nl = input.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(input.left(nl)).trimmed();
            input.remove(0, nl + 1);
            if (line == QLatin1String("quit")) {
                say(QStringLiteral("bye"));
                app.quit();
                return;
            }
            if (!line.isEmpty())
                say(modem.command(line));
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
