// The notifier against a real SMTP server (aiosmtpd on loopback): the queue machine, retries, TLS with a
// verified certificate, the exact bytes received, and the password kept out of every text.
#include "monitor/mail/MailService.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "support/SmtpServer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <mutex>

using namespace scada;
using namespace scada::test;

namespace {

const QString kUser = QStringLiteral("scada-mail");
const QString kPassword = QStringLiteral("s3cr3t-Пароль");
constexpr int kSendTimeoutMs = kHangMs;

// Every Qt message of the process while a test runs, to show that none holds the password.
std::mutex logMutex;
QStringList logLines;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::lock_guard lock(logMutex);
    logLines << text;
}

struct IniValues {
    QString host = QStringLiteral("127.0.0.1");
    QString from = QStringLiteral("scada@site.test");
    int port = 25;
    int auth = 0;
    QString password = kPassword;
    QString ca;
    QString to = QStringLiteral("op@site.test");
    QString cc;
    QString fromName = QStringLiteral("Диспетчер СКАДА");
    QString subject = QStringLiteral("Авария на объекте — контур 1");
};

class MailServiceSmtp : public GlobalsFixture {
protected:
    static void SetUpTestSuite()
    {
        certDir_ = new QTemporaryDir;
        certs_ = makeTestCertificates(certDir_->path());
    }
    static void TearDownTestSuite()
    {
        delete certDir_;
        certDir_ = nullptr;
    }

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_FALSE(certs_.caPem.isEmpty());
        logLines.clear();
        previousHandler_ = qInstallMessageHandler(captureLog);
        server = std::make_unique<SmtpServer>(dir.filePath(QStringLiteral("received")));
        QObject::connect(&svc, &MailService::changed, &svc, [this] {
            statusTexts << svc.view().LabelSMTPStatus;
            if (svc.SendStatus() == MailSendStatus::Sending && lastStatus != MailSendStatus::Sending)
                ++attempts;
            lastStatus = svc.SendStatus();
        });
    }

    void TearDown() override
    {
        server.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !svc.sending(); }, kSendTimeoutMs));
        qInstallMessageHandler(previousHandler_);
        expectNoPassword();
        GlobalsFixture::TearDown();
    }

    void startServer(SmtpServer::Options o)
    {
        QString why;
        ASSERT_TRUE(server->start(o, &why)) << why.toStdString();
    }
    SmtpServer::Options tlsLogin() const
    {
        return {0, certs_.serverPem, certs_.serverKey, kUser, kPassword};
    }

    void configure(const IniValues &v, int security) { configure(svc, v, security); }
    QString iniPath() const { return dir.filePath(QStringLiteral("Mail.ini")); }
    void configure(MailService &service, const IniValues &v, int security)
    {
        QString text = QStringLiteral("[Smtp]\r\nServerName=%1\r\nServerPort=%2\r\nServerUser=%3\r\n"
                                      "ServerPassword=%4\r\nSMTPAuthenticationType=%5\r\n")
                           .arg(v.host)
                           .arg(v.port)
                           .arg(kUser, v.password)
                           .arg(v.auth);
        if (!v.ca.isEmpty())
            text += QStringLiteral("CAFile=") + v.ca + QStringLiteral("\r\n");
        text += QStringLiteral("[Email]\r\nFromName=%1\r\nToEmail=%2\r\nCopyEmail=%3\r\n"
                               "PersonalEmail=%4\r\nSubject=%5\r\n")
                    .arg(v.fromName, v.to, v.cc, v.from, v.subject);
        writeFile(iniPath(), toCp1251(text));
        service.LoadConfiguration(iniPath());
        MailFields f = service.view().Fields;
        f.cbxSecurity = security;
        service.setFields(f);
    }

    // The queue machine as its one-second timer runs it, each tick coming once the send it started has ended.
    bool runQueue(int maxTicks = 40)
    {
        for (int i = 0; i < maxTicks; ++i) {
            svc.tickMessage();
            if (!QTest::qWaitFor([&] { return !svc.sending(); }, kSendTimeoutMs))
                return false;
            if (svc.MailState() == MailQueueState::Idle && svc.NewMessageCount() == 0)
                return true;
        }
        return false;
    }

    bool waitSendEnd() { return QTest::qWaitFor([&] { return !svc.sending(); }, kSendTimeoutMs); }

    void expectNoPassword()
    {
        QStringList texts = svc.view().MemoStatus + statusTexts;
        texts << svc.view().LabelSMTPStatus;
        {
            std::lock_guard lock(logMutex);
            texts += logLines;
        }
        const QString b64 = QString::fromLatin1(kPassword.toUtf8().toBase64());
        for (const QString &t : texts) {
            EXPECT_FALSE(t.contains(kPassword)) << t.toStdString();
            EXPECT_FALSE(t.contains(b64)) << t.toStdString();
        }
    }

    static QByteArray bodyOf(const SmtpServer::Received &r)
    {
        return QByteArray::fromHex(r.info.value(QStringLiteral("body_hex")).toString().toLatin1());
    }

    static inline QTemporaryDir *certDir_ = nullptr;
    static inline TestCertificates certs_;

    QTemporaryDir dir;
    ScriptedPromptsScope prompts;
    FakeClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0))};
    ClockScope clockScope{clock};
    std::unique_ptr<SmtpServer> server;
    MailService svc;
    QStringList statusTexts;
    int attempts = 0;
    MailSendStatus lastStatus = MailSendStatus::None;
    QtMessageHandler previousHandler_ = nullptr;
};

} // namespace

TEST_F(MailServiceSmtp, PlainSendDeliversTheExactSubjectBodyAndCopies)
{
    startServer({});
    IniValues v;
    v.port = server->port();
    v.cc = QStringLiteral("chief@site.test, , OP@site.test");
    configure(v, 0);
    svc.newAlarmMessage({QStringLiteral("2024г. январь 15 - 12:00:00 (Авария насоса №1)"),
                         QStringLiteral("2024г. январь 15 - 11:59:30 (Нет потока)")});
    EXPECT_EQ(svc.view().EditNewMessage, QStringLiteral("1"));
    ASSERT_TRUE(runQueue());
    ASSERT_TRUE(server->waitForMessages(1));
    EXPECT_EQ(attempts, 1);

    const SmtpServer::Received r = server->message(1);
    EXPECT_EQ(r.info.value(QStringLiteral("mail_from")).toString(), QStringLiteral("scada@site.test"));
    // The copy goes to every address once, and the copy field is not sent as an empty recipient.
    EXPECT_EQ(r.info.value(QStringLiteral("rcpt_tos")).toArray(),
              QJsonArray({QStringLiteral("op@site.test"), QStringLiteral("chief@site.test")}));
    const QJsonObject headers = r.info.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("To")).toString(), QStringLiteral("op@site.test"));
    EXPECT_EQ(headers.value(QStringLiteral("Cc")).toString(), QStringLiteral("chief@site.test, OP@site.test"));
    EXPECT_EQ(headers.value(QStringLiteral("Reply-To")).toString(), QStringLiteral("scada@site.test"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<20240115\\d{6}\\.[0-9a-f]{16}@site\\.test>$"))
                    .match(headers.value(QStringLiteral("Message-ID")).toString())
                    .hasMatch())
        << headers.value(QStringLiteral("Message-ID")).toString().toStdString();
    EXPECT_TRUE(r.raw.contains("\r\nSubject: =?Windows-1251?B?wOLg8Oj/IO3gIO7h+uXq8uUglyDq7u3y8/AgMQ==?=\r\n"));
    EXPECT_TRUE(r.raw.startsWith("From: =?Windows-1251?B?xOjx7+Xy9+XwINHKwMTA?= <scada@site.test>\r\n"));

    // Read back by Python's own mail reader: one Windows-1251 word and a Windows-1251 body.
    const QJsonArray words = r.info.value(QStringLiteral("subject_words")).toArray();
    ASSERT_EQ(words.size(), 1);
    EXPECT_EQ(words[0].toObject().value(QStringLiteral("charset")).toString(), QStringLiteral("windows-1251"));
    EXPECT_EQ(QByteArray::fromHex(words[0].toObject().value(QStringLiteral("hex")).toString().toLatin1()),
              QByteArray("\xC0\xE2\xE0\xF0\xE8\xFF \xED\xE0 \xEE\xE1\xFA\xE5\xEA\xF2\xE5 \x97 \xEA\xEE\xED\xF2\xF3\xF0 1"));
    EXPECT_EQ(r.info.value(QStringLiteral("charset")).toString(), QStringLiteral("windows-1251"));
    EXPECT_EQ(bodyOf(r), QByteArray("2024\xE3. \xFF\xED\xE2\xE0\xF0\xFC 15 - 12:00:00 (\xC0\xE2\xE0\xF0\xE8\xFF "
                                    "\xED\xE0\xF1\xEE\xF1\xE0 \xB9" "1)\r\n"
                                    "2024\xE3. \xFF\xED\xE2\xE0\xF0\xFC 15 - 11:59:30 (\xCD\xE5\xF2 "
                                    "\xEF\xEE\xF2\xEE\xEA\xE0)\r\n"));

    // The queue is settled: the pane emptied, nothing pending, and the status pane tells the story.
    EXPECT_TRUE(svc.view().MemoMessage.isEmpty());
    EXPECT_EQ(svc.view().EditNewMessage, QStringLiteral(">"));
    EXPECT_EQ(svc.SendStatus(), MailSendStatus::None);
    const QStringList expectedStatus{
        QStringLiteral("почтовый сервер: 127.0.0.1"),
        QStringLiteral("почтовый порт  : ") + QString::number(server->port()),
        QStringLiteral("логин пользов. : "),
        QStringLiteral("пароль пользов.: "),
        QStringLiteral("тип подключения : без авторизации"),
        QStringLiteral("тема письма  : =?Windows-1251?B?wOLg8Oj/IO3gIO7h+uXq8uUglyDq7u3y8/AgMQ==?="),
        QStringLiteral("майл, от кого: =?Windows-1251?B?xOjx7+Xy9+XwINHKwMTA?= <scada@site.test>"),
        QStringLiteral("Письмо передано, ожидается ответ сервера..."),
        QStringLiteral("Сообщение отправлено"),
    };
    EXPECT_EQ(svc.view().MemoStatus, expectedStatus);
    EXPECT_EQ(svc.view().LabelSMTPStatus, QStringLiteral("Сообщение отправлено"));
    EXPECT_EQ(svc.view().ProgBarSend, 0);
    EXPECT_FALSE(svc.view().TimerProcess);
}

TEST_F(MailServiceSmtp, TlsFromTheStartWithLoginAndAVerifiedCertificate)
{
    startServer(tlsLogin());
    IniValues v;
    v.port = server->port();
    v.auth = 1;
    v.ca = certs_.caPem;
    configure(v, 4);
    svc.newAlarmMessage({QStringLiteral("Авария")});
    ASSERT_TRUE(runQueue());
    ASSERT_TRUE(server->waitForMessages(1));
    const SmtpServer::Received r = server->message(1);
    EXPECT_EQ(r.info.value(QStringLiteral("login")).toString(), kUser);
    EXPECT_EQ(bodyOf(r), QByteArray("\xC0\xE2\xE0\xF0\xE8\xFF\r\n"));
    EXPECT_TRUE(svc.view().MemoStatus.contains(QStringLiteral("тип подключения : с авторизацией")));
    EXPECT_TRUE(svc.view().MemoStatus.contains(QStringLiteral("логин пользов. : ") + kUser));
    EXPECT_TRUE(svc.view().MemoStatus.contains(QStringLiteral("пароль пользов.: ********")));
}

TEST_F(MailServiceSmtp, CertificatesThatCannotBeVerifiedAreRefused)
{
    struct Case {
        const char *what;
        bool trustCa;
        bool otherName;
    } cases[] = {
        {"authority not trusted", false, false},
        {"certificate for another host", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer::Options o = tlsLogin();
        if (c.otherName) {
            o.cert = certs_.otherNamePem;
            o.key = certs_.otherNameKey;
        }
        startServer(o);
        IniValues v;
        v.port = server->port();
        v.auth = 1;
        v.ca = c.trustCa ? certs_.caPem : QString();
        configure(v, 3);
        ASSERT_TRUE(svc.SendMessage());
        ASSERT_TRUE(waitSendEnd());
        EXPECT_EQ(svc.SendStatus(), MailSendStatus::Failed);
        EXPECT_TRUE(svc.view().MemoStatus.contains(QStringLiteral("Сообщение не отправлено!")));
        EXPECT_EQ(server->messageCount(), 0);
        server->stop();
    }
}

// 535 is a permanent refusal: the mail is given up after its first attempt, in the server's words.
TEST_F(MailServiceSmtp, WrongPasswordIsRefusedOnceThenDroppedKeepingTheText)
{
    startServer(tlsLogin());
    IniValues v;
    v.port = server->port();
    v.auth = 1;
    v.ca = certs_.caPem;
    v.password = QStringLiteral("wrong-Пароль");
    configure(v, 4);
    svc.newAlarmMessage({QStringLiteral("Авария")});
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(server->messageCount(), 0);
    // The attempt's error, then the end of the mail.
    const QStringList tail = svc.view().MemoStatus.mid(svc.view().MemoStatus.size() - 4);
    ASSERT_EQ(tail.size(), 4);
    EXPECT_EQ(tail[0], QStringLiteral("Ошибка при отправке сообщения"));
    EXPECT_EQ(tail[1], QStringLiteral("Статус отправки: ERROR - ответ сервера \"535 5.7.8 Authentication credentials "
                                      "invalid\""));
    EXPECT_EQ(tail[2], QStringLiteral("Сообщение не отправлено!"));
    EXPECT_EQ(tail[3], QStringLiteral("..."));
    EXPECT_EQ(svc.view().MemoMessage, QStringList{QStringLiteral("Авария")});
    EXPECT_EQ(svc.NewMessageCount(), 0);
    EXPECT_EQ(svc.view().EditNewMessage, QStringLiteral(">"));
}

TEST_F(MailServiceSmtp, ServerDownThenUpIsReachedByARetry)
{
    const int port = freeLoopbackPort();
    ASSERT_GT(port, 0);
    IniValues v;
    v.port = port;
    configure(v, 0);
    svc.newAlarmMessage({QStringLiteral("Авария")});
    for (int i = 0; i < 3; ++i) // idle -> pending -> send -> the attempt
        svc.tickMessage();
    ASSERT_TRUE(waitSendEnd());
    EXPECT_EQ(svc.SendStatus(), MailSendStatus::Failed);
    svc.tickMessage(); // the first repeat is due
    EXPECT_EQ(svc.MailRetry(), 1);
    EXPECT_EQ(svc.view().MemoStatus.last(), QStringLiteral("Повтор..."));

    SmtpServer::Options o;
    o.port = port;
    startServer(o);
    ASSERT_TRUE(runQueue());
    ASSERT_TRUE(server->waitForMessages(1));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(bodyOf(server->message(1)), QByteArray("\xC0\xE2\xE0\xF0\xE8\xFF\r\n"));
    EXPECT_TRUE(svc.view().MemoMessage.isEmpty());
}

TEST_F(MailServiceSmtp, AnAlarmArrivingDuringASendGoesInTheNextMail)
{
    startServer({});
    IniValues v;
    v.port = server->port();
    configure(v, 0);
    svc.newAlarmMessage({QStringLiteral("Насос 1")});
    for (int i = 0; i < 3; ++i)
        svc.tickMessage();
    // The send's result can only come back through the event loop, which has not run: the send is in progress.
    ASSERT_TRUE(svc.sending());
    svc.newAlarmMessage({QStringLiteral("Насос 2"), QStringLiteral("Насос 1")});
    ASSERT_TRUE(runQueue());
    ASSERT_TRUE(server->waitForMessages(2));
    EXPECT_EQ(bodyOf(server->message(1)), QByteArray("\xCD\xE0\xF1\xEE\xF1 1\r\n"));
    EXPECT_EQ(bodyOf(server->message(2)), QByteArray("\xCD\xE0\xF1\xEE\xF1 2\r\n\xCD\xE0\xF1\xEE\xF1 1\r\n"));
    EXPECT_TRUE(svc.view().MemoMessage.isEmpty());
    EXPECT_EQ(server->messageCount(), 2);
}

TEST_F(MailServiceSmtp, AManualSendWhileASendRunsIsRefused)
{
    startServer({});
    IniValues v;
    v.port = server->port();
    configure(v, 0);
    ASSERT_TRUE(svc.SendMessage());
    EXPECT_FALSE(svc.SendMessage());
    EXPECT_TRUE(svc.view().LabelSMTPStatus.startsWith(QStringLiteral("Отправка уже выполняется")));
    ASSERT_TRUE(waitSendEnd());
    EXPECT_EQ(svc.SendStatus(), MailSendStatus::Sent);
    ASSERT_TRUE(server->waitForMessages(1));
    // The start text of the pane went out; a manual send leaves the pane as it was.
    EXPECT_EQ(bodyOf(server->message(1)), QByteArray("Test sending the mail.\r\n\xD2\xE5\xF1\xF2\xEE\xE2\xEE\xE5 "
                                                     "\xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5.\r\n"));
    EXPECT_EQ(svc.view().MemoMessage.size(), 2);
    EXPECT_EQ(server->messageCount(), 1);
}

TEST_F(MailServiceSmtp, TheWatchdogAbandonsASilentServerAfterTwentySeconds)
{
    QTcpServer silent; // accepts connections and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    IniValues v;
    v.port = silent.serverPort();
    configure(v, 0);
    ASSERT_TRUE(svc.SendMessage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.view().LabelSMTPStatus == QStringLiteral("Соединение установлено."); },
                                kSendTimeoutMs));
    EXPECT_TRUE(svc.view().TimerProcess);
    for (int i = 0; i < kMailWatchdogMax; ++i)
        svc.tickProcess();
    EXPECT_EQ(svc.view().ProgBarSend, kMailWatchdogMax);
    EXPECT_EQ(svc.SendStatus(), MailSendStatus::Sending);
    svc.tickProcess();
    EXPECT_EQ(svc.view().MemoStatus.last(), QStringLiteral("TimeOut."));
    EXPECT_EQ(svc.SendStatus(), MailSendStatus::Failed);
    EXPECT_FALSE(svc.view().TimerProcess);
    EXPECT_EQ(svc.view().ProgBarSend, 0);
    // The transfer stops on its own soon after, as a failed send.
    ASSERT_TRUE(waitSendEnd());
    EXPECT_EQ(svc.SendStatus(), MailSendStatus::Failed);
    EXPECT_TRUE(svc.view().MemoStatus.contains(QStringLiteral("Сообщение не отправлено!")));
}

// ---- Delivery against servers that answer late, never, or not at all ------------------------------------------

namespace {

// The program's clocks are 20 s, 10 minutes and 1 s; the queue runs here on its own timers, much faster.
constexpr int kTestWatchdogMs = 2000;
constexpr int kTestFinalReplyMs = 4000;
constexpr int kTestTickMs = 100;
// What a busy machine may add to an attempt on top of its bounds.
constexpr int kAttemptSlackMs = 4000;
constexpr int kSettleTimeoutMs = 60000;

// The attempts of a queued message and how it ended, as the service shows them.
struct QueueWatch {
    int attempts = 0;
    std::vector<qint64> attemptMs;
    QStringList dropped;
    QStringList logged; // for the monitor's log pane

    void attach(MailService &svc)
    {
        QObject::connect(&svc, &MailService::changed, &svc, [this, &svc] {
            if (svc.sending() && !inFlight_) {
                ++attempts;
                started_.start();
            } else if (!svc.sending() && inFlight_) {
                attemptMs.push_back(started_.elapsed());
            }
            inFlight_ = svc.sending();
        });
        QObject::connect(&svc, &MailService::mailDropped, &svc, [this](const QString &t) { dropped << t; });
        QObject::connect(&svc, &MailService::logLine, &svc, [this](const QString &t) { logged << t; });
    }

private:
    bool inFlight_ = false;
    QElapsedTimer started_;
};

MailTiming fastTiming()
{
    MailTiming t;
    t.watchdogMs = kTestWatchdogMs;
    t.messageTickMs = kTestTickMs;
    t.finalReplyMs = kTestFinalReplyMs;
    return t;
}

bool settled(const MailService &s)
{
    return s.MailState() == MailQueueState::Idle && s.NewMessageCount() == 0 && !s.sending();
}

} // namespace

TEST_F(MailServiceSmtp, TheProgramsClocksAreTwentySecondsAndOneSecond)
{
    const MailTiming t;
    EXPECT_EQ(t.watchdogMs, 20000);
    EXPECT_EQ(t.processTickMs(), 200);
    EXPECT_EQ(t.transferLimitMs(), 19000);
    EXPECT_EQ(t.finalReplyMs, 600000);
    EXPECT_EQ(t.messageTickMs, 1000);
    EXPECT_EQ(kMailMaxRetries + 1, 4);
}

// One alarm mail against each behaviour of a server: the copies it got (one when it said so, none when it refused
// or was never reached), the attempts, how the queue ended, and how long each attempt could take. The watchdog
// bounds an attempt only up to the message's end: a server that answers it after the watchdog's time still gets
// exactly one copy, and one that never answers gets the message once more, no more. No attempt starts before the
// previous one has ended, and all attempts of the message carry one Message-ID. A permanent refusal (5yz) ends the
// mail at once and is reported in the server's words; a mail that cannot even be built (no recipient, a bad sender
// or server name) asks no server and is dropped at once, and the next alarm starts a new one. Every report says why
// in Russian and counts the attempts really made.
TEST_F(MailServiceSmtp, EachServerBehaviourGetsOneCopyWhereItSaidSoInBoundedAttempts)
{
    const double watchdogSeconds = kTestWatchdogMs / 1000.0;
    enum Ending { Sent, Dropped, Uncertain };
    const QString afterFour = QStringLiteral("Письмо об аварии не отправлено после 4 попыток: ");
    const QString refused = QStringLiteral("Письмо об аварии не отправлено: почтовый сервер отказал, повторов не будет: ");
    const QString unasked = QStringLiteral("Письмо об аварии не отправлено, почтовый сервер не запрашивался: ");
    struct Case {
        const char *what;
        SmtpServer::Options server;
        bool serverUp;
        bool wrongPassword;
        int attempts; // connections made, per alarm
        int delivered;
        int offered; // ends of message the server saw; -1: none listening
        Ending ending;
        QString dropped = {}; // the report of a dropped mail; one ending in ": " is its beginning
        const char *to = "op@site.test";
        int alarms = 1; // each a mail of its own, one after the other has settled
        const char *from = "scada@site.test";
        const char *host = "127.0.0.1";
        int security = kSecurityPlain; // with TLS the server has the certificate of another host
    } cases[] = {
        {"accepted", {}, true, false, 1, 1, 1, Sent},
        {"answer after half the watchdog", {0, {}, {}, {}, {}, 0.5 * watchdogSeconds}, true, false, 1, 1, 1, Sent},
        {"answer after 1.25 watchdogs", {0, {}, {}, {}, {}, 1.25 * watchdogSeconds}, true, false, 1, 1, 1, Sent},
        {"no answer ever", {0, {}, {}, {}, {}, 0, true}, true, false, 2, 0, 2, Uncertain},
        {"535: wrong password", {0, {}, {}, kUser, kPassword}, true, true, 1, 0, 0, Dropped,
         refused + QStringLiteral("ответ сервера \"535 5.7.8 Authentication credentials invalid\"")},
        {"554: message refused", {0, {}, {}, {}, {}, 0, false, true}, true, false, 1, 0, 1, Dropped,
         refused + QStringLiteral("ответ сервера \"554 5.7.1 Message refused\"")},
        {"connection refused", {}, false, false, 4, 0, -1, Dropped,
         afterFour + QStringLiteral("почтовый сервер 127.0.0.1:%PORT% не принимает соединение: он не запущен, или "
                                    "порт закрыт")},
        {"a certificate for another host", {}, true, false, 4, 0, 0, Dropped,
         afterFour + QStringLiteral("сертификат почтового сервера 127.0.0.1:%PORT% не прошел проверку: он выдан не "
                                    "этому серверу или не заверен известным центром сертификации"),
         "op@site.test", 1, "scada@site.test", "127.0.0.1", kSecurityTls},
        {"no recipient, two alarms", {}, true, false, 0, 0, 0, Dropped,
         unasked + QStringLiteral("Не указан адрес получателя"), "", 2},
        {"a bad sender", {}, true, false, 0, 0, 0, Dropped,
         unasked + QStringLiteral("Неверный адрес почты: \"диспетчер\""), "op@site.test", 1, "диспетчер"},
        {"a bad server name", {}, true, false, 0, 0, 0, Dropped,
         unasked + QStringLiteral("Неверное имя SMTP сервера: \"smtp server\""), "op@site.test", 1,
         "scada@site.test", "smtp server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportedExceptions reported;
        server = std::make_unique<SmtpServer>(dir.filePath(QStringLiteral("received-%1").arg(&c - cases)));
        IniValues v;
        v.to = QString::fromUtf8(c.to);
        v.from = QString::fromUtf8(c.from);
        v.host = QString::fromUtf8(c.host);
        SmtpServer::Options options = c.server;
        if (c.security != kSecurityPlain) {
            options.cert = certs_.otherNamePem;
            options.key = certs_.otherNameKey;
            v.ca = certs_.caPem;
        }
        if (c.serverUp) {
            startServer(options);
            v.port = server->port();
        } else {
            v.port = freeLoopbackPort();
        }
        if (c.wrongPassword) {
            v.auth = 1;
            v.password = QStringLiteral("wrong-Пароль");
        }
        MailService mail;
        QueueWatch watch;
        watch.attach(mail);
        configure(mail, v, c.security);
        mail.setTiming(fastTiming());
        mail.startTimers();
        QElapsedTimer clock;
        clock.start();
        for (int alarm = 1; alarm <= c.alarms; ++alarm) {
            mail.newAlarmMessage({QStringLiteral("Авария насоса №1")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return settled(mail); }, kSettleTimeoutMs)) << "alarm " << alarm;
            if (c.ending == Dropped) {
                EXPECT_EQ(watch.dropped.size(), alarm) << "one report per mail";
            }
        }
        const qint64 took = clock.elapsed();

        EXPECT_EQ(watch.attempts, c.attempts * c.alarms);
        const int bound = kTestWatchdogMs + kTestFinalReplyMs + kAttemptSlackMs;
        for (qint64 ms : watch.attemptMs)
            EXPECT_LT(ms, bound);
        EXPECT_LT(took, std::max(1, c.attempts) * c.alarms * bound);
        if (c.serverUp) {
            // Every message offered has met its fate at the server before the copies are counted.
            ASSERT_TRUE(QTest::qWaitFor([&] { return server->eventCount(QStringLiteral("DATA")) * 2 ==
                                                     server->events().size(); }, kSendTimeoutMs))
                << server->events().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(server->eventCount(QStringLiteral("DATA")), c.offered);
            EXPECT_EQ(server->messageCount(), c.delivered);
            const QStringList events = server->events();
            QSet<QString> ids;
            for (int i = 0; i + 1 < events.size(); i += 2) {
                const QString n = QString::number(i / 2 + 1);
                EXPECT_TRUE(events[i].startsWith(QStringLiteral("DATA ") + n + QLatin1Char(' '))) << events[i].toStdString();
                EXPECT_TRUE(events[i + 1].endsWith(QLatin1Char(' ') + n)) << "the next attempt waited for this one";
                ids.insert(events[i].section(QLatin1Char(' '), 2));
            }
            EXPECT_LE(ids.size(), 1) << "one Message-ID for every attempt";
        }
        switch (c.ending) {
        case Sent:
            EXPECT_TRUE(mail.view().MemoMessage.isEmpty());
            EXPECT_TRUE(watch.dropped.isEmpty());
            EXPECT_TRUE(watch.logged.isEmpty());
            EXPECT_EQ(mail.view().MemoStatus.last(), QStringLiteral("Сообщение отправлено"));
            break;
        case Dropped: {
            EXPECT_EQ(mail.view().MemoStatus.last(), QStringLiteral("..."));
            EXPECT_EQ(mail.view().MemoMessage, QStringList{QStringLiteral("Авария насоса №1")}) << "the text stays";
            ASSERT_EQ(watch.dropped.size(), c.alarms);
            const QString expected = QString(c.dropped).replace(QStringLiteral("%PORT%"), QString::number(v.port));
            for (const QString &d : watch.dropped)
                EXPECT_EQ(d.toStdString(), expected.toStdString());
            EXPECT_EQ(watch.logged, watch.dropped);
            ASSERT_TRUE(QTest::qWaitFor([&] { return reported.lines().size() >= c.alarms; }, kSendTimeoutMs));
            QStringList exceptionLines;
            for (const QString &d : watch.dropped)
                exceptionLines << QStringLiteral("scada::MailService> EMailError : ") + d;
            EXPECT_EQ(reported.lines(), exceptionLines);
            break;
        }
        case Uncertain:
            // Said after each attempt, not dropped: the server may have the message.
            EXPECT_EQ(mail.view().MemoStatus.last(), QStringLiteral("..."));
            EXPECT_TRUE(watch.dropped.isEmpty());
            ASSERT_EQ(watch.logged.size(), 2);
            for (const QString &line : watch.logged)
                EXPECT_TRUE(line.contains(QStringLiteral("возможно, доставлено"))) << line.toStdString();
            EXPECT_TRUE(watch.logged[0].endsWith(QStringLiteral("повторяется один раз с тем же Message-ID.")));
            EXPECT_TRUE(watch.logged[1].endsWith(QStringLiteral("повторов больше не будет.")));
            EXPECT_TRUE(reported.lines().isEmpty());
            break;
        }
        EXPECT_EQ(mail.view().EditNewMessage, QStringLiteral(">"));
        server->stop();
    }
}

// The operator's choice of a plain connection is kept in "Mail.ini": after a restart the alarm mail goes out plain
// at the first attempt, not four times over TLS to a server that has none.
TEST_F(MailServiceSmtp, ThePlainConnectionChosenBeforeARestartIsUsedAfterIt)
{
    startServer({});
    IniValues v;
    v.port = server->port();
    configure(v, kSecurityTls);
    ASSERT_FALSE(readFile(iniPath()).contains("Security"));
    MailSettingsInput in;
    in.ServerName = QStringLiteral("127.0.0.1");
    in.ServerPort = QString::number(server->port());
    in.AuthType = 0;
    in.Security = kSecurityPlain;
    in.PersonalEmail = QStringLiteral("scada@site.test");
    in.ToEmail = QStringLiteral("op@site.test");
    in.Subject = QStringLiteral("Авария");
    ASSERT_TRUE(svc.saveSettings(in));
    EXPECT_TRUE(readFile(iniPath()).contains("\r\nSecurity=0\r\n"));

    MailService restarted;
    QueueWatch watch;
    watch.attach(restarted);
    restarted.LoadConfiguration(iniPath());
    EXPECT_EQ(restarted.view().Fields.cbxSecurity, kSecurityPlain);
    restarted.setTiming(fastTiming());
    restarted.startTimers();
    restarted.newAlarmMessage({QStringLiteral("Авария")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(restarted); }, kSettleTimeoutMs));
    EXPECT_EQ(watch.attempts, 1);
    EXPECT_TRUE(watch.dropped.isEmpty());
    ASSERT_TRUE(server->waitForMessages(1));
    EXPECT_EQ(server->messageCount(), 1);
}

// The program's stop while an attempt hangs on a server that never answers the end of the message: the service
// goes without waiting out the program's 10 minutes for the answer, and the server sees the client go.
TEST_F(MailServiceSmtp, AStopDuringAHungAttemptEndsWithinAFewSeconds)
{
    SmtpServer::Options o;
    o.dataNever = true;
    startServer(o);
    IniValues v;
    v.port = server->port();
    auto mail = std::make_unique<MailService>();
    configure(*mail, v, kSecurityPlain);
    QStringList logged;
    QObject::connect(mail.get(), &MailService::logLine, &svc, [&](const QString &t) { logged << t; });
    mail->startTimers();
    mail->newAlarmMessage({QStringLiteral("Авария")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->eventCount(QStringLiteral("DATA")) == 1; }, kSettleTimeoutMs));
    ASSERT_TRUE(mail->sending());
    ReportedExceptions reported;
    QElapsedTimer clock;
    clock.start();
    mail.reset();
    EXPECT_LT(clock.elapsed(), kHangMs) << "the stop did not wait for the answer";
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->eventCount(QStringLiteral("ABANDONED")) == 1; }, kSendTimeoutMs));
    EXPECT_EQ(server->messageCount(), 0);
    // The message had gone whole: what became of it is unknown, and said so.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("исход неизвестен"))) << logged[0].toStdString();
    EXPECT_EQ(reported.lines(), QStringList{QStringLiteral("scada::MailService> EMailUnknown : ") + logged[0]});
}

// ---- Servers slow to answer the end of the message, at the program's own clocks -------------------------------

namespace {

// How a server meets the end of a message, and what the alarm mail must come to against it.
struct SlowServerCase {
    const char *name;
    double replyAfterSeconds; // the answer to the message's end (or the close) this long after it
    bool storeAtDot;          // kept as soon as the end arrives, else only once 250 reaches the client
    bool closeWithoutReply;
    bool neverReply;
    bool stopInTheWait;       // the program stops while it waits for the answer, once the server has the message
    int offered;              // ends of message the server sees
    int stored;               // copies it keeps, all with one Message-ID
    MailSendStatus ending;    // None: settled as sent; Uncertain: may have been delivered; Sending: stopped
};

// 20 s watchdog, 10 minute wait for the answer, 1 s queue tick: the program's clocks. A reply after 25 or 45 s
// is one the watchdog would have cut; the copies stored say whether it did.
const SlowServerCase kSlowServers[] = {
    {"Reply5sStoredAtReply", 5, false, false, false, false, 1, 1, MailSendStatus::None},
    {"Reply5sStoredAtDot", 5, true, false, false, false, 1, 1, MailSendStatus::None},
    {"Reply25sStoredAtReply", 25, false, false, false, false, 1, 1, MailSendStatus::None},
    {"Reply25sStoredAtDot", 25, true, false, false, false, 1, 1, MailSendStatus::None},
    {"Reply45sStoredAtReply", 45, false, false, false, false, 1, 1, MailSendStatus::None},
    {"Reply45sStoredAtDot", 45, true, false, false, false, 1, 1, MailSendStatus::None},
    // No answer can come: the one repeat may give the receiver a second copy, recognisable by its Message-ID.
    {"ClosedWithoutReplyStoredAtDot", 1, true, true, false, false, 2, 2, MailSendStatus::Uncertain},
    {"ClosedWithoutReplyNotStored", 1, false, true, false, false, 2, 0, MailSendStatus::Uncertain},
    {"StopDuringTheWaitStoredAtDot", 0, true, false, true, true, 1, 1, MailSendStatus::Sending},
    {"StopDuringTheWaitStoredAtReply", 0, false, false, true, true, 1, 0, MailSendStatus::Sending},
};

// The longest any case may take: the slowest answer, the repeat's second wait, and a loaded machine's share.
constexpr int kSlowCaseLimitMs = 120000;

void PrintTo(const SlowServerCase &c, std::ostream *os) { *os << c.name; }

class SlowMailServer : public MailServiceSmtp, public ::testing::WithParamInterface<SlowServerCase> {};

} // namespace

TEST_P(SlowMailServer, OneAlarmMailGetsOneCopyWhereTheServerStoredOne)
{
    const SlowServerCase &c = GetParam();
    SmtpServer::Options o;
    o.dataDelaySeconds = c.replyAfterSeconds;
    o.dataNever = c.neverReply;
    o.storeAtDot = c.storeAtDot;
    o.closeWithoutReply = c.closeWithoutReply;
    startServer(o);
    IniValues v;
    v.port = server->port();
    auto mail = std::make_unique<MailService>();
    configure(*mail, v, kSecurityPlain);
    QStringList logged;
    bool timedOut = false;
    QObject::connect(mail.get(), &MailService::logLine, &svc, [&](const QString &t) { logged << t; });
    QObject::connect(mail.get(), &MailService::changed, &svc, [&, m = mail.get()] {
        timedOut = timedOut || m->view().MemoStatus.contains(QStringLiteral("TimeOut."));
    });
    mail->startTimers();
    QElapsedTimer clock;
    clock.start();
    mail->newAlarmMessage({QStringLiteral("Авария насоса №1")});

    ReportedExceptions reported;
    if (c.stopInTheWait) {
        // The server has the message's end (and, storing at the end, has kept it) and keeps its answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return mail->awaitingReply()
                                                 && server->events().size() == (c.storeAtDot ? 2 : 1); },
                                    kSettleTimeoutMs))
            << server->events().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(mail->sending());
        QElapsedTimer stop;
        stop.start();
        mail.reset();
        const qint64 stopMs = stop.elapsed();
        RecordProperty("stop_ms", static_cast<int>(stopMs));
        std::cout << "[ TIME     ] " << c.name << ": stopped in " << stopMs << " ms\n";
        EXPECT_LT(stopMs, kHangMs) << "the stop did not wait for the answer";
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].contains(QStringLiteral("исход неизвестен"))) << logged[0].toStdString();
        EXPECT_EQ(reported.lines(), QStringList{QStringLiteral("scada::MailService> EMailUnknown : ") + logged[0]});
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(*mail); }, kSlowCaseLimitMs));
    }
    const qint64 took = clock.elapsed();
    RecordProperty("took_ms", static_cast<int>(took));
    std::cout << "[ TIME     ] " << c.name << ": " << took << " ms\n";

    // Every message offered has met its fate at the server before the copies are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->eventCount(QStringLiteral("DATA")) == c.offered
                                             && server->events().size() == c.offered * (c.storeAtDot ? 3 : 2); },
                                kSendTimeoutMs))
        << server->events().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server->messageCount(), c.stored);
    QSet<QString> ids;
    for (const QString &e : server->events())
        if (e.startsWith(QStringLiteral("DATA ")))
            ids.insert(e.section(QLatin1Char(' '), 2));
    EXPECT_EQ(ids.size(), 1) << "one Message-ID for every offer";
    EXPECT_FALSE(timedOut) << "the watchdog never cut the wait for the answer";
    if (c.ending == MailSendStatus::None) {
        EXPECT_GE(took, static_cast<qint64>(c.replyAfterSeconds * 1000));
        EXPECT_EQ(mail->view().MemoStatus.last(), QStringLiteral("Сообщение отправлено"));
        EXPECT_TRUE(logged.isEmpty());
        EXPECT_TRUE(mail->view().MemoMessage.isEmpty());
    } else if (c.ending == MailSendStatus::Uncertain) {
        ASSERT_EQ(logged.size(), 2);
        EXPECT_TRUE(logged[0].contains(QStringLiteral("возможно, доставлено; повторяется один раз")))
            << logged[0].toStdString();
        EXPECT_TRUE(logged[1].contains(QStringLiteral("возможно, доставлено; повторов больше не будет")))
            << logged[1].toStdString();
        EXPECT_EQ(mail->NewMessageCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AtTheProgramsClocks, SlowMailServer, ::testing::ValuesIn(kSlowServers),
                         [](const ::testing::TestParamInfo<SlowServerCase> &i) { return std::string(i.param.name); });
