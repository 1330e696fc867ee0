#include "app/StartChecks.h"
#include "app/StopSignals.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <iostream>
#include <sys/stat.h>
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

// XDG_RUNTIME_DIR for the length of a test, put back however it ends.
class RuntimeFolderScope {
public:
    explicit RuntimeFolderScope(const QString &folder) : had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")),
        saved_(qgetenv("XDG_RUNTIME_DIR"))
    {
        set(folder);
    }
    ~RuntimeFolderScope()
    {
        if (had_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    static void set(const QString &folder) { qputenv("XDG_RUNTIME_DIR", folder.toLocal8Bit()); }

private:
    bool had_;
    QByteArray saved_;
};

TEST(StartChecks, GuardRefusesASecondHolderAndTakesOverAKilledOnesLock)
{
    QTemporaryDir dir;
    const RuntimeFolderScope scope(dir.path());
    {
        SingleInstanceGuard first;
        ASSERT_TRUE(first.acquire()) << first.refusal().toStdString();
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
    close(ready[0]);
    close(ready[1]);
}

// The lock is in the user's runtime folder or nowhere: a runtime folder of the wrong kind refuses the start with a
// message that names it and says what is wrong, never "another copy runs", and no lock is taken anywhere else. The
// control row is a private folder of this user; a missing one is made as the rules ask.
TEST(StartChecks, ARuntimeFolderOfTheWrongKindRefusesTheStartAndNamesTheFolder)
{
    QTemporaryDir root;
    const auto folder = [&](const char *name) { return root.filePath(QString::fromLatin1(name)); };
    const struct {
        const char *name;
        std::function<QString()> make; // the folder to use; empty: the row does not apply here (said)
        const char *fault;             // a word of the refusal; empty: the lock is taken
    } cases[] = {
        {"control: a private folder of this user",
         [&] { QDir().mkdir(folder("own")); QFile::setPermissions(folder("own"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); return folder("own"); },
         ""},
        {"missing: made with mode 0700", [&] { return folder("missing"); }, ""},
        {"a file", [&] { scada::test::writeFile(folder("file"), "x"); return folder("file"); }, "это файл"},
        {"mode 0755", [&] { QDir().mkdir(folder("m755")); ::chmod(QFile::encodeName(folder("m755")), 0755); return folder("m755"); },
         "0755"},
        {"mode 0500", [&] { QDir().mkdir(folder("m500")); ::chmod(QFile::encodeName(folder("m500")), 0500); return folder("m500"); },
         "0500"},
        {"another user's folder",
         [&] {
             QDir().mkdir(folder("other"));
             ::chmod(QFile::encodeName(folder("other")), 0700);
             // Only root can give a folder away.
             return ::chown(QFile::encodeName(folder("other")), 65534, 65534) == 0 ? folder("other") : QString();
         },
         "другому пользователю"},
        {"cannot be made (under a file)",
         [&] { scada::test::writeFile(folder("plain"), "x"); return folder("plain") + QStringLiteral("/runtime"); },
         "не может быть создана"},
    };
    for (const auto &c : cases) {
        const QString runtime = c.make();
        if (runtime.isEmpty()) {
            std::cout << "[ NOTE ] row \"" << c.name << "\" needs root, skipped\n";
            continue;
        }
        const RuntimeFolderScope scope(runtime);
        EXPECT_EQ(RuntimeFolder(), runtime) << c.name;
        SingleInstanceGuard guard;
        const bool taken = guard.acquire();
        EXPECT_EQ(taken, *c.fault == 0) << c.name << ": " << guard.refusal().toStdString();
        if (taken) {
            EXPECT_TRUE(QFileInfo::exists(runtime + QStringLiteral("/MYPROJECT_CHECKEXIST.lock"))) << c.name;
            EXPECT_EQ(QFileInfo(runtime).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << c.name;
            continue;
        }
        EXPECT_EQ(guard.outcome(), SingleInstanceGuard::Outcome::Failed) << c.name;
        const QString said = guard.refusal();
        EXPECT_TRUE(said.contains(runtime) && said.contains(QString::fromUtf8(c.fault))) << c.name << ": "
                                                                                         << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << c.name;
        EXPECT_FALSE(said.contains(SecondInstanceMessage())) << c.name;
    }
    // Without XDG_RUNTIME_DIR the user's folder under /run/user is the one, not one of the temporary folder.
    const RuntimeFolderScope none(QString{});
    EXPECT_EQ(RuntimeFolder(), QStringLiteral("/run/user/%1").arg(::geteuid()));
}

// A copy with a runtime folder of its own is not refused by a lock in another folder.
TEST(StartChecks, ACopyWithItsOwnRuntimeFolderIsNotRefusedByAnotherFoldersLock)
{
    QTemporaryDir first, second;
    const RuntimeFolderScope scope(first.path());
    SingleInstanceGuard a;
    ASSERT_TRUE(a.acquire()) << a.refusal().toStdString();
    RuntimeFolderScope::set(second.path());
    SingleInstanceGuard b;
    EXPECT_TRUE(b.acquire()) << b.refusal().toStdString();
    RuntimeFolderScope::set(first.path());
    SingleInstanceGuard c;
    EXPECT_FALSE(c.acquire());
    EXPECT_EQ(c.outcome(), SingleInstanceGuard::Outcome::HeldByAnother);
}

} // namespace
