// Filters that a window puts on controls of another window: only the events asked for reach the handler, a true
// stops them, and the filters go with either side without the other side's help.
#include "platform/widgets/EventFilters.h"
#include "platform/Errors.h"
#include "platform/ExceptionLine.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace scada;

namespace {

TEST(EventFilters, HandOnlyTheirTypeAndStopWhatTheHandlerTakes)
{
    QLineEdit edit;
    const auto ownChildren = edit.children().size();
    auto filters = std::make_unique<EventFilters>();
    int keys = 0, presses = 0;
    filters->watch(&edit, QEvent::KeyPress, [&](QEvent *e) {
        ++keys;
        return static_cast<QKeyEvent *>(e)->key() == Qt::Key_X; // X never reaches the field
    });
    filters->watch(&edit, QEvent::MouseButtonPress, [&](QEvent *) {
        ++presses;
        return false;
    });
    QTest::keyClicks(&edit, QStringLiteral("axb"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(presses, 0);
    QTest::mouseClick(&edit, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // The owner goes first: the control keeps working and nothing reaches the handlers.
    filters.reset();
    QTest::keyClicks(&edit, QStringLiteral("x"));
    QTest::mouseClick(&edit, Qt::LeftButton);
    EXPECT_EQ(edit.text(), QStringLiteral("abx"));
    EXPECT_EQ(keys, 3);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(edit.children().size(), ownChildren) << "the filters left the control";
}

// A page that goes while the window watching its controls lives: the filters go with the controls, the owner's
// later removal touches nothing of them, and the owner can watch again.
TEST(EventFilters, GoWithTheWatchedControl)
{
    EventFilters filters;
    int calls = 0;
    auto count = [&](QEvent *) {
        ++calls;
        return false;
    };
    {
        QWidget page;
        auto *tree = new QLineEdit(&page);
        auto *picture = new QWidget(&page);
        page.show();
        tree->setFocus();
        filters.watch(tree, QEvent::KeyPress, count);
        filters.watch(picture, QEvent::MouseButtonPress, count);
    }
    EXPECT_EQ(calls, 0);
    filters.clear();
    QLineEdit other;
    filters.watch(&other, QEvent::KeyPress, count);
    QTest::keyClick(&other, Qt::Key_A);
    EXPECT_EQ(calls, 1);
}

TEST(EventFilters, AHandlersExceptionBecomesTheLineAndTheEventGoesOn)
{
    QStringList lines;
    ScadaApplication::setExceptionSink([&](const QString &l) { lines << l; });
    QLineEdit edit;
    EventFilters filters;
    filters.watch(&edit, QEvent::KeyPress, [](QEvent *) -> bool { throw RangeError("Range check error"); });
    QTest::keyClick(&edit, Qt::Key_A);
    ScadaApplication::setExceptionSink({});
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("> QLineEdit> "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Range check error"))) << lines[0].toStdString();
}

} // namespace
