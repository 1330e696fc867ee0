// plcsim: a PLC simulator for tests and the demo.
//
//   plcsim [--bind ADDR] [--udp PORT] [--tcp PORT] [--pty] [--slaves 1,2] [--plant | --plant-file FILE]
//          [--plant-period MS] [--fault "KIND [COUNT|*] [ARG]"]... [--control PORT] [--seed N]
//   plcsim --site FOLDER [...]    answers where the site's UDP station link calls: the address and port of
//                                 [PLC_NET] in FOLDER/System/INI/PLCM.ini, instead of --bind and --udp
//
// A plant file has one line per item ("#" starts a comment); the plant takes one step per plant period:
//   drift SLAVE WORD MIN MAX STEP      the word wanders by up to STEP per step, within MIN..MAX
//   pump SLAVE WORD BIT ON OFF         the bit is set for ON steps, then cleared for OFF steps
//   alarm SLAVE WORD BIT PERIOD ACTIVE [FROM]
//                                      the bit is set for ACTIVE steps of every PERIOD steps, from step FROM
//                                      of the period (0 when not given)
//   steps SLAVE WORD HOLD VALUE[:H]... the word takes the values in turn, each for HOLD (or its own H) steps
//   bit SLAVE WORD BIT if COND         the bit follows the condition
//   count SLAVE WORD EVERY             the word grows by one every EVERY steps and never falls (a counter)
//   count32 SLAVE WORD EVERY           the same for a double word: WORD the high half, WORD+1 the low one
//   runtime SLAVE HOURS MINUTES        continuous run time: a minute every 60 steps into two words
//   sum SLAVE WORD DIVISOR W[*W]...    the word is the sum of the products of the words (signed), divided by DIVISOR
//                                      and rounded, from the words as the step has left them so far (a power from
//                                      voltages, currents and the power factor)
//   set SLAVE WORD[.BIT] VALUE         the value at start; the plant leaves it alone afterwards (a setpoint, an
//                                      enable command: an operator's write stays)
//   events SLAVE START SLOTS           the PLC's event area at word START: a 10-word header (index of the last
//                                      event in word 0, records held in word 3, 0xAAAA in word 8) and a ring of
//                                      SLOTS 5-word records (BCD time, channel code, value)
//   event SLAVE WORD.BIT               a record (switched on or off) each step the bit has changed
//   event SLAVE WORD                   a value record each step the word has changed (WORD 0..511)
// Every line but set, events and event may end with "if COND": the item moves only while COND holds. While it does not, a drift
// rests at 0 (and a sum), a pump or alarm bit is clear, steps hold their first value (and start over from it), a counter
// stands and a run time is 0. COND is one or more terms joined by "&", each on the item's slave: WORD.BIT (the
// bit is set), !WORD.BIT (it is clear), WORD=V[,V...] (the word holds one of the values), WORD<V or WORD>V (the
// word, signed, is below or above V).
// --plant without a file moves a small default set on slaves 1 and 2.
//
// Modbus RTU over UDP (one frame per datagram, the reply goes to the sender), Modbus ASCII over TCP and over a
// pseudo-terminal. Port 0 picks a free port. On start it prints one line per transport ("udp PORT", "tcp PORT",
// "pty PATH", "control PORT") and then "ready". Commands on standard input or on the control port, one per line:
//   fault KIND [COUNT|*] [ARG]   KIND: drop, delay (ARG ms, default 200, or a random MIN-MAX ms per request),
//                                badsum, truncate, garbage, otherport; and, along with those, copy (the reply
//                                again ARG ms after it; 0, the default: in the reply's own datagram or write) and
//                                stray (ARG ms after the reply, default 30, a reply of as many words 600 on)
//   clear | set SLAVE WORD VALUE | get SLAVE WORD | dump SLAVE FIRST COUNT | stats | plant on|off|tick [N] | quit
//   silent SLAVE on|off          the slave hears requests and never answers
#include "SimCore.h"
#include "SimServer.h"
#include "SiteLink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

namespace {

void say(const QString &line)
{
    const QByteArray b = line.toUtf8() + "\n";
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString &message)
{
    const QByteArray b = ("plcsim: " + message + "\n").toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    return 2;
}

bool port(const QString &text, quint16 *out)
{
    bool ok;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v > 65535)
        return false;
    *out = static_cast<quint16>(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN); // a reader that went away must not end the simulator
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("plcsim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("PLC simulator: Modbus RTU over UDP, Modbus ASCII over TCP and a "
                                               "pseudo-terminal; 2000 words per slave address."));
    p.addHelpOption();
    const QCommandLineOption bindOpt(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                     QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption udpOpt(QStringLiteral("udp"), QStringLiteral("Modbus RTU over UDP."), QStringLiteral("PORT"));
    const QCommandLineOption tcpOpt(QStringLiteral("tcp"), QStringLiteral("Modbus ASCII over TCP."),
                                    QStringLiteral("PORT"));
    const QCommandLineOption ptyOpt(QStringLiteral("pty"), QStringLiteral("Modbus ASCII over a pseudo-terminal."));
    const QCommandLineOption slavesOpt(QStringLiteral("slaves"), QStringLiteral("Slave addresses that answer."),
                                       QStringLiteral("LIST"));
    const QCommandLineOption plantOpt(QStringLiteral("plant"), QStringLiteral("Move the plant."));
    const QCommandLineOption plantFileOpt(QStringLiteral("plant-file"),
                                          QStringLiteral("Plant description: drift, pump, alarm, steps, bit, count, count32, runtime and set lines."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption periodOpt(QStringLiteral("plant-period"), QStringLiteral("Plant step in ms."),
                                       QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("A fault for the next requests."),
                                      QStringLiteral("FAULT"));
    const QCommandLineOption controlOpt(QStringLiteral("control"), QStringLiteral("Control port on loopback."),
                                        QStringLiteral("PORT"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the plant's drift."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption siteOpt(QStringLiteral("site"),
                                     QStringLiteral("Answer where the site's UDP station link calls ([PLC_NET] of PLCM.ini)."),
                                     QStringLiteral("FOLDER"));
    p.addOptions({bindOpt, udpOpt, tcpOpt, ptyOpt, slavesOpt, plantOpt, plantFileOpt, periodOpt, faultOpt, controlOpt,
                  seedOpt, siteOpt});
    p.process(app);

    QHostAddress bind(p.value(bindOpt));
    QString udpPort = p.value(udpOpt), tcpPort = p.value(tcpOpt);
    if (p.isSet(siteOpt)) {
        if (p.isSet(bindOpt) || p.isSet(udpOpt) || p.isSet(tcpOpt))
            return fail(QStringLiteral("--site names the address and port: give no --bind, --udp or --tcp with it"));
        plcsim::SiteLink link;
        QString error;
        if (!plcsim::readSiteLink(p.value(siteOpt), &link, &error))
            return fail(error);
        bind = link.address;
        udpPort = QString::number(link.port);
    }
    if (bind.isNull())
        return fail(QStringLiteral("bad --bind address"));
    if (udpPort.isNull() && tcpPort.isNull() && !p.isSet(ptyOpt))
        return fail(QStringLiteral("give at least one of --udp, --tcp, --pty"));

    plcsim::SimCore core(p.value(seedOpt).toUInt());
    if (p.isSet(slavesOpt)) {
        for (const QString &s : p.value(slavesOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok;
            const int a = s.trimmed().toInt(&ok);
            if (!ok || a < 1 || a > 247)
                return fail(QStringLiteral("bad slave address ") + s);
            core.slaves.append(a);
        }
    }
    for (const QString &faultText : p.values(faultOpt)) {
        QString error;
        const auto f = plcsim::parseFault(faultText, &error);
        if (!f)
            return fail(error);
        core.addFault(*f);
    }
    if (p.isSet(plantFileOpt)) {
        QFile file(p.value(plantFileOpt));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + file.fileName());
        QString error;
        if (!core.loadPlant(QString::fromUtf8(file.readAll()), &error))
            return fail(file.fileName() + QStringLiteral(": ") + error);
    } else if (p.isSet(plantOpt)) {
        core.defaultPlant();
    }

    plcsim::SimServer server(core);
    QString error;
    if (!udpPort.isNull()) {
        quint16 port_;
        if (!port(udpPort, &port_) || !server.startUdp(bind, port_, &error))
            return fail(error.isEmpty() ? QStringLiteral("bad --udp port")
                                        : error + QStringLiteral(" (%1:%2)").arg(bind.toString(), udpPort));
        say(QStringLiteral("udp %1").arg(server.udpPort()));
    }
    if (!tcpPort.isNull()) {
        quint16 port_;
        if (!port(tcpPort, &port_) || !server.startTcp(bind, port_, &error))
            return fail(error.isEmpty() ? QStringLiteral("bad --tcp port")
                                        : error + QStringLiteral(" (%1:%2)").arg(bind.toString(), tcpPort));
        say(QStringLiteral("tcp %1").arg(server.tcpPort()));
    }
    if (p.isSet(ptyOpt)) {
        QString path;
        if (!server.startPty(&path, &error))
            return fail(error);
        say(QStringLiteral("pty ") + path);
    }
    if (p.isSet(controlOpt)) {
        quint16 port_;
        if (!port(p.value(controlOpt), &port_) || !server.startControl(port_, &error))
            return fail(error.isEmpty() ? QStringLiteral("bad --control port") : error);
        say(QStringLiteral("control %1").arg(server.controlPort()));
    }
    if (p.isSet(plantOpt) || p.isSet(plantFileOpt)) {
        bool ok;
        const int period = p.value(periodOpt).toInt(&ok);
        if (!ok || period < 10)
            return fail(QStringLiteral("bad --plant-period"));
        server.startPlant(period);
    }
    server.startStdinControl();
    say(QStringLiteral("ready"));
    return app.exec();
}
