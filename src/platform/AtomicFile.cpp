#include "platform/AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scada {

QString atomicTempPrefix() { return QStringLiteral(".~"); }

QString atomicTempPath(const QString &target)
{
    const QFileInfo t(target);
    return t.absolutePath() + QLatin1Char('/') + atomicTempPrefix() + t.fileName() + QLatin1Char('.')
           + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".tmp");
}

bool isAtomicTempName(const QString &fileName)
{
    static const QRegularExpression name(QStringLiteral("^\\.~.+\\.[0-9a-f]{1,8}\\.tmp$"));
    return name.match(fileName).hasMatch();
}

QStringList removeInterruptedWrites(const QString &root)
{
    QStringList removed;
    QDirIterator it(root, {atomicTempPrefix() + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isAtomicTempName(it.fileName()) && !it.fileInfo().isSymLink() && QFile::remove(path))
            removed << path;
    }
    return removed;
}

namespace {

bool fail(QString *error, const QString &what)
{
    if (error)
        *error = what;
    return false;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

mode_t toMode(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

} // namespace

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error, const AtomicWriteOptions &options)
{
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    const QString temp = atomicTempPath(path);
    const QByteArray tempName = QFile::encodeName(temp);
    const mode_t mode = options.permissions ? toMode(*options.permissions) : 0666;
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (options.permissions)
        ::fchmod(fd, mode); // the umask must not widen or narrow a mode that was asked for
    const bool written = writeAll(fd, data) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tempName.constData());
        return fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(savedErrno))));
    }
    if (options.beforeRename && !options.beforeRename(temp)) {
        ::unlink(tempName.constData());
        return fail(error, QStringLiteral("%1: write abandoned").arg(path));
    }
    if (::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int e = errno;
        ::unlink(tempName.constData());
        return fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e))));
    }
    // The rename itself must reach the disk for the new file to survive a power cut.
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace scada
