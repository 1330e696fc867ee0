// The register map: parsing the map rows and the accessors over the station images.
#include "plc/modbus/MdbCore.h"
#include "support/TestSupport.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"

using namespace scada;

using namespace scada::test;

namespace {

// Only sub-items 1 to 3 vary between rows: the address, the register number and the permission;
// the caption and the later columns are the same filler for every row.
ListRow mapRow(const QString &addr, const QString &pnu, const QString &w = {})
{
    ListRow r;
    r.Caption = QStringLiteral("ch");
    r.SubItems = QStringList{QString(), addr, pnu, w, "Name", "Typ", "1", "0", "0", "", ""};
    return r;
}

class MdbMapTest : public GlobalsFixture {};

// Each case names the register its row should fill and the record expected there; a default record
// is an unmapped entry. From the table: no bit gives 255, "W" and " w " grant writing while "",
// "R" and "WW" do not, bit 16 drops the bit but keeps the entry, "107.9" lands at 107, and station
// 5 or a malformed address leaves the register unmapped.
TEST_F(MdbMapTest, ParsesAddressesRegisterNumbersAndPermissions)
{
    struct Case {
        const char *addr, *pnu, *w;
        int reg;            // register to look at
        TMdbMapRec expect;  // Plc -1 = unmapped
    } cases[] = {
        {"[0]407.03", "100", "W", 100, {0, 407, 3, true}},
        {"[0]407", "101", " w ", 101, {0, 407, 255, true}},
        {"[1].12", "102", "", 102, {1, 12, 255, false}},
        {"[1].12.05", "103", "R", 103, {1, 12, 5, false}},
        {"[2]12.16", "104", "W", 104, {2, 12, 255, true}},
        {"[0]407.3", "105", "WW", 105, {0, 407, 3, false}},
        {" [4]1999 ", "106", "W", 106, {4, 1999, 255, true}},
        {"[0]10", "107.9", "", 107, {0, 10, 255, false}},
        {"[0]10", "65535", "", 65535, {0, 10, 255, false}},
        {"[0]10", "0", "", 0, {0, 10, 255, false}},
        {"[5]10", "110", "W", 110, {}},
        {"-", "111", "W", 111, {}},
        {" ", "112", "W", 112, {}},
        {"", "113", "W", 113, {}},
        {"0]10", "114", "W", 114, {}},
        {"[0", "115", "W", 115, {}},
        {"[0]abc", "116", "W", 116, {}},
        {"[x]5", "117", "W", 117, {}},
        {"[0]5", "abc", "W", 118, {}},
        {"[0]5", "65536", "W", 0, {0, 10, 255, false}}, // skipped: register 0 keeps the row above
        {"[0]5", "-1", "W", 119, {}},
    };
    ListModel list;
    for (const Case &c : cases)
        list.add(mapRow(QString::fromUtf8(c.addr), QString::fromUtf8(c.pnu), QString::fromUtf8(c.w)));
    const auto map = BuildMdbMap(list);
    // The map has kMdbMapSize entries however few rows fill it, and register 65535 is indexed
    // below.
    ASSERT_EQ(map->size(), static_cast<size_t>(kMdbMapSize));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.addr) + " / " + c.pnu);
        EXPECT_EQ((*map)[static_cast<size_t>(c.reg)], c.expect);
    }
}

// Word 2000 is kept in the record but valid() rejects it, so parsing and the range check are
// separate steps; "[4]1999" above parses as valid.
TEST_F(MdbMapTest, WordOutsideTheImageParsesButIsNotValid)
{
    ListModel list;
    list.add(mapRow("[0]2000", "5", "W"));
    const auto map = BuildMdbMap(list);
    EXPECT_EQ((*map)[5].Wrd, 2000);
    EXPECT_FALSE((*map)[5].valid());
}

// The record comes only from the second row, read-only permission included, with nothing merged
// from the first.
TEST_F(MdbMapTest, LaterRowOverridesEarlier)
{
    ListModel list;
    list.add(mapRow("[0]1", "7", "W"));
    list.add(mapRow("[1]2.04", "7", ""));
    const auto map = BuildMdbMap(list);
    EXPECT_EQ((*map)[7], (TMdbMapRec{1, 2, 4, false}));
}

TEST_F(MdbMapTest, AccessorsFollowBitAndPermission)
{
    ListModel list;
    list.add(mapRow("[0]407.03", "100", "W"));
    list.add(mapRow("[0]407", "101", ""));
    list.add(mapRow("-", "102", "W"));
    MdbCore core;
    core.setMap(BuildMdbMap(list));
    SetImageWord(0, 407, 0x0008);

    // Word 407 holds 0x0008, so bit 3 is set and the bit entry reads as 255, not 1.
    EXPECT_EQ(core.MapReadBit(100), 255);
    EXPECT_EQ(core.MapReadWord(100), 0x0008); // a register read returns the whole word
    EXPECT_EQ(core.MapReadBit(101), 0);       // a whole-word entry has no bit
    EXPECT_EQ(core.MapReadWord(102), 0);

    // Bit writes change only bit 3 of 0x0008: clearing gives 0, setting brings back 0x0008.
    EXPECT_TRUE(core.MapWriteBit(100, false));
    EXPECT_EQ(ImageWord(0, 407), 0);
    EXPECT_TRUE(core.MapWriteBit(100, true));
    EXPECT_EQ(ImageWord(0, 407), 0x0008);
    EXPECT_TRUE(core.MapWriteWord(100, 0xFFFF)); // whole word whatever the bit says
    EXPECT_EQ(ImageWord(0, 407), 0xFFFF);
    EXPECT_FALSE(core.MapWriteWord(101, 1)); // read only
    EXPECT_FALSE(core.MapWriteBit(102, true));
    EXPECT_EQ(ImageWord(0, 407), 0xFFFF);

    core.setRegisterWindow(101, 200); // outside the window counts as unmapped
    EXPECT_EQ(core.MapReadWord(100), 0);
    EXPECT_FALSE(core.MapWriteBit(100, false));
}

} // namespace
