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
StopSignalCatch *g_catch = nullptr;

// Only async-signal-safe work here: one byte into the pipe, whose reader runs on the GUI thread.
extern "C" void onStopSignal(int)
{
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}

void setStopAction(void (*action)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

} // namespace

StopSignalCatch::StopSignalCatch(Afterwards afterwards) : afterwards_(afterwards)
{
    g_catch = this;
    // Without the pipe a stop still ends the program, by the default action, as before any catch.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) == 0)
        setStopAction(onStopSignal);
}

StopSignalCatch::~StopSignalCatch()
{
    // The action changes before the pipe closes: the handler never writes to a descriptor that something else may
    // have taken meanwhile.
    setStopAction(afterwards_ == Afterwards::Ignored ? SIG_IGN : SIG_DFL);
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    g_catch = nullptr;
}

StopSignalCatch *StopSignalCatch::current() { return g_catch; }

int StopSignalCatch::readEnd() const { return g_pipe[0]; }

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (!StopSignalCatch::current())
        own_ = std::make_unique<StopSignalCatch>();
    const int fd = StopSignalCatch::current()->readEnd();
    if (fd < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, guarded(notifier_.get(), this, &StopSignals::readPipe));
}

StopSignals::~StopSignals()
{
    notifier_.reset();
    own_.reset();
}

bool StopSignals::requested()
{
    readPipe();
    return requested_;
}

void StopSignals::readPipe()
{
    if (!notifier_)
        return;
    char buf[16];
    ssize_t n = 0;
    int count = 0;
    while ((n = ::read(notifier_->socket(), buf, sizeof buf)) > 0)
        count += int(n);
    for (int i = 0; i < count; ++i) {
        requested_ = true;
        emit stopRequested();
    }
}

} // namespace scada
