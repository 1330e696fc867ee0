#pragma once
// Files that the program rewrites are replaced whole: a crash leaves the old file or the new one, never a torn one.
// A file is never replaced unless the program could have read it: one that exists but cannot be read (another
// owner, its mode, a folder of that name) is kept as it is and the write fails, and the readers move such a file
// aside, or copy a damaged one aside, before anything is written over it.
#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace scada {

struct AtomicWriteOptions {
    // Mode of the new file; unset keeps the mode of the file it replaces, or the default mode for a new file.
    std::optional<QFileDevice::Permissions> permissions;
    // Called after the temporary file is complete and flushed, just before the rename. Tests use it to
    // interrupt a write; returning false abandons the write (the temporary file is removed).
    std::function<bool(const QString &tempPath)> beforeRename;
};

// The temporary file sits in the target's folder under a name beginning with ".~" and ending with ".tmp",
// which no reader of the system's files counts: ".~" + the target's name + "." + a random number of up to eight
// hexadecimal digits + ".tmp" (".~120000.IOM.3fa2c1d0.tmp").
QString atomicTempPrefix();
QString atomicTempPath(const QString &target);
// Whether a file name is one the writer gives its temporary files.
bool isAtomicTempName(const QString &fileName);
// Removes the temporary files that writes interrupted by a kill or a power cut left under `root` and its
// subfolders (symbolic links are not followed). Only names the writer makes are touched, and of those neither a
// file that a write of this process has under way nor one changed after `olderThan` (when valid): the
// sweep may run while the program writes, on a thread of its own, so that a large archive never holds up the
// start. `stop`, when given and raised, ends the walk early. Returns the files removed.
QStringList removeInterruptedWrites(const QString &root, const QDateTime &olderThan = {},
                                    const std::atomic<bool> *stop = nullptr);

// removeInterruptedWrites on a thread of its own, for the files older than `olderThan`, from start() on; stopped
// and joined when destroyed.
class InterruptedWriteSweep : public QObject {
    Q_OBJECT
public:
    InterruptedWriteSweep(const QString &root, const QDateTime &olderThan);
    ~InterruptedWriteSweep() override;
    // Starts the walk; connect to `removed` first.
    void start();
    // Waits until the sweep has ended.
    void join();

signals:
    // Emitted on the sweep's thread, once, with the files removed (when there are any): a receiver on another
    // thread gets it queued.
    void removed(const QStringList &files);

private:
    const QString root_;
    const QDateTime olderThan_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The file a save of `path` replaces: `path` itself, or, when `path` is a symbolic link, the file its links lead to,
// in its own folder (with that folder's links resolved), so that the link stays a link and the file it names is the
// one replaced. Empty, with *error, for a loop of links or a chain of more than 40.
QString SaveTargetPath(const QString &path, QString *error = nullptr);

// Replaces `path` (through its links: SaveTargetPath) with `data`.
bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr,
                     const AtomicWriteOptions &options = {});

// The same written in pieces, for a file too large to build in memory first: the pieces go to the temporary
// file as they come, and commit() replaces the target. Dropped without a commit, the writer removes its
// temporary file and the target stays as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path, const AtomicWriteOptions &options = {});
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // False once the file could not be created or a piece could not be written; later pieces are dropped.
    bool write(const char *data, qsizetype size);
    // Flushes the file to the disk, renames it over the target and flushes the folder; false with `error` set
    // when any step failed (the temporary file is then removed).
    bool commit(QString *error = nullptr);

private:
    class InFlightFile;
    bool fail(QString *error, const QString &why);

    QString path_;
    QString target_; // the file replaced: path_, or the file its links lead to
    QString temp_;
    QByteArray tempName_;
    AtomicWriteOptions options_;
    std::unique_ptr<InFlightFile> underWay_; // while the temporary file exists, a sweep leaves it alone
    int fd_ = -1;
    int errno_ = 0; // of the first failure
    QString refused_; // why the file there must not be replaced
};

// A name beside `path` that no file holds yet: `path` itself, else "name_1.ext", "name_2.ext", ..., so that
// nothing already kept is replaced.
QString FreeFileName(const QString &path);

// A damaged file is copied to a free name ending ".bad" beside it (beside the file a link leads to, for a link)
// before a save replaces it. `bytes`, when given,
// are its contents as the reader read them; a copy of the same bytes kept earlier serves again. Returns the copy's
// name, or an empty string (with *error) when no copy could be written.
QString KeepDamagedCopy(const QString &path, const QByteArray *bytes = nullptr, QString *error = nullptr);
// A file that cannot be read is moved to a free name ending ".bad" beside it (the file a link leads to, for a link,
// which stays), so that a save can write a new one without losing it. Returns the new name, or an empty string (with *error) when it could not be moved; a save
// then still refuses to replace it.
QString MoveUnreadableAside(const QString &path, QString *error = nullptr);
// Before a save replaces `path`: a regular file there over `cap`, which its readers refused, is moved aside first
// (".bad"), so that the save loses nothing (a pipe, a device or a folder the save itself refuses). The new name, or
// empty when nothing moved; *error when it had to move and could not.
QString MoveAsideOverCap(const QString &path, qint64 cap, QString *error = nullptr);

} // namespace scada
