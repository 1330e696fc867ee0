// Every plant panel in the main window's refresh cycle: the order of one full tick, its trends, nothing written on an
// unchanged image, a click on each panel opening its tag list, and the fire lamp following the fire panel.
#include "display/Monitor_Unit.h"
#include "display/panels/PanelBase.h"
#include "display/panels/TFrALL.h"
#include "display/panels/TFrByPass.h"
#include "display/panels/TFrSystems.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/panels_support.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"

#include <QRandomGenerator>
#include <QTest>

using namespace scada;
using namespace scada::test;

namespace {

// The main window's trends as the cycle feeds them.
class RecordedTrends : public MainTrends {
public:
    // Keeps every drawn point with its trend so the test can check both order and values; gaps are
    // recorded separately.
    void PlotDraw(RefreshTrend trend, const QDateTime &, const PlotSample &point) override
    {
        drawn.append({trend, point});
    }
    void PlotGap(RefreshTrend trend, const QDateTime &) override { gaps.append(trend); }
    // Saving is not needed here, so it does nothing.
    void PlotsSave() override {}
    QList<std::pair<RefreshTrend, PlotSample>> drawn;
    QList<RefreshTrend> gaps;
};

class PlantRefreshFixture : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        monitor = std::make_unique<TMonitor>();
        refresh = new MonitorRefresh(*monitor);
        PlotActive = true;
        PLCNet[0].LinkOK = 1; // the station answers: its image is the plant's
    }
    // A plant in motion: every word random, statuses inside their ranges.
    static void randomImage(QRandomGenerator &rng)
    {
        // Fills station 0's image with random words, then rewrites every Get_Status channel to 0
        // to 9, since bounded(10) stays below 10.
        for (int w = 0; w < MaxDumpWord; ++w)
            SetImageWord(0, w, uint16_t(rng.generate()));
        for (const TagTable &t : TagTables())
            for (const TChenRec &c : t.Chen)
                if (c.Name.endsWith(QLatin1String("Get_Status")))
                    SetImageWord(0, c.Word, uint16_t(rng.bounded(10)));
    }
    void tickAll()
    {
        refresh->TimerSynTimer();
        for (SelfTimedPanel *p : monitor->findChildren<SelfTimedPanel *>())
            p->TimerSynTimer();
    }
    std::unique_ptr<TMonitor> monitor;
    MonitorRefresh *refresh = nullptr;
};

TEST_F(PlantRefreshFixture, OneFullTickInTheOrderOfThePlantItems)
{
    // Seventeen items, each listing its panels' objectNames; only the plant and bypass items have
    // two panels.
    const QStringList expected[] = {
        {"Fr_ALL", "Fr_ALL_2"}, {"FrByPass", "FrByPassMini"}, {"FrContur_K0"}, {"FrContur_K1"}, {"FrContur_K2"},
        {"FrContur_K3"}, {"FrContur_K4"}, {"FrKontur_5"}, {"FrDrycooler_1"}, {"FrDrycooler_2"}, {"FrDrycooler_3"},
        {"FrDrycooler_4"}, {"FrTH_1"}, {"FrTH_2"}, {"Fr_Smardt"}, {"Fr_Glik"}, {"Fr_Pumps"}};
    const auto &items = refresh->cycle().items();
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        QStringList names;
        for (IRefreshPanel *p : items[i].panels)
            names << dynamic_cast<QWidget *>(p)->objectName();
        EXPECT_EQ(names, expected[i]) << items[i].caption.toStdString();
        // Every item's trendPanel is 0, so only the first panel of an item can feed a trend.
        EXPECT_EQ(items[i].trendPanel, 0) << "the first panel of an item feeds its trend";
    }

    // One tick: every panel takes its item's caption, and the trends are fed in the items' order, the chiller's
    // first channel being the bypass's fifth temperature.
    RecordedTrends trends;
    refresh->cycle().attachTrends(&trends);
    // The raw 123 must appear as 12.3 in channel 4 of the bypass trend and in channel 0 of the
    // chiller trend; the raw 77 gives 7.7 in the chiller's channel 1.
    raw(ByPass[TByPass::Get_Te_H2O], 123);
    raw(Smardt[TContur_5_Ch::T_H2O_out], 77);
    refresh->cycle().tickPlot();
    refresh->TimerSynTimer();
    using T = RefreshTrend;
    QList<T> order;
    for (const auto &[t, p] : trends.drawn)
        order.append(t);
    // Only seven of the seventeen items feed a trend, and they are drawn in the items' order.
    EXPECT_EQ(order, (QList<T>{T::Plot_ALL, T::Plot_ByPass, T::Plot_Contur_K1, T::Plot_Contur_K2, T::Plot_Contur_K3,
                               T::Plot_Contur_K4, T::Plot_Contur_K5}));
    ASSERT_EQ(trends.drawn.size(), 7);
    EXPECT_DOUBLE_EQ(trends.drawn[1].second[4], 12.3);
    EXPECT_DOUBLE_EQ(trends.drawn[6].second[0], 12.3);
    EXPECT_DOUBLE_EQ(trends.drawn[6].second[1], 7.7);
    // Detaching before the local recorder goes out of scope keeps the cycle from holding a pointer
    // to it.
    refresh->cycle().attachTrends(nullptr);
    for (const RefreshItem &it : items)
        for (IRefreshPanel *p : it.panels)
            EXPECT_EQ(dynamic_cast<RecordPanel *>(p)->Label_Caption->text(), it.caption);
}

TEST_F(PlantRefreshFixture, NoWidgetIsWrittenWhenNothingChanged)
{
    // The fixed seed makes the five random images the same on every run.
    QRandomGenerator rng(11);
    for (int round = 0; round < 5; ++round) {
        randomImage(rng);
        const uint64_t before = PanelWriteCount();
        tickAll();
        // The first tick after a new image must write something, and the next two ticks on the
        // same image must write nothing.
        EXPECT_GT(PanelWriteCount(), before) << "a new image changes the panels";
        const uint64_t after = PanelWriteCount();
        tickAll();
        tickAll();
        EXPECT_EQ(PanelWriteCount(), after) << "round " << round;
    }
}

TEST_F(PlantRefreshFixture, AClickOnEveryPanelOpensItsTagList)
{
    OpenedTagList opened;
    refresh->attachTagList(&opened);
    // This tick sets the captions that the opened lists are compared with.
    refresh->TimerSynTimer(); // the captions
    using O = RecordPanel::CaptionOrder;
    for (const RefreshItem &it : refresh->cycle().items()) {
        for (IRefreshPanel *p : it.panels) {
            auto *panel = dynamic_cast<RecordPanel *>(p);
            const QString name = panel->objectName();
            // Contur and drycooler panels expect KeepEmptySuffix; every other record panel expects
            // OverwriteSuffix.
            const bool first = name.startsWith(QLatin1String("FrContur_K")) || name.startsWith(QLatin1String("FrDrycooler"));
            const int count = opened.count;
            // The press lands 3 pixels in from the bottom-left corner. A record panel's list opens
            // only at the next monitor tick, not on the press itself.
            QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(3, panel->height() - 3));
            EXPECT_EQ(opened.count, count) << name.toStdString() << ": nothing before the next tick";
            refresh->TimerSynTimer();
            EXPECT_EQ(opened.count, count + 1) << name.toStdString();
            EXPECT_EQ(opened.caption, it.caption);
            EXPECT_EQ(opened.rows, qsizetype(it.list.size()));
            EXPECT_EQ(opened.order, first ? O::KeepEmptySuffix : O::OverwriteSuffix) << name.toStdString();
        }
    }
    // Self-timed panels open their list on the press itself, with their own caption and
    // KeepEmptySuffix.
    for (SelfTimedPanel *p : monitor->findChildren<SelfTimedPanel *>()) {
        const int count = opened.count;
        QTest::mousePress(p, Qt::LeftButton, {}, QPoint(3, p->height() - 3));
        EXPECT_EQ(opened.count, count + 1) << p->objectName().toStdString() << " opens at once";
        EXPECT_EQ(opened.caption, p->Label_Caption->text());
        EXPECT_EQ(opened.order, O::KeepEmptySuffix);
    }
    refresh->attachTagList(nullptr);
}

TEST_F(PlantRefreshFixture, TheFireLampFollowsTheFirePanel)
{
    const TChenRec &fire = Sys_Fire_List[3]; // Err_Fire
    // The assertion pins position 3 to the Err_Fire channel, so a change in the table's order
    // fails here instead of later.
    ASSERT_EQ(fire.Name, QStringLiteral("Err_Fire"));
    auto *firePanel = monitor->findChild<TFrSysFire *>(QStringLiteral("Fr_SysFire"));
    ASSERT_NE(firePanel, nullptr);
    refresh->TimerSynTimer();
    EXPECT_TRUE(monitor->Led_Fire->isHidden());
    bit(fire, true);
    refresh->TimerSynTimer();
    EXPECT_TRUE(monitor->Led_Fire->isHidden()) << "the lamp shows what the fire panel saw at its last refresh";
    // The lamp follows the fire panel's last refresh, so the panel refreshes before the monitor
    // tick. After that, the error memo also holds the fire line with its description.
    firePanel->TimerSynTimer();
    refresh->TimerSynTimer();
    EXPECT_FALSE(monitor->Led_Fire->isHidden());
    EXPECT_TRUE(refresh->cycle().view().MemoALLErrors.contains(QStringLiteral("Пожар.сигнализация: ") + fire.Description));
    bit(fire, false);
    // Clearing follows the same order: the panel refreshes first, then the monitor ticks.
    firePanel->TimerSynTimer();
    refresh->TimerSynTimer();
    EXPECT_TRUE(monitor->Led_Fire->isHidden());
}

} // namespace
