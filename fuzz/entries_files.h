#pragma once
// A reader that takes a file name gets the fuzz input through a file in a private temporary folder.
#include "entries.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace scada::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Writes `bytes` to `name` in the folder of this process's fuzz runs and returns the file's path.
QString fuzzFile(const QString &name, const QByteArray &bytes);
// The folder itself (for readers that take a folder).
QString fuzzFolder();

// An input made of two files: the part before the first line "=next=" and the part after it.
inline std::pair<QByteArray, QByteArray> splitTwo(const QByteArray &bytes)
{
    static const QByteArray kMark = "\n=next=\n";
    const qsizetype at = bytes.indexOf(kMark);
    if (at < 0)
        return {bytes, {}};
    return {bytes.left(at), bytes.mid(at + kMark.size())};
}

} // namespace scada::fuzz
