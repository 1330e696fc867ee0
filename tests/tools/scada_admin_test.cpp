// scada-admin creates or resets the administrator, and that administrator then logs in.
#include "plc/login/AccessSession.h"
#include "plc/login/OperatorList.h"
#include "plc/login/PassWorgCore.h"
#include "platform/Prompts.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

using namespace scada;
using scada::test::readFile;
using scada::test::writeFile;
using scada::test::kHangMs;

namespace {

// The result of one scada-admin run. exitCode stays -1 when the tool did not exit normally.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class ScadaAdmin : public scada::test::GlobalsFixture {
protected:
    QString adminPath() const { return site.filePath("System/INI/Admin.sys"); }

    // Runs the tool on the site folder unless args are given. It feeds input on standard input and
    // then closes it, so the tool sees the end of input.
    ToolRun run(const QByteArray &input, const QStringList &args = {})
    {
        scada::test::OwnedProcess p;
        p.start(scada::test::binaryDir() + "/tools/scada-admin/scada-admin",
                args.isEmpty() ? QStringList{site.path()} : args);
        EXPECT_TRUE(p.waitForStarted(kHangMs));
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(kHangMs));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    QTemporaryDir site;
};

} // namespace

TEST_F(ScadaAdmin, CreatedAdministratorLogsIn)
{
    // The password goes in on standard input, and the checks that follow ensure it never shows in
    // the tool's output.
    const ToolRun r = run("4815162\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("administrator created"));
    EXPECT_FALSE(r.out.contains("4815162"));
    EXPECT_FALSE(r.err.contains("4815162"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(adminPath()).constData(), &st), 0);
    // The file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The road of a login on the running program: the dialog reads the site's list, the session opens access.
    SetPathGlobals(site.path());
    ScriptedPromptsScope prompts;
    PassWorgCore dialog;
    AccessSession session;
    session.setIntervalMinutes(15);
    dialog.open();
    // No prompt may be shown while the dialog opens the site's list.
    EXPECT_TRUE(prompts->shown().empty());
    dialog.showLoggedIn();
    dialog.setPassword("4815162");
    dialog.checkPassword();
    EXPECT_TRUE(dialog.view().editorButtonVisible);
    dialog.apply();
    session.applyLogin(dialog.outcome());
    EXPECT_TRUE(OperatorAccess);
    EXPECT_EQ(OperatorName, kAdministratorName);
    EXPECT_EQ(OperatorLevel, kAdministratorLevel);
    // The 15-minute interval becomes 900 seconds of manual time.
    EXPECT_EQ(ManualTime, 15 * 60);
    SetPathGlobals(QString());
}

TEST_F(ScadaAdmin, ResetKeepsTheOtherOperatorsAndConvertsAnOldList)
{
    const QList<QByteArray> plain = {"Count=2",  "0.N=x",   "0.P=x",   "0.D=x",    "1.N=Smena", "1.P=777",
                                     "1.D=2",    "2.N=" + QByteArray("\xc0\xe4\xec\xe8\xed\xe8\xf1\xf2\xf0\xe0\xf2\xee\xf0"),
                                     "2.P=111", "2.D=4"};
    QByteArray file;
    for (int i = 0; i < plain.size(); ++i)
        file += legacyScrambleLine(plain[i], i) + "\r\n";
    writeFile(adminPath(), file);

    // Another operator's password is refused and nothing is written.
    ToolRun r = run("777\n");
    // 777 is another operator's password.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(readFile(adminPath()), file);

    // A CR before the LF is accepted.
    r = run("2468\r\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("administrator password reset"));
    OperatorList list;
    const AdminLoadResult loaded = list.load(adminPath());
    // The reset rewrote the file in the new format.
    EXPECT_FALSE(loaded.legacy);
    // The other operator keeps index 0 and password 777. The administrator's entry at index 1
    // takes 2468 and level 5, and 111 no longer matches anyone.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.findByPassword(u"777"), 0);
    EXPECT_EQ(list.findByPassword(u"2468"), 1);
    EXPECT_EQ(list.findByPassword(u"111"), -1);
    EXPECT_EQ(list.entries()[1].Name, kAdministratorName);
    EXPECT_EQ(list.entries()[1].Level, QStringLiteral("5"));
}

TEST_F(ScadaAdmin, RefusesBadInput)
{
    // Refused inputs: nothing, an empty line, two digits, letters, a leading zero, nine digits and
    // a leading space. Each exits 1 and writes no file.
    for (const QByteArray &bad : {QByteArray(""), QByteArray("\n"), QByteArray("99\n"), QByteArray("abc\n"),
                                 QByteArray("0123\n"), QByteArray("123456789\n"), QByteArray(" 1234\n")}) {
        const ToolRun r = run(bad);
        EXPECT_EQ(r.exitCode, 1) << bad.toStdString();
        EXPECT_FALSE(QFile::exists(adminPath())) << bad.toStdString();
    }
    // A missing site folder exits 1; two arguments are a usage error and exit 2.
    EXPECT_EQ(run("1234\n", {site.filePath("missing")}).exitCode, 1);
    EXPECT_EQ(run("1234\n", {"a", "b"}).exitCode, 2);

    // A new-format list whose hash field does not parse.
    writeFile(adminPath(), "Format=2\r\nCount=1\r\n1.N=x\r\n1.H=pbkdf2-sha256:bad\r\n1.D=1\r\n");
    const QByteArray damaged = readFile(adminPath());
    const ToolRun r = run("1234\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("damaged"));
    // The damaged file is left byte for byte as it was.
    EXPECT_EQ(readFile(adminPath()), damaged);
}
