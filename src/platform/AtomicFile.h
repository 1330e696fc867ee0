#pragma once
// Files that the program rewrites are replaced whole: a crash leaves the old file or the new one, never a torn one.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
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
// which no reader of the system's files counts.
QString atomicTempPrefix();

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr,
                     const AtomicWriteOptions &options = {});

} // namespace scada
