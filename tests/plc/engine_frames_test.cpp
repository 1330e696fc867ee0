// Frames, operand macros, the reply check and the transfers of received words into the images.
#include "plc/engine_fixture.h"

#include "plc/engine/FrameText.h"
#include "platform/Codec1251.h"

using namespace scada;

using namespace scada::test;

namespace {

// A good Modbus RTU reply, in hexadecimal pairs, of slave 01 to a read of ten words 0, 1, ... 9 (byte values
// 00..13 hexadecimal).
const QByteArray kGoodReply = "010314000102030405060708090A0B0C0D0E0F101112130913";

} // namespace

// Each case loads a fresh three-row script: row S runs the setup statement, row T the TX line
// under test, and End stops the run.
class EngineFrames : public EngineFixture {
protected:
    // Runs one TX line and returns the frame it handed to the link.
    QByteArray frameOf(const QByteArray &txLine, const QByteArray &setup = "NOP ;")
    {
        // The vector is shared by every call in a case table, so it is emptied first; otherwise
        // the count of one frame below would also include frames from earlier cases.
        sent.clear();
        engine.setScript(ProtocolScript::fromText("S=" + setup + "\nT=" + txLine + "\nEnd=NOP ;\n"));
        startCycle(true);
        // Same multiplier the end-to-end run uses before ticking in turbo mode.
        engine.setKMult(50);
        // Three turbo ticks must produce exactly one frame; if none was sent, an empty array is
        // returned so the comparison fails instead of reading from an empty vector.
        ticks(3);
        EXPECT_EQ(sent.size(), 1u) << txLine.toStdString();
        return sent.empty() ? QByteArray() : sent.front().first;
    }
};

// The setup row picks the frame mode, and the TX line ends with a checksum token. CRC appends the
// XOR of the frame characters as two hex digits: for "0703" that is 0x30^0x37^0x30^0x33 = 0x04,
// and STX is not counted. For "01030000000A" nine '0' characters leave one 0x30, and
// 0x30^0x31^0x33^0x41 = 0x73. $4ATOBCD writes a hex value as its decimal digits: 0x0539 = 1337
// becomes "1337".
TEST_F(EngineFrames, BuildsFramesWithEachChecksum)
{
    const struct {
        QByteArray setup;
        QByteArray tx;
        QByteArray frame;
    } cases[] = {
        {"CODE2 ;", "TX '01' '03' '0000' '000A' MDBCRC ;", "01030000000AC5CD"},
        {"CODE2 ;", "TX '01','03','000A','0001',MDBCRC;", "0103000A0001A408"},
        {"ASCII ;", "TX '01' '03' '0000' '000A' CRC ;", "01030000000A73"},
        {"HEADER ':' ;", "TX H '01' '03' '0000' '000A' MDBLRC CR LF ;", ":01030000000AF2\r\n"},
        {"ASCII ;", "TX '01' '03' '0000' '000A' ASCIILRC ;", "01030000000AAB"},
        {"ADDRESS '07' ;", "TX STX A '03' CRC ETX ;", "\x02" "070304\x03"},
        {"NOP ;", "TX '12' $4ATOBCD '0539' $4ATOBCD '3039' $4ATOBCD '8005' ;", "12133712348006"},
        {"NOP ;", "TX '0a' plain ;", "0A"}, // text in apostrophes is upper-cased; a bare word is not frame text
    };
    for (const auto &c : cases)
        EXPECT_EQ(frameOf(c.tx, c.setup), c.frame) << c.tx.toStdString();
}

// Two rows send the same frame. Both are still sent and counted, and sending also clears whatever
// received text was waiting.
TEST_F(EngineFrames, AnIdenticalFrameIsSentAgainAndClearsOldReceivedText)
{
    engine.setScript(ProtocolScript::fromText("T=TX '01' ;\nT2=TX '01' ;\nEnd=NOP ;\n"));
    startCycle(true);
    engine.setKMult(50);
    // The stale text goes in before the first TX, so an empty pane afterwards shows that sending
    // cleared it.
    engine.appendReceived("stale");
    // In turbo mode one tick runs both TX rows, which is why two frames are expected after a
    // single tick.
    ticks(1);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(engine.view().EditRX.isEmpty());
    EXPECT_EQ(engine.state().TxFrameCount, 2);
    EXPECT_TRUE(traced("TX|  Out:01"));
}

// Macros read the seven call parameters, numbered 00 to 06, and the call string. PAR_R, PAR_RR and
// PAR_RRR keep the last one, two or three characters and pad with zeros: "0102" gives "2", "02"
// and "102", and "7" gives "07". $PAR turns decimal "1234" into four hex digits, 04D2. PARMDBBIT
// gives FF00 for "01" and "ab" but 0000 for "00". Tokens that aren't resolved, such as PAR07 and
// RG06_$4A, come back unchanged, and case in the prefix doesn't matter.
TEST_F(EngineFrames, OperandMacros)
{
    // Parameters are set through the probe, so no CALL has to run first.
    ProtocolEngineProbe::state(engine).CallParams = {"0102", "01", "7", "", "00", "1234", "ab"};
    ProtocolEngineProbe::state(engine).CallString = "ArcF_PLC ;";
    const struct {
        QByteArray token;
        QByteArray result;
    } cases[] = {
        {"'abc'", "ABC"},        {"''", ""},
        {"RG00_$4A", "0000"},    {"RG05_$4A", "0000"},   {"RG00_#4A", "0"},     {"STR03", ""},
        {"PARST", "ArcF_PLC ;"}, {"PAR00", "0102"},       {"par01", "01"},       {"PAR_R00", "2"},
        {"PAR_R03", "0"},        {"PAR_RR00", "02"},      {"PAR_RR02", "07"},    {"PAR_RR03", "00"},
        {"PAR_RRR02", "007"},    {"PAR_RRR01", "001"},    {"PAR_RRR00", "102"},  {"PAR_RRR03", "000"},
        {"PARMDBBIT01", "FF00"}, {"PARMDBBIT04", "0000"}, {"PARMDBBIT06", "FF00"}, {"$PAR05", "04D2"},
        {"$PAR06", "0000"},      {"PAR07", "PAR07"},      {"nop", "NOP"},        {"RG06_$4A", "RG06_$4A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine.OperandMacros(c.token), c.result) << c.token.toStdString();
}

// A BCD word becomes its decimal value (0x1234 gives 1234), and a word with a nibble above 9, such
// as 0x12A4, gives 0.
TEST(EngineValueCodes, BcdTransfersAndFrameMacro)
{
    EXPECT_EQ(ProtocolEngine::BcdWordToImage(0x1234), 1234);
    EXPECT_EQ(ProtocolEngine::BcdWordToImage(0x12A4), 0);
    EXPECT_EQ(ProtocolEngine::BcdWordToImage(0x8005), 0x8006);
    EXPECT_EQ(ProtocolEngine::Value4AToBcd(0x0539), 0x1337);
    EXPECT_EQ(ProtocolEngine::Value4AToBcd(0x3039), 0x1234);
    EXPECT_EQ(ProtocolEngine::Value4AToBcd(0x8005), 0x8006);
    // FrameToBytes passes non-hex characters through as bytes (the space becomes 0x20) and drops a
    // trailing lone digit, so "0103A" gives two bytes.
    EXPECT_EQ(FrameToBytes("01 03"), QByteArray("\x01\x20\x03", 3));
    EXPECT_EQ(FrameToBytes("0103A"), QByteArray("\x01\x03", 2));
    EXPECT_EQ(BytesToHexPairs(QByteArray("\x01\xfe", 2)), "01FE");
    bool ok;
    // A leading space and a '$' hex prefix are accepted. A trailing space, a non-hex digit or a
    // value too large to fit all give 0 with ok false.
    EXPECT_EQ(ScriptStrToInt(" -12", &ok), -12);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ScriptStrToInt("$1F", &ok), 31);
    EXPECT_EQ(ScriptStrToInt("12 ", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ScriptHexToInt("00FG", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ScriptStrToInt("99999999999", &ok), 0);
    EXPECT_FALSE(ok);
}

// ---- Reply check --------------------------------------------------------------------------------------------

class EngineRx : public EngineFixture {
protected:
    // Runs the RX line against a received text; true when the engine moved on past it.
    bool check(const QByteArray &rxLine, const QByteArray &received, bool turbo = false)
    {
        // Next is the row the engine moves to when the RX statement is accepted, so standing
        // anywhere but Rx counts as done.
        engine.setScript(ProtocolScript::fromText("Rx=" + rxLine + "\nNext=NOP ;\nEnd=NOP ;\n"));
        startCycle(turbo);
        engine.setKMult(1);
        // Arms the reply time-out as a TX would, so each test can see whether the check switches
        // it off.
        ProtocolEngineProbe::state(engine).TimeOutOn = true;
        ProtocolEngineProbe::controls(engine).EditRX.clear(); // the reset leaves ">" there; a TX would have emptied it
        engine.appendReceived(received);
        // At most 20 ticks, so a reply that is waited on ends the loop with the engine still on
        // Rx.
        for (int i = 0; i < 20 && engine.view().EditLabel == "Rx"; ++i) {
            engine.tickStep();
            if (engine.state().ProtToken == ";")
                break; // checked once
        }
        return engine.view().EditLabel != "Rx";
    }
};

// The station starts out marked as timed out with a no-answer time, and a reply wait is pending;
// one good reply clears all three.
TEST_F(EngineRx, GoodReplyFillsTheBufferAndMarksTheStation)
{
    PLCNet[0].Status = QStringLiteral("TimeOut");
    PLCNet[0].NoAnswerTime = 500;
    ProtocolEngineProbe::state(engine).ReplyWaitTime = 120;
    // Literals match slave 01, function 03 and byte count 0x14 (20). MSK$4A 10 reads ten
    // four-digit hex fields, then the Modbus CRC is checked.
    ASSERT_TRUE(check("RX '01' '03' '14' MSK$4A 10 MDBCRC ;", kGoodReply));
    EXPECT_EQ(engine.state().RxBuf[0], 10);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(engine.state().RxBuf[static_cast<size_t>(i)], (2 * (i - 1)) * 256 + 2 * (i - 1) + 1) << i;
    EXPECT_EQ(engine.view().EditMaskRX.size(), 0); // the row change empties it
    EXPECT_FALSE(engine.state().TimeOutOn);
    EXPECT_TRUE(engine.view().EditRX.isEmpty());
    EXPECT_EQ(engine.view().IntOutNormRead, 1);
    // The pending wait of 120 moves to the display and the state value goes back to 0.
    EXPECT_EQ(engine.view().IntOutWhiteTime, 120);
    EXPECT_EQ(engine.state().ReplyWaitTime, 0);
    EXPECT_EQ(PLCNet[0].LinkOK, 1);
    EXPECT_TRUE(PLCNet[0].Status.isEmpty());
    EXPECT_EQ(PLCNet[0].AnswerCount, 1u);
    EXPECT_EQ(PLCNet[0].NoAnswerTime, 0u);
    EXPECT_TRUE(PLCNet[0].DataReady);
    EXPECT_TRUE(traced("RX|  RX:OK; TimerTimeOut->Off; Count:10"));
    // Image words are untouched by the check itself.
    EXPECT_EQ(ImageWord(0, 0), 0);
}

// None of these replies lets the engine leave the row. The time-out stays armed and nothing is
// counted into the buffer. Only checksum and field-format errors mark the station as bad and drop
// its link flag.
TEST_F(EngineRx, RepliesThatAreWaitedOn)
{
    // Changing the last hex digit of the CRC from 3 to 4 breaks only the checksum.
    QByteArray badCrc = kGoodReply;
    badCrc.chop(1);
    badCrc += '4';
    const struct {
        const char *name;
        QByteArray rx;
        QByteArray received;
        bool turbo;
        QByteArray error;    // ProtError after the check ("" = none)
        QByteArray editRx;   // EditRX after the check ("" = unchanged)
        bool stationMarked;  // Status "Данные с ошибкой"
    } cases[] = {
        {"bad CRC", "RX '01' '03' '14' MSK$4A 10 MDBCRC ;", badCrc, false, "MdbCRC_Err", "Данные с ошибкой...", true},
        {"bad field", "RX MSK$4A 1 ;", "00FG", false, "RX_$1, ", "Данные с ошибкой...", true},
        {"bad decimal", "RX '7' MSK#2A 2 ;", "71x23", false, "RX_#1, ", "Данные с ошибкой...", true},
        {"literal", "RX ':' MSK$2A 1 ;", "X0F", false, "RX_C1, ", "", false},
        {"literal turbo", "RX ':' MSK$2A 1 ;", "X0F", true, "", "Ошибка данных в строке..", false},
        {"short", "RX '01' '03' '14' MSK$4A 10 MDBCRC ;", kGoodReply.left(30), false, "RX_Length_Err ", "", false},
        {"long untagged", "RX MSK$4A 2 ;", "XYZ000010002", false, "RX_Length_Err ", "", false},
        {"EOL wrong end", "RX EOL '>' ;", "abcd", false, "", "", false},
        {"EOL short", "RX EOL '>' ;", "ab>", false, "RX_Length_Err ", "", false},
        {"bad LRC", "RX '01' MSK$2A 1 MDBLRC ;", "010100", false, "MdbLRC_Err", "Данные с ошибкой...", true},
        {"bad xor", "RX 'AB' CRC ;", "AB00", false, "CRC_Err", "Данные с ошибкой...", true},
        {"checksum not hex", "RX 'AB' CRC ;", "ABZZ", false, "RX_&_Err ", "Данные с ошибкой...", true},
    };
    for (const auto &c : cases) {
        // Earlier cases mark the station, so it is cleared before each one to keep every
        // expectation on its own.
        PLCNet[0].Status.clear();
        PLCNet[0].LinkOK = 1;
        EXPECT_FALSE(check(c.rx, c.received, c.turbo)) << c.name;
        EXPECT_EQ(engine.state().ProtError, c.error) << c.name;
        // The pane holds CP1251 bytes, so the expected message is converted before comparing; an
        // empty expectation means the received text stays as it was.
        EXPECT_EQ(engine.view().EditRX, c.editRx.isEmpty() ? c.received : scada::toCp1251(QString::fromUtf8(c.editRx)))
            << c.name;
        EXPECT_EQ(PLCNet[0].Status == QStringLiteral("Данные с ошибкой"), c.stationMarked) << c.name;
        EXPECT_EQ(PLCNet[0].LinkOK, c.stationMarked ? 0 : 1) << c.name;
        EXPECT_TRUE(engine.state().TimeOutOn) << c.name;
        EXPECT_EQ(engine.state().RxBuf[0], 0) << c.name;
    }
}

// Every case here moves the engine past the RX row. Only replies counted as good turn the time-out
// off: a tagged reply that is too long, or plain text that is too long, moves on but leaves it
// armed.
TEST_F(EngineRx, RepliesThatEndTheStatement)
{
    const struct {
        const char *name;
        QByteArray rx;
        QByteArray received;
        int values;
        bool good; // counted as a good reply
    } cases[] = {
        {"decimal fields", "RX '7' MSK#2A 2 ;", "71223", 2, true},
        {"any character and a star", "RX '?' '*' MSK$2A 1 MDBLRC ;", ":*01FF", 1, true},
        {"xor of the literal text", "RX 'AB' CRC ;", "AB03", 0, true},
        {"EOL", "RX EOL '>' ;", "abc>", 0, true},
        {"long tagged", "RX MSK$4A 2 ;", "ARCE_000100020003", 0, false},
        {"long but short text", "RX '1' ;", "12", 0, false},
    };
    for (const auto &c : cases) {
        // The check doesn't reset the value count when a reply has no fields, so it is zeroed for
        // each case.
        ProtocolEngineProbe::state(engine).RxBuf[0] = 0;
        const int good = engine.view().IntOutNormRead;
        EXPECT_TRUE(check(c.rx, c.received)) << c.name;
        EXPECT_EQ(engine.state().RxBuf[0], c.values) << c.name;
        EXPECT_EQ(engine.view().IntOutNormRead - good, c.good ? 1 : 0) << c.name;
        EXPECT_EQ(engine.state().TimeOutOn, !c.good) << c.name;
    }
    // The tagged reply is kept for RXTOTRANS; an EOL reply is kept as well.
    check("RX MSK$4A 2 ;", "ARCE_000100020003");
    EXPECT_EQ(engine.view().EditRX, "ARCE_000100020003");
}

// All 1002 fields are parsed, but the buffer keeps only the first 1000 and its count stops at
// 1000.
TEST_F(EngineRx, ValuesBeyondAThousandAreCheckedButDropped)
{
    QByteArray reply;
    for (int i = 0; i < 1002; ++i)
        reply += "0001";
    ASSERT_TRUE(check("RX MSK$4A 1002 ;", reply));
    EXPECT_EQ(engine.state().RxBuf[0], 1000);
    EXPECT_EQ(engine.state().RxBuf[1000], 1);
}

// 9000 + 2000 characters are appended, but the pane keeps no more than the cap.
TEST_F(EngineRx, ReceivedTextIsCapped)
{
    engine.appendReceived(QByteArray(9000, 'a'));
    engine.appendReceived(QByteArray(2000, 'b'));
    EXPECT_EQ(engine.view().EditRX.size(), ProtocolEngine::kRxCap);
}

// ---- Transfers ----------------------------------------------------------------------------------------------

class EngineTransfers : public EngineFixture {
protected:
    // Runs one line of transfer operators, one token per tick, with `values` in the receive buffer; the error
    // texts are caught before the next token empties them.
    void run(const QByteArray &line, std::initializer_list<int> values)
    {
        engine.setScript(ProtocolScript::fromText("T=" + line + "\nEnd=NOP ;\n"));
        // Without turbo each tick runs one token, so an error text can be caught before the next
        // token clears it.
        startCycle();
        ProtocolEngineProbe::state(engine).RxBuf.fill(0);
        int i = 0;
        for (int v : values)
            ProtocolEngineProbe::state(engine).RxBuf[static_cast<size_t>(++i)] = static_cast<uint16_t>(v);
        ProtocolEngineProbe::state(engine).RxBuf[0] = static_cast<uint16_t>(i);
        errors.clear();
        // Stops when the row changes, when the statement line is used up, or after 40 ticks.
        for (int t = 0; t < 40 && engine.view().Row == 1 && !engine.view().EditStLine.isEmpty(); ++t) {
            engine.tickStep();
            if (!engine.state().ProtError.isEmpty())
                errors.push_back(engine.state().ProtError);
        }
    }
    std::vector<QByteArray> errors;
};

// At 1990, nine values fill words 1990 to 1998 and word 1999 stays 0, while ten values are refused
// and write nothing. SHIFT adds its offset to the dump index for the chosen station.
TEST_F(EngineTransfers, BlockTransferBoundsAndShift)
{
    run("BUFTODUMP 1990 ;", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "  PLC_N:0 DmpInd:1990 BufCount: 10");
    EXPECT_EQ(ImageWord(0, 1990), 0);
    EXPECT_TRUE(traced("Err|" + scada::toCp1251(u"  Не выполнено ")));

    run("BUFTODUMP 1990 ;", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ImageWord(0, 1990), 1);
    EXPECT_EQ(ImageWord(0, 1998), 9);
    EXPECT_EQ(ImageWord(0, 1999), 0);
    EXPECT_TRUE(traced("StX|  Dump:0.1990 Count:9"));

    run("PLC 1 SHIFT 100 BUFTODUMP 5 ;", {7, 8});
    EXPECT_EQ(ImageWord(1, 105), 7);
    EXPECT_EQ(ImageWord(1, 106), 8);
    EXPECT_EQ(ImageWord(0, 105), 0);

    // The station chosen by the earlier run still applies, so the error shows PLC_N:1. A
    // non-numeric index is reported as -1.
    run("SHIFT 0 BUFTODUMP x ;", {7});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "  PLC_N:1 DmpInd:-1 BufCount: 1");

    run("BUFTODUMP 0 ;", {});
    ASSERT_EQ(errors.size(), 1u);
}

TEST_F(EngineTransfers, SingleWordAndBcdTransfers)
{
    // SHIFT 10 moves every dump index: value 2 (0xBEEF) lands in word 15, BCD 0x1234 becomes 1234
    // in word 16, and the invalid BCD 0x12A4 writes 0 into word 17.
    run("PLC 0 SHIFT 10 BUFWRDTODUMP 2 5 BUFBCDTODUMP 1 6 BUFBCDTODUMP 3 7 BUFBCDTODUMP 4 8 ;",
        {0x1234, 0xBEEF, 0x12A4, 0x8005});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ImageWord(0, 15), 0xBEEF);
    EXPECT_EQ(ImageWord(0, 16), 1234);
    EXPECT_EQ(ImageWord(0, 17), 0);
    EXPECT_EQ(ImageWord(0, 18), 0x8006);
    EXPECT_TRUE(traced("StX|  Dump:0.15=48879"));

    run("SHIFT 0 BUFWRDTODUMP 3 5 ;", {1, 2});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "  PLC_N:0 BufInd:3 DmpInd:5 BufCount: 2");
    // Buffer index 0 is the count slot, so it is refused.
    run("BUFBCDTODUMP 0 5 ;", {1, 2});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "  PLC_N:0 BufInd:0 DmpInd:5 BufCount:2");
}

// INDCNTR n compares buffer field n with the current station number. Here field 3 holds 1, so only
// PLC 1 passes and gets value 5 in word 0.
TEST_F(EngineTransfers, StationCheckComparesTheCountedField)
{
    const QByteArray wrongStation = scada::toCp1251(u"Должно быть в PLC adr=INDCNTR - номер PLC");
    run("PLC 0 INDCNTR 3 BUFWRDTODUMP 1 0 ;", {5, 6, 1});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], wrongStation);
    run("PLC 1 INDCNTR 3 BUFWRDTODUMP 1 0 ;", {5, 6, 1});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ImageWord(1, 0), 5);
    // With INDCNTR 0 the value count is compared; above 1000 nothing matches; INDCNTR_OFF checks nothing.
    run("PLC 1 INDCNTR 0 BUFWRDTODUMP 1 1 ;", {9});
    EXPECT_TRUE(errors.empty());
    run("PLC 1 INDCNTR 1001 BUFWRDTODUMP 1 1 ;", {9});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], wrongStation);
    run("INDCNTR_OFF PLC 0 BUFWRDTODUMP 1 1 ;", {9});
    EXPECT_TRUE(errors.empty());
    // Parameter errors of PLC and INDCNTR.
    run("PLC 5 ;", {});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "PLC Param:5 err");
    EXPECT_EQ(engine.state().CurPLC, 0);
    run("INDCNTR -1 ;", {});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "INDCNTR Param:-1 err");
}

// For station 1 the bit is not written into the image. A write line for SetBitDump is queued
// instead: NetAddr and Node as "0102", the dump index in hex (407 = 0x197), the bit (15 = 0F), and
// 01 or 00 depending on whether the chosen buffer bit is set. 0x0008 has bit 3 set and bit 2
// clear.
TEST_F(EngineTransfers, BitTransferQueuesAWriteCommandInsteadOfWritingTheImage)
{
    PLCNet[1].SetBitDump = QStringLiteral("WrBit");
    PLCNet[1].NetAddr = 1;
    PLCNet[1].Node = 2;
    run("PLC 1 BUFBITTODUMP 1 3 407 5 BUFBITTODUMP 1 2 408 15 ;", {0x0008});
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(ListComand.Count, 2);
    EXPECT_EQ(ListComand.Items[0], "Call WrBit 0102 0197 05 01 ;");
    EXPECT_EQ(ListComand.Items[1], "Call WrBit 0102 0198 0F 00 ;");
    EXPECT_EQ(ImageWord(1, 407), 0);
    EXPECT_TRUE(traced("StX|  Dump:1.407.5=True"));

    // Bit 16 is out of range, and no command is queued; the queue isn't emptied between runs, so
    // its count stays at 2.
    run("BUFBITTODUMP 1 16 407 5 ;", {1});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "  PLC_N:1 BufInd:1 BitInd:16 DmpInd:407 DmpBit:5 BufCount: 1");
    EXPECT_EQ(ListComand.Count, 2);
}

// Without cycle mode the refused transfer is first reported as an unknown operator and then with
// its detail line; one value at index 1999 is refused, consistent with word 1999 staying unwritten
// above.
TEST_F(EngineTransfers, RefusedTransferIsReportedAsUnknownOutsideCycleMode)
{
    engine.setScript(ProtocolScript::fromText("T=BUFTODUMP 1999 ;\nN=NOP ;\nEnd=NOP ;\n"));
    engine.reset();
    engine.setRecordErrors(true);
    ProtocolEngineProbe::state(engine).RxBuf[0] = 1;
    engine.start();
    engine.tickStep();
    ASSERT_EQ(engine.view().MemoErr.size(), 2);
    EXPECT_EQ(engine.view().MemoErr[0], QStringLiteral("T Неизвестный оператор: BUFTODUMP"));
    EXPECT_EQ(engine.view().MemoErr[1], QStringLiteral("  PLC_N:0 DmpInd:1999 BufCount: 1"));
}

// RXTOTRANS passes the received text to the interpreter, marked as coming from the PLC link, and
// also to the reply hook. CALLDRIVER builds a CallDriver call under the same prefix: bare words
// are upper-cased, quoted text keeps its space, and PAR00 is expanded, marked internal. The two
// buffer statements make no further request here.
TEST_F(EngineTransfers, InterpreterAndReplyHooks)
{
    std::vector<std::pair<QByteArray, RequestOrigin>> requests;
    QByteArray reply;
    ProtocolEngineHooks hooks = engine.hooks();
    hooks.interpret = [&](const QByteArray &l, RequestOrigin o) { requests.push_back({l, o}); };
    hooks.transReply = [&](const QByteArray &r) { reply = r; };
    engine.setHooks(std::move(hooks));
    engine.setScript(ProtocolScript::fromText(
        "A=RXTOTRANS ;\nB=CALLDRIVER a 'b c' PAR00 ;\nC=RXTOBUFFER ;\nD=COPY RXTOBUFFERLIST ;\nEnd=NOP ;\n"));
    ProtocolEngineProbe::state(engine).CallParams[0] = "P0";
    startCycle(true);
    engine.setKMult(50);
    ProtocolEngineProbe::controls(engine).EditRX.clear();
    engine.appendReceived("SYS457306.DoSomething;");
    ticks(1);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].first, "SYS457306.DoSomething;");
    EXPECT_EQ(requests[0].second, RequestOrigin::PlcLink);
    EXPECT_EQ(requests[1].first, "SYS457306.CallDriver( A,B C,P0 );");
    EXPECT_EQ(requests[1].second, RequestOrigin::Internal);
    EXPECT_EQ(reply, "SYS457306.DoSomething;");
    EXPECT_EQ(engine.view().TransReply, reply);
    EXPECT_TRUE(traced("Com|CallDriver( A,B C,P0 );"));
}

// MESSAGE upper-cases its text and adds the name of the current station in parentheses; the
// end-to-end test counts "NO ANSWER" lines built this way.
TEST_F(EngineTransfers, MessageGoesToThePaneWithTheStationName)
{
    PLCNet[1].Name = QStringLiteral("Станция 2");
    engine.setScript(ProtocolScript::fromText("A=PLC 1 MESSAGE 'no answer' ;\nEnd=NOP ;\n"));
    engine.setRecordErrors(true);
    startCycle(true);
    engine.setKMult(50);
    ticks(1);
    ASSERT_EQ(engine.view().MemoErr.size(), 1);
    EXPECT_TRUE(engine.view().MemoErr[0].endsWith(QStringLiteral(" : NO ANSWER (Станция 2) "))) << engine.view().MemoErr[0].toStdString();
}
