// The default site, installed and run as scripts/run runs it: plcsim plays the plant's PLC, the program polls it,
// and outside clients read the live words over the command server and Modbus TCP.
#include "support/InstalledSite.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <modbus.h>

using namespace scada;

using scada::test::InstalledSite;
using scada::test::waitFor;

namespace {

// The evaporator outlet temperature of circuit 1, which plcsim's site plant keeps between 6 and 14 °C.
constexpr int kMovingWord = 36;

class SiteEndToEnd : public ::testing::Test {
protected:
    InstalledSite site;
    std::unique_ptr<QProcess> sim, program;
    int udp = 0, tcp = 0, mdb = 0;

    void SetUp() override
    {
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        udp = InstalledSite::freePort(true);
        tcp = InstalledSite::freePort();
        mdb = InstalledSite::freePort();
        const QString plcm = QStringLiteral("System/INI/PLCM.ini");
        site.setIni(plcm, QStringLiteral("PLC_NET"), QStringLiteral("Port"), QString::number(udp));
        site.setIni(plcm, QStringLiteral("TCP_SERVER"), QStringLiteral("PORT"), QString::number(tcp));
        site.setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("PORT"), QString::number(mdb));
        site.setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
        sim = std::make_unique<QProcess>();
        sim->start(site.path(QStringLiteral("plcsim")),
                   {QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--udp"), QString::number(udp),
                    QStringLiteral("--slaves"), QStringLiteral("1"), QStringLiteral("--plant-file"),
                    site.path(QStringLiteral("tools/plant-site.txt")), QStringLiteral("--plant-period"),
                    QStringLiteral("100")});
        ASSERT_TRUE(waitFor([&] { return sim->readAllStandardOutput().contains("ready") || sim->state() == QProcess::NotRunning; }, 10000));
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
    ASSERT_TRUE(waitFor(
        [&] {
            if (c.state() == QAbstractSocket::UnconnectedState)
                c.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(tcp));
            return c.state() == QAbstractSocket::ConnectedState && c.canReadLine();
        },
        30000))
        << program->readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(c.readLine()).contains(QStringLiteral("TCP")), true);
    QByteArray reply;
    ASSERT_TRUE(waitFor(
        [&] {
            reply = ask(c, "MONITOR1 DUMPRD 0 " + QByteArray::number(kMovingWord) + " 1");
            return reply.startsWith("DMRD_") && !reply.endsWith("0000");
        },
        30000))
        << "last reply: " << reply.constData() << "\n" << program->readAllStandardError().constData();
    std::fprintf(stderr, "program start to first live word over the command server: %lld ms\n",
                 static_cast<long long>(started.elapsed()));
    EXPECT_EQ(ask(c, "NOBODY DUMPRD 0 0 1"), QByteArray("NOCOMAND")) << "an unknown client gets nothing";

    // Modbus TCP serves the same word: the map's register number is the word + 1, the protocol address the word.
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", mdb);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0);
    uint16_t reg = 0;
    EXPECT_EQ(modbus_read_registers(ctx, kMovingWord, 1, &reg), 1);
    EXPECT_GE(reg, 60);
    EXPECT_LE(reg, 140);
    modbus_close(ctx);
    modbus_free(ctx);
}

} // namespace
