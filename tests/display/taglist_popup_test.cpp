// The tag-list popup: which channels are listed and how, live values, row colours, placement next to the panel,
// touch scrolling, and the editors opened from a row.
#include "platform/ModalRunner.h"
#include "display/editors/MonitorEditors.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/taglist/ListTegForm.h"
#include "editors_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <vector>

using namespace scada;
using namespace scada::test;

namespace {

// Fixture for the tag-list tests: plant() gives seven channels, four of them on bits 0 to 3 of
// word 20, a parameter on word 30, a setpoint on word 31 and a command on bit 4 of word 32.
class TagListTest : public EditorFixture {
protected:
    // Kept for the whole test; every expected value below is written with a decimal comma.
    RussianLocale ru;
    std::vector<TChenRec> plant()
    {
        TChenRec alarm1 = channel("Авария", 20, 0);
        alarm1.Description = QStringLiteral("Авария насоса 1");
        TChenRec alarm2 = channel("Авария", 20, 1);
        alarm2.Description = QStringLiteral("Авария насоса 2");
        TChenRec warn = channel("Предупреждение", 20, 2);
        warn.Description = QStringLiteral("Засорен фильтр");
        TChenRec flgWarn = channel("Флаг", 20, 3);
        flgWarn.Name = QStringLiteral("Pump_FLG_Warning");
        // The first test reads 215 in word 30 as "21,5°C" on this channel.
        TChenRec temp = channel("Параметр", 30, 0, 10);
        temp.Description = QStringLiteral("Температура");
        temp.Unit = QStringLiteral("°C");
        TChenRec mode = channel("Уставка", 31);
        mode.Description = QStringLiteral("Режим;0=Авто;1=Ручной");
        TChenRec cmd = channel("Команда", 32, 4);
        cmd.Description = QStringLiteral("Пуск;");
        return {alarm1, alarm2, warn, flgWarn, temp, mode, cmd};
    }
};

// The captions of the rows in the order the view shows them; each carries three leading spaces.
QStringList captions(const ListTegCore &core)
{
    QStringList out;
    for (const ListTegRow &r : core.view().Rows)
        out << r.Caption;
    return out;
}

} // namespace

TEST_F(TagListTest, InactiveAlarmsAreHiddenAndActiveOnesGoOnTop)
{
    const auto list = plant();
    // The alarm word 20 is left at zero, so the four channels on it start off.
    SetImageWord(0, 30, 215);
    ListTegCore core;
    ASSERT_TRUE(core.ShowList(list));
    // With word 20 at zero the two alarms, the warning and the warning flag are all left out, and
    // only the parameter, the setpoint and the command remain, in list order.
    EXPECT_EQ(captions(core), (QStringList{QStringLiteral("   Температура"), QStringLiteral("   Режим"),
                                          QStringLiteral("   Пуск;")}));
    EXPECT_EQ(core.view().Values[0], QStringLiteral("21,5°C"));
    // Outside service mode a row carries no address.
    EXPECT_TRUE(core.view().Rows[0].Address.isEmpty());

    SetImageWord(0, 20, 0x000F); // both alarms, the warning and the warning flag on
    core.ShowList(list);
    // Once active, the warning comes first, then the alarms in reverse list order, then the flag;
    // the flag has no description and is captioned "Канал 20" after its word.
    EXPECT_EQ(captions(core).mid(0, 4), (QStringList{QStringLiteral("   Засорен фильтр"),
                                                    QStringLiteral("   Авария насоса 2"),
                                                    QStringLiteral("   Авария насоса 1"),
                                                    QStringLiteral("   Канал 20")}));
    // Colours by row: the warning 0x80FFFF, each alarm 0x9797FF, the flag white, the parameter
    // 0xEAEAEA, and an index past the last row white.
    EXPECT_EQ(core.RowColor(0), 0x80FFFFu);
    EXPECT_EQ(core.RowColor(1), 0x9797FFu);
    EXPECT_EQ(core.RowColor(2), 0x9797FFu);
    EXPECT_EQ(core.RowColor(3), 0xFFFFFFu);
    EXPECT_EQ(core.RowColor(4), 0xEAEAEAu);
    EXPECT_EQ(core.RowColor(99), 0xFFFFFFu);

    SetImageWord(0, 20, 0);
    std::vector<TChenRec> onlyAlarms(list.begin(), list.begin() + 3);
    // A list whose channels are all inactive alarms leaves nothing to show, and ShowList reports
    // false.
    EXPECT_FALSE(core.ShowList(onlyAlarms));
}

TEST_F(TagListTest, ServiceModeListsEverythingWithItsAddress)
{
    ServiceMode = true;
    ListTegCore core;
    TChenRec c = channel("Авария", 407, 3);
    // In service mode the alarm is listed although nothing here sets its bit, and its address
    // reads PLC, word 407 and bit 3.
    ASSERT_TRUE(core.ShowList(std::span<const TChenRec>(&c, 1)));
    EXPECT_EQ(core.view().Rows[0].Address, QStringLiteral("PLC[ 0 ].407.3"));
}

TEST_F(TagListTest, LiveValuesFollowTheImage)
{
    const auto list = plant();
    ListTegCore core;
    core.ShowList(list);
    // RefreshValues reports whether any shown value changed: nothing has changed yet, then 300 in
    // word 30 changes the first row to "30,0°C".
    EXPECT_FALSE(core.RefreshValues());
    SetImageWord(0, 30, 300);
    EXPECT_TRUE(core.RefreshValues());
    EXPECT_EQ(core.view().Values[0], QStringLiteral("30,0°C"));
}

TEST_F(TagListTest, Placement)
{
    // 1920 x 1080: at most (1080 - 200) / 33 = 26 rows -> 26 x 33 + 45 = 903 pixels of list.
    struct {
        QRect panel;
        int rows;
        // The expected list height, window left and window top for the panel and row count.
        int listHeight, left, top;
    } cases[] = {
        {QRect(100, 200, 300, 200), 5, 210, 405, 200},     // right of the panel
        {QRect(1500, 200, 300, 200), 5, 210, 1065, 200},    // near the right edge: on its left
        {QRect(100, 800, 300, 200), 5, 210, 405, 755},      // near the bottom: moved up to 115 above the edge
        {QRect(100, 100, 300, 200), 40, 903, 405, 62},
        {QRect(0, 600, 1920, 100), 5, 210, 745, 380},       // no room beside: above, centred
        {QRect(0, 200, 1920, 100), 5, 210, 745, 295},       // nor above: below
        {QRect(0, 0, 1920, 1080), 5, 210, 1480, 77},        // nowhere: at the right edge, top unchanged
    };
    for (const auto &c : cases) {
        // Screen width and height, the panel, a list width of 430, the row count and two more
        // arguments; the last case keeps 77, the last argument, as its top.
        const ListTegPlacement p = ListTegCore::Place(1920, 1080, c.panel, 430, c.rows, 3, 77);
        EXPECT_EQ(p.ListHeight, c.listHeight) << c.panel.x() << ',' << c.panel.y();
        // The window is always 80 pixels taller than its list: 5 rows give 5 x 33 + 45 = 210 and a
        // window of 290.
        EXPECT_EQ(p.WindowHeight, c.listHeight + 80);
        EXPECT_EQ(p.Left, c.left) << c.panel.x() << ',' << c.panel.y();
        EXPECT_EQ(p.Top, c.top) << c.panel.x() << ',' << c.panel.y();
    }
    // A 150-pixel screen leaves (150 - 200) / 33 rows, below one, so one row is kept: 33 + 45 =
    // 78.
    EXPECT_EQ(ListTegCore::Place(800, 150, QRect(0, 0, 10, 10), 430, 5, 0, 0).ListHeight, 78) << "one row at least";
}

TEST_F(TagListTest, TouchScrolling)
{
    ListTegCore core;
    core.press(100, 100);
    EXPECT_EQ(core.view().Drag, ListDrag::Held);
    // A 20-pixel move is not yet a drag and scrolls nothing.
    EXPECT_EQ(core.dragTo(100, 120), 0);
    // At 26 pixels the drag starts and scrolls by the whole distance from the press point,
    // negative for a finger moving down.
    EXPECT_EQ(core.dragTo(100, 126), -26) << "a vertical drag of 26 pixels scrolls by 26";
    EXPECT_EQ(core.heldScroll(), 0);
    EXPECT_EQ(core.view().Drag, ListDrag::Moving);
    EXPECT_EQ(core.dragTo(121, 126), 0);
    EXPECT_EQ(core.view().Drag, ListDrag::None) << "a sideways move of 21 pixels ends the drag";
    // Once ended, further moves scroll nothing until the next press.
    EXPECT_EQ(core.dragTo(121, 300), 0);
    core.press(0, 0);
    core.endDragOutside(false, true);
    EXPECT_EQ(core.view().Drag, ListDrag::None);
}

TEST_F(TagListTest, EditorChoiceAndTheDefaultMaximum)
{
    // Commands and alarms open the flag editor, setpoints the setpoint editor, and strings none.
    EXPECT_EQ(ListTegCore::EditorFor(channel("Команда", 1)), ListTegCore::Editor::Flag);
    EXPECT_EQ(ListTegCore::EditorFor(channel("Авария", 1)), ListTegCore::Editor::Flag);
    EXPECT_EQ(ListTegCore::EditorFor(channel("Уставка", 1)), ListTegCore::Editor::Setpoint);
    EXPECT_EQ(ListTegCore::EditorFor(channel("Строка", 1)), ListTegCore::Editor::None);
    // A setpoint whose range is 0 to 0 is handed to its editor with a maximum of 1000; any other
    // range stays as it is.
    EXPECT_EQ(ListTegCore::EditorCopy(channel("Уставка", 1, 0, 1, 0, 0)).Max, 1000);
    EXPECT_EQ(ListTegCore::EditorCopy(channel("Уставка", 1, 0, 1, -50, 0)).Max, 0) << "a real range is kept";
    EXPECT_EQ(ListTegCore::EditorCopy(channel("Уставка", 1, 0, 1, 0, 70)).Max, 70);
    EXPECT_TRUE(ListTegCore::CanSet(channel("Уставка", 1)));
    EXPECT_TRUE(ListTegCore::CanSet(channel("Команда", 1)));
    // A parameter has no "Установить": only setpoints and commands can be set.
    EXPECT_FALSE(ListTegCore::CanSet(channel("Параметр", 1)));
}

TEST_F(TagListTest, WindowCaptionsRowsAndEditors)
{
    TListTegForm form;
    TMovFlag_Form flag;
    TMovPar_Form par;
    MonitorEditors editors;
    editors.attachFlagEditor(&flag);
    editors.attachSetpointEditor(&par);
    form.attachEditors(&editors);
    const auto list = plant();
    std::vector<TChenRec> onlyAlarms(list.begin(), list.begin() + 3);

    // All three alarms are off, so the list is empty: KeepEmptySuffix adds " [список пуст]" to the
    // caption and OverwriteSuffix gives the bare caption.
    form.OpenListAt(QRect(100, 200, 300, 200), QStringLiteral("Контур №1"), onlyAlarms,
                    TListTegForm::CaptionOrder::KeepEmptySuffix);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Контур №1 [список пуст]"));
    form.OpenList(QStringLiteral("Байпас"), onlyAlarms, TListTegForm::CaptionOrder::OverwriteSuffix);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Байпас"));

    // With the alarms off three rows remain; the window sits at x 405 as in the first Placement
    // case, and the list is 3 x 33 + 45 = 144 high.
    form.OpenList(QStringLiteral("Контур №1"), list, TListTegForm::CaptionOrder::KeepEmptySuffix);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(form.List->topLevelItemCount(), 3);
    EXPECT_EQ(form.List->topLevelItem(0)->background(0).color(), QColor(0xEA, 0xEA, 0xEA));
    EXPECT_EQ(form.x(), 405);
    EXPECT_EQ(form.List->height(), 3 * 33 + 45);

    SetImageWord(0, 30, 123);
    // Each tick refreshes the shown values: 123 reads as "12,3°C".
    form.tickTimer();
    EXPECT_EQ(form.List->topLevelItem(0)->text(1), QStringLiteral("12,3°C"));

    form.List->setCurrentItem(form.List->topLevelItem(0)); // a parameter: no "Установить"
    EXPECT_FALSE(form.SpBut_Set->isVisibleTo(&form));
    form.List->setCurrentItem(form.List->topLevelItem(1)); // a setpoint without limits
    EXPECT_TRUE(form.SpBut_Set->isVisibleTo(&form));

    int shown = 0;
    // Stands in for each modal dialog: the setpoint editor must open with the default maximum of
    // 1000 and gets key 7 and OK; any other dialog must be the flag editor and gets ON and OK.
    ModalRunnerScope runner([&](QDialog &d) {
        ++shown;
        if (&d == &par) {
            EXPECT_EQ(par.core().view().IntMax, 1000);
            par.iPhonePad1KeyClick(7);
            par.BitBtnOKClick();
        } else {
            EXPECT_EQ(&d, &flag);
            flag.SpBut_ONClick();
            flag.BitBtnOKClick();
        }
        return d.result();
    });
    // A double click opens the setpoint editor for row 1; the "Установить" key opens the flag
    // editor for the command in row 2.
    form.ListDblClick();
    form.List->setCurrentItem(form.List->topLevelItem(2));
    EXPECT_TRUE(form.SpBut_Set->isVisibleTo(&form));
    form.SpBut_Set->click();
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(ListComand.Count, 2);
    // Word 0x001F is 31, the setpoint's word, set to 7; word 0x0020 is 32 with bit 04 turned on
    // (01).
    EXPECT_EQ(queued(0), QByteArray("Call SetWordDump 0102 001F 0007 ;"));
    EXPECT_EQ(queued(1), QByteArray("Call SetBitDump 0102 0020 04 01 ;"));
    EXPECT_EQ(form.List->topLevelItemCount(), 3) << "the list stays as it was";

    // This key closes the popup.
    form.SpeedButton9->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TagListTest, FingerDragOnTheListScrollsIt)
{
    std::vector<TChenRec> many;
    // Forty parameter rows, enough that the list has to scroll.
    for (int i = 0; i < 40; ++i)
        many.push_back(channel("Параметр", 100 + i));
    TListTegForm form;
    form.OpenListAt(QRect(100, 100, 300, 200), QStringLiteral("Много"), many,
                    TListTegForm::CaptionOrder::KeepEmptySuffix);
    QWidget *vp = form.List->viewport();
    QScrollBar *bar = form.List->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(50);
    // Press and release carry the left button as the event's button; moves carry none, and
    // `buttons` gives what is held.
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, vp->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(100, 300), Qt::LeftButton);
    EXPECT_NE(form.core().view().Drag, ListDrag::None);
    send(QEvent::MouseMove, QPoint(100, 326), Qt::LeftButton); // the finger moves down: the content follows
    // Scrolling is measured from the press point and the value at the press: 50 - 26 = 24, then 50
    // + 10 = 60 for the move up to y 290.
    EXPECT_EQ(bar->value(), 24);
    send(QEvent::MouseMove, QPoint(100, 290), Qt::LeftButton);
    EXPECT_EQ(bar->value(), 60);
    send(QEvent::MouseButtonRelease, QPoint(100, 290), Qt::NoButton);
    // Releasing the button ends the drag.
    EXPECT_EQ(form.core().view().Drag, ListDrag::None);
    form.tickTimer();
    EXPECT_FALSE(form.Check->isChecked());
}
