// The frame builder, the operand macros, the TX and RX statements and the transfers of received words.
#include "plc/engine/ProtocolEngine.h"

#include "platform/Codec1251.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <algorithm>

namespace scada {

namespace {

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

bool validStation(int p) { return p >= 0 && p < MaxPLC; }

bool sameText(const QByteArray &t, QByteArrayView v)
{
    return t.size() == v.size() && std::memcmp(t.constData(), v.data(), static_cast<size_t>(v.size())) == 0;
}

// Index of a two-digit macro suffix "00".."06" at the end of `t` after `prefix`; -1 when it does not match.
int macroIndex(const QByteArray &t, const char *prefix, int last)
{
    const qsizetype n = static_cast<qsizetype>(qstrlen(prefix));
    if (t.size() != n + 2 || !t.startsWith(prefix) || t[n] != '0')
        return -1;
    const char d = t[n + 1];
    if (d < '0' || d > '0' + last)
        return -1;
    return d - '0';
}

} // namespace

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

QByteArray ProtocolEngine::OperandMacros(const QByteArray &token) const
{
    QByteArray t = UpperAsciiCopy(token);
    if (t.isEmpty())
        return t;
    if (t.front() == '\'' && t.back() == '\'')
        return t.mid(1, std::max<qsizetype>(0, t.size() - 2));
    const char c0 = t.front();
    if (c0 != 'R' && c0 != 'S' && c0 != 'P' && c0 != '$')
        return t; // the common case: no macro starts otherwise
    if (t.size() == 8 && t.startsWith("RG0") && t.endsWith("_$4A") && t[3] >= '0' && t[3] <= '5')
        return hex(ProtRegs[static_cast<size_t>(t[3] - '0')], 4);
    if (t == "RG00_#4A")
        return num(ProtRegs[0]);
    if (int i = macroIndex(t, "STR", 5); i >= 0)
        return ProtStrs[static_cast<size_t>(i)];
    if (t == "PARST")
        return CallString;
    if (int i = macroIndex(t, "PAR", 6); i >= 0)
        return CallParams[static_cast<size_t>(i)];
    if (int i = macroIndex(t, "PAR_R", 6); i >= 0) {
        const QByteArray &p = CallParams[static_cast<size_t>(i)];
        return p.isEmpty() ? QByteArray("0") : p.right(1);
    }
    if (int i = macroIndex(t, "PAR_RR", 6); i >= 0) {
        const QByteArray &p = CallParams[static_cast<size_t>(i)];
        return p.size() >= 2 ? p.right(2) : QByteArray(2 - p.size(), '0') + p;
    }
    if (int i = macroIndex(t, "PAR_RRR", 6); i >= 0) {
        const QByteArray &p = CallParams[static_cast<size_t>(i)];
        return p.size() >= 3 ? p.right(3) : QByteArray(3 - p.size(), '0') + p;
    }
    if (int i = macroIndex(t, "PARMDBBIT", 6); i >= 0) {
        bool ok;
        int v = ScriptHexToInt(CallParams[static_cast<size_t>(i)], &ok);
        if (!ok)
            v = 0;
        return v >= 1 ? QByteArray("FF00") : QByteArray("0000");
    }
    if (int i = macroIndex(t, "$PAR", 6); i >= 0) {
        bool ok;
        int v = ScriptStrToInt(CallParams[static_cast<size_t>(i)], &ok);
        if (!ok)
            v = 0;
        return intToHex(v, 4);
    }
    return t;
}

// ---- Frame builder ------------------------------------------------------------------------------------------

bool ProtocolEngine::Interpritator()
{
    const QByteArray &tok = ProtToken;
    if (tok.isEmpty() || is(tok, ";"))
        return false;
    bool taken = false;
    QByteArray shown = tok;
    QByteArray t;
    auto appendBoth = [&](const QByteArray &s) {
        ProtFrame += s;
        ProtCrcText += s;
    };

    static const struct {
        QByteArrayView name;
        char ch;
        const char *shown;
    } controls[] = {{"NIL", 0, "#0"}, {"SOH", 1, "#1"}, {"STX", 2, "#2"},  {"ETX", 3, "#3"},
                    {"EOT", 4, "#4"}, {"ENQ", 5, "#5"}, {"CR", 13, "#13"}, {"LF", 10, "#10"}};

    if (is(tok, "H")) {
        ProtWord = ProtHeader;
        ProtFrame = ProtHeader;
        t = ProtHeader;
        taken = true;
    } else if (is(tok, "A")) {
        appendBoth(ProtAddress);
        t = ProtAddress;
        taken = true;
    } else if (is(tok, "$4ATOBCD")) {
        const QByteArray v = readOperand();
        bool ok;
        int x = ScriptHexToInt(v, &ok);
        if (!ok)
            x = 0;
        if (x >= 0 && x <= 0xFFFF) {
            t = hex(static_cast<unsigned>(Value4AToBcd(x)), 4);
            appendBoth(t);
            shown = "$4ATOBCD(" + v + ")";
            taken = true;
        }
    } else {
        for (const auto &c : controls) {
            if (sameText(tok, c.name)) {
                ProtFrame += c.ch;
                t = c.shown;
                taken = true;
                break;
            }
        }
        if (!taken) {
            const QByteArray m = OperandMacros(tok);
            if (m != tok) {
                appendBoth(m);
                t = m;
                taken = true;
            }
        }
    }

    if (!taken && is(ProtOperator, "RX")) {
        static const struct {
            QByteArrayView name;
            const char *field;
        } fields[] = {{"MSK$4A", "---$"}, {"MSK$2A", "-$"}, {"MSK#4A", "---#"}, {"MSK#2A", "-#"}};
        static const struct {
            QByteArrayView name;
            const char *field;
        } sums[] = {{"CRC", "-&"}, {"MDBLRC", "-{"}, {"ASCIILRC", "-@"}, {"MDBCRC", "---}"}};
        if (is(tok, "EOL")) {
            const QByteArray c = readOperand();
            ProtFrame = "EOL" + c;
            taken = true;
        }
        for (const auto &f : fields) {
            if (!taken && sameText(tok, f.name)) {
                const QByteArray n = readOperand();
                bool ok;
                int count = ScriptStrToInt(n, &ok);
                if (!ok)
                    count = 1;
                count = std::min(count, kMaskFieldsMax);
                const QByteArray field(f.field);
                ProtFrame.reserve(ProtFrame.size() + std::max(0, count) * field.size());
                for (int i = 0; i < count; ++i)
                    ProtFrame += field;
                taken = true;
            }
        }
        for (const auto &s : sums) {
            if (!taken && sameText(tok, s.name)) {
                ProtFrame += s.field;
                taken = true;
            }
        }
    }

    if (!taken && is(ProtOperator, "TX")) {
        if (is(tok, "CRC")) {
            t = hex(StrLRC(ProtCrcText), 2);
            ProtFrame += t;
            taken = true;
        } else if (is(tok, "MDBCRC")) {
            t = hex(StrMdbCRC(ProtCrcText), 4);
            ProtFrame += t;
            taken = true;
        } else if (is(tok, "MDBLRC")) {
            t = hex(StrMdbLRC(ProtCrcText), 2);
            appendBoth(t);
            taken = true;
        } else if (is(tok, "ASCIILRC")) {
            QByteArray h;
            StrToStHex(ProtCrcText.trimmed(), h);
            t = hex(StrMdbLRC(h), 2);
            appendBoth(t);
            taken = true;
        }
    }

    if (taken)
        trace("StX", [&] { return "  " + shown + "->" + t; });
    return taken;
}

// ---- TX -----------------------------------------------------------------------------------------------------

void ProtocolEngine::sendTx()
{
    setEditTX(ProtFrame);
    PhaseTime[3] = PhaseTick[3];
    PhaseTick.fill(0);
    PhaseTime[0] = PhaseTick[0];
    ++TxFrameCount;
    EditRX.clear();
    trace("TX", [&] { return "  Out:" + ProtFrame; });
}

// ---- RX -----------------------------------------------------------------------------------------------------

void ProtocolEngine::goodReply(bool fromEol)
{
    TimeOutOn = false;
    iIntegerRXCount = RxBuf[0];
    if (!fromEol) {
        trace("RX", [&] { return "  RX:OK; TimerTimeOut->Off; Count:" + num(RxBuf[0]); });
        EditRX.clear();
    }
    ++RxFrameCount;
    ++IntOutNormRead;
    IntOutWhiteTime = ReplyWaitTime;
    ReplyWaitTime = 0;
    PhaseTime[2] = PhaseTick[2];
    if (validStation(CurPLC)) {
        TRecordNet &s = PLCNet[static_cast<size_t>(CurPLC)];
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
    const QByteArray mask = ProtFrame;
    EditMaskRX = mask;
    const QByteArray R = EditRX;
    PhaseTime[1] = PhaseTick[1];
    if (!mask.isEmpty() && mask != LastMask) {
        LastMask = mask;
        trace("RX", [&] { return "  Mask:" + mask; });
    }
    if (!R.isEmpty())
        trace("RX", [&] { return "     R:" + R; });
    if (R.isEmpty())
        return Flow::EndTick;
    if (R.size() < mask.size()) {
        ProtError += "RX_Length_Err ";
        trace("Err", [] { return rxIncomplete(); });
        return Flow::EndTick;
    }
    if (mask.startsWith("EO")) {
        if (mask.size() == 4 && mask[3] == R.back()) {
            goodReply(true);
            return Flow::Report;
        }
        return Flow::EndTick;
    }
    if (R.size() > mask.size()) {
        trace("Err", [] { return rxTooLong(); });
        static const char *const tags[] = {"ARC", "ARF", "DMRD", "FLDC", "FILC", "ARLG"};
        const bool tagged = std::any_of(std::begin(tags), std::end(tags), [&](const char *t) { return R.startsWith(t); });
        if (R.size() > 4 && !tagged) {
            ProtError += "RX_Length_Err ";
            return Flow::EndTick;
        }
        NextComand({}, 1);
        return Flow::Report;
    }

    ProtError.clear();
    ProtCrcText.clear();
    EditCRC.clear();
    EditStrCRC.clear();
    iIntegerRXCount = 0;
    RxBuf.fill(0);
    trace("RX", [&] { return "  Read:" + R; });
    ProtCrcText.reserve(mask.size());
    QByteArray field;
    auto store = [&](int v) {
        if (RxBuf[0] < kRxBufValues) {
            ++RxBuf[0];
            RxBuf[RxBuf[0]] = static_cast<uint16_t>(v);
        }
    };
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const char m = mask[i];
        const char r = R[i];
        if (m == r) {
            if (r != '*')
                ProtCrcText += r;
        } else if (m == '?') {
        } else if (m == '-') {
            field += r;
        } else if (m == '#' || m == '$') {
            field += r;
            bool ok;
            const int v = m == '#' ? ScriptStrToInt(field, &ok) : ScriptHexToInt(field, &ok);
            ProtCrcText += field;
            field.resize(0); // keeps the buffer for the next field
            if (ok && v >= 0 && v <= 0xFFFF)
                store(v);
            else
                ProtError += (m == '#' ? "RX_#" : "RX_$") + num(RxBuf[0] + 1) + ", ";
        } else if (m == '&' || m == '{' || m == '@' || m == '}') {
            field += r;
            bool ok;
            const int v = ScriptHexToInt(field, &ok);
            EditStrCRC = ProtCrcText;
            field.resize(0);
            if (!ok) {
                ProtError += m == '&' ? "RX_&_Err " : m == '{' ? "RX_MdbLRC_Err " : m == '@' ? "RX_ASCIILRC_Err "
                                                                                       : "RX_MdbCRC_Err ";
                continue;
            }
            int sum;
            if (m == '&') {
                sum = StrLRC(ProtCrcText);
            } else if (m == '{') {
                sum = StrMdbLRC(ProtCrcText);
            } else if (m == '@') {
                QByteArray h;
                StrToStHex(ProtCrcText.trimmed(), h);
                sum = StrMdbLRC(h);
            } else {
                sum = StrMdbCRC(ProtCrcText);
            }
            EditCRC = hex(static_cast<unsigned>(sum), m == '}' ? 4 : 2);
            if (sum != v)
                ProtError += m == '&' ? "CRC_Err" : m == '{' ? "MdbLRC_Err" : m == '@' ? "ASCIILRC_Err" : "MdbCRC_Err";
        } else {
            if (CheckBoxTurbo)
                EditRX = rxLineError();
            else
                ProtError += "RX_C" + num(i + 1) + ", ";
            return Flow::EndTick;
        }
    }

    LedRX_Err = !ProtError.isEmpty();
    if (!ProtError.isEmpty()) {
        RxBuf[0] = 0;
        ++IntOutErrRead;
        EditRX = rxDataError();
        PhaseTime[2] = PhaseTick[2];
        if (validStation(CurPLC)) {
            PLCNet[static_cast<size_t>(CurPLC)].LinkOK = 0;
            PLCNet[static_cast<size_t>(CurPLC)].Status = QStringLiteral("Данные с ошибкой");
        }
        trace("RX", [&] { return "  Read:" + R; });
        trace("RX", [] { return QByteArray("  RX:Er; Count:0"); });
        return Flow::EndTick;
    }
    goodReply(false);
    return Flow::Report;
}

// ---- Transfers ----------------------------------------------------------------------------------------------

bool ProtocolEngine::stationCheck() const
{
    if (IndCntr < 0)
        return true;
    if (IndCntr > kRxBufValues)
        return false;
    const int k = IndCntr > 0 ? IndCntr : 0;
    return RxBuf[static_cast<size_t>(k)] == CurPLC;
}

bool ProtocolEngine::bufToDump()
{
    bool ok;
    int d = ScriptStrToInt(readOperand(), &ok);
    if (!ok)
        d = -1;
    d += ProtShift;
    const int p = CurPLC, c = RxBuf[0];
    trace("Com", [&] { return "BufToDump: DmpInd-" + num(d) + " PLC_N:" + num(p) + " BufCount:" + num(c); });
    const bool fits = d >= 0 && d < MaxDumpWord && c > 0 && d + c < MaxDumpWord && validStation(p);
    if (fits && stationCheck()) {
        WriteImageWords(p, d, c, &RxBuf[1]);
        trace("StX", [&] { return "  Dump:" + num(p) + "." + num(d) + " Count:" + num(c); });
        return true;
    }
    ProtError = fits ? stationCheckFailed()
                     : "  PLC_N:" + num(p) + " DmpInd:" + num(d) + " BufCount: " + num(c);
    trace("Err", [] { return notDone(); });
    return false;
}

bool ProtocolEngine::bufWrdToDump(bool bcd)
{
    bool ok;
    int b = ScriptStrToInt(readOperand(), &ok);
    if (!ok)
        b = 0;
    int d = ScriptStrToInt(readOperand(), &ok);
    if (!ok)
        d = 0;
    d += ProtShift;
    const int p = CurPLC, c = RxBuf[0];
    trace("Com", [&] {
        return (bcd ? "BufBCDToDump: BufInd-" : "BufWrdToDump: BufInd-") + num(b) + " DmpInd-" + num(d) +
               " PLC_N:" + num(p) + " BufCount:" + num(c);
    });
    const bool fits = d >= 0 && d < MaxDumpWord && c > 0 && b >= 1 && b <= c && validStation(p);
    if (fits && stationCheck()) {
        const uint16_t raw = RxBuf[static_cast<size_t>(b)];
        const uint16_t value = bcd ? static_cast<uint16_t>(BcdWordToImage(raw)) : raw;
        SetImageWord(p, d, value);
        trace("StX", [&] { return "  Dump:" + num(p) + "." + num(d) + "=" + num(value); });
        return true;
    }
    ProtError = fits ? stationCheckFailed()
                     : "  PLC_N:" + num(p) + " BufInd:" + num(b) + " DmpInd:" + num(d) +
                           (bcd ? " BufCount:" : " BufCount: ") + num(c);
    trace("Err", [] { return notDone(); });
    return false;
}

bool ProtocolEngine::bufBitToDump()
{
    int v[4];
    for (int &x : v) {
        bool ok;
        x = ScriptStrToInt(readOperand(), &ok);
        if (!ok)
            x = 0;
    }
    const int b = v[0], bi = v[1], db = v[3];
    const int d = v[2] + ProtShift;
    const int p = CurPLC, c = RxBuf[0];
    trace("Com", [&] {
        return "BufBITToDump: BufInd-" + num(b) + " BitInd-" + num(bi) + " DmpInd-" + num(d) + " DmpBit-" + num(db) +
               " PLC_N:" + num(p) + " BufCount:" + num(c);
    });
    const bool fits = d >= 0 && d < MaxDumpWord && c > 0 && b >= 1 && b <= c && validStation(p) && bi >= 0 &&
                      bi <= 15 && db >= 0 && db <= 15;
    if (fits && stationCheck()) {
        const bool on = (RxBuf[static_cast<size_t>(b)] >> bi) & 1;
        if (on)
            SetBitPLC(p, d, db);
        else
            ClrBitPLC(p, d, db);
        trace("StX", [&] {
            return "  Dump:" + num(p) + "." + num(d) + "." + num(db) + (on ? "=True" : "=False");
        });
        return true;
    }
    ProtError = fits ? stationCheckFailed()
                     : "  PLC_N:" + num(p) + " BufInd:" + num(b) + " BitInd:" + num(bi) + " DmpInd:" + num(d) +
                           " DmpBit:" + num(db) + " BufCount: " + num(c);
    trace("Err", [] { return notDone(); });
    return false;
}

} // namespace scada
