// Saves that fail are said on the standard error and in the diagnostics trace, naming the file and the error, on a
// file system that really fails (a full tmpfs, a read-only one); a folder that keeps failing is said once, and again
// when a save into it succeeds; the shutdown's failures are counted apart.
#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/SaveReport.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <cerrno>
#include <cstring>

using namespace scada;

namespace {

using scada::test::SmallDisk;

class SaveReportTest : public scada::test::GlobalsFixture {
protected:
    // What one save says on the standard error (Qt may say something of its own there meanwhile: the tests look
    // for the save's lines).
    static QString savedSaying(const QString &file, const QByteArray &bytes, bool *ok)
    {
        ::testing::internal::CaptureStderr();
        *ok = writeFileAtomic(file, bytes);
        return QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
    }
};

// The system's text for an error, as the writer says it (in the locale the tests run in).
QString savedErrorText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

struct FailingPlace {
    const char *name;
    // Makes the disk fail as the case says; false when it cannot.
    bool (*prepare)(SmallDisk &disk);
    // What the line says after the file's name: the system's error, or the writer's own text; neither: the save
    // succeeds.
    int error;
    const char *text;
    QString reason() const { return error ? savedErrorText(error) : QString::fromUtf8(text); }
};

const FailingPlace kPlaces[] = {
    {"Writable", [](SmallDisk &) { return true; }, 0, ""},
    {"DiskFull", [](SmallDisk &d) { return d.fill(); }, ENOSPC, ""},
    {"ReadOnly", [](SmallDisk &d) { return d.setReadOnly(true); }, EROFS, ""},
    {"FolderInThePlace",
     [](SmallDisk &d) { return QDir().mkpath(d.filePath(QStringLiteral("LstOp.lst"))); }, 0,
     "на этом месте не файл"},
};

TEST_F(SaveReportTest, AFailedSaveNamesItsFileAndErrorOnStandardErrorAndInTheTrace)
{
    for (const FailingPlace &c : kPlaces) {
        SCOPED_TRACE(c.name);
        ResetSaveReport();
        ResetDiagnostics();
        SmallDisk disk(64);
        if (!disk.ok())
            GTEST_SKIP() << disk.error().toStdString();
        ASSERT_TRUE(c.prepare(disk));
        const QString file = disk.filePath(QStringLiteral("LstOp.lst"));
        bool ok = false;
        const QString said = savedSaying(file, QByteArray(8192, 'x'), &ok);
        const bool fails = !c.reason().isEmpty();
        EXPECT_EQ(ok, !fails);
        EXPECT_EQ(SaveFailureCount(), fails ? 1 : 0);
        if (!fails) {
            EXPECT_FALSE(said.contains(QStringLiteral("Файл"))) << said.toStdString();
            EXPECT_TRUE(DiagMessage.isEmpty());
            continue;
        }
        const QString line = QStringLiteral("Файл не записан: ") + file + QStringLiteral(" - ") + c.reason();
        EXPECT_TRUE(said.contains(line)) << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("Файл не записан: ")), 1) << said.toStdString();
        EXPECT_TRUE(DiagMessage.startsWith(line)) << "the next exception line prints it: " << DiagMessage.toStdString();
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".~")), QStringList())
            << "no temporary file left";
    }
}

// A writer that retries every second says its folder's failure once; the first save there that succeeds is said,
// and a new failure after it is said again. Every failure is counted all the same.
TEST_F(SaveReportTest, AFolderThatKeepsFailingIsSaidOnceAndAgainWhenASaveSucceeds)
{
    SmallDisk disk(64);
    if (!disk.ok())
        GTEST_SKIP() << disk.error().toStdString();
    const QString journal = disk.filePath(QStringLiteral("LstOp.lst"));
    const QString other = disk.filePath(QStringLiteral("240307.IOM"));
    ASSERT_TRUE(disk.fill());
    bool ok = true;
    QString said;
    for (int i = 0; i < 5; ++i)
        said += savedSaying(i % 2 ? other : journal, QByteArray(4096, 'x'), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(said.count(QStringLiteral("Файл не записан: ")), 1) << said.toStdString();
    EXPECT_EQ(SaveFailureCount(), 5);

    disk.free();
    said = savedSaying(journal, QByteArray(4096, 'x'), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(said.contains(QStringLiteral("Файл записан: ") + journal)) << said.toStdString();
    said = savedSaying(journal, QByteArray(4096, 'x'), &ok);
    EXPECT_FALSE(said.contains(QStringLiteral("Файл"))) << "a success after a success is not said: " << said.toStdString();

    ASSERT_TRUE(disk.setReadOnly(true));
    said = savedSaying(journal, QByteArray(16, 'x'), &ok);
    EXPECT_TRUE(said.contains(savedErrorText(EROFS))) << said.toStdString();
}

// The shutdown's saves count from the moment the shutdown begins: a failure before it (space that came back since)
// does not make the exit fail, one after it does. A second start of the shutdown keeps the first mark.
TEST_F(SaveReportTest, TheShutdownsFailuresAreCountedFromItsStart)
{
    struct Case {
        int before, after, expected;
    } cases[] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 2}, {1, 1, 1}};
    for (const Case &c : cases) {
        ResetSaveReport();
        for (int i = 0; i < c.before; ++i)
            ReportSaveFailure(QStringLiteral("/x/a"), QStringLiteral("e"));
        EXPECT_EQ(ShutdownSaveFailures(), 0) << "no shutdown yet";
        MarkShutdownSaves();
        for (int i = 0; i < c.after; ++i) {
            ReportSaveFailure(QStringLiteral("/x/a"), QStringLiteral("e"));
            MarkShutdownSaves();
        }
        EXPECT_EQ(ShutdownSaveFailures(), c.expected) << c.before << " " << c.after;
    }
}

// An area fails while any of its writers fails; the main window hears of each turn, not of each failure.
TEST_F(SaveReportTest, AnAreaTurnsFailingOnceAndBackWhenEveryWriterSucceeds)
{
    SaveAreas &a = SaveAreas::instance();
    QSignalSpy turns(&a, &SaveAreas::changed);
    a.setFailing(SaveArea::Archive, QStringLiteral("DATA 0"), false); // control: a success changes nothing
    EXPECT_EQ(turns.count(), 0);
    a.setFailing(SaveArea::Archive, QStringLiteral("DATA 0"), true, QStringLiteral("f0: full"));
    a.setFailing(SaveArea::Archive, QStringLiteral("DATA 0"), true, QStringLiteral("f0: full"));
    a.setFailing(SaveArea::Archive, QStringLiteral("EVENTLOG 1"), true, QStringLiteral("f1: full"));
    EXPECT_EQ(turns.count(), 1);
    EXPECT_TRUE(a.failing(SaveArea::Archive));
    EXPECT_FALSE(a.failing(SaveArea::Journal));
    EXPECT_EQ(a.detail(SaveArea::Archive), QStringLiteral("f0: full\nf1: full"));
    a.setFailing(SaveArea::Archive, QStringLiteral("DATA 0"), false);
    EXPECT_EQ(turns.count(), 1) << "one writer still fails";
    a.setFailing(SaveArea::Archive, QStringLiteral("EVENTLOG 1"), false);
    ASSERT_EQ(turns.count(), 2);
    EXPECT_EQ(turns.back().at(1).toBool(), false);
    EXPECT_FALSE(a.failing(SaveArea::Archive));
}

} // namespace
