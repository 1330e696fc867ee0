#include "app/StartChecks.h"

#include <QDir>
#include <QStandardPaths>

namespace scada {

QString SingleInstanceGuard::lockPath()
{
    QString dir = qEnvironmentVariable("SCADA_LOCK_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/MYPROJECT_CHECKEXIST.lock");
}

bool SingleInstanceGuard::acquire()
{
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: a running instance keeps its lock however long it runs; a dead owner is detected by
    // its process id.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(10))
        return true;
    lock_.reset();
    return false;
}

QString ScreenCheckMessage(QSize screen)
{
    if (screen.width() >= MinScreenWidth && screen.height() >= MinScreenHeight)
        return {};
    return QStringLiteral("Разрешение экрана (") + QString::number(screen.width()) + QStringLiteral(" x ")
           + QString::number(screen.height()) + QStringLiteral(") ") + QStringLiteral(" меньше допустимого (")
           + QString::number(MinScreenWidth) + QStringLiteral(" x ") + QString::number(MinScreenHeight)
           + QStringLiteral(") ") + QStringLiteral("\n\r") + QStringLiteral("Приложение будет закрыто.");
}

} // namespace scada
