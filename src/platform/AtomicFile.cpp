#include "platform/AtomicFile.h"

#include "platform/FileRead.h"
#include "platform/SaveReport.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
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

namespace {

// The temporary files of the writes under way in this process, by device and inode (whatever path names them):
// a sweep leaves them alone.
struct InFlight {
    std::mutex mutex;
    QSet<QPair<quint64, quint64>> files;
};

InFlight &inFlight()
{
    static InFlight f;
    return f;
}

QPair<quint64, quint64> fileId(const struct stat &st) { return {quint64(st.st_dev), quint64(st.st_ino)}; }

struct Sweep {
    const std::atomic<bool> *stop;
    bool bounded;
    qint64 olderThanMs; // the cutoff's own precision: a file changed within its millisecond counts as before it
    QStringList removed;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }

    bool older(const struct stat &st) const
    {
        return !bounded || qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 <= olderThanMs;
    }

    void removeIfLeftover(const QByteArray &path)
    {
        // Checked and removed under the lock, so that no write of this process can take the name meanwhile.
        std::lock_guard lock(inFlight().mutex);
        struct stat st{};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || inFlight().files.contains(fileId(st)) ||
            !older(st))
            return;
        if (::unlink(path.constData()) == 0)
            removed << QFile::decodeName(path);
    }

    // Names first, without a stat of every file: an archive holds hundreds of thousands of them.
    void walk(const QByteArray &dir)
    {
        DIR *d = ::opendir(dir.constData());
        if (!d)
            return;
        std::vector<QByteArray> folders;
        while (const dirent *e = ::readdir(d)) {
            if (stopped())
                break;
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const QByteArray path = dir + '/' + name;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st{};
                if (::lstat(path.constData(), &st) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            }
            if (type == DT_DIR)
                folders.push_back(path);
            else if (type == DT_REG && name[0] == '.' && name[1] == '~' && isAtomicTempName(QFile::decodeName(name)))
                removeIfLeftover(path);
        }
        ::closedir(d);
        for (const QByteArray &f : folders)
            if (!stopped())
                walk(f);
    }
};

} // namespace

QStringList removeInterruptedWrites(const QString &root, const QDateTime &olderThan, const std::atomic<bool> *stop)
{
    Sweep sweep{stop, olderThan.isValid(), olderThan.isValid() ? olderThan.toMSecsSinceEpoch() : 0, {}};
    QString base = root;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    sweep.walk(QFile::encodeName(base));
    return sweep.removed;
}

InterruptedWriteSweep::InterruptedWriteSweep(const QString &root, const QDateTime &olderThan)
    : root_(root), olderThan_(olderThan)
{
}

void InterruptedWriteSweep::start()
{
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] {
        const QStringList files = removeInterruptedWrites(root_, olderThan_, &stop_);
        if (!files.isEmpty())
            emit removed(files);
    });
}

InterruptedWriteSweep::~InterruptedWriteSweep()
{
    stop_.store(true);
    join();
}

void InterruptedWriteSweep::join()
{
    if (thread_.joinable())
        thread_.join();
}

namespace {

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

void setError(QString *error, const QString &what)
{
    if (error)
        *error = what;
}

QString errnoText(const QString &path, int e)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e)));
}

// What the new file's mode must be: the one asked for, else the replaced file's, else none (the default).
// False, with the reason, when the file there must not be replaced.
bool checkTarget(const QByteArray &name, const AtomicWriteOptions &options, std::optional<mode_t> *mode, QString *why)
{
    if (options.permissions)
        *mode = toMode(*options.permissions);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return true; // nothing there yet (or nothing reachable, which the rename will say)
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("на этом месте не файл, он не заменяется");
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": файл не читается, он не заменяется");
        return false;
    }
    ::close(fd);
    if (!options.permissions)
        *mode = st.st_mode & 07777;
    return true;
}

// Links followed at most, as the system follows them.
constexpr int kMaxLinkDepth = 40;

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QString SaveTargetPath(const QString &path, QString *error)
{
    QString p = QFileInfo(path).isAbsolute() ? path : QDir::currentPath() + QLatin1Char('/') + path;
    bool linked = false;
    for (int depth = 0;; ++depth) {
        const QByteArray name = QFile::encodeName(p);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break; // nothing there yet (the save makes it), or no link
        if (depth == kMaxLinkDepth) {
            setError(error, QStringLiteral("%1: %2: символические ссылки замкнуты в круг или их больше %3, файл не "
                                           "заменяется")
                                .arg(path, QString::fromLocal8Bit(std::strerror(ELOOP)))
                                .arg(kMaxLinkDepth));
            return {};
        }
        QByteArray target(qsizetype(std::max<off_t>(st.st_size, 255)) + 1, '\0');
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size()) {
            setError(error, errnoText(path, n < 0 ? errno : ENAMETOOLONG));
            return {};
        }
        const QString to = QFile::decodeName(target.left(n));
        p = to.startsWith(QLatin1Char('/')) ? to : folderOf(p) + QLatin1Char('/') + to;
        linked = true;
    }
    if (!linked)
        return path;
    // The folder as the system finds it, so that the temporary file goes beside the file itself whatever links and
    // ".." its path holds.
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    char real[PATH_MAX];
    if (::realpath(QFile::encodeName(folderOf(p)).constData(), real) == nullptr)
        return p; // no such folder: the save says so
    const QString folder = QFile::decodeName(real);
    return (folder == QLatin1String("/") ? QString() : folder) + p.mid(slash);
}

// Creates the temporary file and counts it as under way until destroyed.
class AtomicFileWriter::InFlightFile {
public:
    InFlightFile(const QByteArray &path, mode_t mode)
    {
        std::lock_guard lock(inFlight().mutex);
        fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        error_ = errno;
        struct stat st{};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
            id_ = fileId(st);
            inFlight().files.insert(id_);
        }
    }
    ~InFlightFile()
    {
        std::lock_guard lock(inFlight().mutex);
        inFlight().files.remove(id_);
    }
    InFlightFile(const InFlightFile &) = delete;
    InFlightFile &operator=(const InFlightFile &) = delete;
    int fd() const { return fd_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    QPair<quint64, quint64> id_{0, 0};
};

AtomicFileWriter::AtomicFileWriter(const QString &path, const AtomicWriteOptions &options)
    : path_(path), options_(options)
{
    target_ = SaveTargetPath(path, &refused_);
    if (target_.isEmpty())
        return; // a loop of links: refused_ says so
    temp_ = atomicTempPath(target_);
    tempName_ = QFile::encodeName(temp_);
    std::optional<mode_t> keep;
    if (!checkTarget(QFile::encodeName(QFileInfo(target_).absoluteFilePath()), options, &keep, &refused_))
        return;
    const mode_t mode = keep.value_or(0666);
    underWay_ = std::make_unique<InFlightFile>(tempName_, mode);
    fd_ = underWay_->fd();
    if (fd_ < 0) {
        errno_ = underWay_->error();
        underWay_.reset();
        return;
    }
    if (keep)
        ::fchmod(fd_, mode); // the umask must not widen or narrow the mode asked for or kept
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempName_.constData());
    }
}

bool AtomicFileWriter::write(const char *data, qsizetype size)
{
    if (fd_ < 0 || errno_ != 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            errno_ = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool AtomicFileWriter::fail(QString *error, const QString &why)
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempName_.constData());
        fd_ = -1;
    }
    if (error)
        *error = why;
    ReportSaveFailure(path_, why);
    return false;
}

bool AtomicFileWriter::commit(QString *error)
{
    if (!refused_.isEmpty())
        return fail(error, target_.isEmpty() ? refused_ : QStringLiteral("%1: %2").arg(path_, refused_));
    if (fd_ < 0)
        return fail(error, errnoText(path_, errno_));
    if (errno_ == 0 && ::fsync(fd_) != 0)
        errno_ = errno;
    if (errno_ != 0)
        return fail(error, errnoText(path_, errno_));
    ::close(fd_);
    fd_ = -1;
    if (options_.beforeRename && !options_.beforeRename(temp_)) {
        ::unlink(tempName_.constData());
        return fail(error, QStringLiteral("%1: write abandoned").arg(path_));
    }
    const QFileInfo target(target_);
    if (::rename(tempName_.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int e = errno;
        ::unlink(tempName_.constData());
        return fail(error, errnoText(path_, e));
    }
    // The rename itself must reach the disk for the new file to survive a power cut.
    const int dfd = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    ReportSaveSuccess(path_);
    return true;
}

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error, const AtomicWriteOptions &options)
{
    AtomicFileWriter w(path, options);
    w.write(data.constData(), data.size());
    return w.commit(error);
}

QString FreeFileName(const QString &path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const QFileInfo f(path);
    const QString stem = f.absolutePath() + QLatin1Char('/') + f.completeBaseName() + QLatin1Char('_');
    const QString suffix = f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = stem + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

namespace {

const QString kAsideSuffix = QStringLiteral(".bad");
// The largest file copied aside when the caller has not read it already: the largest a reader reads at all.
constexpr qint64 kKeptCopyCap = qint64(1) << 30;

// The copies kept beside `path` so far, in the order FreeFileName gave their names.
QStringList keptCopies(const QString &path)
{
    QStringList kept;
    const QString first = path + kAsideSuffix;
    const QFileInfo f(first);
    const QString stem = f.absolutePath() + QLatin1Char('/') + f.completeBaseName() + QLatin1Char('_');
    for (int n = 0;; ++n) {
        const QString name = n == 0 ? first : stem + QString::number(n) + kAsideSuffix;
        if (!QFileInfo(name).isFile())
            return kept;
        kept << name;
    }
}

} // namespace

QString KeepDamagedCopy(const QString &path, const QByteArray *bytes, QString *error)
{
    FileBytes read;
    if (!bytes) {
        read = ReadFileBytes(path, kKeptCopyCap);
        if (!read.read()) {
            setError(error, read.error.isEmpty() ? errnoText(path, ENOENT) : read.error);
            return {};
        }
        bytes = &read.bytes;
    }
    const QString real = SaveTargetPath(path, error);
    if (real.isEmpty())
        return {};
    for (const QString &k : keptCopies(real)) {
        if (QFileInfo(k).size() != bytes->size())
            continue;
        if (const FileBytes kept = ReadFileBytes(k, bytes->size()); kept.read() && kept.bytes == *bytes)
            return k;
    }
    // The copy is as private as the file it keeps.
    AtomicWriteOptions options;
    if (const QFileInfo original(path); original.exists())
        options.permissions = original.permissions();
    const QString copy = FreeFileName(real + kAsideSuffix);
    if (!writeFileAtomic(copy, *bytes, error, options))
        return {};
    return copy;
}

QString MoveUnreadableAside(const QString &path, QString *error)
{
    // Through a link to a file, that file moves, in its own folder, and the link stays for the new file; a link to
    // anything else (a device, a pipe, a folder, a loop) is what moves.
    QString real = SaveTargetPath(path);
    struct stat st {};
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        real = path;
    const QString aside = FreeFileName(real + kAsideSuffix);
    if (::rename(QFile::encodeName(real).constData(), QFile::encodeName(aside).constData()) != 0) {
        setError(error, errnoText(path, errno));
        return {};
    }
    return aside;
}

QString MoveAsideOverCap(const QString &path, qint64 cap, QString *error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= cap)
        return {};
    return MoveUnreadableAside(path, error);
}

} // namespace scada
