/*
 * Holds byte-level helpers for Windows-1251 lines and frames. Each tokenizer reads from a 1-based
 * position held by the caller and moves it past the token it returns, so a line is read by calling
 * the tokenizer again with the same variable. The checksums work either on raw bytes or on texts
 * of hex pairs, which forEachHexPair turns into bytes. The rest convert between words, BCD and
 * signed values, and parse channel addresses from their decimal digits.
 */
#include "tags/TextTools.h"

#include "platform/Diagnostics.h"
#include "platform/Errors.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace scada {

namespace {

// Line characters by 1-based position.
inline char at(const QByteArray &s, int p) { return s[p - 1]; }

constexpr int kLastPlainPos = 250;  // a plain token whose scan reaches this position is not read
constexpr int kLastQuotedPos = 251; // a quoted token stops after this position

// Walks the hexadecimal pairs of a checksum text, stopping at the first pair that is not hexadecimal.
template <typename F>
void forEachHexPair(const QByteArray &s, F &&f)
{
    // An odd last character is ignored, and the walk ends at the first pair that is not hex:
    // "0103A" gives 0x01, 0x03 and "01ZZ03" gives only 0x01.
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) {
        const int h = HexDigitValue(s[i]), l = HexDigitValue(s[i + 1]);
        if (h < 0 || l < 0)
            return;
        f(static_cast<uint8_t>(h * 16 + l));
    }
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray TrimBytes(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    // The comparison is unsigned so that Windows-1251 letters at 0x80 and above are never trimmed
    // where char is signed.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.mid(b, e - b);
}

QByteArray asciiUpper(QByteArray s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// On "SET 5;" starting from 1, it returns "SET" with pos 5, then "5" with pos 6, then the closing
// ";". A pos below 1 counts as 1. When pos is past the end, or only blanks and commas remain, the
// token is empty and pos is unchanged.
void GetWord(const QByteArray &line, int &pos, QByteArray &token)
{
    SetLastProc("GetWord");
    token.clear();
    const int L = static_cast<int>(line.size());
    if (L == 0)
        return;
    int P = pos < 1 ? 1 : pos;
    if (P > L)
        return;
    if (P == L && at(line, P) == ';') {
        pos = P;
        token = ";";
        return;
    }
    while (at(line, P) == ' ' || at(line, P) == ',') {
        if (P == L)
            return;
        ++P;
    }
    // A quoted token keeps both quotes. With no closing quote it runs to the end of the line or to
    // position 251. A quote that is the last character gives "''".
    if (at(line, P) == '\'') {
        if (P == L) {
            token = "''";
            pos = L;
            return;
        }
        int q = P;
        token += '\'';
        while (q < L && q < kLastQuotedPos) {
            ++q;
            token += at(line, q);
            if (at(line, q) == '\'')
                break;
        }
        pos = q + 1;
        return;
    }
    int q = P;
    QByteArray t;
    bool delimited = false;
    while (q <= L) {
        if (q >= kLastPlainPos)
            return; // too long: nothing read, position unchanged
        const char ch = at(line, q);
        if (ch == ' ' || ch == ';' || ch == ',') {
            delimited = true;
            break;
        }
        t += ch;
        ++q;
    }
    // pos moves past the delimiter but never past L. A scan that starts on a ";" reads nothing,
    // and that empty token is returned as ";".
    pos = delimited ? std::min(q + 1, L) : L;
    token = TrimBytes(t);
    if (token.isEmpty())
        token = ";";
}

// Only blanks are skipped, and more characters end a token. On "A=5" from 1 it returns "A" and
// leaves pos on the "=", then "=" with pos 3, then "5". A token that starts on any other delimiter
// comes back empty, with pos one further but at most L.
void GetUndWord(const QByteArray &line, int &pos, QByteArray &token)
{
    SetLastProc("GetUndWord");
    token.clear();
    const int L = static_cast<int>(line.size());
    if (L == 0)
        return;
    int P = pos < 1 ? 1 : pos;
    if (P > L) {
        pos = P;
        return;
    }
    if (P == L && at(line, P) == ';') {
        pos = P;
        token = ";";
        return;
    }
    while (P < L && at(line, P) == ' ')
        ++P;
    if (at(line, P) == '=') {
        token = "=";
        pos = P + 1;
        return;
    }
    auto isDelim = [](char c) {
        switch (c) {
        case ' ': case '*': case ',': case ';': case '.': case '=': case '(': case ')': case '/': case '\\':
            return true;
        default:
            return false;
        }
    };
    int q = P;
    QByteArray t;
    while (q <= L && !isDelim(at(line, q))) {
        t += at(line, q);
        ++q;
    }
    if (q > L)
        pos = L;
    else if (at(line, q) == '=' && q > P)
        pos = q; // "=" after a word is returned by the next call
    else
        pos = std::min(q + 1, L);
    token = TrimBytes(t);
}

uint8_t StrLRC(const QByteArray &s)
{
    SetLastProc("StrLRC");
    uint8_t r = 0;
    for (char c : s)
        r ^= static_cast<uint8_t>(c);
    return r;
}

// The byte sum mod 256, negated: "0103" sums to 4 and gives 252. A sum of 0 gives 256, which the
// cast turns into 0.
uint8_t StrMdbLRC(const QByteArray &s)
{
    SetLastProc("StrMdbLRC");
    if (s.size() < 2)
        return 0;
    uint8_t sum = 0;
    forEachHexPair(s, [&](uint8_t b) { sum = static_cast<uint8_t>(sum + b); });
    return static_cast<uint8_t>(256 - sum);
}

// The Modbus CRC-16 (start value 0xFFFF, reflected polynomial 0xA001). The bytes of the result are
// swapped, so writing the word high byte first gives the low-byte-first order of a Modbus frame.
uint16_t StrMdbCRC(const QByteArray &s)
{
    SetLastProc("StrMdbCRC");
    if (s.size() < 2)
        return 0;
    uint16_t crc = 0xFFFF;
    forEachHexPair(s, [&](uint8_t b) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    });
    return static_cast<uint16_t>((crc << 8) | (crc >> 8));
}

void StrToStHex(const QByteArray &s, QByteArray &hex)
{
    SetLastProc("StrToStHex");
    // Each byte becomes two upper-case hex digits: the bytes 0x01 and 'A' give "0141".
    hex = s.isEmpty() ? QByteArray("?") : s.toHex().toUpper();
}

int IntOr(const QString &text, int def)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : def;
}

int WordToInteger(uint16_t w)
{
    SetLastProc("WordToInteger");
    return static_cast<int16_t>(w);
}

int DHexToInt(uint16_t w)
{
    SetLastProc("DHexToInt");
    int r = 0;
    // Each nibble, from high to low, is one decimal digit, and a nibble above 9 counts as 9:
    // 0x1234 gives 1234 and 0x12AF gives 1299.
    for (int shift = 12; shift >= 0; shift -= 4)
        r = r * 10 + std::min((w >> shift) & 0xF, 9);
    return r;
}

uint16_t IntToDHex(int v)
{
    SetLastProc("IntToDHex");
    if (v < 0 || v > 9999)
        throw scada::RangeError(QStringLiteral("IntToDHex: %1 is outside 0..9999").arg(v).toStdString());
    return static_cast<uint16_t>(((v / 1000) << 12) | (((v / 100) % 10) << 8) | (((v / 10) % 10) << 4) | (v % 10));
}

uint16_t SetBit(uint16_t w, int n, bool on)
{
    SetLastProc("SetBit");
    // A negative bit leaves the word unchanged, and any bit above 15 acts on bit 15, so SetBit(0,
    // 20, true) gives 0x8000.
    if (n < 0)
        return w;
    if (n > 15)
        n = 15;
    return on ? static_cast<uint16_t>(w | (1u << n)) : static_cast<uint16_t>(w & ~(1u << n));
}

// Non-digits inside a field are skipped, and a field with no digits is -1. At least two fields are
// needed, so "5" and "5." both fail. b keeps its low 16 bits ("1.70000" gives 4464), and c must be
// 0..15. a and b keep what was read even when the function returns false.
bool StrToAddr(const QString &text, int &a, int &b, int &c)
{
    SetLastProc("StrToAddr");
    a = b = c = -1;
    const QString s = text.trimmed().toUpper();
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    // One field: the characters up to the next point, digits only; -1 when it has none.
    auto field = [&]() {
        SetLastProc("StrToAddr/Repeat");
        long long v = -1;
        while (i < s.size() && s[i] != QLatin1Char('.')) {
            const char16_t ch = s[i].unicode();
            if (ch >= u'0' && ch <= u'9')
                v = std::min<long long>((v < 0 ? 0 : v) * 10 + (ch - u'0'), INT_MAX);
            ++i;
        }
        if (i < s.size())
            ++i; // the point
        SetLastProc("StrToAddr");
        return static_cast<int>(v);
    };
    a = field();
    if (a < 0 || (i >= s.size() && !s.endsWith(QLatin1Char('.'))))
        return false;
    const int fb = field();
    if (fb < 0)
        return false;
    b = fb & 0xFFFF;
    if (i >= s.size())
        return true;
    const int fc = field();
    if (fc < 0 || fc > 15)
        return false;
    c = fc;
    return true;
}

namespace {

// Hundredths from the digits after the point: the first two digits, rounded by the rest (halves to even).
int hundredths(QStringView f)
{
    int h = 0;
    for (qsizetype i = 0; i < 2; ++i)
        h = h * 10 + (i < f.size() ? f[i].unicode() - '0' : 0);
    if (f.size() <= 2)
        return h;
    const char16_t first = f[2].unicode();
    bool moreAfterFive = false;
    for (qsizetype i = 3; i < f.size(); ++i)
        moreAfterFive = moreAfterFive || f[i] != QLatin1Char('0');
    if (first > '5' || (first == '5' && moreAfterFive) || (first == '5' && !moreAfterFive && (h % 2) == 1))
        ++h;
    return h;
}

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

bool AddrConvert(const QString &text, int &word, int &bit)
{
    SetLastProc("AddrConvert");
    word = 0;
    bit = 0;
    // Views of the text: a project's load converts every channel's address.
    QStringView t = QStringView(text).trimmed();
    if (t.startsWith(QLatin1Char('+')))
        t = t.sliced(1);
    if (t.startsWith(QLatin1Char('-')))
        return false; // negative (or not a number): nothing
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? t : t.first(dot);
    const QStringView frac = dot < 0 ? QStringView() : t.sliced(dot + 1);
    // Only the first point splits the text, so "1.2.3" fails on its fraction. "12." gives word 12,
    // bit 0, and ".5" gives word 0, bit 50.
    if ((whole.isEmpty() && frac.isEmpty()) || !allDigits(whole) || !allDigits(frac))
        return false;
    bool ok = true;
    const int w = whole.isEmpty() ? 0 : whole.toInt(&ok);
    // INT_MAX is refused as well, because a fraction that rounds to 100 adds one to the word.
    if (!ok || w >= std::numeric_limits<int>::max())
        return false;
    const int h = hundredths(frac);
    // 99.995 rounds up into the next word, as the number it reads as would.
    word = h >= 100 ? w + 1 : w;
    bit = h % 100;
    return true;
}

} // namespace scada
