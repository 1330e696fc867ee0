#pragma once
// The user channel list at the right of the real-time monitor (PanelChenList): the list with live values, its
// buttons and popup menu, and the selected row's picture and description below it (PanelChenDop). Binds to
// ChenListCore; drops from the project tree add channels.
#include "monitor/lists/ChenListCore.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/EventFilters.h"
#include "platform/widgets/HandedWindow.h"

#include <QTreeView>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace scada {

class ListIconProxy;
class StructurePage;
class TFormExport;

// The list view: accepts drags whose source is a tree view; a drop from the project tree hands its selected nodes
// to the core.
class ChenListView : public QTreeView {
    Q_OBJECT
public:
    ChenListView(ChenListCore &core, QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    ChenListCore &core_;
};

class ChenListPanel : public QWidget {
    Q_OBJECT
public:
    ChenListPanel(ChenListCore &core, StructurePage &structure, QWidget *parent = nullptr);
    ~ChenListPanel() override;

    ChenListView *ListViewChenal = nullptr;
    QLabel *Label_MessList = nullptr, *Label_List_Name = nullptr, *ImageChenList = nullptr;
    QLineEdit *Edit_CaptionChList = nullptr;
    QPushButton *BitBtnADD = nullptr, *Add_ALL = nullptr, *SpBut_Del = nullptr, *SpBut_DelSel = nullptr,
                *SpBut_DelAll = nullptr, *SpBut_OpenList = nullptr, *SpBut_SaveList = nullptr,
                *SpBut_UpList = nullptr, *SpBut_DnList = nullptr, *SpBut_Chek = nullptr, *SpBut_UnChek = nullptr,
                *SpBut_SetChek = nullptr, *BtnCreateThePNU = nullptr, *SpBut_DopChen = nullptr,
                *SpBut_NoDopChen = nullptr;
    QCheckBox *Check_Set = nullptr, *Check_Com = nullptr, *Check_Flg = nullptr, *Check_Prm = nullptr,
              *Check_Err = nullptr;
    QWidget *PanelChen = nullptr, *PanelChenDop = nullptr;
    QMenu *PopupMenuList = nullptr;
    TFormExport &exportWindow(); // the parameter table "Export"
    void attachExportWindow(TFormExport *w);

    // The row the list's cursor is on, -1 for none.
    int selectedRow() const;
    // The project node selected in the structure page's tree, -1 for none.
    int selectedNode() const;
    // Panel enlarge and restore of the list over PanelChenDop.
    void SpBut_DopChenClick();
    void SpBut_NoDopChenClick();
    // The core's view, written where it changed since the last showing.
    void showTexts();
    // Tells the core which rows are in view.
    void showShownRows();

private:
    QWidget *buildButtons();
    QWidget *buildDop();
    void buildMenu();
    void bind();
    void bindStructure();
    void bindFilters();
    template <class F>
    void onClick(QPushButton *b, F f);

    ChenListCore &core_;
    StructurePage &structure_;
    ListIconProxy *proxy_ = nullptr;
    ShownView<ChenListCore::View> shown_;
    HandedWindow<TFormExport> export_;
    EventFilters filters_; // last: removed before any other part of the panel goes
};

} // namespace scada
