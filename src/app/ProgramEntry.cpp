#include "app/ProgramEntry.h"

#include "app/AppWindows.h"
#include "app/StartChecks.h"
#include "app/StopSignals.h"
#include "platform/Prompts.h"
#include "platform/SaveReport.h"
#include "tags/Address_Unit.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <cstdio>

namespace scada {

namespace {

// A start refusal is said on the standard error first, for whoever started the program from a terminal (or onto a
// display no one looks at), in one line that begins with kRefusalLead. Then it is a box the operator closes; a stop
// (a service stop, a shutdown) closes it too, since no operator may be there to read it, and a stop that came before
// it leaves it unshown.
void RefuseStart(StopSignals &stop, const QString &refusal)
{
    const QString line = QString::fromUtf8(kRefusalLead) + QString(refusal).replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (stop.requested())
        return;
    const QMetaObject::Connection closeBox = QObject::connect(&stop, &StopSignals::stopRequested, [] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
    });
    Prompts::instance().error(refusal);
    QObject::disconnect(closeBox);
}

} // namespace

int RunProgram(const QString &programFolder)
{
    // The stops that came since main() began, and those to come, reach the shutdown sequence from here.
    StopSignals stop;

    // Nothing else may start when another instance runs, the lock cannot be taken or the screen is too small.
    SingleInstanceGuard guard;
    if (!guard.acquire()) {
        RefuseStart(stop, guard.refusal());
        return guard.outcome() == SingleInstanceGuard::Outcome::HeldByAnother ? kExitSecondInstance : kExitNoLock;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (const QString refusal = ScreenCheckMessage(screen ? screen->size() : QSize()); !refusal.isEmpty()) {
        RefuseStart(stop, refusal);
        return kExitScreenTooSmall;
    }
    QString error;
    if (!LoadTagTables(&error)) {
        RefuseStart(stop, error);
        return kExitTagTables;
    }

    // A stop before any window exists leaves nothing to shut down.
    if (stop.requested())
        return 0;

    int status = 0;
    {
        AppWindows windows(programFolder);
        windows.create();
        windows.stopOn(stop);
        status = QCoreApplication::exec();
    }
    // Each save that failed in the shutdown was said with its file; the status tells whoever stopped the program.
    if (const qint64 failed = ShutdownSaveFailures(); status == 0 && failed > 0) {
        const QString line = QStringLiteral("Завершение: не все данные сохранены (ошибок записи: %1)").arg(failed);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        status = kExitSavesFailed;
    }
    return status;
}

} // namespace scada
