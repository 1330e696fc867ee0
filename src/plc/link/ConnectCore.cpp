#include "plc/link/ConnectCore.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "tags/TextTools.h"

#include "platform/Codec1251.h"
#include "plc/link/ModemCore.h"
#include "tags/StationTable.h"

#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>

namespace scada {

namespace {

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }


QString hexWithBlanks(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper()) + (bytes.isEmpty() ? QString() : QStringLiteral(" "));
}

} // namespace

ConnectCore::ConnectCore(QObject *parent)
    : QObject(parent), serial_(new QSerialPort(this)), udp_(new QUdpSocket(this)), tcp_(new QTcpSocket(this)),
      modem_(std::make_unique<ModemCore>(*this))
{
    connect(serial_, &QSerialPort::readyRead, this, guarded(serial_, this, &ConnectCore::onSerialReadyRead));
    connect(serial_, &QSerialPort::errorOccurred, this, guarded(serial_, [this](QSerialPort::SerialPortError e) {
                // A device that went away (a USB adapter pulled) closes the port; the operator opens it again.
                if (e != QSerialPort::ResourceError || !serial_->isOpen())
                    return;
                addLog(QStringLiteral("Ошибка порта ") + serial.port + QStringLiteral(": ") + serial_->errorString());
                closeSerial();
            }));
    connect(udp_, &QUdpSocket::readyRead, this, guarded(udp_, this, &ConnectCore::onUdpReadyRead));
    connect(tcp_, &QTcpSocket::readyRead, this, guarded(tcp_, this, &ConnectCore::onTcpReadyRead));
    connect(tcp_, &QTcpSocket::connected, this, guarded(tcp_, this, &ConnectCore::onTcpConnected));
    connect(tcp_, &QTcpSocket::disconnected, this, guarded(tcp_, this, &ConnectCore::onTcpDisconnected));
    connect(tcp_, &QTcpSocket::errorOccurred, this, guarded(tcp_, [this](QAbstractSocket::SocketError e) {
                addLog(QStringLiteral("Ошибка TCP #") + QString::number(int(e)) + QLatin1Char(' ')
                       + tcp_->errorString());
                if (tcp_->state() == QAbstractSocket::UnconnectedState && TcpConnected)
                    onTcpDisconnected();
                emit stateChanged();
            }));
    // The window starts on the line modem entry.
    SetTypeConnect(int(LinkType::LineModem));
}

ConnectCore::~ConnectCore()
{
    // The sockets are children; closing first keeps their signals from reaching a half-destroyed core.
    serial_->disconnect(this);
    udp_->disconnect(this);
    tcp_->disconnect(this);
}

// ---- Selection --------------------------------------------------------------------------------------------

void ConnectCore::SetTypeConnect(int index)
{
    if (index < 0 || index > kLinkTypeCount)
        return;
    typeIndex_ = index == kLinkTypeCount ? -1 : index;
    ComBoxTypeConnectChange();
}

QString ConnectCore::typeText() const
{
    return typeIndex_ < 0 ? QString() : QString::fromLatin1(kLinkTypeItems[size_t(typeIndex_)]);
}

QString ConnectCore::peerAddressText() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(UDPH_A).arg(UDPH_B).arg(UDPH_C).arg(UDPH_D);
}

void ConnectCore::ComBoxTypeConnectChange()
{
    if (typeIndex_ < 0)
        return;
    const auto type = LinkType(typeIndex_);
    const bool serialType = type == LinkType::Com || type == LinkType::LineModem || type == LinkType::GsmModem;
    serialPanelsVisible = serialType;
    socketPanelVisible = !serialType;
    switch (type) {
    case LinkType::Com:
        TypeConnectEdit = QStringLiteral("Local Port : ") + serial.port;
        Bt_InicialEnabled = false;
        break;
    case LinkType::LineModem:
        TypeConnectEdit = QStringLiteral("Line Modem /Port : ") + serial.port + QStringLiteral("/ tel: ") + ComboBoxCALL;
        Bt_InicialEnabled = true;
        TypeConnect = 0;
        break;
    case LinkType::GsmModem:
        TypeConnectEdit = QStringLiteral("GSM Modem /Port : ") + serial.port + QStringLiteral("/ tel: ") + ComboBoxCALL;
        Bt_InicialEnabled = true;
        TypeConnect = 1;
        break;
    case LinkType::Udp:
        TypeConnectEdit = QStringLiteral("UDP/IP : ") + peerAddressText();
        localAddressEnabled = true;
        Bt_InicialEnabled = false;
        TypeConnect = 2;
        break;
    case LinkType::Tcp:
        TypeConnectEdit = QStringLiteral("TCP/IP : ");
        localAddressEnabled = false;
        Bt_InicialEnabled = false;
        TypeConnect = 3;
        break;
    }
    updateLamps();
    emit stateChanged();
}

void ConnectCore::SetHostAddr(int port, int a, int b, int c, int d, int host)
{
    UDPH_Port = port;
    UDPH_A = a;
    UDPH_B = b;
    UDPH_C = c;
    UDPH_D = d;
    Host_D = host;
    emit stateChanged();
}

// ---- Connect and disconnect ---------------------------------------------------------------------------------

// UDP takes the TCP rule: a middle octet of 0 is a valid address (192.168.0.10).
bool ConnectCore::udpAddressValid() const { return tcpAddressValid(); }

bool ConnectCore::tcpAddressValid() const
{
    return inRange(UDPH_A, 1, 255) && inRange(UDPH_B, 0, 255) && inRange(UDPH_C, 0, 255) &&
           inRange(UDPH_D, 1, 255) && inRange(UDPH_Port, 1, 65535);
}

void ConnectCore::ConnectChannel()
{
    SetLastProc("ConnectChannel");
    LabelErrAddr = true;
    switch (LinkType(typeIndex_)) {
    case LinkType::Com:
    case LinkType::LineModem:
    case LinkType::GsmModem:
        // The address warning concerns the sockets only.
        LabelErrAddr = false;
        if (!serial_->isOpen())
            openSerial();
        // Over a modem the link is a data connection: connecting dials, unless a dial or a connection stands.
        if (typeIndex_ != int(LinkType::Com) && serial_->isOpen() && !modem_->busy())
            modem_->COLL();
        break;
    case LinkType::Udp:
        if (UdpConnected) {
            LabelErrAddr = false;
        } else if (udpAddressValid()) {
            LabelErrAddr = false;
            connectUdp();
        }
        break;
    case LinkType::Tcp:
        if (TcpConnected) {
            LabelErrAddr = false;
        } else if (tcpAddressValid()) {
            LabelErrAddr = false;
            connectTcp();
        }
        break;
    }
    updateLamps();
    emit stateChanged();
}

void ConnectCore::connectUdp()
{
    if (udp_->state() != QAbstractSocket::BoundState &&
        !udp_->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        addLog(QStringLiteral("Ошибка UDP #") + QString::number(int(udp_->error())) + QLatin1Char(' ') +
               udp_->errorString());
        return;
    }
    // The socket is not connected at the system level: datagrams from elsewhere must reach us to be traced.
    udpPeer_ = QHostAddress(peerAddressText());
    udpPeerPort_ = quint16(UDPH_Port);
    UdpConnected = true;
    LedUDPConnect = true;
    const QString addr = peerAddressText();
    addLog(QStringLiteral("Соединение UDP: ") + addr + QStringLiteral(" (port: ") + QString::number(UDPH_Port) +
           QStringLiteral(" )"));
    TypeConnectEdit = QStringLiteral("UDP/IP : ") + addr + QStringLiteral(" port: ") + QString::number(UDPH_Port);
}

void ConnectCore::connectTcp()
{
    const QString addr = peerAddressText();
    addLog(QStringLiteral("TCP -> ") + addr);
    if (tcp_->state() != QAbstractSocket::UnconnectedState)
        return; // an attempt is under way
    tcpLine_.clear();
    tcp_->connectToHost(QHostAddress(addr), quint16(UDPH_Port));
}

void ConnectCore::onTcpConnected()
{
    tcp_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    TcpConnected = true;
    const QString addr = tcp_->peerAddress().toString();
    const QString port = QString::number(tcp_->peerPort());
    addLog(QStringLiteral("Соединение с удаленным сервером"));
    addLog(QStringLiteral("Соединение TCP: ") + addr + QStringLiteral(" (port: ") + port + QStringLiteral(" )"));
    TypeConnectEdit = QStringLiteral("TCP/IP : ") + addr + QStringLiteral(" port: ") + port;
    LedUDPConnect = true;
    updateLamps();
    emit stateChanged();
}

void ConnectCore::onTcpDisconnected()
{
    if (!TcpConnected)
        return;
    addLog(QStringLiteral("Отключение удаленного сервера TCP"));
    TcpConnected = false;
    tcpLine_.clear();
    LedUDPConnect = UdpConnected;
    updateLamps();
    emit stateChanged();
}

void ConnectCore::closeUdp()
{
    udp_->close();
    UdpConnected = false;
    LedUDPConnect = TcpConnected;
}

void ConnectCore::DisConnectAll()
{
    SetLastProc("DisConnectAll");
    if (serial_->isOpen() && modem_->ModemConnected)
        modem_->hangUpAndClose(); // the port closes once the modem has hung up; nothing waits for it
    else if (serial_->isOpen())
        closeSerial();
    if (UdpConnected)
        closeUdp();
    if (TcpConnected) {
        TcpConnected = false;
        tcp_->abort();
        LedUDPConnect = UdpConnected;
    } else if (tcp_->state() != QAbstractSocket::UnconnectedState) {
        tcp_->abort(); // an attempt still under way
    }
    tcpLine_.clear();
    updateLamps();
    emit stateChanged();
}

bool ConnectCore::openSerial()
{
    if (serial_->isOpen())
        return true;
    serial_->setPortName(SerialDevicePath(serial.port));
    if (!serial_->open(QIODevice::ReadWrite)) {
        addLog(QStringLiteral("Ошибка открытия порта ") + serial.port + QStringLiteral(": ") + serial_->errorString());
        ComPortOpened = false;
        updateLamps();
        return false;
    }
    // Applied after opening: that is when the driver accepts them.
    bool ok = serial_->setBaudRate(serial.baudRate) && serial_->setDataBits(QSerialPort::DataBits(serial.dataBits)) &&
              serial_->setParity(serial.parity) && serial_->setStopBits(OpenStopBits(serial.stopBits)) &&
              serial_->setFlowControl(serial.flowControl);
    if (!ok)
        addLog(QStringLiteral("Порт ") + serial.port + QStringLiteral(": параметры не приняты: ") +
               serial_->errorString());
    serial_->setDataTerminalReady(false);
    if (serial.flowControl != QSerialPort::HardwareControl)
        serial_->setRequestToSend(false);
    ComPortOpened = true;
    updateLamps();
    emit stateChanged();
    return true;
}

void ConnectCore::closeSerial()
{
    if (serial_->isOpen() && serial_->bytesToWrite() > 0)
        serial_->waitForBytesWritten(kCloseFlushMs);
    serial_->close();
    ComPortOpened = false;
    updateLamps();
    emit stateChanged();
}

void ConnectCore::Button_MOpenClick()
{
    if (serial_->isOpen())
        closeSerial();
    else
        openSerial();
}

bool ConnectCore::Bt_StoreClick(const QString &path, QString *error)
{
    return StoreSerialSettings(path, QString::fromUtf8(kCaption), serial, error);
}

bool ConnectCore::Bt_LoadClick(const QString &path)
{
    const bool found = LoadSerialSettings(path, QString::fromUtf8(kCaption), serial);
    ComBoxTypeConnectChange();
    return found;
}

quint16 ConnectCore::udpLocalPort() const { return udp_->localPort(); }

// ---- Send ---------------------------------------------------------------------------------------------------

void ConnectCore::SendData(const QByteArray &text)
{
    SetLastProc("SendData");
    if (text.isEmpty() || !Led_Connect || typeIndex_ < 0)
        return;
    switch (LinkType(typeIndex_)) {
    case LinkType::Com:
    case LinkType::LineModem:
    case LinkType::GsmModem:
        if (!serial_->isOpen())
            return;
        serial_->write(text);
        if (ProtocolCheck)
            addLog(fromCp1251(text));
        if (ProtocolCheckText)
            Edit_Send = fromCp1251(text);
        break;
    case LinkType::Udp:
        if (!UdpConnected)
            return;
        if (udp_->writeDatagram(text, udpPeer_, udpPeerPort_) < 0 && ProtocolCheck)
            addLog(QStringLiteral("Ошибка передачи:") + udpPeer_.toString() + QStringLiteral(" Port:") +
                   QString::number(udpPeerPort_));
        if (ProtocolCheck)
            addLog(QStringLiteral("Send -> ") + QString::number(text.size()) + QStringLiteral("[b] : ") +
                   hexWithBlanks(text));
        if (ProtocolCheckText) {
            Edit_Send = QString::fromLatin1(text.toHex().toUpper());
            UDP_Tx_Count = QString::number(text.size()) + QStringLiteral(" :");
        }
        break;
    case LinkType::Tcp:
        if (!TcpConnected)
            return;
        tcp_->write(text);
        if (ProtocolCheck)
            addLog(QStringLiteral("Send -> ") + QString::number(text.size()) + QStringLiteral("[b] : ") +
                   fromCp1251(text));
        if (ProtocolCheckText) {
            Edit_Send = fromCp1251(text);
            UDP_Tx_Count = QString::number(text.size()) + QStringLiteral(" :");
        }
        break;
    }
}

// ---- Receive ------------------------------------------------------------------------------------------------

QByteArray ConnectCore::takeRxData()
{
    QByteArray out;
    out.swap(RxData);
    return out;
}

qsizetype ConnectCore::discardReceived()
{
    qsizetype n = RxData.size() + ComRxBuf.size() + lineAccumulator.size() + tcpLine_.size();
    RxData.clear();
    tcpLine_.clear();
    while (udp_->state() == QAbstractSocket::BoundState && udp_->hasPendingDatagrams()) {
        const qint64 size = udp_->pendingDatagramSize();
        udp_->receiveDatagram();
        n += qsizetype(std::max<qint64>(size, 0));
    }
    if (tcp_->bytesAvailable() > 0)
        n += tcp_->readAll().size();
    if (serial_->isOpen())
        n += serial_->readAll().size();
    clearSerialInput();
    if (n > 0) {
        staleBytes += quint64(n);
        if (trace)
            trace("Err", "  Rx: " + QByteArray::number(n) + "[b] " + toCp1251(u"отброшено до передачи"));
    }
    return n;
}

// A piece is taken whole or not at all, so that a capped buffer never holds half a frame.
void ConnectCore::appendRx(const QByteArray &text)
{
    if (RxData.size() + text.size() > kRxCap) {
        droppedBytes += quint64(text.size());
        return;
    }
    RxData += text;
}

void ConnectCore::onUdpReadyRead()
{
    while (udp_->hasPendingDatagrams()) {
        const QNetworkDatagram d = udp_->receiveDatagram();
        if (!d.isValid())
            continue;
        const bool fromPeer = UdpConnected && d.senderPort() == udpPeerPort_ &&
                              d.senderAddress().isEqual(udpPeer_, QHostAddress::ConvertV4MappedToIPv4);
        if (!fromPeer) {
            ++foreignDatagrams;
            const QByteArray line = "  UDP: датаграмма не от " + toCp1251(udpPeer_.toString()) + ':' +
                                    QByteArray::number(udpPeerPort_) + " отброшена: " +
                                    toCp1251(d.senderAddress().toString()) + ':' +
                                    QByteArray::number(d.senderPort()) + ' ' +
                                    QByteArray::number(d.data().size()) + "[b]";
            if (trace)
                trace("Err", line);
            if (ModemRXCheck)
                addLog(fromCp1251(line.trimmed()));
            continue;
        }
        const QByteArray bytes = d.data();
        const QByteArray pairs = bytes.toHex().toUpper();
        if (pairs.isEmpty())
            continue;
        appendRx(pairs);
        if (ModemRXCheck)
            addLog(QStringLiteral("Reseive ") + QString::number(bytes.size()) + QStringLiteral("[b] : ") +
                   QString::fromLatin1(pairs));
        if (ProtocolCheckText) {
            Edit_Res = QString::fromLatin1(pairs);
            UDP_Rx_Count = QString::number(bytes.size()) + QStringLiteral(" :");
        }
    }
}

void ConnectCore::onTcpReadyRead()
{
    const QByteArray data = tcp_->readAll();
    if (data.isEmpty())
        return;
    QByteArray shown;
    if (textMode) {
        tcpLine_ += data;
        qsizetype lf;
        while ((lf = tcpLine_.indexOf('\n')) >= 0) {
            const QByteArray line = TrimBytes(tcpLine_.left(lf));
            tcpLine_.remove(0, lf + 1);
            if (line.isEmpty())
                continue;
            appendRx(line);
            shown += line;
        }
        if (tcpLine_.size() > kRxCap) {
            // A line this long is no reply of any script; keep the link from growing without bound.
            droppedBytes += quint64(tcpLine_.size());
            tcpLine_.clear();
        }
    } else {
        // Byte mode: the engine expects hexadecimal pairs, as from the UDP socket.
        shown = data.toHex().toUpper();
        appendRx(shown);
    }
    if (shown.isEmpty())
        return;
    if (ModemRXCheck)
        addLog(QStringLiteral("Reseive ") + QString::number(data.size()) + QStringLiteral("[b] : ") +
               fromCp1251(shown));
    if (ProtocolCheckText) {
        Edit_Res = fromCp1251(shown);
        UDP_Rx_Count = QString::number(data.size()) + QStringLiteral(" :");
    }
}

void ConnectCore::onSerialReadyRead()
{
    const QByteArray data = serial_->readAll();
    watchCarrier(data);
    const qsizetype room = kRxCap - ComRxBuf.size();
    if (data.size() > room)
        droppedBytes += quint64(data.size() - std::max<qsizetype>(room, 0));
    if (room > 0)
        ComRxBuf += data.left(room);
    if (ModemRXCheck && !data.isEmpty())
        addLog(fromCp1251(data));
}

// Over a modem connection the engine's next request empties the receive buffers before the line splitter sees
// them, so the modem's "NO CARRIER" is looked for in the stream itself, also across two reads.
void ConnectCore::watchCarrier(const QByteArray &data)
{
    static const QByteArray kNoCarrier = "NO CARRIER";
    if (!modem_->ModemConnected) {
        carrierTail_.clear();
        return;
    }
    carrierTail_ += data;
    if (carrierTail_.contains(kNoCarrier))
        modem_->carrierLost = true;
    carrierTail_ = carrierTail_.right(kNoCarrier.size() - 1);
}

// One completed line per call: CR ends a line, LF is dropped. A non-empty line replaces RxData and ends the
// call; the rest of the buffer waits for the next tick.
void ConnectCore::splitSerialLine()
{
    qsizetype i = 0;
    const qsizetype n = ComRxBuf.size();
    while (i < n) {
        const char c = ComRxBuf[i++];
        if (c == '\n')
            continue;
        if (c != '\r') {
            if (lineAccumulator.size() >= kRxCap) {
                droppedBytes += quint64(lineAccumulator.size());
                lineAccumulator.clear();
            }
            lineAccumulator += c;
            continue;
        }
        RxData = lineAccumulator;
        if (!lineAccumulator.isEmpty()) {
            lineAccumulator.clear();
            ComRxBuf.remove(0, i);
            return;
        }
    }
    ComRxBuf.clear();
}

// ---- Indication ---------------------------------------------------------------------------------------------

void ConnectCore::updateLamps()
{
    const bool open = serial_->isOpen();
    iLedPortOpen = open;
    Led_COM = open;
    Led_ModemError = ModemError;
    switch (LinkType(typeIndex_)) {
    case LinkType::Com:
        Led_Connect = Led_COM;
        break;
    case LinkType::Udp:
    case LinkType::Tcp:
        Led_Connect = LedUDPConnect;
        break;
    case LinkType::LineModem:
    case LinkType::GsmModem:
        Led_Connect = open && modem_->dataConnection();
        break;
    }
}

void ConnectCore::tickIndication()
{
    SetCurrent("ConnectForm", "TimerIndicationTimer");
    Parol_Text = !OperatorAccess;
    if (log_.size() > kLogMaxLines) {
        log_.erase(log_.begin(), log_.begin() + kLogTrimLines);
        ++logSerial_;
    }
    updateLamps();
    iLedRoundControl = modem_->iLedRoundControl();
    iLedRoundRING = modem_->TimerRING;
    iLedRoundCALL = modem_->TimerCALL;
    iLedRoundConnect = modem_->TimerConnect;
    Led_Modem = modem_->modemInitialised();
    if (!ComRxBuf.isEmpty())
        splitSerialLine();
    // A lost carrier must be seen before the pump could hand "NO CARRIER" to the engine as a reply.
    if (modem_->TimerConnect)
        modem_->tickConnect();
    emit stateChanged();
}

// ---- Log ----------------------------------------------------------------------------------------------------

void ConnectCore::addLog(const QString &line)
{
    log_.append(line);
    ++logSerial_;
}

void ConnectCore::appendToLastLog(const QString &text)
{
    if (log_.isEmpty())
        log_.append(text);
    else
        log_.last() += text;
    ++logSerial_;
}

bool ConnectCore::writeSerial(const QByteArray &bytes)
{
    if (!serial_->isOpen())
        return false;
    serial_->write(bytes);
    return true;
}

void ConnectCore::clearSerialInput()
{
    if (serial_->isOpen())
        serial_->clear(QSerialPort::Input);
    ComRxBuf.clear();
    lineAccumulator.clear();
}

void ConnectCore::clearLog()
{
    log_.clear();
    ++logSerial_;
}

} // namespace scada
