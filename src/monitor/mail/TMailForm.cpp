/*
 * Builds the mail dialog (two tab pages, a message pane, the send and close keys, a wrapping
 * status label and a progress bar) and binds it to a MailService. The service's changed signal
 * runs applyView. applyView writes only the parts of the service's MailView that differ from the
 * ones last shown, which shown_ keeps. The operator's edits go back the other way through
 * takeFields and takeMessage. The OK keys gather both pages into a MailSettingsInput for
 * saveSettings, the send key calls SendMessage, and both then call applyView. Until a service is
 * attached, every handler returns early.
 */
#include "monitor/mail/TMailForm.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace scada {

// Set by the program entry; nullptr until then.
TMailForm *MailForm = nullptr;

namespace {

// The usual size; the constructor raises it when the layout needs more.
constexpr QSize kWindowSize(470, 610);
constexpr QSize kMinimumSize(455, 290);
constexpr int kStatusLines = 3;

// Creates a line edit through named with the given name.
QLineEdit *edit(const char *name)
{
    return named(new QLineEdit, name);
}

// Each pair holds a reference to its text, so the texts must outlive the call, as the view's
// fields do in applyView.
void setChangedTexts(std::initializer_list<std::pair<QLineEdit *, const QString &>> edits)
{
    for (const auto &[edit, text] : edits)
        setChangedText(edit, text);
}

// Empty text gives an empty list, not one empty line. "a\nb" gives two lines, and "a\n" gives "a"
// and "".
QStringList linesOf(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

TMailForm::TMailForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MailForm"));
    setWindowTitle(QStringLiteral("Отправка сообщений"));
    build();
    // No smaller than its pages and the letter need: below that every field would be squeezed to a sliver.
    setMinimumSize(kMinimumSize.expandedTo(layout()->totalMinimumSize()));
    // With that minimum, the window opens at 500×610.
    resize(kWindowSize.expandedTo(minimumSize()));
    bind();
    // Centered after the resize so that rect() already has the final size.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TMailForm::build()
{
    auto *root = new QVBoxLayout(this);
    PageControl = named(new QTabWidget, "PageControl");
    PageControl->addTab(buildSendPage(), QStringLiteral("Отправка сообщений"));
    PageControl->addTab(buildSmtpPage(), QStringLiteral("Настройки SMTP"));
    root->addWidget(PageControl, 3);
    root->addWidget(new QLabel(QStringLiteral("Текст письма:")));
    MemoMessage = named(new QPlainTextEdit, "MemoMessage");
    root->addWidget(MemoMessage, 2);
    auto *bar = new QHBoxLayout;
    Key_Out = named(new QPushButton(QStringLiteral("Отправить")), "Key_Out");
    Key_Out->setToolTip(QStringLiteral("Отправить сообщение по почте"));
    SpeedButton9 = named(new QPushButton(QStringLiteral("Закрыть")), "SpeedButton9");
    LabelSMTPStatus = named(new QLabel, "LabelSMTPStatus");
    ProgBarSend = named(new QProgressBar, "ProgBarSend");
    // The bar's scale runs from 0 to kMailWatchdogMax.
    ProgBarSend->setRange(0, kMailWatchdogMax);
    ProgBarSend->setTextVisible(false);
    bar->addWidget(Key_Out);
    bar->addStretch(1);
    bar->addWidget(SpeedButton9);
    root->addLayout(bar);
    // The status has the window's width to itself and wraps: a failure says why in a sentence of up to three lines.
    LabelSMTPStatus->setWordWrap(true);
    LabelSMTPStatus->setMinimumHeight(kStatusLines * LabelSMTPStatus->fontMetrics().lineSpacing());
    LabelSMTPStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    root->addWidget(LabelSMTPStatus);
    root->addWidget(ProgBarSend);
}

QWidget *TMailForm::buildSendPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    ledFrom = edit("ledFrom");
    ledTo = edit("ledTo");
    ledCC = edit("ledCC");
    ledSubject = edit("ledSubject");
    cboPriority = named(new QComboBox, "cboPriority");
    cboPriority->addItems({QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                           QStringLiteral("Low"), QStringLiteral("Lowest")});
    form->addRow(QStringLiteral("От кого:"), ledFrom);
    form->addRow(QStringLiteral("Кому:"), ledTo);
    form->addRow(QStringLiteral("Копия:"), ledCC);
    form->addRow(QStringLiteral("Тема письма:"), ledSubject);
    form->addRow(QStringLiteral("&Важность:"), cboPriority);
    MemoStatus = named(new QPlainTextEdit, "MemoStatus");
    MemoStatus->setReadOnly(true);
    form->addRow(MemoStatus);
    EditNewMessage = edit("EditNewMessage");
    EditNewMessage->setReadOnly(true);
    form->addRow(QStringLiteral("Ожидают отправки:"), EditNewMessage);
    ledAttachment = edit("ledAttachment");
    btnAttachment = named(new QPushButton(QStringLiteral("Прикрепить файл")), "btnAttachment");
    btnAttachment->setEnabled(false); // no attachments are sent
    auto *attach = new QHBoxLayout;
    attach->addWidget(ledAttachment, 1);
    attach->addWidget(btnAttachment);
    form->addRow(QStringLiteral("Прикрепленные файлы:"), attach);
    BitBtn2 = named(new QPushButton(QStringLiteral("OK")), "BitBtn2");
    form->addRow(BitBtn2);
    return page;
}

QWidget *TMailForm::buildSmtpPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    SMTPServer = edit("SMTPServer");
    SMTPPort = edit("SMTPPort");
    cboAuthType = named(new QComboBox, "cboAuthType");
    cboAuthType->addItems({QStringLiteral("без пароля"), QStringLiteral("с паролем")});
    cbxSecurity = named(new QComboBox, "cbxSecurity");
    cbxSecurity->addItems({QStringLiteral("без шифрования"), QStringLiteral("с шифрованием SSL-2"),
                           QStringLiteral("с шифрованием SSL-3"), QStringLiteral("с шифрованием SSL авто"),
                           QStringLiteral("с шифрованием TLS-1")});
    edtAccount = edit("edtAccount");
    edtPassword = edit("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    ledEmail = edit("ledEmail");
    form->addRow(QStringLiteral("SMTP сервер:"), SMTPServer);
    form->addRow(QStringLiteral("Порт:"), SMTPPort);
    form->addRow(QStringLiteral("Тип соединения:"), cboAuthType);
    form->addRow(QStringLiteral("Защита соединения:"), cbxSecurity);
    form->addRow(QStringLiteral("Аккуант на сервере:"), edtAccount);
    form->addRow(QStringLiteral("Пароль:"), edtPassword);
    form->addRow(QStringLiteral("Адрес отправителя:"), ledEmail);
    BitBtn1 = named(new QPushButton(QStringLiteral("OK")), "BitBtn1");
    form->addRow(BitBtn1);
    return page;
}

// Drops the previous service's connection and forgets what was shown, so the next applyView writes
// every part. Given nullptr, the widgets keep their contents and the handlers do nothing.
void TMailForm::attachService(MailService *service)
{
    disconnect(serviceChanged_);
    service_ = service;
    shown_.forget();
    if (!service_)
        return;
    serviceChanged_ = connect(service_, &MailService::changed, this, guarded(service_, this, &TMailForm::applyView));
    applyView();
}

void TMailForm::bind()
{
    // textEdited and activated fire only on the operator's own acts, not on the setChanged writes
    // in applyView, so a shown value is not echoed back to the service.
    for (QLineEdit *e : {ledFrom, ledTo, ledCC, ledSubject})
        connect(e, &QLineEdit::textEdited, this, guarded(e, this, &TMailForm::takeFields));
    for (QComboBox *c : {cboPriority, cbxSecurity})
        connect(c, &QComboBox::activated, this, guarded(c, this, &TMailForm::takeFields));
    // textChanged also fires on setPlainText, so each rewrite of the pane by applyView sends its
    // lines back to the service.
    connect(MemoMessage, &QPlainTextEdit::textChanged, this, guarded(MemoMessage, this, &TMailForm::takeMessage));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(BitBtn1, this, &TMailForm::BitBtn1Click));
    // Both OK keys share one handler, and SetLastAction(sender()) records which key was pressed.
    connect(BitBtn2, &QPushButton::clicked, this, guarded(BitBtn2, this, &TMailForm::BitBtn1Click));
    connect(Key_Out, &QPushButton::clicked, this, guarded(Key_Out, this, &TMailForm::Key_OutClick));
    connect(SpeedButton9, &QPushButton::clicked, this, guarded(SpeedButton9, this, &TMailForm::SpeedButton9Click));
}

void TMailForm::applyView()
{
    if (!service_)
        return;
    const MailView &v = service_->view();
    // Returns when the view equals the one last remembered, so repeated calls cost nothing.
    if (!shown_.stale(v))
        return;
    // Tells whether one member of the view differs from the one last remembered.
    auto changed = [&](auto part) { return shown_.changed(v, part); };
    using V = MailView;
    if (changed(&V::Fields)) {
        const MailFields &f = v.Fields;
        setChangedTexts({{ledFrom, f.ledFrom}, {ledTo, f.ledTo}, {ledCC, f.ledCC}, {ledSubject, f.ledSubject}});
        setChangedIndex(cboPriority, f.cboPriority);
        setChangedIndex(cbxSecurity, f.cbxSecurity);
    }
    // The settings page follows the settings only when they are loaded or saved: typing there stays until OK.
    if (changed(&V::Smtp)) {
        const MailSmtpPage &p = v.Smtp;
        setChangedTexts({{SMTPServer, p.SMTPServer}, {SMTPPort, p.SMTPPort}, {edtAccount, p.edtAccount},
                         {edtPassword, p.edtPassword}, {ledEmail, p.ledEmail}});
        setChangedIndex(cboAuthType, p.cboAuthType);
    }
    // The pane is compared by its lines, as the operator's typing reaches the service.
    if (changed(&V::MemoMessage) && linesOf(MemoMessage->toPlainText()) != v.MemoMessage)
        MemoMessage->setPlainText(v.MemoMessage.join(QLatin1Char('\n')));
    if (changed(&V::MemoStatus))
        setChangedPlainText(MemoStatus, v.MemoStatus.join(QLatin1Char('\n')));
    if (changed(&V::EditNewMessage))
        setChangedText(EditNewMessage, v.EditNewMessage);
    if (changed(&V::LabelSMTPStatus))
        setChangedText(LabelSMTPStatus, v.LabelSMTPStatus);
    if (changed(&V::ProgBarSend))
        setChangedValue(ProgBarSend, v.ProgBarSend);
    // Remembered after the writes, so the next call compares against what is now on screen.
    shown_.remember(v);
}

// Any edit sends all six values together, each read from its widget as it is now.
void TMailForm::takeFields()
{
    MailFields f;
    f.ledFrom = ledFrom->text();
    f.ledTo = ledTo->text();
    f.ledCC = ledCC->text();
    f.ledSubject = ledSubject->text();
    f.cboPriority = cboPriority->currentIndex();
    f.cbxSecurity = cbxSecurity->currentIndex();
    if (service_)
        service_->setFields(f);
}

void TMailForm::takeMessage()
{
    if (service_)
        service_->setMessageLines(linesOf(MemoMessage->toPlainText()));
}

// Draws from both pages: the sender's name, recipients and subject come from the send page, the
// server fields from the settings page.
MailSettingsInput TMailForm::settingsInput() const
{
    MailSettingsInput in;
    in.ServerName = SMTPServer->text();
    in.ServerPort = SMTPPort->text();
    in.ServerUser = edtAccount->text();
    in.ServerPassword = edtPassword->text();
    in.AuthType = cboAuthType->currentIndex();
    in.Security = cbxSecurity->currentIndex();
    in.PersonalEmail = ledEmail->text();
    in.FromName = ledFrom->text();
    in.ToEmail = ledTo->text();
    in.CopyEmail = ledCC->text();
    in.Subject = ledSubject->text();
    return in;
}

void TMailForm::BitBtn1Click()
{
    SetLastAction(sender());
    if (!service_)
        return;
    service_->saveSettings(settingsInput());
    // Shows the result of the save, such as a refusal in the status. This does nothing when the
    // signal has already shown it.
    applyView();
}

void TMailForm::Key_OutClick()
{
    SetLastAction(Key_Out);
    if (!service_)
        return;
    service_->SendMessage();
    applyView();
}

void TMailForm::SpeedButton9Click()
{
    SetLastAction(SpeedButton9);
    // Only closes the window; the service is left attached and keeps its state.
    close();
}

} // namespace scada
