#include "plc/archive/DataArchive.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Paths.h"
#include "plc/archive/TimerPause.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace scada {

namespace {

constexpr int kMaxEventAreaStart = MaxDumpWord - ArcEventHeaderWords; // 1990: the header must fit the image
constexpr int kMaxAsideNames = 999;
const QString kBlockExt = QStringLiteral(".IOM");

int stationCount() { return std::clamp(PLCNetCount, 0, MaxPLC); }

QString stationText(int p) { return QStringLiteral("%1_%2").arg(p).arg(PLCNet[static_cast<size_t>(p)].Name); }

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

} // namespace

DataArchive::DataArchive(QObject *parent) : QObject(parent)
{
    timer_.setObjectName(QStringLiteral("TimerARC_Dat"));
    timer_.setInterval(period_ * 1000);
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
    period_ = clampDatInterval(seconds);
    timer_.setInterval(period_ * 1000);
}

void DataArchive::setTimerOn(bool on)
{
    if (on && !timer_.isActive())
        timer_.start();
    else if (!on)
        timer_.stop();
}

void DataArchive::toggleTimer() { setTimerOn(!timer_.isActive()); }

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
        std::fill(a.Buf.begin(), a.Buf.end(), 0);
        pending_[static_cast<size_t>(p)].clear();
        failing_[static_cast<size_t>(p)] = false;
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
    TimerPause pause(timer_);
    for (int p = 0; p < stationCount(); ++p) {
        // One station's fault must not cost the others their snapshots.
        try {
            TArcBuf &a = ArcBuf[static_cast<size_t>(p)];
            if (PLCNet[static_cast<size_t>(p)].DataReady) {
                PLCNet[static_cast<size_t>(p)].DataReady = false;
                a.Time = Clock::instance().now();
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
    a.Full = DumpCopy(a.Buf, ArcBlockUsableWords, a.UsedLength, a.RecLast, a.RecFirst, a.RecIndex, a.BlockNo,
                      std::span<const uint16_t>(image.data(), static_cast<size_t>(words)), period_, a.Time);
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
            return written;
        }
        q.pop_front();
        ++written;
        if (failing) {
            failing = false;
            emit message(QStringLiteral("Архив данных, станция %1: отложенный блок записан.").arg(stationText(p)));
        }
    }
    return written;
}

bool DataArchive::writeBlock(int p, const PendingBlock &block, QString &error)
{
    SetLastProc("DataArchive::writeBlock");
    const QString stationDir = PLCNet[static_cast<size_t>(p)].ArcName;
    if (stationDir.isEmpty())
        return true; // no archive for this station
    if (!QFileInfo(stationDir).isDir()) {
        error = QStringLiteral("нет папки архива %1").arg(stationDir);
        return false;
    }
    QString day, file;
    TimePointToFileNameArc(day, file, block.last);
    const QString dayDir = stationDir + QLatin1Char('/') + day;
    if (!QFileInfo(dayDir).isDir() && !QDir().mkdir(dayDir)) {
        error = QStringLiteral("папка %1 не может быть создана").arg(dayDir);
        return false;
    }
    QString target = findPath(dayDir, file + kBlockExt);
    if (QFileInfo::exists(target)) {
        // The clock was set back, or two blocks ended in the same second: never replace stored history.
        const QString aside = asideName(dayDir, file);
        if (aside.isEmpty()) {
            error = QStringLiteral("файл %1 уже существует, свободного имени нет").arg(target);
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
            TArcBuf &a = ArcBuf[static_cast<size_t>(p)];
            if (a.RecIndex > 0 && archivable(p)) {
                const int n = a.RecLast - a.RecFirst + 1;
                std::vector<uint16_t> words(a.Buf.begin(), a.Buf.begin() + ArcBlockHeaderWords + a.RecIndex * n);
                words[0] = ArcBlockNumberWord(a.BlockNo + 1);
                words[3] = static_cast<uint16_t>(a.RecIndex);
                // The block is closed: snapshots taken after this start a new one.
                ++a.BlockNo;
                a.RecIndex = 0;
                if (!PLCNet[static_cast<size_t>(p)].ArcName.isEmpty())
                    queueBlock(p, {a.Time, ArcFileBytes(words)});
            }
            failing_[static_cast<size_t>(p)] = false; // the last attempt reports its failure again
            written += flushPending(p);
            if (!pending_[static_cast<size_t>(p)].empty())
                emit message(QStringLiteral("Архив данных, станция %1: %2 блок(ов) не записано.")
                                 .arg(stationText(p))
                                 .arg(pending_[static_cast<size_t>(p)].size()));
        } catch (const std::exception &e) {
            emit message(QStringLiteral("Архив данных, станция %1: %2").arg(stationText(p), QString::fromUtf8(e.what())));
        }
    }
    return written;
}

} // namespace scada
