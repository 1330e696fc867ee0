/*
 * Starts and owns an Xvfb process and provides the two XKB operations that the keyboard-layout
 * tests need. The constructor blocks until Xvfb prints its display number, exits, or the hang
 * bound passes; on failure it leaves display_ empty and fills error_. The destructor stops the
 * server. SetXkbMap runs the setxkbmap tool against a display, and LockKeyboardGroup sends one XKB
 * request over its own short-lived xcb connection.
 */
#include "support/XServer.h"

#include "platform/Xkb.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <cstdlib>

namespace scada::test {

XServer::XServer(QSize screen)
{
    // -displayfd: the server picks a free display and writes its number once it listens. -noreset: the keymap a
    // test sets stays when its last client leaves (setxkbmap before the program under test connects).
    process_.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray out;
    const QDeadlineTimer deadline(kHangMs);
    // The loop reads until a whole line has arrived, because the number can come in pieces. The
    // 200 ms wait on each pass lets the loop notice a server that has exited or a deadline that
    // has passed.
    while (!out.contains('\n') && process_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
    }
    bool number = false;
    // Output of "99\n" gives display ":99". A missing newline or a value that is not a number
    // means the server did not start, and its standard error is kept for the test to show.
    const int n = out.trimmed().toInt(&number);
    if (!out.contains('\n') || !number) {
        error_ = QStringLiteral("Xvfb did not start: ") + process_.errorString() + QLatin1Char('\n') +
                 QString::fromLocal8Bit(process_.readAllStandardError());
        return;
    }
    display_ = QLatin1Char(':') + QString::number(n);
}

XServer::~XServer()
{
    // Asked to end, the server removes its lock file and socket; killed, it would leave them.
    process_.terminate();
    // The server gets five seconds to end in order, then it is killed, then it gets five more
    // seconds to be reaped.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QProcessEnvironment XServer::clientEnvironment() const
{
    QProcessEnvironment env;
    // The environment holds only these two variables; anything else a program needs must be added
    // to it.
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

bool SetXkbMap(const QString &display, const QStringList &args, QString *error)
{
    OwnedProcess p;
    // The channels are merged so the error text carries whatever setxkbmap printed on either
    // stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("setxkbmap"), QStringList{QStringLiteral("-display"), display} + args);
    if (p.waitForFinished(kHangMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *error = QStringLiteral("setxkbmap ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ") + p.errorString() +
             QLatin1Char('\n') + QString::fromLocal8Bit(p.readAll());
    return false;
}

bool LockKeyboardGroup(const QString &display, int group)
{
    // xcb_connect returns a connection object even when it fails. xcb_connection_has_error reports
    // the failure, and xcb_disconnect frees the object either way.
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    bool done = false;
    if (!xcb_connection_has_error(c)) {
        auto *ext = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
                                                nullptr);
        // XKB must be enabled on this connection before any XKB request. A null reply, or a server
        // without the extension, means no lock is tried and the result is false.
        const bool xkb = ext && ext->supported;
        std::free(ext);
        if (xkb) {
            // The lockGroup flag is set with the given group on the core keyboard, and no modifier
            // locks or latches change. The checked request returns an error, or null when the
            // server accepted it.
            xcb_generic_error_t *e = xcb_request_check(
                c, xcb_xkb_latch_lock_state_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, static_cast<uint8_t>(group),
                                                    0, 0, 0));
            done = e == nullptr;
            std::free(e);
        }
    }
    xcb_disconnect(c);
    return done;
}

} // namespace scada::test
