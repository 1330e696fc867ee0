// The frame builder, the operand macros, the TX and RX statements and the transfers of received words.
#include "plc/engine/ProtocolEngine.h"

#include "platform/Codec1251.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <algorithm>

namespace scada {

namespace {

// The message texts are encoded with toCp1251 once, on first use, and kept in function-local
// statics, so traces and ProtError reuse the same bytes without encoding them again.
const QByteArray &stationCheckFailed()
{
    static const QByteArray s = scada::toCp1251(u"Должно быть в PLC adr=INDCNTR - номер PLC");
    return s;
}
const QByteArray &notDone()
{
    static const QByteArray s = scada::toCp1251(u"  Не выполнено ");
    return s;
}
const QByteArray &rxIncomplete()
{
    static const QByteArray s = scada::toCp1251(u"  данные не получены полностью ");
    return s;
}
const QByteArray &rxTooLong()
{
    static const QByteArray s = scada::toCp1251(u"  превышен размер строки данных ");
    return s;
}
const QByteArray &rxDataError()
{
    static const QByteArray s = scada::toCp1251(u"Данные с ошибкой...");
    return s;
}
const QByteArray &rxLineError()
{
    static const QByteArray s = scada::toCp1251(u"Ошибка данных в строке..");
    return s;
}

// Uppercase hexadecimal, padded on the left with zeros to at least `digits` characters and never
// cut: hex(0xA, 4) gives "000A", hex(0x12345, 4) gives "12345".
QByteArray hex(unsigned v, int digits)
{
    QByteArray s = QByteArray::number(v, 16).toUpper();
    if (s.size() < digits)
        s.prepend(QByteArray(digits - s.size(), '0'));
    return s;
}

// Delphi's IntToHex of a 32-bit integer: at least `digits` digits, a negative value as its 32-bit pattern.
QByteArray intToHex(int v, int digits) { return hex(static_cast<uint32_t>(v), digits); }

QByteArray num(long long v) { return QByteArray::number(v); }

// Exact, case-sensitive comparison of size and bytes, so "cr" does not match "CR".
bool sameText(const QByteArray &t, QByteArrayView v)
{
    return t.size() == v.size() && std::memcmp(t.constData(), v.data(), static_cast<size_t>(v.size())) == 0;
}

// Index of a two-digit macro suffix "00".."06" at the end of `t` after `prefix`; -1 when it does not match.
int macroIndex(const QByteArray &t, const char *prefix, int last)
{
    // The token must be exactly the prefix plus two digits, the first '0' and the second at most
    // `last`: with "PAR_R" and 6, "PAR_R03" gives 3, while "PAR_R07", "PAR_R3" and "PAR_R003" give
    // -1.
    const qsizetype n = static_cast<qsizetype>(qstrlen(prefix));
    if (t.size() != n + 2 || !t.startsWith(prefix) || t[n] != '0')
        return -1;
    const char d = t[n + 1];
    if (d < '0' || d > '0' + last)
        return -1;
    return d - '0';
}

// The call-parameter macros: which parameter a token reads and how.
struct ParamMacro {
    // None means no parameter macro; CallString is PARST, which has no index; every other kind
    // carries an index of 0..6.
    enum Kind { None, CallString, Whole, Right1, Right2, Right3, MdbBit, Hex } kind = None;
    int index = -1;
};

// The first-character test is a quick exit for most tokens. Each prefix has a different length, so
// with macroIndex's exact size check at most one row can match and the row order does not matter:
// "PAR03" only fits "PAR", "PAR_RR03" only fits "PAR_RR".
ParamMacro paramMacro(const QByteArray &t)
{
    if (t.isEmpty() || (t.front() != 'P' && t.front() != '$'))
        return {};
    if (t == "PARST")
        return {ParamMacro::CallString, -1};
    static const struct {
        const char *prefix;
        ParamMacro::Kind kind;
    } macros[] = {{"PAR", ParamMacro::Whole},        {"PAR_R", ParamMacro::Right1}, {"PAR_RR", ParamMacro::Right2},
                  {"PAR_RRR", ParamMacro::Right3},   {"PARMDBBIT", ParamMacro::MdbBit}, {"$PAR", ParamMacro::Hex}};
    for (const auto &m : macros)
        if (int i = macroIndex(t, m.prefix, 6); i >= 0)
            return {m.kind, i};
    return {};
}

} // namespace

// Each of the four nibbles must be a decimal digit, read from the highest: 0x1234 gives 1234, and
// any nibble above 9 makes the part 0. With bit 15 set, the low 15 bits are decoded, 1 is added
// and bit 15 is set again: 0x8005 gives 5 + 1 = 6, then 0x8006.
int ProtocolEngine::BcdWordToImage(uint16_t w)
{
    auto decode = [](unsigned v) {
        int r = 0;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned d = (v >> shift) & 0xF;
            if (d > 9)
                return 0;
            r = r * 10 + static_cast<int>(d);
        }
        return r;
    };
    if ((w & 0x8000) == 0)
        return decode(w);
    return ((decode(w & 0x7FFF) + 1) | 0x8000) & 0xFFFF;
}

// The decimal text of the value, cut to its first four characters, is read back as hex, so each
// decimal digit becomes a nibble: 1234 gives 0x1234, and 12345 is cut to "1234" and gives 0x1234
// too. Bit 15 is handled as in BcdWordToImage: low 15 bits encoded, 1 added, bit 15 set.
int ProtocolEngine::Value4AToBcd(int x)
{
    auto encode = [](int v) {
        const QByteArray dec = QByteArray::number(v).left(4);
        bool ok;
        return ScriptHexToInt(dec, &ok);
    };
    if ((x & 0x8000) == 0)
        return encode(x);
    return ((encode(x & 0x7FFF) + 1) | 0x8000) & 0xFFFF;
}

// kCallStringParam for PARST, 0..6 for the other parameter macros, and -1, ParamMacro's default
// index, for any other token.
int ProtocolEngine::CallParamOf(const QByteArray &token)
{
    const ParamMacro m = paramMacro(token);
    return m.kind == ParamMacro::CallString ? kCallStringParam : m.index;
}

QByteArray ProtocolEngine::OperandMacros(const QByteArray &token) const
{
    // Matching is on an uppercased copy, so macros are found in any case and whatever is returned,
    // quoted text included, is uppercase.
    QByteArray t = UpperAsciiCopy(token);
    if (t.isEmpty())
        return t;
    // A quoted token gives its inner text; a lone apostrophe is both first and last character and
    // gives an empty text through the max with 0.
    if (t.front() == '\'' && t.back() == '\'')
        return t.mid(1, std::max<qsizetype>(0, t.size() - 2));
    const char c0 = t.front();
    if (c0 != 'R' && c0 != 'S' && c0 != 'P' && c0 != '$')
        return t; // the common case: no macro starts otherwise
    // "RG0n_$4A" with n from 0 to 5 gives register n as four hex digits, 255 giving "00FF"; only
    // register 0 has the decimal form below.
    if (t.size() == 8 && t.startsWith("RG0") && t.endsWith("_$4A") && t[3] >= '0' && t[3] <= '5')
        return hex(s_.ProtRegs[static_cast<size_t>(t[3] - '0')], 4);
    if (t == "RG00_#4A")
        return num(s_.ProtRegs[0]);
    if (int i = macroIndex(t, "STR", 5); i >= 0)
        return s_.ProtStrs[static_cast<size_t>(i)];
    const ParamMacro m = paramMacro(t);
    // With no match the uppercased token comes back; callers compare it with their token to see
    // whether a macro applied.
    if (m.kind == ParamMacro::None)
        return t;
    if (m.kind == ParamMacro::CallString)
        return s_.CallString;
    const QByteArray &p = s_.CallParams[static_cast<size_t>(m.index)];
    bool ok = false;
    switch (m.kind) {
    case ParamMacro::Whole:
        return p;
    // Right1..Right3 keep the last one, two or three characters and pad with zeros on the left:
    // for "7", PAR_RR gives "07"; for "1234", PAR_RRR gives "234"; an empty parameter gives "0"
    // for PAR_R.
    case ParamMacro::Right1:
        return p.isEmpty() ? QByteArray("0") : p.right(1);
    case ParamMacro::Right2:
        return p.size() >= 2 ? p.right(2) : QByteArray(2 - p.size(), '0') + p;
    case ParamMacro::Right3:
        return p.size() >= 3 ? p.right(3) : QByteArray(3 - p.size(), '0') + p;
    case ParamMacro::MdbBit: {
        // The parameter is read as hex; 1 or more gives "FF00", and 0, a negative value or
        // unreadable text gives "0000".
        int v = ScriptHexToInt(p, &ok);
        if (!ok)
            v = 0;
        return v >= 1 ? QByteArray("FF00") : QByteArray("0000");
    }
    case ParamMacro::Hex: {
        // Read with ScriptStrToInt and written as at least four hex digits; unreadable text gives
        // "0000", and a negative value shows its 32-bit pattern, -1 giving "FFFFFFFF".
        int v = ScriptStrToInt(p, &ok);
        if (!ok)
            v = 0;
        return intToHex(v, 4);
    }
    default:
        break;
    }
    return t;
}

// ---- Frame builder ------------------------------------------------------------------------------------------

bool ProtocolEngine::Interpritator()
{
    // Parts any statement takes are tried first, then mask parts only under RX, then checksums
    // only under TX, so "CRC" is a mask field after RX and a computed checksum after TX.
    const QByteArray &tok = s_.ProtToken;
    if (tok.isEmpty() || is(tok, ";"))
        return false;
    QByteArray shown = tok;
    QByteArray t;
    bool taken = buildFramePart(tok, shown, t);
    if (!taken && is(s_.ProtOperator, "RX"))
        taken = buildRxMask(tok);
    if (!taken && is(s_.ProtOperator, "TX"))
        taken = buildTxChecksum(tok, t);
    if (taken)
        trace("StX", [&] { return "  " + shown + "->" + t; });
    return taken;
}

// ProtCrcText collects what a later checksum covers; parts added to ProtFrame alone, such as
// control characters, the header and the CRC and MDBCRC results, stay out of every checksum.
void ProtocolEngine::appendFrameAndCrc(const QByteArray &part)
{
    s_.ProtFrame += part;
    s_.ProtCrcText += part;
}

// Parts taken in any statement: the header, the address, control characters, $4ATOBCD, macros and texts.
bool ProtocolEngine::buildFramePart(const QByteArray &tok, QByteArray &shown, QByteArray &t)
{
    static const struct {
        QByteArrayView name;
        char ch;
        const char *shown;
    } controls[] = {{"NIL", 0, "#0"}, {"SOH", 1, "#1"}, {"STX", 2, "#2"},  {"ETX", 3, "#3"},
                    {"EOT", 4, "#4"}, {"ENQ", 5, "#5"}, {"CR", 13, "#13"}, {"LF", 10, "#10"}};

    // "H" starts the frame over from the header, dropping anything built so far, and leaves
    // ProtCrcText as it is, so the header is not covered by a checksum.
    if (is(tok, "H")) {
        s_.ProtWord = s_.ProtHeader;
        s_.ProtFrame = s_.ProtHeader;
        t = s_.ProtHeader;
        return true;
    }
    if (is(tok, "A")) {
        appendFrameAndCrc(s_.ProtAddress);
        t = s_.ProtAddress;
        return true;
    }
    if (is(tok, "$4ATOBCD"))
        return build4AToBcd(shown, t);
    // Control characters go into the frame as raw bytes but not into the checksum text; the trace
    // shows them as "#n".
    for (const auto &c : controls) {
        if (sameText(tok, c.name)) {
            s_.ProtFrame += c.ch;
            t = c.shown;
            return true;
        }
    }
    const QByteArray m = OperandMacros(tok);
    // An unchanged token means no macro applied and it is not taken here. A token with lowercase
    // letters comes back uppercased, so it differs and is appended as its uppercase text.
    if (m == tok)
        return false;
    appendFrameAndCrc(m);
    t = m;
    return true;
}

bool ProtocolEngine::build4AToBcd(QByteArray &shown, QByteArray &t)
{
    // The operand is read as hex; unreadable text counts as 0 and gives "0000", and a value
    // outside 0..0xFFFF leaves the token not taken. Example: operand "1234" is 4660, whose decimal
    // digits become 0x4660, so "4660" goes into the frame and the checksum text.
    const QByteArray v = readOperand();
    bool ok;
    int x = ScriptHexToInt(v, &ok);
    if (!ok)
        x = 0;
    if (x < 0 || x > 0xFFFF)
        return false;
    t = hex(static_cast<unsigned>(Value4AToBcd(x)), 4);
    appendFrameAndCrc(t);
    shown = "$4ATOBCD(" + v + ")";
    return true;
}

// Mask parts, taken only in an RX statement.
bool ProtocolEngine::buildRxMask(const QByteArray &tok)
{
    // '-' collects a character, '$' or '#' ends a hex or decimal field, and '&', '{', '@', '}' end
    // a checksum field, all checked in checkRxFields. MSK$4A with count 3 appends "---$---$---$",
    // three values of four hex digits each.
    static const struct {
        QByteArrayView name;
        const char *field;
    } fields[] = {{"MSK$4A", "---$"}, {"MSK$2A", "-$"}, {"MSK#4A", "---#"}, {"MSK#2A", "-#"}},
      sums[] = {{"CRC", "-&"}, {"MDBLRC", "-{"}, {"ASCIILRC", "-@"}, {"MDBCRC", "---}"}};
    // EOL replaces the whole mask with "EOL" and its operand; checkRx then only looks for the
    // fourth character at the end of the reply, so the operand must be one character, as in
    // "EOLX".
    if (is(tok, "EOL")) {
        const QByteArray c = readOperand();
        s_.ProtFrame = "EOL" + c;
        return true;
    }
    for (const auto &f : fields) {
        if (!sameText(tok, f.name))
            continue;
        const QByteArray n = readOperand();
        bool ok;
        // An unreadable count means 1; the count is capped at kMaskFieldsMax, and zero or negative
        // appends nothing.
        int count = ScriptStrToInt(n, &ok);
        if (!ok)
            count = 1;
        count = std::min(count, kMaskFieldsMax);
        const QByteArray field(f.field);
        s_.ProtFrame.reserve(s_.ProtFrame.size() + std::max(0, count) * field.size());
        for (int i = 0; i < count; ++i)
            s_.ProtFrame += field;
        return true;
    }
    for (const auto &c : sums) {
        if (sameText(tok, c.name)) {
            s_.ProtFrame += c.field;
            return true;
        }
    }
    return false;
}

// Checksums, taken only in a TX statement.
bool ProtocolEngine::buildTxChecksum(const QByteArray &tok, QByteArray &t)
{
    // CRC and MDBCRC go into the frame only; MDBLRC and ASCIILRC are also added to ProtCrcText, so
    // a later checksum covers them. Each is computed over the checksum text gathered since TX.
    if (is(tok, "CRC")) {
        t = hex(StrLRC(s_.ProtCrcText), 2);
        s_.ProtFrame += t;
    } else if (is(tok, "MDBCRC")) {
        t = hex(StrMdbCRC(s_.ProtCrcText), 4);
        s_.ProtFrame += t;
    } else if (is(tok, "MDBLRC")) {
        t = hex(StrMdbLRC(s_.ProtCrcText), 2);
        appendFrameAndCrc(t);
    } else if (is(tok, "ASCIILRC")) {
        QByteArray h;
        // ASCIILRC is the MdbLRC of the text StrToStHex makes from the trimmed checksum text.
        StrToStHex(s_.ProtCrcText.trimmed(), h);
        t = hex(StrMdbLRC(h), 2);
        appendFrameAndCrc(t);
    } else {
        return false;
    }
    return true;
}

// ---- TX -----------------------------------------------------------------------------------------------------

void ProtocolEngine::sendTx()
{
    setEditTX(s_.ProtFrame);
    // Phase 3's time is saved before every phase tick is zeroed for the new exchange.
    c_.PhaseTime[3] = s_.PhaseTick[3];
    s_.PhaseTick.fill(0);
    c_.PhaseTime[0] = s_.PhaseTick[0];
    ++s_.TxFrameCount;
    // The reply field is emptied so that only text received after this frame is checked against
    // the mask.
    c_.EditRX.clear();
    trace("TX", [&] { return "  Out:" + s_.ProtFrame; });
}

// ---- RX -----------------------------------------------------------------------------------------------------

void ProtocolEngine::goodReply(bool fromEol)
{
    s_.TimeOutOn = false;
    // A station in doubt has its replies checked, not stored: no values for the transfers, no answer counted.
    const int station = matcher_.windowOpen() ? matcher_.windowStation() : s_.CurPLC;
    // The matcher decides whether the reply may be stored; the station in its trace is the one of
    // the matcher's open window, if any.
    const bool store = matcher_.goodReply(nowNs(), c_.EditRX, c_.EditMaskRX);
    if (!store) {
        // A count of 0 makes every later buffer transfer refuse, as each needs a count above 0.
        s_.RxBuf[0] = 0;
        trace("Err", [&] {
            return scada::toCp1251(u"  Ответ не сохранен: PLC ") + num(station) +
                   scada::toCp1251(u" в сомнении, пока не ответит в срок без лишнего текста");
        });
    }
    c_.iIntegerRXCount = s_.RxBuf[0];
    // An EOL reply keeps its text in EditRX for the operators that pass it on; a masked reply has
    // its values in RxBuf and its text is cleared.
    if (!fromEol) {
        trace("RX", [&] { return "  RX:OK; TimerTimeOut->Off; Count:" + num(s_.RxBuf[0]); });
        c_.EditRX.clear();
    }
    ++s_.RxFrameCount;
    ++c_.IntOutNormRead;
    c_.IntOutWhiteTime = s_.ReplyWaitTime;
    s_.ReplyWaitTime = 0;
    c_.PhaseTime[2] = s_.PhaseTick[2];
    // The station record changes only for a stored reply of a valid station: link up, status
    // cleared, one more answer, no-answer time reset.
    if (store && validStation(s_.CurPLC)) {
        TRecordNet &s = PLCNet[static_cast<size_t>(s_.CurPLC)];
        s.LinkOK = 1;
        s.Status.clear();
        ++s.AnswerCount;
        s.NoAnswerTime = 0;
        s.DataReady = true;
    }
    NextComand({}, 1);
}

ProtocolEngine::Flow ProtocolEngine::checkRx()
{
    // The frame built by the RX statement is the mask; EditMaskRX hands it to the matcher.
    const QByteArray mask = s_.ProtFrame;
    c_.EditMaskRX = mask;
    rxParked_ = true; // the mask is whole: text handed over from now on is checked against it at once
    const QByteArray R = c_.EditRX;
    c_.PhaseTime[1] = s_.PhaseTick[1];
    // Traced only when it differs from the last one; opRx clears LastMask, so each RX statement
    // traces its mask once.
    if (!mask.isEmpty() && mask != s_.LastMask) {
        s_.LastMask = mask;
        trace("RX", [&] { return "  Mask:" + mask; });
    }
    if (!R.isEmpty())
        trace("RX", [&] { return "     R:" + R; });
    if (R.isEmpty())
        return Flow::EndTick;
    // A reply shorter than the mask is not finished; the error is noted and the tick ends.
    if (R.size() < mask.size()) {
        s_.ProtError += "RX_Length_Err ";
        trace("Err", [] { return rxIncomplete(); });
        return Flow::EndTick;
    }
    // For an EOL mask only the last character counts: "EOLX" accepts any reply of at least four
    // characters ending in 'X'.
    if (mask.startsWith("EO")) {
        if (mask.size() == 4 && mask[3] == R.back()) {
            goodReply(true);
            return Flow::Report;
        }
        return Flow::EndTick;
    }
    // From here on the reply is exactly as long as the mask.
    if (R.size() > mask.size())
        return replyTooLong(R);
    if (!checkRxFields(mask, R))
        return Flow::EndTick;
    c_.LedRX_Err = !s_.ProtError.isEmpty();
    if (!s_.ProtError.isEmpty()) {
        rxFailed(R);
        return Flow::EndTick;
    }
    goodReply(false);
    return Flow::Report;
}

// A reply longer than its mask waits, unless it is a tagged answer of the command interpreter, which ends the
// statement unchecked.
ProtocolEngine::Flow ProtocolEngine::replyTooLong(const QByteArray &R)
{
    // A longer reply of up to four characters, or one starting with a listed tag, moves on without
    // goodReply, so nothing is stored or counted. Example: mask "-#" and reply "123" moves on;
    // reply "12345" is an error.
    trace("Err", [] { return rxTooLong(); });
    static const char *const tags[] = {"ARC", "ARF", "DMRD", "FLDC", "FILC", "ARLG"};
    const bool tagged = std::any_of(std::begin(tags), std::end(tags), [&](const char *t) { return R.startsWith(t); });
    if (R.size() > 4 && !tagged) {
        s_.ProtError += "RX_Length_Err ";
        return Flow::EndTick;
    }
    NextComand({}, 1);
    return Flow::Report;
}

// The reply against its mask, character by character: values into RxBuf, errors into ProtError. False when a
// literal of the mask does not match (the engine waits on the line).
bool ProtocolEngine::checkRxFields(const QByteArray &mask, const QByteArray &R)
{
    s_.ProtError.clear();
    s_.ProtCrcText.clear();
    c_.EditCRC.clear();
    c_.EditStrCRC.clear();
    c_.iIntegerRXCount = 0;
    s_.RxBuf.fill(0);
    trace("RX", [&] { return "  Read:" + R; });
    s_.ProtCrcText.reserve(mask.size());
    QByteArray field;
    // RxBuf[0] holds the count and values go to RxBuf[1..kRxBufValues]; values beyond that are
    // dropped without error.
    auto store = [&](int v) {
        if (s_.RxBuf[0] < kRxBufValues) {
            ++s_.RxBuf[0];
            s_.RxBuf[s_.RxBuf[0]] = static_cast<uint16_t>(v);
        }
    };
    // Example: mask "---$-&" against "00FF3A": the first field puts 255 in RxBuf[1] and adds
    // "00FF" to the checksum text, then "3A" is checked against StrLRC of "00FF".
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const char m = mask[i];
        const char r = R[i];
        // A matching literal joins the checksum text unless it is '*'; '?' accepts any character
        // and adds nothing.
        if (m == r) {
            if (r != '*')
                s_.ProtCrcText += r;
        } else if (m == '?') {
        } else if (m == '-') {
            field += r;
        } else if (m == '#' || m == '$') {
            // The field, last character included, is read with ScriptStrToInt for '#' or
            // ScriptHexToInt for '$' and added to the checksum text even when bad; a failed value
            // is reported by its 1-based number, as "RX_$3, ".
            field += r;
            bool ok;
            const int v = m == '#' ? ScriptStrToInt(field, &ok) : ScriptHexToInt(field, &ok);
            s_.ProtCrcText += field;
            field.resize(0); // keeps the buffer for the next field
            if (ok && v >= 0 && v <= 0xFFFF)
                store(v);
            else
                s_.ProtError += (m == '#' ? "RX_#" : "RX_$") + num(s_.RxBuf[0] + 1) + ", ";
        } else if (m == '&' || m == '{' || m == '@' || m == '}') {
            // Checksum characters never join the checksum text, so a checksum covers only what
            // came before it.
            field += r;
            checkSumField(m, field);
            field.resize(0);
        } else {
            // A differing literal means this is not the reply: in turbo mode EditRX is replaced by
            // an error text, otherwise the 1-based column is noted; either way checkRx ends the
            // tick.
            if (c_.CheckBoxTurbo)
                c_.EditRX = rxLineError();
            else
                s_.ProtError += "RX_C" + num(i + 1) + ", ";
            return false;
        }
    }
    return true;
}

// A checksum field of the reply against the checksum over ProtCrcText.
void ProtocolEngine::checkSumField(char m, const QByteArray &field)
{
    // The field is read as hex; the computed sum is shown in EditCRC with four digits for '}' and
    // two otherwise, and a mismatch appends its error name without a separator.
    bool ok;
    const int v = ScriptHexToInt(field, &ok);
    c_.EditStrCRC = s_.ProtCrcText;
    if (!ok) {
        s_.ProtError += m == '&' ? "RX_&_Err " : m == '{' ? "RX_MdbLRC_Err " : m == '@' ? "RX_ASCIILRC_Err "
                                                                                     : "RX_MdbCRC_Err ";
        return;
    }
    int sum;
    if (m == '&') {
        sum = StrLRC(s_.ProtCrcText);
    } else if (m == '{') {
        sum = StrMdbLRC(s_.ProtCrcText);
    } else if (m == '@') {
        QByteArray h;
        StrToStHex(s_.ProtCrcText.trimmed(), h);
        sum = StrMdbLRC(h);
    } else {
        sum = StrMdbCRC(s_.ProtCrcText);
    }
    c_.EditCRC = hex(static_cast<unsigned>(sum), m == '}' ? 4 : 2);
    if (sum != v)
        s_.ProtError += m == '&' ? "CRC_Err" : m == '{' ? "MdbLRC_Err" : m == '@' ? "ASCIILRC_Err" : "MdbCRC_Err";
}

// A bad number or checksum: the station shows the error and the engine waits for its time-out.
void ProtocolEngine::rxFailed(const QByteArray &R)
{
    // A count of 0 makes the buffer transfers refuse the bad values; the station is marked down
    // with an error status and no next statement is chosen here.
    s_.RxBuf[0] = 0;
    ++c_.IntOutErrRead;
    c_.EditRX = rxDataError();
    c_.PhaseTime[2] = s_.PhaseTick[2];
    if (validStation(s_.CurPLC)) {
        PLCNet[static_cast<size_t>(s_.CurPLC)].LinkOK = 0;
        PLCNet[static_cast<size_t>(s_.CurPLC)].Status = QStringLiteral("Данные с ошибкой");
    }
    trace("RX", [&] { return "  Read:" + R; });
    trace("RX", [] { return QByteArray("  RX:Er; Count:0"); });
}

// ---- Transfers ----------------------------------------------------------------------------------------------

bool ProtocolEngine::stationCheck() const
{
    // INDCNTR_OFF (-1) skips the check; otherwise the value at that buffer index must equal the
    // current station, so INDCNTR 1 with PLC 5 needs 5 as the first value. An index past
    // kRxBufValues always fails, and index 0 compares against the count.
    if (s_.IndCntr < 0)
        return true;
    if (s_.IndCntr > kRxBufValues)
        return false;
    const int k = s_.IndCntr > 0 ? s_.IndCntr : 0;
    return s_.RxBuf[static_cast<size_t>(k)] == s_.CurPLC;
}

bool ProtocolEngine::bufToDump()
{
    bool ok;
    // An unreadable offset gives -1, which with a SHIFT of 0 refuses the transfer.
    int d = ScriptStrToInt(readOperand(), &ok);
    if (!ok)
        d = -1;
    d += s_.ProtShift;
    const int p = s_.CurPLC, c = s_.RxBuf[0];
    trace("Com", [&] { return "BufToDump: DmpInd-" + num(d) + " PLC_N:" + num(p) + " BufCount:" + num(c); });
    // All received values go to consecutive words from d, and d + c must stay below MaxDumpWord: d
    // 10 with 3 values writes words 10, 11 and 12 from RxBuf[1..3].
    const bool fits = d >= 0 && d < MaxDumpWord && c > 0 && d + c < MaxDumpWord && validStation(p);
    if (fits && stationCheck()) {
        WriteImageWords(p, d, c, &s_.RxBuf[1]);
        trace("StX", [&] { return "  Dump:" + num(p) + "." + num(d) + " Count:" + num(c); });
        return true;
    }
    s_.ProtError = fits ? stationCheckFailed()
                     : "  PLC_N:" + num(p) + " DmpInd:" + num(d) + " BufCount: " + num(c);
    trace("Err", [] { return notDone(); });
    return false;
}

bool ProtocolEngine::bufWrdToDump(bool bcd)
{
    bool ok;
    // A 1-based buffer index, then the dump offset; an unreadable index is 0 and so refused, an
    // unreadable offset is 0 before SHIFT.
    int b = ScriptStrToInt(readOperand(), &ok);
    if (!ok)
        b = 0;
    int d = ScriptStrToInt(readOperand(), &ok);
    if (!ok)
        d = 0;
    d += s_.ProtShift;
    const int p = s_.CurPLC, c = s_.RxBuf[0];
    trace("Com", [&] {
        return (bcd ? "BufBCDToDump: BufInd-" : "BufWrdToDump: BufInd-") + num(b) + " DmpInd-" + num(d) +
               " PLC_N:" + num(p) + " BufCount:" + num(c);
    });
    const bool fits = d >= 0 && d < MaxDumpWord && c > 0 && b >= 1 && b <= c && validStation(p);
    if (fits && stationCheck()) {
        const uint16_t raw = s_.RxBuf[static_cast<size_t>(b)];
        // For BUFBCDTODUMP the word is read as BCD first: 0x0125 is written as 125.
        const uint16_t value = bcd ? static_cast<uint16_t>(BcdWordToImage(raw)) : raw;
        SetImageWord(p, d, value);
        trace("StX", [&] { return "  Dump:" + num(p) + "." + num(d) + "=" + num(value); });
        return true;
    }
    s_.ProtError = fits ? stationCheckFailed()
                     : "  PLC_N:" + num(p) + " BufInd:" + num(b) + " DmpInd:" + num(d) +
                           (bcd ? " BufCount:" : " BufCount: ") + num(c);
    trace("Err", [] { return notDone(); });
    return false;
}

bool ProtocolEngine::bufBitToDump()
{
    // Buffer index, bit in that value, dump offset and dump bit; each unreadable one counts as 0,
    // so an unreadable buffer index refuses the transfer.
    int v[4];
    for (int &x : v) {
        bool ok;
        x = ScriptStrToInt(readOperand(), &ok);
        if (!ok)
            x = 0;
    }
    const int b = v[0], bi = v[1], db = v[3];
    const int d = v[2] + s_.ProtShift;
    const int p = s_.CurPLC, c = s_.RxBuf[0];
    trace("Com", [&] {
        return "BufBITToDump: BufInd-" + num(b) + " BitInd-" + num(bi) + " DmpInd-" + num(d) + " DmpBit-" + num(db) +
               " PLC_N:" + num(p) + " BufCount:" + num(c);
    });
    const bool fits = d >= 0 && d < MaxDumpWord && c > 0 && b >= 1 && b <= c && validStation(p) && bi >= 0 &&
                      bi <= 15 && db >= 0 && db <= 15;
    if (fits && stationCheck()) {
        // Example: RxBuf[1] = 0x0004 with bit index 2 is set, so bit db of word d is set; with bit
        // index 0 it would be cleared.
        const bool on = (s_.RxBuf[static_cast<size_t>(b)] >> bi) & 1;
        if (on)
            SetBitPLC(p, d, db);
        else
            ClrBitPLC(p, d, db);
        trace("StX", [&] {
            return "  Dump:" + num(p) + "." + num(d) + "." + num(db) + (on ? "=True" : "=False");
        });
        return true;
    }
    s_.ProtError = fits ? stationCheckFailed()
                     : "  PLC_N:" + num(p) + " BufInd:" + num(b) + " BitInd:" + num(bi) + " DmpInd:" + num(d) +
                           " DmpBit:" + num(db) + " BufCount: " + num(c);
    trace("Err", [] { return notDone(); });
    return false;
}

} // namespace scada
