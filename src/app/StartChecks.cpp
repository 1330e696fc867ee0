#include "app/StartChecks.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace scada {

namespace {

const QString kLockName = QStringLiteral("MYPROJECT_CHECKEXIST.lock");

QString systemText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Why nothing can be created in `folder`: the system's reason when the folder cannot be written to (read-only file
// system, no right), else what the lock file reported.
QString folderFault(const QString &folder, QLockFile::LockError error)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return systemText(errno);
    return error == QLockFile::LockFailedError
               ? QStringLiteral("файл блокировки завершённой копии не удаляется")
               : QStringLiteral("файл блокировки не создаётся");
}

} // namespace

QString RuntimeFolder()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return dir.isEmpty() ? QStringLiteral("/run/user/%1").arg(::geteuid()) : dir;
}

QString RuntimeFolderFault(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return systemText(errno);
        // The folder is made as the rules ask it to be, and only it: a missing parent is a fault of its own.
        if (::mkdir(name.constData(), 0700) != 0)
            return QStringLiteral("папка не может быть создана: ") + systemText(errno);
        if (::stat(name.constData(), &st) != 0)
            return systemText(errno);
    }
    if (!S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? QStringLiteral("это файл, а не папка") : QStringLiteral("это не папка");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("папка принадлежит другому пользователю (uid %1), а не этому (uid %2)")
            .arg(st.st_uid)
            .arg(::geteuid());
    if ((st.st_mode & 07777) != 0700)
        return QStringLiteral("права папки %1, а должны быть 0700 (только для владельца)")
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

QString SingleInstanceGuard::lockPath() { return RuntimeFolder() + QLatin1Char('/') + kLockName; }

bool SingleInstanceGuard::acquire()
{
    folder_ = RuntimeFolder();
    if (const QString fault = RuntimeFolderFault(folder_); !fault.isEmpty()) {
        outcome_ = Outcome::Failed;
        failure_ = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                       ? fault + QStringLiteral(" (XDG_RUNTIME_DIR не задана)")
                       : fault + QStringLiteral(" (XDG_RUNTIME_DIR)");
        return false;
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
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
