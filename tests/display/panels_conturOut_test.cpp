// The outer circuit's pump station panel: its view per status, pump and alarm combination, and the widget layer.
#include "display/panels/ConturOutView.h"
#include "display/panels/TFrContur_Out.h"
#include "display/panels_support.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NumberDisplays.h"

using namespace scada;
using namespace scada::test;

namespace {

class ConturOutFixture : public PanelFixture {
protected:
    // K is the start of the station block in the record and D the start of the gate block, so K
    // plus a TContur_K0 field, or D plus a TDamper field, names one channel.
    static constexpr int K = TContur_Out::Contur_K0, D = TContur_Out::Damper;
    const TContur_Out &rec = Contur_K0;
    const TChenRec &at(int pos) const { return rec[pos]; }
    // A pump's channel is its base in TContur_Out::Pump plus the field offset, so p must index
    // that array; the tests use pumps 0 to 5.
    const TChenRec &pump(int p, int field) const { return rec[TContur_Out::Pump[size_t(p)] + field]; }
    // The view is recomputed from the live image on each call, so a test writes bits or words
    // first and calls view() afterwards.
    ConturOutView view() const { return ComputeConturOut(rec, LiveImage()); }
};

TEST_F(ConturOutFixture, StatusTextsKnowNoPause)
{
    // Statuses 7, 8 and -1 expect an empty text, so no text exists past 6 and a negative status
    // gets no text either.
    const struct {
        int status;
        const char16_t *text;
    } cases[] = {{0, u"не готов"}, {1, u"готов"}, {2, u"пуск"}, {3, u"работа"}, {4, u"останов"},
                 {5, u"аварийный останов"}, {6, u"аварийный стоп"}, {7, u""}, {8, u""}, {-1, u""}};
    for (const auto &c : cases) {
        // The image is not cleared between cases, and it does not need to be: only the status word
        // is written, and each pass overwrites it.
        raw(at(K + TContur_K0::Get_Status), c.status);
        EXPECT_EQ(view().Lab_State, QString::fromUtf16(c.text)) << c.status;
    }
}

TEST_F(ConturOutFixture, StationOutlineFromItsEnableItsPumpsAndItsAlarms)
{
    // Each case sets only its own bits on a cleared image, so one cause is checked at a time.
    // Running gives a green pen 2 wide. Any pump alarm, station alarm or pressure sensor alarm
    // gives a red pen 3 wide. Gate and flowmeter link alarms leave the enabled outline black.
    const struct {
        const char *what;
        std::vector<std::pair<const TChenRec *, bool>> bits;
        ShapeStyle style;
    } cases[] = {
        {"nothing on", {}, Grey()},
        {"station enabled", {{&at(K + TContur_K0::Com_En), true}}, Black()},
        {"one pump enabled", {{&pump(2, TPumpK0::Com_En), true}}, Black()},
        {"one pump running", {{&pump(5, TPumpK0::Flg_Run), true}}, Pen(kGreenPen, 2, false)},
        {"pump alarm without the station alarm", {{&pump(3, TPumpK0::Flg_Err_FS), true}}, Pen(kRedPen, 3, false)},
        {"station alarm", {{&at(K + TContur_K0::Flg_Err), true}}, Pen(kRedPen, 3, false)},
        {"inlet pressure sensor", {{&at(K + TContur_K0::Flg_Err_sPin_pumps), true}}, Pen(kRedPen, 3, false)},
        {"outlet pressure sensor", {{&at(K + TContur_K0::Flg_Err_sPout_pumps), true}}, Pen(kRedPen, 3, false)},
        {"gate alarms stay on the gate",
         {{&at(K + TContur_K0::Com_En), true}, {&at(D + TDamper::Flg_Err_Pos), true}, {&at(D + TDamper::Flg_Err_Auma), true}},
         Black()},
        {"flowmeter link alarms do not colour it",
         {{&at(K + TContur_K0::Com_En), true},
          {&at(K + TContur_K0::Flowmeter1_Flg_Err_Link), true},
          {&at(K + TContur_K0::Flowmeter2_Flg_Err_Link), true}},
         Black()},
    };
    for (const auto &c : cases) {
        // Clearing first stops the previous case's bits from colouring this case's outline.
        clearImage();
        for (const auto &[ch, on] : c.bits)
            bit(*ch, on);
        EXPECT_EQ(view().ShapeFone, c.style) << c.what;
    }
    // The gate drive alarm leaves the station outline alone, but it does show on the gate itself
    // as state 3.
    clearImage();
    bit(at(D + TDamper::Flg_Err_Auma), true);
    EXPECT_EQ(view().gate.state, 3);
}

TEST_F(ConturOutFixture, PumpPicturesSpeedsAndRunHours)
{
    const struct {
        bool en, run;
        int alarm; // a TPumpK0 alarm position, or -1
        int state;
    } cases[] = {{false, false, -1, 0}, {true, false, -1, 1}, {true, true, -1, 2}, {false, true, -1, 2},
                 {true, true, TPumpK0::Flg_Err_QF, 3}, {false, false, TPumpK0::Flg_Err_UZ, 3},
                 {true, false, TPumpK0::Flg_Err_FS, 3}, {true, true, TPumpK0::Flg_Err_TK, 3}};
    // Only pump 4 is driven. With no bits its state is 0, with enable alone it is 1, and with run
    // it is 2 whether or not it is enabled. Any of the four alarms gives 3, whatever the enable
    // and run bits.
    for (const auto &c : cases) {
        clearImage();
        bit(pump(4, TPumpK0::Com_En), c.en);
        bit(pump(4, TPumpK0::Flg_Run), c.run);
        if (c.alarm >= 0)
            bit(pump(4, c.alarm), true);
        const ConturOutView v = view();
        EXPECT_EQ(v.pump[4].state, c.state) << c.en << c.run << c.alarm;
        // The other five pumps must stay at 0, which catches pump blocks whose base offsets
        // overlap.
        for (size_t p : {0u, 1u, 2u, 3u, 5u})
            EXPECT_EQ(v.pump[p].state, 0) << "the blocks do not overlap";
    }
    // Power passes the raw word through unchanged (655). Run hours show as the word times ten plus
    // the hour unit: 437 becomes 4370.
    raw(pump(0, TPumpK0::Get_Power), 655);
    raw(pump(0, TPumpK0::Get_CTrun), 437);
    const ConturOutView v = view();
    EXPECT_EQ(v.pump[0].power.raw, 655);
    EXPECT_EQ(v.pump[0].ctRun.text, QStringLiteral("4370 ч"));
}

TEST_F(ConturOutFixture, GateByStatusAndMode)
{
    const struct {
        int status;
        const char16_t *text;
        int state;
    } cases[] = {{0, u"***", 1}, {1, u"Закр.", 1}, {2, u"Откр.", 2}, {3, u"Закрытие", 0}, {4, u"Открытие", 0},
                 {9, u"", 1}};
    // The status word is overwritten on each pass. Status 9 is outside the table, so it expects an
    // empty mode and state 1, the same state as closed.
    for (const auto &c : cases) {
        raw(at(D + TDamper::Get_Status), c.status);
        EXPECT_EQ(view().gate.mode, QString::fromUtf16(c.text));
        EXPECT_EQ(view().gate.state, c.state);
    }
    // With the manual mode bit clear the control text is the automatic one; setting the bit
    // switches it to manual.
    EXPECT_EQ(view().gate.control, QStringLiteral("Авто."));
    bit(at(D + TDamper::Flg_Man_Mode), true);
    EXPECT_EQ(view().gate.control, QStringLiteral("Руч.Упр."));
}

TEST_F(ConturOutFixture, PanelShowsTheSensorAlarmsByTheirDescriptionAndWritesOnlyChanges)
{
    TFrContur_Out panel(rec);
    // The widget carries its member name as its objectName.
    EXPECT_EQ(panel.LabCaption->objectName(), QStringLiteral("LabCaption"));
    raw(at(K + TContur_K0::Get_Status), 3);
    // The raw inlet pressure 215 must show as 2,15 bar: the word divided by 100, with a comma as
    // the decimal separator.
    raw(at(K + TContur_K0::Get_Pin_pumps), 215);
    bit(at(K + TContur_K0::Flg_Err_sPout_pumps), true);
    bit(pump(1, TPumpK0::Flg_Run), true);
    panel.SetSynxroDat(LiveImage());
    EXPECT_EQ(panel.Lab_State->text(), QStringLiteral("работа"));
    EXPECT_EQ(panel.iGet_Pin_pumps->text(), QStringLiteral("2,15бар"));
    EXPECT_FALSE(panel.iFlg_Err_sPout_pumps->isHidden());
    // A sensor alarm label shows the channel's Description from the tag table, and it is visible
    // only while its bit is set.
    EXPECT_EQ(panel.iFlg_Err_sPout_pumps->text(), at(K + TContur_K0::Flg_Err_sPout_pumps).Description);
    EXPECT_TRUE(panel.iFlg_Err_sPin_pumps->isHidden());
    // Pump 1 is running without enable, so it gets picture 2, as in the view rules above.
    EXPECT_EQ(panel.PumpImState[1], 2);

    // A second refresh on an identical image must write to no widget, as counted by
    // PanelWriteCount.
    const uint64_t before = PanelWriteCount();
    panel.SetSynxroDat(LiveImage());
    EXPECT_EQ(PanelWriteCount(), before);
    // Clearing the bit changes the image, so this refresh must reach the label and hide it again.
    bit(at(K + TContur_K0::Flg_Err_sPout_pumps), false);
    panel.SetSynxroDat(LiveImage());
    EXPECT_TRUE(panel.iFlg_Err_sPout_pumps->isHidden());
}

TEST_F(ConturOutFixture, TestButtonStepsPumpOneThroughItsPicturesUntilTheNextRefresh)
{
    TFrContur_Out panel(rec);
    // Five clicks show 0, 1, 2, 3 and then wrap to 0. Each value goes both to the number display
    // and to pump one's picture state.
    for (int expected : {0, 1, 2, 3, 0}) {
        panel.Button1Click();
        EXPECT_EQ(panel.iIntegerOutput1->value(), expected);
        EXPECT_EQ(panel.PumpImState[0], expected);
    }
    // A TestState outside the four pictures makes the next click show 0.
    panel.TestState = 9;
    panel.Button1Click();
    EXPECT_EQ(panel.iIntegerOutput1->value(), 0);
    // The next refresh replaces the test picture with the one computed from the image: pump one
    // enabled gives 1.
    bit(pump(0, TPumpK0::Com_En), true);
    panel.SetSynxroDat(LiveImage());
    EXPECT_EQ(panel.PumpImState[0], 1);
}

} // namespace
