// The page "Объекты" bound to its core, offscreen: the chosen row's card fills the fields, the keys act on the core,
// a key in the note shows its keys and holds the list, and what the operator typed stays through the icon choice.
#include "lists_support.h"
#include "monitor/lists/ObjectsCore.h"
#include "monitor/view/ObjectsPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace scada;
using namespace scada::test;

namespace {

class ObjectsPageBinding : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        SetPathGlobals(dir.path());
        QDir().mkpath(PathObjects);
        for (const QString &index : {QStringLiteral("P1"), QStringLiteral("P2")}) {
            objects.enterFields({QStringLiteral("Насос"), QStringLiteral("Насос ") + index, QStringLiteral("пояснение"), index});
            objects.chooseIcon(3);
            objects.addObject();
        }
        page = std::make_unique<ObjectsPage>(objects);
        page->show();
    }
    void TearDown() override
    {
        page.reset();
        ListsFixture::TearDown();
    }
    void choose(int row) { page->ListViewObjets->setCurrentIndex(page->ListViewObjets->model()->index(row, 0)); }
    // What the operator types into a field: the field emptied, then the keys (the test's key clicks take Latin
    // letters alone).
    static void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }

    ObjectsCore objects{chen};
    std::unique_ptr<ObjectsPage> page;
};

} // namespace

TEST_F(ObjectsPageBinding, TheChosenRowsCardAndTheEditingMode)
{
    choose(1);
    EXPECT_EQ(page->EditObjectSelectIndex->text(), QStringLiteral("P2"));
    EXPECT_EQ(page->EditObjectSelectCaption->text(), QStringLiteral("Насос P2"));
    EXPECT_TRUE(page->EditObjectSelectCaption->isReadOnly());
    EXPECT_FALSE(page->PanelEditObj->isVisible());
    page->SpBut_EditObj->click();
    EXPECT_FALSE(page->EditObjectSelectCaption->isReadOnly());
    EXPECT_TRUE(page->PanelEditObj->isVisible());
    EXPECT_TRUE(page->PanelObjEditing->isVisible());
    EXPECT_FALSE(page->SpBut_EditObj->isVisible());
    // A card shown again writes nothing into fields that already show it.
    QSignalSpy edits(page->EditObjectSelectCaption, &QLineEdit::textChanged);
    emit objects.cardChanged();
    EXPECT_EQ(edits.count(), 0);
    page->SpeedButton6->click();
    EXPECT_EQ(objects.ListViewObjets().item(0).SubItems.value(ObjIndex), QStringLiteral("P2"));
    EXPECT_EQ(objects.rowShown(), 0);
    page->SpBut_NoEditObj->click();
    EXPECT_TRUE(page->EditObjectSelectCaption->isReadOnly());
    EXPECT_FALSE(page->PanelEditObj->isVisible());
}

TEST_F(ObjectsPageBinding, AKeyInTheNoteShowsItsKeysAndHoldsTheList)
{
    choose(0);
    page->SpBut_EditObj->click();
    EXPECT_FALSE(page->ButMemoObjSave->isVisible());
    page->MemoObj->setFocus();
    QTest::keyClicks(page->MemoObj, QStringLiteral("Start"));
    EXPECT_TRUE(page->ButMemoObjSave->isVisible());
    EXPECT_TRUE(page->ButMemoObjCancel->isVisible());
    EXPECT_FALSE(page->ListViewObjets->isEnabled());
    page->ButMemoObjSave->click();
    EXPECT_FALSE(page->ButMemoObjSave->isVisible());
    EXPECT_TRUE(page->ListViewObjets->isEnabled());
    EXPECT_EQ(readFile(PathObjects + QStringLiteral("/P1_memo.txt")), QByteArray("Start\r\n"));
    EXPECT_EQ(page->MemoObj->toPlainText(), QStringLiteral("Start"));
}

// The fields and then the icon, as the panel offers them: the icon's choice keeps what was typed, and "Добавить"
// adds it.
TEST_F(ObjectsPageBinding, WhatWasTypedStaysThroughTheIconChoice)
{
    choose(0);
    page->SpBut_EditObj->click();
    type(page->EditObjectSelectCaption, QStringLiteral("Fan 1"));
    type(page->EditObjectSelectIndex, QStringLiteral("V1"));
    QListWidgetItem *icon = page->ListViewImages->item(7);
    emit page->ListViewImages->itemDoubleClicked(icon);
    EXPECT_EQ(page->EditObjectSelectCaption->text(), QStringLiteral("Fan 1"));
    EXPECT_EQ(page->EditObjectSelectIndex->text(), QStringLiteral("V1"));
    page->SpBut_AddObj->click();
    ASSERT_EQ(objects.ListViewObjets().count(), 3);
    const ListRow &added = objects.ListViewObjets().item(2);
    EXPECT_EQ(added.SubItems.value(ObjName), QStringLiteral("Fan 1"));
    EXPECT_EQ(added.SubItems.value(ObjIndex), QStringLiteral("V1"));
    EXPECT_EQ(added.ImageIndex, 7);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    // Another row's card replaces what was typed.
    type(page->EditObjectSelectCaption, QStringLiteral("draft"));
    choose(1);
    EXPECT_EQ(page->EditObjectSelectCaption->text(), QStringLiteral("Насос P2"));
}
