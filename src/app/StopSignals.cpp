#include "app/StopSignals.h"

#include "platform/ExceptionLine.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace scada {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, whose reader runs on the GUI thread.
extern "C" void onStopSignal(int)
{
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, guarded(notifier_.get(), this, &StopSignals::readPipe));
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

StopSignals::~StopSignals()
{
    for (int s : kSignals)
        ::signal(s, SIG_DFL);
    notifier_.reset();
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void StopSignals::readPipe()
{
    char buf[16];
    ssize_t n = 0;
    int count = 0;
    while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0)
        count += int(n);
    for (int i = 0; i < count; ++i) {
        requested_ = true;
        emit stopRequested();
    }
}

} // namespace scada
