// The ".tre" tree file reader as a table of files.
#include "monitor/project/TreeFile.h"
#include "platform/Codec1251.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Renders the parsed lines as "level:caption" joined by '|', so "R\n\tA\n" gives "0:R|1:A" and a
// result with no lines gives the empty string; each case is checked against one such string.
QString shape(const TreeFileResult &r)
{
    QStringList s;
    for (const TreeLine &l : r.lines)
        s << QString::number(l.level) + QLatin1Char(':') + l.caption;
    return s.join(QLatin1Char('|'));
}

} // namespace

TEST(TreeFile, ParsesLevelsCaptionsAndLineEnds)
{
    // One row: the raw bytes fed to ParseTreeFile, the shape expected from them, and the line the
    // reading stops at.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *shape;
        int errorLine; // 0: read to the end
    };
    const Case cases[] = {
        {"empty file", "", "", 0},
        {"root only, no line end", "Root", "0:Root", 0},
        {"blanks and TABs each add a level", "Root\n Station\n\tA\n\t B\n \tC\n", "0:Root|1:Station|1:A|2:B|2:C", 0},
        {"CR LF", "Root\r\n\tA\r\n\t\tB\r\n", "0:Root|1:A|2:B", 0},
        {"CR alone", "Root\r\tA\r\t\tB\r", "0:Root|1:A|2:B", 0},
        {"LF CR is two line ends", "R\n\r\tA\n\r\t\t\tB\n", "0:R|1:A", 5},
        {"caption keeps inner and trailing blanks", "Root\n\tPump 1 ; spare  \n", "0:Root|1:Pump 1 ; spare  ", 0},
        {"back up several levels", "R\n\tA\n\t\tB\n\t\t\tC\n\tD\n", "0:R|1:A|2:B|3:C|1:D", 0},
        {"empty and blank lines carry no node", "R\n\n\tA\n \t \r\n\tB\n", "0:R|1:A|1:B", 0},
        {"a jump of two levels ends the reading", "R\n\tA\n\t\t\tB\n\tC\n", "0:R|1:A", 3},
        {"a first line below the root", "\tR\n\tA\n", "", 1},
        {"several roots", "R\nS\n\tA\n", "0:R|0:S|1:A", 0},
        {"Windows-1251 text", toCp1251(QStringLiteral("Сеть\n\tСтанция\n")), "0:Сеть|1:Станция", 0},
    };
    for (const Case &c : cases) {
        const TreeFileResult r = ParseTreeFile(c.bytes);
        EXPECT_EQ(shape(r), QString::fromUtf8(c.shape)) << c.name;
        EXPECT_EQ(r.errorLine, c.errorLine) << c.name;
        // The error text is set exactly when errorLine is non-zero, so a stopped reading always
        // both names its line and says why.
        EXPECT_EQ(r.error.isEmpty(), c.errorLine == 0) << c.name;
    }
}

TEST(TreeFile, BuildTreeGivesParentsInOrder)
{
    TreeModel tree;
    // The nodes come back in file order R, A, B, C, S: B hangs under A, C backs up to R, and S is
    // a second root at level 0.
    const auto nodes = BuildTree(tree, ParseTreeFile("R\n\tA\n\t\tB\n\tC\nS\n").lines);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0]->level(), 0);
    EXPECT_EQ(nodes[2]->parent(), nodes[1]);
    EXPECT_EQ(nodes[3]->parent(), nodes[0]);
    EXPECT_EQ(nodes[4]->level(), 0);
    // The model holds the very list BuildTree returned, in the same order.
    EXPECT_EQ(tree.nodes(), nodes);
    // Rebuilding replaces the old nodes.
    EXPECT_EQ(BuildTree(tree, ParseTreeFile("X\n").lines).size(), 1u);
    EXPECT_EQ(tree.nodes().size(), 1u);
}

// A reader asks for the nodes its kind can use; the node lines after them are counted, never read.
TEST(TreeFile, NodesPastTheBoundAreOnlyCounted)
{
    // The node lines are R, A, B, C and D at levels 0, 1, 1, 4 and 1; the empty line and the " \t"
    // line carry none, and C's jump from 1 to 4 is the only bad line.
    const QByteArray text = "R\n\tA\n\n \t\n\tB\n\t\t\t\tC\n\tD";
    struct Case {
        qsizetype max;
        const char *shape;
        qsizetype more;
        bool error;
    } cases[] = {{1, "0:R", 4, false}, {3, "0:R|1:A|1:B", 2, false}, {4, "0:R|1:A|1:B", 0, true}, {0, "", 5, false}};
    for (const Case &c : cases) {
        const TreeFileResult r = ParseTreeFile(text, c.max);
        EXPECT_EQ(shape(r), QString::fromUtf8(c.shape)) << c.max;
        EXPECT_EQ(r.more, c.more) << c.max;
        EXPECT_EQ(!r.error.isEmpty(), c.error) << c.max;
    }
}
