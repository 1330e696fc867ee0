/*
 * Checks the text helpers against fixed expectations: the GetWord and GetUndWord tokenizers,
 * hex-string checksums, number conversions and StrToAddr, then replays the fuzz corpus. Tokenizer
 * rows go through the `tokens` helper, which passes one position variable from call to call, so
 * each row also records where the tokenizer leaves that position.
 */
#include "entries.h"
#include "platform/Errors.h"
#include "support/TestSupport.h"
#include "tags/TextTools.h"

#include <QDir>
#include <QDirIterator>

using namespace scada;

namespace {

// Every token of a line with the position after each call, up to `calls` calls.
QList<QPair<QByteArray, int>> tokens(void (*tok)(const QByteArray &, int &, QByteArray &), const QByteArray &line,
                                     int calls, int start = 1)
{
    QList<QPair<QByteArray, int>> out;
    int pos = start;
    QByteArray t;
    // pos carries over between calls, so a repeated last pair shows the tokenizer staying put once
    // the line is used up ("A" gives ("A",1) twice).
    for (int i = 0; i < calls; ++i) {
        tok(line, pos, t);
        out.append({t, pos});
    }
    return out;
}

using Tokens = QList<QPair<QByteArray, int>>;

} // namespace

TEST(GetWord, TokenTable)
{
    struct Case {
        QByteArray line;
        int calls;
        Tokens expected;
    } cases[] = {
        {"NOP;", 3, {{"NOP", 4}, {";", 4}, {";", 4}}},
        {"A", 2, {{"A", 1}, {"A", 1}}},
        {", ,;", 1, {{";", 4}}},
        {"SEND 'a b', 0103;", 4, {{"SEND", 6}, {"'a b'", 11}, {"0103", 17}, {";", 17}}},
        {"X Y", 3, {{"X", 3}, {"Y", 3}, {"Y", 3}}},
        {"  ,,LBL1 ;", 3, {{"LBL1", 10}, {";", 10}, {";", 10}}},
        {"A ,", 2, {{"A", 3}, {"", 3}}},
        {"'", 2, {{"''", 1}, {"''", 1}}},
        {"'abc", 2, {{"'abc", 5}, {"", 5}}},
        {"A;;B", 3, {{"A", 3}, {";", 4}, {"B", 4}}},
        {"", 1, {{"", 1}}},
    };
    // Streaming the line names the failing row in the message.
    for (const auto &c : cases)
        EXPECT_EQ(tokens(GetWord, c.line, c.calls), c.expected) << c.line.constData();
}

TEST(GetWord, PositionZeroAndPastTheEnd)
{
    // Position 0 is accepted as a start: "AB" is read and pos ends at 4.
    int pos = 0;
    QByteArray t;
    GetWord("AB CD", pos, t);
    EXPECT_EQ(t, "AB");
    EXPECT_EQ(pos, 4);
    // A start past the 5-byte line yields an empty token and leaves pos unchanged.
    pos = 9;
    GetWord("AB CD", pos, t);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(pos, 9);
}

TEST(GetWord, LongLinesStopAtPosition250)
{
    // With 240 spaces a token starts at 241: "SHORT;" ends at 246, while "TOOLONGTOKEN" would run
    // to 252.
    const QByteArray pad(240, ' ');
    int pos = 1;
    QByteArray t;
    GetWord(pad + "SHORT;", pos, t);
    EXPECT_EQ(t, "SHORT") << "a token ending before position 250 is read";

    pos = 1;
    GetWord(pad + "TOOLONGTOKEN;", pos, t);
    EXPECT_TRUE(t.isEmpty()) << "a token reaching position 250 is not read";
    // A rejected token also leaves pos where it was.
    EXPECT_EQ(pos, 1);

    const QByteArray quoted = pad + "'" + QByteArray(30, 'q') + "'";
    // Starting on the opening quote at 241, the token covers 241..251, 11 bytes, and pos lands at
    // 252 though the closing quote is at 272.
    pos = 241;
    GetWord(quoted, pos, t);
    EXPECT_EQ(t.size(), 11) << "a quoted token stops after position 251";
    EXPECT_EQ(pos, 252);
}

TEST(GetUndWord, TokenTable)
{
    struct Case {
        QByteArray line;
        int calls;
        Tokens expected;
    } cases[] = {
        {"LISTCOM=abc", 3, {{"LISTCOM", 8}, {"=", 9}, {"abc", 11}}},
        {"A.B", 2, {{"A", 3}, {"B", 3}}},
        {"(x)", 3, {{"", 2}, {"x", 3}, {"", 3}}},
        {"CL1   DUMPRD 0 10", 4, {{"CL1", 5}, {"DUMPRD", 14}, {"0", 16}, {"10", 17}}},
        {"A;", 2, {{"A", 2}, {";", 2}}},
        {"a/b\\c*d", 4, {{"a", 3}, {"b", 5}, {"c", 7}, {"d", 7}}},
        {"=5", 2, {{"=", 2}, {"5", 2}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(GetUndWord, c.line, c.calls), c.expected) << c.line.constData();
}

TEST(GetUndWord, KeepsEveryByte)
{
    // Windows-1251 letters are bytes above 127: never delimiters, never altered.
    const QByteArray line("\xC0\xE2\xE0\xF0\xE8\xFF 1");
    int pos = 1;
    QByteArray t;
    GetUndWord(line, pos, t);
    EXPECT_EQ(t, QByteArray("\xC0\xE2\xE0\xF0\xE8\xFF"));
}

TEST(Checksums, KnownVectors)
{
    EXPECT_EQ(StrMdbCRC("010300000000A"), StrMdbCRC("010300000000")) << "an odd last character is ignored";
    EXPECT_EQ(StrMdbCRC("01030000000A"), 0xC5CD) << "CRC bytes C5 CD in transmission order";
    EXPECT_EQ(StrMdbCRC("0103000A0001"), 0xA408);
    EXPECT_EQ(StrMdbCRC("0"), 0);
    EXPECT_EQ(StrMdbCRC("01ZZ03"), StrMdbCRC("01"));
    // StrMdbLRC negates the byte sum modulo 256: 0x01+0x03=4 gives 0xFC, and 0x01+0x03+0x01=5
    // gives 0xFB.
    EXPECT_EQ(StrMdbLRC("0103"), 0xFC);
    // Both checks of "01ZZ03" match the value for "01" alone, 0xFF being the negation of 0x01.
    EXPECT_EQ(StrMdbLRC("01ZZ03"), 0xFF);
    EXPECT_EQ(StrMdbLRC("F"), 0);
    EXPECT_EQ(StrMdbLRC("010300000001"), 0xFB);
    // StrLRC sums raw bytes without negating: 1+2+4=7, and an empty string gives 0.
    EXPECT_EQ(StrLRC(""), 0);
    EXPECT_EQ(StrLRC("\x01\x02\x04"), 7);
}

TEST(Checksums, CrcHasNoLengthLimit)
{
    // A frame of 300 bytes: more than a one-byte count could hold.
    QByteArray hex;
    // Bytes 0..255 then 0..44, each as two upper-case hex digits, 600 characters.
    for (int i = 0; i < 300; ++i)
        hex += QByteArray::number(i & 0xFF, 16).rightJustified(2, '0').toUpper();
    // Reference CRC: reflected polynomial 0xA001 starting from 0xFFFF, eight shifts per byte.
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < 300; ++i) {
        crc ^= static_cast<uint8_t>(i);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    // StrMdbCRC returns the CRC with its two bytes swapped, hence the rotate by 8.
    EXPECT_EQ(StrMdbCRC(hex), static_cast<uint16_t>((crc << 8) | (crc >> 8)));
}

TEST(Conversions, HexBcdSignBits)
{
    QByteArray h;
    // Empty input gives "?" rather than an empty string.
    StrToStHex("", h);
    EXPECT_EQ(h, "?");
    StrToStHex("AB\xFF", h);
    EXPECT_EQ(h, "4142FF");
    EXPECT_EQ(WordToInteger(0xFFFF), -1);
    EXPECT_EQ(WordToInteger(0x8000), -32768);
    EXPECT_EQ(WordToInteger(0x7FFF), 32767);
    EXPECT_EQ(DHexToInt(0x1234), 1234);
    // A nibble above 9 counts as 9: 0x12AB reads as digits 1,2,9,9.
    EXPECT_EQ(DHexToInt(0x12AB), 1299);
    EXPECT_EQ(DHexToInt(0xFFFF), 9999);
    EXPECT_EQ(IntToDHex(1234), 0x1234);
    EXPECT_EQ(IntToDHex(0), 0);
    EXPECT_EQ(IntToDHex(9999), 0x9999);
    // Only 0..9999 fits four digits; anything else throws.
    EXPECT_THROW(IntToDHex(10000), scada::RangeError);
    EXPECT_THROW(IntToDHex(-1), scada::RangeError);
    EXPECT_EQ(SetBit(0, 3, true), 8);
    EXPECT_EQ(SetBit(0xFFFF, 0, false), 0xFFFE);
    // A bit index above 15 sets bit 15, and a negative index leaves the value unchanged.
    EXPECT_EQ(SetBit(0, 20, true), 0x8000);
    EXPECT_EQ(SetBit(5, -1, true), 5);
}

TEST(StrToAddr, AddressTable)
{
    struct Case {
        const char *text;
        bool ok;
        int a, b, c;
    } cases[] = {
        {"0.407", true, 0, 407, -1},   {"0.407.3", true, 0, 407, 3},    {"0.407.16", false, 0, 407, -1},
        {"0.407.X", false, 0, 407, -1}, {"0.407.", true, 0, 407, -1},   {"", false, -1, -1, -1},
        {"   ", false, -1, -1, -1},     {"0", false, 0, -1, -1},        {"0.", false, 0, -1, -1},
        {"x.5", false, -1, -1, -1},     {" plc1.70000.15 ", true, 1, 70000 & 0xFFFF, 15},
        {"2.10.03", true, 2, 10, 3},
    };
    for (const auto &c : cases) {
        // Outputs start at 9 so each row shows which of a, b, c the call overwrote; an unparsed
        // part comes back -1, while a failing third part keeps a and b. Blanks are trimmed, "plc1"
        // gives 1, and 70000 wraps to 4464.
        int a = 9, b = 9, cc = 9;
        EXPECT_EQ(StrToAddr(QString::fromLatin1(c.text), a, b, cc), c.ok) << c.text;
        EXPECT_EQ(a, c.a) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
        EXPECT_EQ(cc, c.c) << c.text;
    }
}

// The fuzz corpus, replayed through the fuzz entry points (which abort on a broken invariant).
TEST(FuzzCorpus, ReplaysEveryFile)
{
    const struct {
        const char *dir;
        int (*entry)(const uint8_t *, size_t);
    } targets[] = {{"getword", scada::fuzz::getWord},
                   {"getundword", scada::fuzz::getUndWord},
                   {"strtoaddr", scada::fuzz::strToAddr},
                   {"ini", scada::fuzz::iniReader}};
    // At least four files across all directories, so corpus paths that find nothing fail the test.
    int files = 0;
    for (const auto &t : targets) {
        // One corpus directory per entry point, under the source tree.
        QDirIterator it(scada::test::sourcePath(QStringLiteral("fuzz/corpus/") + QLatin1String(t.dir)), QDir::Files);
        while (it.hasNext()) {
            const QByteArray data = scada::test::readFile(it.next());
            t.entry(reinterpret_cast<const uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
            ++files;
        }
    }
    EXPECT_GE(files, 4);
}
