/*
 * Runs one PLC link channel at a time, chosen by typeIndex_: a serial port (bare, or carrying a
 * line or GSM modem driven by ModemCore through this object's ModemPort side), a UDP socket or a
 * TCP socket. ConnectChannel opens the selected channel, SendData writes to it, and the socket and
 * port read events feed RxData_, which the pump empties with takeRxData after the received hook
 * fires. Serial input passes through ComRxBuf_ and lineAccumulator_, is cut into CR-ended lines
 * and goes to either the modem or RxData_. The indication and modem ticks come from outside. Every
 * change the window may show emits stateChanged, and view() copies the state out.
 */
#include "plc/link/ConnectCore.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>

namespace scada {

namespace {

// Both bounds count: inRange(0, 0, 255) and inRange(255, 0, 255) are true, inRange(256, 0, 255) is
// false.
bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Upper-case hex pairs split by blanks, plus one trailing blank when there are bytes at all: bytes
// 0x01 0xAB give "01 AB ", and no bytes give an empty string.
QString hexWithBlanks(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper()) + (bytes.isEmpty() ? QString() : QStringLiteral(" "));
}

} // namespace

// The modem core is handed this object as its ModemPort, so the modem machines open, close, write
// and clear the serial port and write to the log through the private overrides below.
ConnectCore::ConnectCore(QObject *parent)
    : QObject(parent), serialPort_(new QSerialPort(this)), udp_(new QUdpSocket(this)), tcp_(new QTcpSocket(this)),
      modem_(std::make_unique<ModemCore>(static_cast<ModemPort &>(*this)))
{
    connect(serialPort_, &QSerialPort::readyRead, this,
            guarded(serialPort_, this, &ConnectCore::onSerialReadyRead));
    // Only a resource error on a port that is still open closes it; other serial errors are left
    // to the calls that raised them.
    connect(serialPort_, &QSerialPort::errorOccurred, this,
            guarded(serialPort_, [this](QSerialPort::SerialPortError e) {
                // A device that went away (a USB adapter pulled) closes the port; the operator opens it again.
                if (e != QSerialPort::ResourceError || !serialPort_->isOpen())
                    return;
                addLog(QStringLiteral("Ошибка порта ") + serial_.port + QStringLiteral(": ") +
                       serialPort_->errorString());
                closeSerial();
            }));
    connect(udp_, &QUdpSocket::readyRead, this, guarded(udp_, this, &ConnectCore::onUdpReadyRead));
    connect(tcp_, &QTcpSocket::readyRead, this, guarded(tcp_, this, &ConnectCore::onTcpReadyRead));
    connect(tcp_, &QTcpSocket::connected, this, guarded(tcp_, this, &ConnectCore::onTcpConnected));
    connect(tcp_, &QTcpSocket::disconnected, this, guarded(tcp_, this, &ConnectCore::onTcpDisconnected));
    // When the error leaves the socket unconnected while the flag still says connected, the
    // disconnect handling runs here. onTcpDisconnected returns at once once the flag is down, so a
    // later disconnected signal adds no second log line.
    connect(tcp_, &QTcpSocket::errorOccurred, this, guarded(tcp_, [this](QAbstractSocket::SocketError e) {
                addLog(QStringLiteral("Ошибка TCP #") + QString::number(int(e)) + QLatin1Char(' ') +
                       tcp_->errorString());
                if (tcp_->state() == QAbstractSocket::UnconnectedState && TcpConnected_)
                    onTcpDisconnected();
                emit stateChanged();
            }));
    // The window starts on the line modem entry.
    SetTypeConnect(int(LinkType::LineModem));
}

// Cuts only the connections to this object; the children themselves are deleted by QObject after
// this body.
ConnectCore::~ConnectCore()
{
    // The sockets are children; closing first keeps their signals from reaching a half-destroyed core.
    serialPort_->disconnect(this);
    udp_->disconnect(this);
    tcp_->disconnect(this);
}

// ---- Selection ----------------------------------------------------------------------------------------------

void ConnectCore::SetTypeConnect(int index)
{
    // Index kLinkTypeCount is the "nothing selected" entry and maps to -1. Anything below 0 or
    // above it is ignored, so it neither changes the selection nor emits a signal.
    if (index < 0 || index > kLinkTypeCount)
        return;
    typeIndex_ = index == kLinkTypeCount ? -1 : index;
    applyTypeConnect();
}

QString ConnectCore::typeText() const
{
    // kLinkTypeItems is indexed directly by the selection, so it must hold one caption per link
    // type in enum order.
    return typeIndex_ < 0 ? QString() : QString::fromLatin1(kLinkTypeItems[size_t(typeIndex_)]);
}

QString ConnectCore::peerAddressText() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(UDPH_A_).arg(UDPH_B_).arg(UDPH_C_).arg(UDPH_D_);
}

bool ConnectCore::serialType() const
{
    // Both modem entries use the serial port as well, so the serial panels and serial paths cover
    // them.
    return typeIndex_ == int(LinkType::Com) || modemType();
}

bool ConnectCore::modemType() const
{
    return typeIndex_ == int(LinkType::LineModem) || typeIndex_ == int(LinkType::GsmModem);
}

// Rebuilds the caption from the current port, dial number and peer. It is called again after each
// change to those values so the caption never shows stale settings.
void ConnectCore::applyTypeConnect()
{
    if (typeIndex_ < 0)
        return;
    // Built before the switch because both modem entries share it, for example " /Port : COM1/
    // tel: 123".
    const QString modemCaption = QStringLiteral(" /Port : ") + serial_.port + QStringLiteral("/ tel: ") + dial_.selected;
    switch (LinkType(typeIndex_)) {
    case LinkType::Com:
        TypeConnectEdit_ = QStringLiteral("Local Port : ") + serial_.port;
        break;
    case LinkType::LineModem:
        TypeConnectEdit_ = QStringLiteral("Line Modem") + modemCaption;
        break;
    case LinkType::GsmModem:
        TypeConnectEdit_ = QStringLiteral("GSM Modem") + modemCaption;
        break;
    // Choosing UDP also empties the typed local address and reads the machine's host name for the
    // socket panel.
    case LinkType::Udp:
        TypeConnectEdit_ = QStringLiteral("UDP/IP : ") + peerAddressText();
        localAddress_.clear();
        localName_ = QHostInfo::localHostName();
        break;
    case LinkType::Tcp:
        // The TCP caption gets its address only from onTcpConnected, which uses the address the
        // socket really reached.
        TypeConnectEdit_ = QStringLiteral("TCP/IP : ");
        break;
    }
    emit stateChanged();
}

// Only stores the values. A UDP link that is already up keeps sending to the peer captured in
// connectUdp until it is closed and connected again.
void ConnectCore::SetHostAddr(int port, int a, int b, int c, int d, int host)
{
    UDPH_Port_ = port;
    UDPH_A_ = a;
    UDPH_B_ = b;
    UDPH_C_ = c;
    UDPH_D_ = d;
    Host_D_ = host;
    // The caption names the peer the link will call, not the one it had before the settings came.
    if (typeIndex_ == int(LinkType::Udp) && !UdpConnected_)
        TypeConnectEdit_ = QStringLiteral("UDP/IP : ") + peerAddressText();
    emit stateChanged();
}

void ConnectCore::setLocalAddress(const QString &text)
{
    localAddress_ = text;
    emit stateChanged();
}

// ---- Settings -----------------------------------------------------------------------------------------------

void ConnectCore::setSerialSettings(const SerialSettings &s)
{
    serial_ = s;
    applyTypeConnect();
}

void ConnectCore::setDialNumber(const QString &number)
{
    dial_.selected = number;
    applyTypeConnect();
}

// The configured port is trimmed here, so a value of blanks counts as unset and does not override
// the stored port.
void ConnectCore::setSettingsFile(const QString &path, const QString &configuredPort)
{
    settingsFile_ = path;
    configuredPort_ = configuredPort.trimmed();
    loadSettings();
}

void ConnectCore::applyConfiguredPort()
{
    // An empty configured port leaves the stored or default port as it is.
    if (!configuredPort_.isEmpty())
        serial_.port = configuredPort_;
}

// A number typed and stored joins the dial list.
bool ConnectCore::storeSettings(QString *error)
{
    // The typed number joins the list only if it is not empty, not already listed and the list
    // holds fewer than DialList::kMaxNumbers. The settings are written either way.
    const QString typed = dial_.selected.trimmed();
    if (!typed.isEmpty() && !dial_.numbers.contains(typed) && dial_.numbers.size() < DialList::kMaxNumbers) {
        dial_.numbers << typed;
        emit stateChanged();
    }
    return StoreSerialSettings(settingsFile_, QString::fromUtf8(kCaption), serial_, dial_, error);
}

bool ConnectCore::loadSettings()
{
    // With no file set nothing is read and the result is false, but the configured port and the
    // caption are still applied.
    const bool found = !settingsFile_.isEmpty() &&
                       LoadSerialSettings(settingsFile_, QString::fromUtf8(kCaption), serial_, dial_);
    applyConfiguredPort();
    applyTypeConnect();
    return found;
}

// ---- Connect and disconnect ---------------------------------------------------------------------------------

// UDP takes the TCP rule: a middle octet of 0 is a valid address (192.168.0.10).
bool ConnectCore::udpAddressValid() const { return tcpAddressValid(); }

bool ConnectCore::tcpAddressValid() const
{
    return inRange(UDPH_A_, 1, 255) && inRange(UDPH_B_, 0, 255) && inRange(UDPH_C_, 0, 255) &&
           inRange(UDPH_D_, 1, 255) && inRange(UDPH_Port_, 1, 65535);
}

// LabelErrAddr_ starts set. Every serial path and every socket path that is already connected or
// has a valid address clears it, so it stays set only when a socket address fails the check.
void ConnectCore::ConnectChannel()
{
    SetLastProc("ConnectChannel");
    LabelErrAddr_ = true;
    switch (LinkType(typeIndex_)) {
    case LinkType::Com:
    case LinkType::LineModem:
    case LinkType::GsmModem:
        // The address warning concerns the sockets only.
        LabelErrAddr_ = false;
        if (!serialPort_->isOpen())
            openSerial();
        // Over a modem the link is a data connection: connecting dials, unless a dial or a connection stands.
        if (modemType() && serialPort_->isOpen() && !modem_->busy())
            modem_->COLL();
        break;
    case LinkType::Udp:
        if (UdpConnected_) {
            // A UDP link that is already up is left as it is; a second ConnectChannel neither
            // rebinds nor changes the peer.
            LabelErrAddr_ = false;
        } else if (udpAddressValid()) {
            LabelErrAddr_ = false;
            connectUdp();
        }
        break;
    case LinkType::Tcp:
        if (TcpConnected_) {
            LabelErrAddr_ = false;
        } else if (tcpAddressValid()) {
            LabelErrAddr_ = false;
            connectTcp();
        }
        break;
    }
    emit stateChanged();
}

void ConnectCore::connectUdp()
{
    // Binds to an ephemeral port on any IPv4 interface unless the socket is already bound. If
    // binding fails, UdpConnected_ stays false and linkState keeps reporting Down.
    if (udp_->state() != QAbstractSocket::BoundState && !udp_->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        addLog(QStringLiteral("Ошибка UDP #") + QString::number(int(udp_->error())) + QLatin1Char(' ') +
               udp_->errorString());
        return;
    }
    // The socket is not connected at the system level: datagrams from elsewhere must reach us to be traced.
    udpPeer_ = QHostAddress(peerAddressText());
    udpPeerPort_ = quint16(UDPH_Port_);
    UdpConnected_ = true;
    const QString addr = peerAddressText();
    addLog(QStringLiteral("Соединение UDP: ") + addr + QStringLiteral(" (port: ") + QString::number(UDPH_Port_) +
           QStringLiteral(" )"));
    TypeConnectEdit_ = QStringLiteral("UDP/IP : ") + addr + QStringLiteral(" port: ") + QString::number(UDPH_Port_);
}

void ConnectCore::connectTcp()
{
    const QString addr = peerAddressText();
    addLog(QStringLiteral("TCP -> ") + addr);
    // The log line above is written even when the call returns here.
    if (tcp_->state() != QAbstractSocket::UnconnectedState)
        return; // an attempt is under way
    // Drops any partial text line left from an earlier session so it cannot prefix the new
    // session's first line.
    tcpLine_.clear();
    tcp_->connectToHost(QHostAddress(addr), quint16(UDPH_Port_));
}

// TcpConnected_ is set only here. Between connectToHost and this signal, linkState reports
// Connecting and SendData sends nothing.
void ConnectCore::onTcpConnected()
{
    // Disables Nagle's algorithm so short request frames leave at once instead of being batched.
    tcp_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    TcpConnected_ = true;
    const QString addr = tcp_->peerAddress().toString();
    const QString port = QString::number(tcp_->peerPort());
    addLog(QStringLiteral("Соединение с удаленным сервером"));
    addLog(QStringLiteral("Соединение TCP: ") + addr + QStringLiteral(" (port: ") + port + QStringLiteral(" )"));
    TypeConnectEdit_ = QStringLiteral("TCP/IP : ") + addr + QStringLiteral(" port: ") + port;
    emit stateChanged();
}

void ConnectCore::onTcpDisconnected()
{
    if (!TcpConnected_)
        return;
    addLog(QStringLiteral("Отключение удаленного сервера TCP"));
    TcpConnected_ = false;
    tcpLine_.clear();
    emit stateChanged();
}

void ConnectCore::closeUdp()
{
    udp_->close();
    UdpConnected_ = false;
}

void ConnectCore::closeTcp()
{
    // The flag drops before abort, so onTcpDisconnected, if it runs, finds it down and logs
    // nothing.
    TcpConnected_ = false;
    if (tcp_->state() != QAbstractSocket::UnconnectedState)
        tcp_->abort(); // a session, or an attempt still under way
    tcpLine_.clear();
}

void ConnectCore::DisConnectAll()
{
    SetLastProc("DisConnectAll");
    // A modem that is connected, dialling or already hanging up keeps the port until the hang-up
    // sequence has finished. Any other open port closes at once.
    if (serialPort_->isOpen() && (modem_->view().ModemConnected || modem_->callUnderWay() || modem_->hangingUp()))
        modem_->hangUpAndClose(); // the port closes once the modem has hung up; nothing waits for it
    else if (serialPort_->isOpen())
        closeSerial();
    if (UdpConnected_)
        closeUdp();
    // TCP is closed unconditionally; closeTcp itself skips abort on an unconnected socket.
    closeTcp();
    emit stateChanged();
}

// Unlike DisConnectAll, this neither hangs up a modem nor touches the TCP socket.
void ConnectCore::closeChannels()
{
    if (serialPort_->isOpen())
        closeSerial();
    if (UdpConnected_)
        closeUdp();
    emit stateChanged();
}

bool ConnectCore::openSerial()
{
    if (serialPort_->isOpen())
        return true;
    // SerialDevicePath turns the configured port name into the name QSerialPort opens.
    serialPort_->setPortName(SerialDevicePath(serial_.port));
    if (!serialPort_->open(QIODevice::ReadWrite)) {
        addLog(QStringLiteral("Ошибка открытия порта ") + serial_.port + QStringLiteral(": ") +
               serialPort_->errorString());
        emit stateChanged();
        return false;
    }
    // Applied after opening: that is when the driver accepts them.
    const bool ok = serialPort_->setBaudRate(serial_.baudRate) &&
                    serialPort_->setDataBits(QSerialPort::DataBits(serial_.dataBits)) &&
                    serialPort_->setParity(serial_.parity) && serialPort_->setStopBits(OpenStopBits(serial_.stopBits)) &&
                    serialPort_->setFlowControl(serial_.flowControl);
    // Rejected parameters are only logged: the port stays open and the call still reports success.
    if (!ok)
        addLog(QStringLiteral("Порт ") + serial_.port + QStringLiteral(": параметры не приняты: ") +
               serialPort_->errorString());
    // DTR is dropped after opening, and RTS too unless hardware flow control owns that line.
    serialPort_->setDataTerminalReady(false);
    if (serial_.flowControl != QSerialPort::HardwareControl)
        serialPort_->setRequestToSend(false);
    // A new session starts with no pending CR, so its first LF is not eaten as the tail of an
    // earlier line.
    lfEndsLastLine_ = false;
    emit stateChanged();
    return true;
}

void ConnectCore::closeSerial()
{
    // Pending output gets at most kCloseFlushMs (200 ms) to leave, for example a last "ATH" from
    // the modem.
    if (serialPort_->isOpen() && serialPort_->bytesToWrite() > 0)
        serialPort_->waitForBytesWritten(kCloseFlushMs);
    serialPort_->close();
    // The modem core is told on every close, whichever path closed the port.
    modem_->portClosed();
    emit stateChanged();
}

bool ConnectCore::portOpen() const { return serialPort_->isOpen(); }

void ConnectCore::toggleSerial()
{
    if (serialPort_->isOpen())
        closeSerial();
    else
        openSerial();
}

void ConnectCore::setProtocolLogged(bool protocol, bool text)
{
    ProtocolCheck_ = protocol;
    ProtocolCheckText_ = text;
    // Turning protocol logging on or off also sets the receive log to match; setModemRXCheck can
    // change it separately afterwards.
    ModemRXCheck_ = ProtocolCheck_;
    emit stateChanged();
}

void ConnectCore::setModemRXCheck(bool on)
{
    ModemRXCheck_ = on;
    emit stateChanged();
}

LinkState ConnectCore::linkState() const
{
    // For the modem entries the checks run in order: a closed port means Down, a hang-up in
    // progress means Closing even while the data connection still stands, then Up for a data
    // connection, and Connecting while a call is being set up.
    switch (LinkType(typeIndex_)) {
    case LinkType::Com:
        return serialPort_->isOpen() ? LinkState::Up : LinkState::Down;
    case LinkType::LineModem:
    case LinkType::GsmModem:
        if (!serialPort_->isOpen())
            return LinkState::Down;
        if (modem_->hangingUp())
            return LinkState::Closing;
        if (modem_->dataConnection())
            return LinkState::Up;
        return modem_->callUnderWay() ? LinkState::Connecting : LinkState::Down;
    case LinkType::Udp:
        return UdpConnected_ ? LinkState::Up : LinkState::Down;
    case LinkType::Tcp:
        if (TcpConnected_)
            return LinkState::Up;
        return tcp_->state() != QAbstractSocket::UnconnectedState ? LinkState::Connecting : LinkState::Down;
    }
    return LinkState::Down;
}

quint16 ConnectCore::udpLocalPort() const { return udp_->localPort(); }

// ---- Send ---------------------------------------------------------------------------------------------------

void ConnectCore::SendData(const QByteArray &text)
{
    SetLastProc("SendData");
    // An empty frame, or any link that is not Up (a TCP attempt still under way, a modem without a
    // data connection), sends nothing and logs nothing.
    if (text.isEmpty() || !linkUp())
        return;
    switch (LinkType(typeIndex_)) {
    case LinkType::Com:
    case LinkType::LineModem:
    case LinkType::GsmModem:
        // Serial frames are logged and shown as Windows-1251 text. UDP frames are shown as hex and
        // TCP frames as text.
        serialPort_->write(text);
        if (ProtocolCheck_)
            addLog(fromCp1251(text));
        if (ProtocolCheckText_)
            Edit_Send_ = fromCp1251(text);
        break;
    case LinkType::Udp:
        // A failed datagram is reported only when protocol logging is on, and the "Send" line
        // below still follows it.
        if (udp_->writeDatagram(text, udpPeer_, udpPeerPort_) < 0 && ProtocolCheck_)
            addLog(QStringLiteral("Ошибка передачи:") + udpPeer_.toString() + QStringLiteral(" Port:") +
                   QString::number(udpPeerPort_));
        if (ProtocolCheck_)
            addLog(QStringLiteral("Send -> ") + QString::number(text.size()) + QStringLiteral("[b] : ") +
                   hexWithBlanks(text));
        if (ProtocolCheckText_) {
            // Hex without blanks here, for example "01AB"; the log line above has blanks.
            Edit_Send_ = QString::fromLatin1(text.toHex().toUpper());
            UDP_Tx_Count_ = QString::number(text.size()) + QStringLiteral(" :");
        }
        break;
    case LinkType::Tcp:
        tcp_->write(text);
        if (ProtocolCheck_)
            addLog(QStringLiteral("Send -> ") + QString::number(text.size()) + QStringLiteral("[b] : ") +
                   fromCp1251(text));
        if (ProtocolCheckText_) {
            Edit_Send_ = fromCp1251(text);
            UDP_Tx_Count_ = QString::number(text.size()) + QStringLiteral(" :");
        }
        break;
    }
}

void ConnectCore::writePort(const QByteArray &bytes)
{
    // Writes from the modem machines to a closed port are dropped without a log line.
    if (serialPort_->isOpen())
        serialPort_->write(bytes);
}

// ---- Receive ------------------------------------------------------------------------------------------------

QByteArray ConnectCore::takeRxData()
{
    QByteArray out;
    // Leaves RxData_ empty, so each piece of received text reaches the pump once.
    out.swap(RxData_);
    return out;
}

qsizetype ConnectCore::discardReceived()
{
    // Starts with what the buffers already hold, then adds what the sockets and the port still
    // hold unread.
    qsizetype n = RxData_.size() + ComRxBuf_.size() + lineAccumulator_.size() + tcpLine_.size();
    RxData_.clear();
    tcpLine_.clear();
    while (udp_->state() == QAbstractSocket::BoundState && udp_->hasPendingDatagrams()) {
        const qint64 size = udp_->pendingDatagramSize();
        udp_->receiveDatagram();
        // pendingDatagramSize can be -1, so a negative size counts as 0.
        n += qsizetype(std::max<qint64>(size, 0));
    }
    if (tcp_->bytesAvailable() > 0)
        n += tcp_->readAll().size();
    if (serialPort_->isOpen()) {
        QByteArray unread = serialPort_->readAll();
        // Discarded serial bytes still pass the carrier watch, so a "NO CARRIER" among them still
        // ends the data connection.
        watchCarrier(unread);
        // The same leading-LF rule as onSerialReadyRead, so the LF that completes an earlier line
        // is not counted as dropped.
        if (lfEndsLastLine_ && ComRxBuf_.isEmpty() && unread.startsWith('\n'))
            unread.remove(0, 1);
        n += unread.size();
    }
    // Clears the line buffers only after their sizes were counted at the top, and also empties the
    // driver's input queue.
    clearInput();
    if (n > 0) {
        counters_.staleBytes += quint64(n);
        if (hooks_.trace)
            hooks_.trace("Err", "  Rx: " + QByteArray::number(n) + "[b] " + toCp1251(u"отброшено до передачи"));
    }
    return n;
}

void ConnectCore::clearInput()
{
    if (serialPort_->isOpen())
        serialPort_->clear(QSerialPort::Input);
    ComRxBuf_.clear();
    lineAccumulator_.clear();
}

// A piece is taken whole or not at all, so that a capped buffer never holds half a frame.
void ConnectCore::appendRx(const QByteArray &text)
{
    // The whole piece goes in or none of it: with 9990 bytes waiting, a 20-byte piece would make
    // 10020 > kRxCap, so all 20 bytes are counted as dropped.
    if (RxData_.size() + text.size() > kRxCap) {
        counters_.droppedBytes += quint64(text.size());
        return;
    }
    RxData_ += text;
}

void ConnectCore::announceRx()
{
    if (hooks_.received && !RxData_.isEmpty())
        hooks_.received();
}

void ConnectCore::pollReceived()
{
    // Reads go through the same handlers as the ready-read signals, so filtering, the caps, the
    // logging and the hook behave the same as for an event.
    if (udp_->state() == QAbstractSocket::BoundState && udp_->hasPendingDatagrams())
        onUdpReadyRead();
    if (tcp_->bytesAvailable() > 0)
        onTcpReadyRead();
    if (serialPort_->isOpen()) {
        if (serialPort_->bytesAvailable() > 0)
            onSerialReadyRead();
        // Each handed-over line replaces RxData_, so the hook runs after every line. The loop
        // stops when only empty lines or a partial line remain, or while the modem is in command
        // mode; in command mode the lines wait for tickIndication.
        while (serialDataLines() && handOverSerialLine())
            announceRx();
    }
}

// Serial lines that are data for the engine: on a plain serial line, or over a modem's data connection. The modem's
// own dialogue keeps the indication tick's pace.
bool ConnectCore::serialDataLines() const { return !modemType() || modem_->dataConnection(); }

void ConnectCore::onUdpReadyRead()
{
    while (udp_->hasPendingDatagrams()) {
        const QNetworkDatagram d = udp_->receiveDatagram();
        if (!d.isValid())
            continue;
        // A datagram is taken only while UDP is up and only from the captured peer's port and
        // address, with an IPv4-mapped IPv6 sender compared as plain IPv4. Everything else is
        // counted, traced and skipped.
        const bool fromPeer = UdpConnected_ && d.senderPort() == udpPeerPort_ &&
                              d.senderAddress().isEqual(udpPeer_, QHostAddress::ConvertV4MappedToIPv4);
        if (!fromPeer) {
            ++counters_.foreignDatagrams;
            const QByteArray line = "  UDP: датаграмма не от " + toCp1251(udpPeer_.toString()) + ':' +
                                    QByteArray::number(udpPeerPort_) + " отброшена: " +
                                    toCp1251(d.senderAddress().toString()) + ':' +
                                    QByteArray::number(d.senderPort()) + ' ' +
                                    QByteArray::number(d.data().size()) + "[b]";
            if (hooks_.trace)
                hooks_.trace("Err", line);
            if (ModemRXCheck_)
                addLog(fromCp1251(line.trimmed()));
            continue;
        }
        const QByteArray bytes = d.data();
        // Payload bytes become upper-case hex pairs, for example 0x01 0xFF become "01FF". An empty
        // datagram gives no pairs and triggers no hook.
        const QByteArray pairs = bytes.toHex().toUpper();
        if (pairs.isEmpty())
            continue;
        appendRx(pairs);
        if (ModemRXCheck_)
            addLog(QStringLiteral("Reseive ") + QString::number(bytes.size()) + QStringLiteral("[b] : ") +
                   QString::fromLatin1(pairs));
        if (ProtocolCheckText_) {
            Edit_Res_ = QString::fromLatin1(pairs);
            UDP_Rx_Count_ = QString::number(bytes.size()) + QStringLiteral(" :");
        }
        announceRx(); // one datagram, one piece
    }
}

void ConnectCore::onTcpReadyRead()
{
    const QByteArray data = tcp_->readAll();
    if (data.isEmpty())
        return;
    QByteArray shown;
    if (textMode_) {
        tcpLine_ += data;
        qsizetype lf;
        // Each LF ends a line. "OK\nPA" hands over "OK" (after TrimBytes) and keeps "PA" in
        // tcpLine_ for the next read. Lines are appended to RxData_, not swapped in.
        while ((lf = tcpLine_.indexOf('\n')) >= 0) {
            const QByteArray line = TrimBytes(tcpLine_.left(lf));
            tcpLine_.remove(0, lf + 1);
            // Blank lines, such as the empty line between two LFs, are skipped entirely.
            if (line.isEmpty())
                continue;
            appendRx(line);
            shown += line;
        }
        // Checked after splitting, so only a fragment that still has no LF is dropped.
        if (tcpLine_.size() > kRxCap) {
            // A line this long is no reply of any script; keep the link from growing without bound.
            counters_.droppedBytes += quint64(tcpLine_.size());
            tcpLine_.clear();
        }
    } else {
        // Byte mode: the engine expects hexadecimal pairs, as from the UDP socket.
        shown = data.toHex().toUpper();
        appendRx(shown);
    }
    if (shown.isEmpty())
        return;
    // The byte count logged is what the socket delivered, not the length of the hex or text shown.
    if (ModemRXCheck_)
        addLog(QStringLiteral("Reseive ") + QString::number(data.size()) + QStringLiteral("[b] : ") +
               fromCp1251(shown));
    if (ProtocolCheckText_) {
        Edit_Res_ = fromCp1251(shown);
        UDP_Rx_Count_ = QString::number(data.size()) + QStringLiteral(" :");
    }
    announceRx();
}

void ConnectCore::onSerialReadyRead()
{
    QByteArray data = serialPort_->readAll();
    watchCarrier(data);
    // The LF of a line whose CR was split off at the end of the last read belongs to that line.
    if (lfEndsLastLine_ && ComRxBuf_.isEmpty() && data.startsWith('\n'))
        data.remove(0, 1);
    if (!data.isEmpty())
        lfEndsLastLine_ = false;
    // With 9995 bytes buffered and a 10-byte read, room is 5: five bytes are kept and five are
    // counted as dropped.
    const qsizetype room = kRxCap - ComRxBuf_.size();
    if (data.size() > room)
        counters_.droppedBytes += quint64(data.size() - std::max<qsizetype>(room, 0));
    if (room > 0)
        ComRxBuf_ += data.left(room);
    if (ModemRXCheck_ && !data.isEmpty())
        addLog(fromCp1251(data));
    // A line completed now is handed over now (one line; the rest wait for the indication tick).
    if (hooks_.received && serialDataLines() && ComRxBuf_.contains('\r') && handOverSerialLine())
        announceRx();
}

// The modem's "NO CARRIER" ends the data connection the moment it arrives: no request may follow it into the
// modem's command interpreter. It is looked for in the stream itself, also across two reads, because the engine's
// next request empties the receive buffers before the line splitter sees them.
void ConnectCore::watchCarrier(const QByteArray &data)
{
    static const QByteArray kNoCarrier = "NO CARRIER";
    // Outside a data connection no tail is kept, so text from command mode cannot combine with
    // later data into a false match.
    if (!modem_->dataConnection()) {
        carrierTail_.clear();
        return;
    }
    carrierTail_ += data;
    if (carrierTail_.contains(kNoCarrier)) {
        modem_->carrierDropped();
        emit stateChanged();
    }
    // Keeps the last 9 bytes, one fewer than the marker. "NO CAR" at the end of one read and
    // "RIER" at the start of the next still match, while a complete old marker cannot match twice.
    carrierTail_ = carrierTail_.right(kNoCarrier.size() - 1);
}

// One completed line: CR ends a line and a LF right after it belongs to it; a LF alone is dropped. False when no
// CR came: the characters wait in the line accumulator.
bool ConnectCore::takeSerialLine(QByteArray &line)
{
    // Characters before a CR move into lineAccumulator_ as they are scanned. ComRxBuf_ loses only
    // what was consumed up to the CR, or everything when no CR came.
    qsizetype i = 0;
    const qsizetype n = ComRxBuf_.size();
    while (i < n) {
        const char c = ComRxBuf_[i++];
        if (c == '\n')
            continue;
        if (c != '\r') {
            // A line that reaches kRxCap without a CR is counted as dropped and started over.
            if (lineAccumulator_.size() >= kRxCap) {
                counters_.droppedBytes += quint64(lineAccumulator_.size());
                lineAccumulator_.clear();
            }
            lineAccumulator_ += c;
            continue;
        }
        const bool lfFollows = i < n && ComRxBuf_[i] == '\n';
        if (lfFollows)
            ++i;
        // "OK\r" at the very end of the buffer sets the flag, so a "\n" arriving first in the next
        // read is dropped instead of being seen as a lone LF.
        lfEndsLastLine_ = !lfFollows && i == n;
        ComRxBuf_.remove(0, i);
        line.swap(lineAccumulator_);
        lineAccumulator_.clear();
        return true;
    }
    ComRxBuf_.clear();
    return false;
}

// Completed lines go to their one reader: the modem in command mode and for its result codes, the pump
// otherwise; each replaces what its reader held, so an empty line empties it. The first line that is not empty
// ends the tick: the rest waits for the next one. True when such a line was handed over.
bool ConnectCore::handOverSerialLine()
{
    QByteArray line;
    while (takeSerialLine(line)) {
        // In command mode every line goes to the modem. In a data connection only the modem's
        // connection-end result codes go to it, and all other lines replace RxData_.
        if (modemType() && (!modem_->dataConnection() || !ModemCore::connectionEnd(line).isEmpty()))
            modem_->hear(line);
        else
            RxData_ = line;
        if (!line.isEmpty())
            return true;
    }
    return false;
}

// ---- Ticks --------------------------------------------------------------------------------------------------

void ConnectCore::tickIndication()
{
    SetCurrent("ConnectForm", "TimerIndicationTimer");
    // OperatorAccess is read on every tick, so the access warning follows it within kIndicationMs.
    Parol_Text_ = !OperatorAccess;
    // Once the log passes 500 lines, the first 11 are dropped: 501 lines become 490. The serial
    // number moves so the window reloads its pane.
    if (log_.size() > kLogMaxLines) {
        log_.erase(log_.begin(), log_.begin() + kLogTrimLines);
        ++logSerial_;
    }
    // Unlike the read handler, this runs without a hook and in command mode too. This is where the
    // modem's own replies reach it, one line per tick.
    if (!ComRxBuf_.isEmpty() && handOverSerialLine())
        announceRx();
    emit stateChanged();
}

void ConnectCore::tickModem()
{
    SetCurrent("ConnectForm", "TimerModem");
    // Each call is one step of the modem machines; the 100 ms pace comes from whoever calls this
    // tick.
    modem_->tick100ms();
    emit stateChanged();
}

// ---- View and log -------------------------------------------------------------------------------------------

ConnectView ConnectCore::view() const
{
    ConnectView v;
    v.typeIndex = typeIndex_;
    v.TypeConnectEdit = TypeConnectEdit_;
    v.dialNumbers = dial_.numbers;
    v.dialNumber = dial_.selected;
    // With nothing selected, the serial panels show and the socket panel hides; otherwise exactly
    // one of the two is visible.
    v.serialPanelsVisible = typeIndex_ < 0 ? true : serialType();
    v.socketPanelVisible = !v.serialPanelsVisible;
    v.Bt_InicialEnabled = modemType();
    v.localAddressEnabled = typeIndex_ == int(LinkType::Udp);
    v.localAddress = localAddress_;
    v.localName = localName_;
    const bool open = serialPort_->isOpen();
    v.portOpen = v.iLedPortOpen = v.Led_COM = open;
    v.LabelErrAddr = LabelErrAddr_;
    v.Parol_Text = Parol_Text_;
    v.UDPH_A = UDPH_A_;
    v.UDPH_B = UDPH_B_;
    v.UDPH_C = UDPH_C_;
    v.UDPH_D = UDPH_D_;
    v.UDPH_Port = UDPH_Port_;
    v.Host_D = Host_D_;
    v.Edit_Send = Edit_Send_;
    v.Edit_Res = Edit_Res_;
    v.UDP_Tx_Count = UDP_Tx_Count_;
    v.UDP_Rx_Count = UDP_Rx_Count_;
    v.ProtocolCheck = ProtocolCheck_;
    v.ProtocolCheckText = ProtocolCheckText_;
    v.ModemRXCheck = ModemRXCheck_;
    // The socket lamp lights for either socket, while Led_Connect follows linkState for the
    // selected type only.
    v.LedUDPConnect = UdpConnected_ || TcpConnected_;
    v.Led_Connect = linkUp();
    const ModemView m = modem_->view();
    v.Led_ModemError = m.ModemError;
    v.Led_Modem = m.Led_Modem;
    v.iLedRoundControl = m.iLedRoundControl;
    v.iLedRoundRING = m.TimerRING;
    v.iLedRoundCALL = m.TimerCALL;
    v.iLedRoundConnect = m.TimerConnect;
    v.Out_Proc = m.Out_Proc;
    v.Out_Step = m.Out_Step;
    // ConnectView compares member by member, and the log's contents are not part of it; logSerial_
    // carries log changes into that comparison.
    v.logSerial = logSerial_;
    return v;
}

void ConnectCore::addLog(const QString &line)
{
    log_.append(line);
    // Every change to the log bumps the serial, so the window can tell the log changed without
    // comparing its lines.
    ++logSerial_;
}

void ConnectCore::appendToLastLog(const QString &text)
{
    // With an empty log the text becomes the first line instead of being lost.
    if (log_.isEmpty())
        log_.append(text);
    else
        log_.last() += text;
    ++logSerial_;
}

void ConnectCore::clearLog()
{
    log_.clear();
    ++logSerial_;
}

} // namespace scada
