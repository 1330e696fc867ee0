#pragma once
// The windows of the program, created once in the fixed order and kept until the program ends, and connected: each
// window reaches another only through an interface that the other implements, handed over here once. The program
// entry makes one AppWindows and runs the message loop; it holds no logic of its own.
//
// How a new window joins:
// 1. It implements the interface of the part it plays, and nothing else is called on it from outside:
//    - MonitorControl (monitor/MonitorControl.h): the real-time monitor's start-up and shutdown steps and the
//      toolbar's "Проект" button;
//    - MainTrends, MessageReport, AlarmList, FireSource (display/refresh/RefreshParts.h): what the refresh cycle
//      feeds or reads each tick, and the trends saved at shutdown;
//    - IRefreshPanel (display/panels/RefreshPanel.h): a plant panel, added to the cycle with RefreshCycle::addPanel
//      (the main window's refresh, MonitorRefresh, places the panels on its pages);
//    - the PLC side is PlcWindowControl (plc/manager/PlcControl.h), whose exchange (ExchangeControl) comes with it.
//    A step or a tick that needs something new of a window adds a method to that window's interface, named after
//    what it does there; a window that needs another window is handed that window's interface the same way.
// 2. Here: a std::unique_ptr member at its place in the creation order (the windows go in the reverse order), the
//    window made in create() at that place with its global instance set, and one line handing it to each window
//    that calls it, by that window's attach for the need (through the interface it calls, where the receiver
//    stands above the giver in the layer order), and one line handing nullptr back before it goes:
//        monitor_->attachMonitor(viewTeg_.get());
//        monitor_->attachPrintout(make(formReport_, FormReport));
//    The root talks only to the windows it made, never to their pages or cores: a window hands what its pages or
//    its core need on, and connects their signals itself; what it needs of another window comes by an attach. No
//    lambda and no std::function carries the wiring.
// 3. Its timers and controls connect their handlers through guarded() (platform/ExceptionLine.h), so that an
//    exception becomes the exception line where it is thrown instead of unwinding through Qt's frames.
// 4. A test that needs the whole program builds an AppWindows on a folder, as the entry does (tests/display).
#include <QList>
#include <QString>
#include <memory>

class QWidget;

namespace scada {

class InterruptedWriteSweep;
class MailService;
class MonitorEditors;
class StopSignals;
class TARC_Events_Form;
class TARC_View_Form;
class TARC_View_Plot_Form;
class TConnectForm;
class TFormAxisSeting;
class TFormExport;
class TFormList;
class TFormOperList;
class TGraphForm;
class TNewGraphDlg;
class TFormReport;
class TListTegForm;
class TForm_On_Off;
class TListTeg_PT_Form;
class TMailForm;
class TMdbForm;
class TMonitor;
class TMovFlag_Form;
class TMovPar_Form;
class TPLC_Form;
class TPassWorgDlg;
class TPlotViewerForm;
class TViewTegForm;

// Window instances of this unit's windows, named after them (the other windows' are declared with their classes).
extern TMdbForm *MdbForm;
extern TPassWorgDlg *PassWorgDlg;

class AppWindows {
public:
    explicit AppWindows(const QString &programFolder);
    ~AppWindows();
    AppWindows(const AppWindows &) = delete;
    AppWindows &operator=(const AppWindows &) = delete;

    // Creates every window in the fixed order and connects them, then arms the start-up sequencer, so that it runs
    // from the first tick of the message loop and never inside a message box that a creation step shows. The
    // temporary files that writes interrupted by a kill left are removed meanwhile, on a thread of their own, and
    // named in the PLC manager's message pane.
    void create();
    // A termination signal runs the shutdown sequence without the exit question (also one that came meanwhile).
    void stopOn(StopSignals &stop);

    TMonitor &monitor() const { return *monitor_; }
    TPLC_Form &plcForm() const { return *plc_; }
    // The windows in the order they were created.
    QList<QWidget *> windows() const;

private:
    QString folder_;
    std::unique_ptr<InterruptedWriteSweep> sweep_; // joined first: it reports to the PLC manager
    std::unique_ptr<TMonitor> monitor_;
    std::unique_ptr<TMovFlag_Form> movFlag_;
    std::unique_ptr<TMovPar_Form> movPar_;
    std::unique_ptr<MonitorEditors> editors_; // the monitor's way to the two editors
    std::unique_ptr<TMdbForm> mdb_;
    std::unique_ptr<TPLC_Form> plc_;
    std::unique_ptr<TPassWorgDlg> passWorg_;
    std::unique_ptr<MailService> mail_; // runs from start to end; the monitor's alarm evaluation writes into it
    std::unique_ptr<TFormList> formList_;
    std::unique_ptr<TViewTegForm> viewTeg_;
    std::unique_ptr<TARC_View_Form> arcView_;
    std::unique_ptr<TARC_View_Plot_Form> arcViewPlot_;
    std::unique_ptr<TARC_Events_Form> arcEvents_;
    std::unique_ptr<TNewGraphDlg> newGraph_;
    std::unique_ptr<TGraphForm> graph_;
    std::unique_ptr<TFormOperList> operList_;
    std::unique_ptr<TMailForm> mailForm_;
    std::unique_ptr<TFormReport> formReport_;
    std::unique_ptr<TListTegForm> listTeg_;
    std::unique_ptr<TForm_On_Off> onOff_;
    std::unique_ptr<TPlotViewerForm> plotViewer_;
    std::unique_ptr<TFormExport> export_;
    std::unique_ptr<TConnectForm> connect_;
    std::unique_ptr<TListTeg_PT_Form> listTegPt_;
    std::unique_ptr<TFormAxisSeting> axis_;
};

} // namespace scada
