// What scripts/run tells a newcomer in the terminal when something does not start: its steps (scripts/run-steps)
// run one by one on an installed site, with the real plcsim and the real program. plcsim that cannot have its port
// says why; a refused start of the program (a second copy, a screen under 1920x1080) is said in the terminal and
// ends with the refusal's status, also when its box stands on a display no one looks at.
#include "app/ProgramEntry.h"
#include "support/InstalledSite.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLockFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace scada;
using namespace scada::test;

namespace {

struct StepsRun {
    int status = -1;
    QString said; // both streams, as the terminal shows them
};

// `script` in bash after scripts/run-steps, with the site's folder in SITE.
StepsRun runSteps(const InstalledSite &site, const QString &script, QProcessEnvironment env)
{
    env.insert(QStringLiteral("SITE"), site.folder());
    env.insert(QStringLiteral("STEPS"), QStringLiteral(SCADA_SOURCE_DIR "/scripts/run-steps"));
    OwnedProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$STEPS\"; ") + script});
    StepsRun r;
    if (!p.waitForFinished(kHangMs))
        return r;
    r.status = p.exitCode();
    r.said = QString::fromUtf8(p.readAll());
    return r;
}

// A UDP port of the loopback address bound here, without address sharing: no one else can have it.
class HeldUdpPort {
public:
    HeldUdpPort()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~HeldUdpPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace

TEST(RunSteps, PlcsimThatCannotHaveItsPortSaysWhy)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    const HeldUdpPort held;
    ASSERT_GT(held.port(), 0);
    site.setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("PLC_NET"), QStringLiteral("Port"),
                QString::number(held.port()));
    // plcsim ends with the script should it run after all.
    const StepsRun r = runSteps(site, QStringLiteral("start_plcsim \"$SITE\"; [ -z \"$sim\" ] || kill \"$sim\""),
                                site.environment());
    EXPECT_EQ(r.said.toStdString(),
              QStringLiteral("plcsim not started: udp: The bound address is already in use (127.0.0.1:%1)\n")
                  .arg(held.port())
                  .toStdString());
}

TEST(RunSteps, ARefusedStartIsSaidInTheTerminalWithItsStatus)
{
    const QString smallScreen = QStringLiteral(
        R"({"screens":[{"name":"s0","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1.0}]})");
    const struct {
        const char *what;
        bool secondCopy;
        bool small;
        bool ownDisplay; // a display no one looks at: the refusal's box is closed for the operator
        int status;
        const char *refusal;
    } cases[] = {
        {"a second copy, on the script's own display", true, false, true, kExitSecondInstance,
         "Приложение уже выполняется"},
        {"a small screen, on the script's own display", false, true, true, kExitScreenTooSmall,
         "Разрешение экрана (1280 x 1024)  меньше допустимого (1920 x 1080)  Приложение будет закрыто."},
        {"a small screen of the operator's, who closes the box", false, true, false, kExitScreenTooSmall,
         "Разрешение экрана (1280 x 1024)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InstalledSite site;
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        site.useFreePorts();
        const QString screen = site.path(QStringLiteral("small-screen.json"));
        if (c.small)
            writeFile(screen, smallScreen.toUtf8());
        QProcessEnvironment env = site.environment(c.small ? screen : QString());
        if (c.ownDisplay)
            env.remove(QStringLiteral("SCADA_PROMPTS")); // a real box, on a display no one looks at
        QLockFile firstCopy(QDir(site.lockFolder()).filePath(QStringLiteral("MYPROJECT_CHECKEXIST.lock")));
        if (c.secondCopy) {
            ASSERT_TRUE(firstCopy.tryLock(0));
        }
        const StepsRun r = runSteps(site, QStringLiteral("run_program \"$SITE\" %1").arg(c.ownDisplay ? "yes" : "no"), env);
        EXPECT_EQ(r.status, c.status) << r.said.toStdString();
        EXPECT_TRUE(r.said.contains(QStringLiteral("Запуск отклонён: ") + QString::fromUtf8(c.refusal)))
            << r.said.toStdString();
        EXPECT_TRUE(r.said.contains(QStringLiteral("scripts/run: the program ended with status %1").arg(c.status)))
            << r.said.toStdString();
        EXPECT_FALSE(r.said.contains(QStringLiteral("The program is shown"))) << r.said.toStdString();
    }
}
