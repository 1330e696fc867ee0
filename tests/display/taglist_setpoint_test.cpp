// The setpoint tag list: its units indicator following the setpoint view mode, a mode change closing an open list,
// the two popups excluding each other, its own layout, and the editors it opens with their limits.
#include "display/editors/MonitorEditors.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/taglist/ListTegForm.h"
#include "display/taglist/ListTeg_PT_Form.h"
#include "editors_support.h"
#include "platform/ModalRunner.h"

#include <QFrame>
#include <QLabel>
#include <QTreeWidget>

using namespace scada;
using namespace scada::test;

namespace {

// One run of view-mode ticks on a fresh indicator: the mode at each tick, whether each tick asked
// to close the list, and the indicator as it ends.
struct ModeCase {
    std::vector<int> modes;   // SetpointViewMode at each tick
    std::vector<bool> closes; // whether each tick closes the list
    QString label, hint;
    bool visible;
};

// Mode 1 shows "P" with the pressure hint and mode 2 shows "T" with the temperature hint; 0 and -1
// show "*" and hide the panel while keeping the last hint. The first known mode closes the list,
// later ticks close it only when the mode changes, and an unknown mode changes nothing, which
// leaves the fresh indicator visible with "*" and the pressure hint.
TEST(SetpointViewMode, TheIndicatorFollowsTheMode)
{
    const QString pressures = QStringLiteral("уставки в давлениях"), temps = QStringLiteral("уставки в температурах");
    const std::vector<ModeCase> cases = {
        {{0, 0}, {true, false}, "*", pressures, false}, // no mode: the first tick hides the panel
        {{-1}, {true}, "*", pressures, false},
        {{1, 1}, {true, false}, "P", pressures, true},
        {{1, 2}, {true, true}, "T", temps, true},
        {{2, 1}, {true, true}, "P", pressures, true},
        {{2, 0}, {true, true}, "*", temps, false},
        {{0, 2}, {true, true}, "T", temps, true},
        {{3}, {false}, "*", pressures, true}, // an unknown mode leaves everything as it is
    };
    for (const ModeCase &c : cases) {
        PtIndicator ind;
        std::vector<bool> closes;
        for (int mode : c.modes)
            closes.push_back(ViewModeStep(mode, ind));
        // Failures are labelled by the first mode of their case.
        const std::string what = "modes " + QString::number(c.modes.front()).toStdString() + "...";
        EXPECT_EQ(closes, c.closes) << what;
        EXPECT_EQ(ind.Label, c.label) << what;
        EXPECT_EQ(ind.Hint, c.hint) << what;
        EXPECT_EQ(ind.Visible, c.visible) << what;
    }
}

// Fixture with three rows: a pressure setpoint limited to 50 to 400 that shows 125 as "12,5бар", a
// setpoint with no limits, and a command on bit 1 of word 302.
class SetpointListTest : public EditorFixture {
protected:
    std::vector<TChenRec> setpoints()
    {
        TChenRec pressure = channel("Уставка", 300, 0, 10, 50, 400);
        pressure.Description = QStringLiteral("Давление на входе");
        pressure.Unit = QStringLiteral("бар");
        TChenRec open = channel("Уставка", 301, 0, 1); // no limits
        open.Description = QStringLiteral("Задержка");
        TChenRec start = channel("Команда", 302, 1);
        start.Description = QStringLiteral("Пуск");
        return {pressure, open, start};
    }
    RussianLocale ru;
    // The setpoint list shared by the tests below, opened again by each test that needs it.
    TListTeg_PT_Form form;
};

// Its own size and list width, none of the four named controls of the plant list, and at first the
// "*" indicator with the pressure hint set to wrap.
TEST_F(SetpointListTest, LayoutOfTheTwin)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("ListTeg_PT_Form"));
    EXPECT_EQ(form.width(), 436);
    EXPECT_EQ(form.List->width(), 428);
    for (const char *absent : {"Key_Plot_Crey", "ButExportList", "Key_NewListEv", "Check"})
        EXPECT_FALSE(form.findChild<QWidget *>(QString::fromLatin1(absent))) << absent;
    EXPECT_EQ(form.Label_P_T->text(), QStringLiteral("*"));
    EXPECT_EQ(form.Label_P_T_Hint->text(), QStringLiteral("уставки в давлениях"));
    EXPECT_TRUE(form.Label_P_T_Hint->wordWrap());
}

TEST_F(SetpointListTest, AModeChangeClosesTheOpenListAndSwitchesTheIndicator)
{
    SetImageWord(0, 300, 125);
    SetpointViewMode = 1;
    // A tick with mode 1 shows "P" and unhides the indicator panel.
    form.tickTimer();
    EXPECT_EQ(form.Label_P_T->text(), QStringLiteral("P"));
    EXPECT_FALSE(form.Panel_P_T->isHidden());

    const auto list = setpoints();
    form.OpenListAt(QRect(100, 100, 300, 200), QStringLiteral("Уставки"), list, TagListWindow::CaptionOrder::KeepEmptySuffix);
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.List->topLevelItem(0)->text(1), QStringLiteral("12,5бар"));
    SetImageWord(0, 300, 130);
    // A tick under the same mode keeps the list open and refreshes its values.
    form.tickTimer();
    EXPECT_TRUE(form.isVisible()) << "the same mode keeps the list open";
    EXPECT_EQ(form.List->topLevelItem(0)->text(1), QStringLiteral("13,0бар"));

    SetpointViewMode = 2;
    // A new mode closes the open list before switching the indicator.
    form.tickTimer();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Label_P_T->text(), QStringLiteral("T"));
    EXPECT_EQ(form.Label_P_T_Hint->text(), QStringLiteral("уставки в температурах"));

    SetpointViewMode = 0;
    // Mode 0 hides the panel again and shows "*".
    form.tickTimer();
    EXPECT_TRUE(form.Panel_P_T->isHidden());
    EXPECT_EQ(form.Label_P_T->text(), QStringLiteral("*"));
}

TEST_F(SetpointListTest, ShowingEitherPopupHidesTheOther)
{
    TListTegForm plant;
    // Once paired, opening either popup hides the other, in both directions.
    PairTagLists(plant, form);
    const auto list = setpoints();
    const QRect at(100, 100, 300, 200);
    plant.OpenListAt(at, QStringLiteral("Контур №1"), list, TagListWindow::CaptionOrder::KeepEmptySuffix);
    ASSERT_TRUE(plant.isVisible());
    form.OpenListAt(at, QStringLiteral("Уставки"), list, TagListWindow::CaptionOrder::KeepEmptySuffix);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(plant.isVisible());
    plant.OpenListAt(at, QStringLiteral("Контур №1"), list, TagListWindow::CaptionOrder::KeepEmptySuffix);
    EXPECT_TRUE(plant.isVisible());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SetpointListTest, RowsOpenTheirEditorsWithTheirLimits)
{
    TMovFlag_Form flag;
    TMovPar_Form par;
    MonitorEditors editors;
    editors.attachFlagEditor(&flag);
    editors.attachSetpointEditor(&par);
    form.attachEditors(&editors);
    std::vector<std::pair<QDialog *, TChenRec>> opened;
    ModalRunnerScope runner([&](QDialog &d) {
        // Records which editor opened and the channel it was given, then rejects the dialog.
        opened.emplace_back(&d, &d == &par ? par.channel() : flag.channel());
        return int(QDialog::Rejected);
    });
    const auto list = setpoints();
    form.OpenListAt(QRect(100, 100, 300, 200), QStringLiteral("Уставки"), list, TagListWindow::CaptionOrder::KeepEmptySuffix);
    for (int row = 0; row < 3; ++row) {
        form.List->setCurrentItem(form.List->topLevelItem(row));
        // Each row is double-clicked in turn, opening one editor per row.
        form.ListDblClick();
    }
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].first, &par);
    EXPECT_EQ(opened[0].second.Min, 50);
    EXPECT_EQ(opened[0].second.Max, 400) << "a real range is kept";
    EXPECT_EQ(opened[1].first, &par);
    // The unlimited setpoint reaches its editor with the default maximum of 1000.
    EXPECT_EQ(opened[1].second.Max, 1000) << "no limits: up to 1000";
    EXPECT_EQ(opened[2].first, &flag);
    EXPECT_EQ(opened[2].second.Description, QStringLiteral("Пуск"));
}

} // namespace
