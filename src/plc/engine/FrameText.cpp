#include "plc/engine/FrameText.h"

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

QByteArray FrameToBytes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 2 + 1);
    int high = -1;
    for (const char c : text) {
        const int d = hexDigit(c);
        if (d < 0) {
            out += c;
            continue;
        }
        if (high < 0) {
            high = d;
        } else {
            out += static_cast<char>(high * 16 + d);
            high = -1;
        }
    }
    return out;
}

QByteArray BytesToHexPairs(const QByteArray &bytes) { return bytes.toHex().toUpper(); }
