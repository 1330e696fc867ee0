#pragma once
// The PLC manager window: the operator's window onto the exchange. It owns the PLC manager core and shows it;
// its pages are "Настройки", "PLC Syn", "PLC Net", "Протокол", " Dump", "TCP сервер", "ARC" and "Log".
#include "plc/manager/PlcControl.h"
#include "plc/manager/PlcManager.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/HandedWindow.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QRadioButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace scada {

class InterruptedWriteSweep;
class TMdbForm;
class TPassWorgDlg;
class ExchangeTrace;
class TConnectForm;
class TFormList;

class ArchivePage;
class CommandServerPage;
class IntegerOutput;
class Led;
class PlotWidget;
class SevenSegmentClock;
struct ExchangePlotPoint;

class TPLC_Form : public QWidget, public PlcWindowControl, private PlcManagerPages {
    Q_OBJECT
public:
    explicit TPLC_Form(QWidget *parent = nullptr);
    ~TPLC_Form() override;

    scada::PlcManager &core() { return core_; }

    // FormCreate: reads everything and starts the timers (startTimers false: tests drive the ticks).
    void create(const QString &programFolder, bool startTimers = true);

    // The window as the main window drives it.
    bool FormReady() const override { return core_.formReady(); }
    const QString &ConfigError() const override { return core_.configError(); }
    void SetHideOnClose(bool hide) override { core_.setHideOnClose(hide); }
    void showWindow() override;
    void hideWindow() override { hide(); }
    void showPage(int page) override;
    void ScrollToFirstStation() override;
    void toggleTerminal() override;
    // Writes Left, Top, Height, Width and Visible into [TPLC_Form] of an existing file.
    void SaveFormPos(const QString &iniFile) const override;
    void closeWindow() override;
    // Runs the login dialog attached by the program entry (a dialog of its own when none is).
    void login() override;
    const scada::AccessSession &access() const override { return core_.access(); }
    scada::ExchangeControl &exchange() override { return core_; }
    void attachLoginDialog(TPassWorgDlg *dialog) { login_ = dialog; }

    // Refreshes every display from the core (after each status tick).
    void showStatus();
    // After each TimerSyn tick: counter frequency, step time, the Modbus lamp and buttons.
    void showSyn();

    // The displays and buttons of the link and the command server.
    QString EditTypeConnectMessText() const;
    bool LedConnectOn() const;
    bool ServerSwitchOn() const { return core_.serverSwitchOn(); }
    bool ServerStart() { return core_.startServer(); }
    QString ServerErrorsText() const { return core_.serverErrorsText(); }
    void ImageLoadDumpsClick();
    // The Modbus window the "TCP сервер" page drives, made by the program entry after the manager's creation:
    // set up with the manager's reading of [TCP_MDB_SERVER] and its map in the program folder, its server started
    // when so configured, then attached.
    void setUpModbus(TMdbForm *form);
    void attachModbus(TMdbForm *form);
    TMdbForm *modbus() const { return mdb_; }
    // The link channel window ("Связь с PLC"), made by the program after the manager: the manager applies the
    // link settings at its first status tick, so nothing waits for it.
    scada::TConnectForm *connectForm() const;
    void attachConnectForm(scada::TConnectForm *form);
    // The listing window "Листинг", which shows the window's exchange trace.
    scada::TFormList &listing();
    void attachListing(scada::TFormList *w);
    // The sweep of the files that writes interrupted by a kill left: the message pane names those it removed.
    void attachInterruptedWriteSweep(scada::InterruptedWriteSweep *sweep);

    // Page handlers, public for the tests.
    void BitBtnTerminalClick();
    void SpButtonManClick();
    void ComboBoxGridChange(int station);
    void StringGrid_DumpClick(int row, int column);
    void SpButRecClick();
    void SpBut_SaveDumpClick();
    void SpBut_LoadDumpClick();
    void SpBut_ModbusClick();
    void SpButtSaveClick();
    void addPlotPoint(const scada::ExchangePlotPoint &p);

    // Adds a page built elsewhere (the service, dump, server and archive pages) at its place in the tab order.
    void setPage(int index, QWidget *page, const QString &title);

    // Pages in tab order.
    enum Page { PageSettings, PageSyn, PageNet, PageProtocol, PageDump, PageServer, PageArc, PageLog };

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QTabWidget *PageControl = nullptr;
    void bindEngine(ProtocolEngine &engine) override;
    void bindServer(CommandServer &server, ClientList &clients, ServerLog &log) override;
    void bindArchives(DataArchive &data, EventArchive &events) override;
    void bindAccess(AccessSession &access) override;
    void bindMessages(MessagePane &pane) override;
    // A key of this window: its click, guarded, runs after the key is recorded as the operator's last action.
    void onKey(QAbstractButton *key, std::function<void()> click);
    // FileProtocolLabel shows `label`, List_Protocol the engine's script.
    void showProtocol(const QString &label);
    QWidget *buildSettingsPage();
    QWidget *buildNetPage();
    void fitNetProperties();
    QWidget *buildProtocolPage();
    QWidget *buildLogPage();
    QWidget *buildSynPage();
    QWidget *buildDumpPage();
    QWidget *buildServerPage();
    QWidget *buildArcPage();
    void showArcInfo();
    void showSynPage();
    void showDumpGrid();
    void fitDumpColumns(int format);
    void showAccess();
    void fillStationBoxes();
    void fillNetTree();
    void showStationProperties();
    void showEngine();
    // The "Протокол" page's handlers (and the link time-out's on "Настройки"): each gives the engine one command.
    void CheckBoxStepClick(bool on);
    void CheckBoxCikleClick(bool on);
    void CheckBoxTurboClick(bool on);
    void CheckBoxASCIIClick(bool on);
    void CheckMemoErrClick(bool on);
    void IntDelayChange(int kmult);
    void SpEdit_TimeOutChange(int ms);
    void BitBtnStepClick();
    void BitBtnResetClick();
    void KeyMemoErrClearClick();
    void List_ProtocolDblClick(int row);
    void showMessages();
    void BitBtnCloseClick();

    scada::PlcManager core_;
    // The cores whose commands the window's keys give, as the manager handed them over.
    ProtocolEngine *engine_ = nullptr;
    AccessSession *access_ = nullptr;
    MessagePane *messages_ = nullptr;

    // Settings page.
    QLineEdit *Edit_Path = nullptr, *Edit_Path_Arc = nullptr, *Edit_Path_SystemINI = nullptr,
              *Edit_Path_Pro = nullptr, *Edit_Path_Obj = nullptr, *EditScreen = nullptr;
    QCheckBox *CheckBox_Wr_Enable = nullptr, *CheckBox_ConnectEnabled = nullptr, *CheckBox_ReadEnabled = nullptr,
              *CheckBox_WriteEnabled = nullptr, *CheckBoxNetEn = nullptr, *Switch_Plot = nullptr,
              *CheckPlotSave = nullptr;
    QSpinBox *SpinEditInterval = nullptr, *SpEdit_TimeOut = nullptr, *Sp_PlotTime = nullptr,
             *Sp_PlotTimeSave = nullptr;
    QLabel *FileConfigLabel = nullptr, *FileProtocolLabel = nullptr, *Lab_RBuf = nullptr, *Lab_DemoMode = nullptr;
    // Net page.
    QTreeWidget *TreeViewNet = nullptr;
    QLineEdit *EditPLC_N = nullptr, *EditTimOut = nullptr, *PLC_Count = nullptr;
    QTableWidget *ValueListNet = nullptr;
    // Protocol page.
    QTableWidget *List_Protocol = nullptr;
    QCheckBox *CheckBoxStep = nullptr, *CheckBoxCikle = nullptr, *CheckBoxTurbo = nullptr, *CheckBoxASCII = nullptr,
              *CheckMemoErr = nullptr;
    QSpinBox *IntDelay = nullptr;
    QPushButton *BitBtnStep = nullptr, *BitBtnReset = nullptr, *Button_Connect = nullptr, *BitBtnTerminal = nullptr,
                *KeyMemoErrClear = nullptr;
    QLineEdit *EditLabel = nullptr, *EditStLine = nullptr, *EditTX = nullptr, *EditRX = nullptr,
              *EditMaskRX = nullptr, *EditErr = nullptr, *EditTest_ = nullptr, *EditTypeConnect = nullptr,
              *EditTypeConnectMess = nullptr;
    QLabel *IntOutNormRead = nullptr, *IntOutErrRead = nullptr, *IntOutSpeed = nullptr;
    QPlainTextEdit *MemoErr = nullptr;
    QWidget *PanelProtocol = nullptr, *PanelSpeed = nullptr;
    // Log page and frame.
    QPlainTextEdit *MemoMessage = nullptr;
    QPushButton *SpButtClear = nullptr, *BitBtnClose = nullptr;
    QLabel *Parol_Text = nullptr;
    scada::Led *LedConnect = nullptr, *LedErrConnect = nullptr, *Led_TCP = nullptr, *Led_Tm_OnConn = nullptr,
               *Led_Dat_ARC = nullptr, *Led_Ev_ARC = nullptr;

    // Access (settings page).
    QPushButton *SpButtonMan = nullptr, *ButtonManOFF = nullptr;
    QProgressBar *ProgressManual = nullptr;
    scada::SevenSegmentClock *Manual_Time = nullptr;
    QLineEdit *Edit_Oper = nullptr, *Edit_Clrns = nullptr;
    // PLC Syn page.
    QComboBox *ComboBoxPLCSyn = nullptr;
    scada::IntegerOutput *OutDump = nullptr;
    QCalendarWidget *CalendarPC = nullptr, *CalendarPLC = nullptr;
    scada::SevenSegmentClock *Displ_ClockPC = nullptr, *Displ_ClockPLC = nullptr, *Displ_PLC_Time = nullptr,
                             *Displ_PoverPLC = nullptr;
    QLineEdit *Displ_PLC_Date = nullptr, *Displ_PLC_Month = nullptr, *Displ_PLC_Year = nullptr,
              *Displ_PoverPLC_Date = nullptr, *Displ_PoverPLC_Month = nullptr;
    scada::IntegerOutput *Displ_BreakPLC = nullptr, *Displ_RessursPLC = nullptr;
    QPushButton *BitBtnSynxroPLC = nullptr, *SpButtonDBreak = nullptr, *SpButClearTimerRes = nullptr;
    // Dump page.
    QComboBox *ComboBoxGrid = nullptr;
    QTableWidget *StringGrid_Dump = nullptr;
    QRadioButton *RadButHex = nullptr, *RadButDec = nullptr, *RadButInt = nullptr, *RadButChar = nullptr;
    scada::IntegerOutput *iIntOutPLC = nullptr, *iIntOutDump = nullptr, *iIntOutAdr = nullptr;
    QLineEdit *EditVal = nullptr, *StDec = nullptr, *StInt = nullptr, *StHex = nullptr, *StBin = nullptr,
              *EditRdDumpMacros = nullptr, *EditWrDumpMacros = nullptr;
    QSpinBox *iIntegerRec = nullptr;
    QPushButton *SpButRec = nullptr, *SpBut_SaveDump = nullptr, *SpBut_LoadDump = nullptr;
    QPushButton *ImageLoadDumps = nullptr;
    QProgressBar *ProgressBarDump = nullptr;
    // Server page.
    scada::CommandServerPage *serverPage_ = nullptr;
    QPushButton *btnStartMdbServer = nullptr, *btnStopMdbServer = nullptr, *SpBut_Modbus = nullptr;
    scada::Led *Led_Mdb = nullptr;
    // Archive page.
    scada::ArchivePage *archivePage_ = nullptr;
    QPushButton *But_Info_ARC = nullptr;
    QLabel *Label_Info_ARC = nullptr, *Label_StartArc = nullptr, *Label_EndArc = nullptr;
    QLineEdit *Edit_Info_ARC = nullptr;
    QProgressBar *Progress_Info_ARC = nullptr;
    scada::PlotWidget *Plot_Time = nullptr;
    scada::ShownView<scada::ArcExtentView> arcShown_;
    // Protocol page: the exchange plot and step time.
    scada::PlotWidget *Plot = nullptr;
    QLabel *IndTimeStep = nullptr;
    // Log page.
    QPushButton *SpButtSave = nullptr, *SpeedButton1 = nullptr, *SpBut_MaxClear = nullptr;
    QLabel *Fr_CPU = nullptr, *Int_Syn = nullptr, *Max_Syn = nullptr, *Min_Syn = nullptr;

    TMdbForm *mdb_ = nullptr;
    TPassWorgDlg *login_ = nullptr;
    QPointer<scada::TConnectForm> connectForm_;
    std::unique_ptr<scada::ExchangeTrace> trace_;
    scada::HandedWindow<scada::TFormList> listing_;
    QPushButton *Button7 = nullptr, *BitBtnCALL_1 = nullptr;
    QLabel *IntrOut_T[4] = {};
    bool settingRec_ = false;
    int dumpColumnsFormat_ = -1; // the grid format and font the dump grid's column widths are for
    QFont dumpColumnsFont_;
    int shownMessages_ = -1;
    int shownRow_ = -1;
    // The engine's view as last shown: the protocol page is written again only where it changed.
    scada::ShownView<scada::ProtocolView> shownEngine_;
};

// The one instance, created at program start.
extern TPLC_Form *PLC_Form;

} // namespace scada
