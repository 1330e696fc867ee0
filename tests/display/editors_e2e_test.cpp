// The road of one command: a setpoint (and a command bit) chosen in the tag list and changed in the setpoint editor goes through the
// command list, the link pump and the protocol engine over a real UDP link to plcsim, which holds the new word.
#include "platform/ModalRunner.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/taglist/ListTegForm.h"
#include "display/taglist/ListTeg_PT_Form.h"
#include "editors_support.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/LinkPump.h"
#include "tools/plcsim_process.h"

#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace scada;
using namespace scada::test;

namespace {

constexpr int kWait = 15000; // generous: the machine may be busy with other tests

class CommandRoad : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        PLCNet[0].Enabled = true;
        PLCNet[0].NetAddr = 1;
        PLCNet[0].Node = 1; // Modbus slave 1
    }
    void TearDown() override
    {
        timer.stop();
        channel.DisConnectAll();
        MovFlag_Form = nullptr;
        MovPar_Form = nullptr;
        EditorFixture::TearDown();
    }

    // plcsim on UDP with the setpoint word 300 at 15,0 degrees, the link up, the engine polling and the pump
    // running; returns once the image holds the polled word.
    void startExchange()
    {
        ASSERT_TRUE(sim.start({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                               QStringLiteral("1,2")}))
            << sim.error().toStdString();
        ASSERT_EQ(sim.command(QStringLiteral("set 1 300 150")), QStringLiteral("ok")); // 15,0 degrees

        channel.SetHostAddr(sim.udp, 127, 0, 0, 1, 0);
        channel.SetTypeConnect(int(LinkType::Udp));
        channel.ConnectChannel();
        ASSERT_TRUE(pump.linkUp());
        QString msg;
        ASSERT_TRUE(engine.loadScriptFile(sourcePath(QStringLiteral("resources/protocols/ModbusRTU_UDP.prt")), msg))
            << msg.toStdString();
        engine.IntDelayChange(50);
        engine.CheckBoxCikleClick(true);
        engine.BitBtnResetClick();
        engine.BitBtnStepClick();
        engine.CheckBoxTurboClick(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            engine.tickStep();
            engine.tickTimeOut();
            if (++ticks % (LinkPump::kPumpMs / ProtocolEngine::kTickMs) == 0)
                pump.tickPump();
        });
        timer.start(ProtocolEngine::kTickMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWord(0, 300) == 150; }, kWait));
    }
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

    PlcSimProcess sim;
    ProtocolEngine engine;
    ConnectCore channel;
    LinkPump pump{engine, channel};
    QTimer timer;
    int ticks = 0;
};

} // namespace

TEST_F(CommandRoad, SetpointFromTheTagListReachesThePlc)
{
    ASSERT_NO_FATAL_FAILURE(startExchange());
    // The plant item's list shows the polled value.
    const TChenRec list[] = {setpoint()};

    TListTegForm popup;
    TMovFlag_Form flag;
    TMovPar_Form par;
    MovFlag_Form = &flag;
    MovPar_Form = &par;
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
    TMovPar_Form par;
    MovPar_Form = &par;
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
