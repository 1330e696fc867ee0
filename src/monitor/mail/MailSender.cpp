#include "monitor/mail/MailSender.h"

#include "platform/Diagnostics.h"

#include <QFile>
#include <QMetaObject>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
    std::optional<ExceptionText> fault;
    bool faultUndescribed = false;

    // Shared with the owner's thread.
    std::mutex mutex;
    std::condition_variable endedChanged;
    MailSender *owner = nullptr;         // none once the owner has gone
    std::vector<curl_socket_t> sockets; // open now; closed only under the mutex, so abort() never hits a reused one
    bool ended = false;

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
    // Wakes libcurl from whatever wait it is in: the next read or write on the socket fails at once.
    void shutDownSockets()
    {
        std::lock_guard lock(mutex);
        for (const curl_socket_t s : sockets)
            ::shutdown(s, SHUT_RDWR);
    }
    void markEnded()
    {
        {
            std::lock_guard lock(mutex);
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

int onProgress(void *p, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto &t = *static_cast<MailSender::Transfer *>(p);
    return callback(t, 1, [&] {
        curl_off_t us = 0;
        const CURLINFO when = t.job.tls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T;
        if (curl_easy_getinfo(t.handle, when, &us) == CURLE_OK && us > 0)
            t.noteConnected();
        return t.abort.load() ? 1 : 0;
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
        if (t.abort.load())
            return CURL_READFUNC_ABORT;
        const qsizetype n =
            std::min<qsizetype>(static_cast<qsizetype>(size * count), t.job.message.size() - t.sent);
        std::memcpy(buffer, t.job.message.constData() + t.sent, static_cast<size_t>(n));
        t.sent += n;
        return static_cast<size_t>(n);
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

void setLimits(CURL *h, const MailJob &j)
{
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(j.connectTimeoutMs));
    if (j.transferLimitMs <= 0)
        return;
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(j.transferLimitMs));
    // The closing QUIT is not under the transfer limit; this bounds its wait. Whole seconds only, rounded up: it
    // bounds every other answer too, and must not cut one short that the transfer limit still allows.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((j.transferLimitMs + 999) / 1000));
}

CURLcode perform(MailSender::Transfer &t, char *errors)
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
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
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
    return curl_easy_perform(h);
}

MailOutcome outcomeOf(CURLcode rc)
{
    return rc == CURLE_OK                    ? MailOutcome::Accepted
           : rc == CURLE_OPERATION_TIMEDOUT ? MailOutcome::TimedOut
                                             : MailOutcome::Failed;
}

QString errorOf(const MailSender::Transfer &t, CURLcode rc, const char *errors)
{
    if (rc == CURLE_OK)
        return {};
    if (t.fault)
        return QStringLiteral("%1: %2").arg(t.fault->className, t.fault->message);
    if (t.faultUndescribed)
        return QStringLiteral("внутренняя ошибка");
    if (t.abort.load())
        return QStringLiteral("Передача прервана.");
    return errors[0] ? QString::fromLocal8Bit(errors) : QString::fromLatin1(curl_easy_strerror(rc));
}

void transfer(MailSender::Transfer &t, MailOutcome &outcome, QString &error)
{
    char errors[CURL_ERROR_SIZE] = {};
    t.handle = curl_easy_init();
    CURLcode rc = CURLE_FAILED_INIT;
    if (t.handle) {
        rc = perform(t, errors);
        curl_easy_cleanup(t.handle);
        t.handle = nullptr;
    }
    if (t.connectedSeen) {
        t.postStatus(QStringLiteral("Соединение закрыто."));
        t.post([](MailSender *o) { emit o->disconnected(); });
    }
    outcome = outcomeOf(rc);
    error = errorOf(t, rc, errors);
    if (t.fault)
        ReportException(kSenderClass, *t.fault);
}

// The worker thread. Nothing may escape it: an exception leaving a std::thread ends the program.
void run(MailSender::Transfer &t) noexcept
{
    MailOutcome outcome = MailOutcome::Failed;
    QString error;
    try {
        transfer(t, outcome, error);
    } catch (...) {
        try {
            ReportCurrentException(kSenderClass);
            error = QStringLiteral("внутренняя ошибка");
        } catch (...) {
        }
    }
    try {
        t.postFinished(outcome, error);
    } catch (...) {
    }
    t.markEnded();
}

} // namespace

MailSender::MailSender(QObject *parent) : QObject(parent) { initCurlOnce(); }

MailSender::~MailSender()
{
    if (!transfer_)
        return;
    transfer_->release();
    abort();
    if (!thread_.joinable())
        return;
    // The socket is shut down, so this is quick; a thread stuck elsewhere (a name lookup) finishes on its own.
    if (transfer_->waitEnded(kMailStopWaitMs))
        thread_.join();
    else
        thread_.detach();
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

void MailSender::abort()
{
    if (!transfer_)
        return;
    transfer_->abort = true;
    transfer_->shutDownSockets();
}

void MailSender::deliverFinished(MailOutcome outcome, const QString &error)
{
    busy_ = false;
    emit finished(outcome, error);
}

} // namespace scada
