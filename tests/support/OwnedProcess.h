#pragma once
// Every process a test starts belongs to the test: it ends when the test process ends, however that ends (a failed
// assertion, an abort, the SIGKILL of a time-out). The child asks, between fork and exec, for SIGKILL at its
// parent's death, and the objects that start it stop it when they go. The kernel sends that signal when the thread
// that started the child ends, so tests start their processes from the thread that runs the test.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/types.h>

namespace scada::test {

// In the child, between fork and exec: SIGKILL when `parent` ends; the child ends at once when its parent already
// has. Async-signal-safe.
void dieWithParent(pid_t parent) noexcept;

// A QProcess whose child dies with the test process. Like any QProcess, it kills its child and waits when it goes.
class OwnedProcess : public QProcess {
public:
    explicit OwnedProcess(QObject *parent = nullptr);
};

// fork() whose child dies with the test process; returns as fork() does.
pid_t forkOwned();

// Runs `body` where file modes bind: in a child process that has given up root for the user "nobody" when the test
// runs as root (root reads and replaces any file whatever its mode), else here. The body gets an empty folder of
// its own to make its files in, since the child may not enter the test's folders. The body's assertions count as
// the test's; a child that fails or does not end within kHangMs fails the test.
void runUnprivileged(const std::function<void(const QString &folder)> &body);

// Runs one test of this test program ("Suite.Name") in a child process, for what needs a process of its own (being
// killed mid-test, another platform plugin). `env` adds to the test's environment. The child test runs its body only
// there (isChildTest), and skips itself in the ordinary run.
std::unique_ptr<OwnedProcess> startChildTest(const QString &test, const QProcessEnvironment &env = {});
bool isChildTest();
// Runs a child test to its end (within kHangMs) and says whether it ran and passed; its output when it did not.
::testing::AssertionResult childTestPasses(const QString &test, const QProcessEnvironment &env = {});

} // namespace scada::test
