#include "display/shell/AppWindows.h"

#include "display/Monitor_Unit.h"
#include "display/editors/MonitorEditors.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/panels/TForm_On_Off.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/report/MonitorReport.h"
#include "display/report/TFormReport.h"
#include "display/shell/ExceptionLine.h"
#include "display/shell/StopSignals.h"
#include "display/taglist/ListTegForm.h"
#include "display/taglist/ListTeg_PT_Form.h"
#include "display/trends/PlotViewerForm.h"
#include "monitor/archive/ArcRequest.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/mail/TMailForm.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/TViewTegForm.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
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
template <class W>
W *make(std::unique_ptr<W> &owner, W *&instance)
{
    owner = std::make_unique<W>();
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
    ScadaApplication::setExceptionSink({});
    ScadaApplication::setEngineLine({});
    TGraphForm::ReportFault = nullptr;
    drop(listTegPt_, ListTeg_PT_Form);
    if (monitor_)
        monitor_->attachPlotViewer(nullptr);
    drop(plotViewer_, PlotViewerForm);
    if (refresh_)
        refresh_->onOff = nullptr;
    drop(onOff_, Form_On_Off);
    drop(listTeg_, ListTegForm);
    if (monitor_)
        monitor_->sequencer().parts.monitor = nullptr;
    drop(viewTeg_, ViewTegForm);
    arcLink_.reset();
    editors_.reset();
    drop(formReport_, FormReport);
    drop(mailForm_, MailForm);
    mail_.reset();
    drop(passWorg_, PassWorgDlg);
    drop(plc_, PLC_Form);
    drop(mdb_, MdbForm);
    drop(movPar_, MovPar_Form);
    drop(movFlag_, MovFlag_Form);
    drop(monitor_, Monitor);
}

void AppWindows::create()
{
    // Only this instance runs (the start checks made sure), and nothing of it writes yet.
    const QStringList leftovers = removeInterruptedWrites(folder_);
    // The trends start with the configured period: their settings are read before any window exists.
    SetPathGlobals(folder_);
    LoadPlotSettings(findPath(PathINI, QStringLiteral("Options.ini")));
    make(monitor_, Monitor)->create(folder_);
    refresh_ = new MonitorRefresh(*monitor_);
    report_ = new MonitorReport(*monitor_, refresh_->cycle());
    refresh_->cycle().parts.alarms = report_;
    refresh_->cycle().parts.report = report_;
    make(movFlag_, MovFlag_Form);
    make(movPar_, MovPar_Form);
    editors_ = std::make_unique<MonitorEditors>();
    make(mdb_, MdbForm);
    TPLC_Form *plc = make(plc_, PLC_Form);
    ExchangeControl *exchange = &plc->core();
    ScadaApplication::setExceptionSink([exchange](const QString &line) { exchange->addExceptionLine(line); });
    ScadaApplication::setEngineLine([exchange] { return exchange->engineLine(); });
    TGraphForm::ReportFault = &ScadaApplication::report;
    plc->create(folder_);
    for (const QString &f : leftovers)
        plc->core().message(QStringLiteral("Удален файл незавершенной записи: ") + f);
    // The Modbus window takes its [TCP_MDB_SERVER] settings from the PLC manager's reading, loads its map and,
    // when so configured, starts its server.
    mdb_->applySettings(MdbSettings::fromPlcm(plc->core().plcm));
    mdb_->LoadMdbMap(folder_);
    mdb_->AutoStartServer();
    plc->attachModbus(mdb_.get());
    plc->attachLoginDialog(make(passWorg_, PassWorgDlg));
    // The e-mail notifier exists before the monitor, whose alarm evaluation writes into it.
    mail_ = std::make_unique<MailService>();
    mail_->LoadConfiguration(findPath(PathINI, QString::fromLatin1(kMailIniName)));
    mail_->startTimers();
    mailForm_ = std::make_unique<TMailForm>(*mail_);
    MailForm = mailForm_.get();
    // The real-time monitor: its station selection switches the exchange's script; its faults go to the
    // exception line.
    TViewTegForm *viewTeg = make(viewTeg_, ViewTegForm);
    viewTeg->core().exchange = exchange;
    viewTeg->attachMail(mail_.get(), mailForm_.get());
    arcLink_ = std::make_unique<PlcArcLink>(plc->core().translator, plc->core().engine);
    viewTeg->attachArcLink(arcLink_.get());
    if (auto *app = qobject_cast<ScadaApplication *>(QCoreApplication::instance()))
        QObject::connect(&viewTeg->core(), &ViewTegCore::faultRaised, app, &ScadaApplication::reportFault);
    viewTeg->setEditors(editors_.get());
    viewTeg->attachPlcWindow(plc);
    viewTeg->create(folder_);
    report_->setOperatorJournal(&viewTeg->Events->journal().ListViewOperator);
    monitor_->sequencer().parts.monitor = viewTeg;
    make(formReport_, FormReport);
    make(listTeg_, ListTegForm);
    refresh_->onOff = make(onOff_, Form_On_Off);
    monitor_->attachPlotViewer(make(plotViewer_, PlotViewerForm));
    // The setpoint list and the plant items' list exclude each other.
    PairTagLists(*listTeg_, *make(listTegPt_, ListTeg_PT_Form));

    monitor_->attachPlc(plc, exchange);
    monitor_->show();
    monitor_->beginStartUp();
}

void AppWindows::stopOn(StopSignals &stop)
{
    TMonitor *m = monitor_.get();
    QObject::connect(&stop, &StopSignals::stopRequested, m, guarded(&stop, [m] { m->stopRequest(); }));
    if (stop.requested())
        monitor_->stopRequest();
}

} // namespace scada
