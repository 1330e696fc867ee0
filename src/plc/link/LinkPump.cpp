#include "plc/link/LinkPump.h"

#include "platform/Diagnostics.h"
#include "plc/engine/FrameText.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/ExchangeTrace.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

namespace scada {

namespace {
// Link types that reconnect by themselves: line modem, GSM modem, UDP, TCP.
bool reconnects(int type) { return type >= int(LinkType::LineModem) && type <= int(LinkType::Tcp); }

// Turns the flag back on however the handler ends.
struct TimerGuard {
    bool &on;
    explicit TimerGuard(bool &f) : on(f) { on = false; }
    ~TimerGuard() { on = true; }
};
} // namespace

LinkPump::LinkPump(ProtocolEngine &engine, ConnectCore &channel, ExchangeTrace *trace)
    : engine_(engine), channel_(channel), trace_(trace)
{
    ProtocolEngineHooks hooks = engine_.hooks();
    hooks.sendFrame = [this](const QByteArray &frame, bool ascii) { sendFrame(frame, ascii); };
    hooks.trace = [this](const char *kind, const QByteArray &line) {
        if (ExchangeTrace *t = trace_ ? trace_ : CurrentTrace())
            t->add(kind, line);
    };
    // Received text goes to the engine the moment it arrives; the pump's tick only picks up what waited while the
    // link was down.
    channel_.setHooks({.received = [this] { handOver(); }, .trace = hooks.trace});
    hooks.pollReceived = [this] {
        channel_.pollReceived();
        handOver();
    };
    engine_.setHooks(std::move(hooks));
}

// The channel may outlive the pump, and its hooks call into the pump; the engine's hooks are the engine owner's to
// reset.
LinkPump::~LinkPump() { channel_.setHooks({}); }

void LinkPump::handOver()
{
    if (channel_.rxData().isEmpty() || !linkUp())
        return;
    engine_.appendReceived(channel_.takeRxData());
    ++counters_.rxHandedOver;
}

bool LinkPump::linkUp() const { return channel_.linkUp(); }

bool LinkPump::Add_ComandList(const QByteArray &line) { return engine_.Add_ComandList(line); }

void LinkPump::sendFrame(const QByteArray &frame, bool asciiMode)
{
    SetLastProc("EditTXChange");
    // A frame written while the link is down is neither sent nor kept: the reply check runs into its time-out.
    if (!linkUp()) {
        ++counters_.framesNotSent;
        engine_.frameNotSent();
        return;
    }
    channel_.setTextMode(asciiMode);
    // The engine has judged what arrived before this request; a piece of a line left over is no part of its reply.
    channel_.discardReceived();
    channel_.SendData(asciiMode ? frame : FrameToBytes(frame));
    ++counters_.framesSent;
}

void LinkPump::tickPump()
{
    TimerGuard guard(netTimerOn_);
    SetCurrent("PLC_Form", "NetTimerTimer");
    channel_.setTextMode(engine_.asciiMode());
    const ExchangeTrace *t = trace_ ? trace_ : CurrentTrace();
    engine_.setTraceEnabled(t && t->recording());
    handOver();
    if (ListComand.Count > 0)
        moveListComand();
}

// Lines go over in order; once the engine's queue is full the rest stay in ListComand, still in order, for the
// next tick. Nothing is dropped.
void LinkPump::moveListComand()
{
    const int count = std::clamp<int>(ListComand.Count, 0, int(ListComand.Items.size()));
    int taken = 0;
    while (taken < count) {
        const QByteArray &line = ListComand.Items[size_t(taken)];
        if (!line.isEmpty()) {
            if (!engine_.Add_ComandList(line))
                break;
            ++counters_.linesQueued;
        }
        ++taken;
    }
    if (taken == count) {
        ClrListComand();
        return;
    }
    for (int i = taken; i < count; ++i)
        ListComand.Items[size_t(i - taken)] = ListComand.Items[size_t(i)];
    ListComand.Count = count - taken;
    ListComand.Index = ListComand.Count - 1;
}

void LinkPump::tickReconnect()
{
    if (!reconnectOn_)
        return;
    SetCurrent("PLC_Form", "TimerSetConnect");
    if (NetEnabled && !linkUp() && reconnects(PlcTypeConnect))
        channel_.ConnectChannel();
}

void LinkPump::toggleConnection()
{
    if (!linkUp()) {
        channel_.ConnectChannel();
        return;
    }
    channel_.DisConnectAll();
    const QString text = QStringLiteral("Соединение отключено оператором");
    AddListAction(27, QStringLiteral("Связь"), text, QString());
    if (message_)
        message_(text);
    reconnectOn_ = false;
}

} // namespace scada
