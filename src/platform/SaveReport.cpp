/*
 * Records the results of file saves: each failure is counted, made the diagnostics message, and
 * written to standard error with a timestamp once per folder and reason, until a save into that
 * folder succeeds and the recovery is announced. A shutdown mark takes the failure count of that
 * moment so that later failures can be counted apart. SaveAreas keeps, for the archive and for the
 * rest, the failing writers with their details and emits changed only when an area passes between
 * failing and not failing. ResetSaveReport clears all of this state.
 */
#include "platform/SaveReport.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"

#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace scada {

namespace {

struct SaveState {
    std::mutex mutex;
    // Guarded by `mutex`; the two counters are atomic and need no lock.
    QHash<QString, QString> failingFolders; // folder -> the reason its saves fail
    std::atomic<qint64> failures{0};
    // -1 means no shutdown mark has been taken.
    std::atomic<qint64> atShutdown{-1};
};

SaveState &saveState()
{
    static SaveState s;
    return s;
}

// The writer's errors begin with the file's name; the reason alone tells one failure of a folder from another.
QString failureReason(const QString &file, const QString &error)
{
    // For file "/d/a.txt" and error "/d/a.txt: disk full" the reason is "disk full"; an error
    // without that prefix is kept whole.
    const QString prefix = file + QStringLiteral(": ");
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

void sayOnStderr(const QString &line)
{
    const QString text = formatDateTime(Clock::instance().now()) + QStringLiteral("> ") + line;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Every area other than Archive shares the second slot.
size_t areaIndex(SaveArea area) { return area == SaveArea::Archive ? 0 : 1; }

} // namespace

void ReportSaveFailure(const QString &file, const QString &error)
{
    const QString reason = failureReason(file, error);
    const QString line = QStringLiteral("Файл не записан: ") + file + QStringLiteral(" - ") + reason;
    SaveState &s = saveState();
    // Counted even when the line itself is not repeated on standard error.
    ++s.failures;
    {
        std::lock_guard lock(DiagMutex());
        DiagMessage = line;
    }
    const QString folder = QFileInfo(file).absolutePath();
    {
        std::lock_guard lock(s.mutex);
        auto it = s.failingFolders.find(folder);
        // The same reason for the same folder stays silent; a different reason replaces the stored
        // one and is printed.
        if (it != s.failingFolders.end() && *it == reason)
            return;
        s.failingFolders.insert(folder, reason);
    }
    sayOnStderr(line);
}

void ReportSaveSuccess(const QString &file)
{
    SaveState &s = saveState();
    const QString folder = QFileInfo(file).absolutePath();
    {
        std::lock_guard lock(s.mutex);
        // Only a folder with a recorded failure announces its recovery; the empty check skips the
        // lookup in the common case.
        if (s.failingFolders.isEmpty() || s.failingFolders.remove(folder) == 0)
            return;
    }
    sayOnStderr(QStringLiteral("Файл записан: ") + file + QStringLiteral(" - запись в папку снова идёт"));
}

qint64 SaveFailureCount() { return saveState().failures.load(); }

void MarkShutdownSaves()
{
    SaveState &s = saveState();
    qint64 expected = -1;
    // Only the first call takes effect: the exchange succeeds only while the mark is still -1.
    s.atShutdown.compare_exchange_strong(expected, s.failures.load());
}

qint64 ShutdownSaveFailures()
{
    const SaveState &s = saveState();
    const qint64 mark = s.atShutdown.load();
    // Without a mark the answer is 0; with a mark of 3 and 5 failures it is 2.
    return mark < 0 ? 0 : s.failures.load() - mark;
}

SaveAreas &SaveAreas::instance()
{
    static SaveAreas areas;
    return areas;
}

void SaveAreas::setFailing(SaveArea area, const QString &writer, bool failing, const QString &detail)
{
    // Keyed by writer name, so a writer failing again only replaces its detail.
    QMap<QString, QString> &writers = failing_[areaIndex(area)];
    const bool wasFailing = !writers.isEmpty();
    if (failing)
        writers.insert(writer, detail);
    else
        writers.remove(writer);
    // Emitted only on a change of state: a second writer failing in an area that already fails
    // emits nothing.
    if (wasFailing != !writers.isEmpty())
        emit changed(area, !writers.isEmpty());
}

bool SaveAreas::failing(SaveArea area) const { return !failing_[areaIndex(area)].isEmpty(); }

QString SaveAreas::detail(SaveArea area) const
{
    QStringList lines;
    for (const QString &d : failing_[areaIndex(area)])
        lines << d;
    // Details are joined in writer-name order, the order of the QMap.
    return lines.join(QLatin1Char('\n'));
}

void SaveAreas::reset()
{
    // Cleared without emitting changed.
    for (auto &w : failing_)
        w.clear();
}

void ResetSaveReport()
{
    SaveState &s = saveState();
    {
        std::lock_guard lock(s.mutex);
        s.failingFolders.clear();
    }
    s.failures = 0;
    s.atShutdown = -1;
    SaveAreas::instance().reset();
}

} // namespace scada
