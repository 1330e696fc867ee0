// The panels of the fifth circuit: dry coolers, heat exchangers, the chiller, the glycol station, the evaporator
// pumps and the circuit summary; each view per state, status value and alarm combination, and their widgets.
#include "display/panels/Circuit5Views.h"
#include "display/panels/TFrDrycooler.h"
#include "display/panels/TFrGlik.h"
#include "display/panels/TFrPumps.h"
#include "display/panels/TFrSmardt.h"
#include "display/panels/TFrTH.h"
#include "display/panels/TFrrKontur_5.h"
#include "display/panels_support.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShapeOutline.h"

using namespace scada;
using namespace scada::test;

namespace {

using DC = TContur_5_Drycooler;

// Fixture for the circuit 5 panel views. The Compute functions read the live image, and the tests
// write into it through the bit and raw helpers. plot is shared by the chiller cases, so each
// chiller case overwrites the slots it checks.
class Circuit5Fixture : public PanelFixture {
protected:
    // Value-initialised, so every trend slot starts at 0 until ComputeSmardt or a test fills it.
    PlotSample plot{};
};

// Fan groups are checked through the picture states 0 stopped, 1 enabled, 2 running and 3 alarm.
// Group 1 running drives both pictures, while group 2 running drives only the second. One group in
// alarm gives a red pen of width 1; both groups, or the common alarm, give width 3.
TEST_F(Circuit5Fixture, DryCoolerFanGroupsOutlineAndAnimation)
{
    const DC &rec = Drycooler_3; // not the first: positions must not lean on the first cooler's words
    // Each row lists the record positions to set, the raw fan power word and the animation switch.
    // It also gives the expected pictures, outline and per-group animation flags.
    const struct {
        const char *what;
        std::vector<int> on; // record positions set
        int power;
        bool animation;
        int fan1, fan2;
        ShapeStyle style;
        bool animate1, animate2;
    } cases[] = {
        {"stopped", {}, 0, true, 0, 0, Grey(), false, false},
        {"enabled", {DC::Com_En}, 0, true, 1, 1, Black(), false, false},
        {"group 1 runs: both pictures run, both turn", {DC::Com_En, DC::Fan1_10_Flg_Run}, 51, true, 2, 2,
         Pen(kGreenPen, 2), true, true},
        {"a speed of exactly 5 % turns nothing", {DC::Com_En, DC::Fan1_10_Flg_Run}, 50, true, 2, 2, Pen(kGreenPen, 2),
         false, false},
        {"animation off", {DC::Com_En, DC::Fan1_10_Flg_Run}, 900, false, 2, 2, Pen(kGreenPen, 2), false, false},
        {"group 2 runs alone", {DC::Com_En, DC::Fan11_20_Flg_Run}, 900, true, 1, 2, Pen(kGreenPen, 2), false, true},
        {"one group in alarm", {DC::Com_En, DC::Fan1_10_Flg_Err_TK}, 0, true, 3, 1, Pen(kRedPen, 1), false, false},
        {"the other group in alarm", {DC::Com_En, DC::Fan11_20_Flg_Err_QF}, 0, true, 1, 3, Pen(kRedPen, 1), false,
         false},
        {"both groups in alarm", {DC::Com_En, DC::Fan1_10_Flg_Err_UZ, DC::Fan11_20_Flg_Err_UZ}, 0, true, 3, 3,
         Pen(kRedPen, 3), false, false},
        {"the common alarm", {DC::Com_En, DC::Flg_Err_Any}, 0, true, 1, 1, Pen(kRedPen, 3), false, false},
        {"link alarm colours nothing", {DC::Com_En, DC::Flg_Err_NoLink, DC::Mdb_Flg_Err_Unicon}, 0, true, 1, 1,
         Black(), false, false},
    };
    // The image is cleared before each row, so a bit set by an earlier row cannot leak into the
    // next view.
    for (const auto &c : cases) {
        clearImage();
        for (int p : c.on)
            bit(rec[p], true);
        // Power is in tenths of a percent. 51 is 5.1 % and turns the fans, while 50 is exactly 5 %
        // and turns nothing, even with a group running.
        raw(rec[DC::Mdb_Get_Fan_Power], c.power);
        const DrycoolerView v = ComputeDrycooler(rec, LiveImage(), c.animation);
        // Labels any failure below with the row's text.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v.fan1, c.fan1);
        EXPECT_EQ(v.fan2, c.fan2);
        EXPECT_EQ(v.ShapeFone, c.style);
        EXPECT_EQ(v.animate1, c.animate1);
        EXPECT_EQ(v.animate2, c.animate2);
    }
    // -42 is written as its 16-bit two's complement word, and the view reads it back as signed
    // tenths. The traced result is -4.2, shown with a decimal comma.
    raw(rec[DC::Mdb_K2_Get_Tout_glc], uint16_t(-42));
    EXPECT_EQ(ComputeDrycooler(rec, LiveImage(), true).iGet_Tout_glc_K2.text, QStringLiteral("-4,2°C"));
}

// On the heat exchanger, freeze wins over the water outlet sensor alarm, and the glycol outlet
// sensor alarm wins over it too. A flow switch alarm with the glycol inlet sensor alarm gives no
// text and leaves the outline black.
TEST_F(Circuit5Fixture, HeatExchangerStateLineOutlineFlowAndGates)
{
    const TTH &rec = TH_2;
    // Offset of the shared block inside the heat exchanger record. The case positions are relative
    // to it and are added at the bit call.
    constexpr int A = TTH::TH_ALL;
    const struct {
        std::vector<int> on;
        const char16_t *text;
        ShapeStyle style;
    } cases[] = {
        {{}, u"", Grey()},
        {{TTH_ALL::Com_En}, u"", Black()},
        {{TTH_ALL::Com_En, TTH_ALL::Flg_Run}, u"", Pen(kGreenPen, 2)},
        {{TTH_ALL::Com_En, TTH_ALL::Flg_Err_sTout_H2O}, u"Авария датчика Твых_вода", Pen(kRedPen, 1)},
        {{TTH_ALL::Com_En, TTH_ALL::TH_Flg_Err_sTout_glc}, u"Авария датчика Твых_гликоль", Pen(kRedPen, 1)},
        {{TTH_ALL::Com_En, TTH_ALL::Flg_Err_sTout_H2O, TTH_ALL::Flg_Err_Freeze}, u"Авария замерзания", Pen(kRedPen, 1)},
        {{TTH_ALL::Com_En, TTH_ALL::Flg_Err_sTout_H2O, TTH_ALL::TH_Flg_Err_sTout_glc}, u"Авария датчика Твых_гликоль",
         Pen(kRedPen, 1)},
        {{TTH_ALL::Com_En, TTH_ALL::Flg_Err_FS, TTH_ALL::TH_Flg_Err_sTin_glc}, u"", Black()},
    };
    for (const auto &c : cases) {
        clearImage();
        for (int p : c.on)
            bit(rec[A + p], true);
        const THView v = ComputeTH(rec, LiveImage());
        EXPECT_EQ(v.Lab_State, QString::fromUtf16(c.text));
        EXPECT_EQ(v.ShapeFon, c.style) << QString::fromUtf16(c.text).toStdString();
    }
    // The second part starts from a clean image, so Com_En is off and the outline must stay grey.
    clearImage();
    bit(rec[A + TTH_ALL::Flg_FS], true);
    // Status 4 on the water inlet gate reads as "Открытие" with picture state 0. The gate shows up
    // as damper[2], and the glycol outlet gate's position alarm puts damper[1] in state 3.
    raw(rec[TTH::Damper_InH2O + TDamper::Get_Status], 4);
    bit(rec[TTH::Damper_OutGlc + TDamper::Flg_Err_Pos], true);
    const THView v = ComputeTH(rec, LiveImage());
    EXPECT_TRUE(v.iFlg_Feed_H20);
    EXPECT_EQ(v.damper[2].mode, QStringLiteral("Открытие"));
    EXPECT_EQ(v.damper[2].state, 0);
    EXPECT_EQ(v.damper[1].state, 3);
    EXPECT_EQ(v.ShapeFon, Grey()) << "a gate alarm does not colour the heat exchanger";
}

// The chiller's status text is checked first. In the shown rows 8 gives "***" and 9 and 10 give no
// text.
TEST_F(Circuit5Fixture, ChillerStatusOutlinesAndTrendPoint)
{
    const TSmardt &rec = Smardt;
    using C = TContur_5_Ch;
    const struct {
        int status;
        const char16_t *text;
    } texts[] = {{0, u"не готов"}, {3, u"работа"}, {7, u"пауза"}, {8, u"***"}, {9, u""}, {10, u""}};
    // No image clear here: each row overwrites only the status word, which is the one input these
    // rows vary.
    for (const auto &t : texts) {
        raw(rec[C::Get_Status], t.status);
        EXPECT_EQ(ComputeSmardt(rec, LiveImage(), plot).Lab_State, QString::fromUtf16(t.text)) << t.status;
    }
    // The chiller outline and the unit outline are checked separately, together with the trend's
    // digital levels. A running chiller (status 3) lifts slot 11 from 80 to 88. The critical and
    // flow alarms lift slot 13 from 60 to 68, while the general alarm alone leaves it at 60.
    const struct {
        const char *what;
        int status;
        std::vector<int> on;
        ShapeStyle chiller, unit;
        double running, alarm; // digital levels 1 and 3
    } cases[] = {
        {"ready counts as enabled", 1, {}, Black(), Black(), 80, 60},
        {"running", 3, {C::Com_En}, Pen(kGreenPen, 2), Pen(kGreenPen, 2), 88, 60},
        {"general alarm only: yellow and wide", 3, {C::Com_En, C::Flg_Err}, Pen(kYellowPen, 3), Pen(kYellowPen, 3), 88,
         60},
        {"critical alarm: red", 0, {C::Com_En, C::Flg_Critic_Err}, Pen(kRedPen, 3), Pen(kRedPen, 3), 80, 68},
        {"flow alarm: red", 0, {C::Flg_Err_FS_Evap}, Pen(kRedPen, 3, false), Pen(kRedPen, 3, false), 80, 68},
        {"gate alarm: the unit red, the chiller not", 3, {C::Com_En, TSmardt::Damper_OutH2O + TDamper::Flg_Err_Auma},
         Pen(kGreenPen, 2), Pen(kRedPen, 3), 88, 60},
    };
    for (const auto &c : cases) {
        clearImage();
        raw(rec[C::Get_Status], c.status);
        for (int p : c.on)
            bit(rec[p], true);
        const SmardtView v = ComputeSmardt(rec, LiveImage(), plot);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v.ShapeCh, c.chiller);
        EXPECT_EQ(v.ShapeFon, c.unit);
        // These slots are rewritten by every ComputeSmardt call, so the plot carried over from the
        // previous row does not affect them.
        EXPECT_EQ(plot[11], c.running);
        EXPECT_EQ(plot[13], c.alarm);
    }
    clearImage();
    // The plot is filled with 5 so the test can see which slots the view leaves alone.
    plot.fill(5);
    // 87 tenths of a degree at the water outlet becomes trend point 8.7 in slot 1.
    raw(rec[C::T_H2O_out], 87);
    raw(rec[TSmardt::Damper_InGlc + TDamper::Get_Status], 2);
    // The run counter is kept in tens of hours: 820 reads as 8200 hours.
    raw(rec[C::Get_CTrun], 820);
    const SmardtView v = ComputeSmardt(rec, LiveImage(), plot);
    EXPECT_DOUBLE_EQ(plot[1], 8.7);
    EXPECT_EQ(plot[0], 5) << "slot 0 is the bypass's, filled by the refresh cycle";
    EXPECT_EQ(v.damper[0].mode, QStringLiteral("Откр."));
    EXPECT_EQ(v.damper[0].state, 0) << "the chiller's gate pictures show no position";
    EXPECT_EQ(v.iGet_CTrun.text, QStringLiteral("8200 ч"));
}

// Only pump 2, at p2, is driven. Pumps 1 and 3 must stay at state 0, which shows that the pump
// blocks do not overlap. A valve position alarm or a bypass gate drive alarm turns the outline red
// on its own, while a valve feedback alarm does not.
TEST_F(Circuit5Fixture, GlycolStationPumpsValveAndGates)
{
    using R = TGlikolStancion;
    const R &rec = GlikolStancion;
    const int p2 = R::Pump[1];
    const struct {
        const char *what;
        std::vector<int> on;
        int pump2;
        ShapeStyle style;
    } cases[] = {
        {"all stopped", {}, 0, Grey()},
        {"pump 2 enabled", {p2 + TPumps_Glc::Com_En}, 1, Black()},
        {"pump 2 running", {p2 + TPumps_Glc::Com_En, p2 + TPumps_Glc::Flg_Run}, 2, Pen(kGreenPen, 2)},
        {"pump 2 soft starter", {p2 + TPumps_Glc::Flg_Run, p2 + TPumps_Glc::Flg_Err_SoftSt}, 3, Pen(kRedPen, 3, false)},
        {"valve position alarm alone", {R::v3w + Tv3w::Flg_Err_Pos}, 0, Pen(kRedPen, 3, false)},
        {"bypass gate drive alarm", {R::Damper_Bypass_v3w + TDamper::Flg_Err_Auma}, 0, Pen(kRedPen, 3, false)},
        {"valve feedback alarm colours nothing", {R::v3w + Tv3w::Flg_Err_Feedback}, 0, Grey()},
    };
    for (const auto &c : cases) {
        clearImage();
        for (int p : c.on)
            bit(rec[p], true);
        const GlikView v = ComputeGlik(rec, LiveImage());
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v.pump[1].state, c.pump2);
        EXPECT_EQ(v.pump[0].state, 0);
        EXPECT_EQ(v.pump[2].state, 0);
        EXPECT_EQ(v.ShapeFon, c.style);
    }
    // A v3w gate status of 3 reads as "Закрытие" with picture state 0. The valve set position is
    // passed through raw, as 455.
    clearImage();
    raw(rec[R::Damper_v3w + TDamper::Get_Status], 3);
    raw(rec[R::v3w + Tv3w::Set_Pos], 455);
    const GlikView v = ComputeGlik(rec, LiveImage());
    EXPECT_EQ(v.v3w.mode, QStringLiteral("Закрытие"));
    EXPECT_EQ(v.v3w.state, 0);
    EXPECT_EQ(v.iSet_Pos.raw, 455);
}

// The set value written first must stay hidden until the pump runs. Once running, it stays shown
// even with the pump tripped, and the bar is hidden again as soon as the run flag drops.
TEST_F(Circuit5Fixture, EvaporatorPumpsSetValueShowsWhileRunning)
{
    const TPumps_Ev &rec = Pumps_Ev;
    const int p1 = TPumps_Ev::Pump[0], p2 = TPumps_Ev::Pump[1];
    raw(rec[p2 + TPump_Ev_K5::Set_Power_UZ], 750);
    PumpsEvView v = ComputePumpsEv(rec, LiveImage());
    EXPECT_FALSE(v.pump[1].powerVisible);
    EXPECT_EQ(v.ShapeFon, Grey());
    bit(rec[p2 + TPump_Ev_K5::Flg_Run], true);
    bit(rec[p2 + TPump_Ev_K5::Flg_Err_QF], true);
    v = ComputePumpsEv(rec, LiveImage());
    EXPECT_EQ(v.pump[1].state, 3);
    EXPECT_TRUE(v.pump[1].powerVisible) << "a running pump in alarm keeps its set value shown";
    EXPECT_EQ(v.pump[1].power.raw, 750);
    EXPECT_EQ(v.pump[0].state, 0);
    EXPECT_EQ(v.ShapeFon, Pen(kRedPen, 3, false));
    // Pump 2 keeps running without its alarm and pump 1 is only enabled, so the outline turns
    // green.
    bit(rec[p1 + TPump_Ev_K5::Com_En], true);
    bit(rec[p2 + TPump_Ev_K5::Flg_Err_QF], false);
    EXPECT_EQ(ComputePumpsEv(rec, LiveImage()).ShapeFon, Pen(kGreenPen, 2));

    // The widget layer applies the same view: the bar's progress carries the raw 750.
    TFrPumps panel(rec);
    panel.SetSynxroDat(LiveImage());
    EXPECT_FALSE(panel.iGet_Power[1]->isHidden());
    EXPECT_EQ(panel.iGet_Power[1]->progress(), 750);
    bit(rec[p2 + TPump_Ev_K5::Flg_Run], false);
    panel.SetSynxroDat(LiveImage());
    EXPECT_TRUE(panel.iGet_Power[1]->isHidden()) << "the set-value bar goes as soon as the pump stops";
}

// Each status 0 to 13 maps to a text and an outline. Start and run states are green, ready and
// stop states are black, 0 is grey, and 13 has no text and a black outline.
TEST_F(Circuit5Fixture, CircuitFiveStatesOutlineAndBareRunTime)
{
    using R = TContur_5_ALL;
    const R &rec = Contur_5_ALL;
    const struct {
        int status;
        const char16_t *text;
        ShapeStyle style;
    } cases[] = {{0, u"не готов", Grey()},
                 {1, u"Чиллер: готов", Black()},
                 {2, u"Фрикулинг: готов", Black()},
                 {3, u"Готов", Black()},
                 {4, u"Чиллер: пуск", Pen(kGreenPen, 2)},
                 {5, u"Чиллер: работа", Pen(kGreenPen, 2)},
                 {6, u"Чиллер: стоп", Black()},
                 {7, u"TH1: пуск", Pen(kGreenPen, 2)},
                 {8, u"TH1: работа", Pen(kGreenPen, 2)},
                 {9, u"TH1: аварийный стоп", Black()},
                 {10, u"TH2: пуск", Pen(kGreenPen, 2)},
                 {11, u"TH2: работа", Pen(kGreenPen, 2)},
                 {12, u"TH2: аварийный стоп", Black()},
                 {13, u"", Black()}};
    for (const auto &c : cases) {
        raw(rec[R::Get_Status], c.status);
        const Kontur5View v = ComputeKontur5(rec, LiveImage());
        EXPECT_EQ(v.Lab_State, QString::fromUtf16(c.text)) << c.status;
        EXPECT_EQ(v.ShapeFon, c.style) << c.status;
    }
    // A warning over a running status turns the outline yellow with width 3.
    raw(rec[R::Get_Status], 5);
    bit(rec[R::Flg_Warning], true);
    EXPECT_EQ(ComputeKontur5(rec, LiveImage()).ShapeFon, Pen(kYellowPen, 3));
    // Each alarm is set alone and cleared right after it is checked, so every one proves on its
    // own that it turns the outline red.
    for (int alarm : {R::Flg_Err_sPglc_in_Pumps, R::Flg_Err_Pglc_High, R::Flg_Err_Pglc_Low, R::Flg_Err_Time_Frc_Start,
                      R::Flg_Err_Any}) {
        bit(rec[alarm], true);
        EXPECT_EQ(ComputeKontur5(rec, LiveImage()).ShapeFon, Pen(kRedPen, 3)) << alarm;
        bit(rec[alarm], false);
    }
    // Hours and minutes show as bare numbers. The pressure 31 is in tenths of a bar and reads as
    // "3,1бар".
    raw(rec[R::Get_CT_CurWork_H], 12);
    raw(rec[R::Get_CT_CurWork_M], 34);
    raw(rec[R::Get_Pglc_in_Pumps], 31);
    const Kontur5View v = ComputeKontur5(rec, LiveImage());
    EXPECT_EQ(v.iGet_CT_CurWork_H.text, QStringLiteral("12"));
    EXPECT_EQ(v.iGet_CT_CurWork_M.text, QStringLiteral("34"));
    EXPECT_EQ(v.iGet_Pglc_in_Pumps.text, QStringLiteral("3,1бар"));
}

// The widget classes follow their views. A running fan group with animation on shows and animates
// its picture and caches state 2. Switching animation off hides the picture at the next refresh.
TEST_F(Circuit5Fixture, DryCoolerAnimationsAndTheHeatExchangerFlowFollowTheirViews)
{
    TFrDrycooler cooler(Drycooler_1);
    cooler.SetAnimation(true);
    bit(Drycooler_1[DC::Com_En], true);
    bit(Drycooler_1[DC::Fan1_10_Flg_Run], true);
    raw(Drycooler_1[DC::Mdb_Get_Fan_Power], 700);
    cooler.SetSynxroDat(LiveImage());
    EXPECT_FALSE(cooler.FunDisplay_1->isHidden());
    EXPECT_TRUE(cooler.FunDisplay_1->animated());
    EXPECT_EQ(cooler.Fan1Cache, 2);
    cooler.SetAnimation(false);
    cooler.SetSynxroDat(LiveImage());
    EXPECT_TRUE(cooler.FunDisplay_1->isHidden());
    EXPECT_FALSE(cooler.FunDisplay_1->animated());

    // On the heat exchanger panel, gate status 2 on the glycol inlet shows "Откр." and caches
    // picture state 2. The chiller's gates, by contrast, keep state 0.
    TFrTH th(TH_1);
    bit(TH_1[TTH::TH_ALL + TTH_ALL::Flg_FS], true);
    raw(TH_1[TTH::Damper_InGlc + TDamper::Get_Status], 2);
    th.SetSynxroDat(LiveImage());
    EXPECT_FALSE(th.iFlg_Feed_H20->isHidden());
    EXPECT_EQ(th.damper[0].mode->text(), QStringLiteral("Откр."));
    EXPECT_EQ(th.damper[0].cache, 2);
}

} // namespace
