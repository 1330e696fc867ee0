#pragma once
// The small text routines of the real-time monitor: the project file's conversions, channel addresses, the kind
// tests and icons of project channels, and the display name of a project node. No window state.
#include "tags/ChenRec.h"
#include "tags/ItemRec.h"
#include "tags/TextTools.h"

#include <QString>

namespace scada {

class TreeNode;

// A run-time display's text, to a hundredth of a millisecond in the locale's format: "0,42 мс". A tick mostly
// takes less than a millisecond.
QString RunTimeText(double ms);

// True for exactly "1".
bool StToBool(QStringView text);
// Decimal, or hexadecimal after "$", "x", "X", "0x" or "0X"; leading blanks and a sign allowed. -1 when the text
// is empty or not a number.
int StToInt(QStringView text);
// The same for a value still in the project file's Windows-1251 bytes, whose digits, signs and blanks are ASCII.
bool StToBool(QByteArrayView text);
int StToInt(QByteArrayView text);

// A channel address the image can answer: word 0..1999 and, for a discrete channel, bit 0..15. Anything else is
// an address error: its value shows "***" and nothing is written for it.
bool ChenAddrValid(int word, int bit, bool discrete);
inline constexpr int kMaxBit = 15;

// Icon of a channel node by its kind and unit; `stored` when neither decides.
int ImIndexChenTree(const QString &kind, const QString &unit, int stored);

struct DisplayNameOptions {
    int level = 2;         // SpinLevelTree: nodes at this level and above stay out
    bool hide = false;     // ChekFullName item 0: non-channel, unprotected nodes stay out
    bool cut = false;      // ChekPointName: each text cut at its first ";"
};
// The node's name as lists and labels show it: the captions below `level`, joined with "\". Empty for a node
// without a record.
QString NodeDisplayName(const TreeNode *node, const DisplayNameOptions &o);
// A caption cut at its first ";", unless that ";" is its last character.
QString CutAtPoint(const QString &caption);

} // namespace scada
