// The cooling circuit panel: its view computed from the record and the image, and the widget layer that writes
// only what changed.
#include "display/panels/ConturAView.h"
#include "display/panels/TFrContur_A.h"
#include "display/panels_support.h"
#include "platform/widgets/BgrColor.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Pipe.h"
#include "platform/widgets/ShapeOutline.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QMouseEvent>
#include <QTest>

using namespace scada;

namespace {

// Fixture for the circuit A panel on the K2 record. raw and bit turn a record position into that
// entry's PLC, word and bit in the image. The constants are the start positions of the record's
// blocks, and tests add a field index to them.
class ConturAFixture : public test::GlobalsFixture {
protected:
    static constexpr int A = TContur_A::ConturALL, C = TContur_A::Ch, E = TContur_A::Pump_Ev,
                         P = TContur_A::Pump_Cond, D = TContur_A::Damper, T = TContur_A::Tank_H2O;
    // Every test stops here if the tag tables fail to load.
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
    }
    const TContur_A &rec = Contur_K2; // not the first circuit: positions must not lean on K1's addresses
    // The value is cast to 16 bits, so a negative value is stored as its two's complement, for
    // example -15 as 0xFFF1.
    void raw(int pos, int v) { SetImageWord(rec[pos].Plc, rec[pos].Word, uint16_t(v)); }
    void bit(int pos, bool on) { SetImageBit(rec[pos].Plc, rec[pos].Word, rec[pos].Bit, on); }
    // Recomputed from the current image on each call, and it writes the panel's trend points into
    // plot as it goes.
    ConturAView view(bool animation = true)
    {
        return ComputeConturA(rec, LiveImage(), animation, plot);
    }
    // Zero at the start of each test, and shared by every view() call within it.
    PlotSample plot{};
    test::RussianLocale ru;
};

// Both texts come from the same status code and differ only at 8: the circuit shows nothing while
// the chiller shows "***". Unknown codes such as 9 and -1 (written as 0xFFFF) give no text.
TEST_F(ConturAFixture, StatusTextsOfCircuitAndChiller)
{
    const struct {
        int status;
        const char16_t *circuit, *chiller;
    } cases[] = {{0, u"не готов", u"не готов"}, {1, u"готов", u"готов"}, {2, u"пуск", u"пуск"},
                 {3, u"работа", u"работа"}, {4, u"останов", u"останов"},
                 {5, u"аварийный останов", u"аварийный останов"}, {6, u"аварийный стоп", u"аварийный стоп"},
                 {7, u"пауза", u"пауза"}, {8, u"", u"***"}, {9, u"", u""}, {-1, u"", u""}};
    for (const auto &c : cases) {
        raw(A + TConturALL::Get_Status, c.status);
        raw(C + TCh::Get_Status, c.status);
        const ConturAView v = view();
        EXPECT_EQ(v.Lab_State, QString::fromUtf16(c.circuit)) << c.status;
        EXPECT_EQ(v.Lab_ChillerState, QString::fromUtf16(c.chiller)) << c.status;
    }
}

// Status 1 counts as enabled even without Com_En. An alarm replaces the text with "Авария" and the
// pen with red width 2, while the brush still follows enable. Only status 3 lifts the running
// level to 88.
TEST_F(ConturAFixture, CircuitOutlineAndTrendLevelsByStatusEnableAndAlarm)
{
    const uint32_t brush = bgr::kPanelBrush, grey = bgr::kDisabledBrush;
    const struct {
        int status;
        bool en, err;
        const char16_t *text;
        ShapeStyle style;
        double running, alarm; // digital levels 1 and 3
    } cases[] = {
        {0, false, false, u"не готов", {grey, bgr::kDisabledPen, 1}, 80, 60},
        {0, true, false, u"не готов", {brush, bgr::kBlack, 1}, 80, 60},
        {1, false, false, u"готов", {brush, bgr::kBlack, 1}, 80, 60}, // ready counts as enabled
        {3, true, false, u"работа", {brush, bgr::kGreen, 2}, 88, 60},
        {3, true, true, u"Авария", {brush, bgr::kRed, 2}, 88, 68}, // alarm wins over running; trend still runs
        {9, false, true, u"Авария", {grey, bgr::kRed, 2}, 80, 68},
    };
    // The image is not cleared between rows, so each row writes the status and both flags itself.
    for (const auto &c : cases) {
        raw(A + TConturALL::Get_Status, c.status);
        bit(A + TConturALL::Com_En, c.en);
        bit(A + TConturALL::Flg_Err, c.err);
        const ConturAView v = view();
        SCOPED_TRACE(c.status);
        EXPECT_EQ(v.Lab_State, QString::fromUtf16(c.text));
        EXPECT_EQ(v.ShapeFon, c.style);
        EXPECT_EQ(plot[11], c.running);
        EXPECT_EQ(plot[13], c.alarm);
    }
}

// Checked in order: running gives green width 2, then a warning gives orange width 3, then an
// alarm stop gives red width 2. The alarm stop also replaces "работа" with "Авар.останов".
TEST_F(ConturAFixture, ChillerOutlineWarningIsOrangeAlarmStopRedAndNamed)
{
    raw(C + TCh::Get_Status, 3);
    bit(A + TConturALL::Com_En, true);
    EXPECT_EQ(view().ShapeCh, (ShapeStyle{bgr::kPanelBrush, bgr::kGreen, 2}));
    bit(C + TCh::Flg_Warning, true);
    EXPECT_EQ(view().ShapeCh, (ShapeStyle{bgr::kPanelBrush, bgr::kOrange, 3}));
    bit(C + TCh::Flg_Alarm_Stop, true);
    const ConturAView v = view();
    EXPECT_EQ(v.ShapeCh, (ShapeStyle{bgr::kPanelBrush, bgr::kRed, 2}));
    EXPECT_EQ(v.Lab_ChillerState, QStringLiteral("Авар.останов"));
    // The circuit's own outline does not follow the chiller's flags.
    EXPECT_EQ(v.ShapeFon.pen, bgr::kBlack);
}

// State 1 needs enable alone, and state 2 needs the run flag with or without enable. Any of the
// QF, TK or UZ alarms gives state 3, even when the fan is not running. The fan animates only in
// state 2 and only with animation on.
TEST_F(ConturAFixture, FanStateSpeedHintAndAnimation)
{
    const int f2 = TContur_A::Fan[1];
    // Tenths of a percent and tens of hours: 437 gives "43,7%" and 123 gives "1230 ч".
    raw(f2 + TTower::Fan_Get_Power, 437);
    raw(f2 + TTower::Fan_Get_CTrun, 123);
    const struct {
        bool en, run, qf, tk, uz;
        int state;
    } cases[] = {{false, false, false, false, false, 0}, {true, false, false, false, false, 1},
                 {false, true, false, false, false, 2}, {true, true, false, false, false, 2},
                 {true, true, true, false, false, 3},   {false, false, false, true, false, 3},
                 {true, false, false, false, true, 3}};
    for (const auto &c : cases) {
        bit(f2 + TTower::Fan_Com_En, c.en);
        bit(f2 + TTower::Fan_Flg_Run, c.run);
        bit(f2 + TTower::Fan_Flg_Err_QF, c.qf);
        bit(f2 + TTower::Fan_Flg_Err_TK, c.tk);
        bit(f2 + TTower::Fan_Flg_Err_UZ, c.uz);
        const ConturAFanView f = view().fan[1];
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(f.animate, c.state == 2);
        EXPECT_FALSE(view(false).fan[1].animate);
        EXPECT_EQ(view().fan[0].state, 0); // the blocks do not overlap
    }
    const ConturAFanView f = view().fan[1];
    EXPECT_EQ(f.power.raw, 437);
    EXPECT_EQ(f.powerHint, QStringLiteral("43,7%"));
    EXPECT_EQ(f.ctRun.text, QStringLiteral("1230 ч")); // counted in tens of hours, read in hours
}

// Each trip flag is set alone and cleared after its check, so every flag proves on its own that it
// gives state 3.
TEST_F(ConturAFixture, PumpsRunStopAndTrip)
{
    // Set before the run flag, so the test shows that the bar stays hidden while the pump is
    // stopped.
    raw(E + TPump_Ev::Set_Power_UZ, 850);
    ConturAView v = view();
    EXPECT_EQ(v.pumpEv, 0);
    EXPECT_FALSE(v.iGet_Power_visible);
    bit(E + TPump_Ev::Flg_Run, true);
    v = view();
    EXPECT_EQ(v.pumpEv, 2);
    EXPECT_TRUE(v.iGet_Power_visible);
    EXPECT_EQ(v.iGet_Power.raw, 850);
    for (int err : {E + TPump_Ev::Flg_Err_QF, E + TPump_Ev::Flg_Err_UZ, E + TPump_Ev::Flg_Err_TK}) {
        bit(err, true);
        EXPECT_EQ(view().pumpEv, 3);
        bit(err, false);
    }
    EXPECT_EQ(view().pumpCond, 0);
    bit(P + TPump_Cond::Flg_Run, true);
    EXPECT_EQ(view().pumpCond, 2);
    for (int err : {P + TPump_Cond::Flg_Err_QF, P + TPump_Cond::Flg_Err_SoftSt, P + TPump_Cond::Flg_Err_TK}) {
        bit(err, true);
        EXPECT_EQ(view().pumpCond, 3);
        bit(err, false);
    }
}

// Closed-like states give picture 1, open gives 2 and moving gives 0, with status 0 showing "***".
// A position or drive alarm forces state 3 for every status.
TEST_F(ConturAFixture, DamperStatusModeAndAlarms)
{
    const struct {
        int status;
        const char16_t *text;
        int state;
    } cases[] = {{0, u"***", 1},      {1, u"Закр.", 1},    {2, u"Откр.", 2},
                 {3, u"Закрытие", 0}, {4, u"Открытие", 0}, {5, u"", 1}};
    for (const auto &c : cases) {
        raw(D + TDamper::Get_Status, c.status);
        const ConturAView v = view();
        EXPECT_EQ(v.Lab_ModeDamper, QString::fromUtf16(c.text));
        EXPECT_EQ(v.damper, c.state);
        for (int err : {D + TDamper::Flg_Err_Pos, D + TDamper::Flg_Err_Auma}) {
            bit(err, true);
            EXPECT_EQ(view().damper, 3) << c.status;
            bit(err, false);
        }
    }
    // The mode text depends only on the manual mode flag.
    EXPECT_EQ(view().St_ModeDamper, QStringLiteral("Авто."));
    bit(D + TDamper::Flg_Man_Mode, true);
    EXPECT_EQ(view().St_ModeDamper, QStringLiteral("Руч.Упр."));
}

// With animation off, the make-up feed shows but does not flow. Condenser inlet 275 becomes trend
// slot 0 = 27.5, and evaporator outlet -15 becomes slot 1 = -1.5.
TEST_F(ConturAFixture, TankAndTrendPoint)
{
    raw(T + TTank_H2O::Get_Level, 625);
    raw(C + TCh::T_H2O_Cond_in, 275);
    raw(C + TCh::T_H2O_Evap_out, uint16_t(-15));
    bit(T + TTank_H2O::Flg_Feed_H20, true);
    bit(T + TTank_H2O::Flg_Err_Low_Level, true);
    plot.fill(123);
    const ConturAView v = view(false);
    EXPECT_TRUE(v.feedVisible);
    EXPECT_FALSE(v.feedFlowing);
    EXPECT_EQ(v.iGet_Level.raw, 625);
    EXPECT_EQ(v.iGet_Level.text, QStringLiteral("62,5%"));
    EXPECT_TRUE(v.iFlg_Err_Low_Level.state);
    EXPECT_FALSE(v.iFlg_Err_High_Level.state);
    EXPECT_DOUBLE_EQ(plot[0], 27.5);
    EXPECT_DOUBLE_EQ(plot[1], -1.5);
    // Only analog 0 and 1 and digital 1 and 3 belong to the panel; the rest keep their values.
    for (int i : {2, 3, 9, 10, 12, 14, 19})
        EXPECT_EQ(plot[size_t(i)], 123) << i;
}

// Only fan 1 runs, so only its picture shows and animates. The caches keep the last picture state
// written to each widget.
TEST_F(ConturAFixture, PanelWritesOnlyWhatChanged)
{
    TFrContur_A panel(rec);
    panel.Animation = true;
    raw(A + TConturALL::Get_Status, 3);
    bit(A + TConturALL::Com_En, true);
    bit(TContur_A::Fan[0] + TTower::Fan_Flg_Run, true);
    bit(E + TPump_Ev::Flg_Run, true);
    raw(D + TDamper::Get_Status, 2);
    panel.SetSynxroDat(LiveImage());
    EXPECT_EQ(panel.Lab_State->text(), QStringLiteral("работа"));
    EXPECT_EQ(panel.ShapeFon->penColor(), colorFromBgr(bgr::kGreen));
    EXPECT_FALSE(panel.FunDisplay[0]->isHidden());
    EXPECT_TRUE(panel.FunDisplay[0]->animated());
    EXPECT_TRUE(panel.FunDisplay[1]->isHidden());
    EXPECT_EQ(panel.FanCache[0], 2);
    EXPECT_EQ(panel.DamperCache, 2);
    EXPECT_FALSE(panel.iGet_Power->isHidden());

    // Read after the first refresh, so the baseline already includes the initial writes.
    const uint64_t before = PanelWriteCount();
    panel.SetSynxroDat(LiveImage());
    panel.SetSynxroDat(LiveImage());
    EXPECT_EQ(PanelWriteCount(), before) << "an unchanged image must not touch a widget";

    // One change, one write: the pump stops and its set-value bar goes.
    bit(E + TPump_Ev::Flg_Run, false);
    panel.SetSynxroDat(LiveImage());
    // The pump stop costs exactly two widget writes, and every other widget is left untouched.
    EXPECT_EQ(PanelWriteCount(), before + 2); // the pump picture and the bar's visibility
    EXPECT_TRUE(panel.iGet_Power->isHidden());
    EXPECT_EQ(panel.PumpEvCache, 0);

    // Unchecking the animation stops the running fan and the make-up flow at the next refresh.
    panel.SetAnimation(false);
    // SetAnimation alone changes no widget, and this refresh is what applies it.
    panel.SetSynxroDat(LiveImage());
    EXPECT_TRUE(panel.FunDisplay[0]->isHidden());
    EXPECT_FALSE(panel.FunDisplay[0]->animated());
    EXPECT_FALSE(panel.iFlg_Feed_H20->flowing());
}

// A press only sets ListRequested. The next SetArrayDat opens the list once, with the caption and
// the rows of Contur_K2_List, and clears the flag so a further refresh does not open it again.
TEST_F(ConturAFixture, ClickAsksForTheListAndTheNextRefreshOpensIt)
{
    test::OpenedTagList opened;
    TFrContur_A panel(rec);
    panel.setTagList(&opened);
    panel.SetCaption(QStringLiteral("Контур №2"));
    panel.SetArrayDat(Contur_K2_List.span());
    EXPECT_EQ(opened.count, 0);

    QTest::mousePress(panel.iTout_H2O, Qt::LeftButton); // any element of the panel
    EXPECT_TRUE(panel.ListRequested);
    EXPECT_EQ(opened.count, 0) << "the popup opens on the next refresh, not at the click";
    panel.SetArrayDat(Contur_K2_List.span());
    EXPECT_EQ(opened.count, 1);
    EXPECT_EQ(opened.caption, QStringLiteral("Контур №2"));
    EXPECT_EQ(opened.rows, 81);
    EXPECT_EQ(opened.order, RecordPanel::CaptionOrder::KeepEmptySuffix);
    EXPECT_FALSE(panel.ListRequested);
    panel.SetArrayDat(Contur_K2_List.span());
    EXPECT_EQ(opened.count, 1);

    // A press on the panel's own background counts as well and opens the list a second time.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(2, 2)); // the background
    panel.SetArrayDat(Contur_K2_List.span());
    EXPECT_EQ(opened.count, 2);
}

// Only the results are pinned here. In these cases, a first flag of false gives the disabled
// brush, and the ByPass variant gives width 1 for its input.
TEST(PanelRender, ShapeStyleVariants)
{
    EXPECT_EQ(ShapeStyleOf(true, true, false, false, false, ShapeVariant::ByPass).width, 1);
    EXPECT_EQ(ShapeStyleOf(true, false, true, false, false), (ShapeStyle{bgr::kPanelBrush, bgr::kYellow, 3}));
    EXPECT_EQ(ShapeStyleOf(true, true, true, true, false), (ShapeStyle{bgr::kPanelBrush, bgr::kRed, 1}));
    EXPECT_EQ(ShapeStyleOf(false, true, true, true, true), (ShapeStyle{bgr::kDisabledBrush, bgr::kRed, 3}));
}

// ImageRender returns true only when it swaps the picture. State 0 against a cache of 0 keeps the
// design-time picture. A state outside 0 to 3 updates only the cache and leaves the shown picture
// as it was.
TEST(PanelRender, PictureRendererSwapsOnlyOnAChangeOfState)
{
    ImageDisplay target;
    PictureSet set;
    // Four distinct colours, so the image comparison can tell the pictures apart.
    for (int s = 0; s < 4; ++s) {
        set[size_t(s)] = QPixmap(4, 4);
        set[size_t(s)].fill(QColor::fromHsv(s * 60, 255, 255));
    }
    int cache = 0;
    EXPECT_FALSE(ImageRender(&target, 0, cache, set)); // the design-time picture stays
    EXPECT_TRUE(ImageRender(&target, 3, cache, set));
    EXPECT_EQ(target.currentPixmap().toImage(), set[3].toImage());
    EXPECT_FALSE(ImageRender(&target, 3, cache, set));
    EXPECT_FALSE(ImageRender(&target, 7, cache, set)); // outside 0..3: the cache only
    EXPECT_EQ(cache, 7);
    EXPECT_EQ(target.currentPixmap().toImage(), set[3].toImage());
}

} // namespace
