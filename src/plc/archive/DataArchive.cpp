#include "plc/archive/DataArchive.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/SaveReport.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace scada {

namespace {

constexpr int kMaxEventAreaStart = MaxDumpWord - ArcEventHeaderWords; // 1990: the header must fit the image
constexpr int kMaxAsideNames = 999;
const QString kBlockExt = QStringLiteral(".IOM");
constexpr qint64 kMsPerSecond = 1000;

int stationCount() { return std::clamp(PLCNetCount, 0, MaxPLC); }

QString stationText(int p) { return QStringLiteral("%1_%2").arg(p).arg(PLCNet[static_cast<size_t>(p)].Name); }

// The station's blocks as one writer of the archive area that the main window watches.
QString dataAreaWriter(int p) { return QStringLiteral("DATA %1").arg(p); }

// A block name that readers do not count as a block ("000005_1.IOM"), free also without regard to case.
QString asideName(const QString &dayDir, const QString &file)
{
    for (int k = 1; k <= kMaxAsideNames; ++k) {
        const QString candidate = findPath(dayDir, QStringLiteral("%1_%2%3").arg(file).arg(k).arg(kBlockExt));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

// The wall clock in milliseconds of the archive's calendar seconds (ArcSeconds), which the schedule keeps to.
qint64 archiveMs(const QDateTime &t) { return ArcSeconds(t) * kMsPerSecond + t.time().msec(); }

// Division rounding toward minus infinity: the clock may be set back before the schedule's anchor.
qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

DataArchive::DataArchive(QObject *parent) : QObject(parent)
{
    timer_.setObjectName(QStringLiteral("TimerARC_Dat"));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, guarded(&timer_, this, &DataArchive::tickArchive));
    for (size_t p = 0; p < ArcBuf.size(); ++p)
        ArcBuf[p].Plc = static_cast<int>(p);
}

DataArchive::~DataArchive() = default;

void DataArchive::applySettings(const ArchiveSettings &settings)
{
    setPeriod(settings.DatInterval);
    setTimerOn(settings.DatRegistr);
}

void DataArchive::setPeriod(int seconds)
{
    const int period = clampDatInterval(seconds);
    if (period == period_)
        return;
    period_ = period;
    if (on_)
        startSchedule();
}

void DataArchive::setTimerOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    if (on)
        startSchedule();
    else
        timer_.stop();
}

void DataArchive::toggleTimer() { setTimerOn(!on_); }

// The schedule's ticks: from the first whole second (plus kTickAfterSecondMs) not before now, one period apart;
// the first tick one period after that.
void DataArchive::startSchedule()
{
    const qint64 now = archiveMs(Clock::instance().now());
    anchorMs_ = (floorDiv(now - kTickAfterSecondMs - 1, kMsPerSecond) + 1) * kMsPerSecond + kTickAfterSecondMs;
    timer_.start(static_cast<int>(anchorMs_ + period_ * kMsPerSecond - now));
}

// The tick that just ran stands for the latest tick of the schedule not after now (one that fired up to
// kTickAfterSecondMs early counts as its own); the timer is armed for the one after it. However late a tick ran (a
// busy machine), the next one comes at its time and the schedule does not move; a tick never comes twice in a row.
void DataArchive::armNextTick()
{
    if (!on_)
        return;
    const qint64 now = archiveMs(Clock::instance().now());
    const qint64 period = period_ * kMsPerSecond;
    const qint64 ran = floorDiv(now - anchorMs_ + kTickAfterSecondMs, period);
    timer_.start(static_cast<int>(anchorMs_ + (ran + 1) * period - now));
}

void DataArchive::setChosenStation(int p)
{
    chosen_ = std::clamp(p, 0, MaxPLC - 1);
    progress_ = {};
    progress_.position = ArcBuf[static_cast<size_t>(chosen_)].RecIndex;
}

bool DataArchive::archivable(int p) const
{
    const int start = PLCNet[static_cast<size_t>(p)].StartAddr;
    return start >= 0 && start <= kMaxEventAreaStart;
}

void DataArchive::resetBlocks()
{
    for (int p = 0; p < stationCount(); ++p) {
        TArcBuf &a = ArcBuf[static_cast<size_t>(p)];
        a.Plc = p;
        a.Time = QDateTime();
        a.RecIndex = 0;
        a.BlockNo = 0;
        a.Full = false;
        a.RecFirst = 0;
        a.RecLast = PLCNet[static_cast<size_t>(p)].StartAddr + ArcEventHeaderWords - 1;
        a.UsedLength = 0;
        a.FirstSecond = 0;
        a.Period = 0;
        std::fill(a.Buf.begin(), a.Buf.end(), 0);
        pending_[static_cast<size_t>(p)].clear();
        failing_[static_cast<size_t>(p)] = false;
        SaveAreas::instance().setFailing(SaveArea::Archive, dataAreaWriter(p), false);
        if (!archivable(p))
            emit message(QStringLiteral("Архив данных: станция %1 - начало области событий %2 вне 0..%3, "
                                        "архив не ведётся.")
                             .arg(stationText(p))
                             .arg(PLCNet[static_cast<size_t>(p)].StartAddr)
                             .arg(kMaxEventAreaStart));
    }
    setChosenStation(chosen_);
}

void DataArchive::tickArchive()
{
    SetCurrent("PLC_Manager", "TimerARC_DatTimer");
    struct NextTick {
        DataArchive &archive;
        ~NextTick() { archive.armNextTick(); }
    } nextTick{*this};
    const QDateTime now = Clock::instance().now();
    for (int p = 0; p < stationCount(); ++p) {
        // One station's fault must not cost the others their snapshots.
        try {
            TArcBuf &a = ArcBuf[static_cast<size_t>(p)];
            bool &fresh = PLCNet[static_cast<size_t>(p)].DataReady;
            // A block never spans a tick without data or a snapshot away from its place: readers would give the
            // snapshots after it the times of earlier ones.
            if (a.RecIndex > 0 && (!fresh || breaksSchedule(a, now)))
                closeBlock(p);
            if (fresh) {
                fresh = false;
                a.Time = now;
                snapshot(p);
            }
            if (p == chosen_)
                updateProgress(p);
            if (a.Full) {
                a.Full = false;
                completeBlock(p, std::vector<uint16_t>(a.Buf.begin(), a.Buf.begin() + a.UsedLength));
            } else if (!pending_[static_cast<size_t>(p)].empty()) {
                flushPending(p);
            }
        } catch (const std::exception &e) {
            emit message(QStringLiteral("Архив данных, станция %1: %2").arg(stationText(p), QString::fromUtf8(e.what())));
        }
    }
    emit stepFinished();
}

void DataArchive::snapshot(int p)
{
    TArcBuf &a = ArcBuf[static_cast<size_t>(p)];
    if (!archivable(p))
        return;
    std::array<uint16_t, MaxDumpWord> image;
    const int words = a.RecLast + 1;
    ReadImageWords(p, 0, words, image.data()); // one hold of the image lock
    if (a.RecIndex == 0) {
        a.FirstSecond = ArcSeconds(a.Time);
        a.Period = period_;
    }
    a.Full = DumpCopy(a.Buf, ArcBlockUsableWords, a.UsedLength, a.RecLast, a.RecFirst, a.RecIndex, a.BlockNo,
                      std::span<const uint16_t>(image.data(), static_cast<size_t>(words)), period_, a.Time);
}

// A snapshot taken now would not lie where the block's readers place it: the period changed since the block
// began, or now is half a period or more from snapshot RecIndex's place, RecIndex periods after snapshot 0.
bool DataArchive::breaksSchedule(const TArcBuf &a, const QDateTime &now) const
{
    if (a.Period != period_)
        return true;
    const qint64 off = ArcSeconds(now) - (a.FirstSecond + static_cast<qint64>(a.RecIndex) * a.Period);
    return 2 * std::abs(off) >= a.Period;
}

// Ends the block being filled with the snapshots it holds (word 3) and queues its file, named after its last
// snapshot; the next snapshot starts a new block.
void DataArchive::closeBlock(int p)
{
    TArcBuf &a = ArcBuf[static_cast<size_t>(p)];
    if (a.RecIndex <= 0 || !archivable(p))
        return;
    const int n = a.RecLast - a.RecFirst + 1;
    std::vector<uint16_t> words(a.Buf.begin(), a.Buf.begin() + ArcBlockHeaderWords + a.RecIndex * n);
    words[0] = ArcBlockNumberWord(a.BlockNo + 1);
    words[3] = static_cast<uint16_t>(a.RecIndex);
    ++a.BlockNo;
    if (p == chosen_)
        progress_.lastBlock = a.RecIndex;
    a.RecIndex = 0;
    if (!PLCNet[static_cast<size_t>(p)].ArcName.isEmpty())
        queueBlock(p, {a.Time, ArcFileBytes(words)});
}

void DataArchive::updateProgress(int p)
{
    const TArcBuf &a = ArcBuf[static_cast<size_t>(p)];
    if (a.Full) {
        progress_.max = progress_.position;
        progress_.lastBlock = progress_.position + 1;
        progress_.position = 0;
    }
    progress_.position = a.RecIndex;
}

void DataArchive::completeBlock(int p, std::vector<uint16_t> words)
{
    // A station without an archive folder keeps filling its block, which is dropped each time it completes.
    if (PLCNet[static_cast<size_t>(p)].ArcName.isEmpty())
        return;
    queueBlock(p, {ArcBuf[static_cast<size_t>(p)].Time, ArcFileBytes(words)});
    flushPending(p);
}

void DataArchive::queueBlock(int p, PendingBlock block)
{
    auto &q = pending_[static_cast<size_t>(p)];
    q.push_back(std::move(block));
    if (static_cast<int>(q.size()) > kMaxPendingBlocks) {
        QString day, file;
        TimePointToFileNameArc(day, file, q.front().last);
        q.pop_front();
        emit message(QStringLiteral("Архив данных, станция %1: блок %2\\%3 потерян - очередь записи переполнена.")
                         .arg(stationText(p), day, file));
    }
}

// Writes the queued blocks of a station oldest first; stops at the first that fails, to keep their order.
int DataArchive::flushPending(int p)
{
    auto &q = pending_[static_cast<size_t>(p)];
    bool &failing = failing_[static_cast<size_t>(p)];
    int written = 0;
    while (!q.empty()) {
        QString error;
        bool ok = false;
        try {
            ok = writeBlock(p, q.front(), error);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!ok) {
            // Reported once per run of failures, not at every retry.
            if (!failing)
                emit message(QStringLiteral("Архив данных, станция %1: блок не записан (%2), повтор на "
                                            "следующем шаге.")
                                 .arg(stationText(p), error));
            failing = true;
            SaveAreas::instance().setFailing(SaveArea::Archive, dataAreaWriter(p), true, error);
            return written;
        }
        q.pop_front();
        ++written;
        if (failing) {
            failing = false;
            emit message(QStringLiteral("Архив данных, станция %1: отложенный блок записан.").arg(stationText(p)));
        }
        SaveAreas::instance().setFailing(SaveArea::Archive, dataAreaWriter(p), false);
    }
    return written;
}

bool DataArchive::writeBlock(int p, const PendingBlock &block, QString &error)
{
    SetLastProc("DataArchive::writeBlock");
    const QString stationDir = PLCNet[static_cast<size_t>(p)].ArcName;
    if (stationDir.isEmpty())
        return true; // no archive for this station
    QString day, file;
    TimePointToFileNameArc(day, file, block.last);
    const QString dayDir = stationDir + QLatin1Char('/') + day;
    // The block's file is named in the report, so that the first block written there says the folder works again.
    const QString intended = dayDir + QLatin1Char('/') + file + kBlockExt;
    if (!QFileInfo(stationDir).isDir()) {
        error = QStringLiteral("нет папки архива %1").arg(stationDir);
        ReportSaveFailure(intended, error);
        return false;
    }
    if (!QFileInfo(dayDir).isDir() && !QDir().mkdir(dayDir)) {
        error = QStringLiteral("папка %1 не может быть создана").arg(dayDir);
        ReportSaveFailure(intended, error);
        return false;
    }
    QString target = findPath(dayDir, file + kBlockExt);
    if (QFileInfo::exists(target)) {
        // The clock was set back, or two blocks ended in the same second: never replace stored history.
        const QString aside = asideName(dayDir, file);
        if (aside.isEmpty()) {
            error = QStringLiteral("файл %1 уже существует, свободного имени нет").arg(target);
            ReportSaveFailure(target, error);
            return false;
        }
        emit message(QStringLiteral("Архив данных: файл %1 уже существует, блок записан в %2").arg(target, aside));
        target = aside;
    }
    AtomicWriteOptions options;
    options.beforeRename = beforeRename_;
    if (!writeFileAtomic(target, block.bytes, &error, options))
        return false;
    lastFile_ = target;
    emit blockWritten(p, target);
    return true;
}

int DataArchive::writePartialBlocks()
{
    SetCurrent("PLC_Manager", "WritePartialBlocks");
    int written = 0;
    for (int p = 0; p < stationCount(); ++p) {
        try {
            closeBlock(p);
            failing_[static_cast<size_t>(p)] = false; // the last attempt reports its failure again
            written += flushPending(p);
            if (const qint64 n = qint64(pending_[static_cast<size_t>(p)].size()); n > 0)
                emit message(QStringLiteral("Архив данных, станция %1: %2%3.")
                                 .arg(stationText(p), CountText(n, u"блок", u"блока", u"блоков"),
                                      RussianPlural(n, u" не записан", u" не записаны", u" не записано")));
        } catch (const std::exception &e) {
            emit message(QStringLiteral("Архив данных, станция %1: %2").arg(stationText(p), QString::fromUtf8(e.what())));
        }
    }
    return written;
}

} // namespace scada
