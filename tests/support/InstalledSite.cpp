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

using namespace scada;

namespace scada::test {

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else {
            QDir().mkpath(QFileInfo(dst).absolutePath());
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
            QFile(dst).setPermissions(QFile(dst).permissions() | QFileDevice::WriteOwner);
        }
    }
    return true;
}

InstalledSite::InstalledSite()
{
    OwnedProcess install;
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), binaryDir(), QStringLiteral("--prefix"), dir_.path()});
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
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
    IniFile ini(dir_.filePath(relative));
    ini.writeString(section, key, value);
    ini.save();
}

QProcessEnvironment InstalledSite::environment(const QString &screenConfig) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString config = screenConfig.isEmpty() ? QStringLiteral(SCADA_OFFSCREEN_CONFIG) : screenConfig;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("SCADA_PROMPTS"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("SCADA_LOCK_DIR"), lockDir_.path());
    return env;
}

std::unique_ptr<QProcess> InstalledSite::start(const QString &screenConfig) const
{
    auto p = std::make_unique<OwnedProcess>();
    p->setProcessEnvironment(environment(screenConfig));
    p->setWorkingDirectory(dir_.path());
    p->start(dir_.filePath(QStringLiteral("scada")), {});
    return p;
}

std::unique_ptr<QProcess> InstalledSite::startPlantSim(int udpPort) const
{
    auto sim = std::make_unique<OwnedProcess>();
    sim->start(path(QStringLiteral("plcsim")),
               {QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--udp"), QString::number(udpPort),
                QStringLiteral("--slaves"), QStringLiteral("1"), QStringLiteral("--plant-file"),
                path(QStringLiteral("tools/plant-site.txt")), QStringLiteral("--plant-period"), QStringLiteral("100")});
    waitFor([&] { return sim->readAllStandardOutput().contains("ready") || sim->state() == QProcess::NotRunning; },
            10000);
    return sim;
}

int InstalledSite::freePort(bool udp)
{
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
    const Ports p{freePort(true), freePort(), freePort()};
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
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace scada::test
