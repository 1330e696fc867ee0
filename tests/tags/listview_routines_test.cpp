// The shared list and tree routines and the list model's signals.
#include "support/TestSupport.h"
#include "platform/Errors.h"
#include "tags/ListView.h"
#include "tags/listview_support.h"

#include <QSignalSpy>

using namespace scada;

using namespace scada::test;

namespace {

// Captions in row order, so a whole list can be compared in one check.
QStringList captions(const ListModel &l)
{
    QStringList c;
    for (const ListRow &r : l.items())
        c << r.Caption;
    return c;
}

// A record with ChenOK set and the given kind and address text, such as "12.03", against which the
// event-word tests match words.
std::shared_ptr<TItemRec> channel(const QString &kind, const QString &addr)
{
    auto r = std::make_shared<TItemRec>();
    r->ChenOK = true;
    r->TypeCh = kind;
    r->AdrDampPLC = addr;
    return r;
}

class ListRoutinesTest : public GlobalsFixture {};

// Only rows with icon 32 survive: b (icon 1) and d (icon 0) go, while a and c keep their order.
TEST_F(ListRoutinesTest, DelListViewItemsKeepsIcon32RowsInOrder)
{
    ListModel l;
    for (auto [c, i] : {std::pair{"a", 32}, {"b", 1}, {"c", 32}, {"d", 0}})
        l.add(row(QString::fromLatin1(c), i));
    DelListViewItems(l);
    EXPECT_EQ(captions(l), (QStringList{"a", "c"}));
}

TEST_F(ListRoutinesTest, AddUniqueInsertsOnceAtTop)
{
    ListModel l;
    l.add(row("old", 0, {"x", "", "", ""}));
    // The new row goes to the top with caption "0", and its first sub-item is the date and time
    // joined by "_"; its index 0 is returned.
    EXPECT_EQ(AddListViewItemUnique(l, 30, "01.01.26", "10:00", "Флаг", "ВКЛ.", "Насос ВКЛ."), 0);
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(l.item(0).SubItems, (QStringList{"01.01.26_10:00", "Флаг", "ВКЛ.", "Насос ВКЛ."}));
    EXPECT_EQ(l.item(0).ImageIndex, 30);
    EXPECT_EQ(l.item(0).Caption, "0");
    l.insert(0, row("newer", 0, {"y"}));
    // The fourth text matches row 1 even though the flag and state texts differ, so nothing is
    // added and that row's index comes back.
    EXPECT_EQ(AddListViewItemUnique(l, 30, "01.01.26", "10:00", "other", "other", "Насос ВКЛ."), 1);
    EXPECT_EQ(l.count(), 3);
    // A new fourth text is inserted at the top again.
    EXPECT_EQ(AddListViewItemUnique(l, 30, "01.01.26", "10:00", "", "", "другое"), 0);
    EXPECT_EQ(l.count(), 4);
}

TEST_F(ListRoutinesTest, ExchangeSwapsRowsAndTheirRecords)
{
    ListModel l;
    auto rec = std::make_shared<TItemRec>();
    ListRow a = row("a");
    a.Data = rec;
    l.add(a);
    l.add(row("b"));
    l.add(row("c"));
    // The record pointer travels with its row; indexes outside the list return false and change
    // nothing.
    EXPECT_TRUE(ExchangeListItems(l, 0, 2));
    EXPECT_EQ(captions(l), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(l.item(2).Data, rec);
    EXPECT_FALSE(ExchangeListItems(l, 0, 3));
    EXPECT_FALSE(ExchangeListItems(l, -1, 0));
    EXPECT_EQ(captions(l), (QStringList{"c", "b", "a"}));
}

TEST_F(ListRoutinesTest, MoveListItemInBothDirectionsFocusesTheCopy)
{
    // Each move inserts a copy at to, then removes the old row and focuses the copy. From 0 to 2
    // gives a b a c d, then b a c d with the copy at 1; to may equal the count, which appends the
    // copy.
    struct Case {
        int from, to;
        QStringList after;
        int focus;
    } cases[] = {
        {0, 2, {"b", "a", "c", "d"}, 1}, // a copy inserted before "c", then the item at its old place removed
        {3, 0, {"d", "a", "b", "c"}, 0},
        {1, 4, {"a", "c", "d", "b"}, 3},
        {2, 2, {"a", "b", "c", "d"}, 2},
    };
    for (const Case &c : cases) {
        // The trace reads from*10+to, so 14 is the move from 1 to 4.
        SCOPED_TRACE(c.from * 10 + c.to);
        ListModel l;
        for (const char *s : {"a", "b", "c", "d"})
            l.add(row(QString::fromLatin1(s)));
        EXPECT_TRUE(MoveListItem(l, c.from, c.to));
        EXPECT_EQ(captions(l), c.after);
        EXPECT_EQ(l.focused(), c.focus);
    }
    ListModel l;
    l.add(row("a"));
    // from must be an existing row and to at most the count, so both 1 and 5 are refused in a
    // one-row list.
    EXPECT_FALSE(MoveListItem(l, 1, 0));
    EXPECT_FALSE(MoveListItem(l, 0, 5));
}

TEST_F(ListRoutinesTest, ClearingReleasesRecords)
{
    auto rec = std::make_shared<TItemRec>();
    std::weak_ptr<TItemRec> weak = rec;
    ListModel l;
    ListRow r = row("a");
    r.Data = std::move(rec);
    l.add(std::move(r));
    ClrListViewItemRec(l);
    EXPECT_EQ(l.count(), 0);
    // The expired weak pointer shows that the list held the last owner and that clearing let it
    // go; the tree is checked the same way.
    EXPECT_TRUE(weak.expired());

    TreeModel t;
    auto rec2 = std::make_shared<TItemRec>();
    std::weak_ptr<TItemRec> weak2 = rec2;
    t.addRoot("root")->addChild("leaf", std::move(rec2));
    ClrTreeViewItemRec(t);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(weak2.expired());
}

TEST_F(ListRoutinesTest, TreeNodePath)
{
    TreeModel t;
    TreeNode *root = t.addRoot("Проект");
    TreeNode *leaf = root->addChild("К1")->addChild("Насос");
    QString p;
    TreeNodePath(root, p);
    EXPECT_EQ(p, "Проект");
    // Captions are joined by backslashes from the root down; p is overwritten, not appended to.
    TreeNodePath(leaf, p);
    EXPECT_EQ(p, "Проект\\К1\\Насос");
}

class EventWordTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // There are two roots: project holds K1 with T at 12.00 and Pump at 12.03, while outside
        // holds a channel at 20.01.
        root = tree.addRoot("project", std::make_shared<TItemRec>());
        TreeNode *k1 = root->addChild("K1", std::make_shared<TItemRec>());
        word12 = k1->addChild("T", channel("T_In", "12.00"));
        bit12_3 = k1->addChild("Pump", channel("Флаг", "12.03"));
        other = tree.addRoot("outside", channel("Авария", "20.01"));
    }
    TreeModel tree;
    TreeNode *root = nullptr, *word12 = nullptr, *bit12_3 = nullptr, *other = nullptr;
};

// Each word holds the channel's word number above its low four bits and the bit number in them, so
// 0x4000 + (12 << 4) + 3 finds Pump at 12.03. The upper bits pick the state text as the cases
// list, and an address found only under the second root is not found.
TEST_F(EventWordTest, DecodesDirectionsAgainstTheTree)
{
    struct Case {
        uint16_t word;
        const char *state;
        int node; // 0 none, 1 word12, 2 bit12_3
    } cases[] = {
        {0x4000 + (12 << 4) + 3, "ВКЛ.", 2},
        {0x8000 + (12 << 4) + 3, "Откл.", 2},
        {0xC000 + 0x2000 + (12 << 4) + 3, "ВКЛ.", 2},
        {0xC000 + (12 << 4) + 3, "Откл.", 2},
        {(12 << 4), "-", 1},
        {0x4000 + (12 << 4) + 4, "In2", 0},
        {0x4000 + (20 << 4) + 1, "In2", 0}, // lies outside the first node's subtree
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // found starts as a non-null junk value, so the cases expecting null show that the routine
        // writes it rather than leaving it alone.
        TreeNode *found = reinterpret_cast<TreeNode *>(1);
        QString state;
        EventWordToText(root, c.word, found, state);
        EXPECT_EQ(state, QString::fromUtf8(c.state));
        TreeNode *expect[] = {nullptr, word12, bit12_3};
        EXPECT_EQ(found, expect[c.node]);
    }
}

TEST_F(EventWordTest, StopsEarlyWithoutFirstNodeOrData)
{
    TreeNode *found = nullptr;
    QString state;
    // No first node gives "In0", and a first node without a record gives "In1" with found null.
    EventWordToText(nullptr, 0x4000, found, state);
    EXPECT_EQ(state, "In0");
    TreeModel bare;
    EventWordToText(bare.addRoot("x"), 0x4000, found, state);
    EXPECT_EQ(state, "In1");
    EXPECT_EQ(found, nullptr);
}

TEST_F(ListRoutinesTest, SetSubItemSignalsOnlyOnChange)
{
    ListModel l;
    l.setColumns({"Канал", "Значение"});
    l.add(row("a", 0, {"1"}));
    QSignalSpy spy(&l, &QAbstractItemModel::dataChanged);
    // Sub-item 0 is model column 1; writing the same text again returns false and signals nothing.
    EXPECT_FALSE(l.setSubItem(0, 0, "1"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(l.setSubItem(0, 0, "2"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(l.data(l.index(0, 1), Qt::DisplayRole).toString(), "2");
    EXPECT_EQ(l.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Значение");
}

TEST_F(ListRoutinesTest, TicksOnlyWhereTheListHasCheckBoxes)
{
    ListModel l;
    l.add(row("a"));
    l.add(row("b"));
    const QModelIndex a = l.index(0, 0);
    EXPECT_FALSE(l.flags(a) & Qt::ItemIsUserCheckable);
    // Until setCheckable is called, ticks are refused and not shown. After it, only column 0 takes
    // one, and setting an unchanged tick returns false with no signal.
    EXPECT_FALSE(l.setData(a, Qt::Checked, Qt::CheckStateRole)) << "a list without check boxes takes no tick";
    EXPECT_FALSE(l.data(a, Qt::CheckStateRole).isValid()) << "and shows none";
    EXPECT_FALSE(l.item(0).Checked);
    l.setCheckable(true);
    EXPECT_TRUE(l.flags(a) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(l.flags(l.index(0, 1)) & Qt::ItemIsUserCheckable);
    QSignalSpy spy(&l, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(l.setData(a, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(l.item(0).Checked);
    EXPECT_FALSE(l.setChecked(0, true));
    EXPECT_EQ(spy.count(), 1) << "an unchanged tick signals nothing";
    EXPECT_TRUE(l.setChecked(1, true));
    EXPECT_EQ(l.data(l.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
}

} // namespace

TEST(ListModelRows, InsertRowsKeepsTheirOrderAndMovesTheFocus)
{
    ListModel l;
    l.add(row(QStringLiteral("a")));
    l.add(row(QStringLiteral("b")));
    l.setFocused(1);
    QSignalSpy inserted(&l, &QAbstractItemModel::rowsInserted);
    // Both rows go in before index 1, in their order, and the focus follows "b" from 1 to 3. One
    // rowsInserted signal carries first 1 and last 2, and a start past the count throws
    // RangeError.
    l.insertRows(1, {row(QStringLiteral("x")), row(QStringLiteral("y"))});
    EXPECT_EQ(captions(l), (QStringList{"a", "x", "y", "b"}));
    EXPECT_EQ(l.focused(), 3);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
    EXPECT_EQ(inserted.first().at(2).toInt(), 2);
    EXPECT_THROW(l.insertRows(5, {row(QStringLiteral("z"))}), RangeError);
}
