// A test that starts a process owns it: when the test program is killed mid-test, nothing it started goes on
// running. A child test program starts the PLC simulator through a fixture, tells its pid and waits; this test
// kills it with SIGKILL and sees the simulator end too.
#include "support/InstalledSite.h"
#include "support/OwnedProcess.h"
#include "tools/plcsim_process.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace scada::test;

namespace {

constexpr const char *kPidLine = "owned-pid ";

// Processes orphaned while it lives are handed to this process rather than to init, so that the test can see them
// end (and reap them).
class SubreaperScope {
public:
    SubreaperScope()
    {
        ::prctl(PR_GET_CHILD_SUBREAPER, &saved_);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~SubreaperScope() { ::prctl(PR_SET_CHILD_SUBREAPER, saved_); }

private:
    int saved_ = 0;
};

// The child's side: tells the pid of what it started and waits to be killed.
[[noreturn]] void tellAndWait(qint64 pid)
{
    std::printf("%s%lld\n", kPidLine, static_cast<long long>(pid));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

TEST(ProcessOwnershipChild, PlcSimProcess)
{
    if (!isChildTest())
        GTEST_SKIP() << "runs as the child of ProcessOwnership";
    PlcSimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--udp"), QStringLiteral("0")})) << sim.error().toStdString();
    tellAndWait(sim.process().processId());
}

TEST(ProcessOwnershipChild, InstalledSitePlant)
{
    if (!isChildTest())
        GTEST_SKIP() << "runs as the child of ProcessOwnership";
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    auto sim = site.startPlantSim(InstalledSite::freePort(true));
    ASSERT_EQ(sim->state(), QProcess::Running);
    tellAndWait(sim->processId());
}

class ProcessOwnership : public ::testing::TestWithParam<const char *> {};

TEST_P(ProcessOwnership, AKilledTestLeavesNoProcessBehind)
{
    SubreaperScope reaper;
    QTemporaryDir tmp; // what the killed child leaves in its temporary folders goes with this one
    ASSERT_TRUE(tmp.isValid());
    QProcessEnvironment env;
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    auto child = startChildTest(QStringLiteral("ProcessOwnershipChild.") + QString::fromLatin1(GetParam()), env);
    ASSERT_TRUE(child->waitForStarted(kHangMs));

    pid_t sim = 0;
    QByteArray output;
    const QDeadlineTimer deadline(180000);
    while (sim == 0 && child->state() == QProcess::Running && !deadline.hasExpired()) {
        child->waitForReadyRead(1000);
        output += child->readAllStandardOutput();
        for (const QByteArray &line : output.split('\n'))
            if (line.startsWith(kPidLine))
                sim = static_cast<pid_t>(line.mid(int(std::strlen(kPidLine))).toInt());
    }
    ASSERT_GT(sim, 0) << "the child test did not start the simulator:\n"
                      << output.constData() << child->readAllStandardError().constData();

    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(kHangMs));
    int status = 0;
    const QDeadlineTimer ends(kHangMs);
    pid_t reaped = 0;
    while ((reaped = ::waitpid(sim, &status, WNOHANG)) == 0 && !ends.hasExpired())
        QThread::msleep(20);
    if (reaped != sim) {
        ::kill(sim, SIGKILL);
        ::waitpid(sim, nullptr, 0);
    }
    ASSERT_EQ(reaped, sim) << "the simulator outlived the test program that started it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProcessOwnership, ::testing::Values("PlcSimProcess", "InstalledSitePlant"));
