/*
 * Writes a good site file back damaged in one of the Damage ways, and runs a reader under a
 * watchdog that reports lateness and measures memory growth. writeDamaged removes the target
 * first, then builds each variant from the good bytes, placing the long value or NUL tail after
 * the first occurrence of key. finishesWithin resets the resident-memory peak, samples VmRSS, runs
 * f, then reads VmHWM. Its watchdog only acts after the deadline, opening every pipe under folder
 * so that a reader stuck on one can return.
 */
#include "support/DamagedFiles.h"

#include "platform/Codec1251.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace scada::test {

namespace {

constexpr qsizetype kLongValue = 4 << 20;

qint64 statusKiB(const char *field)
{
    // The first space-separated word of the field's value is read as KiB; text that does not parse
    // gives 0.
    return procStatus(0, field).split(' ').value(0).toLongLong();
}

// Lets the peak of the resident memory start again from where it is now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // When the file cannot be opened the peak stays where it was, so the growth measured later can
    // include an older peak.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A reader blocked opening a pipe returns once a writer opens and closes it.
void feedPipes(const QString &folder)
{
    // QDir::System is what makes FIFOs appear in the listing; Subdirectories reaches pipes at any
    // depth.
    QDirIterator it(folder, QDir::System | QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            // With O_NONBLOCK the open fails at once when no reader is waiting, instead of
            // blocking the watchdog; opening and closing at once gives a waiting reader its end of
            // file.
            const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
}

} // namespace

const char *damageName(Damage d)
{
    switch (d) {
    case Damage::LinkToDevZero: return "link to /dev/zero";
    case Damage::Fifo: return "FIFO";
    case Damage::OverCap: return "over the cap";
    case Damage::LongValue: return "4 MiB value";
    case Damage::NulTail: return "NUL-filled tail";
    case Damage::Utf8Bom: return "UTF-8 with BOM";
    case Damage::Utf8: return "UTF-8";
    case Damage::Empty: return "0 bytes";
    case Damage::CrOnly: return "CR line ends";
    case Damage::Utf16: return "UTF-16 with BOM";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

void writeDamaged(const QString &path, const QByteArray &good, Damage d, const QByteArray &key, qint64 cap)
{
    QFile::remove(path);
    const QByteArray p = QFile::encodeName(path);
    // The first occurrence of key, or -1 when the file lacks it; several cases fall back to the
    // whole file then.
    const qsizetype at = good.indexOf(key);
    switch (d) {
    case Damage::LinkToDevZero:
        QFile::link(QStringLiteral("/dev/zero"), path);
        return;
    case Damage::Fifo:
        ::mkfifo(p.constData(), 0644);
        return;
    case Damage::OverCap: {
        // Sparse: a cap of a GiB costs no disk. The readers refuse by the size before they read.
        writeFile(path, good);
        QFile f(path);
        if (f.open(QIODevice::ReadWrite))
            f.resize(cap + 1);
        return;
    }
    case Damage::LongValue: {
        QByteArray b = good;
        // The run of 'A' goes right after key, or at the end without key. For example, key
        // "nName=PLC" found at 10 puts it at 19, ahead of the value's own characters.
        b.insert(at < 0 ? b.size() : at + key.size(), QByteArray(kLongValue, 'A'));
        writeFile(path, b);
        return;
    }
    case Damage::NulTail:
        // Everything after key is dropped; without key the whole file stays and the NUL tail
        // follows it.
        writeFile(path, (at < 0 ? good : good.left(at + key.size())) + QByteArray(kLongValue, '\0'));
        return;
    case Damage::Utf8Bom:
        // fromCp1251 decodes the Windows-1251 bytes, so the text is re-encoded rather than
        // relabelled.
        writeFile(path, "\xEF\xBB\xBF" + fromCp1251(good).toUtf8());
        return;
    case Damage::Utf8:
        writeFile(path, fromCp1251(good).toUtf8());
        return;
    case Damage::Empty:
        writeFile(path, QByteArray());
        return;
    case Damage::CrOnly:
        // CRLF pairs become CR first, then any lone LF does, so no pair ends up as two CRs.
        writeFile(path, QByteArray(good).replace("\r\n", "\r").replace('\n', '\r'));
        return;
    case Damage::Utf16:
        writeFile(path, utf16WithMark(fromCp1251(good)));
        return;
    }
}

bool finishesWithin(const std::function<void()> &f, int ms, const QString &folder, qint64 *peakGrowthMiB)
{
    resetPeak();
    const qint64 before = statusKiB("VmRSS");
    // `f` runs here, on the caller's thread (readers may own Qt objects); a watchdog unblocks it when it is late.
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::atomic<bool> late{false};
    std::thread watchdog([&] {
        if (done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready)
            return;
        late = true;
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            feedPipes(folder);
    });
    // The destructor releases the watchdog and joins it even when f throws; set_value must come
    // first, or join would wait for the whole deadline or forever.
    struct Join {
        std::promise<void> &p;
        std::thread &t;
        ~Join()
        {
            p.set_value();
            t.join();
        }
    } join{finished, watchdog};
    f();
    if (peakGrowthMiB)
        *peakGrowthMiB = std::max<qint64>(0, statusKiB("VmHWM") - before) / 1024;
    // False whenever the deadline passed, even if f finished later.
    return !late;
}

} // namespace scada::test
