#pragma once
// Helpers of the link tests: a pseudo-terminal standing for the serial line, loopback peers, waiting on events.
#include "plc/link/ConnectCore.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace scada::test {

inline constexpr int kLinkWaitMs = kHangMs;

// Runs the event loop until `pred` holds or the bound against a hang is up: the simulator at the far end of the link
// may be slow while the machine is busy with other tests.
template <typename P>
bool waitForSim(P pred)
{
    return QTest::qWaitFor(pred, kHangMs);
}

// The channel's serial line on `port`, its other settings as they are.
inline void UsePort(ConnectCore &c, const QString &port)
{
    SerialSettings s = c.serialSettings();
    s.port = port;
    c.setSerialSettings(s);
}

// A pseudo-terminal pair: the program opens slavePath() as its serial port, the test talks through the master.
// The test keeps a raw-mode handle on the slave so that the pair stays up between the program's opens.
class Pty {
public:
    Pty()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        slave_ = QString::fromLocal8Bit(::ptsname(master_));
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        keep_ = ::open(slave_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (keep_ >= 0 && ::tcgetattr(keep_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(keep_, TCSANOW, &t);
        }
    }
    ~Pty()
    {
        if (keep_ >= 0)
            ::close(keep_);
        if (master_ >= 0)
            ::close(master_);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return master_ >= 0 && keep_ >= 0; }
    const QString &slavePath() const { return slave_; }
    // The line's settings as the program's open left them (the pair shares one set).
    termios lineSettings() const
    {
        termios t{};
        ::tcgetattr(keep_, &t);
        return t;
    }
    void write(const QByteArray &b) const
    {
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n = ::write(master_, b.constData() + done, size_t(b.size() - done));
            if (n > 0)
                done += n;
            else if (errno != EAGAIN && errno != EINTR)
                return;
        }
    }
    QByteArray readAvailable() const
    {
        QByteArray out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master_, buf, sizeof buf)) > 0)
            out.append(buf, n);
        return out;
    }
    // Reads until `pred(all read so far)` holds, running the event loop meanwhile.
    template <typename P>
    QByteArray readUntil(P pred, int ms = kLinkWaitMs) const
    {
        QByteArray got;
        (void)QTest::qWaitFor([&] {
            got += readAvailable();
            return pred(got);
        }, ms);
        return got;
    }

private:
    int master_ = -1;
    int keep_ = -1;
    QString slave_;
};

} // namespace scada::test
