#pragma once
// The real-time monitor window: six pages and, to their right, the user channel list. The window owns its core
// (ViewTegCore) and hands it to every page; the pages hold the rest of the window's controls.
//
// Adding a page: replace its placeholder in TViewTegForm::buildPages() by the page's own class, constructed with
// the core (for example `addPage(new AlarmsPage(core_), ...)`); the page object keeps the tab sheet's name.
#include "monitor/MonitorControl.h"
#include "monitor/project/ViewTegCore.h"
#include "monitor/view/ArcLinkSlot.h"
#include "platform/widgets/HandedWindow.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QDialog;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QVBoxLayout;
class QTabWidget;

namespace scada {

class MailService;
class AlarmsPage;
class AxisEditor;
class TARC_View_Form;
class TFormExport;
class TFormOperList;
class TNewGraphDlg;
class EventsPage;
class ArcPageView;
class GraphPage;
class ListModel;
class StructurePage;
class TARC_Events_Form;
class ChenListPanel;
class MonitorCommands;
class ObjectsCore;
class ObjectsPage;
class PlcWindowControl;
class ChenListCore;
class ChannelEditors;
struct ViewTegPlacement;

class TViewTegForm : public QWidget, public MonitorControl {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1180;
    static constexpr int kMinHeight = 600;

    explicit TViewTegForm(QWidget *parent = nullptr);
    ~TViewTegForm() override;

    ViewTegCore &core() { return core_; }
    ChenListCore &chenList() { return *chenList_; }
    // The flag and setpoint editors, handed over once by the program.
    void attachEditors(ChannelEditors *editors);
    // The windows its pages open, made by the program: the archive table, the new-graph dialog, the operator-list
    // viewer, the channel export window, and the axis dialog of the graph and archive pages' trends.
    void attachArchiveTable(TARC_View_Form *w);
    void attachNewGraphDialog(TNewGraphDlg *d);
    void attachOperListViewer(TFormOperList *w);
    void attachExportWindow(TFormExport *w);
    void attachAxisEditor(AxisEditor *editor);
    // The PLC manager's window, for the hidden "PLC" and "Допуск" buttons, and its exchange: the script the station
    // selection switches, and the archive routes of the archive page and viewer. nullptr: none.
    void attachPlcWindow(PlcWindowControl *plc);

    // FormCreate: the core's creation, then the placement. startTimers: TimerSyn and TimerDump run (tests drive
    // the ticks directly instead).
    void create(const QString &programFolder, bool startTimers = true);
    void CloseMode(bool on) { core_.CloseMode(on); }
    void FormLoadINI(const QString &fileName);
    void FormSaveINI(const QString &fileName);
    // ProjectPLCLoad and the station double click, for the start-up sequencer and tests.
    void ProjectPLCLoad(int n) { core_.ProjectPLCLoad(n); }
    // The e-mail notifier that the alarm tick writes into and whose lines go to the window's log, and its window
    // (the page "Аварии" shows it).
    void attachMail(MailService *mail, QDialog *mailForm);
    // The user channel list, which the graph and archive pages take their channels from.
    void attachUserChannels(const ListModel *list);
    // The page "События"'s button "Из архива": the event archive viewer for the monitor's stations.
    void SpeedButton4Click();
    // Other archive routes than the PLC manager's (tests).
    void attachArcLink(ArcLink *link);
    // The event archive viewer, shown on demand.
    TARC_Events_Form &eventArchive();
    void attachEventArchive(TARC_Events_Form *w);

    QTabWidget *PageControl = nullptr;
    StructurePage *Structure = nullptr;
    AlarmsPage *Alarms = nullptr;
    EventsPage *Events = nullptr; // the event and operator journals
    GraphPage *Graph = nullptr;
    ArcPageView *Archive = nullptr;
    ChenListPanel *PanelChenList = nullptr; // the user channel list at the right
    ObjectsPage *Objects = nullptr;
    MonitorCommands *Commands = nullptr;
    QPlainTextEdit *Memo_Log = nullptr;
    QProgressBar *ProgressBarWriteProject = nullptr;
    // Keys of an earlier archive plot, kept hidden and disabled; their handlers still pass the enabled state
    // between them and the graph page's open key, and the start key says so in the status bar.
    QPushButton *Key_Plot_Start = nullptr, *Key_Plot_Stop = nullptr;
    QStatusBar *StatusBar = nullptr;
    void Key_Plot_StartClick();
    void Key_Plot_StopClick();
    QTimer TimerSyn;
    QTimer TimerDump;

    enum Page { PageStructure, PageObjects, PageEvents, PageAlarms, PageGraph, PageArchive };
    QWidget *page(Page p) const;

    // The main window's start-up and shutdown steps and its "Проект" button. Steps that belong to a page not
    // built yet (event list, operator journal, archive client) do only the window's own part.
    void prepareStart() override;
    void applyMailSwitch(const QString &windowIni) override;
    void loadFirstProject() override;
    void readEventList() override;
    void loadPlacement(const QString &windowIni) override;
    void loadOperatorJournal() override;
    void showFirstPage() override;
    void hideWindow() override { hide(); }
    void startUpFinished() override;
    void savePlacement(const QString &windowIni) override { FormSaveINI(windowIni); }
    void stopArchiveClient() override;
    void stopLiveValues() override { TimerDump.stop(); }
    void saveJournals() override;
    void showTerminal() override;
    void showEventPage() override;
    const ListModel &operatorJournal() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildPages();
    QWidget *alarmsPage();
    void showProjectNode(int node);
    QWidget *eventsPage();
    void wireEventArchive(TARC_Events_Form &w);
    void buildPlotKeys(QVBoxLayout *root);
    ViewTegPlacement placement() const;
    void SaveScreenINI();

    ViewTegCore core_;
    ArcLinkSlot arcLink_; // before the pages that use it
    QMetaObject::Connection mailLog_;
    std::unique_ptr<ChenListCore> chenList_;
    std::unique_ptr<ObjectsCore> objects_;
    HandedWindow<TARC_Events_Form> eventArchive_; // after what it reads: the routes and the project tree
};

extern TViewTegForm *ViewTegForm;

} // namespace scada
