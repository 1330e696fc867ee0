#pragma once
// The core of the real-time monitor window TViewTegForm: its fields, the station and project trees, station
// selection and the window's periodic ticks. GUI-free: the window and its pages bind to it.
//
// How a page plugs in: TViewTegForm hands every page the one ViewTegCore (`core`). A page reads the loaded project
// through `core.project()` (ProjectModel.h: nodes, records, the selected channel) and the project globals
// (ProjectGlobals.h), and shows what it needs of `core.view()`; it writes lines to the window's log with
// `core.log()` (Memo_Log) and changes the core only through its commands; it connects to the signals below for the
// moments of the window's work:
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

    // What the window and its pages show, taken whole; each page writes a control only where it differs.
    struct View {
        QString caption = QStringLiteral("Монитор реального времени");
        // Page "Структура": the station's and the channel's properties, the channel's line and picture.
        QString LabFullNode, Label_CaptionCh, Edit_DatCh, Edit_AddrCh, Edit_nProject;
        QStringList ValueListNet = QStringList(kValueListNetRows, QString());
        QStringList ValueListChenal = QStringList(kValueListChenalRows, QString());
        int ImageChen = -1; // icon drawn in the picture, -1 = white
        bool Label_MessPro2 = true;
        // The display settings of node names.
        int ChekTypeIcons = 0;
        int ChekFullName = 1;
        bool ChekPointName = false;
        int SpinLevelTree = 2;
        // Page "События".
        QString LabNamePLC;
        bool Check_NewListEv = false; // automatic refresh of the event list
        QString Lab_ListEventsCount = QStringLiteral("0");
        // Page "Аварии": the mail switch, and the run time of the last whole tick of each timer, pages' work
        // included, in milliseconds.
        bool CheckBoxMail = false;
        double CT_Syn = 0;
        double CT_Dump = 0;

        bool operator==(const View &) const = default;
    };

    explicit ViewTegCore(QObject *parent = nullptr);
    ~ViewTegCore() override;

    const View &view() const { return view_; }
    const ProjectModel &project() const { return project_; }
    const NetTree &net() const { return net_; }
    // The exchange whose script station selection switches; none in tests of the trees alone.
    void setExchange(ExchangeControl *exchange) { exchange_ = exchange; }
    // The caption's first part; the loaded project's name follows it.
    void setBaseCaption(const QString &caption) { BaseCaption_ = caption; }

    // What the pages read of the loaded station and project.
    const QString &projectName() const { return view_.Edit_nProject; } // Edit_nProject
    const QString &stationName() const { return CBoxPLC_; }           // CBoxPLC
    int dumpIndex() const { return DumpIndex_; }                       // the station image the project uses
    const QString &projectFile() const { return ProjectFile_; }
    const QString &protocolFile() const { return ProtocolFile_; }
    // The stations of the network configuration, for the archive page's and viewer's station boxes.
    const QStringList &stations() const { return ComBoxPLC_Dat_ARC_; }
    // The operator journal's file, set before the window can first show.
    const QString &operListFile() const { return OperListFile_; }
    // The channel whose editor was opened last (CurChen).
    const TChenRec &currentChannel() const { return CurChen_; }
    void setCurrentChannel(const TChenRec &c) { CurChen_ = c; }

    static QStringList ValueListNetLabels();
    static QStringList ValueListChenalLabels();

    // --- Creation, placement ---
    // The monitor's creation, the core's share of it: fields, folders, the network configuration, the settings.
    void create(const QString &programFolder);
    // The window comes up: the archive folder and the journals' files, where none is set yet.
    void activate();
    // The journals' files, where none is set yet, in the archive folder's "LST".
    void ensureJournalFiles();
    void CloseMode(bool on);
    // The switches as the placement file has them: every page shows them at once.
    void loadSwitches(bool eventsAutoRefresh, bool mail);
    // The operator's switches: "Автообновление" of the event list and the alarm mail.
    void setEventsAutoRefresh(bool on) { view_.Check_NewListEv = on; }
    void setMailSwitch(bool on) { view_.CheckBoxMail = on; }

    // --- The window's log (Memo_Log) ---
    void log(const QString &line);
    const QStringList &logLines() const { return Memo_Log_; }
    // "Очистить все записи".
    void clearLog() { Memo_Log_.clear(); }

    // --- Trees ---
    void LoadNetConfig(const QString &fileName);
    ProjectLoadResult LoadProject(const QString &fileName);
    // A node of the project tree chosen: its properties shown.
    void selectProjectNode(int node);
    void TreeView_to_ValueList(const TItemRec &r);
    // How deep the project tree opens (SpinLevelTree), and its keys one level up and down.
    void setTreeLevel(int level);
    void treeLevelUp();
    void treeLevelDown();
    // The name settings: icons by kind (takes effect at the next load), the full name, the comment cut.
    void setTypeIcons(int item) { view_.ChekTypeIcons = item; }
    void setFullName(int item);
    void setPointNameCut(bool on);
    DisplayNameOptions displayNameOptions() const;
    // A node's name shown above the tree (an event row's channel, its server's name).
    void showFullNode(const QString &text);
    // The event list's caption names the station of the loaded project.
    void nameJournalStation();

    // --- Station selection ---
    // A node of the station tree chosen: its station's properties shown.
    void selectStationNode(int node);
    // A station opened (the tree's double click): its protocol and its project loaded.
    void openStation(int node);
    void ProjectPLCLoad(int n);
    // A project file chosen in the file dialog, and loaded.
    void openProjectFile();

    // --- Ticks ---
    // The window's one-second tick (TimerSyn) and its live-value tick (TimerDump).
    void tickSyn();
    void tickDump();
    // Whether a tick runs (its busy flag, TimerSynTag and TimerDumpTag).
    bool synTicking() const { return TimerSynTag_ != 0; }
    bool dumpTicking() const { return TimerDumpTag_ != 0; }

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

    ProjectModel project_;
    NetTree net_;
    ExchangeControl *exchange_ = nullptr;
    View view_;
    TChenRec CurChen_ = NilChen;
    QString BaseCaption_, EvListFile_, OperListFile_, ProjectFile_, ProtocolFile_;
    QString CBoxPLC_;
    int DumpIndex_ = -1;
    QStringList ComBoxPLC_Dat_ARC_;
    QStringList Memo_Log_;
    int TimerSynTag_ = 0;
    int TimerDumpTag_ = 0;
    int selectedNode_ = -1; // the project node last selected, channel or not
};

} // namespace scada
