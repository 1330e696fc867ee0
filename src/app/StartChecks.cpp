#include "app/StartChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace scada {

namespace {

const QString kLockName = QStringLiteral("MYPROJECT_CHECKEXIST.lock");

// Why nothing can be created in `folder`: the system's reason when the folder cannot be written to (read-only file
// system, no right, missing, not a folder), else what the lock file reported.
QString folderFault(const QString &folder, QLockFile::LockError error)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return error == QLockFile::LockFailedError
               ? QStringLiteral("файл блокировки завершённой копии не удаляется")
               : QStringLiteral("файл блокировки не создаётся");
}

} // namespace

QString SingleInstanceGuard::lockPath()
{
    QString dir = qEnvironmentVariable("SCADA_LOCK_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + kLockName;
}

bool SingleInstanceGuard::acquire()
{
    const QString path = lockPath();
    folder_ = QFileInfo(path).absolutePath();
    lock_ = std::make_unique<QLockFile>(path);
    // Never stale by age: a running instance keeps its lock however long it runs; a dead owner is detected by
    // its process id.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(10)) {
        outcome_ = Outcome::Taken;
        return true;
    }
    // QLockFile says "held" also for a dead owner's lock that it could not remove: that is no other copy.
    const QLockFile::LockError error = lock_->error();
    if (error == QLockFile::LockFailedError && !ownerGone()) {
        outcome_ = Outcome::HeldByAnother;
    } else {
        outcome_ = Outcome::Failed;
        failure_ = folderFault(folder_, error);
    }
    lock_.reset();
    return false;
}

// Only a lock file that names a process of this machine that no longer exists has no owner: one not written yet
// belongs to a copy starting at this instant, and a process of another machine (a shared folder) cannot be looked
// at from here.
bool SingleInstanceGuard::ownerGone() const
{
    qint64 pid = 0;
    QString host, app;
    if (!lock_->getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

QString SingleInstanceGuard::refusal() const
{
    if (outcome_ == Outcome::HeldByAnother)
        return SecondInstanceMessage();
    return QStringLiteral("Блокировка второго запуска не установлена: папка ") + folder_ + QStringLiteral(" - ")
           + failure_ + QStringLiteral("\n\r") + QStringLiteral("Приложение будет закрыто.");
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
