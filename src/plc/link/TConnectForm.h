#pragma once
// The link channel window "Канал связи": the type list, the serial and socket panels, the traffic log and the
// lamps, bound to a ConnectCore: it shows the core's view and forwards the operator's actions. Created at start and
// hidden; the PLC manager shows it as a terminal. The core's ticks are the PLC manager's.
#include "plc/link/ChannelWindow.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/SerialSettings.h"
#include "platform/widgets/ApplyChanged.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <utility>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace scada {

class ConnectCore;
class LedRound;

// The serial settings dialog of Button_Settings.
class SerialSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SerialSettingsDialog(const SerialSettings &s, QWidget *parent = nullptr);
    SerialSettings settings() const;

private:
    QComboBox *port_, *baud_, *data_, *parity_, *stop_, *flow_;
};

class TConnectForm : public QWidget, public ChannelWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 538;
    static constexpr int kMinHeight = 856;

    // `core` is owned by the caller and outlives the window.
    explicit TConnectForm(ConnectCore &core, QWidget *parent = nullptr);
    // A window that shows nothing until its owner binds it to the channel (bindChannel).
    explicit TConnectForm(QWidget *parent = nullptr);
    ~TConnectForm() override;

    // Bound: the channel core's window. Not bound: nothing of the channel's, and a close only closes.
    ConnectCore &core() const { return *core_; }
    // Replaces the serial settings dialog (tests): `edit` changes the settings it is given and returns false when
    // cancelled.
    void setSerialSettingsEditor(std::function<bool(SerialSettings &)> edit) { editSerialSettings_ = std::move(edit); }

    // BitBtnTerminalClick of the PLC manager: hides a visible window; otherwise shows it in terminal mode (its close
    // button then only hides it) at the manager's top, at left 10, with the manager's width minus 20.
    void toggleTerminal(const QRect &managerGeometry) override;
    void bindChannel(ConnectCore &core) override;
    void showLinkStarted() override;
    void hideWindow() override { hide(); }
    void closeWindow() override { close(); }

    // Applies what changed in the core's view since the last one shown.
    void refresh();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // A key: recorded as the operator's last action, then its handler runs.
    void onKey(QAbstractButton *key, void (TConnectForm::*click)());

    // The controls' handlers, each giving the channel one command.
    void ComBoxTypeConnectChange(int index);
    void ComboBoxCALLChange(const QString &number);
    void Edit_LocalAddrChange(const QString &text);
    void Button_MOpenClick();
    void Button_SettingsClick();
    void Bt_StoreClick();
    void Bt_LoadClick();
    void Button_UDP_ConnClick();
    void UDP_DisConnClick();
    void UDPHChange();
    void ProtocolCheckClick();
    void ModemRXCheckClick(bool on);
    void SpeedButton1Click();
    void Bt_InicialClick();
    void ButtonCOLLClick();
    void ButtonAbortClick();
    void Button_SendClick();
    void iLedRoundRINGClick();
    void SpButCloseClick();

    void applyView(const ConnectView &v);
    void applyNumbers(const ConnectView &v);
    void applyLamps(const ConnectView &v);

    ConnectCore *core_ = nullptr;
    std::function<bool(SerialSettings &)> editSerialSettings_;
    ShownView<ConnectView> shown_;
    bool refreshing_ = false;

    QComboBox *ComBoxTypeConnect = nullptr;
    QComboBox *ComboBoxCALL = nullptr, *Edit_Data = nullptr;
    QLineEdit *TypeConnectEdit = nullptr, *Edit_Send = nullptr, *Edit_Res = nullptr;
    QLabel *UDP_Tx_Count = nullptr, *UDP_Rx_Count = nullptr, *LabelErrAddr = nullptr, *Parol_Text = nullptr;
    QPlainTextEdit *ModemMemo = nullptr;
    QPushButton *Button_MOpen = nullptr, *Bt_Inicial = nullptr;
    QCheckBox *ProtocolCheck = nullptr, *ProtocolCheckText = nullptr, *ModemRXCheck = nullptr;
    QSpinBox *UDPH_A = nullptr, *UDPH_B = nullptr, *UDPH_C = nullptr, *UDPH_D = nullptr, *UDPH_Port = nullptr,
             *Host_D = nullptr;
    QLineEdit *Edit_LocalAddr = nullptr, *Edit_LocalName = nullptr;
    QWidget *serialPanel_ = nullptr, *modemPanel_ = nullptr, *Panel_UDP = nullptr;
    LedRound *iLedPortOpen = nullptr, *Led_Connect = nullptr, *LedUDPConnect = nullptr, *Led_COM = nullptr,
             *Led_ModemError = nullptr, *Led_Modem = nullptr, *iLedRoundControl = nullptr, *iLedRoundRING = nullptr,
             *iLedRoundCALL = nullptr, *iLedRoundConnect = nullptr;
    QLabel *Out_Proc = nullptr, *Out_Step = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TConnectForm *ConnectForm;

} // namespace scada
