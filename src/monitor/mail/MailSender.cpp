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

struct MailSender::Transfer {
    MailJob job;
    std::atomic<bool> abort{false};
    // The worker's own: the handle, what it has told the owner, and the first exception a callback caught.
    CURL *handle = nullptr;
    bool connectedSeen = false;
    qsizetype sent = 0;
    int64_t startedMs = 0;
    int64_t finalReplyMs = -1; // when the reply to the message's end was first seen
    bool timedOut = false;     // the transfer limit ran out before the message's end
    std::optional<ExceptionText> fault;
    bool faultUndescribed = false;
    QByteArray replyPart;  // a reply line not ended yet
    QByteArray refusal;    // the last line that ended a 4yz or 5yz reply

    // Shared with the owner's thread.
    std::mutex mutex;
    std::condition_variable endedChanged;
    MailSender *owner = nullptr;         // none once the owner has gone
    std::vector<curl_socket_t> sockets; // open now; closed only under the mutex, so a stop never hits a reused one
    bool messageSent = false;  // the last byte handed over: from then on no abort but stop()'s
    int64_t messageSentMs = 0;
    bool ended = false;
    MailOutcome outcome = MailOutcome::Failed; // once ended

    // Runs fn(owner) on the owner's thread while the owner lives; an event still queued when it goes is dropped
    // with it.
    template <typename F>
    void post(F fn)
    {
        std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, [o = owner, fn = std::move(fn)] { fn(o); }, Qt::QueuedConnection);
    }
    void postStatus(const QString &text)
    {
        post([text](MailSender *o) { emit o->status(text); });
    }
    void postFinished(MailOutcome outcome, const QString &error)
    {
        post([outcome, error](MailSender *o) { o->deliverFinished(outcome, error); });
    }
    void noteConnected()
    {
        if (connectedSeen)
            return;
        connectedSeen = true;
        postStatus(QStringLiteral("Соединение установлено."));
        post([](MailSender *o) { emit o->connected(); });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        owner = nullptr;
    }
    // Wakes libcurl from whatever wait it is in: the next read or write on the socket fails at once. Under the
    // mutex.
    void shutDownSocketsLocked()
    {
        abort = true;
        for (const curl_socket_t s : sockets)
            ::shutdown(s, SHUT_RDWR);
    }
    bool abortBeforeEnd()
    {
        std::lock_guard lock(mutex);
        if (messageSent)
            return false;
        shutDownSocketsLocked();
        return true;
    }
    void stop()
    {
        std::lock_guard lock(mutex);
        shutDownSocketsLocked();
    }
    bool sentWhole()
    {
        std::lock_guard lock(mutex);
        return messageSent;
    }
    void markEnded(MailOutcome how)
    {
        {
            std::lock_guard lock(mutex);
            outcome = how;
            ended = true;
        }
        endedChanged.notify_all();
    }
    bool waitEnded(int ms)
    {
        std::unique_lock lock(mutex);
        return endedChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended; });
    }
    // Called inside a catch block of a callback.
    void keepFault() noexcept
    {
        abort = true;
        if (fault || faultUndescribed)
            return;
        try {
            fault = DescribeCurrentException();
        } catch (...) {
            faultUndescribed = true;
        }
    }
};

namespace {

const QString kSenderClass = QStringLiteral("scada::MailSender");
// What libcurl keeps as the last reply while the message's text goes: the answer to DATA.
constexpr long kSmtpStartInput = 354;
// libcurl's own limits lie this far beyond the transfer's: they must never be the ones that end it.
constexpr int kCurlLimitMarginS = 60;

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

// The body of a libcurl callback. An exception must not unwind through libcurl's C frames: it is kept for the
// report, and the callback answers `onFault`, which makes libcurl end the transfer.
template <typename R, typename F>
R callback(MailSender::Transfer &t, R onFault, F body) noexcept
{
    try {
        return body();
    } catch (...) {
        t.keepFault();
        return onFault;
    }
}

// Called while the transfer runs, about once a second while it waits on the server, also during the wait for the
// reply to the message's end: the transfer's own bounds are kept here.
int onProgress(void *p, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto &t = *static_cast<MailSender::Transfer *>(p);
    return callback(t, 1, [&] {
        if (t.abort.load())
            return 1;
        curl_off_t us = 0;
        const CURLINFO when = t.job.tls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T;
        if (curl_easy_getinfo(t.handle, when, &us) == CURLE_OK && us > 0)
            t.noteConnected();
        const int64_t now = steadyMs();
        int64_t sentMs = -1;
        {
            std::lock_guard lock(t.mutex);
            if (t.messageSent)
                sentMs = t.messageSentMs;
        }
        if (sentMs < 0) {
            t.timedOut = t.job.transferLimitMs > 0 && now - t.startedMs > t.job.transferLimitMs;
            return t.timedOut ? 1 : 0;
        }
        long code = 0;
        curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &code);
        if (code == kSmtpStartInput)
            return now - sentMs > t.job.finalReplyMs ? 1 : 0;
        // The reply is in; what follows is only the goodbye.
        if (t.finalReplyMs < 0)
            t.finalReplyMs = now;
        return now - t.finalReplyMs > kSmtpQuitWaitMs ? 1 : 0;
    });
}

size_t onRead(char *buffer, size_t size, size_t count, void *p)
{
    auto &t = *static_cast<MailSender::Transfer *>(p);
    return callback(t, size_t(CURL_READFUNC_ABORT), [&]() -> size_t {
        if (t.sent == 0) {
            t.noteConnected();
            t.postStatus(QStringLiteral("Передача сообщения..."));
        }
        std::unique_lock lock(t.mutex);
        if (t.abort.load())
            return CURL_READFUNC_ABORT;
        const qsizetype n =
            std::min<qsizetype>(static_cast<qsizetype>(size * count), t.job.message.size() - t.sent);
        std::memcpy(buffer, t.job.message.constData() + t.sent, static_cast<size_t>(n));
        t.sent += n;
        // libcurl knows the size and asks no more once it has it all: the last piece is the message's end.
        if (t.sent == t.job.message.size() && !t.messageSent) {
            t.messageSent = true;
            t.messageSentMs = steadyMs();
            lock.unlock();
            t.post([](MailSender *o) { emit o->messageSent(); });
        }
        return static_cast<size_t>(n);
    });
}

// An SMTP reply line is 512 characters at most (RFC 5321 4.5.3.1.5); a longer one is kept cut short.
constexpr qsizetype kReplyLineMax = 512;

bool isRefusalEnd(const QByteArray &line)
{
    // "4yz text" or "5yz text": the last line of a transient or permanent refusal ("5yz-" lines go before it).
    return line.size() >= 3 && (line[0] == '4' || line[0] == '5') && std::isdigit(static_cast<uchar>(line[1]))
           && std::isdigit(static_cast<uchar>(line[2])) && (line.size() == 3 || line[3] == ' ');
}

// libcurl hands every line the server sends to the header callback; the client's own lines never pass here.
size_t onReplyLine(char *buffer, size_t size, size_t count, void *p)
{
    auto &t = *static_cast<MailSender::Transfer *>(p);
    const size_t n = size * count;
    return callback(t, size_t(0), [&] {
        const qsizetype room = kReplyLineMax - t.replyPart.size();
        if (room > 0)
            t.replyPart.append(buffer, std::min(static_cast<qsizetype>(n), room));
        if (n == 0 || buffer[n - 1] != '\n')
            return n;
        const QByteArray line = t.replyPart.trimmed();
        t.replyPart.clear();
        if (isRefusalEnd(line))
            t.refusal = line;
        return n;
    });
}

curl_socket_t onOpenSocket(void *p, curlsocktype, curl_sockaddr *address)
{
    auto &t = *static_cast<MailSender::Transfer *>(p);
    return callback(t, CURL_SOCKET_BAD, [&] {
        std::lock_guard lock(t.mutex);
        if (t.abort.load())
            return CURL_SOCKET_BAD;
        const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (s != CURL_SOCKET_BAD)
            t.sockets.push_back(s);
        return s;
    });
}

int onCloseSocket(void *p, curl_socket_t s)
{
    auto &t = *static_cast<MailSender::Transfer *>(p);
    std::lock_guard lock(t.mutex);
    t.sockets.erase(std::remove(t.sockets.begin(), t.sockets.end(), s), t.sockets.end());
    return ::close(s);
}

// Adds the extra authority to the store that libcurl has already filled with the system's.
CURLcode onSslContext(CURL *, void *sslctx, void *p)
{
    auto &t = *static_cast<MailSender::Transfer *>(p);
    return callback(t, CURLE_ABORTED_BY_CALLBACK, [&] {
        X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslctx));
        const QByteArray path = QFile::encodeName(t.job.caFile);
        return X509_STORE_load_file(store, path.constData()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
    });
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

// The transfer's bounds are its own (onProgress). libcurl's limits stay beyond them: a reply that comes after one
// of those has run out still fails the transfer, however well it went.
void setLimits(CURL *h, const MailJob &j)
{
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(j.connectTimeoutMs));
    const long longest = std::max(j.transferLimitMs, j.finalReplyMs) / 1000 + kCurlLimitMarginS;
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, longest);
}

CURLcode perform(MailSender::Transfer &t)
{
    const MailJob &j = t.job;
    CURL *h = t.handle;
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
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.list);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onReplyLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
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
            curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &t);
        }
    }
    t.postStatus(QStringLiteral("Соединение с %1:%2...").arg(j.host).arg(j.port));
    t.startedMs = steadyMs();
    return curl_easy_perform(h);
}

bool endedHere(MailSender::Transfer &t, CURLcode rc)
{
    return t.abort.load() || t.timedOut || rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_OPERATION_TIMEDOUT;
}

// libcurl keeps the last reply but the goodbye's: after the message's end, 354 means that its reply never came.
MailOutcome outcomeOf(MailSender::Transfer &t, CURLcode rc, long lastReply)
{
    if (rc == CURLE_OK)
        return MailOutcome::Accepted;
    if (t.sentWhole() && lastReply == kSmtpStartInput)
        return MailOutcome::NoFinalReply;
    if (lastReply >= 500 && lastReply <= 599 && !endedHere(t, rc))
        return MailOutcome::Refused;
    if (t.sentWhole())
        return MailOutcome::Failed;
    return rc == CURLE_OPERATION_TIMEDOUT || t.timedOut ? MailOutcome::TimedOut : MailOutcome::Failed;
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

// The server's refusal as it said it: its reply line, printable characters only and never the password.
QString refusalText(MailSender::Transfer &t, long lastReply, CURLcode rc)
{
    if (!t.refusal.startsWith(QByteArray::number(lastReply)))
        return QStringLiteral("ответ сервера %1 (%2)").arg(lastReply).arg(reasonOf(rc, t.job));
    QByteArray line = t.refusal;
    if (t.job.login && !t.job.password.isEmpty())
        for (const QByteArray &secret : {t.job.password, t.job.password.toBase64()})
            line.replace(secret, "********");
    QString text = QString::fromUtf8(line);
    text.removeIf([](QChar c) { return !c.isPrint(); });
    return QStringLiteral("ответ сервера \"%1\"").arg(text);
}

QString errorOf(MailSender::Transfer &t, CURLcode rc, MailOutcome outcome, long lastReply)
{
    if (rc == CURLE_OK)
        return {};
    if (t.fault)
        return QStringLiteral("%1: %2").arg(t.fault->className, t.fault->message);
    if (t.faultUndescribed)
        return QStringLiteral("внутренняя ошибка");
    // Why the reply to the message's end never came, as the caller says that it did not.
    if (outcome == MailOutcome::NoFinalReply) {
        if (t.abort.load())
            return QStringLiteral("передача прервана");
        if (steadyMs() - t.messageSentMs >= t.job.finalReplyMs)
            return QStringLiteral("нет ответа %1 с").arg(t.job.finalReplyMs / 1000);
        return reasonOf(rc, t.job);
    }
    if (t.timedOut)
        return QStringLiteral("Превышено время ожидания сервера (%1 с).").arg(t.job.transferLimitMs / 1000.0);
    if (t.abort.load())
        return QStringLiteral("Передача прервана.");
    if (lastReply >= 400 && lastReply <= 599 && !endedHere(t, rc))
        return refusalText(t, lastReply, rc);
    return reasonOf(rc, t.job);
}

void transfer(MailSender::Transfer &t, MailOutcome &outcome, QString &error)
{
    t.handle = curl_easy_init();
    CURLcode rc = CURLE_FAILED_INIT;
    long lastReply = 0;
    if (t.handle) {
        rc = perform(t);
        curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &lastReply);
        curl_easy_cleanup(t.handle);
        t.handle = nullptr;
    }
    if (t.connectedSeen) {
        t.postStatus(QStringLiteral("Соединение закрыто."));
        t.post([](MailSender *o) { emit o->disconnected(); });
    }
    outcome = outcomeOf(t, rc, lastReply);
    error = errorOf(t, rc, outcome, lastReply);
    if (t.fault)
        ReportException(kSenderClass, *t.fault);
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

// The worker thread. Nothing may escape it: an exception leaving a std::thread ends the program.
void run(MailSender::Transfer &t) noexcept
{
    MailOutcome outcome = MailOutcome::Failed;
    QString error;
    try {
        transfer(t, outcome, error);
    } catch (...) {
        error = QStringLiteral("внутренняя ошибка"); // a static text: taking it allocates nothing and cannot fail
        reportOnWorker("scada::MailSender> the transfer failed and the failure could not be described\n");
    }
    try {
        t.postFinished(outcome, error);
    } catch (...) {
        // The owner does not hear of the end and stays busy until it is stopped: said where it can be.
        reportOnWorker("scada::MailSender> the end of the transfer could not be handed to its owner\n");
    }
    t.markEnded(outcome);
}

} // namespace

MailSender::MailSender(QObject *parent) : QObject(parent) { initCurlOnce(); }

MailSender::~MailSender() { stop(); }

std::optional<MailOutcome> MailSender::stop()
{
    if (!transfer_)
        return std::nullopt;
    const std::shared_ptr<Transfer> t = std::move(transfer_);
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
    std::lock_guard lock(t->mutex);
    return t->outcome;
}

bool MailSender::start(MailJob job)
{
    if (busy_)
        return false;
    if (thread_.joinable())
        thread_.join(); // its result is in: it is ending or has ended
    auto t = std::make_shared<Transfer>();
    t->job = std::move(job);
    t->owner = this;
    thread_ = std::thread([t] { run(*t); });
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
