/*
 * Sets up an installed site for tests. It installs the build with cmake into its own folder and
 * copies the source tree's site folder over it. It then edits PLCM.ini so the programs use free
 * local ports. Processes started from it are OwnedProcess objects with the offscreen Qt platform
 * and a runtime folder of their own. ReservedPort keeps a TCP port bound while the site lives, so
 * nothing else takes it first. freePort only asks the system for a port and lets it go. waitFor,
 * catchesStopSignals and peakMiB poll the event loop and /proc.
 */
#include "support/InstalledSite.h"

#include "platform/IniFile.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>
#include <QUdpSocket>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace scada;

namespace scada::test {

ReservedPort::ReservedPort()
{
    // The address's port stays 0, so bind picks a free one and getsockname reads which it was.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The socket is bound but never listens, with SO_REUSEADDR set, so another socket that also
    // sets it can bind the same port meanwhile. Any failure leaves port_ as it was initialised.
    if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0
        || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
}

ReservedPort::~ReservedPort()
{
    // Closing releases the port for anyone.
    if (fd_ >= 0)
        ::close(fd_);
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The destination mirrors the path below from; for example, from "/s/site" and src
        // "/s/site/System/a.ini" give to + "/System/a.ini".
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else {
            // The parent is made here too, whatever order the iterator yields entries in.
            QDir().mkpath(QFileInfo(dst).absolutePath());
            // QFile::copy fails when the destination exists, so an installed file is removed
            // before the site's copy replaces it.
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
            // Owner write is added so that setIni can later save over files copied from read-only
            // sources.
            QFile(dst).setPermissions(QFile(dst).permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

InstalledSite::InstalledSite()
{
    OwnedProcess install;
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), binaryDir(), QStringLiteral("--prefix"), dir_.path()});
    // On failure or timeout error_ holds stderr followed by stdout, and ok_ stays false.
    if (!install.waitForFinished(kHangMs) || install.exitCode() != 0) {
        error_ = QString::fromLocal8Bit(install.readAllStandardError() + install.readAllStandardOutput());
        return;
    }
    if (!copyTree(sourcePath(QStringLiteral("site")), dir_.path())) {
        error_ = QStringLiteral("cannot copy the site");
        return;
    }
    ok_ = true;
}

InstalledSite::~InstalledSite() = default;

void InstalledSite::setIni(const QString &relative, const QString &section, const QString &key, const QString &value)
{
    // Each call loads, changes one key and saves, so several keys cost several rewrites of the
    // file.
    IniFile ini(dir_.filePath(relative));
    ini.writeString(section, key, value);
    ini.save();
}

QProcessEnvironment InstalledSite::environment(const QString &screenConfig) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty argument falls back to the configuration path built into the tests.
    const QString config = screenConfig.isEmpty() ? QStringLiteral(SCADA_OFFSCREEN_CONFIG) : screenConfig;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("SCADA_PROMPTS"), QStringLiteral("stderr"));
    // The single-instance lock in a runtime folder of its own (made 0700), apart from any other run.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockDir_.path());
    return env;
}

std::unique_ptr<QProcess> InstalledSite::start(const QString &screenConfig) const
{
    auto p = std::make_unique<OwnedProcess>();
    p->setProcessEnvironment(environment(screenConfig));
    p->setWorkingDirectory(dir_.path());
    // Returns without waiting for the program to start; the caller waits as it needs.
    p->start(dir_.filePath(QStringLiteral("scada")), {});
    return p;
}

std::unique_ptr<QProcess> InstalledSite::startPlantSim(int udpPort)
{
    auto sim = std::make_unique<OwnedProcess>();
    sim->start(path(QStringLiteral("plcsim")),
               {QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--udp"), QString::number(udpPort),
                QStringLiteral("--slaves"), QStringLiteral("1"), QStringLiteral("--plant-file"),
                path(QStringLiteral("tools/plant-site.txt")), QStringLiteral("--plant-period"), QStringLiteral("100")});
    // It says "udp PORT", then "ready".
    QByteArray out;
    // Stops at the "ready" line or when the simulator exits, within kHangMs; the outcome is not
    // checked and the process is returned either way.
    waitFor(
        [&] {
            out += sim->readAllStandardOutput();
            return out.contains("ready\n") || sim->state() == QProcess::NotRunning;
        },
        kHangMs);
    // With a port of 0 the simulator's first line names its port; "udp 40123\nready\n" gives
    // mid(4, 9 - 4) = "40123".
    if (udpPort == 0 && out.startsWith("udp ")) {
        const QByteArray port = out.mid(4, out.indexOf('\n') - 4);
        setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("PLC_NET"), QStringLiteral("Port"),
               QString::fromLatin1(port));
    }
    return sim;
}

int InstalledSite::freePort(bool udp)
{
    // The socket closes on return, so the port is free again but not held.
    if (udp) {
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        return s.localPort();
    }
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

InstalledSite::Ports InstalledSite::useFreePorts()
{
    // The ReservedPort lives in reserved_, keeping its port bound as long as the site.
    const auto reserve = [this] { return reserved_.emplace_back(std::make_unique<ReservedPort>())->port(); };
    // Braced initialisation runs left to right; the PLC port is UDP and not held, while the two
    // TCP ports are reserved.
    const Ports p{freePort(true), reserve(), reserve()};
    const QString plcm = QStringLiteral("System/INI/PLCM.ini");
    setIni(plcm, QStringLiteral("PLC_NET"), QStringLiteral("Port"), QString::number(p.plc));
    setIni(plcm, QStringLiteral("TCP_SERVER"), QStringLiteral("PORT"), QString::number(p.server));
    setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("PORT"), QString::number(p.modbus));
    setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    return p;
}

bool waitFor(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    // pred runs before the deadline is checked, so it is tried at least once even with ms 0; each
    // round handles events for up to 20 ms, then sleeps 5 ms.
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool catchesStopSignals(qint64 pid)
{
    bool ok = false;
    // SigCgt is a hex mask with bit n - 1 set for each caught signal n; a value that does not
    // parse gives false.
    const qulonglong caught = procStatus(pid, "SigCgt").toULongLong(&ok, 16);
    const qulonglong both = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1));
    return ok && (caught & both) == both;
}

qint64 peakMiB(qint64 pid)
{
    // VmHWM is in KiB and is cut to whole MiB; an unreadable value gives 0.
    return procStatus(pid, "VmHWM").split(' ').value(0).toLongLong() / 1024;
}

} // namespace scada::test
