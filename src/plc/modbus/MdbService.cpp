/*
 * Owns the Modbus core and the TCP server built over it, and turns their callbacks from connection
 * threads into queued signals (log lines, error lines, connection counts, listen notes) on this
 * object's thread. Settings decide what startServer listens on and whether writes are allowed. A
 * failed listen is retried by tickPending through retryListen. Start and stop requests are folded
 * into one pending state that tickPending carries out one step per call. The map file fills the
 * list, and the list builds the core's register map; the remaining helpers format values and
 * requests for the window.
 */
#include "plc/modbus/MdbService.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Paths.h"
#include "plc/settings/PlcSettings.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostInfo>
#include <QMetaObject>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace scada {

namespace {
// Keeps only the low byte, as two upper-case hex digits: 0x1A5 gives "A5".
QString hex2(unsigned v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
// Zero-padded decimal, e.g. dec(17, 4) gives "0017"; a wider value is not cut.
QString dec(unsigned v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }
} // namespace

MdbSettings MdbSettings::fromPlcm(const scada::PlcmSettings &p)
{
    MdbSettings s;
    s.ConnectEnable = p.mdbConnectEnable;
    s.Port = p.mdbPort;
    s.Ip = p.mdbIp;
    s.PnuSdb = p.mdbMapFile;
    s.StartServer = p.mdbStartServer;
    s.CheckIndicators = p.mdbCheckIndicators;
    s.CheckWrieReg = p.mdbWriteEnabled;
    return s;
}

// server_ keeps a reference to core_, so core_ must be constructed first, which holds only while
// it is declared before server_.
MdbService::MdbService(QObject *parent) : QObject(parent), server_(core_)
{
    list_.setColumns({QStringLiteral("Канал"), QStringLiteral("Значение"), QStringLiteral("Адрес"),
                      QStringLiteral("PNU"), QStringLiteral("Зап."), QStringLiteral("Name"), QStringLiteral("Typ"),
                      QStringLiteral("Mul"), QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Norm"),
                      QStringLiteral("Par")});

    // Connection threads hand everything that touches lists, logs or windows to this object's thread.
    MdbCore::Hooks core;
    // The event is copied into the queued call, so it outlives the connection thread's stack.
    core.write = [this](const MdbWriteEvent &w) {
        QMetaObject::invokeMethod(this, [w] { journalWrite(w); }, Qt::QueuedConnection);
    };
    // postErrorLine counts on the connection thread itself, before anything is queued.
    core.error = [this](const MdbRequest &req, uint8_t code) { postErrorLine(errorLineText(req, code)); };
    core_.setHooks(std::move(core));
    MdbServer::Hooks server;
    server.frameError = [this](const QString &peer, const QString &reason) {
        postErrorLine(QStringLiteral("mdbFrame: ") + peer + QLatin1Char(' ') + reason);
    };
    server.failure = [this](const QString &peer, const QString &text) {
        QMetaObject::invokeMethod(
            this, [this, peer, text] { emit logLine(QStringLiteral("Сбой соединения %1: %2").arg(peer, text)); },
            Qt::QueuedConnection);
    };
    // ConnCount_ is a running total of connections taken since the last listen, touched only on
    // this thread; it differs from the live count, e.g. three clients in and one gone leaves 3
    // here and 2 live.
    server.connect = [this](const QString &) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                ++ConnCount_;
                emit logLine(QStringLiteral("Connection: %1 %2").arg(ConnCount_).arg(QHostInfo::localHostName()));
            },
            Qt::QueuedConnection);
    };
    // "Соединения" shows the connections open now: a client that went away is no longer counted.
    server.liveChanged = [this](int live) {
        QMetaObject::invokeMethod(this, [this, live] { emit connCountChanged(live); }, Qt::QueuedConnection);
    };
    server.evict = [this](const QString &peer) {
        QMetaObject::invokeMethod(
            this,
            [this, peer] {
                emit logLine(QStringLiteral("Лимит соединений (%1): закрыто самое давнее, %2")
                                 .arg(MdbServer::kMaxConnections)
                                 .arg(peer));
            },
            Qt::QueuedConnection);
    };
    // The server's threads read the hooks without a lock, so they are set here, before any start()
    // can run.
    server_.setHooks(std::move(server));
}

// stop() joins every server thread, so no hook can post to this object once it is being destroyed.
MdbService::~MdbService() { server_.stop(); }

// The row says every value the write put into the image, so that two writes of one second that differ anywhere are
// two rows; it names the master that wrote, not whoever is logged in here.
void MdbService::journalWrite(const MdbWriteEvent &w)
{
    // Each written value in decimal, joined as "1, 2, 3" for the row's detail field.
    QStringList values;
    values.reserve(static_cast<qsizetype>(w.Values.size()));
    for (uint16_t v : w.Values)
        values << QString::number(v);
    AddListAction(kWriteActionCode, QStringLiteral("Modbus"),
                  QStringLiteral("Запись Modbus/TCP от %1: функция %2, регистр %3 (%4 шт.) -> %5")
                      .arg(w.Peer)
                      .arg(w.Function)
                      .arg(w.FirstRegister)
                      .arg(w.Count)
                      .arg(w.FirstTarget),
                  values.join(QStringLiteral(", ")), writerName(w.Peer));
}

QString MdbService::writerName(const QString &peer)
{
    // The server listens on IPv4 only: the peer is "address:port", and the port changes with every connection.
    return QStringLiteral("Modbus/TCP ") + peer.section(QLatin1Char(':'), 0, 0);
}

// fetch_add returns the count before this line, so at most kErrorLogLimit + 1 lines are posted
// until startServer resets the counter; later lines are counted and dropped.
void MdbService::postErrorLine(const QString &text)
{
    // Counted here so that a flood of refusals cannot flood the event queue once the pane is full.
    if (errorLines_.fetch_add(1) > kErrorLogLimit)
        return;
    QMetaObject::invokeMethod(this, [this, text] { emit errorLine(text); }, Qt::QueuedConnection);
}

// Only the write flag reaches the core at once; the port is read by the next startServer.
void MdbService::applySettings(const MdbSettings &s)
{
    settings_ = s;
    core_.setWritesEnabled(s.CheckWrieReg);
}

void MdbService::setWritesEnabled(bool on)
{
    settings_.CheckWrieReg = on;
    core_.setWritesEnabled(on);
}

// A trailing slash is added for the log lines and removed again by chopped(1) for findPath, e.g.
// "/opt/prog" logs "/opt/prog/map" and searches "/opt/prog".
void MdbService::LoadMdbMap(const QString &programFolder)
{
    SetCurrent("MdbForm", "LoadMdbMap");
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    emit logLine(folder);
    emit logLine(QStringLiteral("Load: ") + folder + settings_.PnuSdb);
    if (!scada::isPlainFileName(settings_.PnuSdb)) {
        // The map lies in the program folder; a name that climbs out of it is not followed.
        emit logLine(QStringLiteral("Имя файла карты недопустимо: ") + settings_.PnuSdb);
        return;
    }
    openList(scada::findPath(folder.chopped(1), settings_.PnuSdb));
}

LvfStatus MdbService::openList(const QString &fileName)
{
    // The core's map is rebuilt from whatever the list holds after the load, and the load status
    // goes back to the caller.
    const LvfStatus st = LoadListViewLVF(list_, fileName);
    core_.setMap(BuildMdbMap(list_));
    return st;
}

void MdbService::AutoStartServer()
{
    // Both the connection switch and the auto-start switch must be on.
    if (settings_.ConnectEnable && settings_.StartServer)
        startServer();
}

bool MdbService::startServer()
{
    SetCurrent("MdbForm", "btnStartServerClick");
    if (server_.isActive())
        return true;
    retrying_ = false;
    lastListenError_.clear();
    bool ok = false;
    // Surrounding blanks are trimmed, so " 502 " gives 502; "0", "70000" or text are logged and
    // refused without a retry.
    const int port = settings_.Port.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        emit logLine(QStringLiteral("Неверный порт сервера: ") + settings_.Port);
        return false;
    }
    // Opens the whole map as the register window before each start.
    core_.setRegisterWindow(0, kMdbMapSize - 1);
    // Gives the error pane its full quota of lines again for this run.
    errorLines_ = 0;
    if (listen(static_cast<uint16_t>(port)))
        return true;
    // The port may free: the status tick tries again until the server has it.
    retrying_ = true;
    // Only a port that passed the check is retried, so retryListen can parse it again without
    // checking.
    nextTryMs_ = Clock::instance().monotonicMs() + kListenRetryMs;
    return false;
}

bool MdbService::listen(uint16_t port)
{
    QString error;
    if (!server_.start(ListenAddress_, port, &error)) {
        // A retry failing for the same reason as the last try logs nothing, so each interval does
        // not repeat the message.
        if (error != lastListenError_) {
            emit logLine(QStringLiteral("Ошибка запуска сервера: ") + error);
            sayListen(QStringLiteral("Modbus TCP сервер: порт %1 не открыт: %2; повтор каждые %3 с")
                          .arg(port)
                          .arg(error)
                          .arg(kListenRetryMs / 1000));
            lastListenError_ = error;
        }
        return false;
    }
    retrying_ = false;
    lastListenError_.clear();
    ConnCount_ = 0;
    // What the server really listens on: every interface, whatever the IP setting shows.
    emit logLine(QStringLiteral("Запуск сервера: Port:") + QString::number(server_.port()) + QStringLiteral(" IP:") +
                 server_.address());
    sayListen(QStringLiteral("Modbus TCP сервер слушает %1:%2").arg(server_.address()).arg(server_.port()));
    emit serverStateChanged(true);
    return true;
}

bool MdbService::retryListen()
{
    // Returns false while not retrying or before the next try is due.
    if (!retrying_ || Clock::instance().monotonicMs() < nextTryMs_)
        return false;
    // Rescheduled before the attempt, so a failed try waits a full kListenRetryMs.
    nextTryMs_ = Clock::instance().monotonicMs() + kListenRetryMs;
    return listen(static_cast<uint16_t>(settings_.Port.trimmed().toInt()));
}

void MdbService::sayListen(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // The last listen note is kept for readers that come after the signal.
    listenNote_ = line;
    emit listenSaid(line);
}

void MdbService::stopServer()
{
    SetCurrent("MdbForm", "btnStopServerClick");
    // Cleared before the isActive check, so a stop also ends retries for a server that never got
    // its port.
    retrying_ = false; // a stop ends the waiting for the port too
    if (!server_.isActive())
        return;
    server_.stop();
    // Every write the stopped server acknowledged has handed its journal entry to this thread; they are taken now,
    // so that a drain of the operator-action list right after the stop finds them all.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    ConnCount_ = 0;
    emit connCountChanged(0);
    emit logLine(QStringLiteral("Cервер остановлен"));
    emit serverStateChanged(false);
}

void MdbService::requestStop()
{
    // Start or StopThenStart pending becomes StopThenStart; None or Stop becomes Stop.
    pending_ = pending_ == Pending::Start || pending_ == Pending::StopThenStart ? Pending::StopThenStart : Pending::Stop;
}

void MdbService::requestStart()
{
    // Stop or StopThenStart pending becomes StopThenStart; None or Start becomes Start.
    pending_ = pending_ == Pending::Stop || pending_ == Pending::StopThenStart ? Pending::StopThenStart : Pending::Start;
}

bool MdbService::tickPending()
{
    // One action per call: StopThenStart stops now and leaves Start for the next call. The result
    // is true when an action was taken or a retried listen succeeded.
    switch (pending_) {
    case Pending::None:
        return retryListen();
    case Pending::Stop:
    case Pending::StopThenStart:
        pending_ = pending_ == Pending::StopThenStart ? Pending::Start : Pending::None;
        stopServer();
        return true;
    case Pending::Start:
        pending_ = Pending::None;
        startServer();
        return true;
    }
    return false;
}

MdbServiceView MdbService::view() const
{
    MdbServiceView v;
    v.active = server_.isActive();
    // Start is offered only while the server is idle and connections are enabled.
    v.startEnabled = !v.active && settings_.ConnectEnable;
    v.indicators = settings_.CheckIndicators;
    const MdbCounters c = core_.counters();
    v.readCount = c.reads;
    v.writeCount = c.writes;
    v.errorCount = c.errors;
    return v;
}

void MdbService::refreshLiveValues()
{
    const auto map = core_.map();
    for (int i = 0; i < list_.count(); ++i) {
        // The PNU column gives the register index; rows outside the core's window, negative or
        // unparsable are skipped.
        const int r = ParsePnu(list_.item(i).SubItems.value(MdbColPnu));
        if (r < core_.regMin() || r > core_.regMax() || r < 0)
            continue;
        const TMdbMapRec &e = (*map)[static_cast<size_t>(r)];
        if (!e.valid())
            continue;
        // The shown value is read through PLC_Rd_Addr from the entry's Plc and Wrd, not from the
        // request traffic.
        list_.setSubItem(i, MdbColValue, liveValueText(e, PLC_Rd_Addr(e.Plc, e.Wrd)));
    }
}

void MdbService::tub()
{
    // The ramp 0, 1, …, 1000 is written through WriteImageWords twice, with first argument 0 and
    // then 1.
    std::vector<uint16_t> words(1001);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(i);
    WriteImageWords(0, 0, 1001, words.data());
    WriteImageWords(1, 0, 1001, words.data());
}

QString MdbService::liveValueText(const TMdbMapRec &e, uint16_t value)
{
    // Bit 255 marks a whole word; otherwise one bit is shown, e.g. value 0x0105 with Bit 2 gives
    // (0x105 >> 2) & 1 = 1, "ON".
    if (e.Bit != 255)
        return (value >> e.Bit) & 1 ? QStringLiteral("ON") : QStringLiteral("off");
    // The hex part is upper-cased before the decimal is filled in: 261 gives "0105 (261)".
    return QStringLiteral("%1 (%2)").arg(value, 4, 16, QLatin1Char('0')).toUpper().arg(value);
}

QString MdbService::rdEditDataText(const std::vector<uint16_t> &values)
{
    QString t;
    t.reserve(static_cast<qsizetype>(values.size()) * 5);
    // Four hex digits and a space per word: {10, 255} gives "000A 00FF ".
    for (uint16_t v : values)
        t += QStringLiteral("%1 ").arg(v, 4, 16, QLatin1Char('0')).toUpper();
    return t;
}

QString MdbService::wrEditDataText(const MdbRequest &req)
{
    // A byte past the PDU's end shows as "00".
    auto byte = [&](int i) { return hex2(i < req.Pdu.size() ? static_cast<uint8_t>(req.Pdu[i]) : 0u); };
    // PDU bytes 1–2, 3–4 and 5 as dotted groups, then bytes 6 to 24 with spaces: a PDU 10 00 05 00
    // 02 04 … starts "0005.0002.04.".
    QString t = byte(1) + byte(2) + QLatin1Char('.') + byte(3) + byte(4) + QLatin1Char('.') + byte(5) + QLatin1Char('.');
    for (int i = 6; i < 6 + 19; ++i)
        t += byte(i) + QLatin1Char(' ');
    return t + QStringLiteral("..");
}

QString MdbService::errorLineText(const MdbRequest &req, uint8_t code)
{
    // Function in hex, the code as two decimal digits, the header fields zero-padded: function 3,
    // code 2, transaction 17 gives "FunctionCode(03) ErrorCode(02) HeaderTransactionID(0017)…".
    return QStringLiteral("mdbError: FunctionCode(") + hex2(req.function()) + QStringLiteral(") ErrorCode(")
           + dec(code, 2) + QStringLiteral(") HeaderTransactionID(") + dec(req.TransactionId, 4)
           + QStringLiteral(") HeaderProtocolID(") + dec(req.ProtocolId, 4) + QStringLiteral(") HeaderRecLength(")
           + dec(req.Length, 4) + QStringLiteral(") HeaderRecLength(") + dec(req.UnitId, 2) + QStringLiteral(") ");
}

} // namespace scada
