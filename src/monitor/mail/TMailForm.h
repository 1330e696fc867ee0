#pragma once
// The e-mail window "Отправка сообщений": the view of the notifier service. It shows the service's view (the
// pending message, the message fields, the settings and the send status) and forwards the operator's acts to its
// commands; the service does the work and keeps running while the window is hidden.
#include "monitor/mail/MailService.h"
#include "platform/widgets/ApplyChanged.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace scada {

class TMailForm : public QDialog {
    Q_OBJECT
public:
    explicit TMailForm(QWidget *parent = nullptr);

    // The service the window shows and drives; until one is attached the window is blank and its keys do nothing.
    void attachService(MailService *service);
    const MailService &service() const { return *service_; }

    // Handlers, public for the tests. BitBtn1Click: the OK buttons of both pages.
    void BitBtn1Click();
    void Key_OutClick();
    void SpeedButton9Click();

private:
    void build();
    QWidget *buildSendPage();
    QWidget *buildSmtpPage();
    void bind();
    // Writes what changed in the service's view since the last one shown.
    void applyView();
    void takeFields();
    void takeMessage();
    MailSettingsInput settingsInput() const;

    MailService *service_ = nullptr;
    QMetaObject::Connection serviceChanged_;
    ShownView<MailView> shown_;

    QTabWidget *PageControl = nullptr;
    QLineEdit *ledFrom = nullptr;
    QLineEdit *ledTo = nullptr;
    QLineEdit *ledCC = nullptr;
    QLineEdit *ledSubject = nullptr;
    QComboBox *cboPriority = nullptr;
    QPlainTextEdit *MemoStatus = nullptr;
    QLineEdit *EditNewMessage = nullptr;
    QLineEdit *ledAttachment = nullptr;
    QPushButton *btnAttachment = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLineEdit *SMTPServer = nullptr;
    QLineEdit *SMTPPort = nullptr;
    QComboBox *cboAuthType = nullptr;
    QComboBox *cbxSecurity = nullptr;
    QLineEdit *edtAccount = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *ledEmail = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPlainTextEdit *MemoMessage = nullptr;
    QPushButton *Key_Out = nullptr;
    QPushButton *SpeedButton9 = nullptr;
    QLabel *LabelSMTPStatus = nullptr;
    QProgressBar *ProgBarSend = nullptr;
};

// The window instance, created once by the program entry (nullptr before that and in tests that do not create it).
extern TMailForm *MailForm;

} // namespace scada
