// The refresh cycle on the main window: the four circuit panels on the plant page and the banner and lamp bound.
#include "display/Monitor_Unit.h"
#include "display/panels/TFrContur_A.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/taglist/ListTegForm.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QTest>
#include <QTreeWidget>

using namespace scada;

namespace {

// Loads the tag tables, which the circuit panels read when they are built and refreshed.
class MonitorRefreshFixture : public scada::test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
    }
};

// The four circuit panels are found by object name and each ends within 1920 pixels. Two refreshes
// are needed because the alarm lamp follows the count one tick late. The banner shows while
// station 0's link is down and hides once it is back. An unchecked animation box turns K2's
// animation off.
TEST_F(MonitorRefreshFixture, PanelsOnThePlantPageAndTheMainWindowBound)
{
    TMonitor monitor;
    auto *refresh = new MonitorRefresh(monitor);
    QWidget *plant = monitor.page(TMonitor::PagePlant);
    for (int k = 1; k <= 4; ++k) {
        auto *p = plant->findChild<TFrContur_A *>(QStringLiteral("FrContur_K%1").arg(k));
        ASSERT_TRUE(p) << k;
        EXPECT_LE(p->geometry().right(), 1920) << "all four side by side on a 1920 pixel screen";
    }
    PLCNet[0].LinkOK = 0;
    const TChenRec &err = Contur_K2[TContur_A::ConturALL + TConturALL::Flg_Err];
    SetImageBit(err.Plc, err.Word, err.Bit, true);
    monitor.Ch_Animation->setChecked(false);
    refresh->TimerSynTimer();
    refresh->TimerSynTimer();
    EXPECT_FALSE(monitor.Panel_Conect->isHidden());
    EXPECT_FALSE(monitor.Led_Allarm->isHidden());
    EXPECT_EQ(monitor.Led_Allarm->toolTip(), QStringLiteral("Всего активных аварий: 1"));
    const auto *k2 = plant->findChild<TFrContur_A *>(QStringLiteral("FrContur_K2"));
    EXPECT_EQ(k2->Label_Caption->text(), QStringLiteral("Контур №2"));
    EXPECT_EQ(k2->Lab_State->text(), QStringLiteral("Авария"));
    EXPECT_FALSE(k2->Animation);
    PLCNet[0].LinkOK = 1;
    refresh->TimerSynTimer();
    EXPECT_TRUE(monitor.Panel_Conect->isHidden());
}

// A click only queues the tag list, and the next refresh opens it. It opens titled with the
// circuit caption, filled, and with ElemRect set to the panel's global position and size.
TEST_F(MonitorRefreshFixture, AClickOpensTheTagListOnTheNextTickNextToThePanel)
{
    TMonitor monitor;
    auto *refresh = new MonitorRefresh(monitor);
    TListTegForm popup;
    refresh->attachTagList(&popup);
    // The window is sized and shown so that mapToGlobal returns real screen positions for the
    // rectangle check.
    monitor.resize(1920, 1000);
    monitor.PageControl->show();
    monitor.show();
    auto *k3 = monitor.page(TMonitor::PagePlant)->findChild<TFrContur_A *>(QStringLiteral("FrContur_K3"));
    ASSERT_NE(k3, nullptr);
    QTest::mousePress(k3->Lab_State, Qt::LeftButton);
    EXPECT_FALSE(popup.isVisible());
    refresh->TimerSynTimer();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Контур №3"));
    EXPECT_GT(popup.List->topLevelItemCount(), 0);
    EXPECT_EQ(popup.ElemRect, QRect(k3->mapToGlobal(QPoint(0, 0)), k3->size()));
    // Detaching before the popup is destroyed leaves the refresh holding no pointer to it.
    refresh->attachTagList(nullptr);
}

} // namespace
