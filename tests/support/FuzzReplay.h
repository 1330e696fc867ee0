#pragma once
// Replays a fuzz corpus folder (fuzz/corpus/NAME) through its fuzz entry point, which aborts on a broken
// invariant. Returns the number of files replayed.
#include "support/TestSupport.h"

#include <QDirIterator>
#include <cstddef>
#include <cstdint>

namespace scada::test {

using FuzzEntry = int (*)(const uint8_t *, size_t);

inline int replayCorpus(const char *name, FuzzEntry entry)
{
    int files = 0;
    QDirIterator it(sourcePath(QStringLiteral("fuzz/corpus/") + QLatin1String(name)), QDir::Files);
    while (it.hasNext()) {
        const QByteArray data = readFile(it.next());
        entry(reinterpret_cast<const uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
        ++files;
    }
    return files;
}

} // namespace scada::test
