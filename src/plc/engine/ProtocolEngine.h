#pragma once
// The protocol engine: a token-at-a-time interpreter of the labelled protocol script. It builds request frames and
// reply masks, checks the received text, moves received words into the station images and runs queued write
// procedures. GUI-free: the PLC manager window binds its controls to the public state below and lets its timers
// call the tick methods; the link side hands frames out through the hooks and received text in through
// appendReceived().
//
// Script text, frames, received text and trace lines are Windows-1251 bytes.
#include "plc/engine/ProtocolScript.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace scada {

class Clock;

// Where a request line handed to the command interpreter comes from. Text received over the PLC link is outside
// input and never speaks for the program's own reserved client.
enum class RequestOrigin { PlcLink, Internal };

// What the engine needs from the windows and servers around it. Every hook may stay empty.
struct ProtocolEngineHooks {
    // A trace line of kind "TX", "RX", "StX", "Com" or "Err"; called only while the engine's traceEnabled is set.
    std::function<void(const char *kind, const QByteArray &line)> trace;
    // A finished frame to send (the change of EditTX). asciiMode: sent as text, else as bytes from hex pairs.
    std::function<void(const QByteArray &frame, bool asciiMode)> sendFrame;
    // A request line for the command interpreter; its answer is not used.
    std::function<void(const QByteArray &line, RequestOrigin origin)> interpret;
    // The received text copied into the PLC manager's reply field (RXTOBUFFER).
    std::function<void(const QByteArray &reply)> transReply;
    // A line added to the engine's message pane MemoErr.
    std::function<void(const QString &line)> memoErr;
};

class ProtocolEngine {
public:
    static constexpr int kTickMs = 10;            // engine, time-out and speed ticks
    static constexpr int kMaxTickTokens = 50;     // tokens one tick reads at most
    static constexpr int64_t kTickBudgetNs = 3'000'000;
    static constexpr int kQueueMax = 50;          // lines of DListComandBox
    static constexpr int kRxCap = 10000;          // characters of received text kept
    static constexpr int kMemoMaxLines = 100;
    static constexpr int kRxBufValues = 1000;
    static constexpr int kCallParams = 11;
    static constexpr int kMaskFieldsMax = 10000;  // MSK count cap: a longer mask cannot match the capped text

    // clock: nullptr uses scada::Clock::instance() at each reading.
    explicit ProtocolEngine(scada::Clock *clock = nullptr);

    ProtocolEngineHooks hooks;
    bool traceEnabled = false;

    // --- Script ---------------------------------------------------------------------------------------------
    // Replaces the table (the caller then resets and starts the engine).
    void setScript(ProtocolScript script);
    const ProtocolScript &script() const { return List_Protocol; }
    // ButtonLoadProtocolClick: loads the file when it exists; message is the text for the message pane.
    bool loadScriptFile(const QString &path, QString &message);

    // --- Operator controls ---------------------------------------------------------------------------------
    void BitBtnStepClick();  // start (channel 1 on)
    void BitBtnResetClick(); // back to row 1
    void CheckBoxTurboClick(bool on);
    void KeyResetCTClick();
    void List_ProtocolDblClick(int row);
    // Queues the text of EditListComand (a test line for the remote archive route).
    bool EditListComandDblClick() { return Add_ComandList(EditListComand); }
    void NextComand(const QByteArray &label, int offset);

    // --- Ticks ----------------------------------------------------------------------------------------------
    void tickStep();     // TimerStep, channel 1, every 10 ms while StepOn
    void tickTimeOut();  // TimerTimeOut, channel 3, every 10 ms while TimeOutOn
    void tickSpeed();    // TimerMessSpeed, channel 4, every 10 ms
    void tickWatchdog(); // ReBootTimer, every second

    // --- Link side ------------------------------------------------------------------------------------------
    // The link pump appends received text to EditRX (kept to kRxCap characters).
    void appendReceived(const QByteArray &text);
    // Queues a script line; false when the queue already holds kQueueMax lines. ListComand.QueueLen follows.
    bool Add_ComandList(const QByteArray &line);
    // Whether a line may run from the queue: its first token is CALL or CALLST.
    static bool IsQueueLine(const QByteArray &line);
    // Sets EditTX as its change event would: a frame other than "" and ">" goes to the sendFrame hook, then
    // EditTX is emptied.
    void setEditTX(const QByteArray &text);

    // --- Engine state (names as the PLC manager shows them) --------------------------------------------------
    ProtocolScript List_Protocol;
    int Row = 1;             // List_Protocol.Row
    QByteArray EditLabel;    // label of the current row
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
    int IntDelay = 1; // KMULT
    int SpEdit_TimeOut = 600; // link time-out of the supervision, ms

    bool StepOn = false;    // channel 1
    bool TimeOutOn = false; // channel 3

    QList<QByteArray> DListComandBox;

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
    std::array<QByteArray, kCallParams> CallParams;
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
    std::array<uint16_t, kRxBufValues + 1> RxBuf{};
    QByteArray LastMask;
    int TxFrameCount = 0, RxFrameCount = 0, SpeedTicks = 0;
    std::array<int, 4> PhaseTick{}; // PhaseTick1 … PhaseTick4
    std::array<int, 4> PhaseTime{}; // PhaseTime1 … PhaseTime4
    int IntOutNormRead = 0, IntOutErrRead = 0, IntOutWhiteTime = 0;
    int IntOutSpeedRX = 0, IntOutSpeedTX = 0;

    // Checksum and macro routines of the frame builder, public for the tests and tools.
    QByteArray OperandMacros(const QByteArray &token) const;
    static int BcdWordToImage(uint16_t w);   // BUFBCDTODUMP decoding
    static int Value4AToBcd(int x);          // $4ATOBCD encoding

private:
    enum class Flow { Report, Step9, Continue, EndTick };

    int64_t nowNs() const;
    Flow runToken();
    void report();
    bool readWord(QByteArray &token); // next raw token of ProtLine, upper-cased
    QByteArray readOperand();         // next token after macros
    void takeRow(int r);
    void setLabel(const QByteArray &label);
    void addMemo(const QString &line);
    void traceLine(const char *kind, const QByteArray &line);
    template <typename F>
    void trace(const char *kind, F &&build)
    {
        if (traceEnabled && hooks.trace)
            traceLine(kind, build());
    }
    void superviseLinks();
    void clearFrameFields();

    // Frame builder, RX and TX statements, transfers (ProtocolFrames.cpp).
    bool Interpritator();
    void sendTx();
    Flow checkRx();
    void goodReply(bool fromEol);
    bool stationCheck() const;
    bool bufToDump();
    bool bufWrdToDump(bool bcd);
    bool bufBitToDump();

    scada::Clock *clock_ = nullptr;
    int64_t tickStart_ = 0;
};

// Delphi's StrToInt rules: leading blanks, a sign, "$" or "0x" for hexadecimal; ok false for anything else.
int ScriptStrToInt(QByteArrayView s, bool *ok);
// The text read as hexadecimal digits (StrToInt of "$" + text).
int ScriptHexToInt(QByteArrayView s, bool *ok);

} // namespace scada
