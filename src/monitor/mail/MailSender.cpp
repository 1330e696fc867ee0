#include "monitor/mail/MailSender.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace scada {

struct MailSender::Transfer {
    MailJob job;
    MailSender *owner = nullptr;
    CURL *handle = nullptr;
    std::atomic<bool> abort{false};
    bool connectedSeen = false;
    qsizetype sent = 0;

    // Runs `fn` on the owner's thread. The owner joins this thread before it goes, so it is alive here; an event
    // still queued when it goes is dropped with it.
    template <typename F>
    void post(F fn)
    {
        QMetaObject::invokeMethod(owner, std::move(fn), Qt::QueuedConnection);
    }
    void postStatus(const QString &text)
    {
        post([o = owner, text] { emit o->status(text); });
    }
    void postFinished(bool ok, const QString &error)
    {
        post([o = owner, ok, error] { o->deliverFinished(ok, error); });
    }
    void noteConnected()
    {
        if (connectedSeen)
            return;
        connectedSeen = true;
        postStatus(QStringLiteral("Соединение установлено."));
        post([o = owner] { emit o->connected(); });
    }
};

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int onProgress(void *p, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<MailSender::Transfer *>(p);
    curl_off_t us = 0;
    const CURLINFO when = t->job.tls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T;
    if (curl_easy_getinfo(t->handle, when, &us) == CURLE_OK && us > 0)
        t->noteConnected();
    return t->abort.load() ? 1 : 0;
}

size_t onRead(char *buffer, size_t size, size_t count, void *p)
{
    auto *t = static_cast<MailSender::Transfer *>(p);
    if (t->sent == 0) {
        t->noteConnected();
        t->postStatus(QStringLiteral("Передача сообщения..."));
    }
    if (t->abort.load())
        return CURL_READFUNC_ABORT;
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * count), t->job.message.size() - t->sent);
    std::memcpy(buffer, t->job.message.constData() + t->sent, static_cast<size_t>(n));
    t->sent += n;
    return static_cast<size_t>(n);
}

// Adds the extra authority to the store that libcurl has already filled with the system's.
CURLcode onSslContext(CURL *, void *sslctx, void *p)
{
    const auto *t = static_cast<const MailSender::Transfer *>(p);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslctx));
    const QByteArray path = QFile::encodeName(t->job.caFile);
    return X509_STORE_load_file(store, path.constData()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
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
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(j.connectTimeoutMs));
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

void run(MailSender::Transfer &t)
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
        t.post([o = t.owner] { emit o->disconnected(); });
    }
    const QString error = rc == CURLE_OK ? QString()
                          : errors[0]    ? QString::fromLocal8Bit(errors)
                                         : QString::fromLatin1(curl_easy_strerror(rc));
    t.postFinished(rc == CURLE_OK, error);
}

} // namespace

MailSender::MailSender(QObject *parent) : QObject(parent) { initCurlOnce(); }

MailSender::~MailSender()
{
    abort();
    if (thread_.joinable())
        thread_.join();
}

bool MailSender::start(MailJob job)
{
    if (busy_)
        return false;
    if (thread_.joinable())
        thread_.join();
    busy_ = true;
    transfer_ = std::make_shared<Transfer>();
    transfer_->job = std::move(job);
    transfer_->owner = this;
    thread_ = std::thread([t = transfer_] { run(*t); });
    return true;
}

void MailSender::abort()
{
    if (transfer_)
        transfer_->abort = true;
}

void MailSender::deliverFinished(bool ok, const QString &error)
{
    busy_ = false;
    emit finished(ok, error);
}

} // namespace scada
