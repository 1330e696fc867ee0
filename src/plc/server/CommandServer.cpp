#include "plc/server/CommandServer.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "plc/server/ClientList.h"
#include "plc/server/GuiCall.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "plc/settings/PlcSettings.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace scada {

namespace {

QString ipv4Text(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v).toString() : a.toString();
}

QString clientEntry(const QString &ip) { return QStringLiteral("клиент: ") + ip; }

} // namespace

class CommandServer::Listener : public QTcpServer {
public:
    explicit Listener(CommandServer &s) : server_(s) {}

protected:
    void incomingConnection(qintptr descriptor) override { server_.accept(descriptor); }

private:
    CommandServer &server_;
};

// One client, served on a thread of its own. The thread owns its socket; the GUI thread only raises the stop
// flag, puts lines into the outbox and joins.
class CommandServer::Connection {
public:
    Connection(CommandServer &server, qintptr descriptor) : server_(server), descriptor_(descriptor) {}
    ~Connection()
    {
        requestStop();
        join();
    }

    void start() { thread_ = std::thread([this] { run(); }); }
    void requestStop() { stop_.store(true); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool finished() const { return finished_.load(); }
    bool enqueue(const QByteArray &line)
    {
        std::lock_guard lock(outboxMutex_);
        if (finished())
            return false;
        outbox_.append(line);
        return true;
    }

private:
    void run();
    void serve(QTcpSocket &socket);
    bool send(QTcpSocket &socket, const QByteArray &line);
    bool sendOutbox(QTcpSocket &socket);
    bool handle(QTcpSocket &socket, const QByteArray &line);
    // False when the connection is to end.
    bool takeInput(QTcpSocket &socket, const QByteArray &chunk);

    CommandServer &server_;
    const qintptr descriptor_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::mutex outboxMutex_;
    QByteArrayList outbox_;
    QByteArray pending_;    // received text not yet ended by a line feed
    bool discarding_ = false; // skipping the rest of an over-long line
    TranslatorCaller caller_;
};

void CommandServer::Connection::run()
{
    // Below the GUI thread: however many clients are busy, the engine's 10 ms tick comes first.
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice + kConnectionNiceIncrement);
    QString entry;
    {
        QTcpSocket socket;
        if (socket.setSocketDescriptor(descriptor_)) {
            const QString ip = ipv4Text(socket.peerAddress());
            entry = clientEntry(ip);
            caller_.kind = TranslatorCaller::Kind::Socket;
            caller_.peer = ip + QLatin1Char(':') + QString::number(socket.peerPort());
            caller_.gui = server_.gui_.get();
            CommandServer *srv = &server_;
            server_.gui_->post([srv, entry] { srv->clientConnected(entry); });
            try {
                serve(socket);
            } catch (...) {
                server_.reportFailure(DescribeCurrentException());
            }
            socket.abort();
        }
    }
    {
        std::lock_guard lock(outboxMutex_);
        finished_.store(true);
    }
    server_.live_.fetch_sub(1);
    CommandServer *srv = &server_;
    server_.gui_->post([srv, entry] {
        if (!entry.isEmpty())
            srv->clientDisconnected(entry);
        srv->reapFinished();
    });
}

void CommandServer::Connection::serve(QTcpSocket &socket)
{
    if (!send(socket, toCp1251(QStringLiteral("TCP сервер"))))
        return;
    while (!stop_.load()) {
        if (!sendOutbox(socket))
            return;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kConnectionPollMs)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return;
            continue;
        }
        if (!takeInput(socket, socket.readAll()))
            return;
    }
}

bool CommandServer::Connection::takeInput(QTcpSocket &socket, const QByteArray &chunk)
{
    pending_ += chunk;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = pending_.indexOf('\n', start);
        if (lf < 0)
            break;
        QByteArray line = pending_.mid(start, lf - start);
        start = lf + 1;
        if (discarding_) {
            discarding_ = false;
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > kMaxRequestLine) {
            if (!send(socket, kLineTooLongReply))
                return false;
            continue;
        }
        if (!handle(socket, line))
            return false;
        if (stop_.load())
            return false;
    }
    pending_.remove(0, start);
    if (discarding_) {
        pending_.clear();
    } else if (pending_.size() > kMaxRequestLine + 1) {
        pending_.clear();
        discarding_ = true;
        return send(socket, kLineTooLongReply);
    }
    return true;
}

bool CommandServer::Connection::handle(QTcpSocket &socket, const QByteArray &line)
{
    ServerLog &log = server_.translator_.log();
    if (line == "QUIT") {
        send(socket, "Disconnect");
        log.add(QStringLiteral("QUIT"));
        return false;
    }
    QByteArray reply;
    try {
        reply = server_.translator_.translate(line, caller_);
    } catch (...) {
        // A request that fails this way ends its own connection only.
        server_.reportFailure(DescribeCurrentException());
        return false;
    }
    if (stop_.load())
        return false; // dropped with the connection
    if (log.enabled())
        log.add("Out: " + reply);
    return send(socket, reply);
}

bool CommandServer::Connection::send(QTcpSocket &socket, const QByteArray &line)
{
    socket.write(line + "\r\n");
    socket.flush();
    if (socket.bytesToWrite() <= kMaxUnsentBytes)
        return socket.state() == QAbstractSocket::ConnectedState;
    // The client is not taking its replies: wait for it a while, then let it go.
    QDeadlineTimer deadline(server_.stalledClientMs_);
    while (socket.bytesToWrite() > kMaxUnsentBytes) {
        if (stop_.load() || deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.waitForBytesWritten(kConnectionPollMs);
    }
    return true;
}

bool CommandServer::Connection::sendOutbox(QTcpSocket &socket)
{
    QByteArrayList lines;
    {
        std::lock_guard lock(outboxMutex_);
        lines.swap(outbox_);
    }
    for (const QByteArray &l : lines)
        if (!send(socket, l))
            return false;
    return true;
}

CommandServer::CommandServer(Translator &translator, QObject *parent)
    : QObject(parent), translator_(translator), gui_(std::make_unique<GuiCall>(this)),
      listener_(std::make_unique<Listener>(*this))
{
    status_ = QStringLiteral("Сервер остановлен");
}

CommandServer::~CommandServer()
{
    listener_->close();
    for (auto &c : connections_)
        c->requestStop();
    gui_->close();
    connections_.clear(); // joins
}

void CommandServer::applySettings(const PlcmSettings &s)
{
    connectEnabled_ = s.tcpConnectEnable;
    portText_ = s.tcpPort;
    address_ = s.tcpIp;
    setMaxConnections(s.tcpMaxConnections);
    if (s.clientsRead)
        translator_.clients().setEntries(s.clients);
}

bool CommandServer::isActive() const { return listener_->isListening(); }

quint16 CommandServer::listeningPort() const { return listener_->isListening() ? listener_->serverPort() : 0; }

void CommandServer::setStatus(const QString &s)
{
    if (status_ == s)
        return;
    status_ = s;
    emit statusChanged();
}

void CommandServer::addProcess(const QString &line)
{
    processes_.append(line);
    emit processesChanged();
}

void CommandServer::clearProcesses()
{
    processes_.clear();
    emit processesChanged();
}

bool CommandServer::ServerStop()
{
    listener_->close();
    for (auto &c : connections_)
        c->requestStop();
    gui_->close(); // a connection waiting for this thread gives up its request, after it sees its stop flag
    for (auto &c : connections_)
        c->join();
    connections_.clear();
    last_ = nullptr;
    gui_->open();
    const bool stopped = !listener_->isListening();
    serverOpOK_ = stopped;
    if (stopped) {
        setStatus(QStringLiteral("Сервер остановлен"));
        addProcess(QStringLiteral("Сервер остановлен"));
    } else {
        setStatus(QStringLiteral("Сервер занят"));
        addProcess(QStringLiteral("Сервер не может быть остановлен"));
    }
    return stopped;
}

bool CommandServer::ServerStart()
{
    if (!ServerStop()) {
        serverErrors_.append(QStringLiteral("Авария сервера при остановке"));
        return false;
    }
    auto fail = [this](const QString &error) {
        addProcess(QStringLiteral("Сервер не может быть запущен"));
        serverErrors_.append(error);
        serverOpOK_ = false;
        setStatus(QStringLiteral("Сервер остановлен"));
        return false;
    };
    const QString note = QStringLiteral("Сервер связан с IP - ") + address_ + QStringLiteral(" порт - ") + portText_;
    bool isNumber = false;
    const int port = portText_.trimmed().toInt(&isNumber);
    if (!isNumber || port < 0 || port > 65535)
        return fail(QStringLiteral("Неверный номер порта: ") + portText_);
    if (port == 0)
        return fail(QStringLiteral("Порт 0 не допускается: задайте порт сервера"));
    QHostAddress host;
    if (!host.setAddress(address_.trimmed()))
        return fail(QStringLiteral("Неверный адрес: ") + address_);
    if (!listener_->listen(host, static_cast<quint16>(port)))
        return fail(listener_->errorString());
    serverOpOK_ = true;
    addProcess(note);
    addProcess(QStringLiteral("Сервер активен"));
    setStatus(QStringLiteral("Сервер запущен"));
    return true;
}

void CommandServer::btnStartServerClick()
{
    if (!connectEnabled_)
        return;
    serverErrors_.clear();
    if (ServerStart()) {
        addProcess(QStringLiteral("Сервер установлен без ошибок."));
        return;
    }
    QString text = QStringLiteral("Ошибка запуска сервера");
    for (const QString &e : serverErrors_)
        text += e + QStringLiteral("\r\n");
    addProcess(text);
}

void CommandServer::btnStopServerClick()
{
    serverErrors_.clear();
    if (!serverOpOK_) {
        addProcess(QStringLiteral("Сервер занят, остановка невозможна!"));
        return;
    }
    if (!ServerStop())
        addProcess(QStringLiteral("Аварийная остановка сервера ") + serverErrors_.join(QStringLiteral("\r\n")));
}

void CommandServer::autoStart()
{
    if (connectEnabled_)
        ServerStart();
}

void CommandServer::accept(qintptr descriptor)
{
    reapFinished();
    if (live_.load() >= maxConnections_) {
        QTcpSocket refused;
        if (refused.setSocketDescriptor(descriptor)) {
            addProcess(QStringLiteral("отказ клиенту: ") + ipv4Text(refused.peerAddress()) +
                       QStringLiteral(" (соединений: ") + QString::number(maxConnections_) + QLatin1Char(')'));
            refused.write("ERR_BUSY\r\n");
            refused.flush();
            refused.abort();
        }
        return;
    }
    live_.fetch_add(1);
    auto c = std::make_unique<Connection>(*this, descriptor);
    last_ = c.get();
    c->start();
    connections_.push_back(std::move(c));
}

void CommandServer::clientConnected(const QString &entry)
{
    if (!processes_.contains(entry))
        addProcess(entry);
}

void CommandServer::clientDisconnected(const QString &entry)
{
    const qsizetype i = processes_.lastIndexOf(entry);
    if (i < 0)
        return;
    processes_.removeAt(i);
    emit processesChanged();
}

void CommandServer::reapFinished()
{
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->finished()) {
            (*it)->join();
            if (last_ == it->get())
                last_ = nullptr;
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

QByteArray CommandServer::testRequest(const QString &text)
{
    const QByteArray reply = translator_.translate(toCp1251(text));
    translator_.log().add("Res: " + reply);
    return reply;
}

void CommandServer::reportFailure(const ExceptionText &e)
{
    translator_.log().add(QStringLiteral("Err: ") + e.className + QStringLiteral(" : ") + e.message);
    ReportException(QString::fromLatin1(metaObject()->className()), e);
}

int CommandServer::waitingForGui() const { return gui_->waitingCount(); }

bool CommandServer::sendToLastClient(const QByteArray &line)
{
    return last_ && !last_->finished() && last_->enqueue(line);
}

} // namespace scada
