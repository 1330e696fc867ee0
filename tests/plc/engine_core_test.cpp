// The engine's reading of a script: tokens, row changes, calls and the queue, the reply time-out, turbo
// accounting and the watchdog.
#include "plc/engine_fixture.h"

#include "platform/Codec1251.h"
#include "tags/TextTools.h"

#include <climits>
#include <gmock/gmock.h>

using namespace scada;

using namespace scada::test;

namespace {

// Reads `count` tokens with GetWord from one shared position, so a case can ask for more tokens
// than the line holds and see what GetWord gives past its end.
std::vector<QByteArray> tokens(const QByteArray &line, int count)
{
    std::vector<QByteArray> out;
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray t;
        GetWord(line, pos, t);
        out.push_back(t);
    }
    return out;
}

} // namespace

TEST(EngineTokenizer, ReadsScriptLinesAsSiteScriptsExpect)
{
    // A ';' is a token of its own, commas and blanks separate tokens, and a quoted text stays one
    // token with its quotes. Reads past the end repeat the last token, though "01" repeats as "1".
    // An unclosed quote gives '', and a trailing blank or a 260-character word gives an empty
    // token.
    const struct {
        QByteArray line;
        std::vector<QByteArray> expected;
    } cases[] = {
        {"NOP;", {"NOP", ";", ";"}},
        {"A", {"A", "A", "A"}},
        {", ,;", {";", ";"}},
        {"GoTo 01", {"GoTo", "01", "1", "1"}},
        {"PLC 1 INDCNTR 3 SHIFT 0 ;", {"PLC", "1", "INDCNTR", "3", "SHIFT", "0", ";", ";"}},
        {"TX 'a b;c',MDBCRC ;", {"TX", "'a b;c'", "MDBCRC", ";"}},
        {"CALL P 0101,0010;", {"CALL", "P", "0101", "0010", ";", ";"}},
        {"X '", {"X", "''"}},
        {"NOP ", {"NOP", ""}},
        {QByteArray(260, 'X') + " ;", {"", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(c.line, static_cast<int>(c.expected.size())), c.expected) << c.line.toStdString();
}

class EngineRows : public EngineFixture {};

TEST_F(EngineRows, RowChangeFollowsLabelsOffsetsAndBounds)
{
    load({{"R1", "NOP;"}, {"R2", "NOP;"}, {"R3", "NOP;"}, {"R4", "NOP;"}, {"R5", "NOP;"},
          {"R6", "NOP;"}, {"R7", "NOP;"}, {"R8", "NOP;"}, {"R9", "NOP;"}, {"R10", "NOP ;"}});
    ASSERT_EQ(engine.script().RowCount(), 11);
    // An empty label moves by the offset from the current row, "<I>" takes the offset as the row,
    // and a label adds the offset to its own row. Labels match without regard to case, and an
    // unknown one goes to row 1. Some moves keep the row and empty the line: a target of 10 by
    // offset (9 + 1, "<I>" 10, R9 + 1), one below 1 (R1 − 1), and a zero move. Yet "r10" alone
    // reaches row 10.
    const struct {
        int from;
        QByteArray label;
        int offset;
        int row;        // row after the change
        bool lineEmpty; // stayed with an empty line
    } cases[] = {
        {3, "", 1, 4, false},      {9, "", 1, 9, true},      {3, "<I>", 5, 5, false}, {3, "<I>", 10, 3, true},
        {3, "r10", 0, 10, false},  {3, "NOPE", 0, 1, false}, {3, "R5", 2, 7, false},  {3, "NOPE", 2, 1, false},
        {3, "R9", 1, 3, true},     {3, "", 0, 3, true},      {3, "R1", -1, 3, true},
    };
    engine.setCycleMode(true);
    for (const auto &c : cases) {
        // Each case first puts the engine on its start row by absolute index, and checks that
        // before the change under test.
        engine.NextComand("<I>", c.from);
        ASSERT_EQ(engine.view().Row, c.from);
        engine.NextComand(c.label, c.offset);
        EXPECT_EQ(engine.view().Row, c.row) << c.from << " " << c.label.toStdString() << " " << c.offset;
        EXPECT_EQ(engine.view().EditStLine.isEmpty(), c.lineEmpty) << c.label.toStdString() << " " << c.offset;
    }
}

TEST_F(EngineRows, TerminatorMovesOnAndUnterminatedGoToNeverJumps)
{
    load({{"A1", "NOP;"}, {"A2", "GoTo A1"}, {"A3", "NOP ;"}, {"End", "NOP ;"}});
    startCycle();
    EXPECT_EQ(engine.view().EditLabel, "A1");
    ticks(1);
    EXPECT_EQ(engine.view().StepST, "NOP");
    EXPECT_EQ(engine.view().EditLabel, "A1");
    ticks(1); // ";" moves on
    EXPECT_EQ(engine.view().EditLabel, "A2");
    // Without a terminator the GoTo never fires. Twenty more ticks leave the engine on A2 with
    // StepST at "1" and the operator not known.
    ticks(20);
    EXPECT_EQ(engine.view().EditLabel, "A2");
    EXPECT_EQ(engine.view().StepST, "1");
    EXPECT_FALSE(engine.state().OperatorKnown);
}

TEST_F(EngineRows, DuplicateLabelRunsTheFirstRowsOperand)
{
    load({{"01", "NOP;"}, {"05", "PLC 1 ;"}, {"05", "PLC 2 ;"}, {"End", "NOP ;"}});
    startCycle();
    // Two rows carry label 05. Row 3, the second of them, is reached, yet the line shown is the
    // first 05 row's operand.
    engine.NextComand("<I>", 3);
    EXPECT_EQ(engine.view().Row, 3);
    EXPECT_EQ(engine.view().EditStLine, "PLC 1 ;");
}

TEST_F(EngineRows, OutsideCycleModeAnUnknownTokenIsReportedAndTheEngineStops)
{
    load({{"L1", "BOGUS NOP ;"}, {"L2", "NOP ;"}, {"End", "NOP ;"}});
    // Outside cycle mode, with error recording on, one tick reports the unknown token under its
    // row's label. It also clears StepOn and leaves the engine on the next row.
    engine.reset();
    engine.setRecordErrors(true);
    engine.start();
    ticks(1);
    EXPECT_FALSE(engine.state().StepOn);
    EXPECT_EQ(engine.view().EditLabel, "L2");
    ASSERT_EQ(engine.view().MemoErr.size(), 1);
    EXPECT_EQ(engine.view().MemoErr[0], QStringLiteral("L1 Неизвестный оператор: BOGUS"));
    // In cycle mode the same token has no effect.
    engine.clearErrors();
    startCycle();
    ticks(3);
    EXPECT_TRUE(engine.view().MemoErr.isEmpty());
    EXPECT_EQ(engine.view().EditLabel, "L2");
}

TEST_F(EngineRows, StepModeStopsAfterEachToken)
{
    load({{"L1", "NOP NOP ;"}, {"L2", "NOP ;"}, {"End", "NOP ;"}});
    startCycle();
    // In step mode a tick reads one token and then clears StepOn. Later ticks read nothing until
    // start() is called again.
    engine.setStepMode(true);
    ticks(1);
    EXPECT_FALSE(engine.state().StepOn);
    const int pos = engine.state().ProtPos;
    ticks(3);
    EXPECT_EQ(engine.state().ProtPos, pos);
    engine.start();
    ticks(1);
    EXPECT_GT(engine.state().ProtPos, pos);
}

// ---- Calls and the command queue ----------------------------------------------------------------------------

class EngineCalls : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Row Cmd runs LISTCOMAND, and WrBit, P and TransBuffer are two-row subroutines that end
        // in RET. Together they let the tests run both queued and direct calls.
        load({{"Start", "NOP ;"},
              {"Cmd", "LISTCOMAND ;"},
              {"Loop", "NOP ;"},
              {"Loop2", "GOTO Start ;"},
              {"WrBit", "NOP ;"},
              {"WrB2", "RET ;"},
              {"P", "NOP ;"},
              {"P2", "RET ;"},
              {"TransBuffer", "NOP ;"},
              {"TB2", "RET ;"},
              {"End", "NOP ;"}});
    }
};

TEST_F(EngineCalls, QueuedCallRunsInTheSameTickAndReturnsAfterTheListRow)
{
    startCycle(true);
    engine.setKMult(50);
    ASSERT_TRUE(engine.Add_ComandList("Call WrBit 0102 0197 03 01 ;"));
    EXPECT_EQ(ListComand.QueueLen, 1);
    engine.NextComand("Cmd", 0);
    ProtocolEngineProbe::state(engine).KMultCount = 0;
    // LISTCOMAND and RET continue without accounting; CALL, its ";", NOP, ";" and the NOP after the return count.
    engine.setKMult(5);
    ticks(1);
    EXPECT_EQ(ListComand.QueueLen, 0);
    EXPECT_EQ(engine.state().CallParams[0], "0102");
    EXPECT_EQ(engine.state().CallParams[1], "0197");
    EXPECT_EQ(engine.state().CallParams[2], "03");
    EXPECT_EQ(engine.state().CallParams[3], "01");
    EXPECT_EQ(engine.view().EditLabel, "Loop"); // RET went back to the row after the LISTCOMAND row
    EXPECT_EQ(engine.state().ReturnRow, 1);
}

TEST_F(EngineCalls, CallKeepsUngivenParametersAndRetReturnsAfterTheLatestCall)
{
    startCycle();
    // Only two parameters are given, so the third keeps the value planted here. The CALL records
    // its target in EditGoTo and sets the return row, but the jump itself waits for the ';'.
    ProtocolEngineProbe::state(engine).CallParams[2] = "OLD";
    ProtocolEngineProbe::controls(engine).EditStLine = "CALL P 0101 0010 ;";
    ProtocolEngineProbe::state(engine).ProtPos = 0;
    ticks(1);
    EXPECT_EQ(engine.state().CallParams[0], "0101");
    EXPECT_EQ(engine.state().CallParams[1], "0010");
    EXPECT_EQ(engine.state().CallParams[2], "OLD");
    EXPECT_EQ(engine.view().EditGoTo, "P");
    EXPECT_EQ(engine.state().ReturnRow, 2);
    ticks(1); // ";" jumps
    EXPECT_EQ(engine.view().EditLabel, "P");
    // A second call before the RET: the RET returns after the second call's row.
    ProtocolEngineProbe::controls(engine).EditStLine = "CALL TransBuffer ;";
    ProtocolEngineProbe::state(engine).ProtPos = 0;
    ticks(2);
    EXPECT_EQ(engine.view().EditLabel, "TransBuffer");
    // The RET in TB2 goes to P2, the row after the second CALL's row, not the row after the first
    // call.
    ASSERT_TRUE(runTo("TB2"));
    ticks(1);
    EXPECT_EQ(engine.view().Row, engine.script().findLabel("P2"));
}

TEST_F(EngineCalls, CallStKeepsTheRestOfTheLineAsWritten)
{
    startCycle();
    // CALLST keeps the text after its label untouched, blank and terminator included, and the
    // PARST macro expands to that text.
    ProtocolEngineProbe::controls(engine).EditStLine = "CALLST TransBuffer ArcF_PLC ;";
    ProtocolEngineProbe::state(engine).ProtPos = 0;
    ticks(1);
    EXPECT_EQ(engine.state().CallString, "ArcF_PLC ;");
    EXPECT_EQ(engine.view().EditLabel, "TransBuffer");
    EXPECT_EQ(engine.OperandMacros("PARST"), "ArcF_PLC ;");
}

TEST_F(EngineCalls, CallToAMissingLabelMovesOnInsteadOfRepeatingTheLastCall)
{
    startCycle();
    // EditGoTo is left on WrBit as if by an earlier call. A CALL to a missing label must set
    // ProtError and go on to the next row, Cmd, instead of jumping there, and five more ticks
    // never reach WrBit.
    ProtocolEngineProbe::controls(engine).EditGoTo = "WrBit"; // target of an earlier call
    engine.NextComand("Start", 0);
    ProtocolEngineProbe::controls(engine).EditStLine = "CALL Missing 0102 ;";
    ticks(1);
    EXPECT_EQ(engine.state().ProtError, scada::toCp1251(u"CALL_ (метка не существует)"));
    EXPECT_EQ(engine.view().EditLabel, "Cmd");
    ticks(5);
    EXPECT_NE(engine.view().EditLabel, "WrBit");
}

TEST_F(EngineCalls, QueueRunsOnlyCallLinesAndHoldsFiftyLines)
{
    startCycle();
    // The queue takes 50 lines; the 51st is refused and the length stays at 50.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(engine.Add_ComandList("Call P 01 ;"));
    EXPECT_FALSE(engine.Add_ComandList("Call P 02 ;"));
    EXPECT_EQ(ListComand.QueueLen, 50);
    ProtocolEngineProbe::queue(engine).clear();

    // A queued line that is not a call is never run. Nothing is sent, the line is reported once in
    // MemoErr, and the engine stays on Cmd one tick before moving on to Loop. IsQueueLine accepts
    // call lines in any case and with leading blanks.
    engine.Add_ComandList("TX '01' '06' '0000' '0001' MDBCRC ;");
    engine.NextComand("Cmd", 0);
    ticks(1);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(engine.view().EditLabel, "Cmd");
    ASSERT_EQ(engine.view().MemoErr.size(), 1);
    EXPECT_TRUE(engine.view().MemoErr[0].contains(QStringLiteral("TX '01'")));
    ticks(1);
    EXPECT_EQ(engine.view().EditLabel, "Loop");
    EXPECT_TRUE(ProtocolEngine::IsQueueLine("  callst X y"));
    EXPECT_FALSE(ProtocolEngine::IsQueueLine("GOTO X ;"));
}

// ---- Reply time-out -----------------------------------------------------------------------------------------

TEST_F(EngineRows, TimeOutExpiresOnTheThirdTickAndJumps)
{
    // TIMEOUT 25 with GOTO ERR arms a count-down toward ERR while RX waits. Each tickTimeOut after
    // a 10 ms step takes 10 off: 25, then 15, then 5. The third tick expires, jumps to ERR, marks
    // the station TimeOut with its link down, counts a read error and records 30 ms waited.
    load({{"Rd", "TIMEOUT 25 GOTO ERR ;"}, {"Wait", "RX '01' ;"}, {"ERR", "NOP ;"}, {"End", "NOP ;"}});
    PLCNet[0].LinkOK = 1;
    startCycle();
    ticks(4); // TIMEOUT, 25, GOTO ERR are one token; ";" ; then RX ...
    EXPECT_TRUE(engine.state().TimeOutOn);
    EXPECT_EQ(engine.view().EditGoTo, "ERR");
    // The count-down runs on the monotonic clock; the program's 10 ms tick looks at it.
    for (int i = 0; i < 2; ++i) {
        clock.advanceMs(ProtocolEngine::kTickMs);
        engine.tickTimeOut();
    }
    EXPECT_EQ(engine.view().IntOutTimeOut, 5);
    EXPECT_NE(engine.view().EditLabel, "ERR");
    clock.advanceMs(ProtocolEngine::kTickMs);
    engine.tickTimeOut();
    EXPECT_FALSE(engine.state().TimeOutOn);
    EXPECT_EQ(engine.view().EditLabel, "ERR");
    EXPECT_EQ(PLCNet[0].Status, QStringLiteral("TimeOut"));
    EXPECT_EQ(PLCNet[0].LinkOK, 0);
    EXPECT_EQ(engine.view().IntOutErrRead, 1);
    EXPECT_EQ(engine.state().ReplyWaitTime, 30);
}

TEST_F(EngineRows, OnTimeRepliesNeverWait)
{
    load({{"Rd", "TIMEOUT 50 GOTO Rd ;"}, {"Tx", "TX '0103' ;"}, {"Rx", "RX '01' '03' MSK$4A 1 ;"},
          {"Ok", "GOTO Rd ;"}, {"End", "NOP ;"}});
    startCycle();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(runTo("Rx"));
        EXPECT_EQ(sent.size(), size_t(i + 1));
        // The reply is appended before the time-out tick, so each RX matches at once and no
        // request is left held. The three matched reads all count as normal.
        engine.appendReceived("01030001");
        engine.tickTimeOut();
        ASSERT_TRUE(runTo("Ok"));
    }
    EXPECT_FALSE(engine.requestHeld());
    EXPECT_EQ(engine.view().IntOutNormRead, 3);
}

TEST_F(EngineRows, TimeOutWithoutGoToStartsNoCountDown)
{
    // Without GOTO the value 500 is only shown, and no count-down starts.
    load({{"Rd", "TIMEOUT 500 ;"}, {"End", "NOP ;"}});
    startCycle();
    ticks(1);
    EXPECT_EQ(engine.view().IntOutTimeOut, 500);
    EXPECT_FALSE(engine.state().TimeOutOn);
}

TEST_F(EngineRows, LinkSupervisionRaisesOnlyStationsThatAnswered)
{
    load({{"Rd", "TIMEOUT 1000 GOTO Rd ;"}, {"Wait", "RX '01' ;"}, {"End", "NOP ;"}});
    startCycle();
    ASSERT_TRUE(runTo("Wait"));
    ASSERT_TRUE(engine.state().TimeOutOn);
    // The link time-out is 30 ms. Station 0 has answered before, so its link is up at 10, 20 and
    // 30 ms, while station 1 never answered and is never raised. At 40 ms, past 30, station 0
    // drops and its no-answer time reads 40.
    engine.setLinkTimeOut(30);
    PLCNet[0].AnswerCount = 3;
    PLCNet[0].Status = QStringLiteral("TimeOut");
    PLCNet[1].AnswerCount = 0;
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(ProtocolEngine::kTickMs);
        engine.tickTimeOut();
        EXPECT_EQ(PLCNet[0].LinkOK, 1) << i;
        EXPECT_EQ(PLCNet[1].LinkOK, 0) << i;
    }
    clock.advanceMs(ProtocolEngine::kTickMs);
    engine.tickTimeOut(); // 40 ms > 30
    EXPECT_EQ(PLCNet[0].LinkOK, 0);
    EXPECT_EQ(PLCNet[0].NoAnswerTime, 40u);
}

// ---- Turbo accounting ---------------------------------------------------------------------------------------

class EngineTurbo : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine.setScript(ProtocolScript::fromText(script));
    }
    // Reads one token per row and one for the terminator, forever.
    const QByteArray script = "L1=NOP ;\nL2=NOP NOP ;\nL3=GOTO L1 ;\nEnd=NOP ;\n";
    // Counts tokens since `base`, which each case sets to the engine's running total before
    // ticking.
    uint64_t tokensRead() const { return engine.state().TokensRead - base; }
    uint64_t base = 0;
};

TEST_F(EngineTurbo, KMultLimitsATickAndCarriesOver)
{
    const struct {
        int kmult;
        int perTick;
    } cases[] = {{1, 1}, {20, 20}, {50, 50}, {100, 50}};
    for (const auto &c : cases) {
        engine.setCycleMode(false);
        engine.setTurbo(false);
        startCycle(true);
        engine.setKMult(c.kmult);
        ProtocolEngineProbe::state(engine).KMultCount = 0;
        base = engine.state().TokensRead;
        ticks(1);
        EXPECT_EQ(tokensRead(), static_cast<uint64_t>(c.perTick)) << c.kmult;
        ticks(1);
        EXPECT_EQ(tokensRead(), static_cast<uint64_t>(2 * c.perTick)) << c.kmult;
    }
    // Without turbo one token per tick, whatever KMULT says.
    engine.setTurbo(false);
    // With turbo and its check box both off, a KMULT of 20 still gives one token a tick: three
    // ticks read three tokens.
    ProtocolEngineProbe::controls(engine).CheckBoxTurbo = false;
    startCycle();
    engine.setKMult(20);
    base = engine.state().TokensRead;
    ticks(3);
    EXPECT_EQ(tokensRead(), 3u);
}

TEST_F(EngineTurbo, TheThreeMillisecondBudgetEndsATickAndKeepsTheKMultCount)
{
    SteppingClock slow;
    ProtocolEngine e(&slow);
    e.setScript(ProtocolScript::fromText(script));
    e.setCycleMode(true);
    e.reset();
    e.start();
    e.setTurbo(true);
    e.setKMult(20);
    slow.stepNs = 1'000'000; // every reading of the clock costs 1 ms
    e.tickStep(); // one reading per token: tokens start at 0, 1, 2 and 3 ms; the reading at 4 ms ends the tick
    EXPECT_EQ(e.state().TokensRead, 4u);
    EXPECT_EQ(e.state().KMultCount, 4);
    // With the clock free again, the second tick reads only the 16 tokens left of KMULT 20,
    // because the count of 4 carried over. It then resets the count to 0.
    slow.stepNs = 0;
    e.tickStep();
    EXPECT_EQ(e.state().TokensRead, 20u); // the carried count makes this tick end sooner
    EXPECT_EQ(e.state().KMultCount, 0);
}

TEST_F(EngineTurbo, LoopsWithoutAccountingStillEndAtTheCap)
{
    // Only comment rows: every pass skips the accounting, yet the tick ends.
    engine.setScript(ProtocolScript::fromText("//=a\n//=b\n//=c\n"));
    startCycle(true);
    engine.setKMult(1000);
    ticks(1);
    // Comment rows never reach the accounting, so only the line cap ends the tick, with TickLines
    // one past kMaxTickTokens.
    EXPECT_EQ(engine.state().TickLines, ProtocolEngine::kMaxTickTokens + 1);
    // A chain of NOPLCENABLED on a disabled station continues without accounting too.
    PLCNet[0].Enabled = false;
    engine.setScript(ProtocolScript::fromText("L=" + QByteArray("NOPLCENABLED ").repeated(100) + ";\nEnd=NOP ;\n"));
    startCycle();
    ticks(1);
    EXPECT_EQ(engine.state().TickLines, ProtocolEngine::kMaxTickTokens + 1);
}

// ---- Watchdog -----------------------------------------------------------------------------------------------

TEST_F(EngineRows, WatchdogRestartsAStalledScriptAfterElevenSeconds)
{
    load({{"Start", "NOP ;"}, {"Stuck", "RX '01' ;"}, {"End", "NOP ;"}});
    startCycle();
    engine.setRecordErrors(true);
    ASSERT_TRUE(runTo("Stuck"));
    ticks(5);
    // Stuck waits on RX, and each tickWatchdog call counts a stall. The eleventh call restarts the
    // script at Start with StepOn set, and logs one "Reboot protocol Step" line naming the stuck
    // row.
    for (int i = 0; i < 10; ++i)
        engine.tickWatchdog();
    EXPECT_EQ(engine.view().EditLabel, "Stuck");
    engine.tickWatchdog();
    EXPECT_EQ(engine.view().EditLabel, "Start");
    EXPECT_TRUE(engine.state().StepOn);
    ASSERT_EQ(engine.view().MemoErr.size(), 1);
    EXPECT_TRUE(engine.view().MemoErr[0].endsWith(QStringLiteral(" : Reboot protocol Step: Stuck")));
    // Outside cycle and turbo mode the count does not grow.
    engine.setCycleMode(false);
    for (int i = 0; i < 20; ++i)
        engine.tickWatchdog();
    EXPECT_EQ(engine.state().StallCount, 0);
}

TEST_F(EngineRows, SpeedCountersShowEvery101Ticks)
{
    ProtocolEngineProbe::state(engine).TxFrameCount = 7;
    ProtocolEngineProbe::state(engine).RxFrameCount = 5;
    for (int i = 0; i < 100; ++i)
        engine.tickSpeed();
    EXPECT_EQ(engine.view().IntOutSpeedRX, 0);
    // Nothing is shown for the first 100 calls. The 101st publishes the frame totals, clears the
    // TX total and leaves PhaseTick[0] at 101.
    engine.tickSpeed();
    EXPECT_EQ(engine.view().IntOutSpeedRX, 7);
    EXPECT_EQ(engine.view().IntOutSpeedTX, 5);
    EXPECT_EQ(engine.state().TxFrameCount, 0);
    EXPECT_EQ(engine.state().PhaseTick[0], 101);
}

TEST_F(EngineRows, ScriptFileLoadsRowsAndReportsAMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.prt"));
    writeFile(path, "//= comment\r\nA=NOP;\r\nno separator\r\nB=GOTO A ;\r\n");
    QString msg;
    // A comment row and a row without '=' both count as rows. The four lines load as five, one
    // more than the lines, just as ten rows gave 11 above, so A is row 2 and B is row 4.
    ASSERT_TRUE(engine.loadScriptFile(path, msg));
    EXPECT_EQ(msg, QStringLiteral("протокол: ") + path);
    EXPECT_EQ(engine.script().RowCount(), 5);
    EXPECT_EQ(engine.script().row(2).Label, "A");
    EXPECT_EQ(engine.script().row(4).Operand, "GOTO A ;");
    // A missing file reports its name and keeps the script already loaded.
    EXPECT_FALSE(engine.loadScriptFile(path + "x", msg));
    EXPECT_EQ(msg, QStringLiteral("Файл: ") + path + QStringLiteral("x не найден!"));
    EXPECT_EQ(engine.script().RowCount(), 5);
}
