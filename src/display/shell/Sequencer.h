#pragma once
// The start-up and shutdown sequencers of the main window: one numbered step per timer tick, so that the windows
// stay responsive and the operator sees each step in the start bar. GUI-free: every other window is reached through
// the interface it implements (SequencerParts), handed over once by the program entry; a part not (yet) there is
// skipped, as its window would be absent.
#include <QString>
#include <cstdint>

namespace scada {

class ExchangeControl;
class MainTrends;
class ModbusControl;
class MonitorControl;
class PlcWindowControl;

// The main window as its sequencers drive it (TMonitor).
class ShellView {
public:
    virtual ~ShellView() = default;
    enum Key { Key_Tegs, Key_PLC, Key_Doc, SpBut_Dop };
    virtual void showStartPanel(bool on) = 0; // Panel_Start
    virtual void showRunPanel(bool on) = 0;   // Panel_Run
    virtual void showKeyPanel(bool on) = 0;   // Panel_Key
    virtual void showPages(bool on) = 0;      // PageControl
    virtual void enableKey(Key key) = 0;
    virtual void setRefresh(bool on) = 0;     // TimerSyn: the refresh cycle
    virtual void shrinkToStartBar() = 0;      // only the start bar remains
    virtual void closeMainWindow() = 0;       // the application ends
};

// Everything the sequencers act on besides their own state.
struct SequencerParts {
    ShellView *main = nullptr;
    PlcWindowControl *plc = nullptr;      // the PLC manager's window
    ExchangeControl *exchange = nullptr;  // the exchange behind it, with the link
    MonitorControl *monitor = nullptr;    // the real-time monitor
    MainTrends *trends = nullptr;         // the main window's trends
    ModbusControl *modbus = nullptr;      // the Modbus TCP server's window
};

class Sequencer {
public:
    static constexpr int kLastStartStep = 70;
    static constexpr int kLastCloseStep = 20;
    static constexpr int kFirstIntervalMs = 25;
    static constexpr int kStartIntervalMs = 50;   // from step 1
    static constexpr int kLateIntervalMs = 200;   // from step 59
    static constexpr int kCloseIntervalMs = 25;
    // How long the shutdown waits for a modem's hang-up before the port closes: the hang-up's two pauses and some.
    static constexpr int kHangUpWaitMs = 6000;


    // What the main window shows of the sequencers: the start bar's texts and progress, and their two timers.
    struct View {
        int StartStep = 0;
        int CloseStep = 0;
        bool LinkAtStart = false;  // the link was up when the engine started
        bool CloseAllowed = false; // the main window may close: the program ends with it
        bool startTimerOn = false; // TimerStart
        int startInterval = kFirstIntervalMs;
        bool closeTimerOn = false; // TimerClose
        int progressMax = kLastStartStep;
        int progressPos = 0;
        QString St_Process = QStringLiteral("Загрузка исполняемых файлов");
        QString StTextPanel = QStringLiteral("Инициализация :");
        QString St_Nom = QStringLiteral("0");

        bool operator==(const View &) const = default;
    };

    explicit Sequencer(SequencerParts p = {}) : parts_(p) {}

    const View &view() const { return view_; }
    const SequencerParts &parts() const { return parts_; }
    // The parts made after the main window, each as it is handed over (nullptr: none, its steps are skipped).
    void attachPlc(PlcWindowControl *plc, ExchangeControl *exchange)
    {
        parts_.plc = plc;
        parts_.exchange = exchange;
    }
    void attachMonitor(MonitorControl *monitor) { parts_.monitor = monitor; }
    void attachModbus(ModbusControl *modbus) { parts_.modbus = modbus; }

    // The start-up's timer runs from its first step.
    void beginStartUp() { view_.startTimerOn = true; }
    // TimerStartTimer / TimerCloseTimer: run the current step, then advance.
    void tickStart();
    void tickClose();
    // The shutdown's next tick runs `step` (a test runs one step of it alone).
    void skipShutdownTo(int step) { view_.CloseStep = step; }

    // Key_ExitClick: asks and, on Yes, starts the shutdown; in service mode starts it without the question (nothing
    // when it already runs).
    void exitRequest();
    // A stop asked from outside (a termination signal): the shutdown without the question, also in service mode;
    // nothing when the shutdown already runs.
    void stopRequest();

private:
    // The steps of both sequencers, one row per step that acts, and their actions (Sequencer.cpp).
    struct Steps;
    void startShutdown();

    SequencerParts parts_;
    View view_;
    // Set by a step that stops the start-up or the shutdown where it is: the tick does not advance.
    bool holdStep_ = false;
    // The end of the shutdown's wait for a hang-up; -1 until the wait begins.
    int64_t hangUpDeadlineMs_ = -1;

    bool serverActive_ = false;
    // The placement file was read (start-up step 36): only then may the shutdown write the placements back, or a
    // stop during the start-up would put the windows' first placement over the one the operator left.
    bool placementLoaded_ = false;
};

} // namespace scada
