// Alarms that stand when the program starts, on the default site as the program builds it, with a real SMTP server
// behind "Mail.ini": whenever the alarm's bit appears in the image during the start-up, and whether the mail switch
// comes from "Window.ini" or from the operator afterwards, exactly one mail lists the alarm, and it says that the
// alarm already stood when the program started. The start-up runs step by step, with the monitor's 500 ms alarm
// tick between the steps; the link is switched off so that the image holds only what the test writes.
#include "app/AppWindows.h"
#include "display/Monitor_Unit.h"
#include "display/shell/Sequencer.h"
#include "monitor/alarms/AlarmTable.h"
#include "monitor/mail/MailService.h"
#include "monitor/mail/TMailForm.h"
#include "monitor/view/AlarmsPage.h"
#include "monitor/view/TViewTegForm.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "support/InstalledSite.h"
#include "support/SmtpServer.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QTest>

using namespace scada;
using scada::test::InstalledSite;
using scada::test::SmtpServer;

namespace {

// The sensor Tc of the bypass: an alarm channel of the site's project that no other channel shares.
constexpr int kAlarmWord = 25;
constexpr int kAlarmBit = 2;
const QString kAlarmKey = QStringLiteral("0.25.2");
// After the start-up, how long the queue is given to send, and how many alarm ticks must then hand nothing more over.
constexpr int kMailWaitMs = scada::test::kHangMs;
constexpr int kQuietTicks = 6;

// The notifier's queue has nothing left to do: no message counted, no attempt running.
bool mailSettled(const MailService &mail)
{
    return mail.MailState() == MailQueueState::Idle && mail.NewMessageCount() == 0 && !mail.sending();
}

struct StartUpCase {
    const char *name;
    int bitBeforeStep;       // the bit appears just before this start-up step runs; past the last: after the start-up
    bool storedSwitch;       // [ViewTegForm] CheckMail of Window.ini
    bool stationAnswered;    // the station answered early and its image has settled when the bit appears
    bool note;               // the mail line says that the alarm stood at start-up
};

const StartUpCase kStartUpCases[] = {
    {"BitBeforeStep32SwitchStored", 20, true, false, true},
    {"BitBetweenSteps32And36SwitchStored", 33, true, false, true},
    {"BitAfterStep36SwitchStored", 40, true, false, true},
    {"BitBeforeStep32OperatorSwitchesOn", 20, false, false, true},
    {"BitBetweenSteps32And36OperatorSwitchesOn", 33, false, false, true},
    // The plant running for a while: an alarm then has its own start.
    {"BitLongAfterTheStartSwitchStored", Sequencer::kLastStartStep + 1, true, true, false},
};

void PrintTo(const StartUpCase &c, std::ostream *os) { *os << c.name; }

class AlarmMailAtStartUp : public scada::test::GlobalsFixture, public ::testing::WithParamInterface<StartUpCase> {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        ASSERT_TRUE(LoadTagTables(nullptr));
        const QString plcm = QStringLiteral("System/INI/PLCM.ini");
        site.setIni(plcm, QStringLiteral("MAIN"), QStringLiteral("CONNECT"), QStringLiteral("0"));
        site.useFreePorts();
        site.setIni(QStringLiteral("System/INI/Window.ini"), QStringLiteral("ViewTegForm"), QStringLiteral("CheckMail"),
                    GetParam().storedSwitch ? QStringLiteral("1") : QStringLiteral("0"));
        QString why;
        ASSERT_TRUE(smtp.start({}, &why)) << why.toStdString();
        const QString ini = QStringLiteral("[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=%1\r\nServerUser=\r\n"
                                           "ServerPassword=\r\nSMTPAuthenticationType=0\r\nSecurity=0\r\n[Email]\r\n"
                                           "FromName=Диспетчер\r\nToEmail=operator@localhost\r\nCopyEmail=\r\n"
                                           "PersonalEmail=scada@localhost\r\nSubject=Аварии\r\n")
                                .arg(smtp.port());
        scada::test::writeFile(site.path(QStringLiteral("System/INI/Mail.ini")), toCp1251(ini));
    }
    void TearDown() override
    {
        windows.reset();
        smtp.stop();
        GlobalsFixture::TearDown();
    }

    // One 500 ms alarm tick of the monitor, with the clock moving as it would.
    void tickAlarms()
    {
        clock.advanceMs(ViewTegCore::kDumpTickMs);
        ViewTegForm->core().tickDump();
    }

    // The lines of the received mails that name the alarm's channel.
    QStringList alarmLines(const QString &caption) const
    {
        QStringList out;
        for (int n = 1; n <= smtp.messageCount(); ++n) {
            const QByteArray hex = smtp.message(n).info.value(QStringLiteral("body_hex")).toString().toLatin1();
            for (const QString &line : fromCp1251(QByteArray::fromHex(hex)).split(QStringLiteral("\r\n")))
                if (line.endsWith(QStringLiteral(" (") + caption + QLatin1Char(')')))
                    out << line;
        }
        return out;
    }

    InstalledSite site;
    QTemporaryDir mailDir;
    SmtpServer smtp{mailDir.path()};
    scada::FakeClock clock{QDateTime::currentDateTime()};
    scada::ClockScope clockScope{clock};
    std::unique_ptr<AppWindows> windows;
    ScriptedPromptsScope prompts;
    scada::test::RussianLocale ru;
};

} // namespace

TEST_P(AlarmMailAtStartUp, ExactlyOneMailListsTheAlarm)
{
    const StartUpCase &c = GetParam();
    windows = std::make_unique<AppWindows>(site.folder());
    windows->create();
    TMonitor &m = windows->monitor();
    m.TimerStart.stop();
    ASSERT_NE(ViewTegForm, nullptr);
    ViewTegForm->TimerDump.stop();
    SetImageWord(0, kAlarmWord, 0);
    for (int i = 0; i < 200 && m.sequencer().view().startTimerOn; ++i) {
        const int step = m.sequencer().view().StartStep;
        if (step == 10 && c.stationAnswered)
            PLCNet[0].AnswerCount = 1;
        if (step == c.bitBeforeStep)
            SetImageBit(0, kAlarmWord, kAlarmBit, true);
        m.TimerStartTimer();
        tickAlarms();
    }
    ASSERT_EQ(m.sequencer().view().StartStep, Sequencer::kLastStartStep + 1) << "the start-up ran to its end";
    if (c.stationAnswered) {
        clock.advanceMs(kStationSettleMs);
        tickAlarms();
    }
    if (c.bitBeforeStep > Sequencer::kLastStartStep)
        SetImageBit(0, kAlarmWord, kAlarmBit, true);
    tickAlarms();

    AlarmsPage &page = *ViewTegForm->Alarms;
    const AlarmTable &table = page.table();
    const auto entry = std::find_if(table.AllarmList().begin(), table.AllarmList().end(),
                                    [](const AlarmEntry &e) { return e.key == kAlarmKey; });
    ASSERT_NE(entry, table.AllarmList().end()) << "the site's project has the alarm channel";
    const QString caption = entry->chen.Description;
    EXPECT_EQ(page.CheckBoxMail->isChecked(), c.storedSwitch);
    // The alarm ticks hand a mail to the notifier at once; its queue then sends it on its own one-second timer.
    const MailService &mail = MailForm->service();
    if (!c.storedSwitch) {
        for (int i = 0; i < kQuietTicks; ++i)
            tickAlarms();
        EXPECT_EQ(mail.NewMessageCount(), 0) << "nothing is handed to the notifier while the switch is off";
        EXPECT_EQ(mail.MailState(), MailQueueState::Idle);
        EXPECT_EQ(smtp.messageCount(), 0) << "nothing is mailed while the switch is off";
        page.CheckBoxMail->click(); // the operator
        tickAlarms();
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return smtp.messageCount() >= 1; }, kMailWaitMs)) << "one mail";
    ASSERT_TRUE(QTest::qWaitFor([&] { return mailSettled(mail); }, kMailWaitMs)) << "the queue ends with it";
    for (int i = 0; i < kQuietTicks; ++i)
        tickAlarms();
    EXPECT_EQ(mail.NewMessageCount(), 0) << "the standing alarm is handed over once";
    EXPECT_EQ(smtp.messageCount(), 1) << "and mailed once";
    const QStringList lines = alarmLines(caption);
    ASSERT_EQ(lines.size(), 1) << caption.toStdString();
    EXPECT_EQ(lines[0].contains(kStoodAtStartUpNote), c.note) << lines[0].toStdString();
    ASSERT_EQ(table.records().size(), 1u);
    EXPECT_TRUE(table.records()[0].mailed);
}

INSTANTIATE_TEST_SUITE_P(OnTheSite, AlarmMailAtStartUp, ::testing::ValuesIn(kStartUpCases),
                         [](const ::testing::TestParamInfo<StartUpCase> &i) { return std::string(i.param.name); });
