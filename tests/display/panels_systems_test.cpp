// The self-timed panels of the engineering systems: the electricity meters, the fire alarm system (and the main
// window's fire lamp it drives) and the water supply; bound once, refreshed on their own timers, listed at a click.
#include "display/panels/PanelBase.h"
#include "display/panels/SystemsViews.h"
#include "display/panels/TFrSystems.h"
#include "display/panels_support.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/ShapeOutline.h"

#include <QCheckBox>
#include <QTest>

using namespace scada;
using namespace scada::test;

namespace {

// Adds lookup by channel name to the panel fixture. The three spans view the meter, fire alarm and
// water supply tables without copying them, and each test's bits and words are written at those
// channels' positions.
class SystemsFixture : public PanelFixture {
protected:
    // Searches linearly and compares names exactly. A name missing from the list throws
    // std::runtime_error carrying that name, so a renamed channel aborts the test instead of
    // leaving it to check some other record.
    static const TChenRec &named(std::span<const TChenRec> list, const char *name)
    {
        for (const TChenRec &c : list)
            if (c.Name == QLatin1String(name))
                return c;
        throw std::runtime_error(name);
    }
    std::span<const TChenRec> meter = CT_M230_1_List.span(), fire = Sys_Fire_List.span(), water = Sys_H2O_List.span();
};

// Binding the meter channels puts all of them in ArrChen and each one in exactly one of the four
// kind lists. FindChenByName is case-sensitive and searches only the list it is given.
TEST_F(SystemsFixture, MeterListsSortedByKindAndFoundByName)
{
    TFrameChenLists l;
    // An empty span is refused, so a panel is never bound to nothing.
    EXPECT_FALSE(l.Bind({}, true));
    ASSERT_TRUE(l.Bind(meter, true));
    EXPECT_EQ(l.ArrChen.size(), meter.size());
    EXPECT_EQ(l.ArrErr.size(), 1u); // Err_Link
    EXPECT_TRUE(l.ArrDang.empty());
    // The four kind lists partition the channels: Err_Link is the only alarm, there is no danger
    // channel, and the rest fall into ArrComSet or ArrOther.
    EXPECT_EQ(l.ArrErr.size() + l.ArrDang.size() + l.ArrComSet.size() + l.ArrOther.size(), meter.size());
    ASSERT_TRUE(FindChenByName(l.ArrOther, QStringLiteral("Get_Ki")));
    EXPECT_FALSE(FindChenByName(l.ArrOther, QStringLiteral("get_ki"))) << "names are matched exactly";
    EXPECT_FALSE(FindChenByName(l.ArrOther, QStringLiteral("Err_Link"))) << "alarms are not among the others";
}

// The transformer ratio Get_Ki multiplies current, power and energy only when kff is true and the
// ratio is above 1. For I_L1 = 1234 and ratio 40, 1234×40/100 = 493.6, shown as "494"; without the
// ratio it is 12.34, shown as "12". For power 2500, 2500/100 = 25, and times 40 that is "1000".
// Energy of 5000 gives 5 kWh, or 200 with the ratio. Voltage never takes the ratio, so "231"
// stays.
TEST_F(SystemsFixture, MeterValuesTakeTheTransformerRatioOnlyWhenAskedAndAboveOne)
{
    TFrameChenLists l;
    l.Bind(meter, true);
    raw(named(meter, "Get_U_L2"), 231);
    raw(named(meter, "Get_I_L1"), 1234);
    raw(named(meter, "Get_P_S"), 2500);
    raw(named(meter, "Get_A_kWh"), 0);
    raw(CT_M230_1_List[9], 0);
    SetImageWord(0, named(meter, "Get_A_kWh").Word + 1, 5000); // 5 kWh, a double word high half first
    const struct {
        int ratio;
        bool kff;
        const char *current, *power;
        double kWh;
    } cases[] = {{40, true, "494", "1000", 200}, {40, false, "12", "25", 5}, {1, true, "12", "25", 5},
                 {0, true, "12", "25", 5}, {-5, true, "12", "25", 5}};
    // Ratios 1, 0 and -5 all fall back to the unscaled values, as does kff off with ratio 40.
    for (const auto &c : cases) {
        raw(named(meter, "Get_Ki"), c.ratio);
        // ComputeMeter reads only the bound lists and the image passed in, so the view can be
        // checked without any widget.
        const MeterView v = ComputeMeter(l, LiveImage(), c.kff);
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(v.U[1], QStringLiteral("231"));
        EXPECT_EQ(v.I[0], QString::fromLatin1(c.current));
        EXPECT_EQ(v.S, QString::fromLatin1(c.power));
        EXPECT_DOUBLE_EQ(v.kWh, c.kWh);
        EXPECT_EQ(v.ShapeFon, Black());
    }
    // A link error alone makes the meter alarmed and gives it the red outline, width 3.
    bit(named(meter, "Err_Link"), true);
    const MeterView v = ComputeMeter(l, LiveImage(), true);
    EXPECT_TRUE(v.alarm);
    EXPECT_EQ(v.ShapeFon, Pen(kRedPen, 3));
}

// Each case starts from an all-zero image and turns on only its listed bits. Without Flg_On the
// outline is grey, as for a disabled system; with it, the outline is black. Flg_Run gives the
// green pen, width 2. Err_Fire and Err_Any both raise the error label and the red pen, width 3,
// but only Err_Fire sets fire. Lab_Dang stays off in every case.
TEST_F(SystemsFixture, FireAlarmSystemRules)
{
    const struct {
        const char *what;
        std::vector<const char *> on;
        bool fire, run, ok, dang, err;
        ShapeStyle style;
    } cases[] = {
        {"switched off", {}, false, false, true, false, false, Grey()},
        {"switched on", {"Flg_On"}, false, false, true, false, false, Black()},
        {"extinguishing", {"Flg_On", "Flg_Run"}, false, true, true, false, false, Pen(kGreenPen, 2)},
        {"fire", {"Flg_On", "Err_Fire"}, true, false, false, false, true, Pen(kRedPen, 3)},
        {"a fault", {"Flg_On", "Err_Any"}, false, false, false, false, true, Pen(kRedPen, 3)},
        {"the damper is a flag only", {"Flg_On", "Damper_Flg_Status"}, false, false, true, false, false, Black()},
    };
    for (const auto &c : cases) {
        // Clearing first keeps the bits of the previous case from leaking into this one.
        clearImage();
        for (const char *n : c.on)
            bit(named(fire, n), true);
        const FireView v = ComputeFire({fire.begin(), fire.end()}, LiveImage());
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v.fire, c.fire);
        EXPECT_EQ(v.iFire.state, c.fire);
        EXPECT_EQ(v.iRun.state, c.run);
        EXPECT_EQ(v.state.Lab_OK, c.ok);
        EXPECT_EQ(v.state.Lab_Dang, c.dang);
        EXPECT_EQ(v.state.Lab_Err, c.err);
        EXPECT_EQ(v.state.ShapeFon, c.style);
    }
}

// Get_Pin 36 shows as "3,6": one decimal, a comma from the pinned Russian locale, and no unit. The
// volumes are double words with the high half first, read in tenths: supply is 1×65536 + 7 =
// 65543, so 6554.3; drain is 0×65536 + 1234 = 1234, so 123.4.
TEST_F(SystemsFixture, WaterSupplyPressureWithoutItsUnitVolumesAndAlarms)
{
    raw(named(water, "Get_Pin"), 36);
    SetImageWord(0, named(water, "Get_Vol_Sup").Word, 1);
    SetImageWord(0, named(water, "Get_Vol_Sup").Word + 1, 7);
    raw(named(water, "Get_Vol_Drain"), 0);
    SetImageWord(0, named(water, "Get_Vol_Drain").Word + 1, 1234);
    WaterView v = ComputeWater({water.begin(), water.end()}, LiveImage());
    EXPECT_EQ(v.iPin.text, QStringLiteral("3,6"));
    EXPECT_DOUBLE_EQ(v.CT_Vol_Sup, 6554.3);
    EXPECT_DOUBLE_EQ(v.CT_Vol_Drain, 123.4);
    EXPECT_TRUE(v.state.Lab_OK);
    EXPECT_EQ(v.state.ShapeFon, Black()) << "enabled without a Com_En channel, never running";
    // A link error on the drain flowmeter turns OK into error and turns the outline red.
    bit(named(water, "Flowmeter_Drain_Err_Link"), true);
    v = ComputeWater({water.begin(), water.end()}, LiveImage());
    EXPECT_TRUE(v.state.Lab_Err);
    EXPECT_FALSE(v.state.Lab_OK);
    EXPECT_EQ(v.state.ShapeFon, Pen(kRedPen, 3));
}

// The panel's two big labels show while their bits are set, the extinguishing (a flag) as well as the fire (an
// alarm), and keep their captions; the summary labels and the fire lamp follow.
TEST_F(SystemsFixture, FirePanelShowsTheFireAndTheExtinguishingLabels)
{
    // The captions stay fixed while only visibility changes. The last case repeats the first, to
    // check that labels shown earlier hide again once their bits clear.
    TFrSysFire panel;
    ASSERT_TRUE(panel.SetArrasTyps(fire));
    const struct {
        bool fire, run;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}, {false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "Err_Fire " << c.fire << ", Flg_Run " << c.run);
        clearImage();
        bit(named(fire, "Flg_On"), true);
        bit(named(fire, "Err_Fire"), c.fire);
        bit(named(fire, "Flg_Run"), c.run);
        // The refresh is called directly, so the test does not wait for the one-second timer.
        panel.TimerSynTimer();
        EXPECT_EQ(panel.iFire->isHidden(), !c.fire);
        EXPECT_EQ(panel.iRun->isHidden(), !c.run);
        EXPECT_EQ(panel.iFire->text(), QStringLiteral("  ПОЖАР "));
        EXPECT_EQ(panel.iRun->text(), QStringLiteral("Пожаротушение"));
        EXPECT_EQ(panel.Fire(), c.fire);
        EXPECT_EQ(panel.Lab_Err->isHidden(), !c.fire);
        EXPECT_EQ(panel.Lab_OK->isHidden(), c.fire);
    }
}

// The inlet pressure shows on its readout, without its unit, whenever the channel is read.
TEST_F(SystemsFixture, WaterPanelShowsTheInletPressure)
{
    TFrSysH2O panel;
    ASSERT_TRUE(panel.SetArrasTyps(water));
    // Hiding the readout before the first refresh proves that the refresh itself shows it. The
    // readings 0 and 105 give "0,0" and "10,5".
    panel.iPin->hide();
    for (const auto &[word, text] : {std::pair{36, u"3,6"}, std::pair{0, u"0,0"}, std::pair{105, u"10,5"}}) {
        raw(named(water, "Get_Pin"), word);
        panel.TimerSynTimer();
        EXPECT_EQ(panel.iPin->text(), QString::fromUtf16(text));
        EXPECT_FALSE(panel.iPin->isHidden());
    }
}

// Before SetArrasTyps a panel's refresh writes no widget (PanelWriteCount is unchanged) and
// ignores a set Err_Fire, and a click opens no list. The fire panel's timer already runs at 1000
// ms from construction, while the meter's starts at 3000 ms only once it is bound.
TEST_F(SystemsFixture, PanelsDoNothingUntilBoundThenRefreshOnTheirTimersAndListAtOnce)
{
    OpenedTagList opened;
    TFrSysFire firePanel;
    // This caption, trailing space included, is what the tag list later receives.
    TFrCT_M230 meterPanel(QStringLiteral("Электропитание "));
    firePanel.setTagList(&opened);
    meterPanel.setTagList(&opened);
    EXPECT_TRUE(firePanel.TimerSyn.isActive());
    EXPECT_EQ(firePanel.TimerSyn.interval(), 1000);
    EXPECT_FALSE(meterPanel.TimerSyn.isActive()) << "the meter's timer waits for its channels";
    bit(named(fire, "Err_Fire"), true);
    const uint64_t before = PanelWriteCount();
    firePanel.TimerSynTimer();
    meterPanel.TimerSynTimer();
    EXPECT_EQ(PanelWriteCount(), before);
    EXPECT_FALSE(firePanel.Fire());
    QTest::mousePress(firePanel.Label_Caption, Qt::LeftButton);
    EXPECT_EQ(opened.count, 0);

    ASSERT_TRUE(firePanel.SetArrasTyps(fire));
    ASSERT_TRUE(meterPanel.SetArrasTyps(meter));
    EXPECT_TRUE(meterPanel.TimerSyn.isActive());
    EXPECT_EQ(meterPanel.TimerSyn.interval(), 3000);
    firePanel.TimerSynTimer();
    EXPECT_TRUE(firePanel.Fire());
    EXPECT_FALSE(firePanel.iFire->isHidden());
    EXPECT_FALSE(firePanel.Lab_Err->isHidden());
    EXPECT_TRUE(firePanel.Lab_OK->isHidden());
    // The table pen 0x0000FF shows as QColor(255, 0, 0), so in table colours the red byte is the
    // lowest.
    EXPECT_EQ(firePanel.ShapeFon->penColor(), QColor(255, 0, 0));
    const uint64_t after = PanelWriteCount();
    // A second refresh over the same image must write nothing, so refreshes write only changes.
    firePanel.TimerSynTimer();
    EXPECT_EQ(PanelWriteCount(), after) << "an unchanged image writes nothing";

    raw(named(meter, "Get_I_L3"), 1234);
    // With kff unchecked, the third phase's 1234 shows as "12", the unscaled value.
    meterPanel.CheckBoxKff->setChecked(false);
    meterPanel.TimerSynTimer();
    EXPECT_EQ(meterPanel.iGet_I[2]->text(), QStringLiteral("12"));

    QTest::mousePress(meterPanel.CT_P_kWh, Qt::LeftButton); // at once, no refresh tick needed
    // One opening: the click made before binding queued nothing. The list gets the panel's caption
    // and every meter channel.
    EXPECT_EQ(opened.count, 1);
    EXPECT_EQ(opened.caption, QStringLiteral("Электропитание "));
    EXPECT_EQ(opened.rows, qsizetype(meter.size()));
}

} // namespace
