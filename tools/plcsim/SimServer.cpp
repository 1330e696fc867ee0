/*
 * Connects the simulated PLCs in SimCore to the outside world. RTU frames arrive as UDP datagrams,
 * and ASCII lines arrive over TCP connections and a pseudo-terminal. Every request passes through
 * replyFor, which unframes it, lets the core answer and frames the answer again, and then through
 * deliver, which takes the next queued fault and extra fault from the core and sends, alters,
 * delays, copies or withholds the reply. Text commands from a loopback TCP port or from standard
 * input change the core's faults, silent slaves, words and plant flag, and a timer ticks the plant
 * once startPlant runs.
 */
#include "SimServer.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace plcsim {

namespace {
// Applies to the TCP, pty, standard input and control buffers, and is checked only after every
// complete line has been taken out.
constexpr int kMaxLine = 4096; // longer input without a line end is dropped
// Used by strayFor, which wraps the offset so the stray words stay inside the image.
constexpr int kStrayWords = 600; // a stray frame carries the words this far on from those asked for
}

SimServer::SimServer(SimCore &core, QObject *parent) : QObject(parent), core_(core)
{
    // The timer only ticks; the `plant tick` command calls tickPlant directly as well.
    connect(&plantTimer_, &QTimer::timeout, this, [this] { core_.tickPlant(); });
}

SimServer::~SimServer()
{
    // Only descriptors that startPty opened are closed here; the sockets, servers and notifiers
    // are children of this object and are deleted with it.
    if (ptyMaster_ >= 0)
        ::close(ptyMaster_);
    if (ptySlave_ >= 0)
        ::close(ptySlave_);
}

bool SimServer::startUdp(const QHostAddress &bind, quint16 port, QString *error)
{
    udp_ = new QUdpSocket(this);
    // Bound to port 0, so the system picks a free port; an OtherPort fault answers from this
    // socket, which gives the reply a different source port from the one the request went to.
    udpOther_ = new QUdpSocket(this);
    if (!udp_->bind(bind, port) || !udpOther_->bind(bind, 0)) {
        *error = QStringLiteral("udp: ") + udp_->errorString();
        return false;
    }
    connect(udp_, &QUdpSocket::readyRead, this, &SimServer::onUdp);
    return true;
}

bool SimServer::startTcp(const QHostAddress &bind, quint16 port, QString *error)
{
    tcp_ = new QTcpServer(this);
    if (!tcp_->listen(bind, port)) {
        *error = QStringLiteral("tcp: ") + tcp_->errorString();
        return false;
    }
    connect(tcp_, &QTcpServer::newConnection, this, &SimServer::onTcpConnection);
    return true;
}

bool SimServer::startPty(QString *path, QString *error)
{
    // The master must be granted and unlocked before its slave side can be opened.
    ptyMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (ptyMaster_ < 0 || ::grantpt(ptyMaster_) != 0 || ::unlockpt(ptyMaster_) != 0) {
        *error = QStringLiteral("pty: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // The slave path is handed back through `path`, so a client knows which device to open.
    const char *name = ::ptsname(ptyMaster_);
    if (!name) {
        *error = QStringLiteral("pty: no slave name");
        return false;
    }
    *path = QString::fromLocal8Bit(name);
    // Keep the slave side open in raw mode: no echo, no line-end translation, and no hang-up on the master
    // when a client closes its end.
    ptySlave_ = ::open(name, O_RDWR | O_NOCTTY);
    // If the slave cannot be opened, the pty still starts, just without raw mode.
    if (ptySlave_ >= 0) {
        termios t{};
        if (::tcgetattr(ptySlave_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(ptySlave_, TCSANOW, &t);
        }
    }
    ::fcntl(ptyMaster_, F_SETFL, ::fcntl(ptyMaster_, F_GETFL) | O_NONBLOCK);
    ptyNotifier_ = new QSocketNotifier(ptyMaster_, QSocketNotifier::Read, this);
    connect(ptyNotifier_, &QSocketNotifier::activated, this, &SimServer::onPty);
    return true;
}

bool SimServer::startControl(quint16 port, QString *error)
{
    control_ = new QTcpServer(this);
    // Listens on loopback only.
    if (!control_->listen(QHostAddress::LocalHost, port)) {
        *error = QStringLiteral("control: ") + control_->errorString();
        return false;
    }
    connect(control_, &QTcpServer::newConnection, this, &SimServer::onControlConnection);
    return true;
}

void SimServer::startStdinControl()
{
    stdinNotifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(stdinNotifier_, &QSocketNotifier::activated, this, &SimServer::onStdin);
}

void SimServer::startPlant(int periodMs)
{
    // The flag is set together with the timer; `plant off` clears only the flag and leaves the
    // timer running.
    core_.plantOn = true;
    plantTimer_.start(periodMs);
}

// Each of these returns 0 until its start method has run; udpPort reports the bound port, which
// matters when port 0 was asked for.
quint16 SimServer::udpPort() const { return udp_ ? udp_->localPort() : 0; }
quint16 SimServer::tcpPort() const { return tcp_ ? tcp_->serverPort() : 0; }
quint16 SimServer::controlPort() const { return control_ ? control_->serverPort() : 0; }

// A frame that fails its CRC or LRC gives an empty reply and leaves `payload` untouched; a valid
// frame sets `payload` even when the core answers nothing.
QByteArray SimServer::replyFor(const QByteArray &request, Framing framing, QByteArray *payload)
{
    const std::optional<QByteArray> p = framing == Framing::Rtu ? rtuPayload(request) : asciiPayload(request);
    if (!p)
        return {};
    *payload = *p;
    const QByteArray reply = core_.handle(*p);
    if (reply.isEmpty())
        return {};
    return framing == Framing::Rtu ? rtuFrame(reply) : asciiFrame(reply);
}

// Only a read of words has one: the same count of words further on, read without counting as a request.
QByteArray SimServer::strayFor(const QByteArray &request, Framing framing)
{
    // `request` is the unframed payload: exactly slave, function 03, first word and count, six
    // bytes in all.
    if (request.size() != 6 || request[1] != 0x03)
        return {};
    const int slave = static_cast<uint8_t>(request[0]);
    const int first = (static_cast<uint8_t>(request[2]) << 8) | static_cast<uint8_t>(request[3]);
    const int count = (static_cast<uint8_t>(request[4]) << 8) | static_cast<uint8_t>(request[5]);
    // For example, first 100 and count 10 give (100 + 600) % 1990 = 700, so words 700..709; first
    // 1500 and count 100 give 2100 % 1900 = 200. The modulo keeps other + count within kWords.
    const int other = (first + kStrayWords) % std::max(1, kWords - count);
    QByteArray reply;
    reply += static_cast<char>(slave);
    reply += static_cast<char>(0x03);
    reply += static_cast<char>(count * 2);
    for (int w = other; w < other + count; ++w) {
        const uint16_t v = core_.word(slave, w);
        reply += static_cast<char>(v >> 8);
        reply += static_cast<char>(v & 0xFF);
    }
    return framing == Framing::Rtu ? rtuFrame(reply) : asciiFrame(reply);
}

// Faults are taken only when there is a reply to send, so requests that get no answer leave the
// queues as they are; the extra is taken first, and on a Drop it is used up along with the drop.
template <typename Send>
void SimServer::deliver(QByteArray frame, Framing framing, const QByteArray &request, Send send, Send sendOther)
{
    if (frame.isEmpty())
        return;
    const std::optional<Fault> extra = core_.takeExtra();
    const std::optional<Fault> fault = core_.takeFault();
    int delay = 0;
    bool other = false;
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Drop:
            return;
        case FaultKind::Delay:
            delay = core_.delayOf(*fault);
            break;
        case FaultKind::BadSum:
            if (framing == Framing::Rtu) {
                // Flips bits of the last byte, the CRC's high byte, so the checksum no longer
                // matches.
                frame[frame.size() - 1] = static_cast<char>(frame[frame.size() - 1] ^ 0x5A);
            } else {
                // The LRC's last digit, before CR LF.
                char &c = frame[frame.size() - 3];
                // A '0' becomes '1' and any other digit becomes '0', so the LRC always changes.
                c = c == '0' ? '1' : '0';
            }
            break;
        case FaultKind::Truncate:
            if (framing == Framing::Rtu)
                frame.chop(std::min<qsizetype>(3, frame.size() - 1));
            else
                frame = frame.left(frame.size() / 2) + "\r\n";
            break;
        case FaultKind::Garbage:
            if (framing == Framing::Rtu)
                frame += QByteArray("\xFF\x00\x55", 3);
            else
                frame.insert(frame.size() - 2, "ZZ");
            break;
        case FaultKind::OtherPort:
            // Over UDP this sends from udpOther_; TCP and pty callers pass the same sender twice.
            other = true;
            break;
        case FaultKind::Copy:
        case FaultKind::Stray:
            break; // queued apart
        }
    }
    // Every reply that leaves is counted, faulted ones included; only a drop goes uncounted.
    ++core_.replies;
    // Chosen once, so a copy or a stray follows the reply out of the other port as well.
    auto out = other ? sendOther : send;
    auto at = [this, out](int ms, const QByteArray &f) {
        // Precise: a coarse timer (Qt's choice from 2 s on) may fire up to 5 % early, and a reply sent before its
        // delay would tell the link it is quicker than the fault asks.
        if (ms > 0)
            QTimer::singleShot(ms, Qt::PreciseTimer, this, [out, f] { out(f); });
        else
            out(f);
    };
    // A copy at 0 ms is sent as the doubled frame in one write, after any delay.
    if (extra && extra->kind == FaultKind::Copy && extra->arg == 0) {
        at(delay, frame + frame); // the reply and its copy in one datagram (one write)
        return;
    }
    at(delay, frame);
    if (!extra)
        return;
    // A copy repeats the frame as it was altered by the fault; a stray is built now from the
    // current words and is empty for anything but a read of words. Its time adds onto the reply's:
    // delay 200 and copy 50 send the copy at 250 ms.
    const QByteArray second = extra->kind == FaultKind::Copy ? frame : strayFor(request, framing);
    if (!second.isEmpty())
        at(delay + extra->arg, second);
}

void SimServer::onUdp()
{
    while (udp_->hasPendingDatagrams()) {
        const QNetworkDatagram d = udp_->receiveDatagram();
        if (!d.isValid())
            continue;
        const QHostAddress peer = d.senderAddress();
        const quint16 port = static_cast<quint16>(d.senderPort());
        // Held as QPointer, so a delayed send that fires after a socket is deleted does nothing.
        QPointer<QUdpSocket> main = udp_, other = udpOther_;
        std::function<void(const QByteArray &)> send = [main, peer, port](const QByteArray &f) {
            if (main)
                main->writeDatagram(f, peer, port);
        };
        std::function<void(const QByteArray &)> sendOther = [other, peer, port](const QByteArray &f) {
            if (other)
                other->writeDatagram(f, peer, port);
        };
        QByteArray request;
        // Each datagram is taken as one whole RTU frame; nothing is buffered between datagrams.
        const QByteArray reply = replyFor(d.data(), Framing::Rtu, &request);
        deliver(reply, Framing::Rtu, request, send, sendOther);
    }
}

void SimServer::onTcpConnection()
{
    while (QTcpSocket *s = tcp_->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onTcpData(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void SimServer::onTcpData(QTcpSocket *s)
{
    // The partial line left over from the previous readyRead is kept on the socket itself as the
    // dynamic property "buffer".
    QByteArray buffer = s->property("buffer").toByteArray() + s->readAll();
    qsizetype nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
        // The line keeps its '\n'; asciiPayload accepts it with or without CR LF.
        const QByteArray line = buffer.left(nl + 1);
        buffer.remove(0, nl + 1);
        // Delayed sends can outlive the connection, which is deleted after it disconnects.
        QPointer<QTcpSocket> p = s;
        std::function<void(const QByteArray &)> send = [p](const QByteArray &f) {
            if (p)
                p->write(f);
        };
        // Over TCP there is no other port to answer from: such a reply goes the normal way.
        QByteArray request;
        const QByteArray reply = replyFor(line, Framing::Ascii, &request);
        deliver(reply, Framing::Ascii, request, send, send);
    }
    if (buffer.size() > kMaxLine)
        buffer.clear();
    s->setProperty("buffer", buffer);
}

void SimServer::onPty()
{
    char chunk[512];
    for (;;) {
        // Reads until the non-blocking master has nothing left, or on error or end of file.
        const ssize_t n = ::read(ptyMaster_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        ptyBuffer_.append(chunk, n);
    }
    qsizetype nl;
    while ((nl = ptyBuffer_.indexOf('\n')) >= 0) {
        const QByteArray line = ptyBuffer_.left(nl + 1);
        ptyBuffer_.remove(0, nl + 1);
        const int fd = ptyMaster_;
        // Retries short writes; on an error, a full non-blocking master included, the rest of the
        // frame is dropped.
        std::function<void(const QByteArray &)> send = [fd](const QByteArray &f) {
            qsizetype done = 0;
            while (done < f.size()) {
                const ssize_t w = ::write(fd, f.constData() + done, static_cast<size_t>(f.size() - done));
                if (w <= 0)
                    break;
                done += w;
            }
        };
        QByteArray request;
        const QByteArray reply = replyFor(line, Framing::Ascii, &request);
        deliver(reply, Framing::Ascii, request, send, send);
    }
    if (ptyBuffer_.size() > kMaxLine)
        ptyBuffer_.clear();
}

void SimServer::onStdin()
{
    char chunk[512];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        stdinNotifier_->setEnabled(false); // end of input: the control channel is closed, the simulator goes on
        return;
    }
    stdinBuffer_.append(chunk, n);
    qsizetype nl;
    while ((nl = stdinBuffer_.indexOf('\n')) >= 0) {
        // The newline is cut off and the line trimmed, so a CR before it goes too.
        const QString line = QString::fromUtf8(stdinBuffer_.left(nl)).trimmed();
        stdinBuffer_.remove(0, nl + 1);
        if (line.isEmpty())
            continue;
        const QByteArray reply = command(line).toUtf8() + "\n";
        // Flushed at once, so a process reading the pipe sees each answer as soon as it is ready.
        std::fwrite(reply.constData(), 1, static_cast<size_t>(reply.size()), stdout);
        std::fflush(stdout);
    }
    if (stdinBuffer_.size() > kMaxLine)
        stdinBuffer_.clear();
}

void SimServer::onControlConnection()
{
    while (QTcpSocket *s = control_->nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // A trailing partial line stays in the socket until the rest of it arrives; more than
            // kMaxLine bytes with no line end are thrown away.
            while (s->canReadLine()) {
                const QString line = QString::fromUtf8(s->readLine()).trimmed();
                if (!line.isEmpty())
                    s->write(command(line).toUtf8() + "\n");
            }
            if (s->bytesAvailable() > kMaxLine)
                s->readAll();
        });
    }
}

QString SimServer::command(const QString &line)
{
    // The command word is case-insensitive. Numbers are read with base 0, so "0x10" gives 16 and a
    // leading 0 means octal.
    const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString cmd = f.value(0).toLower();
    auto number = [&](int i, bool *ok) { return f.value(i).toInt(ok, 0); };
    if (cmd == QLatin1String("fault")) {
        QString error;
        // The rest of the line is joined again and parsed as a fault, e.g. "fault delay 2
        // 100-300".
        const auto fault = parseFault(f.mid(1).join(QLatin1Char(' ')), &error);
        if (!fault)
            return QStringLiteral("err ") + error;
        core_.addFault(*fault);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("clear")) {
        core_.clearFaults();
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("silent")) {
        bool ok;
        const int slave = number(1, &ok);
        const QString state = f.value(2).toLower();
        if (!ok || slave < 1 || slave > 247 || (state != QLatin1String("on") && state != QLatin1String("off")))
            return QStringLiteral("err usage: silent SLAVE on|off");
        // Removing first means a repeated "on" never adds the slave twice.
        core_.silent.removeAll(slave);
        if (state == QLatin1String("on"))
            core_.silent.append(slave);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("set") || cmd == QLatin1String("get")) {
        bool ok1, ok2, ok3 = true;
        const int slave = number(1, &ok1), w = number(2, &ok2);
        // For get, ok3 stays true and v stays 0, so the shared range check passes.
        const int v = cmd == QLatin1String("set") ? number(3, &ok3) : 0;
        if (!ok1 || !ok2 || !ok3 || slave < 1 || slave > 247 || w < 0 || w >= kWords || v < 0 || v > 0xFFFF)
            return QStringLiteral("err usage: set SLAVE WORD VALUE | get SLAVE WORD");
        if (cmd == QLatin1String("set")) {
            core_.setWord(slave, w, static_cast<uint16_t>(v));
            return QStringLiteral("ok");
        }
        return QStringLiteral("value %1").arg(core_.word(slave, w));
    }
    if (cmd == QLatin1String("dump")) {
        bool ok1, ok2, ok3;
        const int slave = number(1, &ok1), first = number(2, &ok2), count = number(3, &ok3);
        // `count > kWords - first` also rejects a first word beyond the image: first 1990 allows
        // at most count 10.
        if (!ok1 || !ok2 || !ok3 || slave < 1 || slave > 247 || first < 0 || count < 1 || count > kWords - first)
            return QStringLiteral("err usage: dump SLAVE FIRST COUNT");
        QString reply = QStringLiteral("words");
        for (int w = first; w < first + count; ++w)
            reply += QLatin1Char(' ') + QString::number(core_.word(slave, w));
        return reply;
    }
    if (cmd == QLatin1String("stats"))
        return QStringLiteral("requests %1 replies %2").arg(core_.requests).arg(core_.replies);
    if (cmd == QLatin1String("plant")) {
        const QString arg = f.value(1).toLower();
        if (arg == QLatin1String("tick")) {
            bool ok = true;
            const int n = f.size() > 2 ? number(2, &ok) : 1;
            if (!ok || n < 1 || n > 100000)
                return QStringLiteral("err usage: plant tick [N]");
            // Forces the plant on for these ticks only and then restores the flag, so ticking
            // works while the plant is off.
            const bool was = core_.plantOn;
            core_.plantOn = true;
            for (int i = 0; i < n; ++i)
                core_.tickPlant();
            core_.plantOn = was;
            return QStringLiteral("ok");
        }
        if (arg != QLatin1String("on") && arg != QLatin1String("off"))
            return QStringLiteral("err usage: plant on|off|tick [N]");
        core_.plantOn = arg == QLatin1String("on");
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("quit")) {
        // Queued, so the "ok" is returned and written by the caller before the event loop handles
        // the quit.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QStringLiteral("ok");
    }
    return QStringLiteral("err unknown command (fault, clear, silent, set, get, dump, stats, plant, quit)");
}

} // namespace plcsim
