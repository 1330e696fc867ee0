/*
 * Tests the station table's word images and the queues built on them. Reads and writes take a
 * station, word and bit, from a TChenRec or as plain numbers, and their range rules differ by
 * routine: some throw RangeError, some fall back to station or word 0, and some return 0 or false.
 * The PLC writers build a line from the station's NetAddr, Node and dump procedure names through
 * the shared command builders. They convert it to Windows-1251 and append it to ListComand under
 * its bound. AddListAction stamps each action with the scoped clock and appends it to ListEvents.
 */
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Errors.h"
#include "support/TestSupport.h"
#include "tags/My_SCADA_ToolsUnit.h"

#include <QPushButton>
#include <thread>

using namespace scada;

namespace {

class StationTableTest : public scada::test::GlobalsFixture {};

// A channel record at a station, word and bit; the default name "X" is not one of the names
// FlagEnabled treats as no channel.
TChenRec at(int plc, int word, int bit = 0, const char *name = "X")
{
    TChenRec c;
    c.Plc = plc;
    c.Word = word;
    c.Bit = bit;
    c.Name = QString::fromLatin1(name);
    return c;
}

TEST_F(StationTableTest, ReadsAndTheirBounds)
{
    SetImageWord(0, 0, 11);
    SetImageWord(0, 5, 0xFFFF);
    SetImageWord(3, 1999, 7);
    // PLC_Rd maps a word above 1999 to word 0, and PLC_Rd_Addr also maps a station above range to
    // station 0. Yet a negative index, or station 5 in PLC_Rd, throws. PLCtoInt gives 0 out of
    // range and reads 0xFFFF as -1.
    EXPECT_EQ(PLC_Rd(at(0, 2000)), 11) << "a word above 1999 reads word 0";
    EXPECT_EQ(PLC_Rd(at(3, 1999)), 7);
    EXPECT_EQ(PLCtoInt(at(0, 2000)), 0);
    EXPECT_EQ(PLCtoInt(at(0, 5)), -1);
    EXPECT_EQ(PLCtoInt(at(5, 5)), 0);
    EXPECT_EQ(PLC_Rd_Addr(7, 5), 0xFFFF) << "station 7 reads station 0";
    EXPECT_EQ(PLC_Rd_Addr(0, 2500), 11);
    // PLCtoWord returns 0 for station 9 but throws for word 2000.
    EXPECT_EQ(PLCtoWord(at(9, 5)), 0);
    EXPECT_THROW(PLC_Rd(at(-1, 0)), scada::RangeError);
    EXPECT_THROW(PLC_Rd(at(5, 0)), scada::RangeError);
    EXPECT_THROW(PLC_Rd(at(0, -1)), scada::RangeError);
    EXPECT_THROW(PLC_Rd_Addr(0, -3), scada::RangeError);
    EXPECT_THROW(PLCtoWord(at(0, 2000)), scada::RangeError);
    EXPECT_THROW(FlagEnabled(at(-1, 0)), scada::RangeError);
}

TEST_F(StationTableTest, FlagsAndNilNames)
{
    // Bit 3 of word 10 is set, so in the first four checks only the channel name decides;
    // "Nil_Chenl" counts as a channel.
    SetImageWord(0, 10, 0x0008);
    EXPECT_TRUE(FlagEnabled(at(0, 10, 3, "Nil_Chenl")));
    for (const char *nil : {"", "nil", "Nil"})
        EXPECT_FALSE(FlagEnabled(at(0, 10, 3, nil))) << nil;
    // An out-of-range station, word or bit 16 gives false rather than throwing.
    EXPECT_FALSE(FlagEnabled(at(5, 10, 3)));
    EXPECT_FALSE(FlagEnabled(at(0, 2000, 3)));
    EXPECT_FALSE(FlagEnabled(at(0, 10, 16)));
    EXPECT_TRUE(BitEnabled(0x8000, 31));
    EXPECT_FALSE(BitEnabled(0x8000, 14));
}

TEST_F(StationTableTest, ServiceModeWrites)
{
    // Service-mode writes go straight into the image: bit 5 sets 0x20, and clearing it returns the
    // word to 0.
    SetBitChenPC(at(1, 20, 5));
    EXPECT_EQ(ImageWord(1, 20), 0x20);
    ClrBitChenPC(at(1, 20, 5));
    EXPECT_EQ(ImageWord(1, 20), 0);
    SetWordChenPC(at(1, 21), 1234);
    EXPECT_EQ(ImageWord(1, 21), 1234);
    // A snapshot of every station, so each refused write below can be shown to change no image at
    // all.
    const auto before = PLCNet;
    SetBitChenPC(at(1, 20, 16));
    SetBitChenPC(at(5, 20, 1));
    SetBitChenPC(at(1, 2000, 1));
    SetWordChenPC(at(-1, 1), 9);
    SetWordChenPC(at(0, 2000), 9);
    for (int p = 0; p < MaxPLC; ++p)
        EXPECT_EQ(PLCNet[p].Image, before[p].Image) << "station " << p;
}

TEST_F(StationTableTest, AddressTexts)
{
    // Word and bit come from "word.bit", and the bit needs two digits from 00 to 15. So "407.3"
    // and "12.16" keep their word but get bit -1, as does a plain "12"; text that is not an
    // address gives -1 for both.
    struct {
        const char *text;
        int word, bit;
    } cases[] = {{"407.03", 407, 3}, {"12", 12, -1}, {"12.15", 12, 15}, {"12.16", 12, -1}, {"407.3", 407, -1},
                 {"", -1, -1},       {"abc", -1, -1}, {"0.00", 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(GetAddrStWrd(QString::fromLatin1(c.text)), c.word) << c.text;
        EXPECT_EQ(GetAddrStBit(QString::fromLatin1(c.text)), c.bit) << c.text;
    }
}

TEST_F(StationTableTest, MultiWordReadsAreNeverTorn)
{
    // A writer thread keeps both words of a pair equal; a locked range read must always see them equal.
    std::atomic<bool> stop{false};
    // The writer stores both words of a pair equal in one ranged write, so any unequal pair a
    // reader sees is a torn read.
    std::thread writer([&] {
        for (uint16_t v = 0; !stop; ++v) {
            const uint16_t pair[2] = {v, v};
            WriteImageWords(2, 100, 2, pair);
        }
    });
    int torn = 0;
    for (int i = 0; i < 100000; ++i) {
        uint16_t w[2];
        ReadImageWords(2, 100, 2, w);
        torn += w[0] != w[1];
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
    // Words 1999 and 2000 would run past the last word, so the range check throws before the null
    // buffer is touched.
    EXPECT_THROW(ReadImageWords(0, 1999, 2, nullptr), scada::RangeError);
}

// An area is read only as far as the image was given words: what the protocol never read stays zero and is not
// taken for data.
TEST_F(StationTableTest, GivenWordsEndWhereTheImageWasNeverWritten)
{
    uint16_t out[40] = {};
    // Only words the image was given count, read from the start word up to the first word that was
    // never written.
    EXPECT_EQ(ReadGivenImageWords(1, 100, 40, out), 0) << "nothing written yet";
    const uint16_t block[5] = {1, 2, 3, 4, 5};
    WriteImageWords(1, 100, 5, block);
    SetImageWord(1, 105, 6);
    SetImageBit(1, 106, 0, true);
    SetImageWord(1, 108, 8); // beyond a gap
    // Words 100 to 104 come from the block, 105 from SetImageWord and 106 from the bit, which
    // reads as 1: seven in all. Word 107 was never written, so 108, beyond the gap, is not
    // reached.
    EXPECT_EQ(ReadGivenImageWords(1, 100, 40, out), 7);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 7), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(ReadGivenImageWords(1, 102, 3, out), 3) << "at most max";
    EXPECT_EQ(ReadGivenImageWords(1, 107, 10, out), 0);
    EXPECT_EQ(ReadGivenImageWords(0, 100, 10, out), 0) << "per station";
    EXPECT_THROW(ReadGivenImageWords(1, 1990, 11, out), scada::RangeError);
    ResetStationTable();
    EXPECT_EQ(ReadGivenImageWords(1, 100, 40, out), 0) << "a reset forgets them";
}

TEST_F(StationTableTest, PathGlobals)
{
    // PathExe is the base folder with a trailing slash; the other paths are built under it without
    // one.
    SetPathGlobals(QStringLiteral("/opt/scada"));
    EXPECT_EQ(PathExe, QStringLiteral("/opt/scada/"));
    EXPECT_EQ(PathINI, QStringLiteral("/opt/scada/System/INI"));
    EXPECT_EQ(PathProject, QStringLiteral("/opt/scada/System/Project"));
    EXPECT_EQ(PathARC, QStringLiteral("/opt/scada/ARC"));
    EXPECT_EQ(PathObjects, QStringLiteral("/opt/scada/System/Objects"));
}

class ListComandTest : public scada::test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // NetAddr 1 and Node 2 make the station field "0102" in every line queued for station 0.
        PLCNet[0].NetAddr = 1;
        PLCNet[0].Node = 2;
        PLCNet[0].SetBitDump = QStringLiteral("WrBit");
        PLCNet[0].SetWordDump = QStringLiteral("WrWord");
    }
};

TEST_F(ListComandTest, CommandLines)
{
    // 407 is 0197 in hex, bit 3 is written "03" and set is "01"; 30 is 001E and 1000 is 03E8.
    // Index points at the last line.
    SetBitPLC(0, 407, 3);
    ClrBitPLC(0, 30, 20);
    SetWordPLC(0, 30, 1000);
    ASSERT_EQ(ListComand.Count, 3);
    EXPECT_EQ(ListComand.Index, 2);
    EXPECT_EQ(ListComand.Items[0], QByteArray("Call WrBit 0102 0197 03 01 ;"));
    EXPECT_EQ(ListComand.Items[1], QByteArray("Call WrBit 0102 001E 0F 00 ;")) << "bit 20 is written as 0F";
    EXPECT_EQ(ListComand.Items[2], QByteArray("Call WrWord 0102 001E 03E8 ;"));
}

// Every writer of the system (library, editors, the PLC manager's dump page) takes its lines from these builders, so
// the digits, their case and the blanks are fixed here once.
TEST(CommandLineBuilder, Lines)
{
    // The station is written as two hex digits each for address and node, the word as four, the
    // bit as two, the state as 01 or 00 and the value as four, all in upper case; 0x1F and 0xAB
    // give "1FAB".
    struct {
        QString line;
        const char *expected;
    } cases[] = {
        {BitCommandLine(QStringLiteral("WrBit"), 1, 2, 407, 3, true), "Call WrBit 0102 0197 03 01 ;"},
        {BitCommandLine(QStringLiteral("WrBit"), 0x1F, 0xAB, 0xBEEF, 15, false), "Call WrBit 1FAB BEEF 0F 00 ;"},
        {WordCommandLine(QStringLiteral("WrWord"), 1, 2, 30, 1000), "Call WrWord 0102 001E 03E8 ;"},
        {WordCommandLine(QStringLiteral("WrWord"), 0, 0, 0, 0), "Call WrWord 0000 0000 0000 ;"},
        {WordCommandLine(QStringLiteral("WrWord"), 255, 255, 1999, 0xFFFF), "Call WrWord FFFF 07CF FFFF ;"},
        // Fields wider than their digits are written whole, negatives as 32 bits: the procedure refuses them.
        {WordCommandLine(QStringLiteral("W"), 300, 1, 0x12345, 1), "Call W 12C01 12345 0001 ;"},
        {BitCommandLine(QStringLiteral("B"), -1, 2, 5, 1, true), "Call B FFFFFFFF02 0005 01 01 ;"},
        {CommandHead(QStringLiteral("Drv"), CommandHex(5, 4) + QLatin1Char(' ') + CommandHex(0x197, 4))
             + CommandBitField(3) + CommandBitEnd(true),
         "Call Drv 0005 0197 03 01 ;"},
        {CommandHead(QStringLiteral("Drv"), QStringLiteral("01 02 FF")) + CommandWordEnd(0xabc),
         "Call Drv 01 02 FF 0ABC ;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.line, QString::fromLatin1(c.expected));
    EXPECT_EQ(CommandStation(0xA, 0xB), QStringLiteral("0A0B"));
    // kCommandCall is the fixed start of each line. Past it the builder keeps a Cyrillic procedure
    // name as text, and the conversion to Windows-1251 happens when the line is queued.
    EXPECT_EQ(WordCommandLine(QStringLiteral("Запись"), 1, 2, 3, 4).mid(kCommandCall.size()),
              QStringLiteral("Запись 0102 0003 0004 ;"));
}

TEST_F(ListComandTest, QueuedLinesAreTheBuiltLinesInWindows1251)
{
    PLCNet[0].SetWordDump = QStringLiteral("Запись");
    SetWordPLC(0, 3, 4);
    ASSERT_EQ(ListComand.Count, 1);
    EXPECT_EQ(ListComand.Items[0], toCp1251(WordCommandLine(QStringLiteral("Запись"), 1, 2, 3, 4)));
    // "Call " and six letters make 11 bytes, and " 0102", " 0003", " 0004" and " ;" bring the line
    // to 28.
    EXPECT_EQ(ListComand.Items[0].size(), 28) << "one byte per Cyrillic letter";
}

TEST_F(ListComandTest, RefusalsAndLimits)
{
    // An out-of-range word or station is refused before anything is queued.
    EXPECT_FALSE(SetWordPLC(0, 2000, 1));
    EXPECT_FALSE(SetWordPLC(5, 1, 1));
    EXPECT_FALSE(SetBitPLC(-1, 1, 1));
    EXPECT_EQ(ListComand.Count, 0);
    for (int i = 0; i < 101; ++i)
        EXPECT_TRUE(SetWordPLC(0, i, static_cast<uint16_t>(i)));
    EXPECT_EQ(ListComand.Count, 101) << "the library keeps 101 lines";
    // With 101 lines queued, each PLC writer refuses the next line; AppendListComand used on its
    // own stops one line earlier, at 100.
    EXPECT_FALSE(SetWordPLC(0, 200, 1));
    EXPECT_FALSE(SetBitPLC(0, 200, 1));
    EXPECT_FALSE(ClrBitPLC(0, 200, 1));
    EXPECT_EQ(ListComand.Count, 101) << "the 102nd is refused";
    EXPECT_EQ(ListComand.Items[100], QByteArray("Call WrWord 0102 0064 0064 ;"));
    EXPECT_FALSE(AppendListComand("Call X ;")) << "the editors stop at 100";
    ClrListComand();
    EXPECT_EQ(ListComand.Index, -1);
    EXPECT_EQ(ListComand.Count, 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(AppendListComand("Call X ;"));
    EXPECT_FALSE(AppendListComand("Call X ;"));
}

// A command of several lines: all of them queued, or none, whatever room the list has.
TEST_F(ListComandTest, ACommandIsQueuedWholeOrNotAtAll)
{
    const auto threeLines = [] {
        return SetWordPLC(0, 8, 1) && SetWordPLC(0, 9, 2) && SetBitPLC(0, 11, 1);
    };
    struct Case {
        const char *what;
        int waiting; // lines already in the list
        bool queued;
    } cases[] = {
        {"an empty list", 0, true},
        {"room for exactly the command", 98, true},
        {"room for part of it", 99, false},
        {"room for one line", 100, false},
        {"a full list", 101, false},
    };
    // 98 waiting lines plus 3 reach exactly the 101 bound. From 99 up the command would not fit
    // whole, so none of its lines stays queued and Index still points at the last waiting line.
    for (const Case &c : cases) {
        ClrListComand();
        for (int i = 0; i < c.waiting; ++i)
            ASSERT_TRUE(SetWordPLC(0, 500, static_cast<uint16_t>(i)));
        EXPECT_EQ(QueueAllOrNone(threeLines), c.queued) << c.what;
        EXPECT_EQ(ListComand.Count, c.waiting + (c.queued ? 3 : 0)) << c.what;
        EXPECT_EQ(ListComand.Index, ListComand.Count - 1) << c.what;
        if (c.waiting > 0) {
            EXPECT_EQ(ListComand.Items[static_cast<size_t>(c.waiting - 1)],
                      toCp1251(WordCommandLine(QStringLiteral("WrWord"), 1, 2, 500,
                                               static_cast<uint16_t>(c.waiting - 1))))
                << c.what << ": the lines waiting before are untouched";
        }
        // The next line goes where the refused command would have started.
        ASSERT_TRUE(AppendListComand("Call Next ;", 102)) << c.what;
        // The bound 102 given to AppendListComand lets one line in even after 101, and that line
        // must land right after the waiting lines.
        EXPECT_EQ(ListComand.Items[static_cast<size_t>(ListComand.Count - 1)], QByteArray("Call Next ;")) << c.what;
    }
}

class ListEventsTest : public scada::test::GlobalsFixture {};

// Nothing waiting is ever dropped for a new action: a burst far beyond the old hundred is kept whole and in order,
// and only at the bound is an action refused, and counted for the drain to say.
TEST_F(ListEventsTest, AppendsWithDateTimeOperatorAndKeepsEveryActionUpToTheBound)
{
    scada::test::RussianLocale ru;
    scada::FakeClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    scada::ClockScope scope(clock);
    OperatorName = QStringLiteral("Иванов");
    AddListAction(11, QStringLiteral("Уставка"), QStringLiteral("Т подачи"), QStringLiteral("12,5"));
    ASSERT_EQ(ListEvents.Count, 1);
    const TListAction &a = ListEvents.Items[0];
    EXPECT_EQ(a.Code, 11);
    EXPECT_EQ(a.Date, QStringLiteral("06.05.2024"));
    EXPECT_EQ(a.Time, QStringLiteral("07:08:09"));
    EXPECT_EQ(a.Operator, QStringLiteral("Иванов"));
    // Up to kListEventsMax every action is kept, from the first on, each at the index it was added
    // with.
    for (int i = 1; i < kListEventsMax; ++i)
        AddListAction(i, {}, {}, {});
    ASSERT_EQ(ListEvents.Count, kListEventsMax);
    EXPECT_EQ(ListEvents.Index, kListEventsMax - 1);
    EXPECT_EQ(ListEvents.Items[0].Code, 11) << "the first action is still there";
    EXPECT_EQ(ListEvents.Items[100].Code, 100);
    EXPECT_EQ(ListEvents.Items[static_cast<size_t>(kListEventsMax - 1)].Code, kListEventsMax - 1);
    EXPECT_EQ(ListEvents.Lost, 0);
    // Past the bound each new action is refused and counted in Lost; clearing zeroes Count and
    // Lost and sets Index back to -1.
    AddListAction(52, QStringLiteral("Команда"), QStringLiteral("m"), QStringLiteral("ВКЛ."));
    AddListAction(52, QStringLiteral("Команда"), QStringLiteral("m"), QStringLiteral("ВКЛ."));
    EXPECT_EQ(ListEvents.Count, kListEventsMax) << "at the bound a new action is refused";
    EXPECT_EQ(ListEvents.Lost, 2) << "and counted";
    ClrListAction();
    EXPECT_EQ(ListEvents.Count, 0);
    EXPECT_EQ(ListEvents.Index, -1);
    EXPECT_EQ(ListEvents.Lost, 0);
    AddListAction(52, QStringLiteral("Команда"), QStringLiteral("m"), QStringLiteral("ВКЛ."));
    EXPECT_EQ(ListEvents.Index, 0);
    EXPECT_EQ(ListEvents.Items[0].Code, 52);
}

TEST_F(ListEventsTest, LastAction)
{
    scada::test::RussianLocale ru;
    scada::FakeClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    scada::ClockScope scope(clock);
    QPushButton b;
    b.setObjectName(QStringLiteral("Key_Exit"));
    // LastAction is the date, the time, a colon and the object name; with a tool tip, the tip
    // follows in parentheses, then a full stop.
    SetLastAction(&b);
    EXPECT_EQ(LastAction, QStringLiteral("06.05.2024 07:08:09:Key_Exit"));
    b.setToolTip(QStringLiteral("Выход"));
    SetLastAction(&b);
    EXPECT_EQ(LastAction, QStringLiteral("06.05.2024 07:08:09:Key_Exit(Выход)."));
    // Neither a null pointer nor an object that is not a widget changes LastAction.
    SetLastAction(nullptr);
    QObject notVisual;
    SetLastAction(&notVisual);
    EXPECT_EQ(LastAction, QStringLiteral("06.05.2024 07:08:09:Key_Exit(Выход)."));
}

} // namespace
