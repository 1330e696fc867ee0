/*
 * Simulates a Hayes modem on the master side of a pseudo-terminal, driven by the Qt event loop.
 * onPty reads what the program writes to the slave and routes it by mode_: in command modes the
 * bytes collect into lines that runCommandLine splits into single AT commands for runCommand, and
 * in data mode they go to onDataBytes, which forwards them to the TCP peer but holds back a
 * possible "+++" until escapeTimer_ decides it. A dial or an answer sets Dialling, and after
 * connectMs connectPeer opens the socket. onPeerConnected, the socket's error and disconnect
 * signals and dropCarrier then move the mode on and report each result through say. command() is
 * the test's side channel: it sets what later dials get, rings, drops the call and reads the
 * counters.
 */
#include "ModemSim.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace modemsim {

namespace {

// ASCII-only uppercasing, so commands match in any case they were typed in; bytes outside a-z pass
// through unchanged.
QByteArray upper(QByteArray s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Takes the decimal digits at the front of `s` (0 when there are none).
int takeNumber(QByteArray &s)
{
    // At most six digits are taken, so a long run of digits cannot overflow int. Whatever follows
    // stays in s as the next command. Example: "12AB" gives 12 and leaves "AB"; "E" alone gives 0
    // and leaves "".
    int n = 0, i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 6)
        n = n * 10 + (s[i++] - '0');
    s.remove(0, i);
    return n;
}

} // namespace

ModemSim::ModemSim(QHostAddress peer, quint16 peerPort, QObject *parent)
    : QObject(parent), peer_(std::move(peer)), peerPort_(peerPort)
{
    // Single shot: it runs once for each complete "+++", and restarting it moves the deadline.
    escapeTimer_.setSingleShot(true);
    connect(&escapeTimer_, &QTimer::timeout, this, &ModemSim::escapeChecked);
}

// tcp_ and notifier_ are children of this object and are deleted with it; only the plain
// descriptors and the log file are closed here.
ModemSim::~ModemSim()
{
    if (log_)
        std::fclose(log_);
    if (keep_ >= 0)
        ::close(keep_);
    if (master_ >= 0)
        ::close(master_);
}

bool ModemSim::start(QString *ptyPath, QString *error)
{
    // If a step after posix_openpt fails, the master stays in master_ and is closed by the
    // destructor; the caller gets false and the reason in error.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        *error = QStringLiteral("pty: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    const char *name = ::ptsname(master_);
    if (!name) {
        *error = QStringLiteral("pty: no slave name");
        return false;
    }
    *ptyPath = QString::fromLocal8Bit(name);
    // A raw slave handle of our own keeps the line up between the program's opens and closes of the port.
    keep_ = ::open(name, O_RDWR | O_NOCTTY);
    // Raw mode on the slave turns off echo, line editing and CR/LF translation, so bytes pass
    // between the program and the master unchanged. If the open failed, this step is skipped.
    termios t{};
    if (keep_ >= 0 && ::tcgetattr(keep_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(keep_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // With the master non-blocking, onPty can read until nothing is left; the notifier calls it
    // whenever the program has written to the slave.
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ModemSim::onPty);
    // The guard time before a first escape is measured from here until a CONNECT restarts it.
    lastData_.start();
    return true;
}

bool ModemSim::openLog(const QString &path, QString *error)
{
    // Append mode, so several runs can share one log file.
    log_ = std::fopen(path.toLocal8Bit().constData(), "a");
    if (!log_)
        *error = QStringLiteral("log: ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
    return log_ != nullptr;
}

// Backslash is escaped too, so "\r", "\n" and "\xHH" in the log are unambiguous and a log line
// never holds its own line break. Example: bytes 03 'A' '\' are logged as "\x03A\x5c".
void ModemSim::heard(const char *kind, const QByteArray &bytes)
{
    if (!log_)
        return;
    QByteArray line = QByteArray(kind) + ' ';
    for (const char c : bytes) {
        if (c == '\r')
            line += "\\r";
        else if (c == '\n')
            line += "\\n";
        else if (uchar(c) < 0x20 || uchar(c) >= 0x7F || c == '\\')
            line += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            line += c;
    }
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), log_);
    // Flushed after every line, so a test reading the file sees each line as soon as it is heard.
    std::fflush(log_);
}

// Loops until every byte is written, retrying while the master is full (EAGAIN) or interrupted
// (EINTR); any other error discards what is left of the bytes.
void ModemSim::writePty(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (errno != EAGAIN && errno != EINTR)
            return;
    }
}

// Results are framed by CR LF on both sides, like verbose Hayes result codes; in silent mode
// nothing is written.
void ModemSim::say(const QByteArray &result)
{
    if (!silent_)
        writePty("\r\n" + result + "\r\n");
}

void ModemSim::onPty()
{
    char chunk[1024];
    for (;;) {
        // Stops on 0 or an error, which also covers EAGAIN once the non-blocking master is empty.
        // Each chunk is handled in the mode current at that moment, so a mode change applies from
        // the next chunk on.
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        const QByteArray bytes(chunk, n);
        switch (mode_) {
        case Mode::Data:
            onDataBytes(bytes);
            break;
        case Mode::Dialling:
            // Any character aborts a dial, as on a real modem.
            mode_ = Mode::Command;
            // mode_ is already Command, so the pending connectPeer timer finds the dial aborted.
            // The aborting bytes are then read as command text.
            say("NO CARRIER");
            onCommandBytes(bytes);
            break;
        case Mode::Command:
        case Mode::OnlineCommand:
            onCommandBytes(bytes);
            break;
        }
    }
}

// ---- Command mode -------------------------------------------------------------------------------------------

void ModemSim::onCommandBytes(const QByteArray &bytes)
{
    // The whole chunk is echoed before it is parsed, including any bytes after a dial that are not
    // run as commands.
    if (echo_ && !silent_)
        writePty(bytes);
    for (const char c : bytes) {
        if (c == '\n')
            continue;
        // LF is ignored and CR ends a line. Characters past kMaxCommandLine are dropped, and the
        // line still runs with its first 256.
        if (c != '\r') {
            if (line_.size() < kMaxCommandLine)
                line_ += c;
            continue;
        }
        const QByteArray line = line_;
        line_.clear();
        // Each complete line is logged before it runs, even when it holds no AT.
        heard("cmd", line);
        runCommandLine(line);
        if (mode_ == Mode::Data || mode_ == Mode::Dialling)
            return; // what follows a dial on the same write is not a command
    }
}

void ModemSim::runCommandLine(const QByteArray &text)
{
    // Everything before the first "AT" is ignored, so "xxATE0" runs E0. The commands then run left
    // to right, and the line answers OK once at the end: "ATE0 V1" runs E, then V, then says OK. A
    // bare "AT" answers OK.
    const QByteArray line = upper(text);
    const qsizetype at = line.indexOf("AT");
    if (at < 0)
        return; // not addressed to the modem: a real one ignores it too
    QByteArray rest = line.mid(at + 2).trimmed();
    while (!rest.isEmpty()) {
        switch (runCommand(rest)) {
        case Step::Next:
            rest = rest.trimmed();
            break;
        case Step::Error:
            say("ERROR");
            return;
        case Step::Said:
            return; // a dial, an answer or a hang-up ends the line and says its own result
        }
    }
    say("OK");
}

ModemSim::Step ModemSim::runCommand(QByteArray &rest)
{
    // rest is never empty here, because runCommandLine calls this only while text remains. One
    // letter and its arguments are consumed from the front.
    const char c = rest[0];
    rest.remove(0, 1);
    switch (c) {
    // Z restores only echo; its profile number is read and ignored.
    case 'Z':
        takeNumber(rest);
        echo_ = true;
        return Step::Next;
    case 'E':
        echo_ = takeNumber(rest) != 0;
        return Step::Next;
    // These settings are read and ignored: result codes are always the verbose words.
    case 'V':
    case 'Q':
    case 'X':
    case 'L':
    case 'M':
        takeNumber(rest);
        return Step::Next;
    case 'I':
        if (!silent_)
            writePty("\r\n" + QByteArray::number(takeNumber(rest) == 1 ? 255 : 56000) + "\r\n");
        return Step::Next;
    // S registers are parsed but not stored: "S12=50" is swallowed, "S0?" prints nothing, and the
    // guard time stays guardMs.
    case 'S': {
        takeNumber(rest);
        if (rest.startsWith('=')) {
            rest.remove(0, 1);
            takeNumber(rest);
        } else if (rest.startsWith('?')) {
            rest.remove(0, 1);
        }
        return Step::Next;
    }
    case '&':
        // "&" with nothing after it is ERROR; otherwise one character and an optional number are
        // skipped, so &F and &W0 are accepted.
        if (rest.isEmpty())
            return Step::Error;
        rest.remove(0, 1);
        takeNumber(rest);
        return Step::Next;
    case 'H':
        takeNumber(rest);
        // Hangs up only from online command mode, and ends the line with its own OK. In plain
        // command mode H does nothing and the line goes on.
        if (mode_ == Mode::OnlineCommand) {
            if (tcp_)
                tcp_->abort();
            ++hangups_;
            mode_ = Mode::Command;
            say("OK");
            return Step::Said;
        }
        return Step::Next;
    case 'O':
        takeNumber(rest);
        // O returns to data mode only from online command mode, where the socket is still open;
        // anywhere else it is ERROR.
        if (mode_ != Mode::OnlineCommand)
            return Step::Error;
        mode_ = Mode::Data;
        say("CONNECT 9600");
        return Step::Said;
    case 'A':
        // The rest of the line is dropped. Without a pending ring, ATA answers NO CARRIER at once;
        // with one, it connects after connectMs like a dial.
        rest.clear();
        if (!ringing_) {
            say("NO CARRIER");
            return Step::Said;
        }
        ringing_ = false;
        mode_ = Mode::Dialling;
        QTimer::singleShot(connectMs, this, &ModemSim::connectPeer);
        return Step::Said;
    case 'D': {
        // The digits of the dial string are never used, because every call leads to the one peer;
        // only a trailing ';' matters. dials_ also counts line tests.
        const bool stay = rest.trimmed().endsWith(';');
        rest.clear();
        ++dials_;
        dial(stay);
        return Step::Said;
    }
    default:
        return Step::Error;
    }
}

// A dial string ending in ";" only goes off hook, dials and returns to command mode: the line test.
void ModemSim::dial(bool pulseTestOnly)
{
    // No dial tone is checked before the line test, so "line nodialtone" fails even "ATD;".
    if (!lineDialtone_) {
        say("NO DIALTONE");
        return;
    }
    if (pulseTestOnly) {
        say("OK");
        return;
    }
    // dialOutcome_ stays until the control channel changes it, so every later dial gets the same
    // result. Silent says nothing and leaves the mode in Command.
    switch (dialOutcome_) {
    case DialOutcome::Connect:
        mode_ = Mode::Dialling;
        QTimer::singleShot(connectMs, this, &ModemSim::connectPeer);
        break;
    case DialOutcome::Busy:
        say("BUSY");
        break;
    case DialOutcome::NoCarrier:
        say("NO CARRIER");
        break;
    case DialOutcome::Error:
        say("ERROR");
        break;
    case DialOutcome::NoDialtone:
        say("NO DIALTONE");
        break;
    case DialOutcome::NoAnswer:
        say("NO ANSWER");
        break;
    case DialOutcome::Silent:
        break;
    }
}

// ---- Data mode ----------------------------------------------------------------------------------------------

void ModemSim::connectPeer()
{
    if (mode_ != Mode::Dialling)
        return; // aborted meanwhile
    // The socket of an earlier call is deleted only here, when a new one replaces it.
    delete tcp_;
    tcp_ = new QTcpSocket(this);
    connect(tcp_, &QTcpSocket::connected, this, &ModemSim::onPeerConnected);
    connect(tcp_, &QTcpSocket::readyRead, this, &ModemSim::onPeerData);
    connect(tcp_, &QTcpSocket::disconnected, this, &ModemSim::dropCarrier);
    // A failure while dialling reads as NO CARRIER; after CONNECT it is the same carrier loss as a
    // disconnect.
    connect(tcp_, &QTcpSocket::errorOccurred, this, [this] {
        if (mode_ == Mode::Dialling) {
            mode_ = Mode::Command;
            say("NO CARRIER");
        } else {
            dropCarrier();
        }
    });
    tcp_->connectToHost(peer_, peerPort_);
}

void ModemSim::onPeerConnected()
{
    // A typed character may have aborted the dial while the connection was pending; the late
    // connection is then dropped.
    if (mode_ != Mode::Dialling) {
        tcp_->abort();
        return;
    }
    // Turns off Nagle batching, so each small piece written in onDataBytes goes out at once.
    tcp_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    mode_ = Mode::Data;
    ++connects_;
    // A partial escape from an earlier call must not carry over into this one.
    pendingPlus_.clear();
    say("CONNECT 9600");
    // The guard time starts at CONNECT, so a "+++" sent right after connecting is data.
    lastData_.start();
}

void ModemSim::onPeerData()
{
    // Read in every mode so the socket buffer empties; data that arrives in online command mode is
    // discarded, not queued.
    const QByteArray bytes = tcp_->readAll();
    if (mode_ != Mode::Data)
        return; // in online command mode the far end's data are not shown
    bytesDown_ += bytes.size();
    writePty(bytes);
}

void ModemSim::onDataBytes(const QByteArray &bytes)
{
    heard("data", bytes);
    // An escape needs guardMs of silence before the first '+', then only pluses up to three, then
    // guardMs of silence checked by escapeTimer_. Pluses after the first may come at any pace.
    // Example with guardMs 1000: after 1 s idle, "++" then "+" are held, and the timer starts on
    // the third. "+++A" before the timer fires sends all four bytes as data.
    const bool afterGuard = lastData_.elapsed() >= guardMs;
    lastData_.start();
    const QByteArray all = pendingPlus_ + bytes;
    const bool escapeSoFar = QByteArray("+++").startsWith(all) && (afterGuard || !pendingPlus_.isEmpty());
    if (escapeSoFar) {
        pendingPlus_ = all;
        if (all.size() == 3)
            escapeTimer_.start(guardMs);
        return;
    }
    escapeTimer_.stop();
    pendingPlus_.clear();
    // Counts every byte meant for the peer, including bytes that are not written because the
    // socket is no longer connected.
    bytesUp_ += all.size();
    if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState)
        tcp_->write(all);
}

void ModemSim::escapeChecked()
{
    // The mode may have changed since the timer was started, for example through a dropped
    // carrier, so the escape is checked again.
    if (mode_ != Mode::Data || pendingPlus_ != "+++")
        return;
    pendingPlus_.clear();
    heard("escape", "+++");
    mode_ = Mode::OnlineCommand;
    say("OK");
}

void ModemSim::dropCarrier()
{
    // Only a live call can be dropped; during a dial or in command mode this does nothing and says
    // nothing.
    if (mode_ != Mode::Data && mode_ != Mode::OnlineCommand)
        return;
    // The mode changes before abort(), so any disconnected signal the abort raises returns at the
    // check above.
    mode_ = Mode::Command;
    pendingPlus_.clear();
    escapeTimer_.stop();
    if (tcp_)
        tcp_->abort();
    say("NO CARRIER");
}

// ---- Control ------------------------------------------------------------------------------------------------

QString ModemSim::command(const QString &text)
{
    // Whitespace is collapsed before splitting; only the first two words matter, except for "say",
    // which takes all the rest.
    const QStringList f = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.isEmpty())
        return QStringLiteral("error empty command");
    const QString verb = f[0];
    const QString arg = f.value(1);
    if (verb == QLatin1String("dial")) {
        static const QList<QPair<QString, DialOutcome>> outcomes = {
            {QStringLiteral("connect"), DialOutcome::Connect},
            {QStringLiteral("busy"), DialOutcome::Busy},
            {QStringLiteral("nocarrier"), DialOutcome::NoCarrier},
            {QStringLiteral("error"), DialOutcome::Error},
            {QStringLiteral("nodialtone"), DialOutcome::NoDialtone},
            {QStringLiteral("noanswer"), DialOutcome::NoAnswer},
            {QStringLiteral("silent"), DialOutcome::Silent},
        };
        for (const auto &o : outcomes)
            if (o.first == arg) {
                dialOutcome_ = o.second;
                return QStringLiteral("ok");
            }
        return QStringLiteral("error dial connect|busy|nocarrier|error|nodialtone|noanswer|silent");
    }
    // "line" and "silent" take exactly their two words; any other argument falls through to "error
    // unknown command".
    if (verb == QLatin1String("line") && (arg == QLatin1String("ok") || arg == QLatin1String("nodialtone"))) {
        lineDialtone_ = arg == QLatin1String("ok");
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("silent") && (arg == QLatin1String("on") || arg == QLatin1String("off"))) {
        silent_ = arg == QLatin1String("on");
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("drop")) {
        dropCarrier();
        return QStringLiteral("ok");
    }
    // ringing_ stays set until an ATA answers it; RING is written once and not repeated.
    if (verb == QLatin1String("ring")) {
        ringing_ = true;
        say("RING");
        return QStringLiteral("ok");
    }
    // Writes the port directly, so it is heard even in silent mode.
    if (verb == QLatin1String("say") && !arg.isEmpty()) {
        // A line on the wire now, heard by whoever reads the port next (also a line left from before it opened).
        writePty("\r\n" + text.simplified().section(QLatin1Char(' '), 1).toLatin1() + "\r\n");
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("state")) {
        // The names follow Mode's declaration order: Command, Dialling, Data, OnlineCommand.
        static const char *names[] = {"command", "dialling", "data", "online"};
        return QString::fromLatin1(names[int(mode_)]);
    }
    // Counters since start: "up" is bytes from the program meant for the peer, "down" is bytes
    // from the peer shown on the port.
    if (verb == QLatin1String("stats"))
        return QStringLiteral("dials %1 connects %2 hangups %3 up %4 down %5")
            .arg(dials_).arg(connects_).arg(hangups_).arg(bytesUp_).arg(bytesDown_);
    return QStringLiteral("error unknown command");
}

} // namespace modemsim
