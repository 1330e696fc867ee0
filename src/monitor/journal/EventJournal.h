#pragma once
// The PLC event journal of the real-time monitor (page "События", upper list): a refresh copies the event area of
// the loaded project's station out of its image at once, checked against the image and the words actually read
// into it, and a 50 ms tick then decodes one record after another against the project tree, so that a long area
// never blocks the window. Rows stand in time order, newest on top. GUI-free: the page shows ListViewEvents and
// the gauge, and runs the timer.
#include "monitor/journal/EventLook.h"
#include "monitor/journal/JournalSort.h"
#include "tags/ListView.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace scada {

class ProjectModel;
class ViewTegCore;

// The sort state that the event journal, its overflow list and the operator journal share (EvSortColumn,
// EvSortDir).
extern JournalSortState EvSort;
// True once the first record of a refresh was processed, false while a row is being inserted.
extern bool EventListReady;
// Back to the initial values (tests).
void ResetEventJournalGlobals();

// The project node of a channel code (word in bits 4-12, bit in 0-3, kind in 14-15, state for kind 3 in bit 13),
// searched in `first` and its subtree; state: "ВКЛ." or "Откл." for a discrete channel, "-" for a word channel.
TreeNode *Tree_Find(TreeNode *first, uint16_t code, QString &state);
// "YYYY.MM.DD" and "hh:mm:ss" of an event record's three BCD words; a part out of its range is written as "01"
// (month, day) or "00" (hour, minute, second).
void EventRecordStamp(const uint16_t *record, QString &date, QString &time);

// What the page shows of a decode: the gauge `Progress_Events`, shown while one runs.
struct EventJournalView {
    bool Progress_Events = false;
    int ProgressPosition = 0;
    int ProgressMax = 0;

    bool operator==(const EventJournalView &) const = default;
};

class EventJournal : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    explicit EventJournal(ViewTegCore &core, QObject *parent = nullptr);

    static QStringList Columns();

    // The journal, newest row on top.
    const ListModel &ListViewEvents() const { return ListViewEvents_; }
    // The same rows for a view to show: the list is not checkable, so a view cannot change them.
    QAbstractItemModel *ListViewEventsModel() { return &ListViewEvents_; }
    // The copy of the area being decoded, header and records; its length in words.
    const std::vector<uint16_t> &EventBuf() const { return EventBuf_; }
    int EventWordCount() const { return static_cast<int>(EventBuf_.size()); }
    const EventJournalView &view() const { return view_; }
    bool timerOn() const { return timerOn_; }

    // `Key_NewListEv`: starts a refresh; one asked for while a decode runs follows when it ends.
    void refresh();
    // `Timer_Events`: one record per tick while decoding.
    void tickEvents();
    // Decodes record k of the copy into the journal; the rows added (0 or 1).
    int ADDEventsToEventsListIndex(int k);
    // The event-area watch of the 500 ms tick: a refresh when the area's first word changed.
    void watchArea();
    // Another station or a reset view: the journal empties and a decode under way stops.
    void clear();

    // A row selected (ListViewEventsChange): it and its project node are noted, and the node's path shown.
    void selectRow(int row);
    // ListViewEventsDblClick and "Найти в структуре": the node to show, -1 when none.
    int nodeToShow() const;
    // A click on a column head: the rows sorted by it (the journals' shared sort state, EvSort) and numbered anew.
    void sortByColumn(int column);

signals:
    void timerSwitched(bool on);
    void progressChanged();
    void faultRaised(const QString &exceptionClass, const QString &message);

private:
    bool copyArea(int station);
    int timePosition(const QString &stamp) const;
    void setTimer(bool on);
    void finish();

    ViewTegCore &core_;
    ListModel ListViewEvents_;
    std::vector<uint16_t> EventBuf_;
    EventJournalView view_;
    int Timer_EventsTag_ = 0;
    int SelectedEventItem_ = -1;  // the row last selected
    int SelectedAllarmNode_ = -1; // its project node
    uint16_t LastEventHead_ = 0;  // the area's first word at the last refresh the watch started
    bool timerOn_ = false;
    bool pending_ = false;
};

} // namespace scada
