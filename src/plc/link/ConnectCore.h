#pragma once
// The PLC link channel: a serial port (alone or with a line or GSM modem on it), a UDP socket or a TCP socket.
// It connects and disconnects the selected channel, sends what the link pump hands it, collects received data
// for the pump, keeps the traffic log and the lamps. GUI-free: the channel window TConnectForm shows a snapshot of
// it (view()) and forwards the operator's actions; the PLC manager's timers run its ticks.
//
// Received serial lines go to exactly one reader: the modem machines while the modem is in command mode, the pump
// otherwise. Sent and received text is Windows-1251 bytes; the log holds QString lines for the window.
#include "plc/link/LinkTypes.h"
#include "plc/link/ModemCore.h"
#include "plc/link/SerialSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QSerialPort;
class QTcpSocket;
class QUdpSocket;

namespace scada {

// What the channel window shows, taken whole; the window applies only the fields that changed.
struct ConnectView {
    int typeIndex = -1;
    QString TypeConnectEdit;
    QStringList dialNumbers; // ComboBoxCALL's items
    QString dialNumber;      // and its text
    bool serialPanelsVisible = true, socketPanelVisible = false, Bt_InicialEnabled = false;
    bool localAddressEnabled = false;
    QString localAddress, localName;
    bool portOpen = false; // Button_MOpen's caption
    bool LabelErrAddr = false, Parol_Text = true;
    int UDPH_A = 0, UDPH_B = 0, UDPH_C = 0, UDPH_D = 0, UDPH_Port = 0, Host_D = 0;
    QString Edit_Send, Edit_Res, UDP_Tx_Count, UDP_Rx_Count;
    bool ProtocolCheck = false, ProtocolCheckText = false, ModemRXCheck = false;
    bool iLedPortOpen = false, Led_COM = false, Led_Connect = false, LedUDPConnect = false;
    bool Led_ModemError = false, Led_Modem = false;
    // The modem machines: initialisation, answering, dialling, connection.
    bool iLedRoundControl = false, iLedRoundRING = false, iLedRoundCALL = false, iLedRoundConnect = false;
    int Out_Proc = 0, Out_Step = 0;
    uint64_t logSerial = 0; // moves with every change of the log

    bool operator==(const ConnectView &) const = default;
};

class ConnectCore : public QObject, private ModemPort {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Канал связи";
    // Received text waiting for the pump, the serial buffers and a TCP line being assembled never exceed this.
    static constexpr int kRxCap = 10000;
    // Period of the indication tick, which also hands over one received serial line per tick.
    static constexpr int kIndicationMs = 100;
    // The log loses its first kLogTrimLines lines once it holds more than kLogMaxLines.
    static constexpr int kLogMaxLines = 500;
    static constexpr int kLogTrimLines = 11;
    static constexpr int kDefaultUdpPort = 9600;
    // How long closing the serial port waits for a last command to leave.
    static constexpr int kCloseFlushMs = 200;

    explicit ConnectCore(QObject *parent = nullptr);
    ~ConnectCore() override;

    // --- Selection and addresses ----------------------------------------------------------------------------
    // Selects entry `index` (0..4; 5 leaves nothing selected) and applies it; any other index changes nothing.
    void SetTypeConnect(int index);
    int typeIndex() const override { return typeIndex_; } // -1 when nothing is selected
    QString typeText() const override;                    // the selected entry's caption, empty when none
    QString typeDescription() const { return TypeConnectEdit_; }
    // The description of the selected link type (TypeConnectEdit) made anew from the port and the dial number.
    void applyTypeConnect();
    void SetHostAddr(int port, int a, int b, int c, int d, int host);
    QString peerAddressText() const; // the four octets joined by "."
    // The local address field of the socket panel, as the operator typed it.
    void setLocalAddress(const QString &text);

    // --- Serial settings and the dial list --------------------------------------------------------------------
    const SerialSettings &serialSettings() const { return serial_; }
    // New settings (the settings dialog); the type selection is applied again.
    void setSerialSettings(const SerialSettings &s);
    const DialList &dialList() const { return dial_; }
    void setDialNumber(const QString &number);
    // The file of the stored serial settings and dial list (ComPort.ini), and the configured port ([ComPort] Port
    // of PLCM.ini), which, when set, wins over the stored one. Reads what is stored.
    void setSettingsFile(const QString &path, const QString &configuredPort);
    // The serial settings and the dial list written to that file and read back (the window's keys Bt_Store and
    // Bt_Load).
    bool storeSettings(QString *error = nullptr);
    bool loadSettings();

    // --- Channel --------------------------------------------------------------------------------------------
    void ConnectChannel();
    // Closes every channel; a modem that has a call or is setting one up hangs up first, and its port closes once
    // "ATH" has gone out.
    void DisConnectAll();
    // The window closes: the serial port and the UDP socket close.
    void closeChannels();
    void SendData(const QByteArray &text);
    void SetTerminalMode(bool on) { TerminalMode_ = on; }
    bool terminalMode() const { return TerminalMode_; }
    // Opens a closed serial port, closes an open one (the key Button_MOpen).
    void toggleSerial();
    bool openSerial();
    void closeSerial();
    bool portOpen() const override;
    bool udpConnected() const { return UdpConnected_; }
    bool tcpConnected() const { return TcpConnected_; }
    // Whether the protocol is logged (ProtocolCheck) and received data with it as text (ProtocolCheckText).
    void setProtocolLogged(bool protocol, bool text);
    void setModemRXCheck(bool on);

    LinkState linkState() const;
    bool linkUp() const { return linkState() == LinkState::Up; }

    // --- Ticks ----------------------------------------------------------------------------------------------
    // TimerIndication: the access warning, the log's length, one received serial line handed over.
    void tickIndication();
    // The modem machines' base tick.
    void tickModem();

    // --- The modem on the serial port: the window's keys Bt_Inicial, ButtonCOLL, ButtonAbort, the lamp
    // iLedRoundRING and Button_Send ---------------------------------------------------------------------------
    // Stops every machine, then initialises the selected modem.
    void initialiseModem() { modem_->initialise(); }
    // Dials the selected number (refused with a log line while connected or dialling, or without a number).
    void dial() { modem_->COLL(); }
    // Hangs up: "+++", a pause, "ATH".
    void hangUp() { modem_->ModATH(); }
    // Starts or stops waiting for a call.
    void toggleWaitForCall() { modem_->toggleWaitForCall(); }
    // Writes a command line to the modem.
    void sendModemCommand(const QString &line) { modem_->sendCommand(line); }

    // --- Received text --------------------------------------------------------------------------------------
    // Whether the engine sends frames as text; over TCP text arrives as whole lines then, else as hex pairs.
    void setTextMode(bool on) { textMode_ = on; }
    // Received text waiting for the pump (RxData); the pump takes it whole.
    const QByteArray &rxData() const { return RxData_; }
    QByteArray takeRxData();
    // What the channel hands out; either may be empty.
    struct Hooks {
        // Called each time received text joins RxData (a datagram, what a stream read brought, a serial line), so
        // that it is handed over as it arrives rather than on the pump's next tick.
        std::function<void()> received;
        // A trace line ("Err" for dropped data); the trace window is optional.
        std::function<void(const char *kind, const QByteArray &line)> trace;
    };
    const Hooks &hooks() const { return hooks_; }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Reads now what the sockets and the port hold unread, through the same paths as their events (each complete
    // serial line is handed over).
    void pollReceived();
    // Drops everything received and not yet handed over, down to what the sockets and the port still hold unread:
    // nothing that arrived before a request may pass for its reply. Returns the bytes dropped.
    qsizetype discardReceived();
    // Raw serial characters not yet split into lines (ComRxBuf), and a TCP text line that waits for its LF.
    const QByteArray &serialPending() const { return ComRxBuf_; }
    qsizetype partialLineSize() const { return tcpLine_.size(); }

    // --- What the window shows ------------------------------------------------------------------------------
    ConnectView view() const;
    // The log pane ModemMemo.
    const QStringList &log() const { return log_; }
    void addLog(const QString &line);
    // The log emptied (the window's key SpeedButton1).
    void clearLog() override;

    // Diagnostics: foreign datagrams, what the caps dropped, what discardReceived() dropped.
    struct Counters {
        uint64_t foreignDatagrams = 0, droppedBytes = 0, staleBytes = 0;
    };
    const Counters &counters() const { return counters_; }

    // The sockets' local port (tests).
    quint16 udpLocalPort() const;

signals:
    // Emitted when something the window shows may have changed.
    void stateChanged();

private:
    friend class ConnectCoreProbe; // tests only: drive the modem's machines one by one

    // ModemPort: what the modem machines use.
    bool openPort() override { return openSerial(); }
    void closePort() override { closeSerial(); }
    void writePort(const QByteArray &bytes) override;
    void clearInput() override;
    QString portName() const override { return serial_.port; }
    QString dialNumber() const override { return dial_.selected; }
    void log(const QString &line) override { addLog(line); }
    void appendToLastLog(const QString &text) override;

    bool serialType() const;
    bool modemType() const;
    bool udpAddressValid() const;
    bool tcpAddressValid() const;
    void connectUdp();
    void connectTcp();
    void appendRx(const QByteArray &text);
    void announceRx();
    bool takeSerialLine(QByteArray &line);
    bool handOverSerialLine();
    bool serialDataLines() const;
    void watchCarrier(const QByteArray &data);
    void onSerialReadyRead();
    void onUdpReadyRead();
    void onTcpReadyRead();
    void onTcpConnected();
    void onTcpDisconnected();
    void closeUdp();
    void closeTcp();
    void applyConfiguredPort();

    Hooks hooks_;
    int typeIndex_ = -1;
    bool TcpConnected_ = false, UdpConnected_ = false, TerminalMode_ = false;
    bool LabelErrAddr_ = false, Parol_Text_ = true;
    bool ProtocolCheck_ = false, ProtocolCheckText_ = false, ModemRXCheck_ = false;
    QString TypeConnectEdit_;
    QString Edit_Send_, Edit_Res_, UDP_Tx_Count_, UDP_Rx_Count_;
    QString localAddress_, localName_;
    int UDPH_A_ = 192, UDPH_B_ = 168, UDPH_C_ = 0, UDPH_D_ = 10, UDPH_Port_ = kDefaultUdpPort, Host_D_ = 0;
    SerialSettings serial_;
    DialList dial_;
    QString settingsFile_, configuredPort_;
    bool textMode_ = false;
    QByteArray RxData_;
    QByteArray ComRxBuf_, lineAccumulator_;
    bool lfEndsLastLine_ = false; // the last line ended with a CR whose LF has not come yet

    QSerialPort *serialPort_ = nullptr;
    QUdpSocket *udp_ = nullptr;
    QTcpSocket *tcp_ = nullptr;
    std::unique_ptr<ModemCore> modem_;
    QHostAddress udpPeer_;
    quint16 udpPeerPort_ = 0;
    QByteArray tcpLine_;
    QByteArray carrierTail_;
    QStringList log_;
    uint64_t logSerial_ = 0;
    Counters counters_;
};

} // namespace scada
