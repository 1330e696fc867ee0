// The remote archive route for real: two workstations, each with its own engine, interpreter and archive, over a
// TCP link on loopback. Station B is the whole program, installed from site/ with an archive written by the
// program's own writers. Station A is the example remote station (site/ with site/examples/remote-archive over
// it): its PLC manager runs here, its link a TCP connection to B's command server, its script the example's. A
// holds the same archive, so the same load over both of A's routes must give the same table and the same events.
#include "plc/manager/ArcLink.h"
#include "arc_events_support.h"
#include "arc_support.h"

#include "monitor/archive/ArcEvents.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"
#include "plc/manager/PLC_Form.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

using namespace scada;
using scada::test::arcAt;
using scada::test::InstalledSite;
using scada::test::waitFor;
using scada::test::kHangMs;

constexpr int kStartAddr = 1000; // the site's event area
const QDateTime kFrom(QDate(2024, 3, 7), QTime(22, 0));

class ArcRemoteSite : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_TRUE(test::copyTree(test::sourcePath(QStringLiteral("site")), a.path()));
        ASSERT_TRUE(test::copyTree(test::sourcePath(QStringLiteral("site/examples/remote-archive")), a.path()));
        for (const QString &folder : {b.folder(), a.path()})
            writeArchives(folder + QStringLiteral("/ARC/0_PLC_1"));
        ResetStationTable();

        server = b.useFreePorts().server;
        const QString plcm = QStringLiteral("System/INI/PLCM.ini");
        IniFile ini(a.filePath(plcm));
        ini.writeString(QStringLiteral("PLC_NET"), QStringLiteral("Port"), QString::number(server));
        ASSERT_TRUE(ini.save());
    }

    void TearDown() override
    {
        if (form)
            form->core().stopTimers();
        form.reset();
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
        GlobalsFixture::TearDown();
    }

    // Three hours of data snapshots from 22:00 across midnight and two event days, as the writers store them.
    static void writeArchives(const QString &stationFolder)
    {
        ResetStationTable();
        TRecordNet &st = PLCNet[0];
        st.Name = QStringLiteral("PLC_1");
        st.StartAddr = kStartAddr;
        st.Count = 1100;
        st.ArcName = stationFolder;
        PLCNetCount = 1;
        QDir().mkpath(stationFolder);
        FakeClock clock(kFrom);
        ClockScope scope(clock);
        DataArchive data;
        data.resetBlocks();
        std::vector<uint16_t> img(MaxDumpWord);
        for (int k = 0; k < 1080; ++k) {
            for (int w = 0; w <= kStartAddr + 9; ++w)
                img[static_cast<size_t>(w)] = static_cast<uint16_t>(k * 37 + w * 11);
            WriteImageWords(0, 0, kStartAddr + 10, img.data());
            PLCNet[0].DataReady = true;
            data.tickArchive();
            clock.advanceMs(10000);
        }
        data.writePartialBlocks();
        EventArchive events;
        for (int d : {7, 8}) {
            std::vector<uint16_t> area(100);
            area[3] = 2;
            area[8] = ArcEventSignature;
            const uint16_t recs[2][5] = {{0x2403, static_cast<uint16_t>(d << 8 | 0x10), 0x1530, 0x4143, 0},
                                         {0x2403, static_cast<uint16_t>(d << 8 | 0x11), 0x0000, 0x01E0, 42}};
            std::copy(&recs[0][0], &recs[0][0] + 10, area.begin() + 10);
            WriteImageWords(0, kStartAddr, 100, area.data());
            clock.setNow(QDateTime(QDate(2024, 3, d), QTime(23, 0)));
            events.writeNow();
        }
    }

    // Runs a job of the client from a timer at the client's own interval, as the archive page does.
    static bool run(ArcClient &client, int ms)
    {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
            client.tick();
            timer.setInterval(client.timerIntervalMs());
        });
        timer.start(client.timerIntervalMs());
        return waitFor([&] { return !client.timerOn(); }, ms);
    }

    std::shared_ptr<const ArcValueTable> load(ArcClient &client, ArcRoute route)
    {
        client.setRoute(route);
        client.setChannels({test::arcChannel(36), test::arcChannel(1008, true)});
        client.setPeriod(ArcSeconds(kFrom), ArcSeconds(kFrom) + 3 * 3600, 10);
        client.setBlockSize(200);
        EXPECT_TRUE(client.startLoadJob());
        EXPECT_TRUE(run(client, 60000)) << client.view().EditErrARC.toStdString();
        EXPECT_EQ(client.view().LabErrARC, QString());
        return client.table();
    }

    InstalledSite b;
    QTemporaryDir a;
    int server = 0;
    std::unique_ptr<QProcess> program;
    std::unique_ptr<TPLC_Form> form;
    ScriptedPromptsScope prompts;
};

TEST_F(ArcRemoteSite, TheSameLoadOverBothRoutesGivesTheSameTableAndEvents)
{
    program = b.start();
    ASSERT_TRUE(program->waitForStarted());
    QTcpSocket probe;
    ASSERT_TRUE(waitFor(
        [&] {
            if (probe.state() == QAbstractSocket::UnconnectedState)
                probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server));
            return probe.state() == QAbstractSocket::ConnectedState && probe.canReadLine();
        },
        kHangMs))
        << program->readAllStandardError().constData();
    probe.close();

    form = std::make_unique<TPLC_Form>();
    form->create(a.path(), true);
    ASSERT_TRUE(form->FormReady());
    ASSERT_TRUE(waitFor([&] { return form->core().view().LinkStarted; }, kHangMs));
    EXPECT_EQ(form->core().link()->typeText(), QStringLiteral("TCP / IP"));
    form->core().link()->connectChannel();
    // The example's script polls B's words over the link: the station answers.
    ASSERT_TRUE(waitFor([&] { return PLCNet[0].LinkOK == 1; }, kHangMs))
        << form->core().MemoMessage().text().toStdString();

    ArcLink &link = form->core().archiveLink();
    ArcClient local(link), remote(link);
    const auto l = load(local, ArcRoute::Local);
    const auto r = load(remote, ArcRoute::Remote);
    ASSERT_EQ(l->points(), 1080);
    ASSERT_EQ(r->points(), 1080);
    EXPECT_EQ(l->filled(0), 1080);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 1080; ++j)
            ASSERT_EQ(r->value(k, j), l->value(k, j)) << "channel " << k << " slot " << j;
    EXPECT_EQ(*l->value(0, 0), uint32_t(36 * 11)) << "the value of the snapshot at 22:00:00";

    // The event days of B arrive like A's own.
    TreeModel project;
    TreeNode *root = project.addRoot(QStringLiteral("Проект"), std::make_shared<TItemRec>());
    auto rec = std::make_shared<TItemRec>();
    rec->Name = QStringLiteral("Com_Pump");
    rec->Hint = QStringLiteral("Пуск насоса");
    rec->TypeCh = QStringLiteral("Команда");
    rec->AdrDampPLC = QStringLiteral("20.03");
    rec->ChenOK = true;
    root->addChild(rec->Name, rec);
    std::vector<ListRow> rows[2];
    for (int route : {0, 1}) {
        ArcEventsCore events(link);
        events.setProject(&project);
        events.showFor({QStringLiteral("PLC_1")}, true);
        events.setRoute(route);
        QTimer info, load;
        QObject::connect(&info, &QTimer::timeout, &info, [&] { events.tickInfo(); });
        QObject::connect(&load, &QTimer::timeout, &load, [&] { events.tickLoad(); });
        info.start(ArcEventsCore::kTickMs);
        load.start(ArcEventsCore::kTickMs);
        events.searchArchive();
        ASSERT_TRUE(waitFor([&] { return !events.infoTimerOn(); }, kHangMs));
        ASSERT_EQ(events.dayNames(), (QStringList{"240307", "240308"})) << route;
        events.setDayChecked(0, true);
        events.setDayChecked(1, true);
        events.loadEvents();
        ASSERT_TRUE(waitFor([&] { return !events.loadTimerOn(); }, kHangMs));
        EXPECT_EQ(events.view().Label_ErrArcLoad, QStringLiteral("Всего загружено событий: 2")) << route;
        rows[route] = events.events().items();
    }
    ASSERT_EQ(rows[0].size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(rows[1][i].SubItems, rows[0][i].SubItems);
}

} // namespace
