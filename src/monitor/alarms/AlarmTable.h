#pragma once
// The monitor's alarm table: the alarm channels of the loaded project, and the alarms that the 500 ms tick finds
// from their bits in the station images, one record per activation with its start and end times; the active alarm
// count; and the e-mail handed to the notifier. The records are the table's state: the rows and icons of the
// alarm list are derived from them for the view, and the mail is built from them. GUI-free: the page "Аварии"
// binds to it.
#include "tags/ChenRec.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace scada {

class AlarmMailSink;

inline constexpr int kMaxAllarms = 1001;
inline constexpr int kIconAlarmActive = 56;
inline constexpr int kIconAlarmEnded = 84;
inline const QString kAlarmKindText = QStringLiteral("Авария");
// The common alarm of the plant is listed but left out of the e-mail.
inline const QString kGeneralAlarmCaption = QStringLiteral("Общая авария системы");
// After the time of an alarm that already stood when the program first saw it: its true start is unknown.
inline const QString kStoodAtStartUpNote = QStringLiteral(" (стояла при запуске программы)");
// How long after a station's first answer its image counts as still being read in for the first time (every
// block of a poll cycle, on the slowest line).
inline constexpr int kStationSettleMs = 10000;

// Sub-items of a row of `ListViewAllarms`.
enum AlarmColumn { AlarmStart = 0, AlarmEnd = 1, AlarmKey = 2, AlarmNode = 3 };

// One activation of an alarm, from its first sight until it is removed from the list.
struct AlarmRecord {
    QString key;     // station, word and bit: ending a channel ends every open record of its key
    QString channel; // the channel's display name when it was raised (the row's caption)
    int node = 0;    // the channel's absolute tree index; 0 for the test row
    QDateTime start;
    QDateTime end;   // invalid while active
    bool active = true;
    bool mailed = false;         // in a mail since the mail switch last came on
    bool stoodAtStartUp = false; // first seen while the program started: its true start is unknown
    bool test = false;           // the hidden test row
};

// One entry of `AllarmList`.
struct AlarmEntry {
    // The project channel with Description = the node's display name, Id2 = its absolute tree index and the
    // flags cleared; Flags.Control is the entry's active flag (shown active in the alarm list).
    TChenRec chen;
    QString hint;       // the node's own description, for the duplicate test
    QString key;        // station, word and bit joined by "."
    bool addressOk = true; // an entry outside the images is never set
};

// The display name of a project node as the monitor forms it with its current name options.
using NodeNameFn = std::function<QString(const TreeNode &)>;

// What the collection reads of the loaded project.
struct AlarmProject {
    std::vector<TreeNode *> nodes; // absolute order: the root (index 0) first
    NodeNameFn displayName;
    QString stationName; // `CBoxPLC`: the station the project belongs to
};

// What the page shows of the table beside its lists.
struct AlarmTableView {
    QString Lab_CT_Err = QStringLiteral("0");   // the alarm channels in the table
    QString Lab_ErrCount = QStringLiteral("0"); // the active alarms, as of the last tick with the list on screen
    bool SpButAllarmsReset = true;              // enabled: no removal of ended rows waits for the next tick

    bool operator==(const AlarmTableView &) const = default;
};

class AlarmTable {
public:
    AlarmTable();

    // ADDListAllarms: collects the alarm channels of the project nodes (in absolute order, the root first and
    // skipped) into a new table that replaces the old one. An entry whose key was shown active stays active; an
    // open row whose key is no longer in the table is closed. Entries outside the images, and channels beyond
    // the table's size, are reported in one message.
    void ADDListAllarms(const AlarmProject &project);
    // Selecting a station: the table and both lists emptied.
    void clear();

    // The alarms' share of the monitor's 500 ms tick (TimerDump): the alarm records and their rows, the counts, the
    // e-mail and the removal of ended records. mailOn: the window's switch `CheckBoxMail` "Передавать сообщения об авариях по почте.".
    // Every active alarm not yet mailed since the switch came on (a new one, or one that stood when it came on)
    // makes one mail that lists all active alarms.
    void tickAlarms(const QDateTime &now, bool mailOn);

    // The program's start-up: an alarm first seen from now until endStartUp(), or later on a station whose image
    // is not yet read in whole for the first time (it has not answered, or answered less than kStationSettleMs
    // ago), stood before the program saw it, and its mail line says so.
    void beginStartUp();
    void endStartUp();

    // `SpButAllarmsReset` "Удалить неактивные аварии": the next tick removes the ended rows.
    void removeEndedOnNextTick();
    // `CheckBoxAllarms` "Удалять неактивные аварии из списка автоматически": every tick removes the ended rows.
    void setAutoRemove(bool on) { autoRemove_ = on; }
    // Whether the alarm list is on screen: `Lab_ErrCount` follows the active count only while it is.
    void setListShowing(bool on) { listShowing_ = on; }
    // `Button1` (hidden): a test row at the end of the list.
    void addTestRow(const QDateTime &now);
    // A row selected (ListViewAllarmsChange): notes the row and gives its node index when that is one (above 0),
    // else -1; the window keeps it as `SelectedAllarmNode`.
    int selectRow(int row);

    void setMailSink(AlarmMailSink *sink) { mail_ = sink; }

    const std::vector<AlarmEntry> &AllarmList() const { return entries_; }
    int AllarmCount() const { return static_cast<int>(entries_.size()); }
    // In the list's order, newest first (the test row at the end).
    const std::vector<AlarmRecord> &records() const { return records_; }

    // The rows of the records, one each, rewritten whenever its record changes; and the rows of every alarm
    // channel of the table. For a view to show them, the same lists as models: neither is checkable, so a view
    // cannot change them.
    const ListModel &ListViewAllarms() const { return ListViewAllarms_; }
    const ListModel &ListAllarmsAll() const { return ListAllarmsAll_; }
    QAbstractItemModel *ListViewAllarmsModel() { return &ListViewAllarms_; }
    QAbstractItemModel *ListAllarmsAllModel() { return &ListAllarmsAll_; }
    // Of the last tick: the alarms active, and those among them that it raised.
    int ActiveAllarmCount() const { return ActiveAllarmCount_; }
    int NewAllarmCount() const { return NewAllarmCount_; }
    // The row last selected, -1 before.
    int SelectedAllarmItem() const { return SelectedAllarmItem_; }
    const AlarmTableView &view() const { return view_; }

private:
    static bool isDuplicate(const std::vector<AlarmEntry> &entries, const TItemRec &item);
    void insertRecord(int at, AlarmRecord r);
    bool openRecordWithKey(const QString &key) const;
    bool endRecords(const QString &key, const QDateTime &now);
    void endVanishedRecords(const std::vector<AlarmEntry> &next, const QDateTime &now);
    void raise(const AlarmEntry &e, const QDateTime &now);
    bool stationSettled(int station, const QDateTime &now) const;
    bool seenAtStartUp(int station, const QDateTime &now) const;
    void watchStations(const QDateTime &now);
    void mailIfDue(bool mailOn);
    void sendMail();
    void removeEndedRecords();

    std::vector<AlarmEntry> entries_;
    std::vector<AlarmRecord> records_;
    ListModel ListViewAllarms_;
    ListModel ListAllarmsAll_;
    AlarmTableView view_;
    int ActiveAllarmCount_ = 0;
    int NewAllarmCount_ = 0;
    int SelectedAllarmItem_ = -1;
    bool listShowing_ = true;
    bool autoRemove_ = false;
    bool removalAsked_ = false;
    AlarmMailSink *mail_ = nullptr;
    bool startUpWatch_ = false; // from beginStartUp() until every station has settled after endStartUp()
    bool startingUp_ = false;   // between beginStartUp() and endStartUp()
    std::array<QDateTime, MaxPLC> firstAnswer_; // as the tick first saw it; invalid before
};

// The row of the alarm list that shows a record: caption, start and end times, key and node index, and the icon
// of an active or an ended alarm.
ListRow AlarmRow(const AlarmRecord &r);
// The project node that a row of the alarm list names in its column `AlarmNode`: its index when that is one (above
// 0), else -1 (the test row names none).
int AlarmRowNode(const ListRow &row);
// The record's line in the alarm mail: its start time, the note of an alarm that stood at start-up, its channel.
QString AlarmMailLine(const AlarmRecord &r);

// The alarm key text: station, word and bit in decimal joined by ".".
QString AlarmKeyText(int station, int word, int bit);

} // namespace scada
