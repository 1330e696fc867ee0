// scripts/check-includes on a small tree of its own: every include form that reaches a layer is seen, however it is
// written, and the forms the rules allow pass.
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using scada::test::kHangMs;
using scada::test::writeFile;

namespace {

struct IncludeCase {
    const char *file;     // the including file, from the tree's root
    const char *include;  // its one include line
    const char *fault;    // what the check says of it; nullptr when it passes
};

// The tree every case starts from: a header in three layers, a test support header, plcsim's own header.
const char *const kIncludeTreeFiles[] = {"src/app/Window.h", "src/platform/Base.h", "src/plc/x/Local.h",
                                         "tests/support/Support.h", "tools/plcsim/Sim.h"};

struct CheckRun {
    // Stays -1 when the script does not exit normally, so a crash never passes as exit code 0.
    int exitCode = -1;
    QString output;
};

CheckRun runCheckIncludes(const QString &root)
{
    scada::test::OwnedProcess p;
    // Merged channels let the fault text be searched whichever stream the script writes it to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {root + QStringLiteral("/scripts/check-includes")});
    // EXPECT rather than ASSERT: a fatal assertion cannot be used in a function returning a value;
    // a hang fails the case but still returns.
    EXPECT_TRUE(p.waitForFinished(kHangMs));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

TEST(CheckIncludes, SeesEveryFormOfAnIncludeAndPassesWhatTheLayersAllow)
{
    // From src/plc/x, "../../app/Window.h" resolves to src/app/Window.h, and the fault names that
    // resolved path; tools/other falls under neither rule, so its include into src passes.
    const IncludeCase cases[] = {
        {"src/plc/x/a.cpp", "#include \"platform/Base.h\"", nullptr},
        {"src/plc/x/a.cpp", "#include <platform/Base.h>", nullptr},
        {"src/plc/x/a.cpp", "#include \"Local.h\"", nullptr},
        {"src/plc/x/a.cpp", "#include <QString>", nullptr},
        {"src/plc/x/a.cpp", "#include <sys/socket.h>", nullptr},
        {"src/plc/x/a.cpp", "#include \"app/Window.h\"", "plc stands below app"},
        {"src/plc/x/a.cpp", "#include <app/Window.h>", "plc stands below app"},
        {"src/plc/x/a.cpp", "#  include  <app/Window.h>", "plc stands below app"},
        {"src/plc/x/a.cpp", "#include \"../../app/Window.h\"", "(src/app/Window.h): plc stands below app"},
        {"src/plc/x/a.cpp", "#include \"support/Support.h\"", "a library includes only the program's layers"},
        {"src/plc/x/a.cpp", "#include <support/Support.h>", "a library includes only the program's layers"},
        {"src/plc/x/a.cpp", "#include \"../../../tests/support/Support.h\"",
         "a library includes only the program's layers"},
        {"tools/plcsim/s.cpp", "#include \"Sim.h\"", nullptr},
        {"tools/plcsim/s.cpp", "#include <modbus.h>", nullptr},
        {"tools/plcsim/s.cpp", "#include \"platform/Base.h\"", "plcsim shares no code with the program"},
        {"tools/plcsim/s.cpp", "#include <platform/Base.h>", "plcsim shares no code with the program"},
        {"tools/plcsim/s.cpp", "#include \"../../src/platform/Base.h\"", "plcsim shares no code with the program"},
        {"tools/other/o.cpp", "#include \"../../src/app/Window.h\"", nullptr},
    };
    for (const IncludeCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.include);
        // A fresh tree per case keeps one case's including file out of another case's run.
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        const QDir root(tree.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("scripts")));
        // The script is copied into the tree and run from there, so it checks this tree only.
        ASSERT_TRUE(QFile::copy(scada::test::sourcePath(QStringLiteral("scripts/check-includes")),
                                root.filePath(QStringLiteral("scripts/check-includes"))));
        for (const char *f : kIncludeTreeFiles) {
            ASSERT_TRUE(root.mkpath(QFileInfo(root.filePath(QString::fromLatin1(f))).path()));
            writeFile(root.filePath(QString::fromLatin1(f)), "#pragma once\n");
        }
        const QString including = root.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(root.mkpath(QFileInfo(including).path()));
        writeFile(including, QByteArray(c.include) + "\n");

        const CheckRun run = runCheckIncludes(tree.path());
        if (!c.fault) {
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            continue;
        }
        // Exit code 1 marks a tree with faults; a pass is 0.
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromLatin1(c.file) + QStringLiteral(":1: includes ")))
            << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.fault))) << run.output.toStdString();
    }
}

} // namespace
