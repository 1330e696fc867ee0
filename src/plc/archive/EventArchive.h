#pragma once
// The event log: a copy of each station's event area (image words StartAddr .. Count-1) stored once per
// configured number of hours, and on the operator's request, as the day's file
//   ArcName/EVENTLOG/YYMMDD.IOM
// which each copy of the day replaces atomically. An area that holds nothing read from the station (after a restart,
// until the station answers) never replaces a day's file that holds events: that write is refused and said.
#include "platform/AtomicFile.h"
#include "plc/archive/ArchiveSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace scada {

class EventArchive : public QObject {
    Q_OBJECT
public:
    explicit EventArchive(QObject *parent = nullptr);
    ~EventArchive() override;

    // EV_INTERVAL (limited to 1..100 h) and EV_REGISTR.
    void applySettings(const ArchiveSettings &settings);
    int intervalHours() const { return hours_; }
    void setIntervalHours(int hours);

    // TimerARC_Ev: runs tickEvents() every interval while on.
    const QTimer &timer() const { return timer_; }
    bool timerOn() const { return timer_.isActive(); }
    void setTimerOn(bool on);

    // TimerARC_EvTimer: the timer is off while the copy is written and is always left as it was found.
    void tickEvents();
    // Key_WriteEv ("Записать текущий список"): stores the current areas of every station now. Returns the number
    // of files written.
    int writeNow();

    // Word 0 of the chosen station's event area: the index of its last event (IntOut_EvIndx).
    int chosenStation() const { return chosen_; }
    void setChosenStation(int p);
    uint16_t lastEventIndex() const;
    // Full name of the last file written (Edit_ARC_Ev).
    QString lastFile() const { return lastFile_; }

    // Tests: called with the temporary file just before each file is renamed into place.
    void setBeforeRename(std::function<bool(const QString &)> hook) { beforeRename_ = std::move(hook); }

signals:
    void message(const QString &text);
    void dayWritten(int station, const QString &path);
    // After every write: the index display refreshes.
    void written();

private:
    enum class Outcome {
        Written,
        NoArchive, // a station without an archive folder: no fault
        Refused,   // an area that holds nothing of the station, over a day's file that holds events
        Failed,
    };
    Outcome writeStation(int p, QString &error);
    static bool areaReadFromStation(int p, int start, int words);
    static bool dayFileHoldsEvents(const QString &path);

    QTimer timer_;
    int hours_ = 24;
    int chosen_ = 0;
    QString lastFile_;
    std::function<bool(const QString &)> beforeRename_;
};

} // namespace scada
