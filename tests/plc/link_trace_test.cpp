// The exchange trace's filters and the image grid's layout and formats.
#include "plc/link/ExchangeTrace.h"
#include "support/TestSupport.h"

using namespace scada;

TEST(LinkTrace, RecordsOnlyWhenVisibleSwitchedOnAndAdmitted)
{
    ExchangeTrace t;
    SetCurrentTrace(&t);
    AddListRep("Com", "closed window");
    EXPECT_TRUE(t.lines().isEmpty()) << "recording is off at creation";
    t.setRecordChecked(true);
    AddListRep("Com", "hidden window");
    EXPECT_TRUE(t.lines().isEmpty()) << "a hidden window records nothing";
    t.setWindowShown(true);
    t.admit(ExchangeTrace::StX, false);
    AddListRep("StX", "  H->:");
    AddListRep("Com", "TX");
    AddListRep("TX", "  Out:0103");
    AddListRep("Xyz", "unknown kind");
    AddListRep(nullptr, "no kind");
    AddListRep("Err", "  TimeOut; Err:");
    EXPECT_EQ(t.lines(), (QStringList{"TX", "  Out:0103", "  TimeOut; Err:"}));
    AddListRep("RX", "  Read:\xC4\xE0"); // Windows-1251 bytes shown as text
    EXPECT_EQ(t.lines().last(), QStringLiteral("  Read:Да"));
    t.clear();
    EXPECT_TRUE(t.lines().isEmpty());
    SetCurrentTrace(nullptr);
    AddListRep("Com", "no trace window: nothing happens");
}

// At its cap the trace drops its oldest lines a block at a time: never more than the cap, never fewer than the cap
// less a block, the newest always kept.
TEST(LinkTrace, PaneKeepsTheNewestLinesAtItsCap)
{
    constexpr int kCap = ExchangeTrace::kMaxLines, kBlock = ExchangeTrace::kTrimLines;
    const struct {
        int added, kept;
    } cases[] = {{kCap, kCap}, {kCap + 1, kCap - kBlock + 1}, {kCap + 5, kCap - kBlock + 5},
                 {kCap + kBlock, kCap}, {kCap + kBlock + 1, kCap - kBlock + 1}};
    for (const auto &c : cases) {
        ExchangeTrace t;
        t.setWindowShown(true);
        t.setRecordChecked(true);
        for (int i = 0; i < c.added; ++i)
            t.add("Com", QByteArray::number(i));
        EXPECT_EQ(t.lines().size(), c.kept) << c.added;
        EXPECT_EQ(t.lines().first(), QString::number(c.added - c.kept)) << c.added;
        EXPECT_EQ(t.lines().last(), QString::number(c.added - 1)) << c.added;
        EXPECT_EQ(t.droppedTotal(), uint64_t(c.added - c.kept)) << c.added;
    }
}

namespace {
struct GridCase {
    int first, last, start;
    int rowCount;
};
} // namespace

TEST(LinkImageGrid, RowCountAndPlacement)
{
    uint16_t image[2000];
    for (int i = 0; i < 2000; ++i)
        image[i] = uint16_t(i);
    const GridCase cases[] = {{0, 19, 0, 3}, {0, 24, 0, 3}, {0, 9, 0, 2}, {0, 99, 0, 11}, {5, 14, 2, 4}};
    for (const GridCase &k : cases) {
        ImageGridCells g;
        StringGridLoad(g, image, 2000, k.start, k.first, k.last, GridFormat::Dec);
        EXPECT_EQ(g.rowCount, k.rowCount) << k.first << ".." << k.last;
        EXPECT_EQ(g.cells[1][0], QStringLiteral(" 0"));
    }
    ImageGridCells g;
    StringGridLoad(g, image, 2000, 0, 0, 24, GridFormat::Dec);
    EXPECT_EQ(g.cells[2][0], QStringLiteral(" 10"));
    EXPECT_EQ(g.cells[1][1], QStringLiteral("0"));
    EXPECT_EQ(g.cells[1][10], QStringLiteral("9"));
    EXPECT_EQ(g.cells[2][10], QStringLiteral("19")); // words 20..24 fall outside the grid

    ImageGridCells s;
    StringGridLoad(s, image, 2000, 2, 5, 14, GridFormat::Dec); // start cell 2: word 5 in column 3
    EXPECT_EQ(s.cells[1][3], QStringLiteral("5"));
    EXPECT_EQ(s.cells[2][2], QStringLiteral("14"));

    ImageGridCells untouched;
    StringGridLoad(untouched, image, 2000, 0, 0, 0, GridFormat::Dec);
    StringGridLoad(untouched, image, 2000, -1, 0, 5, GridFormat::Dec);
    StringGridLoad(untouched, image, 2000, 0, 9, 5, GridFormat::Dec);
    EXPECT_EQ(untouched.rowCount, ImageGridCells::kInitialRows);
    EXPECT_TRUE(untouched.cells[1][1].isEmpty());

    ImageGridCells past; // a range past the image shows only the words that exist
    StringGridLoad(past, image, 2000, 0, 1995, 2004, GridFormat::Dec);
    EXPECT_EQ(past.cells[1][5], QStringLiteral("1999"));
    EXPECT_TRUE(past.cells[1][6].isEmpty());
}

TEST(LinkImageGrid, CellFormats)
{
    EXPECT_EQ(GridCellText(0x4142, GridFormat::Char), QStringLiteral("AB"));
    EXPECT_EQ(GridCellText(0x4142, GridFormat::Dec), QStringLiteral("16706"));
    EXPECT_EQ(GridCellText(0x4142, GridFormat::Hex), QStringLiteral("4142"));
    EXPECT_EQ(GridCellText(0x00af, GridFormat::Hex), QStringLiteral("00AF"));
    EXPECT_EQ(GridCellText(0xFFFF, GridFormat::Int), QStringLiteral("-1"));
    EXPECT_EQ(GridCellText(0xFFFF, GridFormat::Dec), QStringLiteral("65535"));
    EXPECT_EQ(GridCellText(0xC0FF, GridFormat::Char), QStringLiteral("Ая"));
    // Control bytes show as blanks, never as a line break or a tab inside the cell.
    EXPECT_EQ(GridCellText(0x0A09, GridFormat::Char), QStringLiteral("  "));
    EXPECT_EQ(GridCellText(0x7F41, GridFormat::Char), QStringLiteral(" A"));
    EXPECT_EQ(GridCellText(0x4100, GridFormat::Char), QStringLiteral("A "));
}

// No word's text, nor any row's heading, is wider than the widest the grid reckons with, whatever the widths of the
// characters: here each character as wide as its code says, so that no two digits are alike.
TEST(LinkImageGrid, TheWidestTextsBoundEveryText)
{
    const auto width = [](QChar c) { return 1 + int(c.unicode() * 7919u % 13u); };
    const auto textWidth = [&](const QString &t) {
        int w = 0;
        for (QChar c : t)
            w += width(c);
        return w;
    };
    for (GridFormat f : {GridFormat::Hex, GridFormat::Dec, GridFormat::Int, GridFormat::Char}) {
        const int widest = textWidth(WidestGridCellText(f, width));
        int reached = 0;
        for (int w = 0; w <= 0xFFFF; ++w) {
            const int t = textWidth(GridCellText(uint16_t(w), f));
            ASSERT_LE(t, widest) << "format " << int(f) << ", word " << w;
            reached = std::max(reached, t);
        }
        EXPECT_GT(reached, widest * 3 / 4) << "format " << int(f) << ": a bound, not a guess far above";
    }
    for (int words : {1, 10, 11, 100, 2000}) {
        const int widest = textWidth(WidestGridRowHeading(words, width));
        for (int row = 0; row < (words + 9) / 10; ++row)
            ASSERT_LE(textWidth(QLatin1Char(' ') + QString::number(10 * row)), widest) << words << " words, row " << row;
    }
}

TEST(LinkImageGrid, BinaryDigitTexts)
{
    EXPECT_EQ(WordToBinStr(0x0005, QStringLiteral(" ")), QString("0 ").repeated(13) + QStringLiteral("1 0 1 "));
    EXPECT_EQ(WordToBinStr(0x8000, QString()), QStringLiteral("1000000000000000"));
    EXPECT_EQ(Int64ToBinStr(16, 6), QStringLiteral("011") + QString("0").repeated(13));
    EXPECT_EQ(Int64ToBinStr(2, 6), QStringLiteral("011"));
    EXPECT_EQ(Int64ToBinStr(4, 0), QStringLiteral("0000"));
    EXPECT_EQ(Int64ToBinStr(3, -5), QStringLiteral("000"));
}
