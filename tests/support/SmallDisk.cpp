/*
 * Mounts a size-limited tmpfs and changes its state for a test. The constructor mounts it, fill
 * writes a filler file until no room is left, free deletes that file, setReadOnly remounts with
 * the same size and mode, and the destructor detaches the mount.
 */
#include "support/SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace scada::test {

namespace {
// For kib 16 this gives "size=16k,mode=0755"; remounting passes the same string, so size and mode
// stay.
QByteArray tmpfsOptions(int kib) { return QByteArray("size=") + QByteArray::number(kib) + "k,mode=0755"; }
} // namespace

// dir_ is declared before path_, so it already exists when its path is read here.
SmallDisk::SmallDisk(int kib, const QString &folder) : path_(folder.isEmpty() ? dir_.path() : folder), kib_(kib)
{
    if (folder.isEmpty() && !dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray where = QFile::encodeName(path_);
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, tmpfsOptions(kib).constData()) != 0) {
        error_ = QStringLiteral("no tmpfs can be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Set only on success, so the destructor unmounts only what this object mounted.
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts even while files on the disk are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const QByteArray name = QFile::encodeName(filePath(QStringLiteral("filler")));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, '\0');
    ssize_t n = 0;
    // Page by page, then byte by byte: not a byte is left for anyone else.
    for (size_t size : {block.size(), size_t{1}})
        while ((n = ::write(fd, block.data(), size)) > 0) {
        }
    // True only when writing stopped because the disk was full, not for another error.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void SmallDisk::free() { QFile::remove(filePath(QStringLiteral("filler"))); }

bool SmallDisk::setReadOnly(bool on)
{
    // A remount keeps the files; only the read-only flag changes.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (on ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", flags,
                   tmpfsOptions(kib_).constData()) == 0;
}

} // namespace scada::test
