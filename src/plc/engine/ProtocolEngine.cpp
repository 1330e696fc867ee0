#include "plc/engine/ProtocolEngine.h"

#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Format.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QFileInfo>
#include <QFile>
#include <algorithm>
#include <climits>

namespace scada {

namespace {

const QByteArray &callLabelMissing()
{
    static const QByteArray t = scada::toCp1251(u"CALL_ (метка не существует)");
    return t;
}

bool validStation(int p) { return p >= 0 && p < MaxPLC; }

} // namespace

int ScriptStrToInt(QByteArrayView s, bool *ok)
{
    *ok = false;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    bool neg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return 0;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return 0;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (v > (base == 16 ? 0xFFFFFFFFull : 0x80000000ull))
            return 0;
    }
    int64_t r;
    if (base == 16)
        r = static_cast<int32_t>(static_cast<uint32_t>(v)); // hexadecimal wraps to 32 bits as Delphi's does
    else
        r = static_cast<int64_t>(v);
    if (neg)
        r = -r;
    if (r > INT_MAX || r < INT_MIN)
        return 0;
    *ok = true;
    return static_cast<int>(r);
}

int ScriptHexToInt(QByteArrayView s, bool *ok)
{
    // As StrToInt of "$" + s: hexadecimal digits only, wrapping to 32 bits.
    *ok = false;
    if (s.isEmpty())
        return 0;
    uint64_t v = 0;
    for (const char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return 0;
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    *ok = true;
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

ProtocolEngine::ProtocolEngine(scada::Clock *clock) : clock_(clock) {}

int64_t ProtocolEngine::nowNs() const
{
    return (clock_ ? *clock_ : scada::Clock::instance()).monotonicNs();
}

void ProtocolEngine::setScript(ProtocolScript script)
{
    List_Protocol = std::move(script);
    // The current row must stay a row of the new table until the caller resets the engine.
    if (Row >= List_Protocol.RowCount())
        Row = std::max(0, List_Protocol.RowCount() - 1);
}

bool ProtocolEngine::loadScriptFile(const QString &path, QString &message)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("Файл: ") + path + QStringLiteral(" не найден!");
        return false;
    }
    setScript(ProtocolScript::fromText(f.readAll()));
    message = QStringLiteral("протокол: ") + path;
    return true;
}

// ---- Controls -----------------------------------------------------------------------------------------------

void ProtocolEngine::BitBtnStepClick()
{
    StepOn = true;
    MemoErr.clear();
    ProtError.clear();
    EditStrCRC = ProtCrcText;
}

void ProtocolEngine::BitBtnResetClick()
{
    ProtFrame = ">";
    StepST = EditGoTo = EditRX = EditMaskRX = EditStrCRC = EditCRC = ">";
    setEditTX(">");
    IntStep = 0;
    IntOutTimeOut = 0;
    LedRX_Err = false;
    MemoErr.clear();
    NextComand("<I>", 1);
}

void ProtocolEngine::CheckBoxTurboClick(bool on)
{
    CheckBoxTurbo = on;
    if (on) {
        CheckBoxStep = false;
        CheckBoxStepEnabled = false;
        CheckBoxCikleEnabled = false;
        if (!CheckBoxCikle) {
            CheckBoxCikle = true;
            BitBtnResetClick();
            BitBtnStepClick();
        }
    } else {
        CheckBoxStepEnabled = true;
        CheckBoxCikleEnabled = true;
    }
}

void ProtocolEngine::KeyResetCTClick()
{
    IntOutNormRead = 0;
    IntOutErrRead = 0;
    IntOutWhiteTime = 0;
}

void ProtocolEngine::List_ProtocolDblClick(int row)
{
    if (CheckBoxTurbo || CheckBoxCikle || row < 1 || row >= List_Protocol.RowCount())
        return;
    setLabel(List_Protocol.row(row).Label);
    EditStLine = List_Protocol.row(row).Operand.trimmed();
}

// ---- Row change ---------------------------------------------------------------------------------------------

void ProtocolEngine::NextComand(const QByteArray &label, int offset)
{
    ProtPos = 0;
    ProtCrcText.clear();
    ProtOperator.clear();
    EditStLine.clear();
    StepST.clear();
    EditStrCRC.clear();
    EditCRC.clear();
    EditMaskRX.clear();
    if (!CheckBoxCikle)
        StepOn = false;

    const int rowCount = List_Protocol.RowCount();
    auto byOffset = [&](int target) {
        if (target >= 1 && target < rowCount - 1)
            takeRow(target);
    };
    if (label.isEmpty()) {
        if (offset != 0)
            byOffset(Row + offset);
    } else if (label == "<I>" && offset != 0) {
        byOffset(offset);
    } else {
        const int r = List_Protocol.findLabel(label);
        if (offset == 0)
            takeRow(r > 0 ? r : 1);
        else if (r > 0)
            byOffset(r + offset);
        else
            takeRow(1);
    }
}

void ProtocolEngine::takeRow(int r)
{
    if (r < 1 || r >= List_Protocol.RowCount())
        return; // a table with no script row: nothing to take
    EditStLine = List_Protocol.operandFor(r).trimmed();
    Row = r;
    setLabel(List_Protocol.row(r).Label);
}

void ProtocolEngine::setLabel(const QByteArray &label)
{
    if (label == EditLabel)
        return;
    EditLabel = label;
    // EditLabelChange feeds the watchdog at once.
    StallCount = 0;
    LastLabel = EditLabel;
}

// ---- Messages and trace -------------------------------------------------------------------------------------

void ProtocolEngine::addMemo(const QString &line)
{
    if (MemoErr.size() > kMemoMaxLines)
        MemoErr.removeFirst();
    MemoErr.append(line);
    if (hooks.memoErr)
        hooks.memoErr(line);
}

void ProtocolEngine::traceLine(const char *kind, const QByteArray &line) { hooks.trace(kind, line); }

void ProtocolEngine::clearFrameFields()
{
    ProtFrame.clear();
    ProtCrcText.clear();
    setEditTX({});
    EditStrCRC.clear();
}

void ProtocolEngine::setEditTX(const QByteArray &text)
{
    if (text == EditTX)
        return;
    EditTX = text;
    if (EditTX.isEmpty() || EditTX == ">")
        return;
    const QByteArray frame = EditTX;
    EditTX.clear(); // the send path empties the field once the frame is handed over
    if (hooks.sendFrame)
        hooks.sendFrame(frame, CheckBoxASCII);
}

// ---- Link side ----------------------------------------------------------------------------------------------

void ProtocolEngine::appendReceived(const QByteArray &text)
{
    const qsizetype room = kRxCap - EditRX.size();
    if (room <= 0)
        return;
    EditRX += text.left(room);
}

bool ProtocolEngine::Add_ComandList(const QByteArray &line)
{
    bool added = false;
    if (DListComandBox.size() < kQueueMax) {
        DListComandBox.append(line);
        added = true;
    }
    ListComand.QueueLen = static_cast<int32_t>(DListComandBox.size());
    return added;
}

bool ProtocolEngine::IsQueueLine(const QByteArray &line)
{
    int pos = 0;
    QByteArray first;
    GetWord(line.trimmed(), pos, first);
    UpperAscii(first);
    return first == "CALL" || first == "CALLST";
}

// ---- The engine tick ----------------------------------------------------------------------------------------

bool ProtocolEngine::readWord(QByteArray &token)
{
    GetWord(ProtLine, ProtPos, token);
    UpperAscii(token);
    return !token.isEmpty();
}

QByteArray ProtocolEngine::readOperand()
{
    QByteArray t;
    readWord(t);
    return OperandMacros(t);
}

void ProtocolEngine::tickStep()
{
    if (!StepOn)
        return;
    SetCurrent("PLC_Form", "TimerStep");
    tickStart_ = nowNs();
    TickLines = 1;
    StepElapsedNs = 0;
    for (;;) {
        // The budget is always measured on the monotonic clock, whether or not a counter frequency is known; the
        // reading taken at the end of the previous token serves for the start of this one.
        if (StepElapsedNs > kTickBudgetNs)
            return;
        ProtError.clear();
        IntStep = ProtPos;
        ProtLine = EditStLine.isEmpty() ? QByteArray(";") : EditStLine;
        readWord(ProtToken);
        ++TokensRead;

        Flow flow;
        if (is(EditLabel, "//")) {
            NextComand({}, 1);
            flow = CheckBoxTurbo ? Flow::Continue : Flow::Step9;
        } else {
            flow = runToken();
        }
        if (flow == Flow::EndTick)
            return;
        if (flow == Flow::Continue) {
            // Every pass counts toward the cap, so a loop that skips the accounting still ends.
            if (++TickLines > kMaxTickTokens || !StepOn)
                return;
            StepElapsedNs = nowNs() - tickStart_;
            continue;
        }
        if (flow == Flow::Report)
            report();
        // Accounting.
        StepElapsedNs = nowNs() - tickStart_;
        if (++KMultCount >= IntDelay) {
            KMultCount = 0;
            return;
        }
        if (StepElapsedNs > kTickBudgetNs)
            return;
        if (++TickLines > kMaxTickTokens)
            return;
        if (!CheckBoxTurbo || !StepOn)
            return;
    }
}

void ProtocolEngine::report()
{
    EditErr = ProtError;
    if (!ProtError.isEmpty())
        trace("Err", [&] { return ProtError; });
    if (CheckBoxStep)
        StepOn = false;
    if (CheckBoxCikle)
        return;
    if (!OperatorKnown && CheckMemoErr) {
        const QString line =
            scada::fromCp1251(EditLabel) + QStringLiteral(" Неизвестный оператор: ") + scada::fromCp1251(ProtToken);
        addMemo(line);
        trace("Err", [&] { return scada::toCp1251(line); });
        NextComand({}, 1);
    }
    if (!ProtError.isEmpty() && CheckMemoErr)
        addMemo(scada::fromCp1251(ProtError));
}

ProtocolEngine::Flow ProtocolEngine::runToken()
{
    OperatorKnown = false;
    ProtWord = ProtToken;
    StepST = ProtWord;
    QByteArray &tok = ProtToken;

    if (is(tok, "NOP"))
        OperatorKnown = true;
    if (is(tok, "INDCNTR_OFF")) {
        IndCntr = -1;
        OperatorKnown = true;
        trace("Com", [] { return QByteArray("INDCNTR -> False"); });
    }
    if (Interpritator())
        OperatorKnown = true;
    if (is(tok, "PLC")) {
        const QByteArray n = readOperand();
        bool ok;
        const int v = ScriptStrToInt(n, &ok);
        trace("Com", [&] { return "PLC Dump->" + n; });
        if (ok && validStation(v)) {
            CurPLC = v;
            OperatorKnown = true;
        } else {
            ProtError = "PLC Param:" + n + " err";
        }
    }
    if (is(tok, "HEADER")) {
        ProtHeader = readOperand();
        OperatorKnown = true;
        trace("Com", [&] { return "HEADER ->" + ProtHeader; });
    }
    if (is(tok, "ADDRESS")) {
        ProtAddress = readOperand();
        OperatorKnown = true;
        trace("Com", [&] { return "ADDRESS ->" + ProtAddress; });
    }
    if (is(tok, "SHIFT")) {
        const QByteArray n = readOperand();
        bool ok;
        const int v = ScriptStrToInt(n, &ok);
        if (ok)
            ProtShift = v;
        OperatorKnown = true;
        trace("Com", [&] { return "SHIFT ->" + n; });
    }
    if (is(tok, "MESSAGE")) {
        const QByteArray t = readOperand();
        OperatorKnown = true;
        if (!t.isEmpty() && CheckMemoErr) {
            const QString name = validStation(CurPLC) ? PLCNet[static_cast<size_t>(CurPLC)].Name : QString();
            const QTime time = (clock_ ? *clock_ : scada::Clock::instance()).now().time();
            addMemo(scada::formatLongTime(time) + QStringLiteral(" : ") + scada::fromCp1251(t) + QStringLiteral(" (") +
                    name + QStringLiteral(") "));
        }
        trace("Com", [&] { return "MESSAGE ->" + t; });
    }
    if (is(tok, "ASCII")) {
        CheckBoxASCII = true;
        OperatorKnown = true;
        trace("Com", [] { return QByteArray("ASCII -> True"); });
    }
    if (is(tok, "CODE2")) {
        CheckBoxASCII = false;
        OperatorKnown = true;
        trace("Com", [] { return QByteArray("CODE2 -> True"); });
    }
    if (is(tok, "INDCNTR")) {
        const QByteArray n = readOperand();
        bool ok;
        const int v = ScriptStrToInt(n, &ok);
        trace("Com", [&] { return "INDCNTR ->" + n; });
        if (ok && v != -1) {
            IndCntr = v;
            OperatorKnown = true;
        } else {
            ProtError = "INDCNTR Param:" + n + " err";
        }
    }
    if (is(tok, "GOTO")) {
        ProtOperator = "GOTO";
        OperatorKnown = true;
        QByteArray label;
        readWord(label);
        const QByteArray next = readOperand();
        trace("Com", [&] { return "GOTO ->" + label; });
        const bool atTerminator = ProtPos >= 1 && ProtPos <= ProtLine.size() && ProtLine[ProtPos - 1] == ';';
        if (is(next, ";") || atTerminator)
            NextComand(label, 0);
    }
    if (is(tok, "LISTCOMAND")) {
        ProtOperator = "LISTCOMAND";
        OperatorKnown = true;
        if (!DListComandBox.isEmpty()) {
            const QByteArray line = DListComandBox.takeFirst();
            ListComand.QueueLen = static_cast<int32_t>(DListComandBox.size());
            if (IsQueueLine(line)) {
                EditStLine = line.trimmed();
                ProtPos = 0;
                return Flow::Continue;
            }
            // Only procedure calls run from the queue: anything else could make the link send arbitrary text.
            const QString msg = QStringLiteral("LISTCOMAND: строка очереди отклонена (не CALL/CALLST): ") +
                                scada::fromCp1251(line);
            addMemo(msg);
            trace("Err", [&] { return scada::toCp1251(msg); });
        } else {
            trace("Com", [] { return QByteArray("LISTCOMAND "); });
        }
    }
    if (is(tok, "CALL")) {
        ProtOperator = "CALL";
        OperatorKnown = true;
        ReturnRow = Row + 1;
        QByteArray label;
        readWord(label);
        if (List_Protocol.findLabel(label) == 0) {
            // Never jump to the target of an earlier call: that would repeat its write.
            ProtError = callLabelMissing();
            trace("Err", [&] { return ProtError; });
            NextComand({}, 1);
            return Flow::Report;
        }
        EditGoTo = label;
        trace("Com", [&] { return "CALL " + label; });
        for (int i = 0; i < kCallParams; ++i) {
            QByteArray p;
            readWord(p);
            if (p.isEmpty()) {
                ProtError += "CALL Param:" + QByteArray::number(i) + ": " + " err";
                break;
            }
            if (is(p, ";"))
                break;
            CallParams[static_cast<size_t>(i)] = OperandMacros(p);
        }
    }
    if (is(tok, "CALLST")) {
        ProtOperator = "CALLST";
        OperatorKnown = true;
        ReturnRow = Row + 1;
        QByteArray label;
        readWord(label);
        CallString.clear();
        trace("StX", [&] { return "CALLST " + label; });
        if (List_Protocol.findLabel(label) == 0) {
            ProtError = callLabelMissing();
            trace("Err", [&] { return ProtError; });
            NextComand({}, 1);
            return Flow::Report;
        }
        EditGoTo = label;
        CallString = ProtPos >= 1 ? ProtLine.mid(ProtPos - 1) : ProtLine;
        NextComand(EditGoTo, 0);
        return Flow::Step9;
    }
    if (is(tok, "RET")) {
        ProtOperator = "RET";
        OperatorKnown = true;
        NextComand("<I>", ReturnRow);
        ReturnRow = 1;
        trace("Com", [] { return QByteArray("RET"); });
        return CheckBoxTurbo ? Flow::Continue : Flow::Step9;
    }
    if (is(tok, "TIMEOUT")) {
        OperatorKnown = true;
        QByteArray n;
        readWord(n);
        bool ok;
        const int v = ScriptStrToInt(n, &ok);
        IntOutTimeOut = ok ? v : 0;
        QByteArray next;
        readWord(next);
        QByteArray target;
        const bool withGoTo = is(next, "GOTO");
        if (withGoTo) {
            readWord(target);
            EditGoTo = target.trimmed();
            TimeOutOn = true;
        }
        trace("Com", [&] {
            return "TIMEOUT " + QByteArray::number(IntOutTimeOut) + " " +
                   (withGoTo ? " GoTo " + EditGoTo : QByteArray());
        });
    }
    if (is(tok, "NOPLCENABLED")) {
        OperatorKnown = true;
        const bool enabled = validStation(CurPLC) && PLCNet[static_cast<size_t>(CurPLC)].Enabled;
        if (!enabled)
            return Flow::Continue;
        NextComand({}, 1);
    }
    if (is(tok, "TX")) {
        ProtFrame.clear();
        ProtCrcText.clear();
        setEditTX({});
        EditStrCRC.clear();
        EditRX.clear();
        StepST.clear();
        ProtOperator = "TX";
        OperatorKnown = true;
        tok.clear();
        trace("Com", [] { return QByteArray("TX"); });
    }
    if (is(tok, "COPY")) {
        ProtOperator = "COPY";
        clearFrameFields();
        OperatorKnown = true;
        tok.clear();
        trace("Com", [] { return QByteArray("COPY"); });
    }
    if (is(tok, "BUFTODUMP")) {
        if (bufToDump()) {
            OperatorKnown = true;
            tok.clear();
        }
    }
    if (is(tok, "BUFWRDTODUMP")) {
        if (bufWrdToDump(false)) {
            OperatorKnown = true;
            tok.clear();
        }
    }
    if (is(tok, "BUFBCDTODUMP")) {
        if (bufWrdToDump(true)) {
            OperatorKnown = true;
            tok.clear();
        }
    }
    if (is(tok, "BUFBITTODUMP")) {
        if (bufBitToDump()) {
            OperatorKnown = true;
            tok.clear();
        }
    }
    if (is(tok, "RXTOTRANS")) {
        ProtOperator = "RXTOTRANS";
        clearFrameFields();
        OperatorKnown = true;
        tok.clear();
        if (hooks.interpret)
            hooks.interpret(EditRX, RequestOrigin::PlcLink);
    }
    if (is(tok, "CALLDRIVER")) {
        ProtOperator = "CALLDRIVER";
        clearFrameFields();
        OperatorKnown = true;
        tok.clear();
        QByteArray args;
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
        if (hooks.interpret)
            hooks.interpret("SYS457306.CallDriver( " + args + " );", RequestOrigin::Internal);
    }
    if (is(tok, "RXTOBUFFER")) {
        ProtOperator = "RXTOBUFFER";
        clearFrameFields();
        OperatorKnown = true;
        tok.clear();
        TransReply = EditRX;
        if (hooks.transReply)
            hooks.transReply(TransReply);
    }
    if (is(tok, "RXTOBUFFERLIST")) {
        ProtOperator = "RXTOBUFFERLIST";
        clearFrameFields();
        OperatorKnown = true;
        tok.clear();
    }
    if (is(tok, "RX")) {
        ProtFrame.clear();
        ProtCrcText.clear();
        EditStrCRC.clear();
        StepST.clear();
        LastMask.clear();
        iIntegerRXCount = 0;
        LedRX_Err = false;
        ProtOperator = "RX";
        OperatorKnown = true;
        tok.clear();
        trace("Com", [] { return QByteArray("RX"); });
    }
    if (is(tok, ";")) {
        OperatorKnown = true;
        if (is(ProtOperator, "CALL") || is(ProtOperator, "CALLST")) {
            NextComand(EditGoTo, 0);
            return Flow::Step9;
        }
        if (is(ProtOperator, "TX")) {
            sendTx();
            NextComand({}, 1);
        } else if (is(ProtOperator, "RX")) {
            return checkRx();
        } else {
            NextComand({}, 1);
        }
    }
    return Flow::Report;
}

// ---- Reply time-out, link supervision, watchdog, speed ------------------------------------------------------

void ProtocolEngine::tickTimeOut()
{
    if (!TimeOutOn)
        return;
    SetCurrent("PLC_Form", "TimerTimeOut");
    if (IntOutTimeOut > 0) {
        ReplyWaitTime += kTickMs;
        IntOutTimeOut = std::max(0, IntOutTimeOut - kTickMs);
    }
    if (IntOutTimeOut > 0) {
        superviseLinks();
        return;
    }
    ++IntOutErrRead;
    TimeOutOn = false;
    if (validStation(CurPLC)) {
        PLCNet[static_cast<size_t>(CurPLC)].LinkOK = 0;
        PLCNet[static_cast<size_t>(CurPLC)].Status = QStringLiteral("TimeOut");
    }
    NextComand(EditGoTo, 0);
    if (!CheckBoxCikle && CheckMemoErr && !ProtError.isEmpty())
        addMemo(QStringLiteral("Err: ") + scada::fromCp1251(ProtError));
    trace("Err", [&] { return "  TimeOut; Err:" + ProtError; });
    if (!ProtError.isEmpty())
        trace("Err", [&] { return "  Err :" + ProtError; });
    if (!EditRX.isEmpty())
        trace("RX", [&] { return "  Read:" + EditRX; });
}

void ProtocolEngine::superviseLinks()
{
    const int n = std::clamp(PLCNetCount, 0, MaxPLC);
    for (int i = 0; i < n; ++i) {
        TRecordNet &s = PLCNet[static_cast<size_t>(i)];
        if (!s.Status.isEmpty())
            s.NoAnswerTime += kTickMs;
        if (SpEdit_TimeOut < 0 || s.NoAnswerTime > static_cast<uint32_t>(SpEdit_TimeOut)) {
            s.NoAnswerTime = static_cast<uint32_t>(std::max(0, SpEdit_TimeOut + kTickMs));
            s.LinkOK = 0;
        } else if (s.AnswerCount > 0) {
            // A station that has never answered is not shown as answering.
            s.LinkOK = 1;
        }
    }
}

void ProtocolEngine::tickWatchdog()
{
    SetCurrent("PLC_Form", "ReBootTimerTimer");
    if ((CheckBoxCikle || CheckBoxTurbo) && StallCount < 10000)
        ++StallCount;
    if (EditLabel != LastLabel) {
        StallCount = 0;
        LastLabel = EditLabel;
    }
    if (StallCount > WatchdogLimit) {
        StallCount = 0;
        const QByteArray stalled = LastLabel; // the reset moves the label on; report where it stalled
        BitBtnResetClick();
        BitBtnStepClick();
        const QTime time = (clock_ ? *clock_ : scada::Clock::instance()).now().time();
        addMemo(scada::formatLongTime(time) + QStringLiteral(" : ") + QStringLiteral("Reboot protocol Step: ") +
                scada::fromCp1251(stalled));
    }
}

void ProtocolEngine::tickSpeed()
{
    for (int &t : PhaseTick) {
        if (t < 1000000)
            ++t;
    }
    if (SpeedTicks >= 100) {
        SpeedTicks = 0;
        IntOutSpeedRX = TxFrameCount;
        IntOutSpeedTX = RxFrameCount;
        TxFrameCount = 0;
        RxFrameCount = 0;
    } else {
        ++SpeedTicks;
    }
}

} // namespace scada
