// The monitor's text routines as tables: conversions of the project file, channel addresses, kinds, icons and
// display names.
#include "monitor/project/MonitorText.h"
#include "tags/ChenKinds.h"
#include "tags/ListView.h"

#include <gtest/gtest.h>

using namespace scada;

// `StToInt` returns -1 on any refusal: empty text, a fraction, trailing characters or a trailing
// blank, a bare prefix, or a value beyond `int`. Leading blanks and a sign are accepted, and "$",
// "x", "X", "0x" and "0X" read hex, for example "-$10" gives -16.
TEST(MonitorText, StToIntAndStToBool)
{
    struct Case {
        const char *text;
        int value;
    };
    const Case cases[] = {
        {"", -1},          {"12", 12},         {"  7", 7},         {"-3", -3},       {"+4", 4},
        {"$1F", 31},       {"x1F", 31},        {"X10", 16},        {"0x1F", 31},     {"0X1f", 31},
        {"-$10", -16},     {"12a", -1},        {"1.5", -1},        {"abc", -1},      {"$", -1},
        {"0x", -1},        {"2147483647", 2147483647}, {"2147483648", -1}, {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1}, {"$100000000", -1}, {"7 ", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StToInt(QString::fromUtf8(c.text)), c.value) << c.text;

    // Only the exact text "1" is true; a leading blank, a leading zero or "True" are all false.
    EXPECT_TRUE(StToBool(QStringLiteral("1")));
    for (const char *f : {"0", "True", "01", " 1", "", "2"})
        EXPECT_FALSE(StToBool(QString::fromLatin1(f))) << f;
}

// `AddrConvert` reads the part after the point as hundredths, so "407.3" gives bit 30 and "407.03"
// gives bit 3. Further digits round half to even: ".035" gives 4 and ".025" gives 2, while "9.995"
// carries into word 10, bit 0. Refused text gives 0 and 0.
TEST(MonitorText, AddrConvertSplitsTheTextAtThePoint)
{
    struct Case {
        const char *text;
        int word, bit;
    };
    const Case cases[] = {
        {"407.03", 407, 3}, {"407.3", 407, 30}, {"407", 407, 0},   {"407.", 407, 0},  {".05", 0, 5},
        {"0.15", 0, 15},    {"1999.15", 1999, 15}, {" 12.01 ", 12, 1}, {"-5", 0, 0},  {"-0.01", 0, 0},
        {"abc", 0, 0},      {"", 0, 0},         {"4,03", 0, 0},    {"1e3", 0, 0},     {"12.3.4", 0, 0},
        // Digits past the hundredths round to the nearest, halves to even.
        {"407.034", 407, 3}, {"407.036", 407, 4}, {"407.035", 407, 4}, {"407.025", 407, 2},
        {"407.0251", 407, 3}, {"9.995", 10, 0},
        // A sign before the digits, numbers beyond an integer, and blanks of other kinds around them.
        {"+12.01", 12, 1}, {"+-12", 0, 0}, {"99999999999.01", 0, 0}, {"2147483646.5", 2147483646, 50},
        {"\t7.1\u00a0", 7, 10}, {"7 .1", 0, 0},
    };
    for (const Case &c : cases) {
        // Both outputs start at -1, so the checks prove that `AddrConvert` writes them even for
        // refused text.
        int w = -1, b = -1;
        AddrConvert(QString::fromUtf8(c.text), w, b);
        EXPECT_EQ(w, c.word) << c.text;
        EXPECT_EQ(b, c.bit) << c.text;
    }
}

// The bit is checked only when the third argument is true. The cases place the word limit between
// 1999 and 2000 and the bit limit at 0 to 15, so "407.3" read as bit 30 is refused.
TEST(MonitorText, ChannelAddressValidity)
{
    EXPECT_TRUE(ChenAddrValid(407, 3, true));
    EXPECT_FALSE(ChenAddrValid(407, 30, true)); // "407.3": an address error, not bit 30 of anything
    EXPECT_TRUE(ChenAddrValid(407, 30, false)); // a word channel does not read its bit
    EXPECT_FALSE(ChenAddrValid(2000, 0, false));
    EXPECT_FALSE(ChenAddrValid(-1, 0, false));
    EXPECT_TRUE(ChenAddrValid(1999, 15, true));
    EXPECT_FALSE(ChenAddrValid(1, -1, true));
}

// Blanks around the kind are ignored. Case matters for some names and not others: "Команда" and
// "Флаг" pass in any case, while "BIT", "авария", "d_in" and "Flag" fail.
TEST(MonitorText, D_ChenNamesTheDiscreteKinds)
{
    for (const char *k : {"D_In", "D In", "D_Out", "D Out", "Флаг", "Bit", "Авария", "Команда", "команда",
                          " КОМАНДА ", "com", "Com", "ФЛАГ", "флаг", "flg", " Flg"})
        EXPECT_TRUE(D_Chen(QString::fromUtf8(k))) << k;
    for (const char *k : {"", "d_in", "BIT", "авария", "Параметр", "Уставка", "Word", "T_In", "Flag"})
        EXPECT_FALSE(D_Chen(QString::fromUtf8(k))) << k;
}

// For the kinds listed, the icon comes from the unit, and a setpoint and a parameter can differ
// for one unit ("°C" gives 141 and 140). A unit the table lacks, or one written with other case or
// spacing, returns the stored index unchanged, as do kinds outside the table.
TEST(MonitorText, ImIndexChenTreeByKindAndUnit)
{
    struct Case {
        const char *kind, *unit;
        int stored, icon;
    };
    const Case cases[] = {
        {"Флаг", "-", 7, 59},          {"Команда", "%", 7, 143},      {"T_In", "°C", 7, 140},
        {"Уставка", "°C", 7, 141},     {"Параметр", "мин.", 7, 131},  {"Параметр", "°C", 7, 140},
        {"Параметр", "x10ч", 7, 132},  {"Уставка", "час.", 7, 135},   {"Параметр", "с", 7, 130},
        {"Параметр", "c", 7, 130},     {"Уставка", "s", 7, 133},      {"Параметр", "%", 7, 137},
        {"Уставка", "бар", 7, 145},    {"Параметр", "bar", 7, 144},   {"Параметр", "А", 7, 146},
        {"Уставка", "A", 7, 147},      {"Параметр", "В", 7, 148},     {"Уставка", "V", 7, 149},
        {"Параметр", "Гц", 7, 150},    {"Уставка", "Hz", 7, 151},     {"Параметр", "ВА", 7, 152},
        {"Уставка", "VA", 7, 152},     {"Параметр", "кВат", 7, 154},  {"Уставка", "MW", 7, 155},
        // A unit not in the table, or written otherwise, keeps the stored icon.
        {"Параметр", "об/мин", 7, 7},  {"Параметр", "Bar", 9, 9},     {"Параметр", "x10 ч", 9, 9},
        {"Параметр", "сек ", 9, 9},
        // Other kinds keep it too.
        {"Авария", "%", 11, 11},       {"Word", "-", 12, 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImIndexChenTree(QString::fromUtf8(c.kind), QString::fromUtf8(c.unit), c.stored), c.icon)
            << c.kind << " " << c.unit;
}

namespace {

// Root(0) > Station(1) > Circuit(2) > Pumps(3) > Pump 1(4), every node with a record.
struct PathTree {
    TreeModel tree;
    TreeNode *leaf = nullptr;
    TreeNode *pumps = nullptr;
    // Builds the five-node chain; Circuit is protected, the leaf is always a channel, and Pumps is
    // a channel only if `pumpsIsChannel` is set.
    PathTree(const QString &leafText = QStringLiteral("Pump 1"), bool pumpsIsChannel = false)
    {
        // Each node gets its own shared `TItemRec`, so a test can drop one node's record without
        // touching the others.
        auto rec = [](bool channel, bool protect) {
            auto r = std::make_shared<TItemRec>();
            r->ChenOK = channel;
            r->Protect = protect;
            return r;
        };
        TreeNode *n = tree.addRoot(QStringLiteral("Root"), rec(false, false));
        n = n->addChild(QStringLiteral("Station"), rec(false, false));
        n = n->addChild(QStringLiteral("Circuit"), rec(false, true));
        pumps = n->addChild(QStringLiteral("Pumps"), rec(pumpsIsChannel, false));
        leaf = pumps->addChild(leafText, rec(true, false));
    }
};

} // namespace

// The path keeps the nodes deeper than `level` (root 0 … leaf 4): level 2 starts at Pumps, and
// level 4 leaves nothing. `hide` drops nodes above the leaf that are neither channels nor
// protected, and `cut` cuts the leaf text at its first ";" unless that ";" is the last character.
TEST(MonitorText, NodeDisplayName)
{
    struct Case {
        const char *leaf;
        int level;
        bool hide, cut;
        const char *name;
    };
    const Case cases[] = {
        {"Pump 1", 2, false, false, "Pumps\\Pump 1"},
        {"Pump 1", 2, true, false, "Pump 1"},                 // Pumps: not a channel, not protected
        {"Pump 1", 1, true, false, "Circuit\\Pump 1"},        // Circuit is protected: it stays
        {"Pump 1", 1, false, false, "Circuit\\Pumps\\Pump 1"},
        {"Pump 1", 0, false, false, "Station\\Circuit\\Pumps\\Pump 1"}, // the root never
        {"Pump 1", 4, false, false, ""},
        {"Pump 1; spare", 3, false, true, "Pump 1"},
        {"Pump 1; spare", 3, false, false, "Pump 1; spare"},
        {"Pump;", 3, false, true, "Pump;"},                   // ";" is the last character: kept whole
        {"A;b;c", 3, false, true, "A"},
    };
    for (const Case &c : cases) {
        PathTree t(QString::fromUtf8(c.leaf));
        EXPECT_EQ(NodeDisplayName(t.leaf, {c.level, c.hide, c.cut}), QString::fromUtf8(c.name))
            << c.leaf << " L=" << c.level << " H=" << c.hide << " C=" << c.cut;
    }
}

TEST(MonitorText, NodeDisplayNameOfANodeWithoutRecord)
{
    PathTree t;
    // A null node or a leaf without a record gives an empty name.
    EXPECT_TRUE(NodeDisplayName(nullptr, {}).isEmpty());
    t.leaf->Data.reset();
    EXPECT_TRUE(NodeDisplayName(t.leaf, {2, false, false}).isEmpty());
    // A node above without a record counts as neither a channel nor protected: hidden, never dereferenced.
    PathTree u;
    u.pumps->Data.reset();
    EXPECT_EQ(NodeDisplayName(u.leaf, {2, true, false}), QStringLiteral("Pump 1"));
    EXPECT_EQ(NodeDisplayName(u.leaf, {2, false, false}), QStringLiteral("Pumps\\Pump 1"));
}
