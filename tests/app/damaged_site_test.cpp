// The whole program, installed, started on a site whose files are damaged the ways a site's files go wrong: a
// settings file that is a link to a device that never ends or a pipe nobody writes, a name or an address of
// megabytes, a NUL tail. It starts with the defaults of what it could not read, serves its clients, stays small and
// ends at a service stop (SIGTERM) as on a sound site.
#include "support/InstalledSite.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <functional>
#include <sys/stat.h>

using namespace scada;

using scada::test::InstalledSite;
using scada::test::waitFor;

namespace {

constexpr int kStartMs = 20000; // a sound site serves within a few seconds even on a loaded machine
constexpr int kStopMs = 15000;  // the shutdown sequence takes about one
constexpr qint64 kMaxPeakMiB = 256; // a sound site runs in well under 100 MiB
constexpr qsizetype kHuge = 4 << 20;

struct SiteDamage {
    const char *name;
    std::function<void(InstalledSite &)> damage;
    bool serves; // the command server is configured by files the damage leaves alone
};

void replaceIn(InstalledSite &site, const char *relative, const QByteArray &from, const QByteArray &to)
{
    const QString path = site.path(QString::fromLatin1(relative));
    QByteArray bytes = test::readFile(path);
    const qsizetype at = bytes.indexOf(from);
    ASSERT_GE(at, 0) << relative << ": " << from.constData();
    test::writeFile(path, bytes.replace(at, from.size(), to));
}

void linkTo(InstalledSite &site, const char *relative, const char *device)
{
    const QString path = site.path(QString::fromLatin1(relative));
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(QString::fromLatin1(device), path));
}

const SiteDamage kDamages[] = {
    {"OptionsLinkedToDevZero", [](InstalledSite &s) { linkTo(s, "System/INI/Options.ini", "/dev/zero"); }, true},
    {"NetConfigLinkedToDevUrandom",
     [](InstalledSite &s) { linkTo(s, "System/Project/NETCONFIG.CFG", "/dev/urandom"); }, true},
    {"PlcmIsAPipe",
     [](InstalledSite &s) {
         const QString path = s.path(QStringLiteral("System/INI/PLCM.ini"));
         QFile::remove(path);
         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
     },
     false},
    {"StationNameOfMegabytes",
     [](InstalledSite &s) { replaceIn(s, "System/Project/NETCONFIG.CFG", "nName=PLC_1", "nName=PLC_1" + QByteArray(kHuge, 'A')); },
     true},
    {"ServerAddressOfMegabytes",
     [](InstalledSite &s) { replaceIn(s, "System/INI/PLCM.ini", "IP=127.0.0.1", "IP=127.0.0.1" + QByteArray(kHuge, '1')); },
     false},
    {"TreeCaptionOfMegabytes",
     [](InstalledSite &s) { replaceIn(s, "System/Project/NETCONFIG.tre", "\tPLC_1", "\tPLC_1" + QByteArray(kHuge, 'A')); },
     true},
    {"NulTailAfterTheStationName",
     [](InstalledSite &s) {
         const QString path = s.path(QStringLiteral("System/Project/NETCONFIG.CFG"));
         const QByteArray bytes = test::readFile(path);
         const qsizetype at = bytes.indexOf("nName=PLC");
         ASSERT_GE(at, 0);
         test::writeFile(path, bytes.left(at + 9) + QByteArray(kHuge, '\0'));
     },
     true},
};

qint64 peakMiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return 0;
}

class DamagedSite : public ::testing::TestWithParam<SiteDamage> {
protected:
    InstalledSite site;
    std::unique_ptr<QProcess> program;
    int tcp = 0;

    void SetUp() override
    {
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        tcp = site.useFreePorts().server;
        const QString plcm = QStringLiteral("System/INI/PLCM.ini");
        // No PLC and no Modbus server: the damage is all these tests are about.
        site.setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("CONNECTENABLE"), QStringLiteral("0"));
        site.setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("STARTSERVER"), QStringLiteral("0"));
        GetParam().damage(site);
    }

    void TearDown() override
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
    }

    bool serverGreets()
    {
        QTcpSocket c;
        return waitFor(
            [&] {
                if (program->state() == QProcess::NotRunning)
                    return true;
                if (c.state() == QAbstractSocket::UnconnectedState)
                    c.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(tcp));
                return c.state() == QAbstractSocket::ConnectedState && c.canReadLine();
            },
            kStartMs) && program->state() == QProcess::Running;
    }
};

TEST_P(DamagedSite, StartsWithTheDefaultsServesAndStopsAtAServiceStop)
{
    QElapsedTimer clock;
    clock.start();
    program = site.start();
    ASSERT_TRUE(program->waitForStarted());
    if (GetParam().serves) {
        EXPECT_TRUE(serverGreets()) << "the command server did not answer within " << kStartMs << " ms: "
                                    << program->readAllStandardError().constData();
        std::fprintf(stderr, "%s: serving after %lld ms\n", GetParam().name, static_cast<long long>(clock.elapsed()));
    } else {
        // Nothing to wait for but the start-up itself; a stop during it must be taken as well.
        waitFor([] { return false; }, 2000);
    }
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().constData();
    const qint64 peak = peakMiB(program->processId());
    EXPECT_LT(peak, kMaxPeakMiB);

    QElapsedTimer stop;
    stop.start();
    program->terminate(); // SIGTERM
    ASSERT_TRUE(program->waitForFinished(kStopMs)) << "a service stop was not taken within " << kStopMs << " ms";
    std::fprintf(stderr, "%s: peak %lld MiB, stopped %lld ms after SIGTERM\n", GetParam().name,
                 static_cast<long long>(peak), static_cast<long long>(stop.elapsed()));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().constData();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSite, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<SiteDamage> &i) { return std::string(i.param.name); });

} // namespace
