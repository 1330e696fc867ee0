#include "plc/archive/EventArchive.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Paths.h"
#include "plc/archive/TimerPause.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <exception>

namespace scada {

namespace {
const QString kEventFolder = QStringLiteral("EVENTLOG");
const QString kDayExt = QStringLiteral(".IOM");
} // namespace

EventArchive::EventArchive(QObject *parent) : QObject(parent)
{
    timer_.setObjectName(QStringLiteral("TimerARC_Ev"));
    timer_.setInterval(hours_ * kMsPerHour);
    connect(&timer_, &QTimer::timeout, this, guarded(&timer_, this, &EventArchive::tickEvents));
}

EventArchive::~EventArchive() = default;

void EventArchive::applySettings(const ArchiveSettings &settings)
{
    setIntervalHours(settings.EvInterval);
    setTimerOn(settings.EvRegistr);
}

void EventArchive::setIntervalHours(int hours)
{
    hours_ = clampEvInterval(hours);
    timer_.setInterval(hours_ * kMsPerHour);
}

void EventArchive::setTimerOn(bool on)
{
    if (on && !timer_.isActive())
        timer_.start();
    else if (!on)
        timer_.stop();
}

void EventArchive::setChosenStation(int p) { chosen_ = std::clamp(p, 0, MaxPLC - 1); }

uint16_t EventArchive::lastEventIndex() const
{
    const int start = PLCNet[static_cast<size_t>(chosen_)].StartAddr;
    return start >= 0 && start < MaxDumpWord ? ImageWord(chosen_, start) : 0;
}

void EventArchive::tickEvents()
{
    SetCurrent("PLC_Manager", "TimerARC_EvTimer");
    TimerPause pause(timer_);
    writeNow();
}

int EventArchive::writeNow()
{
    SetCurrent("PLC_Manager", "Key_WriteEvClick");
    int files = 0;
    for (int p = 0; p < std::clamp(PLCNetCount, 0, MaxPLC); ++p) {
        QString error;
        bool ok = false;
        try {
            ok = writeStation(p, error);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (ok)
            ++files;
        else if (!error.isEmpty())
            emit message(QStringLiteral("Архив событий, станция %1_%2: %3")
                             .arg(p)
                             .arg(PLCNet[static_cast<size_t>(p)].Name, error));
    }
    emit written();
    return files;
}

// False with an empty error: the station has no archive, which is not a fault.
bool EventArchive::writeStation(int p, QString &error)
{
    SetLastProc("EventArchive::writeStation");
    const TRecordNet &st = PLCNet[static_cast<size_t>(p)];
    if (st.ArcName.isEmpty())
        return false;
    if (st.StartAddr < 0 || st.StartAddr >= MaxDumpWord) {
        error = QStringLiteral("начало области событий %1 вне образа").arg(st.StartAddr);
        return false;
    }
    // A count beyond the image stops at its last word.
    const int end = std::min(st.Count, MaxDumpWord);
    const int m = std::max(0, end - st.StartAddr);
    std::array<uint16_t, MaxDumpWord> words;
    if (m > 0)
        ReadImageWords(p, st.StartAddr, m, words.data()); // one hold of the image lock
    QString day, unused;
    TimePointToFileNameArc(day, unused, Clock::instance().now());

    if (!QFileInfo(st.ArcName).isDir()) {
        error = QStringLiteral("нет папки архива %1").arg(st.ArcName);
        return false;
    }
    const QString eventDir = findPath(st.ArcName, kEventFolder);
    if (!QFileInfo(eventDir).isDir() && !QDir().mkdir(eventDir)) {
        error = QStringLiteral("папка %1 не может быть создана").arg(eventDir);
        return false;
    }
    // An old installation's "240101.iom" is replaced under its own name, so that no reader finds two copies.
    const QString target = findPath(eventDir, day + kDayExt);
    AtomicWriteOptions options;
    options.beforeRename = beforeRename_;
    if (!writeFileAtomic(target, ArcFileBytes(std::span<const uint16_t>(words.data(), static_cast<size_t>(m))),
                         &error, options))
        return false;
    lastFile_ = target;
    emit dayWritten(p, target);
    return true;
}

} // namespace scada
