#pragma once
// The protocol engine: a token-at-a-time interpreter of the labelled protocol script. It builds request frames and
// reply masks, checks the received text, moves received words into the station images and runs queued write
// procedures. GUI-free: the PLC manager window shows view() and state(), its controls call the named
// operations below, and its timers call the tick methods; the link side hands frames out through the hooks and
// received text in through appendReceived().
//
// Script text, frames, received text and trace lines are Windows-1251 bytes.
#include "plc/engine/ProtocolScript.h"
#include "plc/engine/ReplyMatcher.h"
#include "tags/StationTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace scada {

class Clock;

inline constexpr int kProtocolCallParams = 11;   // CallParams[0..10]
inline constexpr int kProtocolRxBufValues = 1000; // RxBuf[1..1000]

// Where a request line handed to the command interpreter comes from. Text received over the PLC link is outside
// input and never speaks for the program's own reserved client.
enum class RequestOrigin { PlcLink, Internal };

// What became of a line offered to the engine's command queue from outside the program.
enum class QueueOffer {
    Queued,
    Full,    // the queue holds kQueueMax lines
    NotCall, // not a CALL or CALLST line
    NoLabel, // the loaded script has no such label
    Params,  // the parameters the procedure reads are not given
    NoEnd,   // not ended by ";", or text after it
};

// What the engine needs from the windows and servers around it. Every hook may stay empty.
struct ProtocolEngineHooks {
    // A trace line of kind "TX", "RX", "StX", "Com" or "Err"; called only while the engine's trace is enabled.
    std::function<void(const char *kind, const QByteArray &line)> trace;
    // A finished frame to send (the change of EditTX). asciiMode: sent as text, else as bytes from hex pairs.
    std::function<void(const QByteArray &frame, bool asciiMode)> sendFrame;
    // A request line for the command interpreter; its answer is not used.
    std::function<void(const QByteArray &line, RequestOrigin origin)> interpret;
    // The received text copied into the PLC manager's reply field (RXTOBUFFER).
    std::function<void(const QByteArray &reply)> transReply;
    // A line added to the engine's message pane MemoErr.
    std::function<void(const QString &line)> memoErr;
    // Hands over, through appendReceived(), what has arrived on the link and not been read yet: called before a
    // request leaves and before a time-out runs out, so that text that came first is judged first.
    std::function<void()> pollReceived;
};

// What the PLC manager window shows of the engine, under the names of its fields there, taken whole: the window
// writes the parts that changed. The engine keeps it up to date through its operations and ticks.
struct ProtocolView {
    int Row = 1; // List_Protocol.Row
    QByteArray EditLabel;
    QByteArray EditStLine = "NOP;";
    QByteArray EditGoTo;
    int IntOutTimeOut = 0;
    QByteArray StepST;
    int IntStep = 0;
    QByteArray EditTX, EditRX, EditMaskRX, EditStrCRC, EditCRC;
    int iIntegerRXCount = 0;
    bool LedRX_Err = false;
    QByteArray EditErr;
    QStringList MemoErr;
    QByteArray TransReply;
    QByteArray EditListComand = "Call TransBuffer ArcF_PLC ;";

    bool CheckBoxStep = false;
    bool CheckBoxCikle = false;
    bool CheckBoxTurbo = false;
    bool CheckBoxStepEnabled = true;
    bool CheckBoxCikleEnabled = true;
    bool CheckBoxASCII = false;
    bool CheckMemoErr = false;
    int IntDelay = 1;         // KMULT
    int SpEdit_TimeOut = 600; // link time-out of the supervision, ms

    int IntOutNormRead = 0, IntOutErrRead = 0, IntOutWhiteTime = 0;
    int IntOutSpeedRX = 0, IntOutSpeedTX = 0;
    std::array<int, 4> PhaseTime{}; // PhaseTime1 … PhaseTime4, shown as T1 … T4
    QByteArray EditTest_; // the frame as it is being built: ProtFrame, copied in by view()

    bool operator==(const ProtocolView &) const = default;
};

// The engine's own variables, under their names in the script language's documentation.
struct ProtocolState {
    bool StepOn = false;    // channel 1: the engine tick
    bool TimeOutOn = false; // channel 3: the reply time-out

    QByteArray ProtLine;
    int ProtPos = 0;
    QByteArray ProtToken;
    QByteArray ProtWord;
    QByteArray ProtOperator;
    QByteArray ProtFrame;
    QByteArray ProtCrcText;
    QByteArray ProtError;
    QByteArray ProtHeader, ProtAddress;
    int ProtShift = 0;
    int CurPLC = 0;
    int IndCntr = -1;
    int ReturnRow = 1;
    std::array<QByteArray, kProtocolCallParams> CallParams;
    QByteArray CallString;
    std::array<uint16_t, 6> ProtRegs{};
    std::array<QByteArray, 6> ProtStrs;
    bool OperatorKnown = false;
    int KMultCount = 0;
    int TickLines = 0;
    uint64_t TokensRead = 0; // every token read since construction (speed display, tests)
    int StallCount = 0;
    QByteArray LastLabel;
    int WatchdogLimit = 10;
    int ReplyWaitTime = 0;
    int64_t StepElapsedNs = 0;

    // Reply check and counters.
    std::array<uint16_t, kProtocolRxBufValues + 1> RxBuf{};
    QByteArray LastMask;
    int TxFrameCount = 0, RxFrameCount = 0, SpeedTicks = 0;
    std::array<int, 4> PhaseTick{}; // PhaseTick1 … PhaseTick4
};

class ProtocolEngine {
public:
    static constexpr int kTickMs = 10;            // engine, time-out and speed ticks
    static constexpr int kMaxTickTokens = 50;     // tokens one tick reads at most
    static constexpr int64_t kTickBudgetNs = 3'000'000;
    static constexpr int kQueueMax = 50;          // lines of DListComandBox
    static constexpr int kRxCap = 10000;          // characters of received text kept
    static constexpr int kMemoMaxLines = 100;
    static constexpr int kRxBufValues = kProtocolRxBufValues;
    static constexpr int kCallParams = kProtocolCallParams;
    static constexpr int kMaskFieldsMax = 10000;  // MSK count cap: a longer mask cannot match the capped text
    // clock: nullptr uses scada::Clock::instance() at each reading.
    explicit ProtocolEngine(scada::Clock *clock = nullptr);
    ProtocolEngine(const ProtocolEngine &) = delete; // its reply matcher reports to it
    ProtocolEngine &operator=(const ProtocolEngine &) = delete;

    // What the engine hands out. Each party that wires one hook reads the others and hands them all back.
    const ProtocolEngineHooks &hooks() const { return hooks_; }
    void setHooks(ProtocolEngineHooks hooks) { hooks_ = std::move(hooks); }

    // --- What the window shows ------------------------------------------------------------------------------
    ProtocolView view() const;
    // Whether frames are sent as text (CheckBoxASCII).
    bool asciiMode() const { return c_.CheckBoxASCII; }
    const ProtocolState &state() const { return s_; }
    const ProtocolScript &script() const { return List_Protocol; }
    // The engine's command queue, oldest line first.
    const QList<QByteArray> &DListComandBox() const { return queue_; }
    bool running() const { return s_.StepOn; }
    // A request waits: its station is in its hold after a time-out, or the line in its quiet time.
    bool requestHeld() const { return hold_.held; }
    // Pieces of received text discarded as late replies, and as copies or frames nobody asked for.
    uint64_t lateRepliesDiscarded() const { return lateDiscarded_; }
    uint64_t strayTextDiscarded() const { return strayDiscarded_; }
    // The longest late delay a station has shown and not yet forgotten (ms; 0: none).
    int longestDelayMs(int station) const { return matcher_.lateMs(station); }

    // --- Script ---------------------------------------------------------------------------------------------
    // Replaces the table (the caller then resets and starts the engine).
    void setScript(ProtocolScript script);
    // ButtonLoadProtocolClick: loads the file when it exists; message is the text for the message pane.
    bool loadScriptFile(const QString &path, QString &message);

    // --- The operator's commands (the "Протокол" page's keys and switches) -------------------------------------
    // Channel 1 on: the engine steps from where it stands; the error pane and the last error are emptied.
    void start();
    // Channel 1 off.
    void stop() { s_.StepOn = false; }
    // Back to row 1 with the frame fields shown as ">"; a running time-out still expires at its tick.
    void reset();
    // Step mode: the engine stops after each reported token.
    void setStepMode(bool on) { c_.CheckBoxStep = on; }
    // Cycle mode: the engine runs on from row to row; without it one row runs per start.
    void setCycleMode(bool on) { c_.CheckBoxCikle = on; }
    // Turbo mode: several tokens a tick. On, it takes the step switch off and locks both switches; when cycle mode
    // was off it is switched on and the engine reset and started.
    void setTurbo(bool on);
    // Frames are sent as text (on) or as bytes from hexadecimal pairs.
    void setAsciiMode(bool on) { c_.CheckBoxASCII = on; }
    // Unknown operators and errors are written to the error pane MemoErr.
    void setRecordErrors(bool on) { c_.CheckMemoErr = on; }
    // KMULT: the tokens a turbo tick reads at most.
    void setKMult(int kmult) { c_.IntDelay = kmult; }
    // The link time-out of the station supervision, ms.
    void setLinkTimeOut(int ms) { c_.SpEdit_TimeOut = ms; }
    // The read counters back to 0.
    void resetCounters();
    // Empties the error pane MemoErr.
    void clearErrors() { c_.MemoErr.clear(); }
    // Shows row `row` of the script as the current label and line, outside turbo and cycle mode only; the parse
    // position is left as it is.
    void selectRow(int row);
    // Queues the text of EditListComand (a test line for the remote archive route); false when the queue is full.
    bool queueTestLine() { return Add_ComandList(c_.EditListComand); }
    // The row change: to the first row carrying `label`, or by `offset` rows from the current one.
    void NextComand(const QByteArray &label, int offset);

    // --- Named operations of the PLC manager and the sequencers --------------------------------------------
    // The [PROTOCOL] switches of the settings: step, cycle and turbo modes and KMULT. In cycle or turbo mode the
    // step switch is off and disabled.
    void applyModes(bool step, bool cycle, bool turbo, int kmult);
    // Cycle mode, reset to row 1, started, and turbo mode on (the start-up sequencer's start of the exchange).
    void startCycleTurbo();
    // Cycle and turbo mode off: the network link is switched off, so one row runs per start.
    void stopCycleTurbo();
    // The archive viewers empty the reply field (TransReply) before each remote request, so that an earlier
    // answer is never read as the answer to the next one.
    void ClearTransReply() { c_.TransReply.clear(); }
    // Trace lines are built only while a trace records them.
    void setTraceEnabled(bool on) { traceEnabled_ = on; }
    bool traceEnabled() const { return traceEnabled_; }

    // --- Ticks ----------------------------------------------------------------------------------------------
    void tickStep();     // TimerStep, channel 1, every 10 ms while running()
    void tickTimeOut();  // TimerTimeOut, channel 3, every 10 ms
    void tickSpeed();    // TimerMessSpeed, channel 4, every 10 ms
    void tickWatchdog(); // ReBootTimer, every second

    // --- Link side ------------------------------------------------------------------------------------------
    // Received text, handed over as it arrives: judged (ReplyMatcher), and when it is a candidate for the awaited
    // reply, appended to EditRX (kept to kRxCap characters) and checked at once if the engine waits on an RX line.
    void appendReceived(const QByteArray &text);
    // The link did not carry the last frame (it was down): no reply is awaited for it.
    void frameNotSent();
    // Queues a script line; false when the queue already holds kQueueMax lines. ListComand.QueueLen follows.
    bool Add_ComandList(const QByteArray &line);
    // Whether a line may run from the queue: its first token is CALL or CALLST.
    static bool IsQueueLine(const QByteArray &line);
    // A line offered from outside the program is queued only when it is a CALL or CALLST of a label of the
    // loaded script that gives the parameters its procedure reads (the rows from the label to its first RET),
    // ended by ";" with nothing after it. checkQueueLine() says Queued for such a line without queueing it.
    QueueOffer checkQueueLine(const QByteArray &line) const;
    QueueOffer offerComandLine(const QByteArray &line);
    // Sets EditTX as its change event would: a frame other than "" and ">" goes to the sendFrame hook, then
    // EditTX is emptied.
    void setEditTX(const QByteArray &text);

    // Checksum and macro routines of the frame builder, public for the tests and tools.
    QByteArray OperandMacros(const QByteArray &token) const;
    // The call parameter an upper-cased operand token reads: its index, kCallStringParam for the CALLST text,
    // -1 for none.
    static constexpr int kCallStringParam = -2;
    static int CallParamOf(const QByteArray &token);
    static int BcdWordToImage(uint16_t w);   // BUFBCDTODUMP decoding
    static int Value4AToBcd(int x);          // $4ATOBCD encoding

private:
    friend class ProtocolEngineProbe; // tests only: seeds what only long runs would reach, reads the reply matching

    // What a token's handler lets the tick do next: report the token's outcome and then account for it, account
    // for it without a report, read the next token at once without accounting, or end the tick.
    enum class Flow { Report, Account, Continue, EndTick };
    using Handler = Flow (ProtocolEngine::*)();
    static Handler keywordHandler(const QByteArray &token);

    int64_t nowNs() const;
    QTime timeOfDay() const;
    Flow runToken();
    void report();
    bool tokenEndsTick();
    bool readWord(QByteArray &token); // next raw token of ProtLine, upper-cased
    QByteArray readOperand();         // next token after macros
    void takeRow(int r);
    void setLabel(const QByteArray &label);
    void addMemo(const QString &line);
    void traceLine(const char *kind, const QByteArray &line);
    template <typename F>
    void trace(const char *kind, F &&build)
    {
        if (traceEnabled_ && hooks_.trace)
            traceLine(kind, build());
    }
    void superviseLinks();
    void sendRequest(const QByteArray &frame, bool asciiMode, int station);
    void holdFrame(const QByteArray &frame);
    void holdTick();
    void dropHeldFrame();
    void noteReplies(ReplyMatcher::Note n, int station, int ms);
    QByteArray parkedMask() const;
    void clearFrameFields();
    void expireTimeOut();
    Flow jumpToCallTarget();
    Flow callLabelMissing();
    Flow takeFrameOperator(const char *op);

    // Handlers of the script's operators, one per keyword (ProtocolOperators.cpp).
    Flow opNop();
    Flow opIndCntrOff();
    Flow opPlc();
    Flow opHeader();
    Flow opAddress();
    Flow opShift();
    Flow opMessage();
    Flow opAscii();
    Flow opCode2();
    Flow opIndCntr();
    Flow opGoTo();
    Flow opListComand();
    Flow opCall();
    Flow opCallSt();
    Flow opRet();
    Flow opTimeOut();
    Flow opNoPlcEnabled();
    Flow opTx();
    Flow opCopy();
    Flow opBufToDump();
    Flow opBufWrdToDump();
    Flow opBufBcdToDump();
    Flow opBufBitToDump();
    Flow opRxToTrans();
    Flow opCallDriver();
    Flow opRxToBuffer();
    Flow opRxToBufferList();
    Flow opRx();
    Flow opTerminator();

    // Frame builder, RX and TX statements, transfers (ProtocolFrames.cpp).
    bool Interpritator();
    void appendFrameAndCrc(const QByteArray &part);
    bool buildFramePart(const QByteArray &tok, QByteArray &shown, QByteArray &t);
    bool build4AToBcd(QByteArray &shown, QByteArray &t);
    bool buildRxMask(const QByteArray &tok);
    bool buildTxChecksum(const QByteArray &tok, QByteArray &t);
    void sendTx();
    Flow checkRx();
    Flow replyTooLong(const QByteArray &R);
    bool checkRxFields(const QByteArray &mask, const QByteArray &R);
    void checkSumField(char m, const QByteArray &field);
    void rxFailed(const QByteArray &R);
    void goodReply(bool fromEol);
    bool stationCheck() const;
    bool bufToDump();
    bool bufWrdToDump(bool bcd);
    bool bufBitToDump();
    Flow transfer(bool done);

    scada::Clock *clock_ = nullptr;
    ProtocolEngineHooks hooks_;
    int64_t tickStart_ = 0;
    bool traceEnabled_ = false;
    int armedTimeOutMs_ = 0;   // the count-down of the last TIMEOUT … GOTO, ms
    int64_t timeOutFromNs_ = 0; // when it began: the TIMEOUT row, then the moment its request left
    bool inTick_ = false;       // tickStep runs: text handed over meanwhile waits for the RX line to read it
    bool rxParked_ = false;     // the engine waits on an RX line whose mask is complete (EditMaskRX)
    qsizetype windowChars_ = 0; // candidate text received since the last request left
    ReplyMatcher matcher_;
    struct Hold {
        bool held = false; // a request waits in `frame`
        QByteArray frame;
        bool frameAscii = false;
        int frameStation = -1;
    } hold_;
    uint64_t lateDiscarded_ = 0, strayDiscarded_ = 0;
    ProtocolView c_;
    ProtocolState s_;
    ProtocolScript List_Protocol;
    QList<QByteArray> queue_; // DListComandBox
};

// Delphi's StrToInt rules: leading blanks, a sign, "$" or "0x" for hexadecimal; ok false for anything else.
int ScriptStrToInt(QByteArrayView s, bool *ok);
// The text read as hexadecimal digits (StrToInt of "$" + text).
int ScriptHexToInt(QByteArrayView s, bool *ok);

} // namespace scada
