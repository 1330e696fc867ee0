#include "monitor/mail/MailSender.h"

#include "platform/Diagnostics.h"

#include <QFile>
#include <QMetaObject>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace scada {

namespace {

const QString kSenderClass = QStringLiteral("scada::MailSender");
// What libcurl keeps as the last reply while the message's text goes: the answer to DATA.
constexpr long kSmtpStartInput = 354;
// libcurl's own limits lie this far beyond the transfer's: they must never be the ones that end it.
constexpr int kCurlLimitMarginS = 60;
// An SMTP reply line is 512 characters at most (RFC 5321 4.5.3.1.5); a longer one is kept cut short.
constexpr qsizetype kReplyLineMax = 512;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isRefusalEnd(const QByteArray &line)
{
    // "4yz text" or "5yz text": the last line of a transient or permanent refusal ("5yz-" lines go before it).
    return line.size() >= 3 && (line[0] == '4' || line[0] == '5') && std::isdigit(static_cast<uchar>(line[1]))
           && std::isdigit(static_cast<uchar>(line[2])) && (line.size() == 3 || line[3] == ' ');
}

QByteArray urlOf(const MailJob &j)
{
    const QString host = j.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + j.host + QLatin1Char(']') : j.host;
    return (j.tls ? "smtps://" : "smtp://") + host.toLatin1() + ':' + QByteArray::number(j.port);
}

struct SList {
    curl_slist *list = nullptr;
    ~SList() { curl_slist_free_all(list); }
};

// The transfer's bounds are its own (SmtpTransfer::progress). libcurl's limits stay beyond them: a reply that comes
// after one of those has run out still fails the transfer, however well it went.
void setLimits(CURL *h, const MailJob &j)
{
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(j.connectTimeoutMs));
    const long longest = std::max(j.transferLimitMs, j.finalReplyMs) / 1000 + kCurlLimitMarginS;
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, longest);
}

// Why a transfer failed, in the operator's words, from the kind of the failure: libcurl's own texts are English
// and name its internals ("Couldn't connect to server").
QString reasonOf(CURLcode rc, const MailJob &j)
{
    const QString server = QStringLiteral("%1:%2").arg(j.host).arg(j.port);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("почтовый сервер %1 не найден: имя не известно сети").arg(j.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("почтовый сервер %1 не принимает соединение: он не запущен, или порт закрыт").arg(server);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("почтовый сервер %1 не ответил вовремя").arg(server);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("сертификат почтового сервера %1 не прошел проверку: он выдан не этому серверу или "
                              "не заверен известным центром сертификации")
            .arg(server);
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("файл центра сертификации %1 не читается").arg(j.caFile);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("защищенное соединение с почтовым сервером %1 не установлено").arg(server);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("почтовый сервер %1 не принял логин и пароль").arg(server);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("соединение с почтовым сервером %1 прервано").arg(server);
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("почтовый сервер %1 ответил не по протоколу SMTP").arg(server);
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("не хватило памяти");
    default:
        return QStringLiteral("ошибка связи с почтовым сервером %1 (код libcurl %2)").arg(server).arg(int(rc));
    }
}

// Reports the exception being handled on the worker; call only inside a catch block. A report needs memory for
// its text and its way to the exception line; where even that fails, a fixed line, which needs none, goes to the
// standard error.
void reportOnWorker(const char *lastResort) noexcept
{
    try {
        ReportCurrentException(kSenderClass);
    } catch (...) {
        std::fputs(lastResort, stderr);
    }
}

} // namespace

// One transfer, shared by its owner and its worker thread. What only the worker touches is its own; what both
// touch is under the mutex (and the abort flag, which libcurl's callbacks read on every call).
class SmtpTransfer {
public:
    SmtpTransfer(MailJob job, MailSender *owner) : job_(std::move(job)), owner_(owner) {}

    // The worker thread. Nothing may escape it: an exception leaving a std::thread ends the program.
    void run() noexcept;

    // The owner's calls. release: the owner goes; what the worker still posts is dropped.
    void release();
    // Ends the transfer unless its last byte has been handed over (false then).
    bool abortBeforeEnd();
    // Ends the transfer whatever its phase.
    void stop();
    bool sentWhole();
    // True once the worker has ended within `ms`.
    bool waitEnded(int ms);
    // How it ended, once waitEnded() said so.
    MailOutcome outcome();

private:
    // libcurl's callbacks, each handed the transfer.
    static int onProgress(void *p, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t onRead(char *buffer, size_t size, size_t count, void *p);
    static size_t onReplyLine(char *buffer, size_t size, size_t count, void *p);
    static curl_socket_t onOpenSocket(void *p, curlsocktype, curl_sockaddr *address);
    static int onCloseSocket(void *p, curl_socket_t s);
    static CURLcode onSslContext(CURL *, void *sslctx, void *p);

    int progress();
    size_t read(char *buffer, size_t n);
    size_t replyLine(const char *buffer, size_t n);
    curl_socket_t openSocket(const curl_sockaddr &address);
    CURLcode loadAuthority(void *sslctx);

    // The body of a libcurl callback. An exception must not unwind through libcurl's C frames: it is kept for the
    // report, and the callback answers `onFault`, which makes libcurl end the transfer.
    template <typename R, typename F>
    R guardedCallback(R onFault, F body) noexcept
    {
        try {
            return body();
        } catch (...) {
            keepFault();
            return onFault;
        }
    }
    // Called inside a catch block of a callback.
    void keepFault() noexcept;

    // Runs fn(owner) on the owner's thread while the owner lives; an event still queued when it goes is dropped
    // with it.
    template <typename F>
    void post(F fn)
    {
        std::lock_guard lock(mutex_);
        if (owner_)
            QMetaObject::invokeMethod(owner_, [o = owner_, fn = std::move(fn)] { fn(o); }, Qt::QueuedConnection);
    }
    void postStatus(const QString &text);
    void noteConnected();
    // Wakes libcurl from whatever wait it is in: the next read or write on the socket fails at once. Under the
    // mutex.
    void shutDownSocketsLocked();
    void markEnded(MailOutcome how);

    void transfer(MailOutcome &outcome, QString &error);
    CURLcode perform();
    bool endedHere(CURLcode rc) const;
    MailOutcome outcomeOf(CURLcode rc, long lastReply);
    QString refusalText(long lastReply, CURLcode rc) const;
    QString errorOf(CURLcode rc, MailOutcome outcome, long lastReply);

    const MailJob job_;
    std::atomic<bool> abort_{false};
    // The worker's own: the handle, what it has told the owner, and the first exception a callback caught.
    CURL *handle_ = nullptr;
    bool connectedSeen_ = false;
    qsizetype sent_ = 0;
    int64_t startedMs_ = 0;
    int64_t finalReplyMs_ = -1; // when the reply to the message's end was first seen
    bool timedOut_ = false;     // the transfer limit ran out before the message's end
    std::optional<ExceptionText> fault_;
    bool faultUndescribed_ = false;
    QByteArray replyPart_;  // a reply line not ended yet
    QByteArray refusal_;    // the last line that ended a 4yz or 5yz reply

    // Shared with the owner's thread.
    std::mutex mutex_;
    std::condition_variable endedChanged_;
    MailSender *owner_ = nullptr;        // none once the owner has gone
    std::vector<curl_socket_t> sockets_; // open now; closed only under the mutex, so a stop never hits a reused one
    bool messageSent_ = false;  // the last byte handed over: from then on no abort but stop()'s
    int64_t messageSentMs_ = 0;
    bool ended_ = false;
    MailOutcome outcome_ = MailOutcome::Failed; // once ended
};

void SmtpTransfer::release()
{
    std::lock_guard lock(mutex_);
    owner_ = nullptr;
}

void SmtpTransfer::shutDownSocketsLocked()
{
    abort_ = true;
    for (const curl_socket_t s : sockets_)
        ::shutdown(s, SHUT_RDWR);
}

bool SmtpTransfer::abortBeforeEnd()
{
    std::lock_guard lock(mutex_);
    if (messageSent_)
        return false;
    shutDownSocketsLocked();
    return true;
}

void SmtpTransfer::stop()
{
    std::lock_guard lock(mutex_);
    shutDownSocketsLocked();
}

bool SmtpTransfer::sentWhole()
{
    std::lock_guard lock(mutex_);
    return messageSent_;
}

void SmtpTransfer::markEnded(MailOutcome how)
{
    {
        std::lock_guard lock(mutex_);
        outcome_ = how;
        ended_ = true;
    }
    endedChanged_.notify_all();
}

bool SmtpTransfer::waitEnded(int ms)
{
    std::unique_lock lock(mutex_);
    return endedChanged_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended_; });
}

MailOutcome SmtpTransfer::outcome()
{
    std::lock_guard lock(mutex_);
    return outcome_;
}

void SmtpTransfer::keepFault() noexcept
{
    abort_ = true;
    if (fault_ || faultUndescribed_)
        return;
    try {
        fault_ = DescribeCurrentException();
    } catch (...) {
        faultUndescribed_ = true;
    }
}

void SmtpTransfer::postStatus(const QString &text)
{
    post([text](MailSender *o) { emit o->status(text); });
}

void SmtpTransfer::noteConnected()
{
    if (connectedSeen_)
        return;
    connectedSeen_ = true;
    postStatus(QStringLiteral("Соединение установлено."));
    post([](MailSender *o) { emit o->connected(); });
}

int SmtpTransfer::onProgress(void *p, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto &t = *static_cast<SmtpTransfer *>(p);
    return t.guardedCallback(1, [&] { return t.progress(); });
}

// Called while the transfer runs, about once a second while it waits on the server, also during the wait for the
// reply to the message's end: the transfer's own bounds are kept here.
int SmtpTransfer::progress()
{
    if (abort_.load())
        return 1;
    curl_off_t us = 0;
    const CURLINFO when = job_.tls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T;
    if (curl_easy_getinfo(handle_, when, &us) == CURLE_OK && us > 0)
        noteConnected();
    const int64_t now = steadyMs();
    int64_t sentMs = -1;
    {
        std::lock_guard lock(mutex_);
        if (messageSent_)
            sentMs = messageSentMs_;
    }
    if (sentMs < 0) {
        timedOut_ = job_.transferLimitMs > 0 && now - startedMs_ > job_.transferLimitMs;
        return timedOut_ ? 1 : 0;
    }
    long code = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    if (code == kSmtpStartInput)
        return now - sentMs > job_.finalReplyMs ? 1 : 0;
    // The reply is in; what follows is only the goodbye.
    if (finalReplyMs_ < 0)
        finalReplyMs_ = now;
    return now - finalReplyMs_ > kSmtpQuitWaitMs ? 1 : 0;
}

size_t SmtpTransfer::onRead(char *buffer, size_t size, size_t count, void *p)
{
    auto &t = *static_cast<SmtpTransfer *>(p);
    return t.guardedCallback(size_t(CURL_READFUNC_ABORT), [&] { return t.read(buffer, size * count); });
}

size_t SmtpTransfer::read(char *buffer, size_t room)
{
    if (sent_ == 0) {
        noteConnected();
        postStatus(QStringLiteral("Передача сообщения..."));
    }
    std::unique_lock lock(mutex_);
    if (abort_.load())
        return CURL_READFUNC_ABORT;
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(room), job_.message.size() - sent_);
    std::memcpy(buffer, job_.message.constData() + sent_, static_cast<size_t>(n));
    sent_ += n;
    // libcurl knows the size and asks no more once it has it all: the last piece is the message's end.
    if (sent_ == job_.message.size() && !messageSent_) {
        messageSent_ = true;
        messageSentMs_ = steadyMs();
        lock.unlock();
        post([](MailSender *o) { emit o->messageSent(); });
    }
    return static_cast<size_t>(n);
}

// libcurl hands every line the server sends to the header callback; the client's own lines never pass here.
size_t SmtpTransfer::onReplyLine(char *buffer, size_t size, size_t count, void *p)
{
    auto &t = *static_cast<SmtpTransfer *>(p);
    return t.guardedCallback(size_t(0), [&] { return t.replyLine(buffer, size * count); });
}

size_t SmtpTransfer::replyLine(const char *buffer, size_t n)
{
    const qsizetype room = kReplyLineMax - replyPart_.size();
    if (room > 0)
        replyPart_.append(buffer, std::min(static_cast<qsizetype>(n), room));
    if (n == 0 || buffer[n - 1] != '\n')
        return n;
    const QByteArray line = replyPart_.trimmed();
    replyPart_.clear();
    if (isRefusalEnd(line))
        refusal_ = line;
    return n;
}

curl_socket_t SmtpTransfer::onOpenSocket(void *p, curlsocktype, curl_sockaddr *address)
{
    auto &t = *static_cast<SmtpTransfer *>(p);
    return t.guardedCallback(CURL_SOCKET_BAD, [&] { return t.openSocket(*address); });
}

curl_socket_t SmtpTransfer::openSocket(const curl_sockaddr &address)
{
    std::lock_guard lock(mutex_);
    if (abort_.load())
        return CURL_SOCKET_BAD;
    const curl_socket_t s = ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
    if (s != CURL_SOCKET_BAD)
        sockets_.push_back(s);
    return s;
}

int SmtpTransfer::onCloseSocket(void *p, curl_socket_t s)
{
    auto &t = *static_cast<SmtpTransfer *>(p);
    std::lock_guard lock(t.mutex_);
    t.sockets_.erase(std::remove(t.sockets_.begin(), t.sockets_.end(), s), t.sockets_.end());
    return ::close(s);
}

CURLcode SmtpTransfer::onSslContext(CURL *, void *sslctx, void *p)
{
    auto &t = *static_cast<SmtpTransfer *>(p);
    return t.guardedCallback(CURLE_ABORTED_BY_CALLBACK, [&] { return t.loadAuthority(sslctx); });
}

// Adds the extra authority to the store that libcurl has already filled with the system's.
CURLcode SmtpTransfer::loadAuthority(void *sslctx)
{
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslctx));
    const QByteArray path = QFile::encodeName(job_.caFile);
    return X509_STORE_load_file(store, path.constData()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

CURLcode SmtpTransfer::perform()
{
    const MailJob &j = job_;
    CURL *h = handle_;
    const QByteArray url = urlOf(j);
    const QByteArray from = '<' + j.from.toLatin1() + '>';
    SList rcpt;
    for (const QString &r : j.recipients)
        rcpt.list = curl_slist_append(rcpt.list, ('<' + r.toLatin1() + '>').constData());
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    setLimits(h, j);
    // The connection ends with the transfer, under this handle's limits, not later in a cache.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onReplyLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(j.message.size()));
    if (j.login) {
        curl_easy_setopt(h, CURLOPT_USERNAME, j.user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, j.password.constData());
    }
    if (j.tls) {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!j.caFile.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
            curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
        }
    }
    postStatus(QStringLiteral("Соединение с %1:%2...").arg(j.host).arg(j.port));
    startedMs_ = steadyMs();
    return curl_easy_perform(h);
}

bool SmtpTransfer::endedHere(CURLcode rc) const
{
    return abort_.load() || timedOut_ || rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_OPERATION_TIMEDOUT;
}

// libcurl keeps the last reply but the goodbye's: after the message's end, 354 means that its reply never came.
MailOutcome SmtpTransfer::outcomeOf(CURLcode rc, long lastReply)
{
    if (rc == CURLE_OK)
        return MailOutcome::Accepted;
    if (sentWhole() && lastReply == kSmtpStartInput)
        return MailOutcome::NoFinalReply;
    if (lastReply >= 500 && lastReply <= 599 && !endedHere(rc))
        return MailOutcome::Refused;
    if (sentWhole())
        return MailOutcome::Failed;
    return rc == CURLE_OPERATION_TIMEDOUT || timedOut_ ? MailOutcome::TimedOut : MailOutcome::Failed;
}

// The server's refusal as it said it: its reply line, printable characters only and never the password.
QString SmtpTransfer::refusalText(long lastReply, CURLcode rc) const
{
    if (!refusal_.startsWith(QByteArray::number(lastReply)))
        return QStringLiteral("ответ сервера %1 (%2)").arg(lastReply).arg(reasonOf(rc, job_));
    QByteArray line = refusal_;
    if (job_.login && !job_.password.isEmpty())
        for (const QByteArray &secret : {job_.password, job_.password.toBase64()})
            line.replace(secret, "********");
    QString text = QString::fromUtf8(line);
    text.removeIf([](QChar c) { return !c.isPrint(); });
    return QStringLiteral("ответ сервера \"%1\"").arg(text);
}

QString SmtpTransfer::errorOf(CURLcode rc, MailOutcome outcome, long lastReply)
{
    if (rc == CURLE_OK)
        return {};
    if (fault_)
        return QStringLiteral("%1: %2").arg(fault_->className, fault_->message);
    if (faultUndescribed_)
        return QStringLiteral("внутренняя ошибка");
    // Why the reply to the message's end never came, as the caller says that it did not.
    if (outcome == MailOutcome::NoFinalReply) {
        if (abort_.load())
            return QStringLiteral("передача прервана");
        if (steadyMs() - messageSentMs_ >= job_.finalReplyMs)
            return QStringLiteral("нет ответа %1 с").arg(job_.finalReplyMs / 1000);
        return reasonOf(rc, job_);
    }
    if (timedOut_)
        return QStringLiteral("Превышено время ожидания сервера (%1 с).").arg(job_.transferLimitMs / 1000.0);
    if (abort_.load())
        return QStringLiteral("Передача прервана.");
    if (lastReply >= 400 && lastReply <= 599 && !endedHere(rc))
        return refusalText(lastReply, rc);
    return reasonOf(rc, job_);
}

void SmtpTransfer::transfer(MailOutcome &outcome, QString &error)
{
    handle_ = curl_easy_init();
    CURLcode rc = CURLE_FAILED_INIT;
    long lastReply = 0;
    if (handle_) {
        rc = perform();
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &lastReply);
        curl_easy_cleanup(handle_);
        handle_ = nullptr;
    }
    if (connectedSeen_) {
        postStatus(QStringLiteral("Соединение закрыто."));
        post([](MailSender *o) { emit o->disconnected(); });
    }
    outcome = outcomeOf(rc, lastReply);
    error = errorOf(rc, outcome, lastReply);
    if (fault_)
        ReportException(kSenderClass, *fault_);
}

void SmtpTransfer::run() noexcept
{
    MailOutcome outcome = MailOutcome::Failed;
    QString error;
    try {
        transfer(outcome, error);
    } catch (...) {
        error = QStringLiteral("внутренняя ошибка"); // a static text: taking it allocates nothing and cannot fail
        reportOnWorker("scada::MailSender> the transfer failed and the failure could not be described\n");
    }
    try {
        post([outcome, error](MailSender *o) { o->deliverFinished(outcome, error); });
    } catch (...) {
        // The owner does not hear of the end and stays busy until it is stopped: said where it can be.
        reportOnWorker("scada::MailSender> the end of the transfer could not be handed to its owner\n");
    }
    markEnded(outcome);
}

MailSender::MailSender(QObject *parent) : QObject(parent) { initCurlOnce(); }

MailSender::~MailSender() { stop(); }

std::optional<MailOutcome> MailSender::stop()
{
    if (!transfer_)
        return std::nullopt;
    const std::shared_ptr<SmtpTransfer> t = std::move(transfer_);
    const bool running = busy_;
    busy_ = false;
    t->release();
    t->stop();
    if (!thread_.joinable())
        return std::nullopt;
    // The socket is shut down, so this is quick; a thread stuck elsewhere (a name lookup) finishes on its own.
    if (!t->waitEnded(kMailStopWaitMs)) {
        thread_.detach();
        return t->sentWhole() ? MailOutcome::NoFinalReply : MailOutcome::Failed;
    }
    thread_.join();
    if (!running)
        return std::nullopt;
    return t->outcome();
}

bool MailSender::start(MailJob job)
{
    if (busy_)
        return false;
    if (thread_.joinable())
        thread_.join(); // its result is in: it is ending or has ended
    auto t = std::make_shared<SmtpTransfer>(std::move(job), this);
    thread_ = std::thread([t] { t->run(); });
    transfer_ = std::move(t);
    busy_ = true;
    return true;
}

bool MailSender::abortBeforeEnd() { return transfer_ && busy_ && transfer_->abortBeforeEnd(); }

void MailSender::deliverFinished(MailOutcome outcome, const QString &error)
{
    busy_ = false;
    emit finished(outcome, error);
}

} // namespace scada
