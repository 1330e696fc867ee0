// The whole program, installed into a temporary folder with the default site and run as a user runs it.
#include "app/ProgramEntry.h"
#include "app/StartChecks.h"
#include "support/InstalledSite.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace scada;

using scada::test::InstalledSite;
using scada::test::kHangMs;
using scada::test::waitFor;

namespace {

const QString kLockName = QStringLiteral("MYPROJECT_CHECKEXIST.lock");

// Starts the program on the site's own ports and waits until it holds the single-instance lock: it holds it from
// the moment its file is there.
void StartHoldingTheLock(InstalledSite &site, std::unique_ptr<QProcess> &first)
{
    site.useFreePorts();
    first = site.start();
    ASSERT_TRUE(first->waitForStarted());
    const QString lock = QDir(site.lockFolder()).filePath(kLockName);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(lock) || first->state() == QProcess::NotRunning; }, kHangMs));
    ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().constData();
}

TEST(Program, SecondInstanceIsRefusedAndTheFirstKeepsRunning)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    std::unique_ptr<QProcess> first;
    ASSERT_NO_FATAL_FAILURE(StartHoldingTheLock(site, first));
    auto second = site.start();
    ASSERT_TRUE(second->waitForFinished(kHangMs));
    EXPECT_EQ(second->exitCode(), kExitSecondInstance);
    EXPECT_TRUE(QString::fromLocal8Bit(second->readAllStandardError()).contains(QStringLiteral("Приложение уже выполняется")));
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished();
}

// A refusal shown to an operator in a box (no prompt service for runs without one) is closed by a service stop, which
// no operator may be there to answer: the second instance ends with its refusal's status instead of waiting for OK.
TEST(Program, AStopClosesTheSecondInstancesRefusalBox)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    std::unique_ptr<QProcess> first;
    ASSERT_NO_FATAL_FAILURE(StartHoldingTheLock(site, first));

    QProcessEnvironment env = site.environment();
    env.remove(QStringLiteral("SCADA_PROMPTS")); // real boxes, on the offscreen platform
    scada::test::OwnedProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(site.folder());
    second.start(site.path(QStringLiteral("scada")), {});
    ASSERT_TRUE(second.waitForStarted());
    // The sign that the box is up: the main thread waits in an event loop, which only the box's runs this early. A
    // stop that comes before it is answered as well (the box is then never shown), so the wait is only to reach the
    // case worth testing.
    const QString wchan = QStringLiteral("/proc/%1/wchan").arg(second.processId());
    waitFor(
        [&] {
            QFile f(wchan);
            return second.state() != QProcess::Running ||
                   (f.open(QIODevice::ReadOnly) && f.readAll().contains("poll"));
        },
        kHangMs);
    ASSERT_EQ(second.state(), QProcess::Running) << second.readAllStandardError().constData();
    // Said in the terminal while the box waits: a display no one looks at shows the box to nobody.
    const QString line = QString::fromUtf8(kRefusalLead) + SecondInstanceMessage() + QLatin1Char('\n');
    QString said;
    EXPECT_TRUE(waitFor([&] { return (said += QString::fromLocal8Bit(second.readAllStandardError())).contains(line); },
                        kHangMs))
        << said.toStdString();
    second.terminate(); // SIGTERM
    ASSERT_TRUE(second.waitForFinished(kHangMs)) << "the refusal box waited for an operator through a stop";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), kExitSecondInstance);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished();
}

// The installed program keeps its lock in the runtime folder or does not start: a runtime folder of each wrong kind
// ends the start with the lock's status and a message that names the folder and says what is wrong (the control row
// is the site's own private folder), and a copy given a runtime folder of its own is not refused by another folder's
// lock.
TEST(Program, ARuntimeFolderOfTheWrongKindIsNamedAndASecondFolderIsNotRefused)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    site.useFreePorts();
    QTemporaryDir root;
    const auto folder = [&](const char *name) { return root.filePath(QString::fromLatin1(name)); };
    QDir().mkdir(folder("m755"));
    ::chmod(QFile::encodeName(folder("m755")).constData(), 0755);
    QDir().mkdir(folder("m500"));
    ::chmod(QFile::encodeName(folder("m500")).constData(), 0500);
    scada::test::writeFile(folder("file"), "x");
    QDir().mkdir(folder("other"));
    ::chmod(QFile::encodeName(folder("other")).constData(), 0700);
    const bool givenAway = ::chown(QFile::encodeName(folder("other")).constData(), 65534, 65534) == 0;
    const struct {
        QString runtime;
        const char *fault;
    } cases[] = {
        {folder("file"), "это файл"},
        {folder("m755"), "0755"},
        {folder("m500"), "0500"},
        {folder("other"), givenAway ? "другому пользователю" : "0700"},
        {folder("file") + QStringLiteral("/sub"), "не может быть создана"},
    };
    for (const auto &c : cases) {
        QProcessEnvironment env = site.environment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtime);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        scada::test::OwnedProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(site.folder());
        p.start(site.path(QStringLiteral("scada")), {});
        ASSERT_TRUE(p.waitForFinished(kHangMs)) << c.runtime.toStdString();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), kExitNoLock) << err.toStdString();
        EXPECT_TRUE(err.contains(c.runtime) && err.contains(QString::fromUtf8(c.fault))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Приложение уже выполняется"))) << err.toStdString();
    }

    std::unique_ptr<QProcess> first;
    ASSERT_NO_FATAL_FAILURE(StartHoldingTheLock(site, first));
    QTemporaryDir own; // 0700
    QProcessEnvironment env = site.environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), own.path());
    scada::test::OwnedProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(site.folder());
    second.start(site.path(QStringLiteral("scada")), {});
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(QDir(own.path()).filePath(kLockName)) ||
                                     second.state() == QProcess::NotRunning; },
                        kHangMs));
    EXPECT_EQ(second.state(), QProcess::Running) << second.readAllStandardError().constData();
    second.kill();
    second.waitForFinished();
    first->kill();
    first->waitForFinished();
}

// Both servers' ports held by another program at the start: each server says once on the standard error that its
// port is not open, takes it within a few seconds of its freeing, and says that it listens.
TEST(Program, ServersWhosePortsAreHeldAtTheStartTakeThemOnceTheyFree)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    const InstalledSite::Ports ports = site.useFreePorts();
    QTcpServer holdCommand, holdModbus;
    ASSERT_TRUE(holdCommand.listen(QHostAddress::LocalHost, quint16(ports.server)));
    ASSERT_TRUE(holdModbus.listen(QHostAddress::LocalHost, quint16(ports.modbus)));
    auto p = site.start();
    ASSERT_TRUE(p->waitForStarted());
    QString err;
    const auto said = [&](const QString &text) {
        err += QString::fromLocal8Bit(p->readAllStandardError());
        return err.count(text);
    };
    const QString commandFailed = QStringLiteral("TCP сервер: порт %1 (127.0.0.1) не открыт").arg(ports.server);
    const QString modbusFailed = QStringLiteral("Modbus TCP сервер: порт %1 не открыт").arg(ports.modbus);
    ASSERT_TRUE(waitFor([&] { return (said(commandFailed) > 0 && said(modbusFailed) > 0) || p->state() != QProcess::Running; },
                        kHangMs))
        << err.toStdString();
    holdCommand.close();
    holdModbus.close();
    const auto accepts = [](int port) {
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, quint16(port));
        return c.waitForConnected(1000);
    };
    EXPECT_TRUE(waitFor([&] { return accepts(ports.server) && accepts(ports.modbus); }, kHangMs)) << err.toStdString();
    EXPECT_TRUE(waitFor([&] { return said(QStringLiteral("TCP сервер слушает 127.0.0.1:%1").arg(ports.server)) == 1 &&
                                     said(QStringLiteral("Modbus TCP сервер слушает 0.0.0.0:%1").arg(ports.modbus)) == 1; },
                        kHangMs))
        << err.toStdString();
    EXPECT_EQ(said(commandFailed), 1) << err.toStdString();
    EXPECT_EQ(said(modbusFailed), 1) << err.toStdString();
    p->terminate();
    EXPECT_TRUE(p->waitForFinished(kHangMs));
}

TEST(Program, ScreenBelow1920x1080IsRefused)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    const QString config = site.path(QStringLiteral("small-screen.json"));
    scada::test::writeFile(config, R"({"screens":[{"name":"s0","x":0,"y":0,"width":1920,"height":1079,)"
                                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1.0}]})");
    auto p = site.start(config);
    ASSERT_TRUE(p->waitForFinished(kHangMs));
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(p->readAllStandardError()).contains(QStringLiteral("Разрешение экрана (1920 x 1079)")));
}

// The runtime folder on a read-only file system (a tmpfs mounted read-only in a mount namespace of the program's
// own, which stops root as well): no other copy runs, and the refusal says what failed and names the folder.
TEST(Program, ARuntimeFolderOnAReadOnlyFileSystemIsNamedAndNoOtherCopyIsSaid)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    QTemporaryDir runtime; // made 0700, as the runtime folder must be
    QProcessEnvironment env = site.environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    constexpr int kNoMount = 77;
    scada::test::OwnedProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(site.folder());
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("--mount"), QStringLiteral("--map-root-user"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("mount -t tmpfs -o ro,mode=0700 tmpfs \"$1\" || exit %1; exec \"$2\"").arg(kNoMount),
             QStringLiteral("sh"), runtime.path(), site.path(QStringLiteral("scada"))});
    ASSERT_TRUE(p.waitForFinished(kHangMs));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitCode() == kNoMount || err.startsWith(QStringLiteral("unshare:")))
        GTEST_SKIP() << "no read-only mount can be made here: " << err.toStdString();
    EXPECT_EQ(p.exitCode(), kExitNoLock) << err.toStdString();
    EXPECT_TRUE(err.contains(runtime.path())) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Приложение уже выполняется"))) << err.toStdString();
}

// A service stop at any instant of the start, from the first lines of the program's main() on, ends the program
// through its shutdown path with status 0. Each instant is one the program shows from outside. The screen's
// configuration is a named pipe: the program's application object waits in its reading until the test feeds it,
// which holds the program at that instant as long as the test wants.
struct StartUnderWay {
    InstalledSite &site;
    QProcess &program;
    QString screen;     // the named pipe
    int tcp = 0;        // the command server's port
    QTcpSocket client{}; // its client, for the whole wait
    int screenFd = -1;  // the pipe's writing end, once the program reads it
    bool fed = false;

    ~StartUnderWay()
    {
        if (screenFd >= 0)
            ::close(screenFd);
    }
    // Whether the application object is reading the screen's configuration (or has read it).
    bool screenRead()
    {
        if (screenFd < 0 && !fed)
            screenFd = ::open(QFile::encodeName(screen).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return screenFd >= 0 || fed;
    }
    // Lets the application object go on, once it reads.
    void feedScreen()
    {
        if (fed || !screenRead())
            return;
        const QByteArray json = scada::test::readFile(QStringLiteral(SCADA_OFFSCREEN_CONFIG));
        ASSERT_EQ(::write(screenFd, json.constData(), size_t(json.size())), json.size());
        ::close(screenFd);
        screenFd = -1;
        fed = true;
    }
};

struct StopInstant {
    const char *name;
    bool (*reached)(StartUnderWay &);
};

void PrintTo(const StopInstant &i, std::ostream *os) { *os << i.name; }

const StopInstant kStopInstants[] = {
    {"WhileTheApplicationObjectIsMade", [](StartUnderWay &s) { return s.screenRead(); }},
    {"OnceTheLockIsTaken",
     [](StartUnderWay &s) {
         s.feedScreen();
         return QFileInfo::exists(QDir(s.site.lockFolder()).filePath(kLockName));
     }},
    // The first window makes the trends' folder again.
    {"WhileTheWindowsAreMade",
     [](StartUnderWay &s) {
         s.feedScreen();
         return QFileInfo(s.site.path(QStringLiteral("System/Save/Plot"))).isDir();
     }},
    {"OnceItServes",
     [](StartUnderWay &s) {
         s.feedScreen();
         if (s.client.state() == QAbstractSocket::UnconnectedState)
             s.client.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(s.tcp));
         return s.client.state() == QAbstractSocket::ConnectedState && s.client.canReadLine();
     }},
};

class ProgramStop : public ::testing::TestWithParam<StopInstant> {};

TEST_P(ProgramStop, AStopAtThisInstantEndsThroughTheShutdownWithStatusZero)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    const int tcp = site.useFreePorts().server;
    ASSERT_TRUE(QDir(site.path(QStringLiteral("System/Save/Plot"))).removeRecursively());
    const QString screen = site.path(QStringLiteral("screen.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(screen).constData(), 0600), 0);
    auto p = site.start(screen);
    ASSERT_TRUE(p->waitForStarted());
    StartUnderWay start{site, *p, screen, tcp};
    ASSERT_TRUE(waitFor([&] { return p->state() == QProcess::NotRunning || GetParam().reached(start); }, kHangMs));
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAllStandardError().constData();
    p->terminate(); // SIGTERM
    start.feedScreen();
    ASSERT_TRUE(p->waitForFinished(kHangMs)) << "the stop was not taken";
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "ended by the signal's default action";
    EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Выйти из программы"))) << "no exit question";
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramStop, ::testing::ValuesIn(kStopInstants),
                         [](const ::testing::TestParamInfo<StopInstant> &i) { return std::string(i.param.name); });

} // namespace
