#include "app/ProgramEntry.h"

#include "app/AppWindows.h"
#include "app/StartChecks.h"
#include "app/StopSignals.h"
#include "platform/Prompts.h"
#include "tags/Address_Unit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace scada {

int RunProgram(const QString &programFolder)
{
    // The stops that came since main() began, and those to come, reach the shutdown sequence from here.
    StopSignals stop;

    // Nothing else may start when another instance runs, the lock cannot be taken or the screen is too small.
    SingleInstanceGuard guard;
    if (!guard.acquire()) {
        Prompts::instance().error(guard.refusal());
        return guard.outcome() == SingleInstanceGuard::Outcome::HeldByAnother ? kExitSecondInstance : kExitNoLock;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (const QString refusal = ScreenCheckMessage(screen ? screen->size() : QSize()); !refusal.isEmpty()) {
        Prompts::instance().error(refusal);
        return kExitScreenTooSmall;
    }
    QString error;
    if (!LoadTagTables(&error)) {
        Prompts::instance().error(error);
        return kExitTagTables;
    }

    // A stop before any window exists leaves nothing to shut down.
    if (stop.requested())
        return 0;

    AppWindows windows(programFolder);
    windows.create();
    windows.stopOn(stop);
    return QCoreApplication::exec();
}

} // namespace scada
