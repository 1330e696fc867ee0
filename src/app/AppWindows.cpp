#include "app/AppWindows.h"

#include "display/Monitor_Unit.h"
#include "display/editors/MonitorEditors.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/panels/TForm_On_Off.h"
#include "display/report/TFormReport.h"
#include "app/StopSignals.h"
#include "display/taglist/ListTegForm.h"
#include "display/taglist/ListTeg_PT_Form.h"
#include "display/trends/PlotViewerForm.h"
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
#include "platform/ExceptionLine.h"
#include "platform/Paths.h"
#include "plc/link/TConnectForm.h"
#include "plc/link/TFormList.h"
#include "plc/login/TPassWorgDlg.h"
#include "plc/manager/PLC_Form.h"
#include "plc/modbus/MdbForm.h"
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
    if (monitor_) {
        monitor_->attachOnOff(nullptr);
        monitor_->attachTagList(nullptr);
    }
    drop(onOff_, Form_On_Off);
    drop(listTeg_, ListTegForm);
    if (monitor_)
        monitor_->attachPrintout(nullptr);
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
    drop(viewTeg_, ViewTegForm);
    drop(formList_, FormList);
    mail_.reset();
    drop(passWorg_, PassWorgDlg);
    if (monitor_)
        monitor_->attachPlc(nullptr);
    drop(plc_, PLC_Form);
    editors_.reset();
    if (monitor_)
        monitor_->attachModbus(nullptr);
    drop(mdb_, MdbForm);
    drop(movPar_, MovPar_Form);
    drop(movFlag_, MovFlag_Form);
    drop(monitor_, Monitor);
}

// The windows in their fixed order; each one that another window calls is handed to it at its place.
void AppWindows::create()
{
    // Whatever a write left before this moment is a leftover; what this instance writes from now on is not.
    const QDateTime started = QDateTime::currentDateTime();
    // The trends start with the configured period: "Options.ini" is read before any window exists.
    SetPathGlobals(folder_);
    ReadOptionsFile();
    make(monitor_, Monitor)->create(folder_);
    editors_ = std::make_unique<MonitorEditors>();
    editors_->attachFlagEditor(make(movFlag_, MovFlag_Form));
    editors_->attachSetpointEditor(make(movPar_, MovPar_Form));
    make(mdb_, MdbForm);
    // The PLC manager's window takes the exception line as it is made.
    make(plc_, PLC_Form)->create(folder_);
    // A large archive takes seconds to walk: the servers and the exchange start meanwhile.
    sweep_ = std::make_unique<InterruptedWriteSweep>(folder_, started);
    plc_->attachInterruptedWriteSweep(sweep_.get());
    sweep_->start();
    // The Modbus window takes its settings from the PLC manager's reading and, when so configured, starts its server.
    plc_->setUpModbus(mdb_.get());
    // The shutdown stops it before the operator journal's last drain.
    monitor_->attachModbus(mdb_.get());
    plc_->attachLoginDialog(make(passWorg_, PassWorgDlg));
    // The e-mail notifier runs before the monitor, whose alarm evaluation writes into it.
    mail_ = std::make_unique<MailService>();
    mail_->LoadConfiguration(findPath(PathINI, QString::fromLatin1(kMailIniName)));
    mail_->startTimers();
    plc_->attachListing(make(formList_, FormList));
    // The real-time monitor: its station selection switches the exchange's script; its viewers reach the archives
    // over the PLC manager.
    make(viewTeg_, ViewTegForm);
    viewTeg_->attachPlcWindow(plc_.get());
    viewTeg_->attachEditors(editors_.get());
    viewTeg_->create(folder_);
    monitor_->attachMonitor(viewTeg_.get());
    viewTeg_->attachArchiveTable(make(arcView_, ARC_View_Form));
    make(arcViewPlot_, ARC_View_Plot_Form);
    viewTeg_->attachEventArchive(make(arcEvents_, ARC_Events_Form));
    viewTeg_->attachNewGraphDialog(make(newGraph_, NewGraphDlg));
    make(graph_, GraphForm);
    viewTeg_->attachOperListViewer(make(operList_, FormOperList));
    make(mailForm_, MailForm)->attachService(mail_.get());
    viewTeg_->attachMail(mail_.get(), mailForm_.get());
    monitor_->attachPrintout(make(formReport_, FormReport));
    monitor_->attachTagList(make(listTeg_, ListTegForm));
    listTeg_->attachEditors(editors_.get());
    monitor_->attachOnOff(make(onOff_, Form_On_Off));
    monitor_->attachPlotViewer(make(plotViewer_, PlotViewerForm));
    viewTeg_->attachExportWindow(make(export_, FormExport));
    plc_->attachConnectForm(make(connect_, ConnectForm));
    // The setpoint list and the plant items' list exclude each other.
    PairTagLists(*listTeg_, *make(listTegPt_, ListTeg_PT_Form));
    listTegPt_->attachEditors(editors_.get());
    // The one axis dialog of every trend window.
    AxisEditor *axis = make(axis_, FormAxisSeting);
    graph_->attachAxisEditor(axis);
    viewTeg_->attachAxisEditor(axis);

    monitor_->attachPlc(plc_.get());
    monitor_->show();
    monitor_->beginStartUp();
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
