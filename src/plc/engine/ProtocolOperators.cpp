// The script's operators: the table from keyword to handler, and one short handler per keyword. A handler runs
// with the keyword in ProtToken and reads its operands from the line itself.
#include "plc/engine/ProtocolEngine.h"

#include "platform/Codec1251.h"
#include "platform/Format.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"

#include <QTime>
#include <array>
#include <cstring>
#include <vector>

namespace scada {

namespace {

const QByteArray &callLabelMissingText()
{
    static const QByteArray t = scada::toCp1251(u"CALL_ (метка не существует)");
    return t;
}

} // namespace

// The keywords are disjoint from everything the frame builder takes (frame parts, macros, texts in apostrophes): no
// token is both. So looking a token up here first, and offering it to the frame builder only when no keyword names
// it, gives the same result as trying the two in either order.
ProtocolEngine::Handler ProtocolEngine::keywordHandler(const QByteArray &token)
{
    struct Keyword {
        QByteArrayView name;
        Handler run;
    };
    // Order in the table does not matter, as a token must equal a name in length and every byte.
    static const Keyword kKeywords[] = {
        {"NOP", &ProtocolEngine::opNop},
        {"INDCNTR_OFF", &ProtocolEngine::opIndCntrOff},
        {"PLC", &ProtocolEngine::opPlc},
        {"HEADER", &ProtocolEngine::opHeader},
        {"ADDRESS", &ProtocolEngine::opAddress},
        {"SHIFT", &ProtocolEngine::opShift},
        {"MESSAGE", &ProtocolEngine::opMessage},
        {"ASCII", &ProtocolEngine::opAscii},
        {"CODE2", &ProtocolEngine::opCode2},
        {"INDCNTR", &ProtocolEngine::opIndCntr},
        {"GOTO", &ProtocolEngine::opGoTo},
        {"LISTCOMAND", &ProtocolEngine::opListComand},
        {"CALL", &ProtocolEngine::opCall},
        {"CALLST", &ProtocolEngine::opCallSt},
        {"RET", &ProtocolEngine::opRet},
        {"TIMEOUT", &ProtocolEngine::opTimeOut},
        {"NOPLCENABLED", &ProtocolEngine::opNoPlcEnabled},
        {"TX", &ProtocolEngine::opTx},
        {"COPY", &ProtocolEngine::opCopy},
        {"BUFTODUMP", &ProtocolEngine::opBufToDump},
        {"BUFWRDTODUMP", &ProtocolEngine::opBufWrdToDump},
        {"BUFBCDTODUMP", &ProtocolEngine::opBufBcdToDump},
        {"BUFBITTODUMP", &ProtocolEngine::opBufBitToDump},
        {"RXTOTRANS", &ProtocolEngine::opRxToTrans},
        {"CALLDRIVER", &ProtocolEngine::opCallDriver},
        {"RXTOBUFFER", &ProtocolEngine::opRxToBuffer},
        {"RXTOBUFFERLIST", &ProtocolEngine::opRxToBufferList},
        {"RX", &ProtocolEngine::opRx},
        {";", &ProtocolEngine::opTerminator},
    };
    // Grouped by length: a token is compared with the two or three keywords of its own length at most.
    static constexpr qsizetype kLongest = 16;
    // Built once, on first call: one bucket per name length. kLongest must stay at least the
    // longest keyword's length, since a longer name would index past the array.
    static const auto byLength = [] {
        std::array<std::vector<Keyword>, kLongest + 1> t;
        for (const Keyword &k : kKeywords)
            t[static_cast<size_t>(k.name.size())].push_back(k);
        return t;
    }();
    if (token.size() > kLongest)
        return nullptr;
    // Every name in the bucket has the token's length, so memcmp over that length is an exact,
    // case-sensitive match and "RX" never matches "RXTOTRANS".
    for (const Keyword &k : byLength[static_cast<size_t>(token.size())])
        if (std::memcmp(k.name.data(), token.constData(), static_cast<size_t>(k.name.size())) == 0)
            return k.run;
    return nullptr;
}

ProtocolEngine::Flow ProtocolEngine::runToken()
{
    // OperatorKnown starts false for each token; a handler or the frame builder sets it when the
    // token is understood, and an unknown token still gives Flow::Report with it false.
    s_.OperatorKnown = false;
    s_.ProtWord = s_.ProtToken;
    c_.StepST = s_.ProtWord;
    if (const Handler run = keywordHandler(s_.ProtToken))
        return (this->*run)();
    if (Interpritator())
        s_.OperatorKnown = true;
    return Flow::Report;
}

// ---- Settings of the frame and the station ------------------------------------------------------------------

ProtocolEngine::Flow ProtocolEngine::opNop()
{
    s_.OperatorKnown = true;
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opIndCntrOff()
{
    // -1 makes stationCheck accept any reply.
    s_.IndCntr = -1;
    s_.OperatorKnown = true;
    trace("Com", [] { return QByteArray("INDCNTR -> False"); });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opPlc()
{
    const QByteArray n = readOperand();
    bool ok;
    const int v = ScriptStrToInt(n, &ok);
    trace("Com", [&] { return "PLC Dump->" + n; });
    // An unreadable or invalid station number leaves CurPLC unchanged, sets ProtError and leaves
    // the token unknown.
    if (ok && validStation(v)) {
        s_.CurPLC = v;
        s_.OperatorKnown = true;
    } else {
        s_.ProtError = "PLC Param:" + n + " err";
    }
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opHeader()
{
    s_.ProtHeader = readOperand();
    s_.OperatorKnown = true;
    trace("Com", [&] { return "HEADER ->" + s_.ProtHeader; });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opAddress()
{
    s_.ProtAddress = readOperand();
    s_.OperatorKnown = true;
    trace("Com", [&] { return "ADDRESS ->" + s_.ProtAddress; });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opShift()
{
    const QByteArray n = readOperand();
    bool ok;
    const int v = ScriptStrToInt(n, &ok);
    // An unreadable shift keeps the previous one, yet the operator counts as known.
    if (ok)
        s_.ProtShift = v;
    s_.OperatorKnown = true;
    trace("Com", [&] { return "SHIFT ->" + n; });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opMessage()
{
    const QByteArray t = readOperand();
    s_.OperatorKnown = true;
    // A memo line is written only for non-empty text with CheckMemoErr set; the station name is
    // empty when CurPLC is not valid.
    if (!t.isEmpty() && c_.CheckMemoErr) {
        const QString name = validStation(s_.CurPLC) ? PLCNet[static_cast<size_t>(s_.CurPLC)].Name : QString();
        addMemo(scada::formatLongTime(timeOfDay()) + QStringLiteral(" : ") + scada::fromCp1251(t) +
                QStringLiteral(" (") + name + QStringLiteral(") "));
    }
    trace("Com", [&] { return "MESSAGE ->" + t; });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opAscii()
{
    c_.CheckBoxASCII = true;
    s_.OperatorKnown = true;
    trace("Com", [] { return QByteArray("ASCII -> True"); });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opCode2()
{
    c_.CheckBoxASCII = false;
    s_.OperatorKnown = true;
    trace("Com", [] { return QByteArray("CODE2 -> True"); });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opIndCntr()
{
    const QByteArray n = readOperand();
    bool ok;
    const int v = ScriptStrToInt(n, &ok);
    trace("Com", [&] { return "INDCNTR ->" + n; });
    // -1 is refused here, INDCNTR_OFF being the way to switch the check off; any other readable
    // value, 0 included, selects the buffer index stationCheck compares.
    if (ok && v != -1) {
        s_.IndCntr = v;
        s_.OperatorKnown = true;
    } else {
        s_.ProtError = "INDCNTR Param:" + n + " err";
    }
    return Flow::Report;
}

// ---- Control flow -------------------------------------------------------------------------------------------

ProtocolEngine::Flow ProtocolEngine::opGoTo()
{
    s_.ProtOperator = "GOTO";
    s_.OperatorKnown = true;
    // The jump happens only when the next operand is ';' or the character just before ProtPos is
    // ';'; otherwise the statement goes on without a jump.
    QByteArray label;
    readWord(label);
    const QByteArray next = readOperand();
    trace("Com", [&] { return "GOTO ->" + label; });
    const bool atTerminator =
        s_.ProtPos >= 1 && s_.ProtPos <= s_.ProtLine.size() && s_.ProtLine[s_.ProtPos - 1] == ';';
    if (is(next, ";") || atTerminator)
        NextComand(label, 0);
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opListComand()
{
    s_.ProtOperator = "LISTCOMAND";
    s_.OperatorKnown = true;
    if (queue_.isEmpty()) {
        trace("Com", [] { return QByteArray("LISTCOMAND "); });
        return Flow::Report;
    }
    // The oldest queued line is taken out and QueueLen updated before the line is checked, so a
    // rejected line is dropped as well.
    const QByteArray line = queue_.takeFirst();
    ListComand.QueueLen = static_cast<int32_t>(queue_.size());
    if (IsQueueLine(line)) {
        // The accepted line becomes the statement line, with ProtPos reset to 0 so reading starts
        // at its beginning.
        c_.EditStLine = line.trimmed();
        s_.ProtPos = 0;
        return Flow::Continue;
    }
    // Only procedure calls run from the queue: anything else could make the link send arbitrary text.
    const QString msg =
        QStringLiteral("LISTCOMAND: строка очереди отклонена (не CALL/CALLST): ") + scada::fromCp1251(line);
    addMemo(msg);
    trace("Err", [&] { return scada::toCp1251(msg); });
    return Flow::Report;
}

// Never jump to the target of an earlier call: that would repeat its write.
ProtocolEngine::Flow ProtocolEngine::callLabelMissing()
{
    // The error replaces any earlier one, and NextComand({}, 1) moves on instead of jumping.
    s_.ProtError = callLabelMissingText();
    trace("Err", [&] { return s_.ProtError; });
    NextComand({}, 1);
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opCall()
{
    s_.ProtOperator = "CALL";
    s_.OperatorKnown = true;
    // RET returns to the row after the current one.
    s_.ReturnRow = c_.Row + 1;
    QByteArray label;
    readWord(label);
    // findLabel giving 0 means the label does not exist.
    if (List_Protocol.findLabel(label) == 0)
        return callLabelMissing();
    c_.EditGoTo = label;
    trace("Com", [&] { return "CALL " + label; });
    // Up to kCallParams words become CallParams in order, each through OperandMacros, so a PAR
    // macro in a nested call takes the caller's parameter. ';' or an empty word ends the list, the
    // latter with an error; parameters not given keep their previous values. opCall does not jump;
    // opTerminator does for a CALL statement.
    for (int i = 0; i < kCallParams; ++i) {
        QByteArray p;
        readWord(p);
        if (p.isEmpty()) {
            s_.ProtError += "CALL Param:" + QByteArray::number(i) + ": " + " err";
            break;
        }
        if (is(p, ";"))
            break;
        s_.CallParams[static_cast<size_t>(i)] = OperandMacros(p);
    }
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opCallSt()
{
    s_.ProtOperator = "CALLST";
    s_.OperatorKnown = true;
    s_.ReturnRow = c_.Row + 1;
    QByteArray label;
    readWord(label);
    // Cleared before the label check, so a missing label leaves it empty.
    s_.CallString.clear();
    trace("StX", [&] { return "CALLST " + label; });
    if (List_Protocol.findLabel(label) == 0)
        return callLabelMissing();
    c_.EditGoTo = label;
    // The rest of the line from ProtPos - 1 becomes the text PARST reads, and CALLST jumps at once
    // without waiting for a terminator.
    s_.CallString = s_.ProtPos >= 1 ? s_.ProtLine.mid(s_.ProtPos - 1) : s_.ProtLine;
    return jumpToCallTarget();
}

ProtocolEngine::Flow ProtocolEngine::jumpToCallTarget()
{
    NextComand(c_.EditGoTo, 0);
    return Flow::Account;
}

ProtocolEngine::Flow ProtocolEngine::opRet()
{
    s_.ProtOperator = "RET";
    s_.OperatorKnown = true;
    // ReturnRow is reset to 1 after the jump. In turbo mode RET gives Flow::Continue instead of
    // Flow::Account.
    NextComand("<I>", s_.ReturnRow);
    s_.ReturnRow = 1;
    trace("Com", [] { return QByteArray("RET"); });
    return c_.CheckBoxTurbo ? Flow::Continue : Flow::Account;
}

ProtocolEngine::Flow ProtocolEngine::opTimeOut()
{
    s_.OperatorKnown = true;
    QByteArray n;
    readWord(n);
    bool ok;
    const int v = ScriptStrToInt(n, &ok);
    // An unreadable time gives 0. Only with a following GOTO is the time-out armed, its target in
    // EditGoTo and its start taken now; without it only IntOutTimeOut changes.
    c_.IntOutTimeOut = ok ? v : 0;
    QByteArray next;
    readWord(next);
    const bool withGoTo = is(next, "GOTO");
    if (withGoTo) {
        QByteArray target;
        readWord(target);
        c_.EditGoTo = target.trimmed();
        s_.TimeOutOn = true;
        armedTimeOutMs_ = c_.IntOutTimeOut;
        timeOutFromNs_ = nowNs(); // until a request leaves
    }
    trace("Com", [&] {
        return "TIMEOUT " + QByteArray::number(c_.IntOutTimeOut) + " " +
               (withGoTo ? " GoTo " + c_.EditGoTo : QByteArray());
    });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opNoPlcEnabled()
{
    s_.OperatorKnown = true;
    // An invalid station counts as not enabled. The rest of the line runs only when the station is
    // not enabled; an enabled one moves on to the next statement.
    const bool enabled = validStation(s_.CurPLC) && PLCNet[static_cast<size_t>(s_.CurPLC)].Enabled;
    if (!enabled)
        return Flow::Continue;
    NextComand({}, 1);
    return Flow::Report;
}

// ---- Frames and the received text ---------------------------------------------------------------------------

// The operators that end the frame under way. The token is emptied, as no later test may take it again.
ProtocolEngine::Flow ProtocolEngine::takeFrameOperator(const char *op)
{
    s_.ProtOperator = op;
    clearFrameFields();
    s_.OperatorKnown = true;
    s_.ProtToken.clear();
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opTx()
{
    // A new frame starts: frame, checksum text and displays are emptied, and later tokens are
    // built with TX checksums until the terminator sends the frame.
    s_.ProtFrame.clear();
    s_.ProtCrcText.clear();
    setEditTX({});
    c_.EditStrCRC.clear();
    c_.EditRX.clear();
    c_.StepST.clear();
    s_.ProtOperator = "TX";
    s_.OperatorKnown = true;
    s_.ProtToken.clear();
    trace("Com", [] { return QByteArray("TX"); });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opCopy()
{
    takeFrameOperator("COPY");
    trace("Com", [] { return QByteArray("COPY"); });
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opRxToTrans()
{
    takeFrameOperator("RXTOTRANS");
    // The received text goes to the interpret hook, if set, marked as coming from the PLC link.
    if (hooks_.interpret)
        hooks_.interpret(c_.EditRX, RequestOrigin::PlcLink);
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opCallDriver()
{
    takeFrameOperator("CALLDRIVER");
    QByteArray args;
    // Up to 12 words, each through OperandMacros, joined by commas; ';' or an empty word ends the
    // list. The call goes to the interpret hook as an internal request.
    for (int i = 0; i < 12; ++i) {
        QByteArray a;
        readWord(a);
        if (a.isEmpty() || is(a, ";"))
            break;
        if (i > 0)
            args += ',';
        args += OperandMacros(a);
    }
    trace("Com", [&] { return "CallDriver( " + args + " );"; });
    if (hooks_.interpret)
        hooks_.interpret("SYS457306.CallDriver( " + args + " );", RequestOrigin::Internal);
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opRxToBuffer()
{
    takeFrameOperator("RXTOBUFFER");
    // The received text is kept as TransReply and handed to the transReply hook, if set.
    c_.TransReply = c_.EditRX;
    if (hooks_.transReply)
        hooks_.transReply(c_.TransReply);
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opRxToBufferList() { return takeFrameOperator("RXTOBUFFERLIST"); }

ProtocolEngine::Flow ProtocolEngine::opRx()
{
    // A new mask starts: the following tokens build it in ProtFrame, and LastMask is cleared so it
    // is traced once.
    s_.ProtFrame.clear();
    s_.ProtCrcText.clear();
    c_.EditStrCRC.clear();
    c_.StepST.clear();
    s_.LastMask.clear();
    c_.iIntegerRXCount = 0;
    c_.LedRX_Err = false;
    s_.ProtOperator = "RX";
    s_.OperatorKnown = true;
    s_.ProtToken.clear();
    trace("Com", [] { return QByteArray("RX"); });
    return Flow::Report;
}

// A transfer that is refused counts as not taken and keeps its token for the report.
ProtocolEngine::Flow ProtocolEngine::transfer(bool done)
{
    if (done) {
        s_.OperatorKnown = true;
        s_.ProtToken.clear();
    }
    return Flow::Report;
}

ProtocolEngine::Flow ProtocolEngine::opBufToDump() { return transfer(bufToDump()); }
ProtocolEngine::Flow ProtocolEngine::opBufWrdToDump() { return transfer(bufWrdToDump(false)); }
ProtocolEngine::Flow ProtocolEngine::opBufBcdToDump() { return transfer(bufWrdToDump(true)); }
ProtocolEngine::Flow ProtocolEngine::opBufBitToDump() { return transfer(bufBitToDump()); }

// ---- The terminator -----------------------------------------------------------------------------------------

ProtocolEngine::Flow ProtocolEngine::opTerminator()
{
    s_.OperatorKnown = true;
    // The statement's operator decides: CALL and CALLST jump to the target; RX hands over to
    // checkRx, which decides whether to move on; TX sends the frame first; TX and every other
    // operator then move on with NextComand({}, 1).
    if (is(s_.ProtOperator, "CALL") || is(s_.ProtOperator, "CALLST"))
        return jumpToCallTarget();
    if (is(s_.ProtOperator, "RX"))
        return checkRx();
    if (is(s_.ProtOperator, "TX"))
        sendTx();
    NextComand({}, 1);
    return Flow::Report;
}

} // namespace scada
