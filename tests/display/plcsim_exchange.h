#pragma once
// plcsim on UDP as slaves 1 and 2, the link up, the engine polling with the site's RTU script in turbo and the
// pump running: the road a command takes to the PLC in the editor tests.
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/LinkPump.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"
#include "tools/plcsim_process.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace scada::test {

class PlcSimExchange {
public:
    static constexpr int kWait = scada::test::kHangMs; // generous: the machine may be busy with other tests

    ~PlcSimExchange() { stop(); }

    // Slave 1's `word` set to `value` first; returns once the image holds it.
    void start(int word, int value)
    {
        ASSERT_TRUE(sim.start({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                               QStringLiteral("1,2")}))
            << sim.error().toStdString();
        ASSERT_EQ(sim.command(QStringLiteral("set 1 %1 %2").arg(word).arg(value)), QStringLiteral("ok"));
        channel.SetHostAddr(sim.udp, 127, 0, 0, 1, 0);
        channel.SetTypeConnect(int(LinkType::Udp));
        channel.ConnectChannel();
        ASSERT_TRUE(pump.linkUp());
        QString msg;
        ASSERT_TRUE(engine.loadScriptFile(sourcePath(QStringLiteral("resources/protocols/ModbusRTU_UDP.prt")), msg))
            << msg.toStdString();
        engine.setKMult(50);
        engine.setCycleMode(true);
        engine.reset();
        engine.start();
        engine.setTurbo(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            engine.tickStep();
            engine.tickTimeOut();
            if (++ticks % (LinkPump::kPumpMs / ProtocolEngine::kTickMs) == 0)
                pump.tickPump();
        });
        timer.start(ProtocolEngine::kTickMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWord(0, word) == value; }, kWait));
    }
    void stop()
    {
        timer.stop();
        channel.DisConnectAll();
    }

    PlcSimProcess sim;
    ProtocolEngine engine;
    ConnectCore channel;
    LinkPump pump{engine, channel};

private:
    QTimer timer;
    int ticks = 0;
};

} // namespace scada::test
