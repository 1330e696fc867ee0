// The e-mail window binds its controls to the notifier service; the password is never shown.
#include "monitor/mail/TMailForm.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scada;
using namespace scada::test;

namespace {

// The password mixes Cyrillic letters and digits, is written into the settings file in CP1251, and
// is then searched for in every text control.
const QString kFormPassword = QStringLiteral("Пароль-42");

class MailFormTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // The settings are written in CP1251 with CRLF lines. Security type, priority and message
        // text are not in the file, so the first test checks the form's start values for those.
        writeFile(path(), toCp1251(QStringLiteral("[Smtp]\r\nServerName=mail.site.test\r\nServerPort=465\r\n"
                                                  "ServerUser=scada\r\nServerPassword=%1\r\n"
                                                  "SMTPAuthenticationType=1\r\n[Email]\r\nFromName=СКАДА\r\n"
                                                  "ToEmail=op@site.test\r\nCopyEmail=\r\n"
                                                  "PersonalEmail=scada@site.test\r\nSubject=Аварии\r\n")
                                       .arg(kFormPassword)));
        // The configuration is loaded before the form is attached, so the controls show the loaded
        // values from the start.
        svc.LoadConfiguration(path());
        form = std::make_unique<TMailForm>();
        form->attachService(&svc);
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture's teardown runs.
        form.reset();
        GlobalsFixture::TearDown();
    }
    QString path() const { return dir.filePath(QStringLiteral("Mail.ini")); }
    template <typename W>
    W *control(const char *name)
    {
        W *w = form->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir dir;
    ScriptedPromptsScope prompts;
    MailService svc;
    std::unique_ptr<TMailForm> form;
};

} // namespace

TEST_F(MailFormTest, ShowsTheSettingsAndTheStartStateButNeverThePassword)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Отправка сообщений"));
    EXPECT_EQ(form->size(), QSize(470, 610));
    EXPECT_EQ(control<QLineEdit>("ledFrom")->text(), QStringLiteral("СКАДА"));
    EXPECT_EQ(control<QLineEdit>("ledTo")->text(), QStringLiteral("op@site.test"));
    EXPECT_EQ(control<QLineEdit>("ledSubject")->text(), QStringLiteral("Аварии"));
    EXPECT_EQ(control<QLineEdit>("SMTPServer")->text(), QStringLiteral("mail.site.test"));
    EXPECT_EQ(control<QLineEdit>("SMTPPort")->text(), QStringLiteral("465"));
    EXPECT_EQ(control<QLineEdit>("edtAccount")->text(), QStringLiteral("scada"));
    EXPECT_EQ(control<QLineEdit>("ledEmail")->text(), QStringLiteral("scada@site.test"));
    // SMTPAuthenticationType=1 from the file shows as "с паролем".
    EXPECT_EQ(control<QComboBox>("cboAuthType")->currentText(), QStringLiteral("с паролем"));
    EXPECT_EQ(control<QComboBox>("cbxSecurity")->currentText(), QStringLiteral("с шифрованием TLS-1"));
    EXPECT_EQ(control<QComboBox>("cboPriority")->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(control<QLineEdit>("EditNewMessage")->text(), QStringLiteral(">"));
    EXPECT_EQ(control<QLabel>("LabelSMTPStatus")->text(), QStringLiteral(">"));
    EXPECT_EQ(control<QPlainTextEdit>("MemoStatus")->toPlainText(), QStringLiteral("Статус отправки:"));
    EXPECT_EQ(control<QPlainTextEdit>("MemoMessage")->toPlainText(),
              QStringLiteral("Test sending the mail.\nТестовое сообщение."));
    EXPECT_FALSE(control<QPushButton>("btnAttachment")->isEnabled());
    EXPECT_EQ(control<QProgressBar>("ProgBarSend")->maximum(), 100);

    // The echo mode only masks what is drawn. The loops below check `displayText` and the texts of
    // labels and memos, so the password appears in none of them.
    auto *password = control<QLineEdit>("edtPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    for (QLineEdit *e : form->findChildren<QLineEdit *>())
        EXPECT_FALSE(e->displayText().contains(kFormPassword)) << e->objectName().toStdString();
    for (QLabel *l : form->findChildren<QLabel *>())
        EXPECT_FALSE(l->text().contains(kFormPassword));
    for (QPlainTextEdit *p : form->findChildren<QPlainTextEdit *>())
        EXPECT_FALSE(p->toPlainText().contains(kFormPassword));
}

TEST_F(MailFormTest, FieldsAndMessageFollowBothWays)
{
    // The form is shown so the simulated keystrokes reach a visible control.
    form->show();
    auto *to = control<QLineEdit>("ledTo");
    to->clear();
    QTest::keyClicks(to, QStringLiteral("duty@site.test"));
    EXPECT_EQ(svc.view().Fields.ledTo, QStringLiteral("duty@site.test"));

    // Two alarm lines appear in the memo joined by a newline, and the counter field reads "1"
    // after this one call.
    svc.newAlarmMessage({QStringLiteral("Авария 1"), QStringLiteral("Авария 2")});
    EXPECT_EQ(control<QPlainTextEdit>("MemoMessage")->toPlainText(), QStringLiteral("Авария 1\nАвария 2"));
    EXPECT_EQ(control<QLineEdit>("EditNewMessage")->text(), QStringLiteral("1"));

    control<QPlainTextEdit>("MemoMessage")->setPlainText(QStringLiteral("Вручную"));
    EXPECT_EQ(svc.view().MemoMessage, QStringList{QStringLiteral("Вручную")});
    // A cleared memo gives the service an empty list, not a list holding one empty line.
    control<QPlainTextEdit>("MemoMessage")->clear();
    EXPECT_TRUE(svc.view().MemoMessage.isEmpty());
}

TEST_F(MailFormTest, OkSavesTheTypedSettingsOrSaysWhyNot)
{
    const QByteArray before = readFile(path());
    auto *port = control<QLineEdit>("SMTPPort");
    // A non-numeric port makes the first button raise one warning. The file bytes, the service's
    // port (465) and the typed text all stay as they were.
    port->setText(QStringLiteral("smtp"));
    QTest::mouseClick(control<QPushButton>("BitBtn1"), Qt::LeftButton);
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].kind, PromptKind::Warning);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(svc.view().Smtp.SMTPPort, QStringLiteral("465"));
    EXPECT_EQ(port->text(), QStringLiteral("smtp")) << "what was typed stays to be mended";

    port->setText(QStringLiteral("587"));
    control<QLineEdit>("ledTo")->setText(QStringLiteral("duty@site.test"));
    // The second button raises no further prompt and stores port 587 and the new recipient.
    QTest::mouseClick(control<QPushButton>("BitBtn2"), Qt::LeftButton);
    EXPECT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(svc.view().Smtp.SMTPPort, QStringLiteral("587"));
    EXPECT_EQ(svc.view().Fields.ledTo, QStringLiteral("duty@site.test"));
    // The loaded password, never shown, is kept and written back in CP1251.
    EXPECT_EQ(svc.view().Smtp.edtPassword, kFormPassword);
    const QByteArray saved = readFile(path());
    EXPECT_TRUE(saved.contains("ServerPort=587\r\n"));
    EXPECT_TRUE(saved.contains("ToEmail=duty@site.test\r\n"));
    EXPECT_TRUE(saved.contains(toCp1251(QStringLiteral("ServerPassword=") + kFormPassword + QStringLiteral("\r\n"))));
}

// The service changes every second while a mail goes; the window writes only the controls whose part changed, so
// that the operator's cursor stays where it was and what he typed on the settings page stays until OK.
TEST_F(MailFormTest, AChangeOfTheServiceRewritesOnlyWhatChanged)
{
    form->show();
    auto *to = control<QLineEdit>("ledTo");
    auto *port = control<QLineEdit>("SMTPPort");
    auto *status = control<QPlainTextEdit>("MemoStatus");
    auto *message = control<QPlainTextEdit>("MemoMessage");
    port->setText(QStringLiteral("2525"));
    to->setCursorPosition(3);
    // The spies are created after the port is typed, so they count only writes caused by the
    // service change below.
    QSignalSpy toWrites(to, &QLineEdit::textChanged);
    QSignalSpy portWrites(port, &QLineEdit::textChanged);
    QSignalSpy statusWrites(status, &QPlainTextEdit::textChanged);
    QSignalSpy messageWrites(message, &QPlainTextEdit::textChanged);

    svc.newAlarmMessage({QStringLiteral("Авария насоса №1")});
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Авария насоса №1"));
    EXPECT_EQ(control<QLineEdit>("EditNewMessage")->text(), QStringLiteral("1"));
    // Only the message memo is rewritten, once. The recipient keeps its cursor at 3, and the typed
    // port 2525 is not overwritten.
    EXPECT_EQ(messageWrites.count(), 1);
    EXPECT_EQ(toWrites.count(), 0);
    EXPECT_EQ(to->cursorPosition(), 3);
    EXPECT_EQ(portWrites.count(), 0);
    EXPECT_EQ(port->text(), QStringLiteral("2525"));
    EXPECT_EQ(statusWrites.count(), 0);

    // The operator's own typing reaches the service and is not written back.
    QTest::keyClicks(to, QStringLiteral("x"));
    EXPECT_EQ(svc.view().Fields.ledTo, to->text());
    // The single textChanged comes from the keystroke itself. "x" is inserted at position 3, which
    // moves the cursor to 4.
    EXPECT_EQ(toWrites.count(), 1);
    EXPECT_EQ(to->cursorPosition(), 4);
}

TEST_F(MailFormTest, CloseButtonEndsTheModalShowing)
{
    form->show();
    ASSERT_TRUE(form->isVisible());
    // After the click the form is no longer visible.
    QTest::mouseClick(control<QPushButton>("SpeedButton9"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}
