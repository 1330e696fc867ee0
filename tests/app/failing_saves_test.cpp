// The installed program with its archive on a small disk of its own, and killed: acknowledged Modbus writes and the
// archive are on disk or said. A full disk at the stop is said on the standard error, naming the file, and in the
// exit status; rows that waited for room are written once it comes; a kill -9 loses no row already saved, and the
// next start keeps each once.
#include "app/ProgramEntry.h"
#include "support/InstalledSite.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include "tags/ListView.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <modbus.h>

using namespace scada;

using scada::test::InstalledSite;
using scada::test::kHangMs;
using scada::test::SmallDisk;
using scada::test::waitFor;

namespace {

// Register 411 of the site's map is the setpoint word [0]410 (protocol address 410); function 16 writes it and the
// two after it, and the journal's row carries the three values.
constexpr int kSetpointRegister = 410;

class SavesOnSite : public ::testing::Test {
protected:
    InstalledSite site;
    std::unique_ptr<QProcess> sim, program;
    int mdb = 0;
    QString said; // the program's standard error so far

    void SetUp() override
    {
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        mdb = site.useFreePorts().modbus;
        site.setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("TCP_MDB_SERVER"),
                    QStringLiteral("CheckWrieReg"), QStringLiteral("1"));
        site.setIni(QStringLiteral("System/INI/Options.ini"), QStringLiteral("ARC"), QStringLiteral("DAT_INTERVAL"),
                    QStringLiteral("1"));
    }

    void TearDown() override
    {
        for (auto *p : {program.get(), sim.get()})
            if (p && p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    // What the program has said on the standard error so far.
    const QString &saidSoFar()
    {
        said += QString::fromLocal8Bit(program->readAllStandardError());
        return said;
    }

    // Starts the program and connects a Modbus client once the server takes it.
    modbus_t *startWriting()
    {
        said.clear();
        program = site.start();
        if (!program->waitForStarted())
            return nullptr;
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", mdb);
        modbus_set_response_timeout(ctx, kHangMs / 1000, 0);
        if (!waitFor([&] { return program->state() == QProcess::Running && modbus_connect(ctx) == 0; }, kHangMs)) {
            modbus_free(ctx);
            return nullptr;
        }
        return ctx;
    }

    // Writes values (first, run, 0) .. (first + count - 1, run, 0), each acknowledged; the value texts of the rows
    // the journal owes.
    static QStringList writeAcknowledged(modbus_t *ctx, int first, int count, int run)
    {
        QStringList owed;
        for (int i = first; i < first + count; ++i) {
            const uint16_t values[] = {static_cast<uint16_t>(i), static_cast<uint16_t>(run), 0};
            if (modbus_write_registers(ctx, kSetpointRegister, 3, values) != 3)
                break;
            owed << QStringLiteral("%1, %2, 0").arg(i).arg(run);
        }
        return owed;
    }

    // The value texts of the Modbus rows the journal file and its overflow files hold, each as often as it is there.
    QStringList journalValues() const
    {
        QStringList files{site.path(QStringLiteral("ARC/LST/LstOp.lst"))};
        const QDir list(site.path(QStringLiteral("ARC/List")));
        for (const QString &f : list.entryList({QStringLiteral("*.lst")}, QDir::Files))
            files << list.filePath(f);
        QStringList values;
        for (const QString &f : files) {
            ListModel m;
            if (LoadListViewLVF(m, f) != LvfStatus::Loaded)
                continue;
            for (const ListRow &r : m.items()) {
                if (r.SubItems.value(4).contains(QStringLiteral("регистр 411")))
                    values << r.SubItems.value(2);
            }
        }
        return values;
    }

    bool journalHolds(const QStringList &owed) const
    {
        const QStringList have = journalValues();
        return std::all_of(owed.begin(), owed.end(), [&](const QString &v) { return have.contains(v); });
    }

    // SIGTERM and the end of the program: its exit status (-1: no end, -2: ended by a signal).
    int stop()
    {
        program->terminate();
        if (!program->waitForFinished(kHangMs))
            return -1;
        saidSoFar();
        return program->exitStatus() == QProcess::NormalExit ? program->exitCode() : -2;
    }
};

// The site's archive folder on a small tmpfs. Writable: nothing said, status 0. Full at the stop: the journal's rows
// and the archive's last block cannot be written; the standard error names the files and the error, and the status
// says that the stop did not save everything. Full for a while, then freed: the rows that waited are written, and
// the stop is a normal one.
TEST_F(SavesOnSite, AFullDiskIsSaidAtTheStopAndRowsThatWaitedAreWrittenWhenRoomComes)
{
    enum class Disk { Writable, FullAtStop, FullThenFreed };
    struct Case {
        const char *name;
        Disk disk;
    } cases[] = {{"Writable", Disk::Writable}, {"FullAtStop", Disk::FullAtStop}, {"FullThenFreed", Disk::FullThenFreed}};
    const QString journal = site.path(QStringLiteral("ARC/LST/LstOp.lst"));
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        SmallDisk disk(2048, site.path(QStringLiteral("ARC")));
        if (!disk.ok())
            GTEST_SKIP() << disk.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(site.path(QStringLiteral("ARC/List"))));
        ASSERT_TRUE(QDir().mkpath(site.path(QStringLiteral("ARC/LST"))));
        sim = site.startPlantSim();
        ASSERT_EQ(sim->state(), QProcess::Running);
        modbus_t *ctx = startWriting();
        ASSERT_NE(ctx, nullptr) << program->readAllStandardError().constData();
        // The journal file exists once the start-up has read it and saved the first rows.
        QStringList owed = writeAcknowledged(ctx, 0, 5, run);
        ASSERT_TRUE(waitFor([&] { return journalHolds(owed); }, kHangMs));
        if (c.disk != Disk::Writable) {
            ASSERT_TRUE(disk.fill());
        }
        owed += writeAcknowledged(ctx, 5, 20, run);
        ASSERT_EQ(owed.size(), 25);
        // The program says the system's text, in the locale it runs in: the tests'.
        const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
        const QString failed = QStringLiteral("Файл не записан: ") + journal + QStringLiteral(" - ") + noSpace;
        if (c.disk == Disk::FullThenFreed) {
            // The failure is said while the program runs; then the room comes back.
            ASSERT_TRUE(waitFor([&] { return saidSoFar().contains(failed); }, kHangMs)) << said.toStdString();
            disk.free();
            ASSERT_TRUE(waitFor([&] { return journalHolds(owed); }, kHangMs)) << "the rows that waited are written";
            EXPECT_TRUE(waitFor([&] { return saidSoFar().contains(QStringLiteral("Файл записан: ") + journal); }, kHangMs))
                << said.toStdString();
        }
        modbus_close(ctx);
        modbus_free(ctx);
        const int status = stop();
        sim->kill();
        sim->waitForFinished();
        const bool fullAtStop = c.disk == Disk::FullAtStop;
        EXPECT_EQ(status, fullAtStop ? kExitSavesFailed : 0) << said.toStdString();
        EXPECT_EQ(said.contains(failed), c.disk != Disk::Writable) << said.toStdString();
        EXPECT_EQ(said.count(failed), c.disk == Disk::Writable ? 0 : 1) << "said once: " << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("Завершение: не все данные сохранены")), fullAtStop) << said.toStdString();
        if (fullAtStop) {
            EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral("Файл не записан: %1/0_PLC_1/\\d{6}/\\d{6}\\.IOM - %2")
                                                              .arg(QRegularExpression::escape(disk.path()),
                                                                   QRegularExpression::escape(noSpace)))))
                << "the last archive block: " << said.toStdString();
            EXPECT_FALSE(journalHolds(owed));
        } else {
            EXPECT_TRUE(journalHolds(owed)) << "every acknowledged write has its row";
        }
    }
}

// kill -9 after acknowledged writes, once the journal file holds them: nothing saved is lost to the kill, and the
// next start keeps each row once (and saves the rows of its own writes beside them).
TEST_F(SavesOnSite, AKillLosesNoSavedRowAndTheNextStartKeepsEachOnce)
{
    QStringList owed;
    for (int run = 1; run <= 2; ++run) {
        modbus_t *ctx = startWriting();
        ASSERT_NE(ctx, nullptr) << program->readAllStandardError().constData();
        const QStringList written = writeAcknowledged(ctx, 0, 30, run);
        ASSERT_EQ(written.size(), 30);
        owed += written;
        ASSERT_TRUE(waitFor([&] { return journalHolds(owed); }, kHangMs)) << program->readAllStandardError().constData();
        modbus_close(ctx);
        modbus_free(ctx);
        program->kill(); // SIGKILL
        ASSERT_TRUE(program->waitForFinished(kHangMs));
        const QStringList have = journalValues();
        for (const QString &v : owed)
            EXPECT_EQ(have.count(v), 1) << v.toStdString();
    }
}

} // namespace
