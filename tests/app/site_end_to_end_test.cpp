// The default site, installed and run as scripts/run runs it: plcsim plays the plant's PLC, the program polls it,
// and outside clients read the live words over the command server and Modbus TCP.
#include "support/InstalledSite.h"
#include "support/TestSupport.h"

#include "tags/ArcTools.h"
#include "tags/ListView.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <modbus.h>

using namespace scada;

using scada::test::InstalledSite;
using scada::test::kHangMs;
using scada::test::waitFor;

namespace {

// The data archive's period in these tests, seconds: a snapshot of the polled words every second.
constexpr int kDatIntervalS = 1;

class SiteEndToEnd : public ::testing::Test {
protected:
    InstalledSite site;
    std::unique_ptr<QProcess> sim, program;
    int tcp = 0, mdb = 0;

    void SetUp() override
    {
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        const InstalledSite::Ports ports = site.useFreePorts();
        tcp = ports.server;
        mdb = ports.modbus;
        sim = site.startPlantSim();
        ASSERT_EQ(sim->state(), QProcess::Running);
    }

    void TearDown() override
    {
        for (auto *p : {program.get(), sim.get()})
            if (p && p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    // Connects to the command server, waiting for its greeting while the program starts.
    bool connectToServer(QTcpSocket &c) const
    {
        return waitFor(
            [&] {
                if (c.state() == QAbstractSocket::UnconnectedState)
                    c.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(tcp));
                return c.state() == QAbstractSocket::ConnectedState && c.canReadLine();
            },
            kHangMs);
    }

    // Waits until the program serves a live word of plcsim's plant; `last` keeps the last reply.
    static bool waitForLiveWord(QTcpSocket &c, QByteArray *last)
    {
        return waitFor(
            [&] {
                *last = ask(c, "MONITOR1 DUMPRD 0 " + QByteArray::number(InstalledSite::kMovingWord) + " 1");
                return last->startsWith("DMRD_") && !last->endsWith("0000");
            },
            kHangMs);
    }

    // Starts the program and waits until its command server serves a live word; `c` is left connected, past its
    // greeting.
    void startServing(QTcpSocket &c)
    {
        program = site.start();
        ASSERT_TRUE(program->waitForStarted());
        ASSERT_TRUE(connectToServer(c)) << program->readAllStandardError().constData();
        c.readLine(); // the greeting
        QByteArray reply;
        ASSERT_TRUE(waitForLiveWord(c, &reply)) << reply.constData() << program->readAllStandardError().constData();
    }

    // One command-server request; empty on failure.
    static QByteArray ask(QTcpSocket &s, const QByteArray &line)
    {
        s.write(line + "\r\n");
        if (!waitFor([&] { return s.canReadLine(); }, kHangMs))
            return {};
        return s.readLine().trimmed();
    }
};

TEST_F(SiteEndToEnd, LiveWordsReachTheCommandServerAndModbusClients)
{
    QElapsedTimer started;
    started.start();
    program = site.start();
    ASSERT_TRUE(program->waitForStarted());

    // The command server starts during the start-up; the client MONITOR1 is admitted on the site.
    QTcpSocket c;
    ASSERT_TRUE(connectToServer(c)) << program->readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(c.readLine()).contains(QStringLiteral("TCP")), true);
    QByteArray reply;
    ASSERT_TRUE(waitForLiveWord(c, &reply))
        << "last reply: " << reply.constData() << "\n" << program->readAllStandardError().constData();
    std::fprintf(stderr, "program start to first live word over the command server: %lld ms\n",
                 static_cast<long long>(started.elapsed()));
    EXPECT_EQ(ask(c, "NOBODY DUMPRD 0 0 1"), QByteArray("NOCOMAND")) << "an unknown client gets nothing";

    // Modbus TCP serves the same word: the map's register number is the word + 1, the protocol address the word.
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", mdb);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0);
    uint16_t reg = 0;
    EXPECT_EQ(modbus_read_registers(ctx, InstalledSite::kMovingWord, 1, &reg), 1);
    EXPECT_GE(reg, 60);
    EXPECT_LE(reg, 140);
    modbus_close(ctx);
    modbus_free(ctx);
}

// A service stop (SIGTERM) runs the shutdown sequence without the exit question: the program ends with status 0
// and the archive block it was filling is written. What writes killed earlier left behind is gone at start.
TEST_F(SiteEndToEnd, TermRunsTheShutdownAndKeepsThePartialArchiveBlock)
{
    site.setIni(QStringLiteral("System/INI/Options.ini"), QStringLiteral("ARC"), QStringLiteral("DAT_INTERVAL"),
                QString::number(kDatIntervalS));
    const QString day = site.path(QStringLiteral("ARC/0_PLC_1/") + QDate::currentDate().toString(QStringLiteral("yyMMdd")));
    const QString leftovers[] = {day + QStringLiteral("/.~120000.IOM.3fa2c1d0.tmp"),
                                 site.path(QStringLiteral("System/INI/.~Window.ini.1a2b.tmp"))};
    const QString notOurs = site.path(QStringLiteral("ARC/.~notes.tmp"));
    for (const QString &f : leftovers)
        scada::test::writeFile(f, "torn");
    scada::test::writeFile(notOurs, "kept");

    QTcpSocket c;
    ASSERT_NO_FATAL_FAILURE(startServing(c));
    for (const QString &f : leftovers)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(notOurs));
    // The snapshots of the block under way are taken by the archive's own timer, which nothing outside sees: give
    // it two periods with live data.
    QElapsedTimer live;
    live.start();
    waitFor([&] { return live.elapsed() >= 2 * kDatIntervalS * 1000; }, kHangMs);

    program->terminate(); // SIGTERM
    ASSERT_TRUE(program->waitForFinished(kHangMs));
    const QString err = QString::fromLocal8Bit(program->readAllStandardError());
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Выйти из программы"))) << "no exit question";

    int blocks = 0, snapshots = 0;
    std::vector<uint16_t> w(ArcBlockWords);
    for (QDirIterator it(site.path(QStringLiteral("ARC/0_PLC_1")), {QStringLiteral("*.IOM")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString f = it.next();
        if (!QRegularExpression(QStringLiteral("/\\d{6}/\\d{6}\\.IOM$")).match(f).hasMatch())
            continue;
        ASSERT_GT(LoadARCFile(f, w), 10) << f.toStdString();
        EXPECT_EQ(w[8], ArcBlockSignature);
        ++blocks;
        snapshots += w[3];
    }
    EXPECT_GE(blocks, 1) << "the block under way was written";
    EXPECT_GE(snapshots, 1);
}

// Outside clients keep writing while the program is stopped (SIGTERM): the last Modbus write and the last LISTCOM line
// each was answered normally are in the saved operator journal (its file or an overflow file), under the client's
// name. The servers stop taking requests before the journal's last drain, so that no answer goes out for an
// action the journal never gets.
TEST_F(SiteEndToEnd, TheLastActionsAnsweredBeforeAStopAreInTheJournal)
{
    site.setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("CheckWrieReg"),
                QStringLiteral("1"));
    QTcpSocket c;
    ASSERT_NO_FATAL_FAILURE(startServing(c));
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", mdb);
    ASSERT_NE(ctx, nullptr);
    modbus_set_response_timeout(ctx, kHangMs / 1000, 0); // a loaded machine's answer is still an answer
    ASSERT_EQ(modbus_connect(ctx), 0);

    // Register 411 of the site's map is the setpoint word [0]410 (protocol address 410); function 16 writes it and
    // the two after it. Each round writes new values and queues a new line, until both servers have gone.
    constexpr int kRoundsBeforeStop = 50;
    constexpr int kMaxRounds = 1000000; // against a hang only
    int lastWrite = -1;
    QByteArray lastLine;
    bool writing = true, commanding = true;
    auto answered = [](QTcpSocket &s, const QByteArray &line) {
        s.write(line + "\r\n");
        while (!s.canReadLine())
            if (!s.waitForReadyRead(kHangMs))
                return QByteArray();
        return s.readLine().trimmed();
    };
    for (int i = 0; (writing || commanding) && i < kMaxRounds; ++i) {
        if (writing) {
            const uint16_t values[] = {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)};
            if (modbus_write_registers(ctx, 410, 3, values) == 3)
                lastWrite = i;
            else
                writing = false;
        }
        if (commanding) {
            const QByteArray line = "CALL SETWORDDUMP 0101 0010 " + QByteArray::number(i & 0xFFFF, 16).toUpper().rightJustified(4, '0') + " ;";
            const QByteArray r = answered(c, "MONITOR1 LISTCOM = " + line);
            if (r == "LSCM")
                lastLine = line;
            else if (r.isEmpty())
                commanding = false;
        }
        if (i == kRoundsBeforeStop) {
            ASSERT_EQ(lastWrite, i) << "writes are answered";
            ASSERT_FALSE(lastLine.isEmpty()) << "lines are queued";
            program->terminate(); // SIGTERM
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    ASSERT_TRUE(program->waitForFinished(kHangMs));
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().constData();
    ASSERT_GE(lastWrite, kRoundsBeforeStop);

    // Every row the journal saved: its file, and the overflow files its cuts wrote.
    std::vector<ListRow> rows;
    QStringList files{site.path(QStringLiteral("ARC/LST/LstOp.lst"))};
    for (const QString &f : QDir(site.path(QStringLiteral("ARC/List"))).entryList({QStringLiteral("*.lst")}, QDir::Files))
        files << site.path(QStringLiteral("ARC/List/")) + f;
    for (const QString &f : files) {
        ListModel m;
        EXPECT_EQ(LoadListViewLVF(m, f), LvfStatus::Loaded) << f.toStdString();
        rows.insert(rows.end(), m.items().begin(), m.items().end());
    }
    const QString written = QStringLiteral("%1, %2, %3").arg(lastWrite).arg(lastWrite + 1).arg(lastWrite + 2);
    auto has = [&](const QString &messagePart, const QString &value, const QString &actor) {
        return std::any_of(rows.begin(), rows.end(), [&](const ListRow &r) {
            return r.SubItems.value(4).contains(messagePart) && r.SubItems.value(2) == value
                   && r.SubItems.value(3) == actor;
        });
    };
    EXPECT_TRUE(has(QStringLiteral("регистр 411 (3 шт.)"), written, QStringLiteral("Modbus/TCP 127.0.0.1")))
        << "the last write answered: " << written.toStdString() << ", " << rows.size() << " rows in " << files.size()
        << " files";
    EXPECT_TRUE(has(QStringLiteral("Команда клиента MONITOR1"), QString::fromLatin1(lastLine), QStringLiteral("MONITOR1")))
        << "the last line answered: " << lastLine.constData();
}

} // namespace
