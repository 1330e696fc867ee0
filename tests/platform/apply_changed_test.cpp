// The helpers through which a window writes a control only where its view differs: a write that would change nothing
// emits no signal and reports none, and a real one does both.
#include "platform/widgets/ApplyChanged.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItem>
#include <QWidget>
#include <functional>

using namespace scada;

TEST(ApplyChanged, EachHelperWritesOnlyWhatDiffers)
{
    // Each control has a parent window, which deletes them when it goes out of scope.
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *memo = new QPlainTextEdit(&window);
    auto *check = new QCheckBox(&window);
    auto *box = new QComboBox(&window);
    box->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto *spin = new QSpinBox(&window);
    auto *bar = new QProgressBar(&window);
    QStandardItem item;
    // One helper: write returns whether it changed the control; the spy watches the given signal
    // of the given sender.
    struct Case {
        const char *what;
        std::function<bool()> write;
        QObject *sender;
        const char *signal;
    } cases[] = {
        {"text", [&] { return setChangedText(edit, QStringLiteral("x")); }, edit, SIGNAL(textChanged(QString))},
        {"plain text", [&] { return setChangedPlainText(memo, QStringLiteral("x\ny")); }, memo, SIGNAL(textChanged())},
        {"checked", [&] { return setChangedChecked(check, true); }, check, SIGNAL(toggled(bool))},
        {"index", [&] { return setChangedIndex(box, 1); }, box, SIGNAL(currentIndexChanged(int))},
        {"spin value", [&] { return setChangedValue(spin, 7); }, spin, SIGNAL(valueChanged(int))},
        {"bar value", [&] { return setChangedValue(bar, 40); }, bar, SIGNAL(valueChanged(int))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh spy per case, made before the first write so that write's signals are counted.
        QSignalSpy spy(c.sender, c.signal);
        EXPECT_TRUE(c.write()) << "the first write changes the control";
        const qsizetype signalled = spy.count();
        EXPECT_GT(signalled, 0);
        // Calling the same write again, with the value already in place, must return false and
        // emit nothing.
        EXPECT_FALSE(c.write()) << "a repeated write reports nothing";
        EXPECT_EQ(spy.count(), signalled) << "a repeated write signals nothing";
    }
    QSignalSpy items(box, SIGNAL(currentTextChanged(QString)));
    // Replaces the combo's items with {"c"} and selects index 0; repeating the call with the same
    // list must not clear and refill it.
    setChangedItems(box, {QStringLiteral("c")}, 0);
    EXPECT_EQ(box->currentText(), QStringLiteral("c"));
    const qsizetype refilled = items.count();
    setChangedItems(box, {QStringLiteral("c")}, 0);
    EXPECT_EQ(items.count(), refilled) << "the same items are not refilled";
    // The text helper also takes a QStandardItem, which has no signals to spy on, so only its
    // return value is checked.
    EXPECT_TRUE(setChangedText(&item, QStringLiteral("n")));
    EXPECT_FALSE(setChangedText(&item, QStringLiteral("n"))) << "a model item takes the same helper";
    // The generic form compares through the getter and writes through the setter only when they
    // differ.
    EXPECT_TRUE(setChanged(edit, 5, &QLineEdit::maxLength, &QLineEdit::setMaxLength));
    EXPECT_FALSE(setChanged(edit, 5, &QLineEdit::maxLength, &QLineEdit::setMaxLength));
    // A new line edit is already enabled, so asking for enabled changes nothing.
    EXPECT_FALSE(setChangedEnabled(edit, true));
    EXPECT_TRUE(setChangedEnabled(edit, false));
    EXPECT_TRUE(setChangedToolTip(edit, QStringLiteral("tip")));
    EXPECT_FALSE(setChangedToolTip(edit, QStringLiteral("tip")));
}

TEST(ApplyChanged, AControlOfAHiddenWindowIsShownWhenTheWindowOpens)
{
    QWidget window;
    auto *label = new QLabel(&window);
    // The label is hidden explicitly, and its window has not been shown yet.
    label->hide();
    EXPECT_TRUE(setChangedShown(label, true)) << "the window is hidden, the label's own flag is what counts";
    EXPECT_FALSE(setChangedShown(label, true));
    // Showing the window makes the label visible, since its own hidden flag was cleared.
    window.show();
    EXPECT_TRUE(label->isVisible());
    // Hiding it again once the window is open reports a change and makes it invisible.
    EXPECT_TRUE(setChangedShown(label, false));
    EXPECT_FALSE(label->isVisible());
}
