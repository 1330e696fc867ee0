// The graph page's core and the new-graph dialog: new graphs and their folders (names made safe, duplicates and
// unsafe names refused), the user channel list copied, the question when leaving a changed graph, moving and
// deleting channels, deleting a graph with its folder, and the on-screen keyboard following the input language.
#include "monitor/graph/GraphPageCore.h"
#include "monitor/graph/TNewGraphDlg.h"
#include "platform/Prompts.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "support/ChannelRows.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace scada;

namespace {

const QDateTime kNow(QDate(2024, 5, 6), QTime(7, 8, 9));

// A row of the user channel list: caption, live value, address, and the channel's record.
ListRow pageUserRow(const QString &caption, const QString &address, bool checked)
{
    return test::userChannelRow(caption, address,
                                {.value = QStringLiteral("12,5"), .kind = QStringLiteral("Аналоговый"),
                                 .format = QStringLiteral("Int"), .unit = QStringLiteral("°C"),
                                 .min = QStringLiteral("0"), .max = QStringLiteral("100"), .coef = QStringLiteral("10"),
                                 .image = 7, .checked = checked});
}

// Fixture with a temporary System/Chart folder and a checkable user list of three rows (T1 and T3
// checked, T2 not). Its core starts by reading the empty chart folder, so it holds no graphs.
class GraphPageTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        system = dir.filePath(QStringLiteral("System"));
        chart = system + QStringLiteral("/Chart");
        // ASSERT in SetUp stops the test when the chart folder cannot be made, so no later step
        // runs against a missing folder.
        ASSERT_TRUE(QDir().mkpath(chart));
        // The list is made checkable so that each row's checked flag counts when a graph is filled
        // with Fill::Checked.
        user.setCheckable(true);
        user.add(pageUserRow(QStringLiteral("T1"), QStringLiteral("PLC[ 0 ].10"), true));
        user.add(pageUserRow(QStringLiteral("T2"), QStringLiteral("PLC[ 0 ].11"), false));
        user.add(pageUserRow(QStringLiteral("T3"), QStringLiteral("PLC[ 0 ].12"), true));
        core.readGraphList(chart);
    }
    // Passes the fixture's system folder, user list and kNow to the core. The default
    // Fill::Checked takes only T1 and T3.
    bool newGraph(const QString &name, GraphPageCore::Fill fill = GraphPageCore::Fill::Checked)
    {
        return core.newGraph(system, name, fill, &user, kNow);
    }

    QTemporaryDir dir;
    QString system, chart;
    ListModel user;
    GraphPageCore core;
    // Records every prompt text and gives the answers a test sets with answer(); a test that
    // expects no question checks that texts() is empty.
    ScriptedPromptsScope prompts;
};

TEST_F(GraphPageTest, NewGraphMakesItsFolderFromTheCheckedChannelsAndSelectsIt)
{
    // The name "a.b" becomes the folder "ga_b": a "g" is put in front and the point turns into
    // "_".
    ASSERT_TRUE(newGraph(QStringLiteral("a.b")));
    ASSERT_EQ(core.ListGraphView().count(), 1);
    const QString folder = chart + QStringLiteral("/ga_b");
    // The graph row keeps its folder path and "-" as sub-items, while the caption keeps the name
    // as typed.
    EXPECT_EQ(core.ListGraphView().item(0).SubItems, (QStringList{folder, QStringLiteral("-")}));
    EXPECT_EQ(core.ListGraphView().item(0).Caption, QStringLiteral("a.b"));
    EXPECT_EQ(core.ListGraphView().item(0).ImageIndex, GraphPageCore::kGraphIcon);
    EXPECT_EQ(core.view().Selected, 0);
    EXPECT_TRUE(core.view().GraphButtons);
    EXPECT_FALSE(core.view().Changed) << "the new graph is saved at once";
    EXPECT_EQ(core.view().Edit_NameGrapf, QStringLiteral("a.b"));
    // With Fill::Checked only T1 and T3 are copied, so T3 moves up to row 1 and T2 is left out.
    ASSERT_EQ(core.ListViewChenGraph().count(), 2) << "only the checked channels";
    EXPECT_EQ(core.ListViewChenGraph().item(1).Caption, QStringLiteral("T3"));
    // The kind and format are joined as "Аналоговый (Int)". They are followed by unit, min, max,
    // "-" and coef, and the live value "12,5" is not among them.
    EXPECT_EQ(core.ListViewChenGraph().item(0).SubItems,
              (QStringList{QStringLiteral("PLC[ 0 ].10"), QStringLiteral("Аналоговый (Int)"), QStringLiteral("°C"),
                           QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("-"), QStringLiteral("10")}));
    GraphProps saved;
    ASSERT_TRUE(saved.load(folder + QStringLiteral("/Graph.prm")));
    QStringList keys;
    // The keys are collected in the order the saved property list gives them, so the check covers
    // both the set of keys and their order.
    for (const auto &[k, v] : saved.items())
        keys << k;
    EXPECT_EQ(keys, (QStringList{graphkey::Name, graphkey::Created, graphkey::Changed, graphkey::Channels,
                                 graphkey::Place}));
    // Channels counts the copied rows (2 of the 3), and Place repeats the folder the graph was
    // saved in.
    EXPECT_EQ(saved.value(graphkey::Channels), QStringLiteral("2"));
    EXPECT_EQ(saved.value(graphkey::Place), folder);
    ListModel lst;
    EXPECT_EQ(LoadListViewLVF(lst, folder + QStringLiteral("/ListCHs.lst")), LvfStatus::Loaded);
    EXPECT_EQ(lst.count(), 2);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('\n').toStdString();

    // The list read again finds it by the name in its property list.
    core.readGraphList(chart);
    ASSERT_EQ(core.ListGraphView().count(), 1);
    EXPECT_EQ(core.ListGraphView().item(0).Caption, QStringLiteral("a.b"));
    // Reading the list again leaves nothing selected, so both the name field and the channel list
    // are empty.
    EXPECT_TRUE(core.view().Edit_NameGrapf.isEmpty());
    EXPECT_EQ(core.ListViewChenGraph().count(), 0);
}

TEST_F(GraphPageTest, NamesThatCollideOrCannotNameAFolderAreRefused)
{
    // Fill::None still makes the graph and its folder, only without channels.
    ASSERT_TRUE(newGraph(QStringLiteral("a.b"), GraphPageCore::Fill::None));
    EXPECT_FALSE(newGraph(QStringLiteral("a.b")));
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral("График a.b уже существует. Измените название."));
    // "a_b" differs from "a.b" as a name but maps to the same folder "ga_b", so the second message
    // names both the folder and the name.
    EXPECT_FALSE(newGraph(QStringLiteral("a_b")));
    EXPECT_EQ(prompts->texts().value(1),
              QStringLiteral("Имя папки для сохранения графика [ga_b] образована из названия (a_b) и уже "
                             "существует.\n\rИзмените название графика так, чтобы не было совпадений."));
    // A tab is a control character, so the name is refused before any folder is made.
    EXPECT_FALSE(newGraph(QStringLiteral("x\ty")));
    EXPECT_EQ(prompts->texts().value(2), QStringLiteral("Название графика содержит управляющие символы."));
    // Each of the six characters of "../../" becomes "_", so the folder is "g" + "______" + "up" =
    // "g______up", inside chart.
    EXPECT_TRUE(newGraph(QStringLiteral("../../up"))) << "separators and points never leave the graph folder";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("up"))));
    EXPECT_EQ(QDir(chart).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("g______up"), QStringLiteral("ga_b")}));
}

TEST_F(GraphPageTest, MissingFoldersSayWhatTheyAre)
{
    // Only the Chart folder is removed; System stays, so the first graph is made after a notice
    // and not refused.
    ASSERT_TRUE(QDir(chart).removeRecursively());
    ASSERT_TRUE(newGraph(QStringLiteral("N")));
    EXPECT_EQ(prompts->texts().value(0),
              QStringLiteral("Системная папка ") + chart + QStringLiteral(" отсутствует. (будет создана)."));
    EXPECT_TRUE(QFileInfo(chart + QStringLiteral("/gN")).isDir());
    prompts->clear();
    // When the system folder itself is missing, the graph is refused with a different message and
    // nothing is made.
    EXPECT_FALSE(core.newGraph(dir.filePath(QStringLiteral("none")), QStringLiteral("M"),
                               GraphPageCore::Fill::None, &user, kNow));
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral("Системная папка ") + dir.filePath(QStringLiteral("none"))
                                             + QStringLiteral(" отсутствует. Дальнейшие действия невозможны."));
}

TEST_F(GraphPageTest, LeavingAChangedGraphAsksOnceCancelKeepsIt)
{
    ASSERT_TRUE(newGraph(QStringLiteral("A")));
    // Fill::All gives B all three user rows and selects it as row 1.
    ASSERT_TRUE(newGraph(QStringLiteral("B"), GraphPageCore::Fill::All));
    ASSERT_EQ(core.view().Selected, 1);
    // Adding user row 1 (T2) to B brings it to four channels and marks the graph changed.
    core.addChannel(user, 1);
    EXPECT_TRUE(core.view().Changed);
    EXPECT_EQ(core.stateText(), QStringLiteral("Выбранный график : [изменен!]"));
    ASSERT_EQ(core.ListViewChenGraph().count(), 4);

    // With Cancel, selectGraph returns false after a single question, and both B and its unsaved
    // channel stay.
    prompts->answer(Cancel);
    EXPECT_FALSE(core.selectGraph(0, kNow));
    EXPECT_EQ(prompts->texts().size(), 1);
    EXPECT_EQ(core.view().Selected, 1);
    EXPECT_EQ(core.ListViewChenGraph().count(), 4) << "Cancel keeps the graph and its change";
    EXPECT_TRUE(core.view().Changed);

    prompts->answer(Yes); // saved first, then the other graph
    EXPECT_TRUE(core.selectGraph(0, kNow));
    EXPECT_EQ(prompts->texts().size(), 2);
    EXPECT_EQ(core.view().Edit_NameGrapf, QStringLiteral("A"));
    EXPECT_EQ(core.ListViewChenGraph().count(), 2);
    EXPECT_FALSE(core.view().Changed);
    // Selecting B again reads back what Yes saved, which proves the change was written before A
    // was shown.
    core.selectGraph(1, kNow);
    EXPECT_EQ(core.ListViewChenGraph().count(), 4) << "B was saved with its new channel";
    EXPECT_EQ(prompts->texts().size(), 2) << "an unchanged graph is left without a question";
}

TEST_F(GraphPageTest, ChannelRowsMoveWithinTheListAndGoAfterAQuestion)
{
    ASSERT_TRUE(newGraph(QStringLiteral("A"), GraphPageCore::Fill::All));
    // Collects the graph's channel captions in row order, so the moves can be compared as lists.
    const auto captions = [this] {
        QStringList c;
        for (const ListRow &r : core.ListViewChenGraph().items())
            c << r.Caption;
        return c;
    };
    // Moving up from row 0 or down from the last row (2) changes neither the order nor the Changed
    // flag.
    core.moveChannelUp(0);
    core.moveChannelDown(2);
    EXPECT_EQ(captions(), (QStringList{"T1", "T2", "T3"}));
    EXPECT_FALSE(core.view().Changed) << "up on the first and down on the last do nothing";
    // Moving row 0 down swaps it with row 1: T1 T2 T3 becomes T2 T1 T3.
    core.moveChannelDown(0);
    EXPECT_EQ(captions(), (QStringList{"T2", "T1", "T3"}));
    EXPECT_TRUE(core.view().Changed);
    // With No the row stays; the question names the caption of row 1, which is now T1.
    prompts->answer(No);
    core.deleteChannel(1);
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral("Удалить канал : ( T1 ) из списка ?"));
    EXPECT_EQ(captions().size(), 3);
    prompts->answer(Yes);
    core.deleteChannel(1);
    EXPECT_EQ(captions(), (QStringList{"T2", "T3"}));
    // Deleting all channels also waits for a Yes before it empties the list.
    prompts->answer(Yes);
    core.deleteAllChannels();
    EXPECT_TRUE(captions().isEmpty());

    ListModel noRecord;
    // The row's record pointer is nullptr; MOVChenGr refuses such a row and leaves the target list
    // empty.
    noRecord.add(ListRow{QStringLiteral("x"), 0, {QStringLiteral("-"), QStringLiteral("0.1")}, nullptr, true});
    ListModel channels;
    EXPECT_FALSE(MOVChenGr(channels, noRecord, 0)) << "a row without a record is not a channel";
    EXPECT_EQ(channels.count(), 0);
}

TEST_F(GraphPageTest, DeletingAGraphRemovesItsFolderOnly)
{
    ASSERT_TRUE(newGraph(QStringLiteral("A")));
    ASSERT_TRUE(newGraph(QStringLiteral("B")));
    // B is still selected from its creation, so No leaves both list rows and B's folder.
    prompts->answer(No);
    core.deleteGraph(chart);
    EXPECT_EQ(core.ListGraphView().count(), 2);
    EXPECT_TRUE(QFileInfo(chart + QStringLiteral("/gB")).isDir());
    core.selectGraph(1, kNow);
    prompts->answer(Yes);
    // With Yes only B's folder goes: gA stays, the selection becomes -1 and the graph buttons are
    // off.
    core.deleteGraph(chart);
    EXPECT_EQ(prompts->texts().back(), QStringLiteral("Удалить график : ( B ) из списка ?"));
    EXPECT_EQ(core.ListGraphView().count(), 1);
    EXPECT_FALSE(QFileInfo::exists(chart + QStringLiteral("/gB")));
    EXPECT_TRUE(QFileInfo(chart + QStringLiteral("/gA")).isDir());
    EXPECT_TRUE(core.view().Edit_NameGrapf.isEmpty());
    EXPECT_FALSE(core.view().GraphButtons);
    EXPECT_EQ(core.view().Selected, -1);
    // After a deletion the list can still take a new selection.
    core.selectGraph(0, kNow);
    EXPECT_EQ(core.view().Selected, 0) << "the list takes a selection again";
}

TEST_F(GraphPageTest, AGraphWithoutItsFilesShowsNothingOfThePreviousOne)
{
    ASSERT_TRUE(newGraph(QStringLiteral("A"), GraphPageCore::Fill::All));
    // gEmpty has no property list. It is still listed after the reread, and it sorts after the
    // folder of A.
    ASSERT_TRUE(QDir().mkpath(chart + QStringLiteral("/gEmpty")));
    core.readGraphList(chart);
    ASSERT_EQ(core.ListGraphView().count(), 2);
    core.selectGraph(0, kNow);
    ASSERT_EQ(core.ListViewChenGraph().count(), 3);
    // Selecting a graph without files clears the three channels and the name left from A, but its
    // Place still names its own folder.
    core.selectGraph(1, kNow);
    EXPECT_EQ(core.ListViewChenGraph().count(), 0);
    EXPECT_TRUE(core.view().Edit_NameGrapf.isEmpty());
    EXPECT_EQ(core.view().ValueGraphList.value(graphkey::Place), chart + QStringLiteral("/gEmpty"));
}

TEST(NewGraphDialogTest, NameRequiredAndTheKeyboardOfTheInputLanguage)
{
    ScriptedPromptsScope prompts;
    TNewGraphDlg dialog;
    // Both choices start at 0 before any input language is applied.
    EXPECT_EQ(dialog.channelChoice(), 0);
    EXPECT_EQ(dialog.layoutChoice(), 0);
    // OK with an empty name only shows the message, so the dialog's result stays short of
    // Accepted.
    dialog.OKBtnClick();
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral("       Необходимо ввести название нового графика.   "));
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "the dialog stays open";
    // A key press carrying the text "г" is typed into NameEdit, after which OK is accepted.
    dialog.KeyBoard_Ru->press(OnScreenKeyboard::Key{QStringLiteral("г"), Qt::Key_unknown, 1});
    EXPECT_EQ(dialog.NameEdit->text(), QStringLiteral("г")) << "the keyboard types into the name";
    dialog.OKBtnClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // English sets the label, switches layoutChoice to 1 and shows the English keyboard in place
    // of the Russian one.
    dialog.applyInputLanguage(QLocale::English);
    EXPECT_EQ(dialog.LabelRuEn->text(), QStringLiteral("English"));
    EXPECT_EQ(dialog.layoutChoice(), 1);
    EXPECT_TRUE(dialog.KeyBoard_Ru->isHidden());
    EXPECT_FALSE(dialog.KeyBoard_En->isHidden());
    // A language that is neither Russian nor English clears the label but keeps the last layout,
    // 1.
    dialog.applyInputLanguage(QLocale::German);
    EXPECT_TRUE(dialog.LabelRuEn->text().isEmpty());
    EXPECT_EQ(dialog.layoutChoice(), 1) << "another language changes nothing";
    dialog.applyInputLanguage(QLocale::Russian);
    EXPECT_EQ(dialog.LabelRuEn->text(), QStringLiteral("Русский"));
    EXPECT_FALSE(dialog.KeyBoard_Ru->isHidden());
    EXPECT_EQ(dialog.Timer1.interval(), TNewGraphDlg::kLayoutTickMs);
}

} // namespace
