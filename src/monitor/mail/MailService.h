#pragma once
// The e-mail notifier: the settings of "Mail.ini", the pending message that the alarm evaluation writes, the
// one-second queue machine that sends it with up to three repeated attempts, the 20 s send watchdog and the status
// texts. It runs from start to end of the program whether or not its window (`TMailForm`) is shown; the window
// only binds its controls here. Sends run on the sender's worker thread; their results come back to this thread.
#include "monitor/mail/AlarmMailSink.h"
#include "monitor/mail/MailSender.h"
#include "monitor/mail/MailSettings.h"

#include <QObject>
#include <QStringList>

class QTimer;

namespace scada {

inline constexpr int kMailMessageTickMs = 1000;
inline constexpr int kMailProcessTickMs = 200;
inline constexpr int kMailWatchdogMax = 100; // watchdog steps: 20 s
inline constexpr int kMailMaxRetries = 3;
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
enum class MailSendStatus { None = 0, Sending = 1, Sent = 2, Failed = 3 };

// The message fields of the window's first page, read at every send.
struct MailFields {
    QString ledFrom;
    QString ledTo;
    QString ledCC;
    QString ledSubject;
    int cboPriority = 2; // "Normal"
    int cbxSecurity = 4; // "с шифрованием TLS-1"; 0 is a plain connection
    bool operator==(const MailFields &) const = default;
};

// What the window shows besides the fields.
struct MailView {
    QStringList MemoStatus{QStringLiteral("Статус отправки:")};
    QString EditNewMessage = kNoPendingText;
    QString LabelSMTPStatus = kNoPendingText;
    int ProgBarSend = 0;
    bool TimerProcess = false; // the watchdog runs
};

class MailService : public QObject, public AlarmMailSink {
    Q_OBJECT
public:
    explicit MailService(QObject *parent = nullptr);
    ~MailService() override;

    // Reads the settings file and puts its values into the fields. A bad port is reported through Prompts.
    void LoadConfiguration(const QString &path);
    // The OK buttons: writes the file and takes the values, or says why not (Prompts) and changes nothing.
    bool BitBtn1Click(const MailSettingsInput &input);
    const MailSettings &settings() const { return settings_; }
    const QString &configurationPath() const { return path_; }

    const MailFields &fields() const { return fields_; }
    void setFields(const MailFields &f);

    // `MemoMessage`: the text of the next e-mail.
    const QStringList &MemoMessage() const { return message_; }
    void setMessageLines(const QStringList &lines);
    // Counts one more pending message.
    void SetNewMessage();
    void newAlarmMessage(const QStringList &lines) override;

    // Key_OutClick: sends the pane's text now, outside the queue. False, sending nothing, while a send runs.
    bool SendMessage();

    // MessageTimerTimer, every second.
    void tickMessage();
    // TimerProcessTimer, every 200 ms while the watchdog runs.
    void tickProcess();
    // Lets the service's own timers call the ticks (the program; tests call them).
    void startTimers();

    int NewMessageCount() const { return newMessageCount_; }
    MailQueueState MailState() const { return state_; }
    int MailRetry() const { return retry_; }
    scada::MailSendStatus SendStatus() const { return status_; }
    bool sending() const { return sender_.busy(); }
    const MailView &view() const { return view_; }

signals:
    void changed();
    void messageChanged();

private:
    struct Smtp {
        bool login = false;
        QString user;
        QString password;
    };
    void SetSmtpParams();
    bool SetMessage(MailJob &job, QStringList &statusLines, QString &error);
    void onFinished(bool ok, const QString &error);
    void fail(const QString &error);
    void endSend();
    void settleQueue(bool sent);
    void addStatus(const QString &line);
    void setWatchdog(bool on);
    void showPending();

    MailSettings settings_;
    QString path_;
    MailFields fields_;
    QStringList message_;
    MailView view_;
    Smtp smtp_;
    MailSender sender_;
    int newMessageCount_ = 0;
    int countAtSend_ = 0;
    MailQueueState state_ = MailQueueState::Idle;
    int retry_ = 0;
    scada::MailSendStatus status_ = scada::MailSendStatus::None;
    QTimer *messageTimer_ = nullptr;
    QTimer *processTimer_ = nullptr;
};

} // namespace scada
