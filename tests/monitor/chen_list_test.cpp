// The user channel list: channels added from a small project, live values from the station image, the editors
// opened with the right channel, the delete questions, and channel list files in a temporary folder.
#include "lists_support.h"
#include "monitor/lists/ListFiles.h"
#include "tags/StationTable.h"

#include <QFile>
#include <QFileInfo>

using namespace scada;
using namespace scada::test;

// The tests stand in the fixture's namespace: scada's own ChenList (a tag list type) is in view wherever the tag
// tables are, and the test files of a folder are compiled together.
namespace scada::test {
namespace {

// The fixture adds nothing of its own; chen, core, dir, prompts and editors come from
// ListsFixture.
class ChenList : public ListsFixture {};

} // namespace

TEST_F(ChenList, TheSameChannelTwiceLeavesOneRowAndFocusesIt)
{
    // Node 3 (FL, word 407 bit 3) is added and refreshed, which writes its address; node 2 is
    // added with no refresh after it.
    chen.addChannel(3);
    chen.tickLiveValues(true);
    chen.addChannel(2);
    // Before a refresh wrote its address, the row is still recognised by its record.
    chen.addChannel(2);
    // The repeats of 2 and 3 add no rows, and focus ends on row 0, the row of the last repeat.
    chen.addChannel(3);
    ASSERT_EQ(chen.list().count(), 2);
    EXPECT_EQ(chen.list().focused(), 0);
    EXPECT_EQ(chen.list().item(0).SubItems.value(ChenAddress), QStringLiteral("PLC[ 0 ].407.3"));
    // No message label is set, and live refresh stays on.
    EXPECT_FALSE(chen.view().Label_MessList);
    EXPECT_TRUE(LiveRefresh);
}

TEST_F(ChenList, ARowCarriesItsOwnRecordAndTheDisplayName)
{
    chen.addChannel(3);
    const ListRow &r = chen.list().item(0);
    ASSERT_TRUE(r.Data);
    // A new row's SubItems are "-" for the value and "0". Its record holds word 407, bit 3, a
    // discrete flag and a multiplier of 1, and its caption is the record's hint.
    EXPECT_EQ(r.SubItems, (QStringList{QStringLiteral("-"), QStringLiteral("0")}));
    EXPECT_EQ(r.Data->AdrWord, 407);
    EXPECT_EQ(r.Data->AdrBit, 3);
    EXPECT_TRUE(r.Data->DiscretOK);
    EXPECT_EQ(r.Data->IntMul, 1);
    EXPECT_EQ(r.Caption, r.Data->Hint);
    EXPECT_EQ(r.ImageIndex, 9);
    // Reloading the project replaces the tree; the row keeps its copy.
    core.LoadProject(dir.filePath(QStringLiteral("P.pro")));
    EXPECT_EQ(chen.list().item(0).Data->Name, QStringLiteral("FL"));
}

TEST_F(ChenList, ABranchAddsItsChannelsInTreeOrderAndStopsAtItsEnd)
{
    // Branch 1 adds SP1 (word 100), FL (word 407 bit 3) and T1 (word 300) in tree order. Node 0,
    // the root, adds nothing, so the count stays 3.
    chen.addBranch(1);
    EXPECT_EQ(addresses(), (QStringList{QStringLiteral("SP1@100"), QStringLiteral("FL@407.03"), QStringLiteral("T1@300")}));
    chen.addBranch(0); // the root is never offered
    EXPECT_EQ(chen.list().count(), 3);
}

TEST_F(ChenList, DroppingNodes)
{
    // A single folder node adds its branch; several nodes add their channels, last selected first.
    chen.dropNodes({5});
    // Folder node 5 adds its three channels, BAD at word 407 bit 3 among them.
    EXPECT_EQ(addresses(), (QStringList{QStringLiteral("SP1@200"), QStringLiteral("SP2@201"), QStringLiteral("BAD@407.3")}));
    chen.clearList(false);
    // Nodes 2, 1 and 4 give T1@300 first, from node 4, the last selected, then SP1@100 from node
    // 2. Folder node 1, dropped among other nodes, brings none of its branch.
    chen.dropNodes({2, 1, 4});
    EXPECT_EQ(addresses(), (QStringList{QStringLiteral("T1@300"), QStringLiteral("SP1@100")}));
}

TEST_F(ChenList, EditorsGetTheConvertedChannel)
{
    chen.addChannel(4); // CompMax 250, Mul 10
    chen.addChannel(2); // every limit "-"
    // Rows edited from the list pass flag false and the converted limits. Node 4 gets Max 250 and
    // Scale 10; node 2, whose limits are all "-", gets Scale 1, Offset 0, Min 0 and Max 100.
    chen.editRow(0);
    chen.editRow(1);
    // Opening tree node 3 passes flag true with word 407 bit 3, and makes FL the current channel.
    chen.openTreeNode(3);
    ASSERT_EQ(editors.calls.size(), 3u);
    EXPECT_FALSE(editors.calls[0].flag);
    EXPECT_EQ(editors.calls[0].chen.Max, 250);
    EXPECT_EQ(editors.calls[0].chen.Scale, 10);
    EXPECT_EQ(editors.calls[1].chen.Scale, 1);
    EXPECT_EQ(editors.calls[1].chen.Offset, 0);
    EXPECT_EQ(editors.calls[1].chen.Max, 100);
    EXPECT_EQ(editors.calls[1].chen.Min, 0);
    EXPECT_TRUE(editors.calls[2].flag);
    EXPECT_EQ(editors.calls[2].chen.Word, 407);
    EXPECT_EQ(editors.calls[2].chen.Bit, 3);
    EXPECT_EQ(core.currentChannel().Name, QStringLiteral("FL"));
}

TEST_F(ChenList, EditorLimits)
{
    struct Case {
        int min, max, expected;
    };
    // Only the range with Min and Max both 0 gets the editor's Max of 1000. Max 250 stays 250, and
    // -50 to 0 keeps 0.
    for (const Case &c : {Case{0, 0, 1000}, Case{0, 250, 250}, Case{-50, 0, 0}}) {
        TChenRec r;
        r.Min = c.min;
        r.Max = c.max;
        EXPECT_EQ(EditorLimits(r).Max, c.expected) << c.min << " " << c.max;
    }
}

TEST_F(ChenList, NoEditorForABitOutsideTheWordOrANonChannel)
{
    // Node 8 names bit 30, outside word 407, so it gets one message naming "407.3" and no editor.
    // A folder or a missing row opens nothing and says nothing.
    chen.openTreeNode(8); // "407.3": bit 30
    chen.openTreeNode(1); // a folder
    chen.editRow(0);      // no row
    EXPECT_TRUE(editors.calls.empty());
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->shown()[0].text.contains(QStringLiteral("407.3")));
    // Its row shows no value.
    chen.addChannel(8);
    // A refresh shows "***" in place of its value.
    chen.tickLiveValues(true);
    EXPECT_EQ(chen.list().item(0).SubItems.value(ChenValue), QStringLiteral("***"));
}

TEST_F(ChenList, LiveValuesFollowTheImage)
{
    chen.addChannel(3);
    chen.addChannel(2);
    // Bit 3 of word 407 is set, and word 100 is set to 42.
    SetImageBit(0, 407, 3, true);
    SetImageWord(0, 100, 42);
    // A refresh leaves "-" while the list is not showing, or while LiveRefresh is off. Only with
    // both on does it write the value and the address "PLC[ 0 ].100".
    chen.tickLiveValues(false); // not showing: nothing
    EXPECT_EQ(chen.list().item(1).SubItems.value(ChenValue), QStringLiteral("-"));
    LiveRefresh = false;
    chen.tickLiveValues(true);
    EXPECT_EQ(chen.list().item(1).SubItems.value(ChenValue), QStringLiteral("-"));
    LiveRefresh = true;
    chen.tickLiveValues(true);
    EXPECT_TRUE(chen.list().item(1).SubItems.value(ChenValue).startsWith(QStringLiteral("42")));
    EXPECT_EQ(chen.list().item(1).SubItems.value(ChenAddress), QStringLiteral("PLC[ 0 ].100"));
    EXPECT_NE(chen.list().item(0).SubItems.value(ChenValue), QStringLiteral("-"));
}

TEST_F(ChenList, DeletingCheckedRowsAsks)
{
    // 80 rows named by hint h0 to h79. With the first 60 checked, the question lists 49 hints, h0
    // to h48, then dots and the total of 60.
    std::vector<TItemRec> rows(80);
    for (int i = 0; i < 80; ++i)
        rows[size_t(i)].Hint = QStringLiteral("h%1").arg(i);
    const QString many = dir.filePath(QStringLiteral("many.lst"));
    writeFile(many, EncodeChenList(QStringLiteral("PLC_1"), 7, rows));
    ASSERT_TRUE(chen.OpenList(many, false));
    for (int i = 0; i < 60; ++i)
        chen.checkRow(i, true);
    prompts->answer(No);
    // No keeps all 80 rows; Yes below removes the 60 checked ones, leaving 20.
    chen.deleteChecked();
    ASSERT_EQ(prompts->shown().size(), 1u);
    const QString q = prompts->shown()[0].text;
    EXPECT_TRUE(q.startsWith(QStringLiteral("Удалить все выбранные каналы из списка ?\r\rh0\rh1")));
    EXPECT_TRUE(q.contains(QStringLiteral("\rh48\r .......... \rсписок каналов показан не полностью! Всего каналов: 60")));
    EXPECT_FALSE(q.contains(QStringLiteral("h49")));
    EXPECT_EQ(chen.list().count(), 80);
    prompts->answer(Yes);
    chen.deleteChecked();
    EXPECT_EQ(chen.list().count(), 20);

    // None checked: a warning; all checked or an empty list: the delete-all question.
    prompts->clear();
    // With 20 rows and none checked, deleting only warns. After checking all, it asks to delete
    // all, and Yes empties the list; on the empty list it asks the same again, answered No.
    chen.deleteChecked();
    chen.checkAll();
    prompts->answer(Yes);
    chen.deleteChecked();
    EXPECT_EQ(chen.list().count(), 0);
    prompts->answer(No);
    chen.deleteChecked();
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral(" Список не содержит выбранных каналов!"),
                                             QStringLiteral("Удалить все каналы из списка ?"),
                                             QStringLiteral("Удалить все каналы из списка ?")}));
}

TEST_F(ChenList, ChangesWhileObjectsAreEditedAreNoted)
{
    chen.addChannel(2);
    EXPECT_FALSE(ObjChenListChanged);
    // While objects are edited, an added channel sets ObjChenListChanged; the add before edit mode
    // left it clear.
    ObjEditMode = true;
    chen.addChannel(3);
    EXPECT_TRUE(ObjChenListChanged);
}

TEST_F(ChenList, SelectingKindsChecksExactlyThoseRows)
{
    chen.addBranch(1);
    // The default boxes check setpoints only, so SP1 in row 0 is checked. Flags only then check FL
    // in row 1 and uncheck SP1.
    chen.checkKinds({}); // "Уставки" only, as the boxes start
    EXPECT_TRUE(chen.list().item(0).Checked);
    EXPECT_FALSE(chen.list().item(1).Checked);
    chen.checkKinds({.Check_Set = false, .Check_Flg = true});
    EXPECT_FALSE(chen.list().item(0).Checked);
    EXPECT_TRUE(chen.list().item(1).Checked);
    // Moving row 0 down puts FL first, and the focus goes to the moved row, now row 1.
    chen.moveDown(0);
    EXPECT_EQ(addresses().first(), QStringLiteral("FL@407.03"));
    EXPECT_EQ(chen.list().focused(), 1);
}

// A list of thousands of rows refreshes the rows in view, at each tick and at once when they come into view; the
// others keep what they showed.
TEST_F(ChenList, LiveValuesRefreshTheRowsInView)
{
    // 3000 rows on words i % 2000, every word holding 42; rows 100 and 2100 share word 100.
    std::vector<TItemRec> rows(3000);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Name = QStringLiteral("W%1").arg(i);
        rows[i].ChenOK = true;
        rows[i].TypeCh = QStringLiteral("Параметр");
        rows[i].AdrDampPLC = QString::number(i % 2000);
        SetImageWord(0, int(i % 2000), 42);
    }
    const QString file = dir.filePath(QStringLiteral("long.lst"));
    writeFile(file, EncodeChenList(QStringLiteral("PLC_1"), 7, rows));
    ASSERT_TRUE(chen.OpenList(file, false));
    const auto value = [this](int row) { return chen.list().item(row).SubItems.value(ChenValue); };
    // Bringing rows 100 to 129 into view refreshes them at once; rows 99 and 130, just outside,
    // stay "-".
    chen.showRows(100, 129);
    EXPECT_TRUE(value(100).startsWith(QStringLiteral("42"))) << "at once";
    EXPECT_EQ(value(99), QStringLiteral("-"));
    EXPECT_EQ(value(130), QStringLiteral("-"));
    int changed = 0;
    // Counts model change signals from here on.
    QObject::connect(chen.model(), &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    SetImageWord(0, 100, 43);
    SetImageWord(0, 1000, 43); // row 1000's word: out of view
    // Of the rows in view, only row 100's word changed, hence one signal. Row 1000's word changed
    // too, but that row is out of view and keeps "-".
    chen.tickLiveValues(true);
    EXPECT_TRUE(value(100).startsWith(QStringLiteral("43")));
    EXPECT_EQ(value(1000), QStringLiteral("-"));
    EXPECT_EQ(changed, 1) << "the one value in view that changed";
    // Once rows 990 to 1019 come into view, row 1000 shows 43, and row 100, now out of view, keeps
    // the 43 it last showed.
    chen.showRows(990, 1019);
    EXPECT_TRUE(value(1000).startsWith(QStringLiteral("43")));
    EXPECT_TRUE(value(100).startsWith(QStringLiteral("43"))) << "what a row showed stays";
}

// ---- List files ----

TEST_F(ChenList, ListFileRoundTripWithCyrillic)
{
    chen.addBranch(1);
    const QString file = dir.filePath(QStringLiteral("Список.lst"));
    // The file is CP1251 text with CRLF line ends: a header line, then [RootList] with caption
    // PLC_1, IPRO 7 and ItemsCount 3, then an [Item_n] section per row. FL's address is written as
    // "407.03".
    chen.SaveList(file);
    const QByteArray bytes = readFile(file);
    EXPECT_TRUE(bytes.startsWith(toCp1251(QStringLiteral("---------------------- Файл описания списка каналов"))));
    EXPECT_TRUE(bytes.contains("\r\n[RootList]\r\n  Caption=PLC_1\r\n  IPRO=7\r\n  ItemsCount=3\r\n[Item_0]\r\n   Name=SP1\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n     AdrDampPLC=407.03\r\n"));
    const std::vector<ListRow> before = chen.list().items();
    chen.clearList(false);
    // Reopened with the check on, the list matches the loaded project (PLC_1, 7), so no question
    // is shown. Each row's record and caption come back.
    ASSERT_TRUE(chen.OpenList(file, true));
    ASSERT_EQ(chen.list().count(), 3);
    EXPECT_TRUE(prompts->shown().empty());
    for (int i = 0; i < 3; ++i) {
        const TItemRec &a = *before[size_t(i)].Data, &b = *chen.list().item(i).Data;
        EXPECT_EQ(b.Hint, a.Hint);
        EXPECT_EQ(b.TypeCh, a.TypeCh);
        EXPECT_EQ(b.AdrWord, a.AdrWord);
        EXPECT_EQ(b.AdrBit, a.AdrBit);
        EXPECT_EQ(chen.list().item(i).Caption, a.Hint);
    }
    // The list label names the file and the list's project.
    EXPECT_EQ(chen.view().Label_List_Name, QStringLiteral("Список.lst [PLC_1]"));
}

TEST_F(ChenList, RowsThatAreNotChannelsKeepOnlyTheNodeKeys)
{
    // A row with only a name is not a channel, so its section leaves out TypeCh. Reading it back
    // gives the defaults: empty TypeCh, IntMul 1 and address "0".
    TItemRec r;
    r.Name = QStringLiteral("Папка");
    const QByteArray bytes = EncodeChenList(QStringLiteral("P"), 1, {r});
    EXPECT_FALSE(bytes.contains("TypeCh"));
    ListFileHeader h;
    const std::vector<TItemRec> back = ParseChenList(bytes, h);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Name, QStringLiteral("Папка"));
    EXPECT_EQ(back[0].TypeCh, QString());
    EXPECT_EQ(back[0].IntMul, 1);
    EXPECT_EQ(back[0].AdrDampPLC, QStringLiteral("0"));
}

// A list file holds as many lines as its rows need: a list of thousands of channels (31 keys each) reads whole, far
// past the lines a settings file may hold.
TEST_F(ChenList, AListOfThousandsOfChannelsReadsWhole)
{
    // 5000 rows of 31 keys each make over 155000 key lines. All of them come back in order, and
    // the parser adds no notes.
    std::vector<TItemRec> rows(5000);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Name = QStringLiteral("T%1").arg(i);
        rows[i].ChenOK = true;
        rows[i].TypeCh = QStringLiteral("Параметр");
        rows[i].AdrDampPLC = QStringLiteral("407");
    }
    ListFileHeader h;
    const std::vector<TItemRec> back = ParseChenList(EncodeChenList(QStringLiteral("P"), 1, rows), h, QStringLiteral("big.lst"));
    ASSERT_EQ(back.size(), rows.size());
    EXPECT_EQ(back.back().Name, QStringLiteral("T4999"));
    EXPECT_TRUE(h.notes.isEmpty()) << h.notes.join(QLatin1Char('|')).toStdString();
}

TEST_F(ChenList, ACountThatLiesIsBoundedByTheSections)
{
    // ItemsCount claims 2000000000, but only two sections exist, so two rows load.
    const QStringList lines{QStringLiteral("[RootList]"), QStringLiteral("Caption=PLC_1"), QStringLiteral("IPRO=7"),
                            QStringLiteral("ItemsCount=2000000000"), QStringLiteral("[Item_0]"),
                            QStringLiteral("   Name=A"), QStringLiteral("[Item_1]"), QStringLiteral("Name=B")};
    const QString file = write(QStringLiteral("lie.lst"), lines);
    ASSERT_TRUE(chen.OpenList(file, true));
    EXPECT_EQ(chen.list().count(), 2);
    // Garbage and a missing file: "empty".
    const QString junk = dir.filePath(QStringLiteral("junk.lst"));
    writeFile(junk, QByteArray("\x00\xff[RootList\nItemsCount=-5", 26));
    // Neither this file nor a missing one opens; each says once that the list is empty, and the
    // two rows loaded before stay.
    EXPECT_FALSE(chen.OpenList(junk, true));
    EXPECT_FALSE(chen.OpenList(dir.filePath(QStringLiteral("none.lst")), true));
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("  Список пуст.  "), QStringLiteral("  Список пуст.  ")}));
    EXPECT_EQ(chen.list().count(), 2);
}

// The rows are what the file holds, in the order of their section numbers: a gap in the numbering neither invents
// a "nil" row nor loses the last section. A count that claims more than the file holds is said once.
TEST_F(ChenList, ListFileWithAGapInItsSectionNumbersLoadsWhatItHolds)
{
    // Sections 10, 0, 1, 3 and x under a count of 5. The four numbered ones load sorted by number
    // as A, B, D, E, the section "x" is skipped, and one log line says 4 of the 5 were found.
    const QStringList lines{QStringLiteral("[RootList]"), QStringLiteral("Caption=PLC_1"), QStringLiteral("IPRO=7"),
                            QStringLiteral("ItemsCount=5"),
                            QStringLiteral("[Item_10]"), QStringLiteral("   Name=E"), QStringLiteral("   Hint=Е"),
                            QStringLiteral("[Item_0]"),  QStringLiteral("   Name=A"), QStringLiteral("   Hint=А"),
                            QStringLiteral("[Item_1]"),  QStringLiteral("   Name=B"), QStringLiteral("   Hint=Б"),
                            QStringLiteral("[Item_3]"),  QStringLiteral("   Name=D"), QStringLiteral("   Hint=Д"),
                            QStringLiteral("[Item_x]"),  QStringLiteral("   Name=X")};
    const QString file = write(QStringLiteral("gap.lst"), lines);
    ASSERT_TRUE(chen.OpenList(file, true));
    QStringList names;
    for (const ListRow &r : chen.list().items())
        names << r.Data->Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("E")}));
    // Row 3, from section 10, keeps its Cyrillic hint as its caption.
    EXPECT_EQ(chen.list().item(3).Caption, QStringLiteral("Е"));
    EXPECT_EQ(core.logLines().filter(QStringLiteral("заявленных")),
              QStringList{QStringLiteral("Файл списка каналов: ") + file + QStringLiteral(" содержит 4 из 5 заявленных каналов.")});

    // A count below the sections present reads that many, in number order.
    QStringList two = lines;
    // With ItemsCount 2, only the two lowest sections, 0 and 1, load. The file holds more than it
    // claims, so no second log line is added.
    two[3] = QStringLiteral("ItemsCount=2");
    ASSERT_TRUE(chen.OpenList(write(QStringLiteral("two.lst"), two), true));
    ASSERT_EQ(chen.list().count(), 2);
    EXPECT_EQ(chen.list().item(1).Data->Name, QStringLiteral("B"));
    EXPECT_EQ(core.logLines().filter(QStringLiteral("заявленных")).size(), 1);
}

TEST_F(ChenList, AListOfAnotherProjectAsks)
{
    // A list made for project OTHER, 9, opened while PLC_1, 7 is loaded.
    const QString file = write(QStringLiteral("other.lst"),
                               {QStringLiteral("[RootList]"), QStringLiteral("Caption=OTHER"), QStringLiteral("IPRO=9"),
                                QStringLiteral("ItemsCount=1"), QStringLiteral("[Item_0]"), QStringLiteral("Name=A")});
    prompts->answer(No);
    // No to the structure question refuses the file and loads nothing.
    EXPECT_FALSE(chen.OpenList(file, true));
    EXPECT_EQ(chen.list().count(), 0);
    prompts->answer(Yes);
    // On the second open, Yes to the structure question leads to one about the data archive, and
    // Yes there loads the one row.
    prompts->answer(Yes);
    EXPECT_TRUE(chen.OpenList(file, true));
    EXPECT_EQ(chen.list().count(), 1);
    EXPECT_EQ(prompts->texts(),
              (QStringList{QStringLiteral("  Список каналов не соответствует структуре. Или структура не загружена. Продолжить? "),
                           QStringLiteral("  Список каналов не соответствует структуре. Или структура не загружена. Продолжить? "),
                           QStringLiteral("  Список каналов не соответствует архиву данных. Или данные не загружены. Продолжить?  ")}));
}

TEST_F(ChenList, SavingThroughTheDialogKeepsTheOldBackup)
{
    SetPathGlobals(dir.path());
    chen.addChannel(2);
    const QString file = dir.filePath(QStringLiteral("a.lst"));
    writeFile(file, "first");
    // The dialog answer "a" has no extension, yet this save keeps the old a.lst text "first" in
    // a.~st.
    prompts->answerFile(dir.filePath(QStringLiteral("a")));
    chen.saveListFile();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("a.~st"))), QByteArray("first"));
    chen.addChannel(3);
    prompts->answerFile(file);
    // Saving over a.lst again leaves that backup as it was, and the file then holds both channels.
    chen.saveListFile();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("a.~st"))), QByteArray("first"));
    ListFileHeader h;
    EXPECT_EQ(ParseChenList(readFile(file), h).size(), 2u);
    EXPECT_EQ(prompts->fileDialogs().back().caption, QStringLiteral(" Запись списка каналов "));
}

} // namespace scada::test
