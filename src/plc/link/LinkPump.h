#pragma once
// Between the protocol engine and the link channel: the send path from the engine's frames to the channel, the
// link pump that moves received text into the engine and queued command lines from ListComand into the engine's
// queue, the automatic reconnection and the connect button. GUI-free; the PLC manager's timers call the ticks.
// Everything here runs on the GUI thread; other threads hand their lines over to it first.
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

namespace scada {

class ProtocolEngine;
class ConnectCore;
class ExchangeTrace;

class LinkPump {
public:
    static constexpr int kPumpMs = 50;         // NetTimer
    static constexpr int kReconnectMs = 10000; // channel 5 of the protocol timer

    // Installs the engine's sendFrame and trace hooks. `trace` may be nullptr (then the process-wide one is used).
    LinkPump(ProtocolEngine &engine, ConnectCore &channel, ExchangeTrace *trace = nullptr);
    ~LinkPump();
    LinkPump(const LinkPump &) = delete;
    LinkPump &operator=(const LinkPump &) = delete;

    // NetTimerTimer: received text that waited into the engine, ListComand into the engine's queue. Received text
    // is handed over as it arrives too, and before each request leaves and each time-out runs out.
    void tickPump();
    // TimerSetConnect: reconnects a dropped modem, UDP or TCP link; never the plain serial port.
    void tickReconnect();

    // The link is up while the channel can carry frames (LinkState::Up).
    bool linkUp() const;
    // Queues a line into the engine's command queue (at most 50 lines); false when full.
    bool Add_ComandList(const QByteArray &line);

    // Connects when the link is down; disconnects, logs and stops reconnection when it is up (the key
    // Button_Connect).
    void toggleConnection();
    // Switches reconnection on or off (a double click on the lamp Led_Tm_OnConn).
    void toggleReconnect() { reconnectOn_ = !reconnectOn_; }
    // Automatic reconnection (channel 5 of the protocol timer).
    bool TimerSetConnectOn() const { return reconnectOn_; }
    void setTimerSetConnect(bool on) { reconnectOn_ = on; }
    // NetTimer: off while tickPump runs.
    bool NetTimerOn() const { return netTimerOn_; }

    // Where a line for the PLC manager's message pane MemoMessage goes (may be empty).
    void setMessageHook(std::function<void(const QString &line)> message) { message_ = std::move(message); }

    // Counters for the status display and the tests.
    struct Counters {
        uint64_t framesSent = 0, framesNotSent = 0, rxHandedOver = 0, linesQueued = 0;
    };
    const Counters &counters() const { return counters_; }

private:
    void sendFrame(const QByteArray &frame, bool asciiMode);
    void handOver(); // RxData into the engine, while the link is up
    void moveListComand();

    ProtocolEngine &engine_;
    ConnectCore &channel_;
    ExchangeTrace *trace_;
    std::function<void(const QString &line)> message_;
    bool netTimerOn_ = true;
    bool reconnectOn_ = false;
    Counters counters_;
};

} // namespace scada
