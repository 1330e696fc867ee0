#include "monitor/mail/MailService.h"

#include "monitor/mail/MailMessage.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Format.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace scada {

namespace {

const QString kServiceClass = QStringLiteral("scada::MailService");
const QStringList kStartMessage{QStringLiteral("Test sending the mail."), QStringLiteral("Тестовое сообщение.")};

QString caPath(const QString &caFile, const QString &iniPath)
{
    if (caFile.isEmpty() || QDir::isAbsolutePath(caFile))
        return caFile;
    return QFileInfo(iniPath).dir().filePath(caFile);
}

} // namespace

MailService::MailService(QObject *parent) : QObject(parent)
{
    view_.MemoMessage = kStartMessage;
    connect(&sender_, &MailSender::status, this, guarded(&sender_, [this](const QString &text) {
        view_.LabelSMTPStatus = text;
        emit changed();
    }));
    connect(&sender_, &MailSender::connected, this, guarded(&sender_, [this] {
        view_.ProgBarSend = 0;
        emit changed();
    }));
    connect(&sender_, &MailSender::disconnected, this, guarded(&sender_, [this] {
        view_.ProgBarSend = 0;
        setWatchdog(false);
        emit changed();
    }));
    connect(&sender_, &MailSender::messageSent, this, guarded(&sender_, this, &MailService::onMessageSent));
    connect(&sender_, &MailSender::finished, this, guarded(&sender_, this, &MailService::onFinished));
}

// The program's stop does not wait for a slow server: whatever the server made of a message whose reply was
// awaited is unknown, and said so where it can still be read.
MailService::~MailService()
{
    if (sender_.stop() != MailOutcome::NoFinalReply)
        return;
    const QString text = QStringLiteral("Программа остановлена до ответа почтового сервера на письмо %1: "
                                        "исход неизвестен, письмо, возможно, доставлено.")
                             .arg(sendMessageId_);
    emit logLine(text);
    ReportException(kServiceClass, {QStringLiteral("EMailUnknown"), text});
}

void MailService::LoadConfiguration(const QString &path)
{
    path_ = path;
    MailSettingsLoad load = LoadMailSettings(path);
    takeSettings(load.settings);
    if (!load.warning.isEmpty())
        Prompts::instance().warning(load.warning);
}

bool MailService::saveSettings(const MailSettingsInput &input)
{
    QString error;
    MailSettings next;
    if (!SaveMailSettings(path_, input, settings_, &next, &error)) {
        Prompts::instance().warning(QStringLiteral("Настройки почты не сохранены.\n") + error);
        return false;
    }
    takeSettings(next);
    return true;
}

// The settings as loaded or saved fill the message fields and the settings page; the priority stays as chosen.
void MailService::takeSettings(const MailSettings &s)
{
    settings_ = s;
    MailFields &f = view_.Fields;
    f.ledFrom = s.MailFromName;
    f.ledTo = s.MailToEmail;
    f.ledCC = s.MailCopyEmail;
    f.ledSubject = s.MailSubject;
    f.cbxSecurity = s.MailSecurity;
    MailSmtpPage &p = view_.Smtp;
    p.SMTPServer = s.MailServerName;
    p.SMTPPort = QString::number(s.MailServerPort);
    p.cboAuthType = s.MailAuthType >= 0 && s.MailAuthType < kAuthTypeChoices ? s.MailAuthType : -1;
    p.edtAccount = s.MailServerUser;
    p.edtPassword = s.MailServerPassword;
    p.ledEmail = s.MailPersonalEmail;
    emit changed();
}

void MailService::setFields(const MailFields &f)
{
    if (f == view_.Fields)
        return;
    view_.Fields = f;
    emit changed();
}

void MailService::setMessageLines(const QStringList &lines)
{
    if (lines == view_.MemoMessage)
        return;
    view_.MemoMessage = lines;
    emit changed();
}

void MailService::SetNewMessage()
{
    ++newMessageCount_;
    showPending();
}

void MailService::newAlarmMessage(const QStringList &lines)
{
    view_.MemoMessage = lines;
    SetNewMessage();
}

void MailService::showPending()
{
    view_.EditNewMessage = newMessageCount_ > 0 ? QString::number(newMessageCount_) : kNoPendingText;
    emit changed();
}

// The SMTP client's connection parameters; an unknown authentication type leaves the login as it was.
void MailService::SetSmtpParams()
{
    if (settings_.MailAuthType == 0)
        smtp_ = Smtp{};
    else if (settings_.MailAuthType == 1)
        smtp_ = Smtp{true, settings_.MailServerUser, settings_.MailServerPassword};
}

bool MailService::SetMessage(MailJob &job, QStringList &statusLines, QString &error)
{
    MailContent m;
    const MailFields &f = view_.Fields;
    m.fromName = f.ledFrom;
    m.subject = f.ledSubject;
    m.bodyLines = view_.MemoMessage;
    m.priority = f.cboPriority;
    m.date = Clock::instance().now();
    const QString sender = ParseSenderAddress(settings_.MailPersonalEmail, &m.fromAddress, nullptr)
                               ? SenderHeader(m.fromName, m.fromAddress)
                               : settings_.MailPersonalEmail;
    statusLines = QStringList{
        QStringLiteral("почтовый сервер: ") + settings_.MailServerName,
        QStringLiteral("почтовый порт  : ") + QString::number(settings_.MailServerPort),
        QStringLiteral("логин пользов. : ") + smtp_.user,
        QStringLiteral("пароль пользов.: ") + (smtp_.login ? kPasswordMask : QString()),
        smtp_.login ? QStringLiteral("тип подключения : с авторизацией")
                    : QStringLiteral("тип подключения : без авторизации"),
        QStringLiteral("тема письма  : ") + EncodeMimeHeader(m.subject),
        QStringLiteral("майл, от кого: ") + sender,
    };
    if (!ValidSmtpHost(settings_.MailServerName)) {
        error = QStringLiteral("Неверное имя SMTP сервера: \"%1\"").arg(settings_.MailServerName);
        return false;
    }
    if (!ParseSenderAddress(settings_.MailPersonalEmail, &m.fromAddress, &error)
        || !ParseAddressList(f.ledTo, &m.to, &error) || !ParseAddressList(f.ledCC, &m.cc, &error))
        return false;
    m.replyTo = m.fromAddress;
    for (const QString &a : m.to + m.cc)
        if (!job.recipients.contains(a, Qt::CaseInsensitive))
            job.recipients << a;
    if (job.recipients.isEmpty()) {
        error = QStringLiteral("Не указан адрес получателя");
        return false;
    }
    job.host = settings_.MailServerName;
    job.port = settings_.MailServerPort;
    job.tls = f.cbxSecurity > 0;
    job.caFile = caPath(settings_.MailCAFile, path_);
    job.login = smtp_.login;
    // SASL credentials are UTF-8 whatever the mail's code page (RFC 4616).
    job.user = smtp_.user.toUtf8();
    job.password = smtp_.password.toUtf8();
    job.from = m.fromAddress;
    // The repeats of a queued message keep its identifier, so that a server which took an attempt without saying
    // so in time lets the receiver see the repeat for what it is.
    const QByteArray identity = toCp1251(m.fromAddress + QLatin1Char('\n') + m.subject + QLatin1Char('\n')
                                         + m.bodyLines.join(QLatin1Char('\n')));
    if (!queuedSend_ || queuedMessageId_.isEmpty() || identity != queuedIdentity_)
        m.messageId = NewMessageId(m.fromAddress, m.date);
    else
        m.messageId = queuedMessageId_;
    if (queuedSend_) {
        queuedMessageId_ = m.messageId;
        queuedIdentity_ = identity;
    }
    job.message = BuildMailMessage(m);
    sendMessageId_ = m.messageId;
    job.transferLimitMs = timing_.transferLimitMs();
    job.finalReplyMs = timing_.finalReplyMs;
    job.connectTimeoutMs = std::min(kSmtpConnectTimeoutMs, job.transferLimitMs);
    return true;
}

bool MailService::SendMessage() { return startSend(false); }

bool MailService::startSend(bool queued)
{
    if (sender_.busy()) {
        const QString text = QStringLiteral("Отправка уже выполняется: новое письмо не отправлено.");
        addStatus(text);
        view_.LabelSMTPStatus = text;
        emit changed();
        return false;
    }
    queuedSend_ = queued;
    watchdogFired_ = false;
    awaitingReply_ = false;
    unsendable_ = false;
    SetSmtpParams();
    MailJob job;
    QStringList lines;
    QString error;
    const bool ready = SetMessage(job, lines, error);
    status_ = scada::MailSendStatus::None;
    view_.MemoStatus = lines;
    if (view_.ProgBarSend >= kMailWatchdogMax)
        view_.ProgBarSend = 0;
    setWatchdog(true);
    // Counted for a message that cannot even be built too: when its attempts are over, the queue drops what it
    // took on, as for one that failed on the wire, and a later alarm starts a new mail.
    countAtSend_ = newMessageCount_;
    if (!ready) {
        fail(error);
        // Settings that cannot make a mail make none at the next attempt either: no server is asked.
        unsendable_ = true;
        return true;
    }
    status_ = scada::MailSendStatus::Sending;
    if (queued) {
        queuedJob_ = job;
        queuedStatus_ = lines;
        ++attempts_;
    }
    sender_.start(std::move(job));
    emit changed();
    return true;
}

// The same bytes as the attempt that may have been delivered, whatever the pane holds now: the receiver sees the
// same Message-ID, and alarms that came meanwhile stay pending for the next mail.
void MailService::repeatUncertain()
{
    repeatSame_ = false;
    queuedSend_ = true;
    watchdogFired_ = false;
    awaitingReply_ = false;
    status_ = scada::MailSendStatus::Sending;
    view_.MemoStatus = queuedStatus_;
    view_.ProgBarSend = 0;
    setWatchdog(true);
    sendMessageId_ = queuedMessageId_;
    ++attempts_;
    sender_.start(queuedJob_);
    emit changed();
}

// The message's last byte has gone: the watchdog's part is over, the reply is awaited.
void MailService::onMessageSent()
{
    if (!sender_.busy())
        return;
    awaitingReply_ = true;
    view_.ProgBarSend = 0;
    setWatchdog(false);
    const QString text = QStringLiteral("Письмо передано, ожидается ответ сервера...");
    addStatus(text);
    view_.LabelSMTPStatus = text;
    emit changed();
}

void MailService::onFinished(MailOutcome outcome, const QString &error)
{
    awaitingReply_ = false;
    if (outcome == MailOutcome::NoFinalReply) {
        onNoFinalReply(error);
        return;
    }
    if (outcome != MailOutcome::Accepted) {
        // The transfer's own limit ran out before the watchdog: the same story in the status pane.
        if (outcome == MailOutcome::TimedOut && !watchdogFired_)
            addStatus(QStringLiteral("TimeOut."));
        fail(error);
        refused_ = outcome == MailOutcome::Refused;
        return;
    }
    const QString text = QStringLiteral("Сообщение отправлено");
    addStatus(text);
    view_.LabelSMTPStatus = text;
    status_ = scada::MailSendStatus::Sent;
    endSend();
    // The server has the message: the queue is done with it, whatever it made of the attempt meanwhile.
    if (queuedSend_)
        settleQueue(true);
}

// Neither sent nor failed: the server may have stored the message. A queued one is repeated once at most.
void MailService::onNoFinalReply(const QString &error)
{
    const QString text = QStringLiteral("Письмо, возможно, доставлено: ответ сервера на конец письма не получен.");
    addStatus(QStringLiteral("Статус отправки: ") + error);
    addStatus(text);
    view_.LabelSMTPStatus = text;
    status_ = scada::MailSendStatus::Uncertain;
    endSend();
    if (!queuedSend_)
        return;
    const bool repeat = !uncertainRepeated_ && retry_ < kMailMaxRetries;
    uncertain_ = true;
    emit logLine(QStringLiteral("Письмо об аварии %1: ответ сервера на конец письма не получен (%2), возможно, "
                                "доставлено; %3")
                     .arg(sendMessageId_, error,
                          repeat ? QStringLiteral("повторяется один раз с тем же Message-ID.")
                                 : QStringLiteral("повторов больше не будет.")));
}

void MailService::fail(const QString &error)
{
    addStatus(QStringLiteral("Ошибка при отправке сообщения"));
    addStatus(QStringLiteral("Статус отправки: ERROR - ") + error);
    addStatus(QStringLiteral("Сообщение не отправлено!"));
    status_ = scada::MailSendStatus::Failed;
    // Not the abort that the watchdog caused.
    lastError_ = watchdogFired_ ? QStringLiteral("почтовый сервер не ответил за %1 с").arg(timing_.watchdogMs / 1000) : error;
    refused_ = false;
    unsendable_ = false;
    view_.LabelSMTPStatus = error;
    endSend();
}

void MailService::endSend()
{
    view_.ProgBarSend = 0;
    setWatchdog(false);
    emit changed();
}

void MailService::tickProcess()
{
    if (!view_.TimerProcess)
        return;
    if (view_.ProgBarSend < kMailWatchdogMax) {
        ++view_.ProgBarSend;
        emit changed();
        return;
    }
    view_.ProgBarSend = 0;
    setWatchdog(false);
    // A message that has gone whole is not the watchdog's any more (its notice may still be on its way).
    if (sender_.busy() && !sender_.abortBeforeEnd()) {
        emit changed();
        return;
    }
    addStatus(QStringLiteral("TimeOut."));
    status_ = scada::MailSendStatus::Failed;
    watchdogFired_ = true; // the transfer then ends at once, as failed unless the server had just accepted it
    emit changed();
}

void MailService::tickMessage()
{
    switch (state_) {
    case MailQueueState::Idle:
        if (newMessageCount_ > 0)
            state_ = MailQueueState::Pending;
        break;
    case MailQueueState::Pending:
        retry_ = 0;
        status_ = scada::MailSendStatus::None;
        state_ = view_.MemoMessage.isEmpty() ? MailQueueState::Idle : MailQueueState::Send;
        break;
    case MailQueueState::Send:
        // One send at a time: an attempt waits for a manual send to end.
        if (sender_.busy())
            break;
        state_ = MailQueueState::Wait;
        if (repeatSame_)
            repeatUncertain();
        else
            startSend(true);
        break;
    case MailQueueState::Wait:
        // An attempt counts only once its transfer has ended: until then the server may still accept it.
        if (status_ == scada::MailSendStatus::Sent)
            settleQueue(true);
        else if (status_ == scada::MailSendStatus::Failed && !sender_.busy())
            retryOrDrop();
        else if (status_ == scada::MailSendStatus::Uncertain && !sender_.busy())
            repeatOrGiveUp();
        break;
    }
    emit changed();
}

void MailService::retryOrDrop()
{
    if (uncertain_) {
        // The repeat of a message that may have been delivered: no third offer.
        giveUpUncertain(QStringLiteral("Повтор письма об аварии %1 не удался (%2); первая передача, возможно, "
                                       "доставлена.")
                            .arg(queuedMessageId_, lastError_));
    } else if (retry_ < kMailMaxRetries && !refused_ && !unsendable_) {
        ++retry_;
        addStatus(QStringLiteral("Повтор..."));
        state_ = MailQueueState::Send;
    } else {
        addStatus(QStringLiteral("..."));
        dropQueued();
    }
}

void MailService::repeatOrGiveUp()
{
    if (uncertainRepeated_ || retry_ >= kMailMaxRetries) {
        giveUpUncertain({}); // said when the attempt ended
        return;
    }
    ++retry_;
    uncertainRepeated_ = true;
    repeatSame_ = true;
    addStatus(QStringLiteral("Повтор..."));
    state_ = MailQueueState::Send;
}

void MailService::giveUpUncertain(const QString &why)
{
    addStatus(QStringLiteral("..."));
    settleQueue(false);
    if (!why.isEmpty())
        emit logLine(why);
}

// Ends the queue's cycle. Messages counted while the attempt ran stay pending with the text they left in the
// pane, so that an alarm arriving during a send goes out in the next mail.
void MailService::settleQueue(bool sent)
{
    newMessageCount_ = std::max(0, newMessageCount_ - countAtSend_);
    countAtSend_ = 0;
    if (sent && newMessageCount_ == 0)
        view_.MemoMessage.clear();
    state_ = MailQueueState::Idle;
    retry_ = 0;
    status_ = scada::MailSendStatus::None;
    queuedMessageId_.clear();
    queuedIdentity_.clear();
    queuedJob_ = MailJob{};
    queuedStatus_.clear();
    uncertain_ = uncertainRepeated_ = repeatSame_ = false;
    attempts_ = 0;
    showPending();
}

// After the last attempt the message is given up: said where the operator looks, not only in the mail window.
// A 5yz refusal ends the message at its first such reply: the same message would be refused again.
void MailService::dropQueued()
{
    QString text;
    if (refused_)
        text = QStringLiteral("Письмо об аварии не отправлено: почтовый сервер отказал, повторов не будет: %1").arg(lastError_);
    else if (attempts_ == 0)
        text = QStringLiteral("Письмо об аварии не отправлено, почтовый сервер не запрашивался: %1").arg(lastError_);
    else
        text = QStringLiteral("Письмо об аварии не отправлено после %1: %2")
                   .arg(CountText(attempts_, u"попытки", u"попыток", u"попыток"), lastError_);
    refused_ = false;
    unsendable_ = false;
    settleQueue(false);
    emit mailDropped(text);
    emit logLine(text);
    ReportException(kServiceClass, {QStringLiteral("EMailError"), text});
}

void MailService::addStatus(const QString &line) { view_.MemoStatus << line; }

void MailService::setWatchdog(bool on)
{
    view_.TimerProcess = on;
    if (!processTimer_)
        return;
    if (on && !processTimer_->isActive())
        processTimer_->start();
    else if (!on)
        processTimer_->stop();
}

void MailService::startTimers()
{
    if (messageTimer_)
        return;
    messageTimer_ = new QTimer(this);
    messageTimer_->setObjectName(QStringLiteral("MessageTimer"));
    messageTimer_->setInterval(timing_.messageTickMs);
    connect(messageTimer_, &QTimer::timeout, this, guarded(messageTimer_, this, &MailService::tickMessage));
    processTimer_ = new QTimer(this);
    processTimer_->setObjectName(QStringLiteral("TimerProcess"));
    processTimer_->setInterval(timing_.processTickMs());
    connect(processTimer_, &QTimer::timeout, this, guarded(processTimer_, this, &MailService::tickProcess));
    messageTimer_->start();
    setWatchdog(view_.TimerProcess);
}

} // namespace scada
