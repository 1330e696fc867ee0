// The list file (LVF) and the list exports, on real files in a temporary folder.
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"
#include "tags/ListView.h"
#include "tags/listview_support.h"

#include <QtEndian>

using namespace scada;
using namespace scada::test;

namespace {

// Two little-endian bytes. This is the width of the row count, of each row's sub-item count and of
// each text length in the file; u16(1) is 01 00.
QByteArray u16(uint16_t v)
{
    char p[2];
    qToLittleEndian(v, p);
    return QByteArray(p, 2);
}

// Four little-endian bytes for a row's icon index: i32(0x01020304) is 04 03 02 01, so a swapped
// byte order changes the expected bytes.
QByteArray i32(int32_t v)
{
    char p[4];
    qToLittleEndian(v, p);
    return QByteArray(p, 4);
}

// A text as the file stores it: a 16-bit byte count, then the bytes, with no terminator;
// text("ab") is 02 00 'a' 'b'.
QByteArray text(const QByteArray &t) { return u16(static_cast<uint16_t>(t.size())) + t; }

// Each test gets its own temporary folder, removed with the fixture, so file names can repeat
// across tests.
class ListFileTest : public GlobalsFixture {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

// A Cyrillic caption, a negative icon, a row without sub-items, an empty caption, an empty last
// sub-item, quotes, semicolons and a 300-character text must all come back equal.
TEST_F(ListFileTest, RoundTripKeepsEveryRowIconAndText)
{
    ListModel list;
    list.add(row(QStringLiteral("Насос 1"), 56, {QStringLiteral("12,5"), QStringLiteral("[0]407.03"), QString()}));
    list.add(row(QStringLiteral("empty subs"), -7, {}));
    list.add(row(QString(), 0, {QStringLiteral("a;b\"c"), QString(300, QLatin1Char('x'))}));
    ASSERT_TRUE(SaveListViewLVF(list, path("a.lvf")));

    ListModel back;
    // The stale row shows that loading replaces the rows rather than appending to them.
    back.add(row(QStringLiteral("old"), 1, {}));
    EXPECT_EQ(LoadListViewLVF(back, path("a.lvf")), LvfStatus::Loaded);
    EXPECT_EQ(back.items(), list.items());
}

TEST_F(ListFileTest, BytesFollowTheLayout)
{
    ListModel list;
    list.add(row(QStringLiteral("Ж"), 0x01020304, {QStringLiteral("ab")}));
    ASSERT_TRUE(SaveListViewLVF(list, path("b.lvf")));
    // Row count 1, then the row's sub-item count 1, which comes before its icon, caption and
    // sub-item; the caption is one byte because the file holds Windows-1251 text.
    const QByteArray expected = QByteArray("LVF") + u16(1) + u16(1) + i32(0x01020304) + text("\xC6") + text("ab");
    EXPECT_EQ(readFile(path("b.lvf")), expected);
}

// A signature and a zero row count make five bytes, and loading them still empties a list that had
// a row.
TEST_F(ListFileTest, EmptyListIsFiveBytesAndLoadsEmpty)
{
    ListModel list;
    ASSERT_TRUE(SaveListViewLVF(list, path("e.lvf")));
    EXPECT_EQ(readFile(path("e.lvf")), QByteArray("LVF\0\0", 5));

    ListModel back;
    back.add(row(QStringLiteral("x"), 1, {}));
    EXPECT_EQ(LoadListViewLVF(back, path("e.lvf")), LvfStatus::Loaded);
    EXPECT_EQ(back.count(), 0);
}

// Unlike a damaged file, a bad signature leaves the existing rows as they were and shows one
// message naming the full path.
TEST_F(ListFileTest, WrongSignatureShowsMessageAndKeepsRows)
{
    scada::ScriptedPromptsScope prompts;
    writeFile(path("bad.lvf"), QByteArray("LVX") + u16(0));
    ListModel list;
    list.add(row(QStringLiteral("keep"), 3, {QStringLiteral("v")}));
    EXPECT_EQ(LoadListViewLVF(list, path("bad.lvf")), LvfStatus::BadSignature);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0).Caption, QStringLiteral("keep"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Файл журнала: ") + path("bad.lvf") + QStringLiteral(" - ошибка сигнатуры!")});
}

TEST_F(ListFileTest, MissingFileChangesNothing)
{
    scada::ScriptedPromptsScope prompts;
    ListModel list;
    list.add(row(QStringLiteral("keep"), 3, {}));
    EXPECT_EQ(LoadListViewLVF(list, path("none.lvf")), LvfStatus::Missing);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// Files cut short or whose counts and lengths run past the end: the complete rows load, the rest is reported.
TEST_F(ListFileTest, LyingAndTruncatedFilesLoadCompleteRows)
{
    // Well-formed rows, row0 with one sub-item and row1 with two; the cases splice them together
    // with cut or inflated fields.
    const QByteArray row0 = u16(1) + i32(5) + text("r0") + text("s0");
    const QByteArray row1 = u16(2) + i32(6) + text("r1") + text("s1") + text("s2");
    struct Case {
        const char *name;
        QByteArray bytes;
        int rows;
        int secondSubItems = 2; // when there is a second row
    } cases[] = {
        {"signature only", QByteArray("LVF"), 0},
        {"count cut", QByteArray("LVF\x01"), 0},
        {"count says three, two follow", QByteArray("LVF") + u16(3) + row0 + row1, 2},
        {"caption length past end", QByteArray("LVF") + u16(2) + row0 + u16(0) + i32(1) + u16(500) + "abc", 1},
        {"sub-item count past end", QByteArray("LVF") + u16(1) + u16(0xFFFF) + i32(1) + text("r"), 0},
        {"huge count, nothing follows", QByteArray("LVF") + u16(0xFFFF), 0},
        {"icon cut", QByteArray("LVF") + u16(2) + row0 + u16(0) + "\x01\x02", 1},
        {"last sub-item cut", (QByteArray("LVF") + u16(2) + row0 + row1).chopped(1), 1},
        // Thousands of empty sub-items cost two bytes each in the file, a slot each in a list: the first are kept.
        {"more sub-items than a list has columns",
         QByteArray("LVF") + u16(2) + row0 + u16(0xFFFF) + i32(6) + text("r1") + text("s1") + text("").repeated(0xFFFE), 2,
         kLvfMaxSubItems},
    };
    // Every case must return Damaged with one "damaged" message. The stale row makes the zero-row
    // cases show that the list is cleared before any row is read.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scada::ScriptedPromptsScope prompts;
        writeFile(path("d.lvf"), c.bytes);
        ListModel list;
        list.add(row(QStringLiteral("old"), 1, {}));
        EXPECT_EQ(LoadListViewLVF(list, path("d.lvf")), LvfStatus::Damaged);
        ASSERT_EQ(list.count(), c.rows);
        if (c.rows > 0) {
            // The first complete row is always row0, whose only sub-item is "s0".
            EXPECT_EQ(list.item(0).SubItems, QStringList{QStringLiteral("s0")});
        }
        if (c.rows > 1) {
            // Either row1's two sub-items, or in the last case kLvfMaxSubItems of the 0xFFFF
            // given, starting with "s1"; that row is kept even though the load reports Damaged.
            EXPECT_EQ(list.item(1).SubItems.size(), c.secondSubItems);
            EXPECT_EQ(list.item(1).SubItems.value(0), QStringLiteral("s1"));
        }
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Файл журнала: ") + path("d.lvf") + QStringLiteral(" - файл повреждён!")});
    }
}

TEST_F(ListFileTest, TextEndsAtFirstZeroByte)
{
    // The length field says five bytes, the third of them zero; the caption stops there and the
    // load still counts as Loaded.
    writeFile(path("z.lvf"), QByteArray("LVF") + u16(1) + u16(0) + i32(0) + text(QByteArray("ab\0cd", 5)));
    ListModel list;
    EXPECT_EQ(LoadListViewLVF(list, path("z.lvf")), LvfStatus::Loaded);
    EXPECT_EQ(list.item(0).Caption, QStringLiteral("ab"));
}

TEST_F(ListFileTest, TextTooLongForTheFormatIsRefusedAndWritesNothing)
{
    ListModel list;
    // 70000 characters exceed the 16-bit length field's 65535. The save is refused, err is filled,
    // and no file is left behind, not even a partial one.
    list.add(row(QString(70000, QLatin1Char('a')), 0, {}));
    QString err;
    EXPECT_FALSE(SaveListViewLVF(list, path("long.lvf"), &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(path("long.lvf")));
}

// ---- Exports ----

void fillExportList(ListModel &list)
{
    // Each character the exports treat specially appears here: a semicolon, quotes, angle
    // brackets, an ampersand, a line break and an empty sub-item.
    list.setColumns({QStringLiteral("Канал"), QStringLiteral("Значение"), QStringLiteral("Адрес")});
    list.add(row(QStringLiteral("T;1"), 0, {QStringLiteral("say \"hi\""), QStringLiteral("[0]408")}));
    list.add(row(QStringLiteral("P<2>&"), 0, {QString(), QStringLiteral("a\nb")}));
}

struct ExportList : ListModel {
    ExportList() { fillExportList(*this); }
};

TEST_F(ListFileTest, CsvQuotesFieldsWithSeparatorQuoteOrLineBreak)
{
    // Semicolons go between fields and CR LF after each line, with the column captions first. A
    // field holding a semicolon, quote or line break is quoted, with its inner quotes doubled, all
    // in Windows-1251; the "out" folder did not exist before.
    ASSERT_TRUE(ListViewToCSV(ExportList(), path("out/x.csv")));
    EXPECT_EQ(scada::fromCp1251(readFile(path("out/x.csv"))),
              QStringLiteral("Канал;Значение;Адрес\r\n"
                             "\"T;1\";\"say \"\"hi\"\"\";[0]408\r\n"
                             "P<2>&;;\"a\nb\"\r\n"));
}

// One TAB between fields; a TAB or line break inside a field would start a column or a row: it is a blank.
TEST_F(ListFileTest, TextExportUsesTabsAndBlanksThoseInsideAField)
{
    ASSERT_TRUE(ListViewToText(ExportList(), path("x.txt")));
    EXPECT_EQ(scada::fromCp1251(readFile(path("x.txt"))),
              QStringLiteral("Канал\tЗначение\tАдрес\r\nT;1\tsay \"hi\"\t[0]408\r\nP<2>&\t\ta b\r\n"));
    // Each TAB, CR or LF becomes one blank, so CR LF gives two ("1\r\n2" is "1  2"). An empty last
    // field still gets its TAB, and a single empty field gives only CR LF.
    struct Case {
        QStringList fields;
        QString line;
    } cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a\tb\r\n")},
        {{QStringLiteral("a\tb"), QString()}, QStringLiteral("a b\t\r\n")},
        {{QStringLiteral("1\r\n2"), QStringLiteral("x\ry\nz")}, QStringLiteral("1  2\tx y z\r\n")},
        {{QString()}, QStringLiteral("\r\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextExportLine(c.fields), c.line) << c.fields.join(QLatin1Char('|')).toStdString();
}

TEST_F(ListFileTest, HtmlExportEscapesAndMarksEmptyCells)
{
    // The title is escaped too. The body escapes <, > and &, writes "-" for an empty cell and
    // leaves a line break inside a cell as it is.
    ASSERT_TRUE(ListViewToHTML(ExportList(), path("h/x.html"), QStringLiteral("A&B"), true));
    EXPECT_EQ(scada::fromCp1251(readFile(path("h/x.html"))),
              QStringLiteral("<html>\r\n<head>\r\n<title>HTML: A&amp;B</title>\r\n</head>\r\n"
                             "<table border=\"1\" bordercolor=\"#000000\">\r\n<tr>\r\n"
                             "<td><b><center>Канал</center></b></td>\r\n"
                             "<td><b><center>Значение</center></b></td>\r\n"
                             "<td><b><center>Адрес</center></b></td>\r\n</tr>\r\n"
                             "<tr>\r\n<td>T;1</td>\r\n<td>say \"hi\"</td><td>[0]408</td></tr>"
                             "<tr>\r\n<td>P&lt;2&gt;&amp;</td>\r\n<td>-</td><td>a\nb</td></tr>"
                             "</table>\r\n</html>\r\n"));
}

// A row with fewer sub-items than the columns has its missing cells written as empty ones ("-"); the rows around
// it are written as they are.
TEST_F(ListFileTest, HtmlExportWritesAShortRowWithEmptyCells)
{
    ExportList list;
    list.add(row(QStringLiteral("short"), 0, {QStringLiteral("only one")}));
    list.add(row(QStringLiteral("none"), 0, {}));
    list.add(row(QStringLiteral("full"), 0, {QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_TRUE(ListViewToHTML(list, path("s.html"), QStringLiteral("t"), false));
    const QString html = scada::fromCp1251(readFile(path("s.html")));
    // Each missing cell is written like an empty one, and the full row after them still gets
    // exactly its own two cells.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr>\r\n<td>short</td>\r\n<td>only one</td><td>-</td></tr>"
                                             "<tr>\r\n<td>none</td>\r\n<td>-</td><td>-</td></tr>"
                                             "<tr>\r\n<td>full</td>\r\n<td>a</td><td>b</td></tr>")))
        << html.toStdString();
}

TEST_F(ListFileTest, HtmlViewWritesEveryGridRow)
{
    // Plain text rows with no model behind them; an empty cell is written "-", and the title
    // carries only the file's name, not its folder.
    const QList<QStringList> grid{{QStringLiteral("N"), QStringLiteral("Time"), QStringLiteral("V")},
                                  {QStringLiteral("1"), QStringLiteral("12:00"), QString()}};
    ASSERT_TRUE(ListViewToHTMLView(grid, path("v.htm")));
    const QString html = scada::fromCp1251(readFile(path("v.htm")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>HTML-Ansicht: v.htm</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr>\r\n<td>N</td>\r\n<td>Time</td>\r\n<td><center>V<center></td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr>\r\n<td>1</td>\r\n<td>12:00</td>\r\n<td>-</td></tr>")));
}

TEST_F(ListFileTest, ExportToUnwritablePlaceReportsFalse)
{
    // A plain file stands where a folder is needed, so nothing can be created under it and the
    // export returns false.
    writeFile(path("file"), "x");
    EXPECT_FALSE(ListViewToCSV(ExportList(), path("file/sub/x.csv")));
}

} // namespace

#include "entries.h"

#include <QDirIterator>

namespace {

// The list-file fuzz corpus, replayed through the fuzz entry point (which aborts on a broken invariant).
TEST(ListFileFuzzCorpus, ReplaysWithoutFault)
{
    // Each file of the corpus folder under the source tree goes through the fuzzer's own entry
    // point, which must return 0.
    QDirIterator it(scada::test::sourcePath(QStringLiteral("fuzz/corpus/lvf")), QDir::Files);
    int n = 0;
    while (it.hasNext()) {
        const QByteArray b = scada::test::readFile(it.next());
        EXPECT_EQ(scada::fuzz::lvfReader(reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size())), 0);
        ++n;
    }
    // A missing or misplaced corpus fails here instead of passing with nothing read.
    EXPECT_GE(n, 6);
}

} // namespace
