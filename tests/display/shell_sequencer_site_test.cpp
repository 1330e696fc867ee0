// The start-up and shutdown sequencers on the real windows and cores: the whole program's windows created as the
// program entry creates them, on an installed site, the sequencers' ticks run one by one, plcsim playing the PLC
// where the link should come up. Message boxes and the exit question are answered by scripted prompts.
#include "display/Monitor_Unit.h"
#include "app/AppWindows.h"
#include "platform/Prompts.h"
#include "plc/manager/PLC_Form.h"
#include "plc/manager/PlcManager.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "platform/IniFile.h"
#include "tags/Address_Unit.h"
#include "tags/ListEvents.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"
#include "tools/plcsim_process.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace scada;
using scada::test::InstalledSite;
using scada::test::kHangMs;

namespace {

const QString kPlcm = QStringLiteral("System/INI/PLCM.ini");
const QString kOptions = QStringLiteral("System/INI/Options.ini");
const QString kLinkStatus = QStringLiteral("Настройка параметров связи с PLC : ");
const QString kExitQuestion = QStringLiteral("    Выйти из программы ?    ");

class SequencerOnSite : public scada::test::GlobalsFixture {
protected:
    InstalledSite site;
    int serverPort = 0, udpPort = 0;
    std::unique_ptr<ScriptedPromptsScope> prompts;

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        ASSERT_TRUE(LoadTagTables(nullptr));
        const InstalledSite::Ports ports = site.useFreePorts();
        serverPort = ports.server;
        udpPort = ports.plc;
        // Reconnection only where the sequencer switches it on (the manager's own start would do it otherwise).
        site.setIni(kPlcm, QStringLiteral("PLC_NET"), QStringLiteral("CONNECTRESTART"), QStringLiteral("0"));
        prompts = std::make_unique<ScriptedPromptsScope>();
    }
    void TearDown() override
    {
        windows.reset();
        prompts.reset();
        GlobalsFixture::TearDown();
    }

    void create()
    {
        windows = std::make_unique<AppWindows>(site.folder());
        windows->create();
    }
    TMonitor &m() { return windows->monitor(); }
    const Sequencer &seq() { return m().sequencer(); }

    // The start-up on its own timer, as in the program (the PLC manager's first status tick must come before the
    // link step), until `step` has run or the sequencer stops. The start bar's texts are collected on the way.
    void startUpTo(int step = Sequencer::kLastStartStep)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (statuses.isEmpty() || statuses.last() != seq().view().St_Process)
                    statuses << seq().view().St_Process;
                return !seq().view().startTimerOn || seq().view().StartStep > step;
            },
            20000));
    }
    void shutDown() { ASSERT_TRUE(QTest::qWaitFor([&] { return !seq().view().closeTimerOn; }, kHangMs)); }
    QStringList statuses; // what the start bar showed, in order
    bool serverGreets() const
    {
        QTcpSocket c;
        c.connectToHost(QStringLiteral("127.0.0.1"), quint16(serverPort));
        return QTest::qWaitFor([&] { return c.canReadLine(); }, kHangMs)
               && QString::fromUtf8(c.readLine()).contains(QStringLiteral("TCP"));
    }
    PlcManager &plc() { return windows->plcForm().core(); }

    std::unique_ptr<AppWindows> windows;
};

TEST_F(SequencerOnSite, LinkUpAtStartPollsAndNeedsNoReconnection)
{
    scada::test::PlcSimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--udp"), QString::number(udpPort), QStringLiteral("--slaves"),
                           QStringLiteral("1")}))
        << sim.error().toStdString();
    ASSERT_EQ(sim.command(QStringLiteral("set 1 36 777")), QStringLiteral("ok"));
    create();
    startUpTo();
    EXPECT_EQ(seq().view().StartStep, Sequencer::kLastStartStep + 1);
    EXPECT_TRUE(seq().view().LinkAtStart);
    EXPECT_TRUE(statuses.contains(kLinkStatus + plc().link()->typeDescription() + QStringLiteral(": связь установлена.")))
        << statuses.join(QLatin1Char('|')).toStdString();
    // The link's caption names the configured peer from its first showing on, never a built-in one.
    EXPECT_TRUE(statuses.contains(kLinkStatus + QStringLiteral("UDP/IP : 127.0.0.1")))
        << statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(statuses.join(QLatin1Char('|')).contains(QStringLiteral("192.168.0.10")));
    EXPECT_FALSE(plc().reconnectOn());
    EXPECT_TRUE(serverGreets());
    EXPECT_TRUE(m().refreshOn());
    EXPECT_FALSE(ServiceMode);
    // The engine started by the sequencer polls the station.
    ASSERT_TRUE(QTest::qWaitFor([] { return ImageWord(0, 36) == 777; }, kHangMs));
}

TEST_F(SequencerOnSite, LinkDownAtStartStartsTheReconnection)
{
    site.setIni(kPlcm, QStringLiteral("PLC_NET"), QStringLiteral("UDPH_D"), QStringLiteral("0")); // "Исправить IP !"
    create();
    startUpTo();
    EXPECT_EQ(seq().view().StartStep, Sequencer::kLastStartStep + 1);
    EXPECT_FALSE(seq().view().LinkAtStart);
    EXPECT_TRUE(plc().reconnectOn());
    EXPECT_TRUE(statuses.contains(kLinkStatus + plc().link()->typeDescription() + QStringLiteral(": возабновление связи...")))
        << statuses.join(QLatin1Char('|')).toStdString();
}

TEST_F(SequencerOnSite, LinkSwitchedOffNeitherConnectsNorStartsTheEngine)
{
    site.setIni(kPlcm, QStringLiteral("MAIN"), QStringLiteral("CONNECT"), QStringLiteral("0"));
    create();
    startUpTo();
    EXPECT_EQ(seq().view().StartStep, Sequencer::kLastStartStep + 1);
    EXPECT_FALSE(plc().link()->linkUp());
    EXPECT_FALSE(plc().reconnectOn());
    EXPECT_TRUE(statuses.contains(kLinkStatus + QStringLiteral("Связь с PLC запрещена в настройках системы!!")));
}

TEST_F(SequencerOnSite, AServerThatCannotStartIsReportedAndTheStartGoesOn)
{
    QTcpServer squatter; // the command server's port is taken
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, quint16(serverPort)));
    create();
    startUpTo(20);
    EXPECT_TRUE(seq().view().St_Process.startsWith(QStringLiteral("Запуск TCP сервера : Ошибка "))) << seq().view().St_Process.toStdString();
    startUpTo();
    EXPECT_EQ(seq().view().StartStep, Sequencer::kLastStartStep + 1);
    EXPECT_TRUE(m().refreshOn());
}

TEST_F(SequencerOnSite, DemonstrationModeLoadsTheStoredImagesAtTheLastStep)
{
    site.setIni(kOptions, QStringLiteral("SYSTEM"), QStringLiteral("DEMO"), QStringLiteral("1"));
    site.setIni(kPlcm, QStringLiteral("MAIN"), QStringLiteral("CONNECT"), QStringLiteral("0"));
    create();
    startUpTo(65);
    const uint16_t before = ImageWord(0, 0x0C);
    startUpTo();
    EXPECT_TRUE(seq().view().St_Process.startsWith(QStringLiteral("Демонстрационный режим : "))) << seq().view().St_Process.toStdString();
    EXPECT_EQ(ImageWord(0, 0x0C), 0x3000) << "word 000C of the site's dump";
    EXPECT_NE(before, 0x3000);
}

// A close request (Alt+F4) during the start-up asks the exit question: No lets the start-up run on; Yes stops it
// and runs the shutdown.
TEST_F(SequencerOnSite, CloseRequestDuringStartUp)
{
    create();
    startUpTo(20);
    (*prompts)->answer(No);
    m().close();
    EXPECT_TRUE(m().isVisible());
    EXPECT_FALSE(seq().view().closeTimerOn);
    startUpTo(40);
    (*prompts)->answer(Yes);
    m().close();
    EXPECT_TRUE(seq().view().closeTimerOn);
    EXPECT_FALSE(seq().view().startTimerOn) << "the start-up stops when the shutdown starts";
    const int stoppedAt = seq().view().StartStep;
    shutDown();
    EXPECT_TRUE(seq().view().CloseAllowed);
    EXPECT_EQ(seq().view().StartStep, stoppedAt);
    EXPECT_EQ((*prompts)->texts(), (QStringList{kExitQuestion, kExitQuestion}));
}

TEST_F(SequencerOnSite, EachAnswerOfTheExitQuestion)
{
    create();
    startUpTo();
    for (int answer : {No, Cancel}) {
        (*prompts)->answer(answer);
        m().Key_ExitClick();
        EXPECT_FALSE(seq().view().closeTimerOn) << answer;
        EXPECT_TRUE(m().refreshOn()) << answer;
    }
    const QString windowIni = site.path(QStringLiteral("System/INI/Window.ini"));
    const QDateTime before = QFileInfo(windowIni).lastModified();
    (*prompts)->answer(Yes);
    m().Key_ExitClick();
    ASSERT_TRUE(seq().view().closeTimerOn);
    shutDown();
    EXPECT_FALSE(m().refreshOn());
    EXPECT_FALSE(plc().link()->linkUp());
    EXPECT_TRUE(seq().view().CloseAllowed);
    EXPECT_GT(QFileInfo(windowIni).lastModified(), before);
    EXPECT_EQ((*prompts)->texts().count(kExitQuestion), 3);
}

// A stop during the start-up, by a termination signal or by the exit question answered Yes, loses no stored state:
// before the placement file was read it is left byte for byte (the operator's geometry and the mail switch with
// it), and the operator journal not read yet keeps its rows under the actions queued meanwhile.
TEST_F(SequencerOnSite, AStopDuringTheStartUpLosesNoStoredState)
{
    const QString windowIni = QStringLiteral("System/INI/Window.ini");
    site.setIni(windowIni, QStringLiteral("ViewTegForm"), QStringLiteral("Left"), QStringLiteral("240"));
    site.setIni(windowIni, QStringLiteral("ViewTegForm"), QStringLiteral("CheckMail"), QStringLiteral("1"));
    const QByteArray placement = scada::test::readFile(site.path(windowIni));
    const QString journal = site.path(QStringLiteral("ARC/LST/LstOp.lst"));
    ListModel rows;
    ListRow old;
    old.SubItems = {QStringLiteral("01.02.2024_10:00:00"), QStringLiteral("Уставка"), QStringLiteral("5"),
                    QStringLiteral("Иванов"), QStringLiteral("Действие до остановки")};
    rows.setRows({old});
    ASSERT_TRUE(SaveListViewLVF(rows, journal));

    struct Case {
        int step;
        bool signal; // else the exit question, answered Yes
    } cases[] = {{2, true}, {20, false}, {35, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        create();
        // Tick by tick to the step, the other timers running between the ticks as they do in the program.
        m().TimerStart.stop();
        while (seq().view().startTimerOn && seq().view().StartStep <= c.step) {
            m().TimerStartTimer();
            QTest::qWait(Sequencer::kStartIntervalMs);
        }
        ASSERT_EQ(seq().view().StartStep, c.step + 1);
        AddListAction(11, QStringLiteral("Уставка"), QStringLiteral("Действие при запуске"), QStringLiteral("6"));
        if (c.signal) {
            m().stopRequest();
        } else {
            (*prompts)->answer(Yes);
            m().Key_ExitClick();
        }
        shutDown();
        EXPECT_EQ(scada::test::readFile(site.path(windowIni)), placement);
        ListModel back;
        ASSERT_EQ(LoadListViewLVF(back, journal), LvfStatus::Loaded);
        ASSERT_GE(back.count(), 2);
        EXPECT_EQ(back.items().back().SubItems.value(4), QStringLiteral("Действие до остановки"));
        EXPECT_EQ(back.items().front().SubItems.value(4), QStringLiteral("Действие при запуске"));
        windows.reset();
    }

    // A start-up that read the placement writes it back at its stop.
    create();
    startUpTo(40);
    m().stopRequest();
    shutDown();
    const IniFile after(site.path(windowIni));
    EXPECT_EQ(after.readInteger(QStringLiteral("ViewTegForm"), QStringLiteral("Left"), 0), 240);
    EXPECT_TRUE(after.readBool(QStringLiteral("ViewTegForm"), QStringLiteral("CheckMail"), false));
}

} // namespace
