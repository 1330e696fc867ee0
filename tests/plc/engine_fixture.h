#pragma once
// A protocol engine on a fake clock, with a script written as label/operand rows and the frames it sends kept.
#include "plc/engine/ProtocolEngine.h"
#include "plc/engine_probe.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace scada::test {

// A monotonic clock that moves on by a fixed step at every reading (a tick that costs time).
class SteppingClock final : public scada::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0)); }
    int64_t monotonicNs() const override
    {
        mono_ += stepNs;
        return mono_;
    }
    int64_t stepNs = 0;

private:
    mutable int64_t mono_ = 1'000'000'000;
};

class EngineFixture : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ProtocolEngineHooks hooks;
        hooks.sendFrame = [this](const QByteArray &f, bool ascii) { sent.push_back({f, ascii}); };
        hooks.trace = [this](const char *kind, const QByteArray &line) {
            traces.push_back(QByteArray(kind) + "|" + line);
        };
        engine.setHooks(std::move(hooks));
        engine.setTraceEnabled(true);
        PLCNetCount = 2;
        PLCNet[0].Enabled = true;
        PLCNet[1].Enabled = true;
    }

    void load(std::initializer_list<std::pair<const char *, const char *>> rows)
    {
        QByteArray text;
        for (const auto &[label, operand] : rows)
            text += QByteArray(label) + "=" + operand + "\r\n";
        engine.setScript(ProtocolScript::fromText(text));
    }

    // Cycle mode on, reset to row 1 and started, as the PLC manager starts a loaded script.
    void startCycle(bool turbo = false)
    {
        engine.setCycleMode(true);
        engine.reset();
        engine.start();
        if (turbo)
            engine.setTurbo(true);
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.tickStep();
    }

    // Steps until the engine stands on the row of `label` (at most `limit` ticks); false if it never does.
    bool runTo(const char *label, int limit = 200)
    {
        for (int i = 0; i < limit; ++i) {
            if (engine.view().EditLabel == label)
                return true;
            engine.tickStep();
        }
        return engine.view().EditLabel == label;
    }

    bool traced(const QByteArray &line) const
    {
        for (const auto &t : traces)
            if (t == line)
                return true;
        return false;
    }

    FakeClock clock;
    ClockScope clockScope{clock};
    ProtocolEngine engine;
    std::vector<std::pair<QByteArray, bool>> sent;
    std::vector<QByteArray> traces;
};

} // namespace scada::test
