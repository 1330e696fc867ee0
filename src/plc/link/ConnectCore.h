#pragma once
// The PLC link channel: a serial port (alone or with a line or GSM modem on it), a UDP socket or a TCP socket.
// It connects and disconnects the selected channel, sends what the link pump hands it, collects received data
// into RxData for the pump, keeps the traffic log and the lamps. GUI-free: the channel window TConnectForm binds
// its controls to the state below; its timer calls tickIndication().
//
// Sent and received text is Windows-1251 bytes; the log holds QString lines for the window.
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

class QSerialPort;
class QTcpSocket;
class QUdpSocket;

namespace scada {

// The entries of the link type list; the index is the configured link type PlcTypeConnect.
enum class LinkType : int { Com = 0, LineModem = 1, GsmModem = 2, Udp = 3, Tcp = 4 };
inline constexpr int kLinkTypeCount = 5;
inline constexpr std::array<const char *, kLinkTypeCount> kLinkTypeItems = {"COM", "Line Modem", "GSM Modem",
                                                                            "UDP / IP", "TCP / IP"};

class ModemCore;

class ConnectCore : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Канал связи";
    // Received text waiting for the pump, the serial buffers and a TCP line being assembled never exceed this.
    static constexpr int kRxCap = 10000;
    // Period of the indication tick, which also hands the pump one received serial line per tick.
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
    int typeIndex() const { return typeIndex_; } // -1 when nothing is selected
    QString typeText() const;                    // the selected entry's caption, empty when none
    void ComBoxTypeConnectChange();
    void SetHostAddr(int port, int a, int b, int c, int d, int host);
    QString peerAddressText() const; // the four octets joined by "."

    // --- Channel --------------------------------------------------------------------------------------------
    void ConnectChannel();
    void DisConnectAll();
    void SendData(const QByteArray &text);
    void SetTerminalMode(bool on) { TerminalMode = on; }
    // Button_MOpen: opens a closed serial port, closes an open one.
    void Button_MOpenClick();
    bool openSerial();
    void closeSerial();
    // Bt_Store / Bt_Load: the serial settings in `path` (PathINI + "/ComPort.ini"), section kCaption.
    bool Bt_StoreClick(const QString &path, QString *error = nullptr);
    bool Bt_LoadClick(const QString &path);
    void SpeedButton1Click() { clearLog(); }
    // A click on ProtocolCheck or ProtocolCheckText: received data are logged while the protocol is logged.
    void protocolCheckClick() { ModemRXCheck = ProtocolCheck; }

    // --- Ticks ----------------------------------------------------------------------------------------------
    void tickIndication();

    // The modem machines of the two modem link types.
    ModemCore &modem() const { return *modem_; }

    // --- Received text --------------------------------------------------------------------------------------
    // Whether the engine sends frames as text; over TCP text arrives as whole lines then, else as hex pairs.
    bool textMode = false;
    QByteArray RxData;
    // The pump takes RxData whole.
    QByteArray takeRxData();
    // Drops everything received and not yet handed over, down to what the sockets and the port still hold unread:
    // nothing that arrived before a request may pass for its reply. Returns the bytes dropped.
    qsizetype discardReceived();

    // --- State shown by the window ---------------------------------------------------------------------------
    uint8_t TypeConnect = 0;
    bool TcpConnected = false, UdpConnected = false, ComPortOpened = false, TerminalMode = false;
    bool Led_Connect = false, LedUDPConnect = false, Led_COM = false, iLedPortOpen = false;
    bool Led_ModemError = false, Led_Modem = false, ModemError = false;
    // Modem machine lamps: initialisation, answering, dialling, connection.
    bool iLedRoundControl = false, iLedRoundRING = false, iLedRoundCALL = false, iLedRoundConnect = false;
    bool LabelErrAddr = false; // "Исправить IP !" shown
    bool ProtocolCheck = false, ProtocolCheckText = false, ModemRXCheck = false;
    bool Bt_InicialEnabled = false, serialPanelsVisible = true, socketPanelVisible = false;
    bool localAddressEnabled = false;
    QString TypeConnectEdit;
    QString Edit_Send, Edit_Res, UDP_Tx_Count, UDP_Rx_Count;
    QString ComboBoxCALL; // dial number
    int UDPH_A = 192, UDPH_B = 168, UDPH_C = 0, UDPH_D = 10, UDPH_Port = kDefaultUdpPort, Host_D = 0;
    SerialSettings serial;
    bool Parol_Text = true; // "Доступ к управлению и настройкам ограничен." shown

    // Characters of a TCP text line that still waits for its LF.
    qsizetype partialLineSize() const { return tcpLine_.size(); }

    // Raw serial characters not yet split, and the line being assembled.
    QByteArray ComRxBuf, lineAccumulator;

    // The log pane ModemMemo. logSerial counts every change, so that a window redraws only when it moved.
    const QStringList &log() const { return log_; }
    uint64_t logSerial() const { return logSerial_; }
    void addLog(const QString &line);
    void clearLog();
    // Appends to the last log line (the modem machines' waiting dots).
    void appendToLastLog(const QString &text);

    // Writes to the serial port as it stands (the modem commands); false when the port is closed.
    bool writeSerial(const QByteArray &bytes);
    // Drops what the port and the serial buffers hold unread.
    void clearSerialInput();

    // A trace line ("Err" for dropped datagrams); the trace window is optional.
    std::function<void(const char *kind, const QByteArray &line)> trace;

    // Counters of the foreign datagrams and of what the caps dropped (diagnostics, tests).
    uint64_t foreignDatagrams = 0, droppedBytes = 0;
    uint64_t staleBytes = 0; // dropped by discardReceived()

    // The sockets' local port (tests, and the local-address fields).
    quint16 udpLocalPort() const;
    QSerialPort *serialPort() const { return serial_; }

private:
    friend class ModemCore; // the modem machines own the link lamp of the two modem types

signals:
    // Emitted when a lamp, a flag or a field that the window shows changed.
    void stateChanged();

private:
    bool udpAddressValid() const;
    bool tcpAddressValid() const;
    void connectUdp();
    void connectTcp();
    void updateLamps();
    void appendRx(const QByteArray &text);
    void splitSerialLine();
    void watchCarrier(const QByteArray &data);
    void onSerialReadyRead();
    void onUdpReadyRead();
    void onTcpReadyRead();
    void onTcpConnected();
    void onTcpDisconnected();
    void closeUdp();

    int typeIndex_ = -1;
    QSerialPort *serial_ = nullptr;
    QUdpSocket *udp_ = nullptr;
    QTcpSocket *tcp_ = nullptr;
    std::unique_ptr<ModemCore> modem_;
    QHostAddress udpPeer_;
    quint16 udpPeerPort_ = 0;
    QByteArray tcpLine_;
    QByteArray carrierTail_;
    QStringList log_;
    uint64_t logSerial_ = 0;
};

} // namespace scada
