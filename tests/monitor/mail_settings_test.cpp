// "Mail.ini": defaults, the port rule, Windows-1251, atomic private writes that keep the file's other lines.
#include "monitor/mail/MailSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace scada;
using scada::test::readFile;
using scada::test::writeFile;

namespace {

// A file as an administrator would leave it, in Windows-1251: "Диспетчер" is C4 E8 F1 EF E5 F2 F7 E5 F0 and
// "Авария" C0 E2 E0 F0 E8 FF.
const QByteArray kFile = "; notifier\r\n"
                         "[Smtp]\r\n"
                         "ServerName=mail.site.test\r\n"
                         "ServerPort=465\r\n"
                         "ServerUser=scada\r\n"
                         "ServerPassword=p\xE0ss\r\n"
                         "SMTPAuthenticationType=1\r\n"
                         "CAFile=site-ca.pem\r\n"
                         "[Email]\r\n"
                         "FromName=\xC4\xE8\xF1\xEF\xE5\xF2\xF7\xE5\xF0\r\n"
                         "ToEmail=op@site.test\r\n"
                         "CopyEmail=chief@site.test\r\n"
                         "PersonalEmail=scada@site.test\r\n"
                         "Subject=\xC0\xE2\xE0\xF0\xE8\xFF\r\n"
                         "[Other]\r\n"
                         "Key=kept\r\n";

// Builds an input that SaveMailSettings accepts, so that each test can spoil one field and know
// that this field alone caused a refusal. Every Cyrillic value fits Windows-1251 and comes back as
// the bytes listed in the save test.
MailSettingsInput validInput()
{
    MailSettingsInput in;
    in.ServerName = QStringLiteral("smtp.site.test");
    // The spaces are deliberate: the saved file must hold "ServerPort=2525" and the saved settings
    // 2525, so the port text is trimmed before it is parsed and written.
    in.ServerPort = QStringLiteral(" 2525 ");
    in.ServerUser = QStringLiteral("оператор");
    in.ServerPassword = QStringLiteral("новый");
    in.AuthType = 0;
    in.Security = kSecurityPlain;
    in.PersonalEmail = QStringLiteral("alarm@site.test");
    in.FromName = QStringLiteral("СКАДА");
    // Two addresses separated by a comma are accepted in To and written unchanged, while two
    // addresses in PersonalEmail are refused in RefusedInputWritesNothing.
    in.ToEmail = QStringLiteral("a@site.test, b@site.test");
    // An empty copy address is valid and is written as "CopyEmail=" with nothing after the sign,
    // not dropped from the file.
    in.CopyEmail = QString();
    in.Subject = QStringLiteral("Аварии");
    return in;
}

// Each test gets its own temporary directory, removed with the fixture, so a file written by one
// test never reaches another.
class MailSettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only the name is built; nothing exists at this path until a test writes it, which
    // MissingFileGivesTheDefaults relies on.
    QString path() const { return dir.filePath(QStringLiteral("Mail.ini")); }
};

} // namespace

TEST_F(MailSettingsFile, MissingFileGivesTheDefaults)
{
    // With no file at all, the result equals a default-constructed MailSettings and carries no
    // warning, unlike the damaged files further down, which always warn.
    const MailSettingsLoad load = LoadMailSettings(path());
    EXPECT_EQ(load.settings, MailSettings());
    EXPECT_TRUE(load.warning.isEmpty());
    EXPECT_EQ(load.settings.MailServerPort, 25);
    EXPECT_EQ(load.settings.MailSubject, QStringLiteral("Mail TEST SCADA Message"));
    EXPECT_EQ(load.settings.MailServerUser, QStringLiteral("your_login"));
    EXPECT_EQ(load.settings.MailAuthType, 0);
    EXPECT_EQ(load.settings.MailSecurity, kSecurityTls);
}

// The security choice is stored; a file without it keeps the connection encrypted, as before the choice was kept.
TEST_F(MailSettingsFile, TheSecurityChoiceIsReadBackAndAbsentMeansEncrypted)
{
    // Each case adds one Security line to [Smtp], or none, and gives the value read and whether
    // the warning names the connection security. The padded " 4 " is trimmed and read without a
    // warning; 5, -1 and text fall back to kSecurityTls with one.
    struct Case {
        const char *line; // added to [Smtp]; empty: none
        int expected;
        bool warned;
    } cases[] = {{"", kSecurityTls, false},       {"Security=0", kSecurityPlain, false},
                 {"Security=3", 3, false},         {"Security= 4 ", kSecurityTls, false},
                 {"Security=5", kSecurityTls, true}, {"Security=-1", kSecurityTls, true},
                 {"Security=none", kSecurityTls, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QByteArray bytes = kFile;
        // An empty line string inserts no key, as in a file written before the choice was stored.
        if (*c.line)
            bytes.replace("CAFile=", QByteArray(c.line) + "\r\nCAFile=");
        writeFile(path(), bytes);
        const MailSettingsLoad load = LoadMailSettings(path());
        EXPECT_EQ(load.settings.MailSecurity, c.expected);
        EXPECT_EQ(load.warning.contains(QStringLiteral("защита соединения")), c.warned) << load.warning.toStdString();
        // A bad security value must not stop the other keys from being read.
        EXPECT_EQ(load.settings.MailSubject, QStringLiteral("Авария")) << "the rest is read";
    }
    // Round trip: each saved choice reads back unchanged, including 2, which is neither named
    // constant. The nullptr arguments show that both output pointers are optional.
    MailSettingsInput in = validInput();
    for (int choice : {kSecurityPlain, 2, kSecurityTls}) {
        in.Security = choice;
        ASSERT_TRUE(SaveMailSettings(path(), in, MailSettings(), nullptr, nullptr));
        EXPECT_EQ(LoadMailSettings(path()).settings.MailSecurity, choice);
    }
}

// Every key of kFile is mapped to its field. The password also passes through the Windows-1251
// decoding, not only the display texts.
TEST_F(MailSettingsFile, ReadsEveryKeyInWindows1251)
{
    writeFile(path(), kFile);
    const MailSettingsLoad load = LoadMailSettings(path());
    const MailSettings &s = load.settings;
    EXPECT_TRUE(load.warning.isEmpty());
    EXPECT_EQ(s.MailServerName, QStringLiteral("mail.site.test"));
    EXPECT_EQ(s.MailServerPort, 465);
    EXPECT_EQ(s.MailServerUser, QStringLiteral("scada"));
    EXPECT_EQ(s.MailServerPassword, QStringLiteral("pаss"));
    EXPECT_EQ(s.MailAuthType, 1);
    EXPECT_EQ(s.MailCAFile, QStringLiteral("site-ca.pem"));
    EXPECT_EQ(s.MailFromName, QStringLiteral("Диспетчер"));
    EXPECT_EQ(s.MailToEmail, QStringLiteral("op@site.test"));
    EXPECT_EQ(s.MailCopyEmail, QStringLiteral("chief@site.test"));
    EXPECT_EQ(s.MailPersonalEmail, QStringLiteral("scada@site.test"));
    EXPECT_EQ(s.MailSubject, QStringLiteral("Авария"));
}

// Each bad port, including empty and negative text, gives 25 and a warning that names the port.
// The auth type and subject, which come after the port, are still read, so loading does not stop
// at the first bad value.
TEST_F(MailSettingsFile, PortOutsideTheRangeGives25AndAWarningAndTheRestIsRead)
{
    for (const char *port : {"abc", "0", "65536", "-25", ""}) {
        QByteArray bytes = kFile;
        bytes.replace("ServerPort=465", QByteArray("ServerPort=") + port);
        writeFile(path(), bytes);
        const MailSettingsLoad load = LoadMailSettings(path());
        EXPECT_EQ(load.settings.MailServerPort, 25) << port;
        EXPECT_TRUE(load.warning.contains(QStringLiteral("порт"))) << port;
        EXPECT_EQ(load.settings.MailSubject, QStringLiteral("Авария")) << port;
        EXPECT_EQ(load.settings.MailAuthType, 1) << port;
    }
}

// The file is first made readable by others (0604). After the save its mode must be exactly 0600,
// so the save sets the permissions itself and does not keep the old ones.
TEST_F(MailSettingsFile, SaveWritesPrivatelyInOrderAndKeepsOtherLines)
{
    writeFile(path(), kFile);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The current settings are passed so that keys the input lacks keep their value: CAFile stays
    // site-ca.pem both in the file and in saved.
    const MailSettings current = LoadMailSettings(path()).settings;
    MailSettings saved;
    QString error;
    ASSERT_TRUE(SaveMailSettings(path(), validInput(), current, &saved, &error)) << error.toStdString();

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // Masking with 0777 compares only the permission bits and ignores the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // "оператор" EE EF E5 F0 E0 F2 EE F0, "новый" ED EE E2 FB E9, "СКАДА" D1 CA C0 C4 C0, "Аварии" C0 E2 E0 F0 E8 E8.
    const QByteArray expected = "; notifier\r\n"
                                "[Smtp]\r\n"
                                "ServerName=smtp.site.test\r\n"
                                "ServerPort=2525\r\n"
                                "ServerUser=\xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0\r\n"
                                "ServerPassword=\xED\xEE\xE2\xFB\xE9\r\n"
                                "SMTPAuthenticationType=0\r\n"
                                "CAFile=site-ca.pem\r\n"
                                "Security=0\r\n"
                                "[Email]\r\n"
                                "FromName=\xD1\xCA\xC0\xC4\xC0\r\n"
                                "ToEmail=a@site.test, b@site.test\r\n"
                                "CopyEmail=\r\n"
                                "PersonalEmail=alarm@site.test\r\n"
                                "Subject=\xC0\xE2\xE0\xF0\xE8\xE8\r\n"
                                "[Other]\r\n"
                                "Key=kept\r\n";
    // The byte comparison shows that the comment line and [Other] survive, that CRLF endings are
    // kept, that existing keys keep their order (FromName before PersonalEmail), and that the new
    // Security key goes at the end of [Smtp], after CAFile.
    EXPECT_EQ(readFile(path()), expected);
    EXPECT_EQ(saved.MailServerPort, 2525);
    EXPECT_EQ(saved.MailCAFile, QStringLiteral("site-ca.pem"));
    // The saved output equals what loading the written file gives, so a caller can use it without
    // reading the file again.
    EXPECT_EQ(saved, LoadMailSettings(path()).settings);
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Mail.ini")});
}

// With no file and default current settings, the keys follow a fixed order, with PersonalEmail
// before FromName and no CAFile line. An existing file keeps its own order instead, as the
// previous test shows.
TEST_F(MailSettingsFile, NewFileKeysFollowTheWindowsOrder)
{
    ASSERT_TRUE(SaveMailSettings(path(), validInput(), MailSettings(), nullptr, nullptr));
    const QList<QByteArray> lines = readFile(path()).split('\n');
    QList<QByteArray> keys;
    // Each line becomes its key, or the whole line for a header. trimmed() removes the '\r' of
    // CRLF, and the last empty element is the text after the final newline.
    for (const QByteArray &l : lines)
        keys << (l.contains('=') ? l.left(l.indexOf('=')) : l).trimmed();
    const QList<QByteArray> expected{"[Smtp]",   "ServerName", "ServerPort", "ServerUser", "ServerPassword",
                                     "SMTPAuthenticationType", "Security", "[Email]", "PersonalEmail", "FromName",
                                     "ToEmail",  "CopyEmail", "Subject", ""};
    EXPECT_EQ(keys, expected);
}

// Each case spoils one field of a valid input. Every refusal returns false, gives a non-empty
// error and leaves kFile unchanged byte for byte.
TEST_F(MailSettingsFile, RefusedInputWritesNothing)
{
    writeFile(path(), kFile);
    struct Case {
        const char *what;
        // A plain function pointer is enough, because the capture-free lambdas below convert to
        // it.
        void (*spoil)(MailSettingsInput &);
    } cases[] = {
        {"letters as port", [](MailSettingsInput &in) { in.ServerPort = QStringLiteral("smtp"); }},
        {"port 0", [](MailSettingsInput &in) { in.ServerPort = QStringLiteral("0"); }},
        {"port 65536", [](MailSettingsInput &in) { in.ServerPort = QStringLiteral("65536"); }},
        {"line break in To", [](MailSettingsInput &in) { in.ToEmail = QStringLiteral("a@b.test\r\nx@y.test"); }},
        {"line break in Subject", [](MailSettingsInput &in) { in.Subject = QStringLiteral("a\nServerName=evil"); }},
        {"bad copy address", [](MailSettingsInput &in) { in.CopyEmail = QStringLiteral("chief"); }},
        {"two senders", [](MailSettingsInput &in) { in.PersonalEmail = QStringLiteral("a@b.test,c@d.test"); }},
        {"host with a path", [](MailSettingsInput &in) { in.ServerName = QStringLiteral("evil.test/x"); }},
        {"password outside Windows-1251", [](MailSettingsInput &in) { in.ServerPassword = QStringLiteral("密码"); }},
        {"no security choice", [](MailSettingsInput &in) { in.Security = -1; }},
    };
    // The line-break cases matter because a value written as-is would add lines to the file; the
    // Subject case would add a second ServerName.
    for (const Case &c : cases) {
        MailSettingsInput in = validInput();
        c.spoil(in);
        QString error;
        // Passing MailSettings() as the current settings does not matter here, since each input is
        // refused before anything is written.
        EXPECT_FALSE(SaveMailSettings(path(), in, MailSettings(), nullptr, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(readFile(path()), kFile) << c.what;
    }
}

// A file that is not what its name says gives the defaults for what it lacks, and a warning at once that names
// what is missing or unreadable: the administrator learns of it at the start, not when an alarm mail fails.
TEST_F(MailSettingsFile, ADamagedFileIsSaidAtLoad)
{
    // Splitting kFile at "[Email]" gives one file with only the comment and [Smtp], and one with
    // [Email] and [Other].
    const QByteArray smtpOnly = kFile.left(kFile.indexOf("[Email]"));
    const QByteArray emailOnly = kFile.mid(kFile.indexOf("[Email]"));
    struct Case {
        const char *what;
        QByteArray bytes; // written as the file, unless a folder stands there
        bool folder;
        QStringList said; // in the warning
        QString server;   // what is read
        QString subject;
    } cases[] = {
        {"empty", "", false, {QStringLiteral("пуст")}, QStringLiteral("smtp.example.com"),
         QStringLiteral("Mail TEST SCADA Message")},
        {"blank lines only", " \r\n\t\r\n", false, {QStringLiteral("пуст")}, QStringLiteral("smtp.example.com"),
         QStringLiteral("Mail TEST SCADA Message")},
        {"binary", QByteArray("[Smtp]\r\nServerName=evil.test\r\n\x00\x01\x02\xFF\x7F", 35), false,
         {QStringLiteral("не является текстовым файлом настроек")}, QStringLiteral("smtp.example.com"),
         QStringLiteral("Mail TEST SCADA Message")},
        {"without [Smtp]", emailOnly, false, {QStringLiteral("нет раздела [Smtp]")}, QStringLiteral("smtp.example.com"),
         QStringLiteral("Авария")},
        {"without [Email]", smtpOnly, false, {QStringLiteral("нет раздела [Email]")}, QStringLiteral("mail.site.test"),
         QStringLiteral("Mail TEST SCADA Message")},
        {"neither section", "[Other]\r\nKey=1\r\n", false,
         {QStringLiteral("нет раздела [Smtp]"), QStringLiteral("нет раздела [Email]")},
         QStringLiteral("smtp.example.com"), QStringLiteral("Mail TEST SCADA Message")},
        {"too large", QByteArray(70 * 1024, 'x'), false, {QStringLiteral("не читается")},
         QStringLiteral("smtp.example.com"), QStringLiteral("Mail TEST SCADA Message")},
        {"a folder", {}, true, {QStringLiteral("не читается"), QStringLiteral("не является файлом")},
         QStringLiteral("smtp.example.com"), QStringLiteral("Mail TEST SCADA Message")},
    };
    // Both removals run because the previous case may have left either a folder or a file at the
    // path. In the binary case the readable [Smtp] lines before the control bytes are not used:
    // the server stays the default. A 70 KiB file is refused as unreadable.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path()).removeRecursively();
        QFile::remove(path());
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(path()));
        else
            writeFile(path(), c.bytes);
        const MailSettingsLoad load = LoadMailSettings(path());
        ASSERT_FALSE(load.warning.isEmpty());
        // Every warning starts with the same prefix that names the file. Each listed part must
        // appear, so a file with neither section names both of them.
        EXPECT_TRUE(load.warning.startsWith(QStringLiteral("Файл Mail.ini"))) << load.warning.toStdString();
        for (const QString &part : c.said)
            EXPECT_TRUE(load.warning.contains(part)) << load.warning.toStdString();
        EXPECT_EQ(load.settings.MailServerName, c.server);
        // The sections that are present are still read: without [Smtp] the subject from [Email]
        // comes through, and without [Email] the server name does.
        EXPECT_EQ(load.settings.MailSubject, c.subject);
    }
}

// Saving over a file that was not one of settings loses nothing: a binary file is copied aside, readable by its
// owner only (it may hold the password), one that cannot be read is moved aside; the new file holds only the
// settings.
TEST_F(MailSettingsFile, SavingOverADamagedFileKeepsTheOldOneAside)
{
    // The explicit length of 23 keeps the bytes after the zero byte, which a plain C string would
    // cut off; the 35 in the earlier binary case works the same way.
    const QByteArray binary("ServerPassword=old\r\n\x00\x01\x02", 23);
    struct Case {
        const char *what;
        bool folder;
    } cases[] = {{"binary", false}, {"a folder", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own directory, so the ".bad" entry of one case cannot meet the next
        // case.
        QTemporaryDir here;
        const QString file = here.filePath(QStringLiteral("Mail.ini"));
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(file));
        else
            writeFile(file, binary);
        QString error;
        // The save succeeds even though a damaged file or a folder stands at the target path.
        ASSERT_TRUE(SaveMailSettings(file, validInput(), MailSettings(), nullptr, &error)) << error.toStdString();
        const QByteArray saved = readFile(file);
        EXPECT_TRUE(saved.startsWith("[Smtp]\r\nServerName=smtp.site.test\r\n")) << saved.toStdString();
        EXPECT_FALSE(saved.contains('\0'));
        // The old content is kept at the same path with ".bad" appended.
        const QFileInfo aside(file + QStringLiteral(".bad"));
        if (c.folder) {
            // A folder cannot be copied as a file, so it is moved aside whole and is found as a
            // directory.
            EXPECT_TRUE(aside.isDir());
        } else {
            EXPECT_EQ(readFile(aside.filePath()), binary);
            // The copy may hold the password, so neither the group nor others may read it.
            EXPECT_EQ(aside.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        }
        // The new file loads without any warning, so it holds both sections and nothing left over
        // from the old content.
        EXPECT_TRUE(LoadMailSettings(file).warning.isEmpty());
    }
}
