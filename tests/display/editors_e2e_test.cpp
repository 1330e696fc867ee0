// The road of one command: a setpoint (and a command bit) chosen in the tag list and changed in the setpoint editor goes through the
// command list, the link pump and the protocol engine over a real UDP link to plcsim, which holds the new word.
#include "platform/ModalRunner.h"
#include "display/editors/MonitorEditors.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/taglist/ListTegForm.h"
#include "display/taglist/ListTeg_PT_Form.h"
#include "editors_support.h"
#include "plcsim_exchange.h"

#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace scada;
using namespace scada::test;

namespace {

class CommandRoad : public EditorFixture {
protected:
    static constexpr int kWait = PlcSimExchange::kWait;

    void SetUp() override
    {
        EditorFixture::SetUp();
        editors.attachFlagEditor(&flag);
        editors.attachSetpointEditor(&par);
        PLCNet[0].Enabled = true;
        PLCNet[0].NetAddr = 1;
        PLCNet[0].Node = 1; // Modbus slave 1
    }
    void TearDown() override
    {
        exchange.stop();
        EditorFixture::TearDown();
    }

    // plcsim on UDP with the setpoint word 300 at 15,0 degrees, the link up, the engine polling and the pump
    // running; returns once the image holds the polled word.
    void startExchange() { exchange.start(300, 150); } // 15,0 degrees
    static TChenRec setpoint()
    {
        TChenRec c = scada::test::channel("Уставка", 300, 0, 10, 50, 400);
        c.Description = QStringLiteral("Уставка температуры");
        c.Unit = QStringLiteral("°C");
        return c;
    }
    // The operator types 22,5 in the setpoint editor and confirms.
    static ModalRunnerScope typeSetpoint(TMovPar_Form &par)
    {
        return ModalRunnerScope([&par](QDialog &d) {
            EXPECT_EQ(&d, &par);
            for (int key : {2, 2, 11, 5})
                par.iPhonePad1KeyClick(key);
            par.BitBtnOKClick();
            return d.result();
        });
    }

    TMovFlag_Form flag;
    TMovPar_Form par;
    MonitorEditors editors;
    PlcSimExchange exchange;
    PlcSimProcess &sim = exchange.sim;
};

} // namespace

TEST_F(CommandRoad, SetpointFromTheTagListReachesThePlc)
{
    ASSERT_NO_FATAL_FAILURE(startExchange());
    // The plant item's list shows the polled value.
    const TChenRec list[] = {setpoint()};

    TListTegForm popup;
    popup.attachEditors(&editors);
    RussianLocale ru;
    popup.OpenListAt(QRect(100, 100, 300, 200), QStringLiteral("Контур №1"), list,
                     TListTegForm::CaptionOrder::KeepEmptySuffix);
    ASSERT_EQ(popup.List->topLevelItemCount(), 1);
    EXPECT_EQ(popup.List->topLevelItem(0)->text(1), QStringLiteral("15,0°C"));

    ModalRunnerScope runner = typeSetpoint(par);
    popup.List->setCurrentItem(popup.List->topLevelItem(0));
    popup.ListDblClick();
    EXPECT_TRUE(par.ResultOK());
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_EQ(ListEvents.Items[0].Message, QStringLiteral("Уставка температуры (пред.:15,0)"));
    EXPECT_EQ(ListEvents.Items[0].Value, QStringLiteral("22,5°C"));

    // 22,5 degrees at scale 10: word 225 in the PLC, then back in the image by the next poll and in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.command(QStringLiteral("get 1 300")) == QStringLiteral("value 225"); }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWord(0, 300) == 225; }, kWait));
    popup.tickTimer();
    EXPECT_EQ(popup.List->topLevelItem(0)->text(1), QStringLiteral("22,5°C"));
    EXPECT_EQ(ListComand.Count, 0);

    // A command bit through the flag editor, the same way.
    TChenRec start = scada::test::channel("Команда", 301, 4);
    start.Description = QStringLiteral("Пуск насоса");
    const TChenRec commands[] = {start};
    popup.OpenList(QStringLiteral("Насосы"), commands, TListTegForm::CaptionOrder::OverwriteSuffix);
    ModalRunnerScope flagRunner([&](QDialog &d) {
        EXPECT_EQ(&d, &flag);
        flag.SpBut_ONClick();
        flag.BitBtnOKClick();
        return d.result();
    });
    popup.List->setCurrentItem(popup.List->topLevelItem(0));
    popup.SpBut_SetClick();
    EXPECT_TRUE(flag.ResultOK());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.command(QStringLiteral("get 1 301")) == QStringLiteral("value 16"); }, kWait));
    EXPECT_EQ(ListEvents.Items[1].Code, 52);
}

TEST_F(CommandRoad, SetpointFromTheSetpointListReachesThePlc)
{
    ASSERT_NO_FATAL_FAILURE(startExchange());
    const TChenRec list[] = {setpoint()};
    TListTeg_PT_Form popup;
    popup.attachEditors(&editors);
    RussianLocale ru;
    // Setpoints in temperatures: the indicator switches on the first tick, before the list is opened.
    SetpointViewMode = 2;
    popup.tickTimer();
    EXPECT_EQ(popup.indicator().Label, QStringLiteral("T"));
    popup.OpenListAt(QRect(100, 100, 300, 200), QStringLiteral("Уставки"), list,
                     TagListWindow::CaptionOrder::KeepEmptySuffix);
    ASSERT_EQ(popup.List->topLevelItemCount(), 1);
    EXPECT_EQ(popup.List->topLevelItem(0)->text(1), QStringLiteral("15,0°C"));
    ModalRunnerScope runner = typeSetpoint(par);
    popup.List->setCurrentItem(popup.List->topLevelItem(0));
    popup.ListDblClick();
    EXPECT_TRUE(par.ResultOK());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.command(QStringLiteral("get 1 300")) == QStringLiteral("value 225"); }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWord(0, 300) == 225; }, kWait));
    popup.tickTimer();
    EXPECT_EQ(popup.List->topLevelItem(0)->text(1), QStringLiteral("22,5°C"));
}
