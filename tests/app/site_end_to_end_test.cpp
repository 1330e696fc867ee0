// The default site, installed and run as scripts/run runs it: plcsim plays the plant's PLC, the program polls it,
// and outside clients read the live words over the command server and Modbus TCP.
#include "support/InstalledSite.h"
#include "support/TestSupport.h"

#include "tags/ArcTools.h"

#include <QDate>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <modbus.h>

using namespace scada;

using scada::test::InstalledSite;
using scada::test::waitFor;

namespace {

// The data archive's period in these tests, seconds: a snapshot of the polled words every second.
constexpr int kDatIntervalS = 1;

class SiteEndToEnd : public ::testing::Test {
protected:
    InstalledSite site;
    std::unique_ptr<QProcess> sim, program;
    int udp = 0, tcp = 0, mdb = 0;

    void SetUp() override
    {
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        const InstalledSite::Ports ports = site.useFreePorts();
        udp = ports.plc;
        tcp = ports.server;
        mdb = ports.modbus;
        sim = site.startPlantSim(udp);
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
            30000);
    }

    // Waits until the program serves a live word of plcsim's plant; `last` keeps the last reply.
    static bool waitForLiveWord(QTcpSocket &c, QByteArray *last)
    {
        return waitFor(
            [&] {
                *last = ask(c, "MONITOR1 DUMPRD 0 " + QByteArray::number(InstalledSite::kMovingWord) + " 1");
                return last->startsWith("DMRD_") && !last->endsWith("0000");
            },
            30000);
    }

    // One command-server request; empty on failure.
    static QByteArray ask(QTcpSocket &s, const QByteArray &line)
    {
        s.write(line + "\r\n");
        if (!waitFor([&] { return s.canReadLine(); }, 5000))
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

    program = site.start();
    ASSERT_TRUE(program->waitForStarted());
    QTcpSocket c;
    ASSERT_TRUE(connectToServer(c)) << program->readAllStandardError().constData();
    c.readLine(); // the greeting
    QByteArray reply;
    ASSERT_TRUE(waitForLiveWord(c, &reply)) << reply.constData() << program->readAllStandardError().constData();
    for (const QString &f : leftovers)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(notOurs));
    // The snapshots of the block under way are taken by the archive's own timer, which nothing outside sees: give
    // it two periods with live data.
    QElapsedTimer live;
    live.start();
    waitFor([&] { return live.elapsed() >= 2 * kDatIntervalS * 1000; }, 10000);

    program->terminate(); // SIGTERM
    ASSERT_TRUE(program->waitForFinished(20000));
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

} // namespace
