#include "plc/engine/ProtocolEngine.h"

#include "platform/FileRead.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QFileInfo>
#include <QFile>
#include <algorithm>
#include <climits>
#include <utility>

namespace scada {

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

int64_t ProtocolEngine::nowNs() const
{
    return (clock_ ? *clock_ : scada::Clock::instance()).monotonicNs();
}

QTime ProtocolEngine::timeOfDay() const
{
    return (clock_ ? *clock_ : scada::Clock::instance()).now().time();
}

void ProtocolEngine::setScript(ProtocolScript script)
{
    List_Protocol = std::move(script);
    // The current row must stay a row of the new table until the caller resets the engine.
    if (c_.Row >= List_Protocol.RowCount())
        c_.Row = std::max(0, List_Protocol.RowCount() - 1);
}

bool ProtocolEngine::loadScriptFile(const QString &path, QString &message)
{
    FileBytes f = ReadFileBytes(path, kSettingsFileCap);
    if (!f.read()) {
        message = f.refused() ? f.error : QStringLiteral("Файл: ") + path + QStringLiteral(" не найден!");
        return false;
    }
    const QString nul = DropNulTail(f.bytes, path);
    // The script's lines are Windows-1251 bytes, as the frames and the peers take them.
    bool utf8 = false;
    setScript(ProtocolScript::fromText(fileTextAsCp1251(f.bytes, &utf8)));
    message = QStringLiteral("протокол: ") + path + (utf8 ? QLatin1Char('\n') + utf8FileNote(path) : QString())
              + (nul.isEmpty() ? QString() : QLatin1Char('\n') + nul);
    return true;
}

ProtocolView ProtocolEngine::view() const
{
    ProtocolView v = c_;
    v.EditTest_ = s_.ProtFrame;
    return v;
}

// ---- Controls -----------------------------------------------------------------------------------------------

void ProtocolEngine::start()
{
    s_.StepOn = true;
    c_.MemoErr.clear();
    s_.ProtError.clear();
    c_.EditStrCRC = s_.ProtCrcText;
}

void ProtocolEngine::reset()
{
    s_.ProtFrame = ">";
    c_.StepST = c_.EditGoTo = c_.EditRX = c_.EditMaskRX = c_.EditStrCRC = c_.EditCRC = ">";
    setEditTX(">");
    c_.IntStep = 0;
    c_.IntOutTimeOut = 0;
    c_.LedRX_Err = false;
    c_.MemoErr.clear();
    // A request held after a time-out belongs to the script's old position; the hold itself goes on.
    dropHeldFrame();
    NextComand("<I>", 1);
}

void ProtocolEngine::setTurbo(bool on)
{
    c_.CheckBoxTurbo = on;
    if (on) {
        c_.CheckBoxStep = false;
        c_.CheckBoxStepEnabled = false;
        c_.CheckBoxCikleEnabled = false;
        if (!c_.CheckBoxCikle) {
            c_.CheckBoxCikle = true;
            reset();
            start();
        }
    } else {
        c_.CheckBoxStepEnabled = true;
        c_.CheckBoxCikleEnabled = true;
    }
}

void ProtocolEngine::applyModes(bool step, bool cycle, bool turbo, int kmult)
{
    c_.CheckBoxStep = step;
    c_.CheckBoxCikle = cycle;
    // The turbo switch acts as its click does, as a checked switch does when it is set.
    if (turbo != c_.CheckBoxTurbo)
        setTurbo(turbo);
    c_.IntDelay = kmult;
    if (cycle || turbo) {
        c_.CheckBoxStep = false;
        c_.CheckBoxStepEnabled = false;
    }
}

void ProtocolEngine::startCycleTurbo()
{
    c_.CheckBoxCikle = true;
    reset();
    start();
    if (!c_.CheckBoxTurbo)
        setTurbo(true);
}

void ProtocolEngine::stopCycleTurbo()
{
    c_.CheckBoxCikle = false;
    if (c_.CheckBoxTurbo)
        setTurbo(false);
}

void ProtocolEngine::resetCounters()
{
    c_.IntOutNormRead = 0;
    c_.IntOutErrRead = 0;
    c_.IntOutWhiteTime = 0;
}

void ProtocolEngine::selectRow(int row)
{
    if (c_.CheckBoxTurbo || c_.CheckBoxCikle || row < 1 || row >= List_Protocol.RowCount())
        return;
    setLabel(List_Protocol.row(row).Label);
    c_.EditStLine = List_Protocol.row(row).Operand.trimmed();
}

// ---- Row change ---------------------------------------------------------------------------------------------

void ProtocolEngine::NextComand(const QByteArray &label, int offset)
{
    s_.ProtPos = 0;
    s_.ProtCrcText.clear();
    s_.ProtOperator.clear();
    c_.EditStLine.clear();
    c_.StepST.clear();
    c_.EditStrCRC.clear();
    c_.EditCRC.clear();
    c_.EditMaskRX.clear();
    rxParked_ = false;
    if (!c_.CheckBoxCikle)
        s_.StepOn = false;

    const int rowCount = List_Protocol.RowCount();
    auto byOffset = [&](int target) {
        if (target >= 1 && target < rowCount - 1)
            takeRow(target);
    };
    if (label.isEmpty()) {
        if (offset != 0)
            byOffset(c_.Row + offset);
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
    c_.EditStLine = List_Protocol.operandFor(r).trimmed();
    c_.Row = r;
    setLabel(List_Protocol.row(r).Label);
}

void ProtocolEngine::setLabel(const QByteArray &label)
{
    if (label == c_.EditLabel)
        return;
    c_.EditLabel = label;
    // EditLabelChange feeds the watchdog at once.
    s_.StallCount = 0;
    s_.LastLabel = c_.EditLabel;
}

// ---- Messages and trace -------------------------------------------------------------------------------------

void ProtocolEngine::addMemo(const QString &line)
{
    if (c_.MemoErr.size() > kMemoMaxLines)
        c_.MemoErr.removeFirst();
    c_.MemoErr.append(line);
    if (hooks_.memoErr)
        hooks_.memoErr(line);
}

void ProtocolEngine::traceLine(const char *kind, const QByteArray &line) { hooks_.trace(kind, line); }

void ProtocolEngine::clearFrameFields()
{
    s_.ProtFrame.clear();
    s_.ProtCrcText.clear();
    setEditTX({});
    c_.EditStrCRC.clear();
}

void ProtocolEngine::setEditTX(const QByteArray &text)
{
    if (text == c_.EditTX)
        return;
    c_.EditTX = text;
    if (c_.EditTX.isEmpty() || c_.EditTX == ">")
        return;
    const QByteArray frame = c_.EditTX;
    c_.EditTX.clear(); // the send path empties the field once the frame is handed over
    dropHeldFrame();   // a request that never left is replaced by the next one
    if (!matcher_.mayLeave(s_.CurPLC, nowNs())) {
        holdFrame(frame);
        return;
    }
    sendRequest(frame, c_.CheckBoxASCII, s_.CurPLC);
}

// ---- Requests and their replies -----------------------------------------------------------------------------
//
// The reply time-out runs from the moment its request leaves, on the monotonic clock, and received text is judged
// the moment it is handed over (ReplyMatcher): a candidate for the awaited reply is checked at once, so that a
// reply inside the script's TIMEOUT is taken whatever the ticks' phase. A request whose station is in its hold, or
// that would leave within the line's quiet time, waits here; it waits no longer than its own time-out and is then
// not sent at all, as a frame is not while the link is down.

ProtocolEngine::ProtocolEngine(scada::Clock *clock)
    : clock_(clock), matcher_([this](ReplyMatcher::Note n, int station, int ms) { noteReplies(n, station, ms); })
{
}

void ProtocolEngine::sendRequest(const QByteArray &frame, bool asciiMode, int station)
{
    // Text that came before this request is judged before the request's window opens.
    if (hooks_.pollReceived)
        hooks_.pollReceived();
    const int64_t now = nowNs();
    timeOutFromNs_ = now;
    windowChars_ = 0;
    matcher_.requestLeft(station, now, s_.TimeOutOn ? armedTimeOutMs_ : 0);
    if (hooks_.sendFrame)
        hooks_.sendFrame(frame, asciiMode);
}

void ProtocolEngine::frameNotSent() { matcher_.requestDropped(); }

void ProtocolEngine::holdFrame(const QByteArray &frame)
{
    hold_.frame = frame;
    hold_.frameAscii = c_.CheckBoxASCII;
    hold_.frameStation = s_.CurPLC;
    hold_.held = true;
    trace("TX", [&] { return "  Hold:" + frame; });
}

void ProtocolEngine::dropHeldFrame()
{
    hold_.held = false;
    hold_.frame.clear();
}

// Sends the held request once its station may have one.
void ProtocolEngine::holdTick()
{
    if (!hold_.held || !matcher_.mayLeave(hold_.frameStation, nowNs()))
        return;
    const QByteArray frame = std::exchange(hold_.frame, QByteArray());
    hold_.held = false;
    trace("TX", [&] { return "  Send:" + frame; });
    sendRequest(frame, hold_.frameAscii, hold_.frameStation);
}

// The station's name for the messages: its name in the network configuration, or its number.
void ProtocolEngine::noteReplies(ReplyMatcher::Note n, int station, int ms)
{
    const QString name = validStation(station) && !PLCNet[size_t(station)].Name.isEmpty()
                             ? PLCNet[size_t(station)].Name
                             : QStringLiteral("PLC %1").arg(station);
    QString text;
    switch (n) {
    case ReplyMatcher::Note::FirstLate:
        text = name + QStringLiteral(": ответ пришел через %1 мс после запроса, после тайм-аута, и отброшен").arg(ms);
        break;
    case ReplyMatcher::Note::Doubt:
        text = name + QStringLiteral(": ответа нет %1 мс; ответы не сохраняются (нет связи), пока станция не ответит "
                                     "в срок")
                          .arg(ms);
        break;
    case ReplyMatcher::Note::Trusted:
        text = name + QStringLiteral(": станция снова отвечает в срок");
        break;
    }
    addMemo(scada::formatLongTime(timeOfDay()) + QStringLiteral(" : ") + text);
    trace("Err", [&] { return "  " + scada::toCp1251(text); });
}

// ---- Link side ----------------------------------------------------------------------------------------------

QByteArray ProtocolEngine::parkedMask() const { return rxParked_ ? c_.EditMaskRX : QByteArray(); }

void ProtocolEngine::appendReceived(const QByteArray &received)
{
    if (received.isEmpty())
        return;
    QByteArray text = received;
    const ReplyMatcher::Verdict v = matcher_.arrival(text, nowNs(), parkedMask(), windowChars_);
    if (v.copies)
        trace("Err", [&] { return scada::toCp1251(u"  Копия ответа в том же пакете отброшена"); });
    const QByteArray ms = QByteArray::number(v.delayNs / 1'000'000);
    const QByteArray plc = QByteArray::number(v.station);
    switch (v.kind) {
    case ReplyMatcher::Kind::Late:
        ++lateDiscarded_;
        trace("Err", [&] {
            return scada::toCp1251(u"  Ответ после тайм-аута отброшен (PLC ") + plc + ", " + ms +
                   scada::toCp1251(u" мс):") + text;
        });
        return;
    case ReplyMatcher::Kind::Stray:
        ++strayDiscarded_;
        trace("Err", [&] {
            return scada::toCp1251(u"  Лишний текст отброшен (PLC ") + plc + ", " + ms +
                   scada::toCp1251(u" мс после ответа):") + text;
        });
        return;
    case ReplyMatcher::Kind::Candidate:
    case ReplyMatcher::Kind::Unclaimed:
        break;
    }
    const qsizetype room = kRxCap - c_.EditRX.size();
    if (room <= 0)
        return;
    c_.EditRX += text.left(room);
    if (v.kind != ReplyMatcher::Kind::Candidate)
        return;
    windowChars_ += text.size();
    // Looked at now: the engine reads the RX line's terminator again, as its next tick would.
    if (rxParked_ && !inTick_)
        tickStep();
}

bool ProtocolEngine::Add_ComandList(const QByteArray &line)
{
    bool added = false;
    if (queue_.size() < kQueueMax) {
        queue_.append(line);
        added = true;
    }
    ListComand.QueueLen = static_cast<int32_t>(queue_.size());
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

QueueOffer ProtocolEngine::checkQueueLine(const QByteArray &line) const
{
    // Read as the engine reads it: the same tokens, the same limits.
    const QByteArray text = TrimBytes(line);
    int pos = 0;
    QByteArray op, label;
    GetWord(text, pos, op);
    UpperAscii(op);
    if (op != "CALL" && op != "CALLST")
        return QueueOffer::NotCall;
    GetWord(text, pos, label);
    const int first = label.isEmpty() || label == ";" ? 0 : List_Protocol.findLabel(label);
    if (first == 0)
        return QueueOffer::NoLabel;
    if (!text.endsWith(';'))
        return QueueOffer::NoEnd;

    // The parameters the procedure reads, from its label to its first RET.
    int needed = 0;
    bool needsText = false;
    bool ended = false;
    for (int r = first; r < List_Protocol.RowCount() && !ended; ++r) {
        const QByteArray &operand = List_Protocol.operandFor(r);
        int p = 0;
        for (;;) {
            QByteArray t;
            const int before = p;
            GetWord(operand, p, t);
            UpperAscii(t);
            if (t.isEmpty() || t == ";" || p == before)
                break;
            if (t == "RET")
                ended = true;
            const int i = CallParamOf(t);
            if (i == kCallStringParam)
                needsText = true;
            else if (i >= 0)
                needed = std::max(needed, i + 1);
        }
    }

    if (op == "CALLST") {
        // The rest of the line is its one parameter; numbered parameters it cannot give.
        QByteArray rest = text.mid(pos > 0 ? pos - 1 : 0);
        if (rest.endsWith(';'))
            rest.chop(1);
        rest = TrimBytes(rest);
        if (needed > 0 || (needsText && rest.isEmpty()))
            return QueueOffer::Params;
        return QueueOffer::Queued;
    }
    int given = 0;
    for (;;) {
        QByteArray t;
        const int before = pos;
        GetWord(text, pos, t);
        if (t == ";")
            break;
        if (t.isEmpty() || pos == before || given == kCallParams)
            return QueueOffer::NoEnd; // the engine would read on past its parameters
        ++given;
    }
    if (pos < text.size())
        return QueueOffer::NoEnd; // text after the terminator
    return given < needed || needsText ? QueueOffer::Params : QueueOffer::Queued;
}

QueueOffer ProtocolEngine::offerComandLine(const QByteArray &line)
{
    const QueueOffer check = checkQueueLine(line);
    if (check != QueueOffer::Queued)
        return check;
    return Add_ComandList(line) ? QueueOffer::Queued : QueueOffer::Full;
}

// ---- The engine tick ----------------------------------------------------------------------------------------

bool ProtocolEngine::readWord(QByteArray &token)
{
    GetWord(s_.ProtLine, s_.ProtPos, token);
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
    if (!s_.StepOn || inTick_)
        return;
    SetCurrent("PLC_Form", "TimerStep");
    struct InTick {
        bool &on;
        explicit InTick(bool &f) : on(f) { on = true; }
        ~InTick() { on = false; }
    } inTick{inTick_};
    tickStart_ = nowNs();
    s_.TickLines = 1;
    s_.StepElapsedNs = 0;
    // The budget is always measured on the monotonic clock, whether or not a counter frequency is known; the
    // reading taken at the end of the previous token serves for the start of this one.
    while (s_.StepElapsedNs <= kTickBudgetNs) {
        s_.ProtError.clear();
        c_.IntStep = s_.ProtPos;
        s_.ProtLine = c_.EditStLine.isEmpty() ? QByteArray(";") : c_.EditStLine;
        readWord(s_.ProtToken);
        ++s_.TokensRead;

        Flow flow;
        if (is(c_.EditLabel, "//")) {
            NextComand({}, 1);
            flow = c_.CheckBoxTurbo ? Flow::Continue : Flow::Account;
        } else {
            flow = runToken();
        }
        if (flow == Flow::EndTick)
            return;
        if (flow == Flow::Continue) {
            // Every pass counts toward the cap, so a loop that skips the accounting still ends.
            if (++s_.TickLines > kMaxTickTokens || !s_.StepOn)
                return;
            s_.StepElapsedNs = nowNs() - tickStart_;
            continue;
        }
        if (flow == Flow::Report)
            report();
        if (tokenEndsTick())
            return;
    }
}

// The accounting after a token: KMULT, the time budget, the token cap and the modes.
bool ProtocolEngine::tokenEndsTick()
{
    s_.StepElapsedNs = nowNs() - tickStart_;
    if (++s_.KMultCount >= c_.IntDelay) {
        s_.KMultCount = 0;
        return true;
    }
    if (s_.StepElapsedNs > kTickBudgetNs)
        return true;
    if (++s_.TickLines > kMaxTickTokens)
        return true;
    return !c_.CheckBoxTurbo || !s_.StepOn;
}

void ProtocolEngine::report()
{
    c_.EditErr = s_.ProtError;
    if (!s_.ProtError.isEmpty())
        trace("Err", [&] { return s_.ProtError; });
    if (c_.CheckBoxStep)
        s_.StepOn = false;
    if (c_.CheckBoxCikle)
        return;
    if (!s_.OperatorKnown && c_.CheckMemoErr) {
        const QString line =
            scada::fromCp1251(c_.EditLabel) + QStringLiteral(" Неизвестный оператор: ") + scada::fromCp1251(s_.ProtToken);
        addMemo(line);
        trace("Err", [&] { return scada::toCp1251(line); });
        NextComand({}, 1);
    }
    if (!s_.ProtError.isEmpty() && c_.CheckMemoErr)
        addMemo(scada::fromCp1251(s_.ProtError));
}

// ---- Reply time-out, link supervision, watchdog, speed ------------------------------------------------------

// The count-down runs on the monotonic clock from when its request left (from the TIMEOUT row while none has);
// IntOutTimeOut shows what is left of it.
void ProtocolEngine::tickTimeOut()
{
    holdTick();
    if (!s_.TimeOutOn)
        return;
    SetCurrent("PLC_Form", "TimerTimeOut");
    s_.ReplyWaitTime += kTickMs;
    const int64_t left = int64_t(armedTimeOutMs_) * 1'000'000 - (nowNs() - timeOutFromNs_);
    c_.IntOutTimeOut = int(std::clamp<int64_t>((left + 999'999) / 1'000'000, 0, INT_MAX));
    if (left > 0) {
        superviseLinks();
        return;
    }
    if (hold_.held) {
        // It could not leave within its time-out: it is not sent, and the reply check runs into the time-out.
        trace("TX", [&] { return "  Not sent:" + hold_.frame; });
        dropHeldFrame();
    } else if (hooks_.pollReceived) {
        // A reply that has arrived and not been read yet came in time.
        hooks_.pollReceived();
        if (!s_.TimeOutOn)
            return;
    }
    expireTimeOut();
}

void ProtocolEngine::expireTimeOut()
{
    matcher_.timedOut(nowNs(), windowChars_, c_.EditMaskRX.isEmpty() ? s_.ProtFrame : c_.EditMaskRX);
    ++c_.IntOutErrRead;
    s_.TimeOutOn = false;
    if (validStation(s_.CurPLC)) {
        PLCNet[static_cast<size_t>(s_.CurPLC)].LinkOK = 0;
        PLCNet[static_cast<size_t>(s_.CurPLC)].Status = QStringLiteral("TimeOut");
    }
    NextComand(c_.EditGoTo, 0);
    if (!c_.CheckBoxCikle && c_.CheckMemoErr && !s_.ProtError.isEmpty())
        addMemo(QStringLiteral("Err: ") + scada::fromCp1251(s_.ProtError));
    trace("Err", [&] { return "  TimeOut; Err:" + s_.ProtError; });
    if (!s_.ProtError.isEmpty())
        trace("Err", [&] { return "  Err :" + s_.ProtError; });
    if (!c_.EditRX.isEmpty())
        trace("RX", [&] { return "  Read:" + c_.EditRX; });
}

void ProtocolEngine::superviseLinks()
{
    const int n = std::clamp(PLCNetCount, 0, MaxPLC);
    for (int i = 0; i < n; ++i) {
        TRecordNet &s = PLCNet[static_cast<size_t>(i)];
        if (!s.Status.isEmpty())
            s.NoAnswerTime += kTickMs;
        if (c_.SpEdit_TimeOut < 0 || s.NoAnswerTime > static_cast<uint32_t>(c_.SpEdit_TimeOut)) {
            s.NoAnswerTime = static_cast<uint32_t>(std::max(0, c_.SpEdit_TimeOut + kTickMs));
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
    if ((c_.CheckBoxCikle || c_.CheckBoxTurbo) && s_.StallCount < 10000)
        ++s_.StallCount;
    if (c_.EditLabel != s_.LastLabel) {
        s_.StallCount = 0;
        s_.LastLabel = c_.EditLabel;
    }
    if (s_.StallCount > s_.WatchdogLimit) {
        s_.StallCount = 0;
        const QByteArray stalled = s_.LastLabel; // the reset moves the label on; report where it stalled
        reset();
        start();
        addMemo(scada::formatLongTime(timeOfDay()) + QStringLiteral(" : ") + QStringLiteral("Reboot protocol Step: ") +
                scada::fromCp1251(stalled));
    }
}

void ProtocolEngine::tickSpeed()
{
    for (int &t : s_.PhaseTick) {
        if (t < 1000000)
            ++t;
    }
    if (s_.SpeedTicks >= 100) {
        s_.SpeedTicks = 0;
        c_.IntOutSpeedRX = s_.TxFrameCount;
        c_.IntOutSpeedTX = s_.RxFrameCount;
        s_.TxFrameCount = 0;
        s_.RxFrameCount = 0;
    } else {
        ++s_.SpeedTicks;
    }
}

} // namespace scada
