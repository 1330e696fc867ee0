#pragma once
// The Hayes modem on the link's serial port (link types "Line Modem" and "GSM Modem"): initialisation of a line
// or GSM modem, dialling, supervision of a dial-up connection, answering a call, and the hang-up. Each machine
// writes commands to the port, reads the modem's answers (one line per indication tick, handed over by the
// channel while the modem is in command mode) and reports in the channel's log. GUI-free: tick100ms() runs every
// machine at its own period.
#include "plc/link/LinkTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace scada {

// What the modem machines use of the link channel: its serial port, the selected link type, the dial number and
// the traffic log. The channel implements it; the machines see nothing else of it.
class ModemPort {
public:
    virtual ~ModemPort() = default;
    virtual bool portOpen() const = 0;
    virtual bool openPort() = 0;
    virtual void closePort() = 0;
    virtual void writePort(const QByteArray &bytes) = 0;
    // Drops what the port and the line splitter hold unread.
    virtual void clearInput() = 0;
    virtual QString portName() const = 0;
    virtual int typeIndex() const = 0;        // the selected entry of the link type list (LinkType), -1 for none
    virtual QString typeText() const = 0;     // its caption
    virtual QString dialNumber() const = 0;   // the selected entry of ComboBoxCALL
    virtual void log(const QString &line) = 0;
    virtual void appendToLastLog(const QString &text) = 0;
    virtual void clearLog() = 0;
};

// Steps of the line-modem initialisation; the values are the step numbers shown in Out_Proc (1 does not occur).
enum class LineInitPhase : int {
    Start = 0,
    AwaitPort = 2,
    EchoOff = 3,        // "ATE0"
    Reset = 4,          // "ATZ"
    ResetAnswer = 5,
    Identify = 6,       // "ATI1"
    LineTest = 7,       // "ATDP 9;"
    LineTestWait = 8,
    LineTestAnswer = 9,
};
// Steps of the GSM-modem initialisation, shown in Out_Step.
enum class GsmInitPhase : int {
    Start = 0,
    AwaitPort = 2,
    Reset = 3,          // "ATZ"
    EchoOff = 4,        // "ATE0"
    Answer = 5,
    EchoOffAgain = 6,
    Ready = 7,
};
enum class RingPhase : int { AwaitRing = 0, Answered = 1 };
// The timed hang-up: "+++" after a pause of silence, then "ATH" after another.
enum class HangupStage { None, AwaitEscape, AwaitHangup };

// What the modem machines show, taken whole; the channel's view carries it to the window's lamps and counters.
struct ModemView {
    // The machines' timers in the window: on while the machine runs.
    bool TimerLineInicial = false, TimerGSMInicial = false, TimerCALL = false, TimerConnect = false,
         TimerRING = false;
    bool iLedRoundControl = false; // either initialisation runs
    // The line modem's initialisation ended with the line checked: the answer machine may start.
    bool ModemReady = false;
    bool CallPending = false;    // a dial waits for the modem's initialisation
    bool ModemConnected = false; // a data connection stands
    bool ModemError = false;     // Led_ModemError
    bool Label_LineIniOK = false, Label_GSMIniOK = false;
    bool Led_Modem = false;      // the selected modem's initialisation succeeded
    int Out_Proc = 0, Out_Step = 0; // the running machine's counters

    bool operator==(const ModemView &) const = default;
};

class ModemCore {
public:
    static constexpr int kBaseTickMs = 100;      // TimerConnect's period; the others are multiples of it
    static constexpr int kInitTickMs = 500;      // TimerLineInicial, TimerGSMInicial
    static constexpr int kCallTickMs = 500;      // TimerCALL
    static constexpr int kRingTickMs = 1000;     // TimerRING
    static constexpr int kHangupPauseMs = 2000;  // before "+++" and before "ATH"
    static constexpr int kDialLimitTicks = 120;  // one minute of dialling
    static constexpr int kRingTries = 30;        // seconds to wait for CONNECT after ATA
    // Ticks of the dial machine that act: open the port, "AT", the dial command once "AT" was answered OK.
    static constexpr int kDialOpenTick = 0;
    static constexpr int kDialAtTick = 2;
    static constexpr int kDialNumberTick = 6;

    explicit ModemCore(ModemPort &port);

    // --- Operator actions -----------------------------------------------------------------------------------
    void initialise();                    // Bt_Inicial: stops every machine, then initialises
    void ComPortIni();                    // starts the initialisation for the selected modem kind
    // ButtonCOLL: dials the selected number. Refused with a log line while connected or dialling, and when the
    // number is empty; a dial asked for during a hang-up waits for it to finish.
    void COLL();
    void ModATH();                        // ButtonAbort: hangs up ("+++", pause, "ATH")
    void toggleWaitForCall();             // iLedRoundRING: starts or stops waiting for a call
    void sendCommand(const QString &line); // Button_Send: a command line of Edit_Data

    // --- Input ----------------------------------------------------------------------------------------------
    // A line the modem said (the channel hands over one per indication tick while the modem is in command mode,
    // and the result codes that end a data connection). It replaces the last one, as the machines expect.
    void hear(const QByteArray &line) { answer_ = line; }
    const QByteArray &input() const { return answer_; }
    // The log line of a result code by which the modem ends a data connection ("NO CARRIER", "ERROR", "BUSY");
    // empty for any other line.
    static QString connectionEnd(const QByteArray &line);
    // "NO CARRIER" came in the data stream: from here on nothing may be sent; the supervision hangs up.
    void carrierDropped();

    // --- Ticks ----------------------------------------------------------------------------------------------
    // Every kBaseTickMs: runs each machine that is on when its period is due, and the hang-up.
    void tick100ms();
    void tickLineInit();
    void tickGsmInit();
    void tickCall();
    void tickConnect();
    void tickRing();
    void tickHangup();

    // --- What the channel window shows, and queries of the link ------------------------------------------------
    ModemView view() const;
    HangupStage hangupStage() const { return hangup_; }
    bool modemInitialised() const;
    // A data connection counts as the link being up until the carrier drops or a hang-up starts.
    bool dataConnection() const { return ModemConnected_ && hangup_ == HangupStage::None && !carrierLost_; }
    // A dial, a dial waiting for the modem's initialisation or for a hang-up, or an answered call not yet
    // connected.
    bool callUnderWay() const;
    bool hangingUp() const { return hangup_ != HangupStage::None; }
    // Some machine is running or a connection stands: a connect request must not start another dial.
    bool busy() const;
    // Stops every machine and hangs up, then closes the port once "ATH" has gone out.
    void hangUpAndClose();
    // The channel closed the port: no connection survives it.
    void portClosed();

private:
    // Which initialisation runs (the window's timers TimerLineInicial and TimerGSMInicial, never both on).
    enum class Init { Off, LineModem, GsmModem };
    // What waits for the hang-up to finish.
    enum class AfterHangup { Nothing, Dial, Answer };

    bool gsmSelected() const;
    QByteArray answer();        // the last line trimmed and upper-cased (written back)
    QByteArray answer7();       // its first 7 characters
    void write(const QByteArray &command) { port_.writePort(command); }
    void log(const QString &line) { port_.log(line); }
    void failInit(bool noAnswer);
    void lineReady();
    void startDialAfterInit();
    void startDial();
    void startAnswer();
    void stopDial(const QString &message);
    void runAfterHangup();
    void lineInitAnswer();
    void lineTestAnswer();
    void gsmInitAnswer(const QByteArray &a);
    void ringAnswered();

    ModemPort &port_;
    Init init_ = Init::Off;
    // The other machines' timers: a call may be awaited while a dial runs.
    bool TimerCALL_ = false, TimerConnect_ = false, TimerRING_ = false;
    LineInitPhase LineInitStep_ = LineInitPhase::Start;
    GsmInitPhase GsmInitStep_ = GsmInitPhase::Start;
    RingPhase RingStep_ = RingPhase::AwaitRing;
    int DialStep_ = 0;   // half-seconds since the dial machine started
    int ModemTries_ = 0; // wait ticks or attempts of the current step, shared by the machines
    bool ModemReady_ = false, CallPending_ = false, ModemConnected_ = false, ModemError_ = false;
    bool Label_LineIniOK_ = false, Label_GSMIniOK_ = false;
    int Out_Proc_ = 0, Out_Step_ = 0;
    QByteArray answer_;
    QString dialNumber_; // the number of the dial under way, taken when it was asked for
    HangupStage hangup_ = HangupStage::None;
    AfterHangup afterHangup_ = AfterHangup::Nothing;
    bool carrierLost_ = false;
    int64_t hangupDueMs_ = 0;
    bool closeAfterHangup_ = false;
    int baseTicks_ = 0;
};

} // namespace scada
