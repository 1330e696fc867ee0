#pragma once
// The core of the real-time monitor window TViewTegForm: its fields, the station and project trees, station
// selection and the window's periodic ticks. GUI-free: the window and its pages bind to it.
//
// How a page plugs in: TViewTegForm hands every page the one ViewTegCore (`core`). A page reads the loaded project
// through `core.project` (ProjectModel.h: nodes, records, the selected channel) and the project globals
// (ProjectGlobals.h); it writes lines to the window's log with `core.log()` (Memo_Log); it connects to the
// signals below for the moments the monitor's Parts name:
//   stationSelected  - a station was double-clicked and its project is about to load: empty the event journal,
//                      the alarm list and the alarm channel list (AllarmCount := 0);
//   projectLoaded    - LoadProject ran on behalf of a station or the file dialog: rebuild the alarm table
//                      (ADDListAllarms);
//   stationLoaded    - the double-clicked station's project is loaded: show its events at once;
//   synTicked        - inside the one-second tick (TimerSyn), after the station icons: move queued operator
//                      actions into the journal, show the list-editing panel;
//   dumpTicked       - inside the 500 ms tick (TimerDump), before the selected-channel line: alarms, live values;
//   runTimesChanged  - a tick ended and its run time, handlers of the two signals above included, is in CT_Syn or
//                      CT_Dump.
// Handlers that find a node or row without a record treat it as neither a channel nor a station.
#include "monitor/project/MonitorText.h"
#include "monitor/project/NetTree.h"
#include "monitor/project/ProjectModel.h"
#include "tags/ChenRec.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace scada {

class ExchangeControl;

// The selected channel's line (Edit_DatCh, Edit_AddrCh) from its record and the station image.
struct ChannelLine {
    QString value;         // Edit_DatCh
    QString address;       // Edit_AddrCh
    bool hasAddress = true; // false: Edit_AddrCh keeps its text
    bool operator==(const ChannelLine &) const = default;
};
// absIndex: the node's absolute index; nodes 0 and 1 and nodes without a record show nothing.
ChannelLine SelectedChannelLine(const TItemRec *r, int absIndex);

class ViewTegCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kSynTickMs = 1000;
    static constexpr int kDumpTickMs = 500;
    static constexpr int kValueListNetRows = 16;
    static constexpr int kLinkStateRow = 1, kLinkErrorRow = 13; // of ValueListNet, from 0
    static constexpr int kValueListChenalRows = 22;
    static constexpr int kMinLevel = 1, kMaxLevel = 99;

    explicit ViewTegCore(QObject *parent = nullptr);
    ~ViewTegCore() override;

    ProjectModel project;
    NetTree net;
    // The exchange whose script station selection switches; none in tests of the trees alone.
    ExchangeControl *exchange = nullptr;

    // --- Window fields ---
    TChenRec CurChen = NilChen;
    QString BaseCaption, EvListFile, OperListFile, ProjectFile, ProtocolFile;
    int DumpIndex = -1;
    QString caption = QStringLiteral("Монитор реального времени");
    bool Check_NewListEv = false;
    bool CheckBoxMail = false;
    QStringList ComBoxPLC_Dat_ARC; // the archive page's station picker
    // Display settings.
    int ChekTypeIcons = 0;
    int ChekFullName = 1;
    bool ChekPointName = false;
    int SpinLevelTree = 2;
    // Texts of the page "Структура".
    QString LabFullNode, Label_CaptionCh, Edit_DatCh, Edit_AddrCh, Edit_nProject, CBoxPLC, LabNamePLC;
    QStringList ValueListNet = QStringList(kValueListNetRows, QString());
    QStringList ValueListChenal = QStringList(kValueListChenalRows, QString());
    int ImageChen = -1; // icon drawn in the picture, -1 = white
    bool Label_MessPro2 = true;
    QString Lab_ListEventsCount = QStringLiteral("0");
    QStringList Memo_Log;
    // The user channel list at the window's right (src/monitor/lists/ChenListCore); the graph and archive pages
    // copy its rows. Each row carries its own record.
    ListModel ListViewChenal;

    static QStringList ValueListNetLabels();
    static QStringList ValueListChenalLabels();

    // --- Creation, placement ---
    // FormCreate steps 1, 4, 6, 7 and 10: fields, folders, the network configuration, the settings.
    void FormCreate(const QString &programFolder);
    void FormActivate();
    void CloseMode(bool on);
    void log(const QString &line);

    // --- Trees ---
    void LoadNetConfig(const QString &fileName);
    ProjectLoadResult LoadProject(const QString &fileName);
    void TreeViewProjectChange(int node);
    void TreeView_to_ValueList(const TItemRec &r);
    void SpinLevelTreeChange(int level);
    void LevelTreeUpMouseDown();
    void LevelTreeDnMouseDown();
    DisplayNameOptions displayNameOptions() const;

    // --- Station selection ---
    void TreeViewNetChange(int node);
    void TreeViewNetDblClick(int node);
    void ProjectPLCLoad(int n);
    void OpenProjectExeClick();

    // --- Ticks ---
    void TimerSynTimer();
    void TimerDumpTimer();
    int TimerSynTag = 0;
    int TimerDumpTag = 0;
    // The run time of the last whole tick of each timer, pages' work included, in milliseconds (the run-time displays
    // CT_Syn and CT_Dump).
    double CT_Syn = 0;
    double CT_Dump = 0;

signals:
    void logAdded(const QString &line);
    // A fault for the program-wide exception line (a tree file that ends in a level jump).
    void faultRaised(const QString &exceptionClass, const QString &message);
    void captionChanged(const QString &caption);
    void netTreeChanged();
    void stationIconsChanged();
    void stationSelected();
    void projectLoaded();
    void stationLoaded();
    void textsChanged();     // the page's labels, grids and picture
    void scrollTo(int node); // make the node visible
    void synTicked();
    void dumpTicked();
    void runTimesChanged(); // CT_Syn or CT_Dump, at the end of its tick

private:
    QString projectPath(const QString &name, const QString &ext) const;
    bool safeName(const QString &name, const QString &what);
    void switchProtocol(const QString &name);
    void clearChannelTexts();
    bool showLinkState();
    void recomputeFullNode();
    void afterStationProject(const QString &stationName, int scrollNode);

    int selectedNode_ = -1; // the project node last selected, channel or not
};

} // namespace scada
