#pragma once
// The e-mail notifier: the settings of "Mail.ini", the pending message that the alarm evaluation writes, the
// one-second queue machine that sends it with up to three repeated attempts, the 20 s send watchdog and the status
// texts. It runs from start to end of the program whether or not its window (`TMailForm`) is shown; the window
// shows its view and forwards the operator's acts to its commands. Sends run on the sender's worker thread; their
// results come back to this thread.
//
// The watchdog bounds every phase of an attempt up to the message's last byte, and ends the transfer itself. From
// then on the server may have stored the message: its reply is awaited up to 10 minutes (RFC 5321 4.5.3.2.6), and
// alarms that arrive meanwhile wait for the next mail. A message whose reply never came may have been delivered:
// that is said on the monitor's log pane, and it is repeated at most once, as the same bytes with the same
// Message-ID, so that a receiver can tell the copies for one. A message the server accepted is sent, whatever the
// queue thought of the attempt meanwhile, and a repeat starts only once the previous attempt has really ended. A
// permanent refusal (a 5yz reply) is not repeated: the message is given up at once, in the server's words; nor is
// a message that the settings cannot make (no recipient, a bad sender or server name), which reaches no server. A
// message given up is said with the attempts it really had and why the last one failed, in Russian.
#include "monitor/mail/AlarmMailSink.h"
#include "monitor/mail/MailSender.h"
#include "monitor/mail/MailSettings.h"

#include <QObject>
#include <QStringList>

#include <algorithm>

class QTimer;

namespace scada {

inline constexpr int kMailMessageTickMs = 1000;
inline constexpr int kMailWatchdogMs = 20000;
inline constexpr int kMailWatchdogMax = 100; // watchdog steps
inline constexpr int kMailMaxRetries = 3;

// The notifier's clocks. The program keeps the defaults; tests shorten them.
struct MailTiming {
    int watchdogMs = kMailWatchdogMs;         // TimerProcess: kMailWatchdogMax steps in this time
    int messageTickMs = kMailMessageTickMs;   // MessageTimer, and so the pause before a repeated attempt
    int finalReplyMs = kSmtpFinalReplyMs;     // the wait for the reply to the message's end
    // The transfer's own limit up to the message's end, a twentieth under the watchdog, in case the watchdog's
    // timer is held up.
    int transferLimitMs() const { return watchdogMs - watchdogMs / 20; }
    int processTickMs() const { return std::max(1, watchdogMs / kMailWatchdogMax); }
};
inline const QString kNoPendingText = QStringLiteral(">");
inline const QString kPasswordMask = QStringLiteral("********");

// `MailState`.
enum class MailQueueState {
    Idle = 0,
    Pending = 1, // a message is counted; the next tick checks that there is text to send
    Send = 2,    // the next tick starts an attempt (as soon as no other send runs)
    Wait = 3,    // an attempt runs or has ended; the next tick acts on its result
};

// `MailSendStatus`.
enum class MailSendStatus {
    None = 0,
    Sending = 1,
    Sent = 2,
    Failed = 3,
    Uncertain = 4, // the whole message went, its reply never came: it may have been delivered
};

// The message fields of the window's first page, read at every send.
struct MailFields {
    QString ledFrom;
    QString ledTo;
    QString ledCC;
    QString ledSubject;
    int cboPriority = 2; // "Normal"
    int cbxSecurity = kSecurityTls; // as "Mail.ini" stores it; 0 is a plain connection
    bool operator==(const MailFields &) const = default;
};

// The settings page "Настройки SMTP": the settings as loaded or last saved. What the operator types there counts
// only once OK saves it.
struct MailSmtpPage {
    QString SMTPServer;
    QString SMTPPort;
    int cboAuthType = 0; // -1: a stored type the box does not offer
    QString edtAccount;
    QString edtPassword; // shown masked
    QString ledEmail;
    bool operator==(const MailSmtpPage &) const = default;
};

// What the notifier's window shows, named after its controls.
struct MailView {
    MailFields Fields;
    MailSmtpPage Smtp;
    QStringList MemoMessage; // the text of the next e-mail
    QStringList MemoStatus{QStringLiteral("Статус отправки:")};
    QString EditNewMessage = kNoPendingText;
    QString LabelSMTPStatus = kNoPendingText;
    int ProgBarSend = 0;
    bool TimerProcess = false; // the watchdog runs
    bool operator==(const MailView &) const = default;
};

class MailService : public QObject, public AlarmMailSink {
    Q_OBJECT
public:
    explicit MailService(QObject *parent = nullptr);
    // A send still running is stopped within a few seconds; one whose reply was awaited is said to have an
    // unknown outcome (log pane and exception line).
    ~MailService() override;

    // Reads the settings file and puts its values into the fields. A bad value, or a file that is unreadable, empty,
    // not text or without one of its sections, is reported through Prompts.
    void LoadConfiguration(const QString &path);
    // Writes the settings file and takes the values, or says why not (Prompts) and changes nothing.
    bool saveSettings(const MailSettingsInput &input);

    // The operator's edits of the message fields and of the text of the next e-mail.
    void setFields(const MailFields &f);
    void setMessageLines(const QStringList &lines);
    // Replaces the text by the alarm lines and counts one more pending message.
    void newAlarmMessage(const QStringList &lines) override;

    // Sends the pane's text now, outside the queue. False, sending nothing, while a send runs.
    bool SendMessage();

    // MessageTimerTimer, every second.
    void tickMessage();
    // TimerProcessTimer, every 200 ms while the watchdog runs.
    void tickProcess();
    // Lets the service's own timers call the ticks (the program; tests call them).
    void startTimers();
    // Before startTimers().
    void setTiming(const MailTiming &timing) { timing_ = timing; }

    const MailView &view() const { return view_; }
    int NewMessageCount() const { return newMessageCount_; }
    MailQueueState MailState() const { return state_; }
    int MailRetry() const { return retry_; }
    scada::MailSendStatus SendStatus() const { return status_; }
    bool sending() const { return sender_.busy(); }
    // The running send's message has gone whole and its reply is awaited.
    bool awaitingReply() const { return awaitingReply_; }

signals:
    // The view may have changed.
    void changed();
    // A queued message given up after its last attempt: the text for the monitor's log pane. The exception line
    // gets it too.
    void mailDropped(const QString &text);
    // Every line the notifier has for the monitor's log pane: the dropped messages, and the messages that may have
    // been delivered.
    void logLine(const QString &text);

private:
    struct Smtp {
        bool login = false;
        QString user;
        QString password;
    };
    // Counts one more pending message.
    void SetNewMessage();
    void takeSettings(const MailSettings &s);
    void SetSmtpParams();
    bool SetMessage(MailJob &job, QStringList &statusLines, QString &error);
    bool startSend(bool queued);
    // The queued message's attempt that ended without a reply, once more as it was.
    void repeatUncertain();
    void onMessageSent();
    void onFinished(MailOutcome outcome, const QString &error);
    void onNoFinalReply(const QString &error);
    void retryOrDrop();
    void repeatOrGiveUp();
    void dropQueued();
    void giveUpUncertain(const QString &why);
    void fail(const QString &error);
    void endSend();
    void settleQueue(bool sent);
    void addStatus(const QString &line);
    void setWatchdog(bool on);
    void showPending();

    MailSettings settings_;
    QString path_;
    MailView view_;
    Smtp smtp_;
    MailTiming timing_;
    MailSender sender_;
    bool queuedSend_ = false;     // the running or last send is an attempt of the queue
    bool watchdogFired_ = false;  // during the running or last send
    bool awaitingReply_ = false;  // the running send's message has gone whole
    // The queued message's last attempt as sent, for its one repeat after an attempt without a reply.
    MailJob queuedJob_;
    QStringList queuedStatus_;
    bool uncertain_ = false;      // an attempt of the queued message ended without a reply
    bool uncertainRepeated_ = false; // and its one repeat has been made or is due
    bool repeatSame_ = false;     // the next attempt is that repeat
    QString sendMessageId_;       // the Message-ID of the running or last send
    QString lastError_;           // of the last failed attempt
    bool refused_ = false;        // that attempt met a permanent (5yz) refusal
    bool unsendable_ = false;     // that attempt could not even be made: the settings make no mail
    int attempts_ = 0;            // transfers of the queued message started
    QString queuedMessageId_;     // the Message-ID of the queued message's attempts
    QByteArray queuedIdentity_;   // what that Message-ID was made for: sender and body
    int newMessageCount_ = 0;
    int countAtSend_ = 0;
    MailQueueState state_ = MailQueueState::Idle;
    int retry_ = 0;
    scada::MailSendStatus status_ = scada::MailSendStatus::None;
    QTimer *messageTimer_ = nullptr;
    QTimer *processTimer_ = nullptr;
};

} // namespace scada
