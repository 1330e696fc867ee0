// The plant panel and the two bypass panels, and the plant's on/off through its confirmation window.
#include "display/editors_support.h"
#include "display/panels/PlantViews.h"
#include "display/panels/TForm_On_Off.h"
#include "display/panels/TFrALL.h"
#include "display/panels/TFrByPass.h"
#include "display/panels_support.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/ShapeOutline.h"

#include <QPushButton>
#include <QSignalSpy>

using namespace scada;
using namespace scada::test;

namespace {

using R = TSystemALL;

class PlantFixture : public PanelFixture {
protected:
    PlotSample plot{};
    // Each call recomputes the view and refills plot, which the tests read straight afterwards.
    ALLView all() { return ComputeALL(SystemALL, LiveImage(), plot); }
};

TEST_F(PlantFixture, PlantStateModeBlockFireAndOutline)
{
    // Status 1 alone counts as enabled, giving a black outline, and status 7 or more shows three
    // stars. An alarm replaces the green or yellow pen with a red one 1 wide, while the blocking
    // bit still sets Lab_Block underneath the alarm.
    const struct {
        const char *what;
        int status;
        std::vector<int> on;
        const char16_t *text;
        ShapeStyle style;
        bool block, fire;
        // Level 1 reads 80 when off and 88 when on; level 3 reads 60 when off and 68 when on.
        double running, alarm; // digital levels 1 and 3
    } cases[] = {
        {"not ready", 0, {}, u"не готов", Grey(), false, false, 80, 60},
        {"ready counts as enabled", 1, {}, u"готов", Black(), false, false, 80, 60},
        {"running", 3, {R::Sys_Com_En}, u"работа", Pen(kGreenPen, 2), false, false, 88, 60},
        {"emergency stop", 6, {R::Sys_Com_En}, u"аварийный стоп", Black(), false, false, 80, 60},
        {"a status of 7 or more", 7, {R::Sys_Com_En}, u"***", Black(), false, false, 80, 60},
        {"blocked circuits: yellow and wide", 3, {R::Sys_Com_En, R::Flg_Block_K1_K4}, u"работа", Pen(kYellowPen, 3), true,
         false, 88, 60},
        {"fire: the lamp, a thin red outline", 3, {R::Sys_Com_En, R::Flg_Err_Fire}, u"работа", Pen(kRedPen, 1), false,
         true, 88, 68},
        {"a power supply alarm", 1, {R::Flg_Err_RNPP_Box4_2}, u"готов", Pen(kRedPen, 1), false, false, 80, 68},
        {"the high water temperature", 1, {R::Flg_Err_T_H2O_High, R::Flg_Block_K1_K4}, u"готов", Pen(kRedPen, 1), true,
         false, 80, 68},
    };
    for (const auto &c : cases) {
        clearImage();
        raw(SystemALL[R::Sys_Get_Status], c.status);
        for (int p : c.on)
            bit(SystemALL[p], true);
        const ALLView v = all();
        // Every failure below this point carries the case name.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v.Lab_State, QString::fromUtf16(c.text));
        EXPECT_EQ(v.ShapeFon, c.style);
        EXPECT_EQ(v.Lab_Block, c.block);
        EXPECT_EQ(v.Led_Fire, c.fire);
        EXPECT_EQ(plot[11], c.running);
        EXPECT_EQ(plot[13], c.alarm);
    }
    // The last case leaves the winter bit clear, so the mode reads summer until the bit is set.
    EXPECT_EQ(all().Lab_Mode, QStringLiteral("Лето"));
    bit(SystemALL[R::Com_Winter_Mode], true);
    EXPECT_EQ(all().Lab_Mode, QStringLiteral("Зима"));
    // Temperatures are signed words in tenths of a degree: uint16_t(-123) comes back as -12.3 and
    // 45 as 4.5, and the setpoint 120 shows as 12,0°C.
    raw(SystemALL[R::Get_Tair], uint16_t(-123));
    raw(SystemALL[R::Get_Tair_average], 45);
    raw(SystemALL[R::Set_T], 120);
    const ALLView v = all();
    EXPECT_DOUBLE_EQ(plot[0], -12.3);
    EXPECT_DOUBLE_EQ(plot[1], 4.5);
    EXPECT_EQ(v.iSet_T.text, QStringLiteral("12,0°C"));
}

TEST_F(PlantFixture, BypassSensorAlarmsTurnItsOutlinesAndTrend)
{
    // -1 is the pass with no alarm. 0 to 4 set each of the five sensor alarms, which lie at
    // consecutive positions starting at Flg_Err_sTa_H2O.
    for (int alarm = -1; alarm < 5; ++alarm) {
        clearImage();
        if (alarm >= 0)
            bit(ByPass[TByPass::Flg_Err_sTa_H2O + alarm], true);
        const ByPassView v = ComputeByPass(ByPass, LiveImage(), plot);
        const bool on = alarm >= 0;
        SCOPED_TRACE(alarm);
        // Any one sensor alarm turns the outline red, 1 wide, and lifts level 3 from 60 to 68.
        // Only the matching sensorAlarm entry is set.
        EXPECT_EQ(v.ShapeFon, on ? Pen(kRedPen, 1, false) : Pen(kGreenPen, 1));
        EXPECT_EQ(plot[13], on ? 68 : 60);
        EXPECT_EQ(plot[11], 80) << "digital level 1 is always off";
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(v.sensorAlarm[size_t(k)].state, k == alarm);
        // The mini view's ShapeFon is a plain flag that is set exactly when a sensor alarm is.
        EXPECT_EQ(ComputeByPassMini(ByPass, LiveImage()).ShapeFon, on);
    }
    for (int k = 0; k < 5; ++k)
        raw(ByPass[TByPass::Get_Ta_H2O + k], 100 + k);
    const ByPassView v = ComputeByPass(ByPass, LiveImage(), plot);
    for (int k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(plot[size_t(k)], 10 + k * 0.1);
    EXPECT_EQ(v.temperature[4].text, QStringLiteral("10,4°C"));
    EXPECT_EQ(ComputeByPassMini(ByPass, LiveImage()).temperature[4].text, QStringLiteral("10,4°C"));
}

TEST_F(PlantFixture, PanelsShowTheirViewsAndTheMiniOutlineOnlyInAlarm)
{
    TFrALL panel(SystemALL);
    TFrByPassMini mini(ByPass);
    raw(SystemALL[R::Sys_Get_Status], 3);
    bit(SystemALL[R::Flg_Err_Fire], true);
    panel.SetSynxroDat(LiveImage());
    mini.SetSynxroDat(LiveImage());
    EXPECT_EQ(panel.Lab_State->text(), QStringLiteral("работа"));
    EXPECT_FALSE(panel.Led_Fire->isHidden());
    EXPECT_TRUE(panel.Lab_Block->isHidden());
    // The plant's fire alarm does not reach the mini bypass panel: its outline stays hidden until
    // a bypass sensor alarm is set.
    EXPECT_TRUE(mini.ShapeFon->isHidden());
    bit(ByPass[TByPass::Flg_Err_sTd_H2O], true);
    mini.SetSynxroDat(LiveImage());
    EXPECT_FALSE(mini.ShapeFon->isHidden());

    // The on/off key only emits OnOffRequested; it neither opens the window here nor asks for the
    // tag list.
    QSignalSpy asked(&panel, &TFrALL::OnOffRequested);
    panel.Key_On_Off->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(panel.ListRequested) << "the on/off key does not ask for the tag list";
}

// The plant's enable command through the confirmation window, as an operator with access sends it.
class OnOffFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
    }
    // Ask chooses between the ON and OFF questions from this channel's current bit in the image.
    const TChenRec &enable = SystemALL[R::Sys_Com_En];
    TForm_On_Off window;
};

TEST_F(OnOffFixture, ConfirmingSendsTheEnableCommandAndLogsIt)
{
    // With the bit clear the window asks to switch on. Confirming hides it, queues one SetBitDump
    // line with the value true (converted to CP1251) and logs one event.
    window.Ask(enable);
    EXPECT_FALSE(window.Panel_ON->isHidden());
    EXPECT_TRUE(window.Panel_OFF->isHidden());
    EXPECT_TRUE(window.Panel_Pass->isHidden());
    window.Key_ON_OKClick();
    EXPECT_TRUE(window.isHidden());
    ASSERT_EQ(ListComand.Count, 1);
    EXPECT_EQ(queued(0), toCp1251(BitCommandLine(QStringLiteral("SetBitDump"), 1, 2, enable.Word, enable.Bit, true)));
    ASSERT_EQ(ListEvents.Count, 1);

    // Setting the image bit by hand makes the next Ask offer switching off, and confirming that
    // queues the same line with false.
    SetImageBit(enable.Plc, enable.Word, enable.Bit, true);
    window.Ask(enable);
    EXPECT_TRUE(window.Panel_ON->isHidden());
    EXPECT_FALSE(window.Panel_OFF->isHidden());
    window.Key_OFF_OKClick();
    ASSERT_EQ(ListComand.Count, 2);
    EXPECT_EQ(queued(1), toCp1251(BitCommandLine(QStringLiteral("SetBitDump"), 1, 2, enable.Word, enable.Bit, false)));
}

TEST_F(OnOffFixture, WithoutAccessOrOnCancelNothingIsSent)
{
    // Without operator access, Ask shows the password panel in place of the ON question.
    OperatorAccess = false;
    window.Ask(enable);
    EXPECT_FALSE(window.Panel_Pass->isHidden());
    EXPECT_TRUE(window.Panel_ON->isHidden());
    window.Key_ON_OKClick(); // a forced click on the hidden key
    EXPECT_EQ(ListComand.Count, 0);
    window.Key_CancelClick();
    EXPECT_TRUE(window.isHidden());

    // After a login, Ask followed by Cancel drops the pending question, so a later confirm sends
    // nothing and logs nothing.
    login(3);
    window.Ask(enable);
    window.Key_CancelClick();
    window.Key_ON_OKClick(); // after cancel the question is gone
    EXPECT_EQ(ListComand.Count, 0);
    EXPECT_EQ(ListEvents.Count, 0);
}

TEST_F(OnOffFixture, AFullCommandQueueIsSaidAndNothingLogged)
{
    ScriptedPromptsScope prompts;
    // With the queue already at the editor limit, confirming adds no line and logs no event. The
    // scripted prompts record exactly one message, the queue-full text.
    fillQueue(kListComandEditorLimit);
    window.Ask(enable);
    window.Key_ON_OKClick();
    EXPECT_EQ(ListComand.Count, kListComandEditorLimit);
    EXPECT_EQ(ListEvents.Count, 0);
    EXPECT_EQ(prompts->texts(), QStringList{kQueueFullText});
}

} // namespace
