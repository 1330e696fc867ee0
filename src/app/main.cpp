// The program entry: the start checks, then every window once, in the fixed order, then the message loop.
#include "display/Monitor_Unit.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/shell/AppWindows.h"
#include "display/shell/ExceptionLine.h"
#include "display/shell/StartChecks.h"
#include "display/taglist/ListTegForm.h"
#include "monitor/mail/TMailForm.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "plc/login/TPassWorgDlg.h"
#include "plc/manager/PLC_Form.h"
#include "plc/modbus/MdbForm.h"
#include "plc/modbus/MdbService.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

using namespace scada;

namespace {

// What the start-up and shutdown sequencers do to the PLC manager and the link.
SequencerHooks plcHooks()
{
    SequencerHooks h;
    h.plcFormReady = [] { return PLC_Form && PLC_Form->FormReady(); };
    h.configError = [] { return PLC_Form ? PLC_Form->ConfigError() : QString(); };
    h.setHideOnClose = [](bool on) { PLC_Form->SetHideOnClose(on); };
    h.hidePlcForm = [] { PLC_Form->hide(); };
    h.showPlcPage = [](int page) { PLC_Form->PageControl->setCurrentIndex(page); };
    h.linkDescription = [] {
        LinkControl *l = PLC_Form->core().link();
        return l ? l->typeDescription() : QString();
    };
    h.linkLampOn = [] {
        LinkControl *l = PLC_Form->core().link();
        return l && l->linkUp();
    };
    h.connectLink = [] {
        if (LinkControl *l = PLC_Form->core().link())
            l->connectChannel();
    };
    h.disconnectAll = [] {
        if (LinkControl *l = PLC_Form->core().link())
            l->disconnectAll();
    };
    h.startEngineCycleTurbo = [] {
        ProtocolEngine &e = PLC_Form->core().engine;
        e.CheckBoxCikle = true;
        e.BitBtnResetClick();
        e.BitBtnStepClick();
        if (!e.CheckBoxTurbo)
            e.CheckBoxTurboClick(true);
    };
    h.setReconnect = [](bool on) { PLC_Form->core().setReconnectOn(on); };
    h.savePlcFormPos = [](const QString &ini) { PLC_Form->SaveFormPos(ini); };
    h.writePartialArchive = [] { PLC_Form->core().datArchive.writePartialBlocks(); };
    h.terminalClick = [] { PLC_Form->BitBtnTerminalClick(); };
    h.serverSwitchOn = [] { return PLC_Form->ServerSwitchOn(); };
    h.serverStart = [] { return PLC_Form->ServerStart(); };
    h.serverErrors = [] { return PLC_Form->ServerErrorsText(); };
    h.loadDumps = [] { PLC_Form->ImageLoadDumpsClick(); };
    h.scrollToFirstStation = [] { PLC_Form->ScrollToFirstStation(); };
    h.closePlcForm = [] {
        PLC_Form->SetHideOnClose(false);
        PLC_Form->close();
    };
    return h;
}

} // namespace

int main(int argc, char *argv[])
{
    ScadaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SCADA"));
    const QString folder = QCoreApplication::applicationDirPath();

    // Nothing else may start when another instance runs or the screen is too small.
    SingleInstanceGuard guard;
    if (!guard.acquire()) {
        Prompts::instance().error(SecondInstanceMessage());
        return 1;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (const QString refusal = ScreenCheckMessage(screen ? screen->size() : QSize()); !refusal.isEmpty()) {
        Prompts::instance().error(refusal);
        return 2;
    }
    QString error;
    if (!LoadTagTables(&error)) {
        Prompts::instance().error(error);
        return 3;
    }

    Monitor = new TMonitor;
    Monitor->create(folder, plcHooks());
    new MonitorRefresh(*Monitor); // the plant panels and the refresh cycle, owned by the main window
    MovFlag_Form = new TMovFlag_Form;
    MovPar_Form = new TMovPar_Form;
    MdbForm = new TMdbForm;
    PLC_Form = new TPLC_Form;
    ScadaApplication::setExceptionSink([](const QString &line) { PLC_Form->core().MemoMessage.addException(line); });
    ScadaApplication::setEngineLine([] { return PLC_Form->core().engine.ProtLine; });
    PLC_Form->create(folder);
    // The Modbus window takes its [TCP_MDB_SERVER] settings from the PLC manager's reading, loads its map and,
    // when so configured, starts its server.
    MdbForm->applySettings(MdbSettings::fromPlcm(PLC_Form->core().plcm));
    MdbForm->LoadMdbMap(folder);
    MdbForm->AutoStartServer();
    PLC_Form->attachModbus(MdbForm);
    PassWorgDlg = new TPassWorgDlg;
    // The e-mail notifier runs from start to end of the program; the monitor's alarm evaluation writes into it,
    // so it exists before the monitor.
    auto mail = std::make_unique<MailService>();
    mail->LoadConfiguration(findPath(PathINI, QString::fromLatin1(kMailIniName)));
    mail->startTimers();
    MailForm = new TMailForm(*mail);
    ListTegForm = new TListTegForm;
    Monitor->onShowPlcManager = [] { PLC_Form->show(); };
    // The main window's access button runs the PLC manager's: the login's result opens or closes the access period.
    Monitor->onOperatorAccess = [] { loginOperator(*PassWorgDlg, PLC_Form->core().access); };
    // The two access buttons show the same caption, also when the access period runs out.
    QObject::connect(&PLC_Form->core().access, &AccessSession::changed, Monitor,
                     [] { Monitor->SpBut_Dop->setText(PLC_Form->core().access.view().buttonCaption); });

    Monitor->show();
    const int rc = app.exec();
    delete ListTegForm;
    delete MailForm;
    delete PassWorgDlg;
    delete PLC_Form;
    delete MdbForm;
    delete MovPar_Form;
    delete MovFlag_Form;
    delete Monitor;
    return rc;
}
