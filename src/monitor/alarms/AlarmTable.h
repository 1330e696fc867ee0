#pragma once
// The monitor's alarm table: the alarm channels of the loaded project, and the alarm list that the 500 ms tick
// builds from their bits in the station images (a row per activation, with its start and end times), the active
// alarm count, and the pending e-mail text handed to the notifier. GUI-free: the page "Аварии" binds to it.
#include "tags/ChenRec.h"
#include "tags/ListView.h"

#include <QDateTime>
#include <QString>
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

// Sub-items of a row of `ListViewAllarms`.
enum AlarmColumn { AlarmStart = 0, AlarmEnd = 1, AlarmKey = 2, AlarmNode = 3 };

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

    // Steps 3 to 7 of TimerDumpTimer: the alarm list, the counts, the e-mail text and the removal of ended rows.
    // mailOn: the window's switch `CheckBoxMail` "Передавать сообщения об авариях по почте.".
    void tickAlarms(const QDateTime &now, bool mailOn);

    // SpButAllarmsResetClick: the next tick removes the ended rows.
    void SpButAllarmsResetClick() { SpButAllarmsResetEnabled = false; }
    // BitBtn2Click: asks the main window's refresh cycle to reset the alarms.
    void BitBtn2Click();
    // Button1Click: a test row at the end of the list.
    void Button1Click(const QDateTime &now);
    // ListViewAllarmsChange: notes the row and gives its node index when that is one (above 0), else -1; the
    // window keeps it as `SelectedAllarmNode`, which the event journal's rows set too.
    int ListViewAllarmsChange(int row);

    void setMailSink(AlarmMailSink *sink) { mail_ = sink; }

    const std::vector<AlarmEntry> &AllarmList() const { return entries_; }
    int AllarmCount() const { return static_cast<int>(entries_.size()); }

    ListModel ListViewAllarms;
    ListModel ListAllarmsAll;
    int ActiveAllarmCount = 0;
    int NewAllarmCount = 0;
    int SelectedAllarmItem = -1;
    QString Lab_CT_Err = QStringLiteral("0");
    QString Lab_ErrCount = QStringLiteral("0");
    bool ListViewAllarmsShowing = true; // `Lab_ErrCount` follows only while the list is on screen
    bool CheckBoxAllarms = false;
    bool SpButAllarmsResetEnabled = true;

private:
    static bool isDuplicate(const std::vector<AlarmEntry> &entries, const TItemRec &item);
    bool openRowWithKey(const QString &key) const;
    bool closeRows(const QString &key, const QString &time);
    void closeVanishedRows(const std::vector<AlarmEntry> &next, const QDateTime &now);
    void sendMail();
    void removeEndedRows();

    std::vector<AlarmEntry> entries_;
    AlarmMailSink *mail_ = nullptr;
};

// The alarm key text: station, word and bit in decimal joined by ".".
QString AlarmKeyText(int station, int word, int bit);

} // namespace scada
