#pragma once
// The two forms a frame takes between the engine and a byte-oriented link.
#include <QByteArray>

namespace scada {

// Byte mode send form: each complete pair of hexadecimal digits becomes the byte it spells, any other character is
// passed as it is, and a digit left over at the end is dropped ("01 03" gives 01 20 03, "0103A" gives 01 03).
QByteArray FrameToBytes(const QByteArray &text);

// Byte mode receive form: every byte as two upper-case hexadecimal digits.
QByteArray BytesToHexPairs(const QByteArray &bytes);

} // namespace scada
