#pragma once
// The window of the Modbus TCP server ("Modbus/TCP Server"). It is handed its service (or owns one) and only binds
// controls to it; each control has its fixed name as objectName().
#include "platform/widgets/ApplyChanged.h"
#include "plc/modbus/MdbService.h"
#include "plc/modbus/ModbusControl.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace scada {


class TMdbForm : public QWidget, public ModbusControl {
    Q_OBJECT
public:
    static constexpr int kTimerSynMs = 500;

    // Without a service the window makes its own.
    explicit TMdbForm(MdbService *service = nullptr, QWidget *parent = nullptr);
    ~TMdbForm() override;

    MdbService &service() { return *service_; }

    // The settings land in the window's controls and in the service.
    void applySettings(const MdbSettings &s);
    void LoadMdbMap(const QString &programFolder);
    void AutoStartServer();

    // The status tick (TimerSyn). Skipped while a previous tick still runs.
    void tickStatus();

    void btnStartServerClick();
    void btnStopServerClick();
    // The stop button's work, also the shutdown's.
    void stopServer() override;
    void SpBut_OpenListClick();
    void KeyResetCTNormReadClick();
    void KeyResetCTNormWriteClick();
    void BitBtn1Click();
    void But_TubClick();
    void BitBtnCloseClick();

private:
    void build();
    void showRequests();
    // The service's view, written where it differs from what the window last showed.
    void applyView();
    void appendErrorLine(const QString &text);

    MdbService *service_;
    bool ownsService_ = false;
    bool tickBusy_ = false;
    ShownView<MdbServiceView> shown_;

    QPushButton *btnStartServer_ = nullptr, *btnStopServer_ = nullptr;
    QCheckBox *ConnectCheck_ = nullptr, *AutoStartCheck_ = nullptr, *CheckIndicators_ = nullptr,
              *CheckWrieReg_ = nullptr, *CheckList_ = nullptr;
    QLabel *Lab_PNUSDB_ = nullptr, *Lab_Conn_ = nullptr, *Led_TCP_ = nullptr;
    QLineEdit *ServerPort_ = nullptr, *IP_Server_ = nullptr;
    QLineEdit *StNormRead_ = nullptr, *StNormWrite_ = nullptr, *StComandBag_ = nullptr;
    QLineEdit *RdEditData_ = nullptr, *WrEditData_ = nullptr;
    QLineEdit *rd_[7] = {};
    QLineEdit *wr_[7] = {};
    QListWidget *lbIP_ = nullptr;
    QPlainTextEdit *MemoLog_ = nullptr, *mmoErrorLog_ = nullptr;
    QTreeView *ListViewChenal_ = nullptr;
    QTimer *TimerSyn_ = nullptr;
};

} // namespace scada
