/*
 * Ties every child process to the test process and runs test bodies away from the main process.
 * Both OwnedProcess, through its child-process modifier, and forkOwned have the child call
 * dieWithParent before anything else. runUnprivileged forks such a child, drops root to "nobody",
 * runs the body there, and turns the body's new gtest failures into an exit code that the parent
 * reads back after a bounded wait. startChildTest reruns this same binary filtered to one test and
 * names that test in an environment variable, which isChildTest compares with the running test;
 * childTestPasses waits for the child and checks gtest's summary line.
 */
#include "support/OwnedProcess.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace scada::test {

namespace {

// Holds the "Suite.Name" of the one test that a child run should execute.
constexpr const char *kChildTestVariable = "SCADA_CHILD_TEST";

// Empty when no test is running, which isChildTest relies on.
QString currentTestName()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name())
                : QString();
}

// How the unprivileged child of runUnprivileged ends.
enum UnprivilegedExit { kBodyPassed = 0, kBodyFailed = 1, kRootNotGivenUp = 2 };

// The failed parts of the running test so far.
int failedParts()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return 0;
    const ::testing::TestResult *r = info->result();
    // Counts every failed part, fatal or not; runUnprivileged compares the count before and after
    // the body, so failures already recorded before the fork are not charged to the body.
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i)
        n += r->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

// Waits for the child within the hang bound; kills it when the bound runs out.
bool reapWithinHangBound(pid_t pid, int &status)
{
    // Polls with WNOHANG every 5 ms; on time-out, and also when waitpid fails (done is -1), the
    // child is SIGKILLed and then reaped with a blocking waitpid so that status is filled and no
    // zombie is left.
    const QDeadlineTimer deadline(kHangMs);
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == pid)
        return true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

} // namespace

void runUnprivileged(const std::function<void(const QString &folder)> &body)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid()) << dir.errorString().toStdString();
    // Not root: file modes already bind here, so the body runs in this process with the fresh
    // folder.
    if (::geteuid() != 0) {
        body(dir.path());
        return;
    }
    const passwd *user = ::getpwnam("nobody");
    ASSERT_NE(user, nullptr) << "no user \"nobody\" to give root up for";
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    // The folder is handed to "nobody" so that the child can write in it after giving root up.
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), uid, gid), 0) << std::strerror(errno);
    // What the test printed so far is printed once, not again by the child.
    std::cout.flush();
    std::fflush(nullptr);
    // Taken before the fork, because in the child getpid would give the child's own pid.
    const pid_t self = ::getpid();
    const pid_t pid = forkOwned();
    ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
    if (pid == 0) {
        // The code stays kRootNotGivenUp unless the whole chain holds in order: supplementary
        // groups dropped, the gid set while still root, then the uid set, and a final setuid(0)
        // that must fail to show root cannot be taken back.
        int code = kRootNotGivenUp;
        // A change of user clears the request to die with the parent: it is made again.
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid
            && ::setuid(0) != 0) {
            dieWithParent(self);
            // The child inherited the parent's test result, so only failures the body adds
            // afterwards count.
            const int before = failedParts();
            body(dir.path());
            code = failedParts() > before ? kBodyFailed : kBodyPassed;
        }
        // _exit skips stdio's own flushing, so without these flushes the body's buffered output
        // would be lost.
        std::cout.flush();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_TRUE(reapWithinHangBound(pid, status)) << "the unprivileged child did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended by signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    EXPECT_NE(code, kRootNotGivenUp) << "the child could not give root up for \"nobody\"";
    EXPECT_NE(code, kBodyFailed) << "the unprivileged child's assertions failed (above)";
}

// Exit code 127 marks a child that could not be tied to its parent.
void dieWithParent(pid_t parent) noexcept
{
    // The parent may have ended between fork and prctl: its signal would never come.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
}

OwnedProcess::OwnedProcess(QObject *parent) : QProcess(parent)
{
    const pid_t self = ::getpid();
    // The lambda runs in the child between fork and exec, so the parent's pid is captured here in
    // the parent.
    setChildProcessModifier([self] { dieWithParent(self); });
}

pid_t forkOwned()
{
    const pid_t self = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        dieWithParent(self);
    return pid;
}

std::unique_ptr<OwnedProcess> startChildTest(const QString &test, const QProcessEnvironment &env)
{
    auto p = std::make_unique<OwnedProcess>();
    // The system environment comes first, `env` overrides it, and the child-test variable is set
    // last so that `env` cannot replace it.
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    all.insert(QString::fromLatin1(kChildTestVariable), test);
    p->setProcessEnvironment(all);
    // The same test executable, limited by the filter to one test.
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    return p;
}

::testing::AssertionResult childTestPasses(const QString &test, const QProcessEnvironment &env)
{
    auto child = startChildTest(test, env);
    if (!child->waitForFinished(kHangMs))
        return ::testing::AssertionFailure() << "the child test " << test.toStdString() << " did not end";
    const QByteArray out = child->readAllStandardOutput() + child->readAllStandardError();
    // The filter decides the count: a name that matches no test makes gtest print "0 tests", which
    // fails here just as a crash or a non-zero exit does.
    if (child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0 || !out.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << "the child test " << test.toStdString() << " failed:\n"
                                             << out.constData();
    return ::testing::AssertionSuccess();
}

bool isChildTest()
{
    const QString name = currentTestName();
    return !name.isEmpty() && qEnvironmentVariable(kChildTestVariable) == name;
}

} // namespace scada::test
