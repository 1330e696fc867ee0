// The channel list panel in the monitor window on a copy of the default site: controls by name, channels added
// from the selected tree node by the button, the editor opened by a double click, live values on the window's tick.
#include "lists_support.h"
#include "monitor/lists/ListFiles.h"
#include "monitor/channel/ItemChen.h"
#include "monitor/view/ChenListPanel.h"
#include "monitor/view/StructurePage.h"
#include "monitor/view/TViewTegForm.h"
#include "platform/Paths.h"
#include "plc/manager/NetConfig.h"
#include "support/InstalledSite.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace scada;
using namespace scada::test;

namespace {

class ChenListWindow : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(useSiteCopy());
        form = std::make_unique<TViewTegForm>();
        form->attachEditors(&editors);
        form->create(dir.path(), false);
        form->ProjectPLCLoad(0);
    }
    void TearDown() override
    {
        form.reset();
        MonitorFixture::TearDown();
    }
    int firstChannel(bool discrete)
    {
        const ProjectModel &m = form->core().project();
        for (int i = 2; i < m.count(); ++i)
            if (m.record(i) && m.record(i)->ChenOK && m.record(i)->DiscretOK == discrete)
                return i;
        return -1;
    }
    void select(int node)
    {
        QStandardItemModel &m = form->Structure->projectModel();
        const QModelIndexList found =
            m.match(m.index(0, 0), Qt::UserRole + 1, node, 1, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        form->Structure->TreeViewProject->setCurrentIndex(found.first());
    }
    ScriptedPromptsScope prompts;
    RecordingEditors editors;
    std::unique_ptr<TViewTegForm> form;
};

} // namespace

TEST_F(ChenListWindow, ControlsByName)
{
    for (const char *name : {"PanelChenList", "ListViewChenal", "Label_MessList", "Label_List_Name", "BitBtnADD",
                             "Add_ALL", "SpBut_Del", "SpBut_DelSel", "SpBut_DelAll", "SpBut_OpenList",
                             "SpBut_SaveList", "SpBut_UpList", "SpBut_DnList", "SpBut_Chek", "SpBut_UnChek",
                             "SpBut_SetChek", "Check_Set", "Check_Com", "Check_Flg", "Check_Prm", "Check_Err",
                             "BtnCreateThePNU", "PanelChenDop", "ImageChenList", "Edit_CaptionChList"})
        EXPECT_NE(form->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(ChenListWindow, AddByButtonEditByDoubleClickValuesOnTheTick)
{
    form->show();
    ChenListPanel *p = form->PanelChenList;
    EXPECT_TRUE(p->Label_MessList->isVisible());
    const int node = firstChannel(false);
    ASSERT_GT(node, 1);
    select(node);
    p->BitBtnADD->click();
    ASSERT_EQ(form->chenList().list().count(), 1);
    EXPECT_FALSE(p->Label_MessList->isVisible());
    const TItemRec &r = *form->chenList().list().item(0).Data;
    SetImageWord(r.PLCN, r.AdrWord, 7);
    form->core().tickDump();
    EXPECT_EQ(form->chenList().list().item(0).SubItems.value(ChenAddress),
              QStringLiteral("PLC[ %1 ].%2").arg(r.PLCN).arg(r.AdrWord));
    EXPECT_NE(form->chenList().list().item(0).SubItems.value(ChenValue), QStringLiteral("-"));
    const QModelIndex row = p->ListViewChenal->model()->index(0, 0);
    p->ListViewChenal->setCurrentIndex(row);
    emit p->ListViewChenal->doubleClicked(row);
    ASSERT_EQ(editors.calls.size(), 1u);
    EXPECT_EQ(editors.calls[0].chen.Name, r.Name);
    EXPECT_EQ(p->Edit_CaptionChList->text(), r.Hint);
    // The list at the right hides its lower panel and shows it again.
    p->SpBut_NoDopChen->click();
    EXPECT_FALSE(p->PanelChenDop->isVisible());
    EXPECT_TRUE(p->SpBut_DopChen->isVisible());
    p->SpBut_DopChen->click();
    EXPECT_TRUE(p->PanelChenDop->isVisible());
}

// A list of thousands of rows takes the live values of the rows in view at each tick, and those of the rows that
// come into view as the operator scrolls, not waiting for the tick.
TEST_F(ChenListWindow, ALongListRefreshesTheRowsInViewAsTheyComeIntoView)
{
    std::vector<TItemRec> rows(3000);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Name = rows[i].Hint = QStringLiteral("W%1").arg(i);
        rows[i].ChenOK = true;
        rows[i].TypeCh = QStringLiteral("Параметр");
        rows[i].AdrDampPLC = QString::number(i % 2000);
        SetImageWord(0, int(i % 2000), 42);
    }
    const QString file = dir.filePath(QStringLiteral("long.lst"));
    writeFile(file, EncodeChenList(QStringLiteral("PLC_1"), 7, rows));
    form->show();
    ChenListPanel *p = form->PanelChenList;
    ASSERT_TRUE(form->chenList().OpenList(file, false));
    const auto value = [this](int row) { return form->chenList().list().item(row).SubItems.value(ChenValue); };
    QScrollBar *bar = p->ListViewChenal->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }, kHangMs)) << "the list laid out";
    form->core().tickDump();
    EXPECT_TRUE(value(0).startsWith(QStringLiteral("42")));
    EXPECT_EQ(value(2999), QStringLiteral("-"));
    bar->setValue(bar->maximum());
    EXPECT_TRUE(value(2999).startsWith(QStringLiteral("42")));
    EXPECT_EQ(value(1500), QStringLiteral("-"));
}

// "Выбрать каналы" takes the kinds as the boxes show them, and the boxes stay as the operator left them.
TEST_F(ChenListWindow, SelectingKindsTakesTheBoxes)
{
    form->show();
    ChenListPanel *p = form->PanelChenList;
    EXPECT_TRUE(p->Check_Set->isChecked());
    EXPECT_FALSE(p->Check_Flg->isChecked());
    const int node = firstChannel(true);
    ASSERT_GT(node, 1);
    select(node);
    p->BitBtnADD->click();
    p->Check_Set->setChecked(false);
    p->Check_Flg->setChecked(true);
    p->SpBut_SetChek->click();
    EXPECT_EQ(form->chenList().view().Kinds, (ChenKindChecks{.Check_Set = false, .Check_Flg = true}));
    EXPECT_FALSE(p->Check_Set->isChecked());
    EXPECT_TRUE(p->Check_Flg->isChecked());
    TChenRec c = NilChen;
    ListItemToChenRec(form->chenList().list().item(0), c);
    EXPECT_EQ(form->chenList().list().item(0).Checked, TypeFlgChen(c));
}

// Enter in the project tree and a click on either picture open the channel's editor; other keys do nothing.
TEST_F(ChenListWindow, EnterInTheTreeAndClicksOnThePicturesOpenTheEditor)
{
    form->show();
    ChenListPanel *p = form->PanelChenList;
    const int node = firstChannel(false);
    ASSERT_GT(node, 1);
    select(node);
    QTest::keyClick(form->Structure->TreeViewProject, Qt::Key_A);
    EXPECT_TRUE(editors.calls.empty());
    QTest::keyClick(form->Structure->TreeViewProject, Qt::Key_Return);
    ASSERT_EQ(editors.calls.size(), 1u);
    QTest::mouseClick(form->Structure->ImageChen, Qt::LeftButton);
    ASSERT_EQ(editors.calls.size(), 2u);
    p->BitBtnADD->click();
    p->ListViewChenal->setCurrentIndex(p->ListViewChenal->model()->index(0, 0));
    QTest::mouseClick(p->ImageChenList, Qt::LeftButton);
    ASSERT_EQ(editors.calls.size(), 3u);
    for (const auto &call : editors.calls)
        EXPECT_EQ(call.chen.Name, form->core().project().record(node)->Name);
}

// The structure page may go before the channel list that watches its tree and picture (the window's own order of
// destruction does so): nothing of the page is read once it is gone, and the list goes on working.
TEST_F(ChenListWindow, TheStructurePageMayGoBeforeTheListThatWatchesIt)
{
    form->show();
    ChenListPanel *p = form->PanelChenList;
    const int node = firstChannel(false);
    ASSERT_GT(node, 1);
    select(node);
    p->BitBtnADD->click();
    form->Structure->TreeViewProject->setFocus();
    delete form->Structure;
    form->Structure = nullptr;
    p->ListViewChenal->setCurrentIndex(p->ListViewChenal->model()->index(0, 0));
    QTest::mouseClick(p->ImageChenList, Qt::LeftButton);
    EXPECT_EQ(editors.calls.size(), 1u);
}
