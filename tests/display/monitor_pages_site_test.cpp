// The real-time monitor's pages on the default site as the program builds it, with plcsim playing the plant: an
// alarm of the moving plant is listed with its start and end times and its mail arrives at a real SMTP server behind
// "Mail.ini" with the configured subject and the alarm rows as its body; the archive page loads the archived words
// at the times of their snapshots; the event archive viewer lists the day that "write now" wrote.
#include "program_start.h"
#include "display/Monitor_Unit.h"
#include "app/AppWindows.h"
#include "monitor/alarms/AlarmTable.h"
#include "monitor/view/AlarmsPage.h"
#include "monitor/view/ArcPageView.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/TARC_View_Form.h"
#include "monitor/view/TViewTegForm.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "plc/manager/PLC_Form.h"
#include "plc/server/ArcExtentDisplay.h"
#include "support/ChannelRows.h"
#include "support/InstalledSite.h"
#include "support/SmtpServer.h"
#include "support/TestSupport.h"
#include "support/PlcManagerParts.h"
#include "tags/Address_Unit.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace scada;
using scada::test::InstalledSite;
using scada::test::kHangMs;
using scada::test::SmtpServer;

namespace {

constexpr int kMovingWord = 36; // circuit 1's evaporator outlet, drifting in plcsim's site plant
const QString kSubject = QStringLiteral("Аварии на установке");

class MonitorPagesOnSite : public scada::test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        ASSERT_TRUE(LoadTagTables(nullptr));
        site.useFreePorts();
        site.setIni(QStringLiteral("System/INI/Options.ini"), QStringLiteral("ARC"), QStringLiteral("DAT_INTERVAL"),
                    QStringLiteral("1"));
        sim = site.startPlantSim();
        ASSERT_EQ(sim->state(), QProcess::Running);
    }
    void TearDown() override
    {
        windows.reset();
        if (sim && sim->state() != QProcess::NotRunning) {
            sim->kill();
            sim->waitForFinished();
        }
        smtp.stop();
        GlobalsFixture::TearDown();
    }

    // A TLS server with a certificate of the test's own authority, which Mail.ini names, and the monitor's mail
    // switch on in Window.ini. Only a test that mails starts it.
    void startMail()
    {
        site.setIni(QStringLiteral("System/INI/Window.ini"), QStringLiteral("ViewTegForm"), QStringLiteral("CheckMail"),
                    QStringLiteral("1"));
        certs = scada::test::makeTestCertificates(certDir.path());
        ASSERT_FALSE(certs.caPem.isEmpty());
        SmtpServer::Options o;
        o.cert = certs.serverPem;
        o.key = certs.serverKey;
        QString why;
        ASSERT_TRUE(smtp.start(o, &why)) << why.toStdString();
        const QString ini = QStringLiteral("[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=%1\r\nServerUser=\r\n"
                                           "ServerPassword=\r\nSMTPAuthenticationType=0\r\nCAFile=%2\r\n[Email]\r\n"
                                           "FromName=Диспетчер\r\nToEmail=operator@localhost\r\nCopyEmail=\r\n"
                                           "PersonalEmail=scada@localhost\r\nSubject=%3\r\n")
                                .arg(smtp.port())
                                .arg(certs.caPem, kSubject);
        scada::test::writeFile(site.path(QStringLiteral("System/INI/Mail.ini")), toCp1251(ini));
    }

    void startProgram()
    {
        ASSERT_NO_FATAL_FAILURE(scada::test::startProgramWindows(windows, site.folder()));
        ASSERT_TRUE(QTest::qWaitFor([] { return PLCNet[0].LinkOK == 1; }, kHangMs)) << "plcsim answers";
    }

    InstalledSite site;
    QTemporaryDir certDir;
    scada::test::TestCertificates certs;
    SmtpServer smtp{certDir.path()};
    std::unique_ptr<QProcess> sim;
    std::unique_ptr<AppWindows> windows;
    ScriptedPromptsScope prompts;
    scada::test::RussianLocale ru;
};

TEST_F(MonitorPagesOnSite, AnAlarmOfThePlantIsListedWithItsTimesAndMailed)
{
    ASSERT_NO_FATAL_FAILURE(startMail());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const AlarmTable &alarms = ViewTegForm->Alarms->table();
    ASSERT_GT(alarms.AllarmCount(), 0);
    EXPECT_TRUE(ViewTegForm->core().view().CheckBoxMail) << "switched on by Window.ini";

    // An alarm that came and went: one row with both times.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const ListRow &r : alarms.ListViewAllarms().items())
                if (r.ImageIndex == kIconAlarmEnded && !r.SubItems.value(AlarmStart).isEmpty()
                    && !r.SubItems.value(AlarmEnd).isEmpty())
                    return true;
            return false;
        },
        kHangMs));

    ASSERT_TRUE(smtp.waitForMessages(1, kHangMs));
    const SmtpServer::Received mail = smtp.message(1);
    const QJsonArray words = mail.info.value(QStringLiteral("subject_words")).toArray();
    QByteArray subject;
    for (const auto &w : words)
        subject += QByteArray::fromHex(w.toObject().value(QStringLiteral("hex")).toString().toLatin1());
    EXPECT_EQ(fromCp1251(subject), kSubject);
    // Every body line is an alarm row of the list as the mail was made: its start time and its caption, with the
    // note of an alarm that already stood when the program started.
    const QString body = fromCp1251(QByteArray::fromHex(mail.info.value(QStringLiteral("body_hex")).toString().toLatin1()));
    const QStringList lines = body.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        bool listed = false;
        for (const ListRow &r : alarms.ListViewAllarms().items()) {
            const QString caption = QStringLiteral(" (") + r.Caption + QLatin1Char(')');
            listed = listed || r.SubItems.value(AlarmStart) + caption == line
                     || r.SubItems.value(AlarmStart) + kStoodAtStartUpNote + caption == line;
        }
        EXPECT_TRUE(listed) << line.toStdString();
    }
}

TEST_F(MonitorPagesOnSite, ArchivePageLoadsTheArchivedWordsAndTheViewerListsTheDayWrittenNow)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // A user channel list of one ticked channel: the moving word.
    ListModel user;
    user.setCheckable(true);
    user.add(scada::test::userChannelRow(QStringLiteral("Температура"), {},
                                         {.min = QStringLiteral("0"), .max = QStringLiteral("0"),
                                          .offset = QStringLiteral("0"), .coef = QStringLiteral("1"),
                                          .word = kMovingWord}));
    ViewTegForm->attachUserChannels(&user);

    // Some snapshots, then the block on disk.
    const DataArchive &data = windows->plcForm().core().datArchive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.arcBuf(0).RecIndex >= 4; }, kHangMs));
    windows->plcForm().core().writePartialArchive();
    ArcPageView &page = *ViewTegForm->Archive;
    page.But_ChARC->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.core().client().timerOn(); }, kHangMs));
    const ArcPeriod &p = page.core().client().period();
    ASSERT_GT(p.first, 0) << page.Label_StartArc->text().toStdString();
    page.core().setPeriod(p.first, p.last, 1);
    page.SpButtARCLoad->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.core().client().timerOn(); }, kHangMs));
    page.Key_ARC_Tab->click();
    const QAbstractItemModel *m = page.tableWindow().StGrid_ARC->model();
    ASSERT_EQ(m->rowCount(), 1);
    const int points = m->columnCount() - 2;
    ASSERT_GE(points, 3);
    // The first point stands at the archive's first snapshot, and every snapshot shows a value of the plant (the
    // last one stands at the end of the period, which the points do not reach). A tick that found no new data, or
    // ran late on a busy machine, is a gap between blocks and shows no value.
    EXPECT_EQ(page.core().client().table()->origin(), p.first);
    int snapshots = 0;
    std::vector<uint16_t> words(ArcBlockWords);
    for (QDirIterator it(PLCNet[0].ArcName, {QStringLiteral("*.IOM")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        if (LoadARCFile(it.next(), words) > ArcBlockHeaderWords && words[8] == ArcBlockSignature)
            snapshots += words[3];
    int filled = 0;
    for (int j = 0; j < points; ++j) {
        const QString v = m->index(0, j + 2).data().toString();
        if (v != QLatin1String("-")) {
            ++filled;
            EXPECT_GE(v.toInt(), 60) << j;
            EXPECT_LE(v.toInt(), 140) << j;
        }
    }
    EXPECT_GE(filled, snapshots - 1);

    // "write now", then the viewer.
    const QDate day = Clock::instance().now().date();
    ASSERT_EQ(test::PlcManagerParts(windows->plcForm().core()).evArchive().writeNow(), 1);
    ViewTegForm->SpeedButton4Click();
    TARC_Events_Form &viewer = ViewTegForm->eventArchive();
    viewer.But_Info_ARC->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.core().infoTimerOn(); }, kHangMs));
    const QString today = day.toString(QStringLiteral("yyMMdd"));
    EXPECT_TRUE(viewer.core().dayNames().contains(today)) << viewer.core().dayNames().join(' ').toStdString();
    EXPECT_FALSE(viewer.PanelLoad->isHidden());
}

} // namespace
