// The login dialog's controls are bound to its core: key pad, OK, the result fields and the administrator's editor.
#include "plc/login/TPassWorgDlg.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "platform/widgets/KeyPad.h"
#include "login_support.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace scada;
using scada::test::kFastIterations;

namespace {

// Each test starts from a fresh operator file in a temporary folder and a dialog already prepared
// and shown. Any question the dialog asks takes the answers a test queues on prompts.
class LoginWindow : public scada::test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // Keys are derived with the test rounds, and the dialog gets the same count, so the keys
        // it derives can match the ones written here.
        OperatorList list(kFastIterations);
        for (const auto &[name, pass, level] : {std::tuple{kAdministratorName, u"12345", "5"},
                                                std::tuple{QStringLiteral("Дежурный"), u"123", "2"}}) {
            OperatorEntry e;
            // Numbers run from 1 in insertion order: the administrator is 1 and the duty operator
            // is 2.
            e.Number = list.size() + 1;
            e.Name = name;
            e.Password = list.hash(QStringView(pass));
            e.Level = QString::fromLatin1(level);
            list.entries().push_back(e);
        }
        ASSERT_TRUE(list.save(path()));
        // The dialog is given the file's path and the same round count. prepare() runs before
        // show(), and the first test checks the state they leave.
        dlg = std::make_unique<TPassWorgDlg>(nullptr, path(), kFastIterations);
        dlg->prepare();
        dlg->show();
    }

    template <class T>
    T *child(const char *name)
    {
        // A missing control fails the current test with its object name, and null is returned.
        T *w = dlg->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    void typeOnPad(const QString &digits)
    {
        // Each character goes to the pad as its digit value, so only digit strings are meaningful
        // here.
        for (QChar c : digits)
            child<KeyPad>("PhonePad")->clickKey(c.digitValue());
    }

    QString path() const { return dir.filePath("Admin.sys"); }

    QTemporaryDir dir;
    ScriptedPromptsScope prompts;
    std::unique_ptr<TPassWorgDlg> dlg;
};

} // namespace

TEST_F(LoginWindow, KeyPadAndOkGrant)
{
    // Before any password the title is the plain prompt, OK is disabled, the end panel is hidden
    // and the level field shows a placeholder.
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("  Пароль оператора"));
    EXPECT_EQ(dlg->size(), kLoginSize);
    EXPECT_FALSE(child<QPushButton>("BitBtn_OK_")->isEnabled());
    EXPECT_FALSE(child<QWidget>("Panel_END")->isVisible());
    EXPECT_EQ(child<QLineEdit>("EditDop")->text(), QStringLiteral("x"));

    // Four digits and then the back key leave 123, the duty operator's password, and the field
    // stays masked.
    typeOnPad("1239");
    child<KeyPad>("PhonePad")->clickKey(KeyPad::kLeftKey); // "<-"
    EXPECT_EQ(child<QLineEdit>("Password")->text(), QStringLiteral("123"));
    EXPECT_EQ(child<QLineEdit>("Password")->echoMode(), QLineEdit::Password);
    // OKBtn grants without closing. The title turns to the granted one, the name and level 2 fill
    // in and the password clears. The editor button stays hidden for a level-2 operator.
    click("OKBtn");
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("     Доступ разрешен"));
    EXPECT_EQ(child<QLineEdit>("EditOperator")->text(), QStringLiteral("Дежурный"));
    EXPECT_EQ(child<QLineEdit>("EditDop")->text(), QStringLiteral("2"));
    EXPECT_TRUE(child<QLineEdit>("Password")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>("SpBut_Dop")->isVisible());
    // BitBtn_OK_ closes the dialog and sets Done, and the action log ends with the button's name.
    click("BitBtn_OK_");
    EXPECT_FALSE(dlg->isVisible());
    const LoginOutcome o = dlg->core().outcome();
    EXPECT_TRUE(o.Done && o.Granted);
    EXPECT_EQ(o.GrantedName, QStringLiteral("Дежурный"));
    EXPECT_TRUE(LastAction.endsWith(QStringLiteral(":BitBtn_OK_")));
}

TEST_F(LoginWindow, TypedPasswordAndEnterPressOk)
{
    QLineEdit *pass = child<QLineEdit>("Password");
    pass->setFocus();
    // The field admits digits only, so the core's view holds 12345, the administrator's password.
    QTest::keyClicks(pass, "12x345"); // the letter never gets in
    EXPECT_EQ(dlg->core().view().password, QStringLiteral("12345"));
    // Return works as OKBtn. Once the administrator is granted, the editor button becomes visible.
    QTest::keyClick(pass, Qt::Key_Return);
    EXPECT_TRUE(dlg->core().outcome().Granted);
    EXPECT_TRUE(child<QPushButton>("SpBut_Dop")->isVisible());
}

TEST_F(LoginWindow, EscapeCancels)
{
    typeOnPad("123");
    click("OKBtn");
    // Escape after a grant hides the dialog yet leaves Done false: only BitBtn_OK_ completes the
    // login.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->core().outcome().Done);
}

TEST_F(LoginWindow, AdministratorEditsTheListWithoutSeeingPasswords)
{
    typeOnPad("12345");
    click("OKBtn");
    // The Yes is queued before the click for the question SpBut_Dop asks. That question is the
    // first of the two prompts counted below.
    prompts->answer(Yes);
    click("SpBut_Dop");
    EXPECT_EQ(dlg->size(), kEditorSize);
    auto *grid = child<QTableWidget>("ListPass");
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->rowCount(), 2);
    // Column 2 shows a fixed mask in every row, never the stored key.
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(grid->item(r, 2)->text(), QStringLiteral("********"));
    EXPECT_FALSE(child<QWidget>("Panel_Pass")->isEnabled());

    // Selecting row 1 loads its name and level (index 2 for level 2) into the edit fields, while
    // the password field stays empty.
    grid->setCurrentCell(1, 1);
    EXPECT_EQ(child<QLineEdit>("OperatorEdit")->text(), QStringLiteral("Дежурный"));
    EXPECT_TRUE(child<QLineEdit>("IntPassEdit")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>("ComBoxDopEdit")->currentIndex(), 2);

    child<QLineEdit>("OperatorEdit")->setText(QStringLiteral("Оператор"));
    child<QLineEdit>("IntPassEdit")->setText(QStringLiteral("99"));
    // A two-digit password is refused with a second prompt, and the field is cleared.
    click("BitBtn_ADD");
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_EQ(prompts->shown()[1].text, QStringLiteral(" Пароль не должен содержать меньше трех знаков ! "));
    EXPECT_TRUE(child<QLineEdit>("IntPassEdit")->text().isEmpty());
    child<QLineEdit>("IntPassEdit")->setText(QStringLiteral("2024"));
    child<QComboBox>("ComBoxDopEdit")->setCurrentIndex(1);
    click("BitBtn_ADD");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("Оператор"));
    EXPECT_EQ(grid->item(2, 3)->text(), QStringLiteral("1"));
    click("SpBut_Save");

    // Reading the saved file with the same rounds finds the new password at index 2, the third
    // entry.
    OperatorList saved(kFastIterations);
    ASSERT_EQ(saved.load(path()).status, AdminLoadResult::Status::Loaded);
    EXPECT_EQ(saved.findByPassword(u"2024"), 2);

    // SpBut_NoDop returns to the login layout and enables the password panel again.
    click("SpBut_NoDop");
    EXPECT_EQ(dlg->size(), kLoginSize);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_TRUE(child<QWidget>("Panel_Pass")->isEnabled());
}
