#pragma once
// The event archive viewer `TARC_Events_Form` as a core: the days of a station's event log listed, the checked days
// loaded one by one, each day's event area decoded against the monitor's project tree into one sorted list, and
// its export. Locally or from another station, through the same routes as the archive client. GUI-free: the
// window shows view() and the event list and forwards the operator's actions; its two 100 ms timers call
// tickInfo() and tickLoad() while on.
#include "monitor/archive/ArcRequest.h"
#include "monitor/journal/EventLook.h"
#include "tags/ListView.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace scada {

// Icons of the event rows: the live journal's (EventLook.h).
inline constexpr int kArcEvIconDefault = kEvIconDiscrete;
inline constexpr int kArcEvIconSetpoint = kEvIconSetpoint;
inline constexpr int kArcEvIconCommand = kEvIconCommand;
inline constexpr int kArcEvIconAlarm = kEvIconAlarm;

// `ADDEventsToEventsList`: the events of one day's event area (`words`, the words the reply held) decoded into
// `list` against the project tree; returns the events counted (rows added or found again). Nothing when the tree
// holds at most one node or the area holds no record.
int ADDEventsToEventsList(const TreeModel &project, const std::vector<uint16_t> &words, ListModel &list);
// Whether an event area can be decoded: its signature, and its N records within the words received.
bool ArcEventAreaValid(const std::vector<uint16_t> &words);
// The background of a row by its icon; invalid when the row keeps the list's colour.
QColor ArcEventRowColor(int icon);

class ArcEventsCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kLocalWaitTicks = 30;   // 3 s
    static constexpr int kRemoteWaitTicks = 150; // 15 s: a day of events takes seconds over a slow link
    static constexpr int kProgressMax = 30;
    static constexpr int kMaxStaleResends = 3;

    // What the viewer shows, taken whole; the window writes a control only where it differs.
    struct View {
        int ComboBoxARC = 0; // route
        QStringList ComBoxPLC_Dat_ARC;
        int ComBoxPLC_Dat_ARCIndex = 0;
        QStringList CheckListFileArc; // day texts
        QList<bool> CheckListFileArcChecked;
        QString Label_StartArc, Label_EndArc;
        QString Label_ErrArcLoad = QStringLiteral(">");
        QString EditErr;
        bool EditErrVisible = false;
        bool PanelLoad = false;
        bool Label_MessPro = false; // "Структура не загружена !"
        bool But_Info_ARC = true;   // enabled
        bool But_Load_ARC = true;   // enabled
        bool Progress_Info_ARC_visible = false;
        int Progress_Info_ARC = 0;

        bool operator==(const View &) const = default;
    };

    explicit ArcEventsCore(ArcLink &link, QObject *parent = nullptr);

    static QStringList ComboBoxARCItems();
    static QStringList ListViewEventsARCColumns();
    static QString caption() { return QStringLiteral("Архив (Список событий)"); }

    const View &view() const { return view_; }
    // The events loaded, sorted and numbered; the window's list view shows it.
    ListModel &events() { return ListViewEventsARC_; }
    const ListModel &events() const { return ListViewEventsARC_; }

    // The monitor's project tree the events are decoded against; none (or none loaded) decodes nothing.
    void setProject(const TreeModel *project) { project_ = project; }
    const TreeModel *project() const { return project_; }

    bool infoTimerOn() const { return infoTimer_; }
    bool loadTimerOn() const { return loadTimer_; }

    // SpeedButton4Click's part here: the monitor's stations, item 0 chosen, the banner when no project is loaded.
    void showFor(const QStringList &stations, bool projectLoaded);
    void setRoute(int item);
    void setStation(int index);
    void setDayChecked(int day, bool on);

    // The chosen station's event days listed (`But_Info_ARC`); the days checked then loaded (`But_Load_ARC`).
    void searchArchive();
    void loadEvents();
    void tickInfo(); // Timer_Info_ARCTimer
    void tickLoad(); // Timer_Load_ARCTimer
    // The event list sorted by a column; the same column again turns the order.
    void sortByColumn(int column);
    // ButExportListClick with the file the dialog gave: HTML for ".htm"/".html", the text lines otherwise.
    // Returns the line for the monitor's Memo_Log; empty when nothing was written (a message says why).
    QString exportList(const QString &fileName);

    // The day names YYMMDD of the list, in its order (ListFileArc).
    const QStringList &dayNames() const { return ListFileArc_; }
    // The last event-day request (Edit_In).
    const QByteArray &lastDayRequest() const { return Edit_In_; }
    // Events counted by the load (rows added or found again).
    int loadedEvents() const { return ArcEvTotal_; }
    // The sort order of the list: 1 ascending, -1 descending.
    int sortDirection() const { return ArcEvSortDir_; }
    // Replies ignored because they answered another request (diagnostics, tests).
    int staleReplies() const { return staleReplies_; }

signals:
    void changed();
    void infoTimerSwitched(bool on);
    void loadTimerSwitched(bool on);

private:
    int waitLimit() const;
    bool localClientMissing();
    void setInfoTimer(bool on);
    void setLoadTimer(bool on);
    void endInfo();
    void endLoad();
    void clearDays();
    void stepProgress();
    bool requestDay(int from);
    bool decodeDay();
    void numberRows();

    ArcRequester request_;
    const TreeModel *project_ = nullptr;
    View view_;
    QStringList ListFileArc_; // day names YYMMDD, in the order of the day texts
    ListModel ListViewEventsARC_;
    QByteArray Edit_In_;
    int ArcEvWaitTicks_ = 0;
    int ArcEvDayIndex_ = -1;
    bool ArcEvLoadError_ = false;
    int ArcEvTotal_ = 0;
    int ArcEvSortColumn_ = 0;
    int ArcEvSortDir_ = 1;
    int staleReplies_ = 0;
    int staleResends_ = 0;
    bool infoTimer_ = false;
    bool loadTimer_ = false;
};

} // namespace scada
