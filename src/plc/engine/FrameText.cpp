/*
 * Turns frame text into raw bytes by pairing hexadecimal digits and passing other characters
 * through, and turns received bytes back into upper-case hexadecimal pairs.
 */
#include "plc/engine/FrameText.h"
#include "tags/TextTools.h"

namespace scada {

QByteArray FrameToBytes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 2 + 1);
    int high = -1;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        // A non-digit does not reset a waiting high digit, so "0 1" gives 20 01.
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

} // namespace scada
