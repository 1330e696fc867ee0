// The journals on the default site as the program builds it, with plcsim playing the plant: a setpoint changed
// through the tag list is journaled with the operator who changed it, the plant's events reach the event journal,
// and the operator journal is there again after a restart.
#include "program_start.h"
#include "display/Monitor_Unit.h"
#include "display/editors/MovPar_Form.h"
#include "app/AppWindows.h"
#include "display/taglist/ListTegForm.h"
#include "editors_support.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/TViewTegForm.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QTest>
#include <QTreeWidget>

using namespace scada;
using scada::test::InstalledSite;
using scada::test::kHangMs;

namespace {

constexpr int kSetpointWord = 410; // the water temperature setpoint, an event channel of the site's plant

class JournalsOnSite : public scada::test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        ASSERT_TRUE(LoadTagTables(nullptr));
        const int udp = site.useFreePorts().plc;
        site.setIni(QStringLiteral("System/INI/Window.ini"), QStringLiteral("ViewTegForm"), QStringLiteral("CheckListEv"),
                    QStringLiteral("1"));
        sim = site.startPlantSim(udp);
        ASSERT_EQ(sim->state(), QProcess::Running);
    }
    void TearDown() override
    {
        windows.reset();
        if (sim && sim->state() != QProcess::NotRunning) {
            sim->kill();
            sim->waitForFinished();
        }
        GlobalsFixture::TearDown();
    }

    void startProgram()
    {
        ASSERT_NO_FATAL_FAILURE(scada::test::startProgramWindows(windows, site.folder()));
        ASSERT_TRUE(QTest::qWaitFor([] { return PLCNet[0].LinkOK == 1; }, kHangMs)) << "plcsim answers";
    }

    // The row of the operator journal with this message, -1 when none.
    static int journalRow(const QString &message)
    {
        const ListModel &j = ViewTegForm->Events->journal().ListViewOperator();
        for (int i = 0; i < j.count(); ++i)
            if (j.item(i).SubItems.value(4) == message)
                return i;
        return -1;
    }

    InstalledSite site;
    std::unique_ptr<QProcess> sim;
    std::unique_ptr<AppWindows> windows;
    ScriptedPromptsScope prompts;
    scada::test::RussianLocale ru;
};

} // namespace

TEST_F(JournalsOnSite, ASetpointIsJournaledWithItsOperatorThePlantsEventsAreListedAndTheJournalSurvivesARestart)
{
    startProgram();
    EXPECT_TRUE(ViewTegForm->core().view().Check_NewListEv) << "automatic refresh switched on by Window.ini";

    // The operator changes the setpoint through the tag list; the access period ends before the next drain.
    OperatorAccess = true;
    OperatorName = QStringLiteral("Иванов");
    OperatorLevel = 3;
    ManualControl = true;
    ServiceMode = false;
    TChenRec setpoint = scada::test::channel("Уставка", kSetpointWord, 0, 10, 0, 500);
    setpoint.Description = QStringLiteral("Уставка температуры воды");
    setpoint.Unit = QStringLiteral("°C");
    const TChenRec list[] = {setpoint};
    ListTegForm->OpenListAt(QRect(100, 100, 300, 200), QStringLiteral("Установка"), list,
                            TListTegForm::CaptionOrder::KeepEmptySuffix);
    ModalRunnerScope runner([](QDialog &d) {
        for (int key : {2, 2, 11, 5}) // 22,5
            MovPar_Form->iPhonePad1KeyClick(key);
        MovPar_Form->BitBtnOKClick();
        return d.result();
    });
    ListTegForm->List->setCurrentItem(ListTegForm->List->topLevelItem(0));
    ListTegForm->ListDblClick();
    ASSERT_EQ(ListEvents.Count, 1);
    const QString message = ListEvents.Items[0].Message;
    OperatorAccess = false;
    OperatorName.clear();

    ASSERT_TRUE(QTest::qWaitFor([&] { return journalRow(message) >= 0; }, kHangMs)) << "drained by the one-second tick";
    const ListRow journaled = ViewTegForm->Events->journal().ListViewOperator().item(journalRow(message));
    EXPECT_EQ(journaled.SubItems.value(3), QStringLiteral("Иванов"));
    EXPECT_EQ(journaled.SubItems.value(2), QStringLiteral("22,5°C"));

    // plcsim records the new setpoint in its event area; the automatic refresh lists it.
    const ListModel &events = ViewTegForm->Events->events().ListViewEvents();
    const auto listed = [&] {
        for (const ListRow &r : events.items())
            if (r.SubItems.value(1) == QStringLiteral("Уставка") && r.SubItems.value(2) == QStringLiteral(" -> ( 22,5°C )"))
                return true;
        return false;
    };
    const auto rows = [&] {
        QStringList t;
        for (const ListRow &r : events.items())
            t << r.SubItems.join(QLatin1Char('|'));
        return t.join(QLatin1Char('\n')).toStdString();
    };
    ASSERT_TRUE(QTest::qWaitFor(listed, 20000)) << "the setpoint's event; listed:\n" << rows();
    // The link is up from the start-up on, so the plant may not have made its other events yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.count() > 1; }, kHangMs)) << "and the plant's other events";

    // Shutdown saves the journal; the next start loads it.
    ViewTegForm->saveJournals();
    windows.reset();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_GE(journalRow(message), 0);
    EXPECT_EQ(ViewTegForm->Events->journal().ListViewOperator().item(journalRow(message)).SubItems,
              journaled.SubItems);
}
