// The whole program's windows, created in this process as the program entry creates them, on a copy of the
// default site, offscreen, with real message boxes that an operator reads for a while and then answers.
#include "display/Monitor_Unit.h"
#include "app/AppWindows.h"
#include "monitor/graph/GraphPage.h"
#include "monitor/graph/TFormAxisSeting.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/graph/TNewGraphDlg.h"
#include "monitor/mail/TMailForm.h"
#include "monitor/view/AlarmsPage.h"
#include "monitor/view/ArcPageView.h"
#include "monitor/view/ChenListPanel.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/TARC_View_Form.h"
#include "monitor/view/TARC_View_Plot_Form.h"
#include "monitor/view/TFormExport.h"
#include "monitor/view/TFormOperList.h"
#include "monitor/view/TViewTegForm.h"
#include "plc/link/TConnectForm.h"
#include "plc/link/TFormList.h"
#include "platform/Prompts.h"
#include "plc/manager/PLC_Form.h"
#include "platform/Clock.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTcpSocket>
#include <QTest>

using namespace scada;

namespace {

using scada::test::InstalledSite;

// Plays the operator at the message boxes: reads each for a while, the event loop serving every timer meanwhile,
// as it does under a real box, then presses its default button (or its first).
class BoxReader : public QObject {
public:
    static constexpr int kReadingMs = 300; // several ticks of every start-up timer

    BoxReader()
    {
        connect(&look_, &QTimer::timeout, this, &BoxReader::look);
        look_.start(10);
    }
    QStringList read;

private:
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box != open_) {
            open_ = box;
            since_.start();
            read << box->text();
            return;
        }
        if (since_.elapsed() < kReadingMs)
            return;
        QAbstractButton *b = box->defaultButton();
        if (!b)
            b = box->buttons().value(0);
        open_ = nullptr;
        b->click();
    }

    QTimer look_;
    QMessageBox *open_ = nullptr;
    QElapsedTimer since_;
};

class AppWindowsTest : public scada::test::GlobalsFixture {
protected:
    InstalledSite site;
    int serverPort = 0;

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        ASSERT_TRUE(LoadTagTables(nullptr));
        Prompts::install(std::make_unique<QtPrompts>());
        serverPort = site.useFreePorts().server;
    }
    void TearDown() override
    {
        Prompts::install(nullptr);
        GlobalsFixture::TearDown();
    }

    // The start-up, tick by tick, to its end or to a step that stops it.
    static void runStartUp(TMonitor &m)
    {
        m.TimerStart.stop();
        for (int i = 0; i < 200 && m.sequencer().view().startTimerOn; ++i)
            m.TimerStartTimer();
    }

    // The command server greets a client.
    bool serverGreets() const
    {
        QTcpSocket c;
        c.connectToHost(QStringLiteral("127.0.0.1"), quint16(serverPort));
        return QTest::qWaitFor([&] { return c.canReadLine(); }, scada::test::kHangMs)
               && QString::fromUtf8(c.readLine()).contains(QStringLiteral("TCP"));
    }
};

// A warning shown while a window is created never halts the start-up: the boxes come before the start-up
// sequencer runs, and once they are answered the start-up runs through and starts the command server.
struct CreationWarning {
    const char *name;
    void (*prepare)(InstalledSite &);
    const char16_t *warning;
    const char16_t *monitorWarning = nullptr; // the real-time monitor's own reading warns too
};

class CreationWarningTest : public AppWindowsTest, public ::testing::WithParamInterface<CreationWarning> {};

TEST_P(CreationWarningTest, NeverHaltsTheStartUp)
{
    GetParam().prepare(site);
    BoxReader op;
    AppWindows windows(site.folder());
    windows.create();
    const bool second = GetParam().monitorWarning != nullptr;
    ASSERT_EQ(op.read.size(), second ? 2 : 1) << op.read.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(op.read[0].contains(QString::fromUtf16(GetParam().warning))) << op.read[0].toStdString();
    if (second) {
        EXPECT_TRUE(op.read[1].contains(QString::fromUtf16(GetParam().monitorWarning))) << op.read[1].toStdString();
    }
    EXPECT_EQ(windows.monitor().sequencer().view().StartStep, 0) << "no start-up step ran under the box";

    runStartUp(windows.monitor());
    EXPECT_EQ(windows.monitor().sequencer().view().StartStep, 71);
    EXPECT_TRUE(serverGreets());
    EXPECT_TRUE(windows.monitor().refreshOn());
}

INSTANTIATE_TEST_SUITE_P(
    AppWindows, CreationWarningTest,
    ::testing::Values(
        CreationWarning{"ArchiveFolderMissing",
                        [](InstalledSite &s) { QDir(s.path(QStringLiteral("ARC"))).removeRecursively(); },
                        u" - Не существует! "},
        CreationWarning{"ItemsCountBelowTheStationCount",
                        [](InstalledSite &s) {
                            s.setIni(QStringLiteral("System/Project/NETCONFIG.CFG"), QStringLiteral("Connection"),
                                     QStringLiteral("ItemsCount"), QStringLiteral("0"));
                        },
                        u"ItemsCount < TreeViewNet", u"Ошибка данных в файле проекта !"}),
    [](const auto &info) { return std::string(info.param.name); });

// The temporary files that writes interrupted by a kill left are removed while the program starts, whatever folder
// they are in, and named in the PLC manager's message pane; the start-up does not wait for the walk.
TEST_F(AppWindowsTest, LeftoversOfInterruptedWritesAreRemovedWhileTheProgramStarts)
{
    const QString leftovers[] = {site.path(QStringLiteral("ARC/0_PLC_1/240101/.~120000.IOM.1a.tmp")),
                                 site.path(QStringLiteral("System/INI/.~Window.ini.2b.tmp"))};
    for (const QString &f : leftovers)
        scada::test::writeFile(f, "torn");
    BoxReader op;
    AppWindows windows(site.folder());
    windows.create();
    const QStringList &pane = windows.plcForm().core().MemoMessage().lines();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pane.filter(QStringLiteral("Удален файл незавершенной записи: ")).size() == 2; },
        scada::test::kHangMs))
        << pane.join(QLatin1Char('\n')).toStdString();
    for (const QString &f : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_TRUE(pane.contains(QStringLiteral("Удален файл незавершенной записи: ") + f)) << f.toStdString();
    }
    runStartUp(windows.monitor());
    EXPECT_TRUE(serverGreets());
}

// A configuration error stops the start-up at its step 3 with the error's box, then asks the exit question; the
// answer No leaves the program running, stopped where it was.
TEST_F(AppWindowsTest, AConfigurationErrorShowsItsBoxThenTheExitQuestion)
{
    site.setIni(QStringLiteral("System/Project/NETCONFIG.CFG"), QStringLiteral("Item_1"), QStringLiteral("nDump"),
                QStringLiteral("7"));
    BoxReader op;
    AppWindows windows(site.folder());
    windows.create();
    TMonitor &m = windows.monitor();
    const Sequencer &s = m.sequencer();
    // The condition is looked at only between ticks: a tick returns once its boxes are answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.TimerStart.isActive(); }, scada::test::kHangMs));
    // The configuration error, then the exit question it leads to (answered No, the default).
    EXPECT_EQ(op.read, (QStringList{QStringLiteral("Значение дампа в списке PLC превышает 4"),
                                    QStringLiteral("    Выйти из программы ?    ")}));
    EXPECT_EQ(s.view().StartStep, 4);
    EXPECT_FALSE(s.view().closeTimerOn);
}

// Every window is made once, in the fixed order, and kept until the end; the windows that another window shows are
// those instances, not copies of their own; each global instance goes with its window, and nothing they made is
// left behind (a control in no layout is a top-level widget nobody deletes).
TEST_F(AppWindowsTest, EveryWindowIsMadeOnceInTheFixedOrderAndShownByTheWindowThatOpensIt)
{
    const QWidgetList before = QApplication::topLevelWidgets();
    {
        AppWindows windows(site.folder());
        windows.create();
        QStringList classes;
        for (const QWidget *w : windows.windows()) {
            ASSERT_NE(w, nullptr) << classes.size();
            classes << QString::fromLatin1(w->metaObject()->className()).remove(QStringLiteral("scada::"));
        }
        EXPECT_EQ(classes, (QStringList{
                               "TMonitor", "TMovFlag_Form", "TMovPar_Form", "TMdbForm", "TPLC_Form", "TPassWorgDlg",
                               "TFormList", "TViewTegForm", "TARC_View_Form", "TARC_View_Plot_Form",
                               "TARC_Events_Form", "TNewGraphDlg", "TGraphForm", "TFormOperList", "TMailForm",
                               "TFormReport", "TListTegForm", "TForm_On_Off", "TPlotViewerForm", "TFormExport",
                               "TConnectForm", "TListTeg_PT_Form", "TFormAxisSeting"}));

        EXPECT_EQ(windows.plcForm().connectForm(), ConnectForm);
        EXPECT_EQ(&windows.plcForm().listing(), FormList);
        EXPECT_EQ(&ViewTegForm->eventArchive(), ARC_Events_Form);
        EXPECT_EQ(&ViewTegForm->Archive->tableWindow(), ARC_View_Form);
        EXPECT_EQ(&ViewTegForm->Graph->newGraphDialog(), NewGraphDlg);
        EXPECT_EQ(&ViewTegForm->Events->viewer(), FormOperList);
        EXPECT_EQ(&ViewTegForm->PanelChenList->exportWindow(), FormExport);
        EXPECT_FALSE(ARC_View_Plot_Form->isVisible());
        EXPECT_FALSE(GraphForm->isVisible());
        EXPECT_NE(FormAxisSeting, nullptr);
    }
    const QList<const void *> instances{FormList, ARC_View_Form, ARC_View_Plot_Form, ARC_Events_Form, NewGraphDlg,
                                        GraphForm, FormOperList, MailForm, FormExport, ConnectForm, FormAxisSeting,
                                        ViewTegForm, PLC_Form, Monitor};
    for (int i = 0; i < instances.size(); ++i)
        EXPECT_EQ(instances[i], nullptr) << i;
    QStringList left;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w))
            left << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    EXPECT_EQ(left, QStringList());
}

// An alarm mail given up after its four attempts is said where the operator looks: the monitor's log pane and the
// exception line of the PLC manager's message pane.
TEST_F(AppWindowsTest, AnAlarmMailGivenUpIsReportedOnTheLogPaneAndTheExceptionLine)
{
    const scada::test::ReservedPort nobody; // bound, never listening: every connection to it is refused
    scada::test::writeFile(site.path(QStringLiteral("System/INI/Mail.ini")),
                           QStringLiteral("[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=%1\r\nSecurity=0\r\n"
                                          "[Email]\r\nToEmail=op@site.test\r\nPersonalEmail=scada@site.test\r\n")
                               .arg(nobody.port())
                               .toLatin1());
    AppWindows windows(site.folder());
    windows.create();
    ASSERT_NE(MailForm, nullptr);
    const MailService &mail = MailForm->service();
    EXPECT_EQ(mail.view().Fields.cbxSecurity, kSecurityPlain);
    // A new alarm of the monitor's table, which hands the notifier its mail; nothing listens: each attempt fails
    // at once.
    TreeModel project;
    TreeNode *root = project.addRoot(QStringLiteral("Проект"), std::make_shared<TItemRec>());
    auto pump = std::make_shared<TItemRec>();
    pump->ChenOK = true;
    pump->TypeCh = kAlarmKindText;
    pump->Name = QStringLiteral("Err_P1");
    pump->Hint = QStringLiteral("Авария насоса");
    pump->AdrWord = 25;
    pump->AdrBit = 5;
    pump->AdrDampPLC = QStringLiteral("25.05");
    pump->Ins = pump->Mul = pump->CompMax = pump->CompMin = QStringLiteral("-");
    root->addChild(pump->Hint, pump);
    AlarmTable &alarms = ViewTegForm->Alarms->table();
    alarms.ADDListAllarms({project.nodes(), [](const TreeNode &n) { return n.Text; }, QStringLiteral("PLC_1")});
    SetImageBit(0, 25, 5, true);
    alarms.tickAlarms(Clock::instance().now(), true);
    ASSERT_EQ(mail.NewMessageCount(), 1);
    const QString said = QStringLiteral("Письмо об аварии не отправлено после 4 попыток");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ViewTegForm->Memo_Log->toPlainText().contains(said); },
                                scada::test::kHangMs));
    const QStringList lines = windows.plcForm().core().MemoMessage().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
        return l.contains(QStringLiteral("EMailError")) && l.contains(said);
    })) << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace
