#pragma once
// The operator-action journal of the real-time monitor (page "События", lower list): the queued operator actions
// drained into it once a second and saved with them, so that an action is on disk within about a second; its older
// rows cut into dated overflow files every ten seconds; the journal file loaded back at start. Rows that cannot be
// written stay in memory and are written when they can. GUI-free: the page shows ListViewOperator and calls the
// ticks.
#include "tags/ListEvents.h"
#include "tags/ListView.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace scada {

class OperJournal : public QObject {
    Q_OBJECT
public:
    static constexpr int kDiskTickMs = 10000;
    // The journal is cut when it holds more than kMaxRows rows; the kKeepRows newest stay.
    static constexpr int kMaxRows = 100;
    static constexpr int kKeepRows = 50;
    static constexpr int kNoteIcon = 1;
    // Rows that cannot be written (no room, an overflow folder that cannot be made) wait in the journal up to twice
    // what its file holds: beyond, a flood of remote writes (tens of thousands a second) would take the memory. The
    // oldest go first, counted in a note row at the journal's end.
    static constexpr int kMaxWaitingRows = 2 * 0xFFFF;

    // fileName: the window's OperListFile, read whenever the journal is saved or loaded.
    explicit OperJournal(const QString &fileName, QObject *parent = nullptr);

    static QStringList Columns();

    // The journal, newest row on top.
    const ListModel &ListViewOperator() const { return ListViewOperator_; }
    // The same rows for a view to show: the list is not checkable, so a view cannot change them.
    QAbstractItemModel *ListViewOperatorModel() { return &ListViewOperator_; }
    // Rows were added or cut since the journal file was last saved.
    bool OperListChanged() const { return OperListChanged_; }
    // TimerDisk's handler is running (it does not run twice at once).
    bool diskTickRunning() const { return TimerDiskTag_ != 0; }

    // Moves every queued action into the journal, each with its own date, time and operator, and empties the
    // queue; actions the queue had to refuse are said in a note row and on the exception line. True when the queue
    // held at least one action or refused one.
    bool AddAllDelListOper();
    // One action as a new top row; -1 when it is a real repeat: the newest row of the same date, time and message
    // has the same value.
    int ADDListOper(const TListAction &action);
    // Cuts the journal when it holds more than max rows: the overflow file is written first; only then do the
    // older rows leave the journal and a note row names the file. True when it cut.
    bool ListOperControl(int max, int keep);
    // The one-second part of TimerSyn: drain, and save the journal when it gained rows (or its last save failed),
    // once the journal file was read.
    void tickSyn();
    // TimerDisk: cut, then save when changed. The changed flag is cleared only by a save that succeeded.
    void tickDisk();

    // The journal file into the list ("Load", start-up).
    LvfStatus load();
    // The list into the journal file ("Save"), its newest kLvfMaxCount rows when it holds more; a failure is
    // reported (once while it lasts) and returns false.
    bool save();
    // The rows with their positions as captions, as the list shows them (for the file, exports and the viewer).
    std::vector<ListRow> numberedRows() const;
    // "Clr".
    void clear();
    // A click on a column head: the rows sorted by it (the journals' shared sort state, EvSort) and numbered anew.
    void sortByColumn(int column);
    // At shutdown: drain what is queued and save, so that nothing of the last seconds is lost. A journal file not
    // read yet (a stop during the start-up) is read first, so that the save keeps its rows. Rows that the journal
    // file cannot hold get a last cut; false, with the failure said, when anything could not be written.
    bool saveOnStop();

signals:
    // A file that could not be written, for the program-wide exception line.
    void faultRaised(const QString &exceptionClass, const QString &message);

private:
    static QString key(const QString &dateTime, const QString &message);
    static QString rowKey(const ListRow &r);
    bool repeats(const QString &key, const QString &value) const;
    static ListRow actionRow(const TListAction &a, const QString &stamp);
    ListRow lostNote(int64_t lost);
    void setJournal(std::vector<ListRow> rows);
    enum class Target { Journal, Overflow };
    bool writeList(const std::vector<ListRow> &rows, const QString &fileName, Target target);
    void noteWrite(Target target, bool ok, const QString &fileName, const QString &error);
    void keepUnreadFile(LvfStatus st);
    void capWaitingRows();

    const QString &fileName_;
    ListModel ListViewOperator_;
    bool OperListChanged_ = false;
    int TimerDiskTag_ = 0;
    QHash<QString, QString> latest_; // date-time and message of the rows -> the newest row's value
    bool loadTried_ = false;
    // The last write of the journal file, of an overflow file, failed: said once, until one succeeds.
    bool journalFailing_ = false;
    bool overflowFailing_ = false;
    // Rows dropped beyond kMaxWaitingRows since the last cut, and whether their note stands last in the journal.
    int64_t waitingLost_ = 0;
    bool waitingNote_ = false;
};

} // namespace scada
