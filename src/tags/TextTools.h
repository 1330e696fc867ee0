#pragma once
// Small routines with exact, shared rules: the tokenizers of script and command-protocol lines, the frame
// checksums, hexadecimal and BCD conversions, bit and sign routines, and the channel address parser.
// Positions are 1-based byte positions in Windows-1251 text.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace scada {

// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char c);
// The text without the characters at or below a blank at either end, as the system trims.
QByteArray TrimBytes(const QByteArray &s);
// ASCII letters only are upper-cased; other bytes (Windows-1251 letters among them) stay as they are.
QByteArray asciiUpper(QByteArray s);

void GetWord(const QByteArray &line, int &pos, QByteArray &token);
void GetUndWord(const QByteArray &line, int &pos, QByteArray &token);

uint8_t StrLRC(const QByteArray &s);
uint8_t StrMdbLRC(const QByteArray &hexPairs);
uint16_t StrMdbCRC(const QByteArray &hexPairs);

void StrToStHex(const QByteArray &s, QByteArray &hex);

// A text field of a record as an integer (blanks around it allowed); `def` when it holds none, such as the "-" of a
// field without a value.
int IntOr(const QString &text, int def);

int WordToInteger(uint16_t w);
int DHexToInt(uint16_t w);
uint16_t IntToDHex(int v);
uint16_t SetBit(uint16_t w, int n, bool on);

bool StrToAddr(const QString &text, int &a, int &b, int &c);

// A channel address "word.bb": "407.03" -> word 407, bit 3; "407.3" -> bit 30 (the digits after the point are
// hundredths, rounded halves to even past two digits). Read from the text's digits, never through a binary float
// or the locale. Word and bit are 0 first; false, leaving them 0, when the text is not a non-negative decimal
// number.
bool AddrConvert(const QString &text, int &word, int &bit);

} // namespace scada
