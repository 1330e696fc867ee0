/*
 * Text conversions and lookups for the real-time monitor: run-time labels, the project file's
 * Booleans and integers, channel address checks, channel node icons and node display names. One
 * parsing template serves both Unicode text and raw Windows-1251 bytes through the overloaded
 * charAt. The functions keep no state of their own: ImIndexChenTree relies on the TChenRec kind
 * tests, and NodeDisplayName on the tree's levels and node records.
 */
#include "monitor/project/MonitorText.h"

#include "platform/Format.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

#include <QStringList>
#include <limits>

namespace scada {

QString RunTimeText(double ms) { return formatFixed(ms, 15, 2) + QStringLiteral(" мс"); }

namespace {

char16_t charAt(QStringView s, qsizetype i) { return s[i].unicode(); }
// Casting to unsigned char keeps bytes above 127 at 128..255 instead of negative, so digitValue
// rejects them.
char16_t charAt(QByteArrayView s, qsizetype i) { return static_cast<unsigned char>(s[i]); }

bool isBlank(char16_t c) { return c == ' ' || c == '\t'; }

int digitValue(char16_t u, int base)
{
    int v = -1;
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'a' && u <= 'f')
        v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        v = u - 'A' + 10;
    // Letters are rejected in base 10: 'a' gives 10, which is not below 10, so the result is -1.
    return v < base ? v : -1;
}

template <class View>
int stToInt(View text)
{
    const auto at = [&](qsizetype i) { return charAt(text, i); };
    qsizetype i = 0;
    while (i < text.size() && isBlank(at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (at(i) == '-' || at(i) == '+'))
        negative = at(i++) == '-';
    int base = 10;
    if (i < text.size() && at(i) == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && (at(i) == 'x' || at(i) == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
        base = 16;
        i += 2;
    }
    // Text holding only blanks, a sign or a prefix has no digits and gives -1.
    if (i >= text.size())
        return -1;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(at(i), base);
        if (d < 0)
            return -1;
        v = v * base + d;
        // Hexadecimal runs to 32 bits and wraps into the sign, as eight hex digits name any 32-bit value.
        const uint64_t limit = base == 16 ? 0xFFFFFFFFull : uint64_t(std::numeric_limits<int32_t>::max()) + negative;
        // Decimal allows one more when the number is negative, so "-2147483648" parses and
        // "2147483648" gives -1. Checking after every digit keeps v far from 64-bit overflow.
        if (v > limit)
            return -1;
    }
    // A hex value goes through int32, so "$FFFFFFFF" gives -1.
    const int64_t s = base == 16 ? int64_t(int32_t(uint32_t(v))) : int64_t(v);
    return static_cast<int>(negative ? -s : s);
}

} // namespace

bool StToBool(QStringView text) { return text == QLatin1String("1"); }
bool StToBool(QByteArrayView text) { return text == "1"; }
int StToInt(QStringView text) { return stToInt(text); }
int StToInt(QByteArrayView text) { return stToInt(text); }

bool ChenAddrValid(int word, int bit, bool discrete)
{
    if (word < 0 || word >= MaxDumpWord)
        return false;
    // The bit is checked only for discrete channels, so a word channel passes with any bit.
    return !discrete || (bit >= 0 && bit <= kMaxBit);
}

namespace {

struct UnitIcons {
    // Up to six spellings, ending at the first nullptr. The power row fills all six.
    const char16_t *units[6];
    int parameter;
    int setpoint;
};

// "с", "А", "В" below are Cyrillic; "s", "c", "A", "V" Latin.
const UnitIcons kUnitIcons[] = {
    {{u"x10ч", u"ч", u"ч.", u"час", u"час.", nullptr}, 132, 135},
    {{u"сек", u"сек.", u"с", u"s", u"c", nullptr}, 130, 133},
    {{u"мин", u"мин.", nullptr}, 131, 134},
    {{u"%", nullptr}, 137, 138},
    {{u"°C", u"°", u"гр", nullptr}, 140, 141},
    {{u"bar", u"бар", nullptr}, 144, 145},
    {{u"А", u"A", nullptr}, 146, 147},
    {{u"В", u"V", nullptr}, 148, 149},
    {{u"Гц", u"Hz", nullptr}, 150, 151},
    {{u"ВА", u"VA", nullptr}, 152, 152},
    {{u"Ват", u"W", u"кВат", u"kW", u"МВат", u"MW"}, 154, 155},
};

} // namespace

int ImIndexChenTree(const QString &kind, const QString &unit, int stored)
{
    TChenRec c;
    c.Kind = kind;
    // Flag, command and temperature kinds decide the icon without looking at the unit.
    if (TypeFlgChen(c))
        return 59;
    if (TypeComChen(c))
        return 143;
    if (TypeTempChen(c))
        return 140;
    const bool prm = TypePrmChen(c);
    if (!prm && !TypeSetChen(c))
        return stored;
    // The first matching spelling wins. For example, unit "мин" gives 131 for a parameter and 134
    // for a setpoint.
    for (const UnitIcons &u : kUnitIcons)
        for (const char16_t *t : u.units)
            if (t && unit == QStringView(t))
                return prm ? u.parameter : u.setpoint;
    return stored;
}

QString CutAtPoint(const QString &caption)
{
    const qsizetype p = caption.indexOf(QLatin1Char(';'));
    // "A;B" gives "A". "A;" stays "A;", and a caption without ";" stays whole.
    return p >= 0 && p < caption.size() - 1 ? caption.left(p) : caption;
}

QString NodeDisplayName(const TreeNode *node, const DisplayNameOptions &o)
{
    if (!node || !node->Data)
        return {};
    QString result;
    QString sep;
    // Walks from the node upward, prepending each caption. With level 2, a node at level 4 gives
    // "L3\L4".
    for (const TreeNode *n = node; n && n->level() > 0 && n->level() > o.level; n = n->parent()) {
        QString t = n->Text;
        if (o.cut && !t.isEmpty())
            t = CutAtPoint(t);
        // A node without a record is not a channel and not protected.
        const bool leftOut = o.hide && !(n->Data && (n->Data->ChenOK || n->Data->Protect));
        // Clearing sep drops the joining "\" too, so for A, hidden B and C the result is "A\C".
        if (leftOut) {
            t.clear();
            sep.clear();
        }
        result = t + sep + result;
        sep = QStringLiteral("\\");
    }
    return result;
}

} // namespace scada
