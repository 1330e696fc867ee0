#include "app/StartChecks.h"
#include "app/StopSignals.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace scada;

namespace {

using SignalAction = void (*)(int);

SignalAction stopAction(int sig)
{
    struct sigaction sa {};
    ::sigaction(sig, nullptr, &sa);
    return sa.sa_handler;
}

TEST(StopSignals, TermAndIntArriveOnTheGuiThread)
{
    for (int sig : {SIGTERM, SIGINT}) {
        StopSignals stop;
        int got = 0;
        Qt::HANDLE thread = nullptr;
        QObject::connect(&stop, &StopSignals::stopRequested, [&] {
            ++got;
            thread = QThread::currentThreadId();
        });
        EXPECT_FALSE(stop.requested());
        ASSERT_EQ(::raise(sig), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return got > 0; }, scada::test::kHangMs)) << sig;
        EXPECT_EQ(got, 1);
        EXPECT_TRUE(stop.requested());
        EXPECT_EQ(thread, QThread::currentThreadId());
    }
    EXPECT_EQ(stopAction(SIGTERM), SIG_DFL) << "the default action comes back with the object";
}

// main() catches the signals before the application object exists: a stop from then on is kept until the program
// entry reads it, without the message loop, and once the program ends a late one changes nothing.
TEST(StopSignals, AStopBeforeTheReaderExistsIsKept)
{
    for (int sig : {SIGTERM, SIGINT}) {
        {
            StopSignalCatch catchStops(StopSignalCatch::Afterwards::Ignored);
            ASSERT_EQ(::raise(sig), 0);
            StopSignals stop;
            EXPECT_TRUE(stop.requested()) << sig;
        }
        EXPECT_EQ(stopAction(sig), SIG_IGN);
        EXPECT_EQ(::raise(sig), 0) << "ignored";
        ::signal(sig, SIG_DFL);
    }
}

TEST(StartChecks, ScreenTable)
{
    EXPECT_TRUE(ScreenCheckMessage(QSize(1920, 1080)).isEmpty());
    EXPECT_TRUE(ScreenCheckMessage(QSize(2560, 1440)).isEmpty());
    EXPECT_EQ(ScreenCheckMessage(QSize(1920, 1079)),
              QStringLiteral("Разрешение экрана (1920 x 1079)  меньше допустимого (1920 x 1080) \n\rПриложение будет закрыто."));
    EXPECT_FALSE(ScreenCheckMessage(QSize(1919, 1200)).isEmpty());
}

TEST(StartChecks, GuardRefusesASecondHolderAndTakesOverAKilledOnesLock)
{
    QTemporaryDir dir;
    qputenv("SCADA_LOCK_DIR", dir.path().toLocal8Bit());
    {
        SingleInstanceGuard first;
        ASSERT_TRUE(first.acquire());
        SingleInstanceGuard second;
        EXPECT_FALSE(second.acquire());
        EXPECT_EQ(second.outcome(), SingleInstanceGuard::Outcome::HeldByAnother);
        EXPECT_EQ(second.refusal(), SecondInstanceMessage());
    }
    // A child takes the lock and is killed without releasing it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = scada::test::forkOwned();
    if (child == 0) {
        SingleInstanceGuard g;
        const char ok = g.acquire() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    SingleInstanceGuard whileAlive;
    EXPECT_FALSE(whileAlive.acquire());
    EXPECT_EQ(whileAlive.outcome(), SingleInstanceGuard::Outcome::HeldByAnother);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    SingleInstanceGuard after;
    EXPECT_TRUE(after.acquire()) << "a stale lock after SIGKILL does not block";
    qunsetenv("SCADA_LOCK_DIR");
    close(ready[0]);
    close(ready[1]);
}

// A folder where no file can be made (here a path under a regular file, which stops root as well) is no other
// copy: the refusal names the folder and says why.
TEST(StartChecks, AFolderThatTakesNoLockIsNamedAndNoOtherCopyIsSaid)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a-file"));
    scada::test::writeFile(file, "not a folder");
    const QString folder = file + QStringLiteral("/runtime");
    qputenv("SCADA_LOCK_DIR", folder.toLocal8Bit());
    SingleInstanceGuard guard;
    EXPECT_FALSE(guard.acquire());
    qunsetenv("SCADA_LOCK_DIR");
    EXPECT_EQ(guard.outcome(), SingleInstanceGuard::Outcome::Failed);
    EXPECT_TRUE(guard.refusal().contains(folder)) << guard.refusal().toStdString();
    EXPECT_FALSE(guard.refusal().contains(SecondInstanceMessage()));
}

} // namespace
