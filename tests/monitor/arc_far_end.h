#pragma once
// The remote archive route without sockets: a real protocol engine on the example remote station's script
// (site/examples/remote-archive), whose frames a far end answers with the interpreter, as the other workstation's
// command server does. A case may change any answer on its way back (`reply`).
#include "support/TestSupport.h"

#include "platform/Clock.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/server/Translator.h"
#include "tags/StationTable.h"

#include <deque>
#include <functional>
#include <optional>

namespace scada::test {

class ArcFarEnd {
public:
    ArcFarEnd(ProtocolEngine &engine, Translator &translator) : engine_(engine), translator_(translator)
    {
        engine_.setScript(ProtocolScript::fromText(
            readFile(sourcePath(QStringLiteral("site/examples/remote-archive/System/Project/REMOTE.PRT")))));
        ProtocolEngineHooks hooks = engine_.hooks();
        hooks.sendFrame = [this](const QByteArray &frame, bool ascii) {
            EXPECT_TRUE(ascii) << "the remote script speaks text";
            EXPECT_TRUE(frame.endsWith("\r\n"));
            lines_.push_back(frame.chopped(2));
        };
        engine_.setHooks(std::move(hooks));
        engine_.applyModes(false, true, true, 50);
        engine_.startCycleTurbo();
        PLCNet[0].Enabled = true;
    }

    // Answers to archive requests pass through here; the others (the script's DUMPRD polls) go back as they are.
    std::function<QByteArray(const QByteArray &answer)> reply = [](const QByteArray &a) { return a; };

    // 100 ms of the engine in 10 ms ticks: each line sent is answered one tick later, as the TCP channel hands
    // answers over (whole lines, trimmed).
    void run100ms(FakeClock &clock)
    {
        for (int i = 0; i < 10; ++i) {
            engine_.tickStep();
            engine_.tickTimeOut();
            clock.advanceMs(10);
            serve();
        }
    }

private:
    void serve()
    {
        if (due_) {
            engine_.appendReceived(*due_);
            due_.reset();
        }
        if (lines_.empty())
            return;
        const QByteArray line = lines_.front();
        lines_.pop_front();
        TranslatorCaller caller;
        caller.kind = TranslatorCaller::Kind::Socket;
        const QByteArray answer = translator_.translate(line, caller);
        due_ = line.toUpper().contains("DUMPRD") ? answer : reply(answer);
    }

    ProtocolEngine &engine_;
    Translator &translator_;
    std::deque<QByteArray> lines_;
    std::optional<QByteArray> due_;
};

} // namespace scada::test
