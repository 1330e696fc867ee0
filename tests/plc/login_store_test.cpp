// The operator list file: hashing, the old scrambled form, atomic private writes.
#include "plc/login/OperatorList.h"
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "login_support.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace scada;
using scada::test::kFastIterations;
using scada::test::withoutKeys;
using scada::test::readFile;
using scada::test::writeFile;

namespace {

// An operator file of an old installation: the administrator (12345, level 5), "Дежурный" (123, level 2) and
// "Инженер" (0456, level 3), each line scrambled by hand from the rule, CR LF line ends.
const QByteArray kLegacyFile = QByteArrayLiteral("BD9289958EC4CB\r\n"
                                                 "CDD2B5C73717120615061D02\r\n"
                                                 "CCD5AAC43717061B1F0F\r\n"
                                                 "CBD4BDC533181A070218\r\n"
                                                 "CBD7B6CA3611181B1F19011D1E0D1E051A\r\n"
                                                 "C8D6A7CBC4C6C0C6C4\r\n"
                                                 "C9D9B2C8C1\r\n"
                                                 "C5D8BBC9371717031F031605\r\n"
                                                 "C4DBA4CEC3C3C3\r\n"
                                                 "C7DAB7CFC3\r\n"
                                                 "C7DDBCCC38020808010E1A\r\n"
                                                 "C0DCA1CDDFDAD8DA\r\n"
                                                 "C1DFB4D2DD\r\n");

// trimmed() drops the final CR LF, and splitting on LF leaves a CR on each of the 13 lines.
QList<QByteArray> legacyLines() { return kLegacyFile.trimmed().split('\n'); }

// Removes the CR that splitting on LF leaves at the end of each line.
QList<QByteArray> withoutCr(QList<QByteArray> lines)
{
    for (auto &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

} // namespace

TEST(LoginPasswordHash, MatchesOnlyTheExactDigits)
{
    // make returns a hash that can be tested for success, so ASSERT guards the dereferences below.
    const auto h = PasswordHash::make(u"123", kFastIterations);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->matches(u"123"));
    // Only the exact three digits match: an added leading zero, an extra digit, a changed digit,
    // spaces and letters do not.
    for (const char16_t *wrong : {u"0123", u"1230", u"124", u"", u" 123", u"12a", u"123 "})
        EXPECT_FALSE(h->matches(QStringView(wrong))) << QString::fromUtf16(wrong).toStdString();
    // Not a password at all: nothing is hashed, nothing can match later.
    for (const char16_t *bad : {u"", u"abc", u"123456789", u"-123"})
        EXPECT_FALSE(PasswordHash::make(QStringView(bad), kFastIterations)) << QString::fromUtf16(bad).toStdString();
}

TEST(LoginPasswordHash, TextRoundTripsAndRejectsDamage)
{
    const auto h = PasswordHash::make(u"98765432", kFastIterations);
    ASSERT_TRUE(h);
    const QByteArray text = h->toText();
    // The text begins with the algorithm and the iteration count, separated by colons.
    EXPECT_TRUE(text.startsWith("pbkdf2-sha256:1000:"));
    EXPECT_FALSE(text.contains("98765432"));
    const auto back = PasswordHash::fromText(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->matches(u"98765432"));
    EXPECT_FALSE(back->matches(u"98765433"));
    // Two hashes of one password differ by their salt.
    EXPECT_NE(PasswordHash::make(u"98765432", kFastIterations)->toText(), text);

    // parts[2] and parts[3] are the last two colon-separated fields. The damaged texts change the
    // algorithm or the iteration count (0, 99999999, not a number), shorten or lengthen a field,
    // put "zz" at the end, or add a fifth field.
    const QList<QByteArray> parts = text.split(':');
    const QByteArray damaged[] = {
        "", "123", "md5:1000:" + parts[2] + ':' + parts[3], "pbkdf2-sha256:0:" + parts[2] + ':' + parts[3],
        "pbkdf2-sha256:99999999:" + parts[2] + ':' + parts[3], "pbkdf2-sha256:x:" + parts[2] + ':' + parts[3],
        "pbkdf2-sha256:1000:" + parts[2].left(30) + ':' + parts[3],
        "pbkdf2-sha256:1000:" + parts[2] + ':' + parts[3] + "00",
        "pbkdf2-sha256:1000:" + parts[2] + ':' + parts[3].left(62) + "zz", text + ":1"};
    for (const QByteArray &d : damaged)
        EXPECT_FALSE(PasswordHash::fromText(d)) << d.toStdString();
}

TEST(LoginPasswordHash, DefaultWorkFactorIsRecorded)
{
    // Without an iteration argument, kPasswordIterations is used, and the text records it as
    // 100000.
    const auto h = PasswordHash::make(u"4711");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->iterations(), kPasswordIterations);
    EXPECT_TRUE(h->toText().startsWith("pbkdf2-sha256:100000:"));
    EXPECT_TRUE(PasswordHash::fromText(h->toText())->matches(u"4711"));
}

TEST(LoginLegacyScrambling, CountLineOfOneEntry)
{
    const QByteArray s = legacyScrambleLine("Count=1", 0);
    // The seven bytes of "Count=1" become 14 characters, two per byte.
    EXPECT_EQ(s.size(), 14);
    EXPECT_EQ(s, QByteArray("BD9289958EC4C9"));
    EXPECT_EQ(legacyUnscramble({s}), QList<QByteArray>{"Count=1"});
}

TEST(LoginLegacyScrambling, MatchesTheHandMadeFile)
{
    const QList<QByteArray> scrambled = withoutCr(legacyLines());
    const QList<QByteArray> plain = legacyUnscramble(scrambled);
    // All 13 lines unscramble. Scrambling each plain line with its own index reproduces the file
    // line, so the index is part of the key.
    ASSERT_EQ(plain.size(), 13);
    EXPECT_EQ(fromCp1251(plain[4]), QStringLiteral("1.N=Администратор"));
    EXPECT_EQ(plain[11], QByteArray("3.P=0456"));
    for (int i = 0; i < plain.size(); ++i)
        EXPECT_EQ(legacyScrambleLine(plain[i], i), scrambled[i]) << i;
}

TEST(LoginLegacyScrambling, OddLinesAndStops)
{
    const QByteArray l0 = legacyScrambleLine("AB", 0);  // 4 digits
    const QByteArray l1 = legacyScrambleLine("CD", 1);
    bool stopped = true;
    // The last digit of an odd line is ignored.
    EXPECT_EQ(legacyUnscramble({l0 + "F", l1}, &stopped), (QList<QByteArray>{"AB", "CD"}));
    // Reading every line leaves the stop flag false.
    EXPECT_FALSE(stopped);
    // Lower-case digits are hexadecimal too.
    EXPECT_EQ(legacyUnscramble({l0.toLower()}), QList<QByteArray>{"AB"});
    // A line of one digit is read as a one-digit number: 0xE is 00001110, inverted 11110001, xor (0 + 1).
    EXPECT_EQ(legacyUnscramble({"E"}), QList<QByteArray>{QByteArray(1, char(0xF0))});
    // A pair that is not hexadecimal, or an empty line, stops: that line and all after it are lost.
    EXPECT_EQ(legacyUnscramble({l0, l1.left(2) + "G0", legacyScrambleLine("EF", 2)}, &stopped),
              QList<QByteArray>{"AB"});
    // The stop flag is set when a line cannot be read.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(legacyUnscramble({l0, "", legacyScrambleLine("EF", 2)}), QList<QByteArray>{"AB"});
    EXPECT_TRUE(legacyUnscramble({"Z"}).isEmpty());
    // Line numbers past 255 wrap in the key.
    EXPECT_EQ(legacyScrambleLine("x", 256), legacyScrambleLine("x", 0));
    // Round-tripping 300 lines checks the wrap of the index across many lines.
    QList<QByteArray> many;
    for (int i = 0; i < 300; ++i)
        many.append(legacyScrambleLine("xy", i));
    EXPECT_EQ(legacyUnscramble(many), QList<QByteArray>(300, "xy"));
}

TEST(LoginOperatorList, ReadsTheLegacyFileAndMatchesTextually)
{
    OperatorList list(kFastIterations);
    const AdminLoadResult r = list.loadBytes(kLegacyFile);
    // The old form is recognised, flagged as legacy and read without damage.
    EXPECT_EQ(r.status, AdminLoadResult::Status::Loaded);
    EXPECT_TRUE(r.legacy);
    EXPECT_FALSE(r.damaged);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.entries()[0].Name, kAdministratorName);
    EXPECT_EQ(list.entries()[1].Name, QStringLiteral("Дежурный"));
    EXPECT_EQ(list.entries()[2].levelValue(), 3);

    const struct {
        const char16_t *input;
        int row;
    } cases[] = {{u"12345", 0}, {u"123", 1}, {u"0123", -1}, {u"0456", 2}, {u"456", -1},
                 {u"", -1},     {u"abc", -1}, {u"1234", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(list.findByPassword(QStringView(c.input)), c.row) << QString::fromUtf16(c.input).toStdString();
}

TEST(LoginOperatorList, LegacyEmptyOrTextPasswordsNeverMatch)
{
    // Count names three rows. The empty and the alphabetic passwords produce no hash, and row 3
    // has only a name.
    QList<QByteArray> plain = {"Count=3", "0.N=x", "0.P=x", "0.D=x", "1.N=Nobody", "1.P=", "1.D=1",
                               "2.N=Words",  "2.P=abc", "2.D=1", "3.N=Blank"};
    QByteArray file;
    for (int i = 0; i < plain.size(); ++i)
        file += legacyScrambleLine(plain[i], i) + "\r\n";
    OperatorList list(kFastIterations);
    const AdminLoadResult r = list.loadBytes(file);
    EXPECT_TRUE(r.damaged); // row 3 has no password and no level
    ASSERT_EQ(list.size(), 3);
    for (const auto &e : list.entries())
        EXPECT_FALSE(e.Password);
    EXPECT_EQ(list.findByPassword(u""), -1);
    EXPECT_EQ(list.findByPassword(u"abc"), -1);
    // Row 3's missing level reads as -1.
    EXPECT_EQ(list.entries()[2].levelValue(), -1);
}

TEST(LoginOperatorList, DamagedLegacyFileKeepsWhatCameBefore)
{
    QList<QByteArray> lines = withoutCr(legacyLines());
    // Row 2's name line holds a non-hex pair, so reading stops there. Its row stays empty and its
    // password never matches, while row 1 was read in full.
    lines[7] = "C5D8BBC9XX"; // row 2's name
    QByteArray file;
    for (const auto &l : lines)
        file += l + "\r\n";
    OperatorList list(kFastIterations);
    const AdminLoadResult r = list.loadBytes(file);
    EXPECT_TRUE(r.damaged);
    ASSERT_EQ(list.size(), 3); // "Count" still names three rows; the unread ones stay empty
    EXPECT_EQ(list.findByPassword(u"12345"), 0);
    EXPECT_TRUE(list.entries()[1].Name.isEmpty());
    EXPECT_EQ(list.findByPassword(u"123"), -1);
}

TEST(LoginOperatorList, HugeCountIsCapped)
{
    OperatorList list(kFastIterations);
    // The Format=2 header marks the new form. A count of two billion is cut to kMaxOperators and
    // flagged as damaged.
    const AdminLoadResult r = list.loadBytes("Format=2\r\nCount=2000000000\r\n");
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(list.size(), kMaxOperators);
}

class LoginAdminFile : public scada::test::GlobalsFixture {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("Admin.sys"); }
};

TEST_F(LoginAdminFile, LegacyFileIsRewrittenHashedOnSave)
{
    // The old scrambled file is loaded and then saved to the same path.
    writeFile(path(), kLegacyFile);
    OperatorList list(kFastIterations);
    ASSERT_TRUE(list.load(path()).legacy);
    QString error;
    ASSERT_TRUE(list.save(path(), &error)) << error.toStdString();

    const QByteArray bytes = readFile(path());
    const QList<QByteArray> lines = bytes.split('\n');
    // The saved file starts with the Format and Count lines, uses CR LF line ends, and writes
    // names in cp1251.
    EXPECT_EQ(lines[0], QByteArray("Format=2\r"));
    EXPECT_EQ(lines[1], QByteArray("Count=3\r"));
    EXPECT_EQ(lines[5], toCp1251(u"1.N=Администратор") + '\r');
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // No password is left in the file, in clear or in the old scrambled form.
    const QByteArray rest = withoutKeys(bytes);
    for (const QByteArray secret : {"12345", "123", "0456", "456", "1.P=", "2.P=", "3.P="})
        EXPECT_FALSE(rest.contains(secret)) << secret.toStdString();
    // Each of the three rows gets one .H= line with the fast iteration count, and no old scrambled
    // line survives.
    EXPECT_EQ(bytes.count(".H=pbkdf2-sha256:1000:"), 3);
    for (const auto &legacyLine : legacyLines())
        EXPECT_FALSE(bytes.contains(legacyLine.trimmed()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Reading the rewritten file back gives the new form without damage, with the same three
    // matches and levels.
    OperatorList again(kFastIterations);
    const AdminLoadResult r = again.load(path());
    EXPECT_FALSE(r.legacy);
    EXPECT_FALSE(r.damaged);
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again.findByPassword(u"12345"), 0);
    EXPECT_EQ(again.findByPassword(u"123"), 1);
    EXPECT_EQ(again.findByPassword(u"0456"), 2);
    EXPECT_EQ(again.findByPassword(u"0123"), -1);
    EXPECT_EQ(again.entries()[1].Level, QStringLiteral("2"));
}

TEST_F(LoginAdminFile, SaveFailureIsReportedAndLeavesNoTemporaryFile)
{
    OperatorList list(kFastIterations);
    list.loadBytes(kLegacyFile);
    QString error;
    // The failing save must report a reason in error.
    EXPECT_FALSE(list.save(dir.filePath("missing/Admin.sys"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(list.save(path(), &error));
    // After a failed save and a good one, the folder holds only Admin.sys, even counting hidden
    // files, so neither save left a temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Admin.sys"});
}

TEST_F(LoginAdminFile, MissingAndUnreadable)
{
    OperatorList list(kFastIterations);
    EXPECT_EQ(list.load(path()).status, AdminLoadResult::Status::Missing);
    // A folder at the file's path makes the load unreadable rather than missing.
    QDir().mkdir(path()); // a folder in place of the file
    EXPECT_EQ(list.load(path()).status, AdminLoadResult::Status::Unreadable);
}

TEST_F(LoginAdminFile, PathFollowsPathIni)
{
    // The two globals are saved here and restored at the end. EXPECT failures do not stop the
    // test, so the restore always runs.
    const QString savedIni = PathINI, savedExe = PathExe;
    PathINI = dir.path();
    EXPECT_EQ(adminFilePath(), dir.filePath("Admin.sys"));
    writeFile(dir.filePath("ADMIN.SYS"), kLegacyFile); // an old installation's spelling
    // An existing upper-case file is preferred to the default spelling.
    EXPECT_EQ(adminFilePath(), dir.filePath("ADMIN.SYS"));
    PathINI.clear();
    // With PathINI empty, the path is built from PathExe.
    PathExe = dir.path() + "/sub/";
    EXPECT_EQ(adminFilePath(), dir.filePath("sub/Admin.sys"));
    PathINI = savedIni;
    PathExe = savedExe;
}
