#pragma once
// The data archive: periodic snapshots of the low words of each station image (word 0 up to the end of the event
// area header) gathered per station into blocks, each full block stored as one file
//   ArcName/YYMMDD/hhmmss.IOM   (named after the block's last snapshot; the header holds the first one's time).
// Every reader places snapshot k of a block at its first snapshot's time + k periods, so a block only ever holds
// snapshots taken one period apart: a tick without new data for a station whose block holds snapshots, a snapshot
// half a period or more off the block's schedule, or a change of the period ends the block early (written with
// the count it holds, as at shutdown), and the next snapshot starts a new one. An outage is then a gap between
// blocks, which the readers answer as "no data". The ticks keep to a schedule of the wall clock (whole seconds
// plus kTickAfterSecondMs, one period apart) rather than one period after the end of the last tick, which drifts.
// Files are written atomically under hidden temporary names. A block that cannot be written stays queued and is
// written at a later tick; a block whose file name is already taken is stored beside it under a free name.
#include "platform/AtomicFile.h"
#include "plc/archive/ArchiveSettings.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <vector>

namespace scada {

// The block being filled for one station.
struct TArcBuf {
    int Plc = 0;
    QDateTime Time;                                       // time of the latest snapshot
    std::vector<uint16_t> Buf = std::vector<uint16_t>(ArcBlockWords); // host byte order
    int RecIndex = 0;                                     // next snapshot slot
    int BlockNo = 0;                                      // blocks completed since start
    bool Full = false;                                    // the last snapshot completed the block
    int RecFirst = 0;
    int RecLast = 0; // StartAddr + 9
    int UsedLength = 0; // words of a full block: 10 + snapshots * words per snapshot
    qint64 FirstSecond = 0; // archive seconds of snapshot 0 of the block being filled
    int Period = 0;         // its period (header word 4)
};

// What the archive page shows of the chosen station's progress.
struct DatArchiveProgress {
    int max = 0;       // ProgBar_ARC maximum: the size of the last completed block
    int position = 0;  // ProgBar_ARC position: RecIndex
    int lastBlock = 0; // Lab_Block: snapshots in the last completed block
};

class DataArchive : public QObject {
    Q_OBJECT
public:
    // Blocks kept in memory per station while their files cannot be written.
    static constexpr int kMaxPendingBlocks = 32;
    // Ticks fall this long after a whole second of the wall clock: a tick a few milliseconds early or late still
    // takes its snapshot in the second it is due, which the block's header and file name count in.
    static constexpr int kTickAfterSecondMs = 50;

    explicit DataArchive(QObject *parent = nullptr);
    ~DataArchive() override;

    // DAT_INTERVAL (limited to 1..100 s) and DAT_REGISTR.
    void applySettings(const ArchiveSettings &settings);
    int period() const { return period_; }
    void setPeriod(int seconds);

    // TimerARC_Dat: runs tickArchive() every period while on, each tick armed for the next time the schedule
    // names (the first one a period after the timer was switched on or the period changed).
    const QTimer &timer() const { return timer_; }
    bool timerOn() const { return on_; }
    void setTimerOn(bool on);
    void toggleTimer(); // But_TimerARC

    // Start-up: a fresh block for every loaded station (PLCNetCount), numbering from 0.
    void resetBlocks();
    // One archive step (TimerARC_DatTimer). However it ends, a timer that was on is armed for the next tick of the
    // schedule.
    void tickArchive();
    // Shutdown: every partly filled block is written with word 3 holding the snapshots it has; queued blocks get
    // a last attempt. Returns the number of files written.
    int writePartialBlocks();

    const TArcBuf &arcBuf(int p) const { return ArcBuf[static_cast<size_t>(p)]; }
    int pendingBlocks(int p) const { return static_cast<int>(pending_[static_cast<size_t>(p)].size()); }

    // The station chosen in ComBoxPLC_Dat_ARC and its progress display.
    int chosenStation() const { return chosen_; }
    void setChosenStation(int p);
    const DatArchiveProgress &progress() const { return progress_; }
    // Full name of the last file written (Edit_ARC_Dat).
    QString lastFile() const { return lastFile_; }

    // Tests: called with the temporary file just before each file is renamed into place (see AtomicWriteOptions).
    void setBeforeRename(std::function<bool(const QString &)> hook) { beforeRename_ = std::move(hook); }

signals:
    // A line for the PLC manager's message pane.
    void message(const QString &text);
    void blockWritten(int station, const QString &path);
    // After every step: the archive displays refresh.
    void stepFinished();

private:
    struct PendingBlock {
        QDateTime last; // names the file
        QByteArray bytes;
    };

    void snapshot(int p);
    bool breaksSchedule(const TArcBuf &a, const QDateTime &now) const;
    void closeBlock(int p);
    void completeBlock(int p, std::vector<uint16_t> words);
    void queueBlock(int p, PendingBlock block);
    int flushPending(int p);
    bool writeBlock(int p, const PendingBlock &block, QString &error);
    void updateProgress(int p);
    bool archivable(int p) const;
    void startSchedule();
    void armNextTick();

    std::array<TArcBuf, MaxPLC> ArcBuf;
    std::array<std::deque<PendingBlock>, MaxPLC> pending_;
    std::array<bool, MaxPLC> failing_{};
    QTimer timer_;
    bool on_ = false;
    qint64 anchorMs_ = 0; // a tick of the schedule, in archive milliseconds
    int period_ = 10;
    int chosen_ = 0;
    DatArchiveProgress progress_;
    QString lastFile_;
    std::function<bool(const QString &)> beforeRename_;
};

} // namespace scada
