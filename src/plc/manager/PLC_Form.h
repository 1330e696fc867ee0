#pragma once
// The PLC manager window: the operator's window onto the exchange. It owns the PLC manager core and shows it;
// its pages are "Настройки", "PLC Syn", "PLC Net", "Протокол", " Dump", "TCP сервер", "ARC" and "Log".
#include "plc/manager/PlcManager.h"

#include <QWidget>

class QCheckBox;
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
class Led;
}

class TPLC_Form : public QWidget {
    Q_OBJECT
public:
    explicit TPLC_Form(QWidget *parent = nullptr);
    ~TPLC_Form() override;

    scada::PlcManager &core() { return core_; }

    // FormCreate: reads everything and starts the timers (startTimers false: tests drive the ticks).
    void create(const QString &programFolder, bool startTimers = true);

    bool FormReady() const { return core_.FormReady; }
    const QString &ConfigError() const { return core_.ConfigError; }
    void SetHideOnClose(bool hide) { core_.HideOnClose = hide; }
    // Writes Left, Top, Height, Width and Visible into [TPLC_Form] of an existing file.
    void SaveFormPos(const QString &iniFile) const;

    // Refreshes every display from the core (after each status tick).
    void showStatus();

    QTabWidget *PageControl = nullptr;
    // Adds a page built elsewhere (the service, dump, server and archive pages) at its place in the tab order.
    void setPage(int index, QWidget *page, const QString &title);

    // Pages in tab order.
    enum Page { PageSettings, PageSyn, PageNet, PageProtocol, PageDump, PageServer, PageArc, PageLog };

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildSettingsPage();
    QWidget *buildNetPage();
    QWidget *buildProtocolPage();
    QWidget *buildLogPage();
    void fillNetTree();
    void showStationProperties();
    void showEngine();
    void showMessages();
    void BitBtnCloseClick();

    scada::PlcManager core_;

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

    int shownMessages_ = -1;
    int shownErrors_ = -1;
    int shownRow_ = -1;
};

// The one instance, created at program start.
extern TPLC_Form *PLC_Form;
