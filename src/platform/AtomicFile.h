#pragma once
// Files that the program rewrites are replaced whole: a crash leaves the old file or the new one, never a torn one.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace scada {

struct AtomicWriteOptions {
    // Mode of the new file; unset keeps the default mode for new files.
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
// subfolders (symbolic links are not followed). Only names the writer makes are touched; no write may run
// meanwhile. Returns the files removed.
QStringList removeInterruptedWrites(const QString &root);

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr,
                     const AtomicWriteOptions &options = {});

} // namespace scada
