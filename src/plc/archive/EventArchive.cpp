#include "plc/archive/EventArchive.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/FileRead.h"
#include "platform/Paths.h"
#include "platform/SaveReport.h"
#include "plc/archive/TimerPause.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <array>
#include <exception>

namespace scada {

namespace {
const QString kEventFolder = QStringLiteral("EVENTLOG");
const QString kDayExt = QStringLiteral(".IOM");
// A day file holds at most the whole image after its prefix; a larger one is no file this writer made.
constexpr qint64 kDayFileCap = ArcFilePrefixBytes + 2 * MaxDumpWord;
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
        Outcome outcome = Outcome::Failed;
        try {
            outcome = writeStation(p, error);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (outcome == Outcome::Written)
            ++files;
        if (outcome != Outcome::NoArchive)
            SaveAreas::instance().setFailing(SaveArea::Archive, QStringLiteral("EVENTLOG %1").arg(p),
                                             outcome == Outcome::Failed, error);
        if (!error.isEmpty())
            emit message(QStringLiteral("Архив событий, станция %1_%2: %3")
                             .arg(p)
                             .arg(PLCNet[static_cast<size_t>(p)].Name, error));
    }
    emit written();
    return files;
}

EventArchive::Outcome EventArchive::writeStation(int p, QString &error)
{
    SetLastProc("EventArchive::writeStation");
    const TRecordNet &st = PLCNet[static_cast<size_t>(p)];
    if (st.ArcName.isEmpty())
        return Outcome::NoArchive;
    if (st.StartAddr < 0 || st.StartAddr >= MaxDumpWord) {
        error = QStringLiteral("начало области событий %1 вне образа").arg(st.StartAddr);
        return Outcome::Failed;
    }
    // A count beyond the image stops at its last word.
    const int end = std::min(st.Count, MaxDumpWord);
    const int m = std::max(0, end - st.StartAddr);
    std::array<uint16_t, MaxDumpWord> words;
    if (m > 0)
        ReadImageWords(p, st.StartAddr, m, words.data()); // one hold of the image lock
    const bool fromStation = areaReadFromStation(p, st.StartAddr, m);
    QString day, unused;
    TimePointToFileNameArc(day, unused, Clock::instance().now());

    if (!QFileInfo(st.ArcName).isDir()) {
        error = QStringLiteral("нет папки архива %1").arg(st.ArcName);
        ReportSaveFailure(st.ArcName + QLatin1Char('/') + kEventFolder + QLatin1Char('/') + day + kDayExt, error);
        return Outcome::Failed;
    }
    const QString eventDir = findPath(st.ArcName, kEventFolder);
    if (!QFileInfo(eventDir).isDir() && !QDir().mkdir(eventDir)) {
        error = QStringLiteral("папка %1 не может быть создана").arg(eventDir);
        ReportSaveFailure(eventDir + QLatin1Char('/') + day + kDayExt, error);
        return Outcome::Failed;
    }
    // An old installation's "240101.iom" is replaced under its own name, so that no reader finds two copies.
    const QString target = findPath(eventDir, day + kDayExt);
    // After a restart, until the station has answered (or with it off), the image holds no event of the PLC: stored,
    // it would replace the day's events with an empty list.
    if (!fromStation && dayFileHoldsEvents(target)) {
        error = QStringLiteral("область событий со станции ещё не прочитана - файл %1 с событиями дня не заменён")
                    .arg(target);
        return Outcome::Refused;
    }
    AtomicWriteOptions options;
    options.beforeRename = beforeRename_;
    if (!writeFileAtomic(target, ArcFileBytes(std::span<const uint16_t>(words.data(), static_cast<size_t>(m))),
                         &error, options))
        return Outcome::Failed;
    lastFile_ = target;
    emit dayWritten(p, target);
    return Outcome::Written;
}

// The area's header has been given to the image since the start: by the link, by a loaded dump or by a write.
bool EventArchive::areaReadFromStation(int p, int start, int words)
{
    const int header = std::min(words, ArcEventHeaderWords);
    if (header <= 0)
        return false;
    std::array<uint16_t, ArcEventHeaderWords> given;
    return ReadGivenImageWords(p, start, header, given.data()) == header;
}

// A day file whose stored area carries the signature and at least one record. One that is there and cannot be read
// is taken to hold events: nothing unread is replaced by an area that holds none.
bool EventArchive::dayFileHoldsEvents(const QString &path)
{
    const FileBytes f = ReadFileBytes(path, kDayFileCap);
    if (f.status == ReadStatus::Missing)
        return false;
    if (!f.read())
        return true;
    const auto word = [&](int w) -> int {
        const qsizetype at = ArcFilePrefixBytes + 2 * w;
        return f.bytes.size() < at + 2 ? -1 : qFromBigEndian<uint16_t>(f.bytes.constData() + at);
    };
    return word(ArcEventSignatureWord) == ArcEventSignature && word(ArcEventCountWord) > 0;
}

} // namespace scada
