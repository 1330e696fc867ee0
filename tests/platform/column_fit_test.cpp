// Columns fitted to what they show, with a column whose long texts wrap so that the others stay in view (the
// channel list: a name beside its value and address), at views of several widths, narrowing and widening again.
#include "platform/widgets/ColumnFit.h"
#include "platform/paint_support.h"
#include "support/TestSupport.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

using namespace scada;
using scada::test::settle;

namespace {

// Row 1's name: many words long, so when the view narrows the name column can break it over
// several lines.
const QString kLongName = QStringLiteral("Внешний контур\\Авария датчика давления на выходе насосной станции");
// The longest single word, in row 2's name; its pixel width is the least the name column keeps
// even when the view must scroll.
const QString kLongestWord = QStringLiteral("нечувствительности");

struct FittedList {
    // Starts with no rows and three columns: name, value and address.
    QStandardItemModel model{0, 3};
    QTreeView view;

    FittedList()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Канал"), QStringLiteral("Значение"), QStringLiteral("Адрес")});
        const QStringList names{QStringLiteral("Насос 1"), kLongName,
                                QStringLiteral("Регулятор давления: зона ") + kLongestWord};
        for (const QString &n : names)
            model.appendRow({new QStandardItem(n), new QStandardItem(QStringLiteral("-9999,9 кгс/см2")),
                             new QStandardItem(QStringLiteral("PLC[ 0 ].1234.15"))});
        // Rows are flat, so no branch indent is drawn in column 0 beside the name.
        view.setRootIsDecorated(false);
        view.setModel(&model);
        // Fitting is set up after the model is in place, naming column 0 as the column that wraps.
        FitColumnsToContents(&view, 0);
    }
    // QTreeView declares sizeHintForColumn protected; calling it through the public
    // QAbstractItemView declaration still dispatches to the tree view's override.
    int natural(int column) const { return static_cast<const QAbstractItemView &>(view).sizeHintForColumn(column); }
    int height(int row) const { return view.visualRect(model.index(row, 0)).height(); }
    bool inView(int column) const
    {
        // Section positions are relative to the horizontal scroll, so a column is in view when its
        // right edge is at most the viewport's width.
        return view.header()->sectionViewportPosition(column) + view.header()->sectionSize(column)
               <= view.viewport()->width();
    }
};

TEST(ColumnFitTest, AWrappingColumnLeavesTheOthersInView)
{
    FittedList l;
    l.view.resize(1400, 300);
    l.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l.view));
    settle();
    // Row 0's short name, laid out at full width, gives the height of a single line.
    const int single = l.height(0);
    // Natural widths are taken once, at full width; the value and address columns must keep them
    // at every width.
    const int value = l.natural(1), address = l.natural(2);
    const int wordWidth = l.view.fontMetrics().horizontalAdvance(kLongestWord);
    struct {
        int width;
        bool wraps, scrolls;
    } cases[] = {{1400, false, false}, {500, true, false}, {200, true, true}, {1400, false, false}};
    for (const auto &c : cases) {
        l.view.resize(c.width, 300);
        settle();
        SCOPED_TRACE(c.width);
        EXPECT_GE(l.view.header()->sectionSize(1), value) << "the value whole";
        EXPECT_GE(l.view.header()->sectionSize(2), address) << "the address whole";
        EXPECT_EQ(l.view.horizontalScrollBar()->isVisible(), c.scrolls);
        if (!c.scrolls) {
            for (int column = 0; column < 3; ++column)
                EXPECT_TRUE(l.inView(column)) << column;
        } else {
            EXPECT_GE(l.view.header()->sectionSize(0), wordWidth) << "never narrower than its longest word";
        }
        EXPECT_EQ(l.height(0), single) << "a short name stays on one line";
        if (c.wraps)
            EXPECT_GT(l.height(1), single) << "a long name wraps in a higher row";
        else
            EXPECT_EQ(l.height(1), single) << "with room again, on one line";
        // The name column is never wider than its natural width, that is, less than natural plus
        // one.
        EXPECT_LT(l.view.header()->sectionSize(0), l.natural(0) + 1);
    }
}

} // namespace
