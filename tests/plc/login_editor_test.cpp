// The administrator's editor of the operator list: its checks, refusals and the saved file.
#include "plc/login/OperatorEditor.h"
#include "platform/Prompts.h"
#include "login_support.h"
#include "support/TestSupport.h"

#include <QFile>
#include <sys/stat.h>

using namespace scada;
using scada::test::kFastIterations;
using scada::test::kDuty;
using scada::test::withoutKeys;
using scada::test::readFile;

namespace {

// The refusal texts are compared exactly, including their leading and trailing spaces.
const QString kTooShort = QStringLiteral(" Пароль не должен содержать меньше трех знаков ! ");
const QString kNameShort = QStringLiteral(" Имя оператора не должно содержать меньше трех знаков ! ");
const QString kRepeated = QStringLiteral(" Пароль не должен повторяться ! ");
const QString kAdminAdd = QStringLiteral(" Запись ( Администратор ) не может быть добавлена ! ");
const QString kAdminDel = QStringLiteral(" Запись ( Администратор ) не может быть удалена ! ");

// Each test starts from two rows: the administrator with password 12345 at level 5, and kDuty with
// 123 at level 2. The editor edits that list and saves to Admin.sys in a temporary folder.
class LoginEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        add(kAdministratorName, u"12345", "5");
        add(kDuty, u"123", "2");
    }

    // Builds a row directly, bypassing the editor's checks. Number is the 1-based position, and
    // only the list's hash of the password is stored.
    void add(const QString &name, QStringView pass, const QString &level)
    {
        OperatorEntry e;
        e.Number = list.size() + 1;
        e.Name = name;
        e.Password = list.hash(pass);
        e.Level = level;
        list.entries().push_back(e);
    }

    // Fills the editor's fields as a user would before add() or change().
    void fill(const QString &name, const QString &pass, int level)
    {
        editor.setName(name);
        editor.setPassword(pass);
        editor.setLevel(level);
    }

    // The one refusal shown since the last call, or empty.
    QString refusal()
    {
        // Takes the text of the last prompt shown and expects at most one since the previous call.
        // Clearing afterwards makes the next call see only new prompts.
        QString t = prompts->shown().empty() ? QString() : prompts->shown().back().text;
        EXPECT_LE(prompts->shown().size(), 1u);
        prompts->clear();
        return t;
    }

    // Members are initialised in declaration order, so dir and list exist before the editor that
    // takes the list and a path in dir.
    QTemporaryDir dir;
    ScriptedPromptsScope prompts;
    // With kFastIterations the stored hashes record 1000 iterations instead of the default 100000,
    // which keeps each hash cheap.
    OperatorList list{kFastIterations};
    OperatorEditor editor{list, dir.filePath("Admin.sys")};
};

} // namespace

// "12a" and "0099" get the same too-short refusal as "99", and "0123" counts as a repeat of the
// stored 123. The administrator's name cannot be added even with a valid password. Every refusal
// leaves the list at two rows.
TEST_F(LoginEditor, AddingChecksPasswordNameAndRepeats)
{
    const struct {
        const char *name;
        const char *pass;
        QString refusal;
    } cases[] = {
        {"Оператор", "99", kTooShort},   {"Оператор", "", kTooShort},      {"Оператор", "12a", kTooShort},
        {"Оператор", "0099", kTooShort}, {"Оп", "100", kNameShort},        {"Оператор", "123", kRepeated},
        {"Оператор", "0123", kRepeated}, {"Администратор", "777", kAdminAdd},
        {"Оператор", "123456789", QStringLiteral(" Пароль не должен содержать больше восьми знаков ! ")},
    };
    for (const auto &c : cases) {
        fill(QString::fromUtf8(c.name), QString::fromUtf8(c.pass), 1);
        EXPECT_FALSE(editor.add()) << c.name << " " << c.pass;
        EXPECT_EQ(refusal(), c.refusal) << c.name << " " << c.pass;
        EXPECT_EQ(list.size(), 2);
    }
    // The valid add stores level 3 as the text "3" and numbers the row 3. It selects the new row 2
    // and empties the password field.
    fill("Оператор", "100", 3);
    EXPECT_TRUE(editor.add());
    EXPECT_EQ(refusal(), QString());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(editor.view().ListPassRow, 2);
    EXPECT_EQ(list.entries()[2].Name, QStringLiteral("Оператор"));
    EXPECT_EQ(list.entries()[2].Level, QStringLiteral("3"));
    EXPECT_EQ(list.entries()[2].Number, 3);
    EXPECT_EQ(list.findByPassword(u"100"), 2);
    EXPECT_TRUE(editor.view().IntPassEdit.isEmpty());
}

TEST_F(LoginEditor, SelectingARowNeverShowsItsPassword)
{
    // Selecting a row shows its name and level and enables change and delete, while the password
    // field stays empty.
    editor.selectRow(1);
    EXPECT_EQ(editor.view().OperatorEdit, kDuty);
    EXPECT_TRUE(editor.view().IntPassEdit.isEmpty());
    EXPECT_EQ(editor.view().ComBoxDopEdit, 2);
    EXPECT_TRUE(editor.view().BitBtnChage);
    EXPECT_TRUE(editor.view().BitBtnDel);
}

TEST_F(LoginEditor, ChangingKeepsPasswordsUnique)
{
    editor.selectRow(1);
    // Its own password again is fine; another row's is not (the name is still taken).
    fill("Дежурный", "123", 4);
    EXPECT_TRUE(editor.change());
    EXPECT_EQ(list.entries()[1].Level, QStringLiteral("4"));
    // The refused change still writes the new name, but the level and both stored passwords stay
    // as they were.
    fill("Смена", "12345", 1);
    EXPECT_FALSE(editor.change());
    EXPECT_EQ(refusal(), kRepeated);
    EXPECT_EQ(list.entries()[1].Name, QStringLiteral("Смена"));
    EXPECT_EQ(list.entries()[1].Level, QStringLiteral("4"));
    EXPECT_EQ(list.findByPassword(u"123"), 1);
    EXPECT_EQ(list.findByPassword(u"12345"), 0);

    fill("Смена", "99", 1);
    EXPECT_FALSE(editor.change());
    EXPECT_EQ(refusal(), kTooShort);
    fill("См", "555", 1);
    EXPECT_FALSE(editor.change());
    EXPECT_EQ(refusal(), kNameShort);

    // A valid new password replaces the old one, so 123 no longer matches any row.
    fill("Смена", "555", 1);
    EXPECT_TRUE(editor.change());
    EXPECT_EQ(list.findByPassword(u"555"), 1);
    EXPECT_EQ(list.findByPassword(u"123"), -1);
}

TEST_F(LoginEditor, AnEmptyPasswordFieldKeepsTheStoredPassword)
{
    // An empty password field changes only the level; the stored hash of 123 still matches row 1.
    editor.selectRow(1);
    fill("Дежурный", "", 5);
    EXPECT_TRUE(editor.change());
    EXPECT_EQ(refusal(), QString());
    EXPECT_EQ(list.entries()[1].Level, QStringLiteral("5"));
    EXPECT_EQ(list.findByPassword(u"123"), 1);
}

TEST_F(LoginEditor, TheAdministratorNameCannotMove)
{
    // Renaming an operator to the administrator leaves the name but takes password and level.
    editor.selectRow(1);
    fill(kAdministratorName, "456", 3);
    EXPECT_TRUE(editor.change());
    EXPECT_EQ(list.entries()[1].Name, kDuty);
    EXPECT_EQ(list.entries()[1].Level, QStringLiteral("3"));
    EXPECT_EQ(list.findByPassword(u"456"), 1);
    // And the administrator's row keeps its name.
    editor.selectRow(0);
    // Changing the administrator's row replaces its password, but the name stays the
    // administrator's.
    fill("Иванов", "54321", 5);
    EXPECT_TRUE(editor.change());
    EXPECT_EQ(list.entries()[0].Name, kAdministratorName);
    EXPECT_EQ(list.findByPassword(u"54321"), 0);
}

TEST_F(LoginEditor, DeletingAsksAndSparesTheAdministrator)
{
    // The administrator's row is refused before any question is asked.
    editor.selectRow(0);
    EXPECT_FALSE(editor.remove());
    EXPECT_EQ(refusal(), kAdminDel);
    EXPECT_EQ(list.size(), 2);

    editor.selectRow(1);
    // Both No and Cancel leave the list unchanged. The question names the row by its number 2 and
    // its operator.
    prompts->answer(No);
    EXPECT_FALSE(editor.remove());
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text, QStringLiteral(" Удалить запись №2 ( Дежурный ) из списка паролей ?"));
    EXPECT_EQ(prompts->shown()[0].buttons, Yes | No | Cancel);
    prompts->clear();
    prompts->answer(Cancel);
    EXPECT_FALSE(editor.remove());
    prompts->clear();
    EXPECT_EQ(list.size(), 2);
    // Yes removes the row and moves the selection to row 0.
    prompts->answer(Yes);
    EXPECT_TRUE(editor.remove());
    prompts->clear();
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(editor.view().ListPassRow, 0);
}

TEST_F(LoginEditor, SavedFileIsPrivateAndHoldsNoPassword)
{
    fill("Оператор", "98765", 1);
    ASSERT_TRUE(editor.add());
    ASSERT_TRUE(editor.save());
    const QString path = dir.filePath("Admin.sys");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 07777 keeps the permission bits; 0600 is read and write for the owner only.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const QByteArray bytes = readFile(path);
    // None of the three clear passwords may occur in what withoutKeys leaves of the file.
    const QByteArray rest = withoutKeys(bytes);
    for (const QByteArray secret : {"98765", "12345", "123"})
        EXPECT_FALSE(rest.contains(secret)) << secret.toStdString();
    EXPECT_EQ(bytes.count("\r\n"), 2 + 3 * 4); // format and count lines, the title row and three operators

    // A fresh list reads the saved file back, and each password still finds its own row.
    OperatorList back(kFastIterations);
    ASSERT_EQ(back.load(path).status, AdminLoadResult::Status::Loaded);
    EXPECT_EQ(back.findByPassword(u"98765"), 2);
    EXPECT_EQ(back.findByPassword(u"12345"), 0);
    EXPECT_EQ(back.findByPassword(u"123"), 1);
}

TEST_F(LoginEditor, SaveFailureIsShownAndKeepsTheRows)
{
    // The folder does not exist, so the save fails. A refusal is shown, and the rows in memory are
    // kept.
    OperatorEditor broken(list, dir.filePath("no/such/folder/Admin.sys"));
    EXPECT_FALSE(broken.save());
    EXPECT_TRUE(refusal().startsWith(QStringLiteral(" Список паролей не сохранен: ")));
    EXPECT_EQ(list.size(), 2);
}
