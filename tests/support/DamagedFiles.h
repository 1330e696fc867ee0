#pragma once
// A site file damaged the ways a site's files go wrong, and a run of a reader that must neither hang nor grow: what
// the tests of every reader of site files share.
#include <QByteArray>
#include <QString>
#include <functional>

namespace scada::test {

enum class Damage {
    LinkToDevZero, // a link to a device that never ends
    Fifo,          // a named pipe that nobody writes
    OverCap,       // a regular file one byte over its kind's cap: the file, then a hole up to that size
    LongValue,     // the file with one value (the text after `key`) made 4 MiB long
    NulTail,       // the file cut after `key` and its first value characters, then 4 MiB of NUL bytes
    Utf8Bom,       // the file in UTF-8 with a byte-order mark
    Utf8,          // the file in UTF-8 without one
    Empty,         // 0 bytes
    CrOnly,        // the file's line ends CR alone, as an old Mac editor writes them
    Utf16,         // the file in UTF-16 (little-endian) with its byte-order mark, as Notepad's "Unicode"
};
const char *damageName(Damage d);

// Writes `good` (Windows-1251 bytes) at `path` damaged as `d`. `key` is the text after which a value is made long
// or the NUL tail begins ("nName=PLC"); `cap` the cap of the file's kind.
void writeDamaged(const QString &path, const QByteArray &good, Damage d, const QByteArray &key, qint64 cap);

// Runs `f` on a thread of its own and waits up to `ms`: false when it did not finish in time, in which case every
// named pipe under `folder` is fed an end, so that a reader blocked on one returns and the thread can be joined.
// *peakGrowthMiB gets how far the process's resident memory rose above where it was while `f` ran.
bool finishesWithin(const std::function<void()> &f, int ms, const QString &folder, qint64 *peakGrowthMiB = nullptr);

} // namespace scada::test
