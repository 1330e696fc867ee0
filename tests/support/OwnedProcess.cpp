#include "support/OwnedProcess.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace scada::test {

namespace {

constexpr const char *kChildTestVariable = "SCADA_CHILD_TEST";

QString currentTestName()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name())
                : QString();
}

} // namespace

void dieWithParent(pid_t parent) noexcept
{
    // The parent may have ended between fork and prctl: its signal would never come.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
}

OwnedProcess::OwnedProcess(QObject *parent) : QProcess(parent)
{
    const pid_t self = ::getpid();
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
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    all.insert(QString::fromLatin1(kChildTestVariable), test);
    p->setProcessEnvironment(all);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    return p;
}

::testing::AssertionResult childTestPasses(const QString &test, const QProcessEnvironment &env)
{
    auto child = startChildTest(test, env);
    if (!child->waitForFinished(kHangMs))
        return ::testing::AssertionFailure() << "the child test " << test.toStdString() << " did not end";
    const QByteArray out = child->readAllStandardOutput() + child->readAllStandardError();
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
