#pragma once
// A real X server for the tests whose behaviour is the server's (the keyboard layout): Xvfb on a display number of
// its own choosing, owned by the test, and the XKB requests a user's layout switch makes.
#include "support/OwnedProcess.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace scada::test {

class XServer {
public:
    // Starts Xvfb with one screen of the given size and waits until it takes connections. ok() tells whether it did.
    explicit XServer(QSize screen = QSize(1024, 768));
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool ok() const { return !display_.isEmpty(); }
    QString error() const { return error_; }
    QString display() const { return display_; } // ":N"
    // What a program needs in its environment to show its windows here rather than offscreen.
    QProcessEnvironment clientEnvironment() const;

private:
    OwnedProcess process_;
    QString display_;
    QString error_;
};

// Runs setxkbmap on a display ("-layout", "us,ru"); false (with its output in `error`) when it fails.
bool SetXkbMap(const QString &display, const QStringList &args, QString *error);
// Locks the keyboard group of a display, as the user's layout switch key does.
bool LockKeyboardGroup(const QString &display, int group);

} // namespace scada::test
