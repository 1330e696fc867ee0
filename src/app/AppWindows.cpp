#include "app/AppWindows.h"

#include "app/PlcArcLink.h"
#include "display/Monitor_Unit.h"
#include "display/editors/MonitorEditors.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/panels/TForm_On_Off.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/report/MonitorReport.h"
#include "display/report/TFormReport.h"
#include "platform/ExceptionLine.h"
#include "app/StopSignals.h"
#include "display/taglist/ListTegForm.h"
#include "display/taglist/ListTeg_PT_Form.h"
#include "display/trends/PlotViewerForm.h"
#include "monitor/archive/ArcRequest.h"
#include "monitor/graph/TFormAxisSeting.h"
#include "monitor/graph/TNewGraphDlg.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/mail/TMailForm.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/TARC_View_Form.h"
#include "monitor/view/TARC_View_Plot_Form.h"
#include "monitor/view/TFormExport.h"
#include "monitor/view/TFormOperList.h"
#include "monitor/view/TViewTegForm.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/WindowGeometry.h"
#include "plc/link/TConnectForm.h"
#include "plc/link/TFormList.h"
#include "plc/login/TPassWorgDlg.h"
#include "plc/manager/PLC_Form.h"
#include "plc/modbus/MdbForm.h"
#include "plc/modbus/MdbService.h"
#include "plc/settings/PlcSettings.h"
#include "tags/StationTable.h"

namespace scada {

TMdbForm *MdbForm = nullptr;
TPassWorgDlg *PassWorgDlg = nullptr;

namespace {

// Makes a window, keeps it and sets its global instance.
template <class W, class... Args>
W *make(std::unique_ptr<W> &owner, W *&instance, Args &&...args)
{
    owner = std::make_unique<W>(std::forward<Args>(args)...);
    instance = owner.get();
    return instance;
}

// The global instance goes before its window, so that nothing reaches a window being destroyed through it.
template <class W>
void drop(std::unique_ptr<W> &owner, W *&instance)
{
    if (instance == owner.get())
        instance = nullptr;
    owner.reset();
}

} // namespace

AppWindows::AppWindows(const QString &programFolder) : folder_(programFolder) {}

AppWindows::~AppWindows()
{
    sweep_.reset();
    ScadaApplication::setExceptionLineSink(nullptr);
    if (viewTeg_)
        viewTeg_->attachAxisEditor(nullptr);
    if (graph_)
        graph_->attachAxisEditor(nullptr);
    drop(axis_, FormAxisSeting);
    drop(listTegPt_, ListTeg_PT_Form);
    if (plc_)
        plc_->attachConnectForm(nullptr);
    drop(connect_, ConnectForm);
    drop(export_, FormExport);
    if (monitor_)
        monitor_->attachPlotViewer(nullptr);
    drop(plotViewer_, PlotViewerForm);
    if (refresh_) {
        refresh_->attachOnOff(nullptr);
        refresh_->attachTagList(nullptr);
    }
    drop(onOff_, Form_On_Off);
    drop(listTeg_, ListTegForm);
    if (report_)
        report_->attachPrintout(nullptr);
    drop(formReport_, FormReport);
    if (viewTeg_)
        viewTeg_->attachMail(nullptr, nullptr);
    drop(mailForm_, MailForm);
    drop(operList_, FormOperList);
    drop(graph_, GraphForm);
    drop(newGraph_, NewGraphDlg);
    drop(arcEvents_, ARC_Events_Form);
    drop(arcViewPlot_, ARC_View_Plot_Form);
    drop(arcView_, ARC_View_Form);
    if (monitor_)
        monitor_->attachMonitor(nullptr);
    if (report_)
        report_->attachMonitor(nullptr);
    drop(viewTeg_, ViewTegForm);
    arcLink_.reset();
    drop(formList_, FormList);
    mail_.reset();
    drop(passWorg_, PassWorgDlg);
    drop(plc_, PLC_Form);
    editors_.reset();
    if (monitor_)
        monitor_->attachModbus(nullptr);
    drop(mdb_, MdbForm);
    drop(movPar_, MovPar_Form);
    drop(movFlag_, MovFlag_Form);
    drop(monitor_, Monitor);
}

// The windows in their fixed order; each one that another window shows is handed to it at its place.
void AppWindows::create()
{
    // Whatever a write left before this moment is a leftover; what this instance writes from now on is not.
    const QDateTime started = QDateTime::currentDateTime();
    // The trends start with the configured period: their settings are read before any window exists.
    SetPathGlobals(folder_);
    LoadPlotSettings(findPath(PathINI, QStringLiteral("Options.ini")));
    make(monitor_, Monitor)->create(folder_);
    // The X server of a headless run has no window manager: every window without a place of its own would open at
    // the screen's top left corner, over the main window's toolbar.
    OpenWindowsOver(monitor_->PageControl);
    refresh_ = new MonitorRefresh(*monitor_);
    report_ = new MonitorReport(*monitor_, refresh_->cycle());
    refresh_->attachAlarmList(report_);
    refresh_->attachReport(report_);
    make(movFlag_, MovFlag_Form);
    make(movPar_, MovPar_Form);
    editors_ = std::make_unique<MonitorEditors>(*movFlag_, *movPar_);
    make(mdb_, MdbForm);
    TPLC_Form *plc = make(plc_, PLC_Form);
    ExchangeControl *exchange = &plc->core();
    ScadaApplication::setExceptionLineSink(exchange);
    plc->create(folder_);
    // A large archive takes seconds to walk: the servers and the exchange start meanwhile. It reports from its own
    // thread; the PLC manager takes the report on the GUI thread.
    sweep_ = std::make_unique<InterruptedWriteSweep>(folder_, started);
    QObject::connect(sweep_.get(), &InterruptedWriteSweep::removed, &plc->core(),
                     guarded(sweep_.get(), &plc->core(), &PlcManager::interruptedWritesRemoved));
    sweep_->start();
    // The Modbus window takes its [TCP_MDB_SERVER] settings from the PLC manager's reading, loads its map and,
    // when so configured, starts its server.
    mdb_->applySettings(MdbSettings::fromPlcm(plc->core().plcm()));
    mdb_->LoadMdbMap(folder_);
    mdb_->AutoStartServer();
    plc->attachModbus(mdb_.get());
    // The shutdown stops it before the operator journal's last drain.
    monitor_->attachModbus(mdb_.get());
    plc->attachLoginDialog(make(passWorg_, PassWorgDlg));
    // The e-mail notifier runs before the monitor, whose alarm evaluation writes into it.
    mail_ = std::make_unique<MailService>();
    mail_->LoadConfiguration(findPath(PathINI, QString::fromLatin1(kMailIniName)));
    mail_->startTimers();
    plc->attachListing(make(formList_, FormList, plc->trace()));
    createMonitor(*plc, exchange);
    viewTeg_->attachArchiveTable(make(arcView_, ARC_View_Form));
    make(arcViewPlot_, ARC_View_Plot_Form);
    viewTeg_->attachEventArchive(make(arcEvents_, ARC_Events_Form, viewTeg_->arcRoutes()));
    viewTeg_->attachNewGraphDialog(make(newGraph_, NewGraphDlg));
    make(graph_, GraphForm);
    viewTeg_->attachOperListViewer(make(operList_, FormOperList));
    viewTeg_->attachMail(mail_.get(), make(mailForm_, MailForm, *mail_));
    QObject::connect(mail_.get(), &MailService::logLine, &viewTeg_->core(),
                     guarded(mail_.get(), &viewTeg_->core(), &ViewTegCore::log));
    report_->attachPrintout(make(formReport_, FormReport));
    refresh_->attachTagList(make(listTeg_, ListTegForm));
    listTeg_->attachEditors(editors_.get());
    refresh_->attachOnOff(make(onOff_, Form_On_Off));
    monitor_->attachPlotViewer(make(plotViewer_, PlotViewerForm));
    viewTeg_->attachExportWindow(make(export_, FormExport));
    plc->attachConnectForm(make(connect_, ConnectForm));
    // The setpoint list and the plant items' list exclude each other.
    PairTagLists(*listTeg_, *make(listTegPt_, ListTeg_PT_Form));
    listTegPt_->attachEditors(editors_.get());
    // The one axis dialog of every trend window.
    AxisEditor *axis = make(axis_, FormAxisSeting);
    graph_->attachAxisEditor(axis);
    viewTeg_->attachAxisEditor(axis);

    monitor_->attachPlc(plc, exchange);
    monitor_->show();
    monitor_->beginStartUp();
}

// The real-time monitor: its station selection switches the exchange's script; its faults go to the exception
// line; its viewers reach the archives over the PLC manager.
void AppWindows::createMonitor(TPLC_Form &plc, ExchangeControl *exchange)
{
    TViewTegForm *viewTeg = make(viewTeg_, ViewTegForm);
    viewTeg->attachExchange(exchange);
    arcLink_ = std::make_unique<PlcArcLink>(plc.core().interpreter());
    viewTeg->attachArcLink(arcLink_.get());
    if (auto *app = qobject_cast<ScadaApplication *>(QCoreApplication::instance()))
        QObject::connect(&viewTeg->core(), &ViewTegCore::faultRaised, app, &ScadaApplication::reportFault);
    viewTeg->attachEditors(editors_.get());
    viewTeg->attachPlcWindow(&plc);
    viewTeg->create(folder_);
    report_->attachOperatorJournal(&viewTeg->operatorJournal());
    report_->attachMonitor(viewTeg);
    monitor_->attachMonitor(viewTeg);
}

QList<QWidget *> AppWindows::windows() const
{
    return {monitor_.get(),   movFlag_.get(),     movPar_.get(),    mdb_.get(),        plc_.get(),
            passWorg_.get(),  formList_.get(),    viewTeg_.get(),   arcView_.get(),    arcViewPlot_.get(),
            arcEvents_.get(), newGraph_.get(),    graph_.get(),     operList_.get(),   mailForm_.get(),
            formReport_.get(), listTeg_.get(),    onOff_.get(),     plotViewer_.get(), export_.get(),
            connect_.get(),   listTegPt_.get(),   axis_.get()};
}

void AppWindows::stopOn(StopSignals &stop)
{
    TMonitor *m = monitor_.get();
    QObject::connect(&stop, &StopSignals::stopRequested, m, guarded(&stop, m, &TMonitor::stopRequest));
    if (stop.requested())
        monitor_->stopRequest();
}

} // namespace scada
