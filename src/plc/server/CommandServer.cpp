#include "plc/server/CommandServer.h"

#include "plc/server/CommandConnection.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "plc/server/GuiCall.h"
#include "plc/server/Translator.h"
#include "plc/settings/PlcSettings.h"

#include <QHostAddress>
#include <QTcpServer>
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace scada {

namespace {

// How long the acceptor waits before it tries again after accept() failed for want of resources.
constexpr int kAcceptRetryMs = 100;

} // namespace

// Binds and listens (and gives the texts of its errors); the acceptor thread takes the connections, so that
// starting a client's thread never holds up the GUI thread.
class CommandServer::Listener : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override { ::close(static_cast<int>(descriptor)); }
};

CommandServer::CommandServer(Translator &translator, QObject *parent)
    : QObject(parent), translator_(translator), gui_(std::make_unique<GuiCall>(this)),
      listener_(std::make_unique<Listener>()), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    status_ = QStringLiteral("Сервер остановлен");
}

CommandServer::~CommandServer()
{
    stopAcceptor();
    listener_->close();
    std::vector<std::unique_ptr<Connection>> all = takeConnections(true);
    for (auto &c : all)
        c->requestStop();
    gui_->close();
    all.clear(); // joins
}

std::vector<std::unique_ptr<CommandServer::Connection>> CommandServer::takeConnections(bool all)
{
    std::vector<std::unique_ptr<Connection>> taken;
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (all || (*it)->finished()) {
            if (last_ == it->get())
                last_ = nullptr;
            taken.push_back(std::move(*it));
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void CommandServer::startAcceptor()
{
    acceptorStop_.store(false);
    const int listenFd = static_cast<int>(listener_->socketDescriptor());
    acceptor_ = std::thread([this, listenFd] { acceptLoop(listenFd); });
}

void CommandServer::stopAcceptor()
{
    if (!acceptor_.joinable())
        return;
    acceptorStop_.store(true);
    wakeAcceptor();
    acceptor_.join();
}

void CommandServer::wakeAcceptor()
{
    const uint64_t one = 1;
    (void)!::write(wakeFd_.get(), &one, sizeof one);
}

void CommandServer::acceptLoop(int listenFd)
{
    while (!acceptorStop_.load()) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (acceptorStop_.load())
            return;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            (void)!::read(wakeFd_.get(), &count, sizeof count);
            // Joined here: a connection thread ends at a lower priority, and the GUI thread never waits for it.
            takeConnections(false).clear();
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            try {
                accept(fd);
            } catch (...) {
                reportFailure(DescribeCurrentException());
            }
        } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            ::poll(&fds[1], 1, kAcceptRetryMs);
        }
    }
}

void CommandServer::applySettings(const PlcmSettings &s)
{
    connectEnabled_ = s.tcpConnectEnable;
    portText_ = s.tcpPort;
    address_ = s.tcpIp;
    setMaxConnections(s.tcpMaxConnections);
    setIdleTimeoutMs(s.tcpIdleSeconds * 1000);
    if (s.clientsRead)
        translator_.setClients(s.clients);
    emit settingsChanged();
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
    retrying_ = false;
    lastListenError_.clear();
    stopAcceptor();
    listener_->close();
    std::vector<std::unique_ptr<Connection>> all = takeConnections(true);
    for (auto &c : all)
        c->requestStop();
    gui_->close(); // a connection waiting for this thread gives up its request, after it sees its stop flag
    all.clear(); // joins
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
    bool isNumber = false;
    const int port = portText_.trimmed().toInt(&isNumber);
    if (!isNumber || port < 0 || port > 65535)
        return fail(QStringLiteral("Неверный номер порта: ") + portText_);
    if (port == 0)
        return fail(QStringLiteral("Порт 0 не допускается: задайте порт сервера"));
    QHostAddress host;
    if (!host.setAddress(address_.trimmed()))
        return fail(QStringLiteral("Неверный адрес: ") + address_);
    QString error;
    if (!listen(&error)) {
        // The port may free: the status tick tries again until the server has it.
        retrying_ = true;
        nextTryMs_ = Clock::instance().monotonicMs() + kListenRetryMs;
        sayListen(QStringLiteral("TCP сервер: порт %1 (%2) не открыт: %3; повтор каждые %4 с")
                      .arg(port)
                      .arg(address_.trimmed(), error)
                      .arg(kListenRetryMs / 1000));
        lastListenError_ = error;
        return fail(error);
    }
    listening(QStringLiteral("Сервер связан с IP - ") + address_ + QStringLiteral(" порт - ") + portText_);
    sayListen(QStringLiteral("TCP сервер слушает %1:%2").arg(address_.trimmed()).arg(port));
    return true;
}

bool CommandServer::listen(QString *error)
{
    QHostAddress host;
    host.setAddress(address_.trimmed());
    if (listener_->listen(host, static_cast<quint16>(portText_.trimmed().toInt())))
        return true;
    *error = listener_->errorString();
    return false;
}

void CommandServer::listening(const QString &note)
{
    listener_->pauseAccepting();
    startAcceptor();
    serverOpOK_ = true;
    addProcess(note);
    addProcess(QStringLiteral("Сервер активен"));
    setStatus(QStringLiteral("Сервер запущен"));
}

void CommandServer::tickListen()
{
    if (!retrying_ || Clock::instance().monotonicMs() < nextTryMs_)
        return;
    QString error;
    if (!listen(&error)) {
        nextTryMs_ = Clock::instance().monotonicMs() + kListenRetryMs;
        if (error != lastListenError_) {
            sayListen(QStringLiteral("TCP сервер: порт %1 (%2) не открыт: %3").arg(portText_.trimmed(), address_.trimmed(), error));
            lastListenError_ = error;
        }
        return;
    }
    retrying_ = false;
    lastListenError_.clear();
    const QString note = QStringLiteral("Сервер связан с IP - ") + address_ + QStringLiteral(" порт - ") + portText_;
    listening(note);
    sayListen(QStringLiteral("TCP сервер слушает %1:%2").arg(address_.trimmed(), portText_.trimmed()));
}

void CommandServer::sayListen(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    emit listenNote(line);
}

void CommandServer::startAndReport()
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

void CommandServer::stopAndReport()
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

// On the acceptor thread.
void CommandServer::accept(int descriptor)
{
    UniqueFd fd(descriptor);
    auto c = std::make_unique<Connection>(*this, fd.release());
    Connection *raw = c.get();
    {
        std::lock_guard lock(connectionsMutex_);
        const int limit = maxConnections_.load();
        if (live_.load() >= limit && !evictOneLocked(limit)) {
            refuseLocked(*c, limit);
            return; // closed with c
        }
        live_.fetch_add(1);
        last_ = raw;
        connections_.push_back(std::move(c));
    }
    raw->start();
}

// Clients that are answered are served; a connection that sits idle, dribbles a line it never ends, or sends
// lines that are not requests of a listed client makes room. Those that have never had an answer go first: those
// that have said something else before those that have said nothing yet (a client that has just connected may be
// about to ask), the earliest opened first; then the one answered longest ago.
bool CommandServer::evictOneLocked(int limit)
{
    enum Rank { SaidOnlyUnlisted, SaidNothing, Answered };
    struct Candidate {
        Rank rank;
        int64_t since;
        Connection *c;
    };
    std::vector<Candidate> order;
    order.reserve(connections_.size());
    for (const auto &c : connections_) {
        if (!c->counted() || c->finished())
            continue;
        const int64_t t = c->lastAnsweredMs();
        if (t >= 0) {
            order.push_back({Answered, t, c.get()});
            continue;
        }
        // A line not answered yet counts as said: it may be junk waiting, or a request, never to be cut.
        using Waiting = Connection::Waiting;
        const Waiting w = c->saidUnlisted() ? Waiting::Unlisted : c->waiting(peekBuffer_);
        if (w != Waiting::AdmittedRequest)
            order.push_back({w == Waiting::Unlisted ? SaidOnlyUnlisted : SaidNothing, c->openedMs(), c.get()});
    }
    std::sort(order.begin(), order.end(), [](const Candidate &a, const Candidate &b) {
        return std::tie(a.rank, a.since) < std::tie(b.rank, b.since);
    });
    for (const Candidate &o : order) {
        if (!o.c->stopUnlessAnswering(peekBuffer_))
            continue; // a request is being answered: never cut
        if (!o.c->uncount())
            return true; // it ended by itself meanwhile: room all the same
        live_.fetch_sub(1);
        noteLocked(QStringLiteral("Evict: "), QStringLiteral("клиент вытеснен"), *o.c, limit);
        return true;
    }
    return false;
}

// Every connection is answering a request: the newcomer is turned away, so that the limit holds.
void CommandServer::refuseLocked(Connection &newcomer, int limit)
{
    noteLocked(QStringLiteral("Refuse: "), QStringLiteral("клиент отклонен"), newcomer, limit);
}

void CommandServer::noteLocked(const QString &logWord, const QString &what, Connection &c, int limit)
{
    translator_.log(logWord + c.peer());
    // One entry per address, like the connected clients: a client that keeps coming back cannot grow the list.
    const QString entry = what + QStringLiteral(" (соединений: ") + QString::number(limit) + QStringLiteral("): ") +
                          c.ip();
    CommandServer *srv = this;
    gui_->post([srv, entry] {
        if (!srv->processes_.contains(entry))
            srv->addProcess(entry);
    });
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

QByteArray CommandServer::testRequest(const QString &text)
{
    const QByteArray reply = translator_.translate(toCp1251(text));
    translator_.log("Res: " + reply);
    return reply;
}

void CommandServer::reportFailure(const ExceptionText &e)
{
    translator_.log(QStringLiteral("Err: ") + e.className + QStringLiteral(" : ") + e.message);
    ReportException(QString::fromLatin1(metaObject()->className()), e);
}

int CommandServer::waitingForGui() const { return gui_->waitingCount(); }

bool CommandServer::sendToLastClient(const QByteArray &line)
{
    std::lock_guard lock(connectionsMutex_);
    return last_ && !last_->finished() && last_->enqueue(line);
}

} // namespace scada
