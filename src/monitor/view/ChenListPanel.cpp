/*
 * Builds the channel-list panel and wires it to ChenListCore. Buttons, menu items, double clicks
 * and drops from the project tree each call one core method, and the core's textsChanged and
 * focusChanged signals flow back into the labels, check boxes and list cursor. The list view shows
 * the core's model through a ListIconProxy. showTexts repaints only the parts of the core's View
 * that changed since it last ran. showShownRows reports the visible row range whenever scrolling,
 * a range change or a viewport resize moves it. The structure page's tree and picture are reached
 * through event filters, with QPointer checks where either side may be gone.
 */
#include "monitor/view/ChenListPanel.h"

#include "monitor/lists/ChenListCore.h"
#include "monitor/view/ListIconProxy.h"
#include "monitor/view/MonitorIcons.h"
#include "monitor/view/StructurePage.h"
#include "monitor/view/TFormExport.h"
#include "monitor/view/TreeMirror.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/KeyGrid.h"
#include "platform/widgets/Named.h"
#include "platform/WindowGeometry.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <limits>

namespace scada {

namespace {

// Accepts any QTreeView as a drag source; dropEvent narrows this to the tree named
// TreeViewProject.
bool fromTree(const QDropEvent *e) { return qobject_cast<QTreeView *>(e->source()) != nullptr; }

// The project node of a tree row, -1 for none.
int NodeIndexAt(const QModelIndex &i) { return i.isValid() ? i.data(kNodeIndexRole).toInt() : -1; }

} // namespace

ChenListView::ChenListView(ChenListCore &core, QWidget *parent) : QTreeView(parent), core_(core)
{
    // Drops only: the list never starts a drag of its own rows, and with NoEditTriggers rows
    // change only through the core.
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(20, 20));
}

void ChenListView::dragEnterEvent(QDragEnterEvent *e)
{
    // Ignoring here makes the cursor show that the drop is refused, so drags from anything but a
    // tree view never reach dropEvent.
    if (fromTree(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void ChenListView::dragMoveEvent(QDragMoveEvent *e)
{
    if (fromTree(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

// ListViewChenalDragDrop: only the project tree's nodes are taken; the order is the order of selection.
void ChenListView::dropEvent(QDropEvent *e)
{
    auto *tree = qobject_cast<QTreeView *>(e->source());
    // A tree with another name, or one without a selection model, is refused even though
    // dragEnterEvent let it in.
    if (!tree || tree->objectName() != QLatin1String("TreeViewProject") || !tree->selectionModel()) {
        e->ignore();
        return;
    }
    // With whole-row selection, selectedIndexes yields one index per column, so only column 0 is
    // taken to give each row once.
    std::vector<int> nodes;
    for (const QModelIndex &i : tree->selectionModel()->selectedIndexes())
        if (i.column() == 0)
            nodes.push_back(i.data(kNodeIndexRole).toInt());
    // A copy action leaves the source tree unchanged; the nodes are only referenced by the list.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // An empty selection still reaches the core as an empty vector.
    core_.dropNodes(nodes);
}

ChenListPanel::ChenListPanel(ChenListCore &core, StructurePage &structure, QWidget *parent)
    : QWidget(parent), core_(core), structure_(structure)
{
    setObjectName(QStringLiteral("PanelChenList"));
    PanelChen = makeNamed<QWidget>("PanelChen");
    Label_List_Name = makeNamed<QLabel>("Label_List_Name");
    Label_MessList = makeNamed<QLabel>("Label_MessList", QStringLiteral("Список каналов не создан !"));
    Label_MessList->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    ListViewChenal = named(new ChenListView(core), "ListViewChenal");
    // The proxy must sit between the core's model and the view before bind() runs, because
    // setModel gives the view a new selection model and bind connects to it.
    proxy_ = new ListIconProxy(&ProjectTreeIcon, true, this);
    proxy_->setSourceModel(core.model());
    ListViewChenal->setModel(proxy_);
    // The live value and the address stay in view beside each name; a long name wraps in its row.
    FitColumnsToContents(ListViewChenal, 0);
    ListViewChenal->setContextMenuPolicy(Qt::CustomContextMenu);
    BitBtnADD = makeNamed<QPushButton>("BitBtnADD", QStringLiteral("в список >"));
    Add_ALL = makeNamed<QPushButton>("Add_ALL", QStringLiteral("Всю ветку >>"));
    auto *add = new QHBoxLayout;
    add->addWidget(BitBtnADD);
    add->addWidget(Add_ALL);
    auto *pv = new QVBoxLayout(PanelChen);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addLayout(add);
    pv->addWidget(Label_List_Name);
    pv->addWidget(Label_MessList);
    pv->addWidget(ListViewChenal, 1);
    // buildButtons must run before buildMenu, whose items click these buttons, and before bind,
    // which connects them.
    pv->addWidget(buildButtons());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(PanelChen, 1);
    root->addWidget(buildDop());
    buildMenu();
    // bind and bindFilters need every widget built above; showTexts then fills the labels and
    // check boxes from the core's current View once.
    bind();
    bindStructure();
    bindFilters();
    showTexts();
}

ChenListPanel::~ChenListPanel() = default;

TFormExport &ChenListPanel::exportWindow()
{
    // The factory makes a TFormExport; attachExportWindow instead hands export_ a window made
    // elsewhere.
    return export_.get([] { return std::make_unique<TFormExport>(); });
}

QWidget *ChenListPanel::buildButtons()
{
    auto *w = new QWidget;
    // Each button gets an object name, a caption and a tooltip; the returned pointer is stored in
    // the matching public member.
    auto button = [](const char *name, const QString &text, const QString &hint) {
        auto *b = makeNamed<QPushButton>(name, text);
        b->setToolTip(hint);
        return b;
    };
    SpBut_Del = button("SpBut_Del", QStringLiteral("Удалить"), QStringLiteral("Удалить канал из списка"));
    SpBut_DelSel = button("SpBut_DelSel", QStringLiteral("Удалить выбр."), QStringLiteral("Удалить выбранные каналы"));
    SpBut_DelAll = button("SpBut_DelAll", QStringLiteral("Удалить все"), QStringLiteral("Удалить все каналы из списка"));
    SpBut_OpenList = button("SpBut_OpenList", QStringLiteral("Открыть"), QStringLiteral("Открыть список"));
    SpBut_SaveList = button("SpBut_SaveList", QStringLiteral("Сохранить"), QStringLiteral("Сохранить список"));
    SpBut_UpList = button("SpBut_UpList", QStringLiteral("Вверх"), QStringLiteral("На один вверх"));
    SpBut_DnList = button("SpBut_DnList", QStringLiteral("Вниз"), QStringLiteral("На один вниз"));
    SpBut_Chek = button("SpBut_Chek", QStringLiteral("Отметить все"), QStringLiteral("Отметить все каналы"));
    SpBut_UnChek = button("SpBut_UnChek", QStringLiteral("Снять все"), QStringLiteral("Снять отметки"));
    SpBut_SetChek = button("SpBut_SetChek", QStringLiteral("Выбрать каналы"), QStringLiteral("Выбрать каналы"));
    BtnCreateThePNU = button("BtnCreateThePNU", QStringLiteral("Экспорт"), QStringLiteral("Экспорт"));
    Check_Set = makeNamed<QCheckBox>("Check_Set", QStringLiteral("Уставки"));
    Check_Com = makeNamed<QCheckBox>("Check_Com", QStringLiteral("Команды"));
    Check_Flg = makeNamed<QCheckBox>("Check_Flg", QStringLiteral("Флаги"));
    Check_Prm = makeNamed<QCheckBox>("Check_Prm", QStringLiteral("Параметры"));
    Check_Err = makeNamed<QCheckBox>("Check_Err", QStringLiteral("Аварии"));
    // Three a row keep the list beside the pages narrow; "Выбрать каналы" comes last, above the kinds whose rows
    // it ticks.
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    // KeyGrid lays the widgets out three to a row in the order given, so SpBut_SetChek ends the
    // first grid.
    v->addLayout(KeyGrid({SpBut_Del, SpBut_DelSel, SpBut_DelAll, SpBut_OpenList, SpBut_SaveList, BtnCreateThePNU,
                          SpBut_UpList, SpBut_DnList, SpBut_Chek, SpBut_UnChek, SpBut_SetChek},
                         3));
    v->addLayout(KeyGrid({Check_Set, Check_Com, Check_Flg, Check_Prm, Check_Err}, 3));
    return w;
}

QWidget *ChenListPanel::buildDop()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    SpBut_DopChen = makeNamed<QPushButton>("SpBut_DopChen", QStringLiteral("▲"));
    SpBut_NoDopChen = makeNamed<QPushButton>("SpBut_NoDopChen", QStringLiteral("▼"));
    // The two arrow buttons are thin bars. Only one of them is shown at a time; they toggle
    // PanelChenDop in SpBut_DopChenClick and SpBut_NoDopChenClick.
    SpBut_DopChen->setFixedHeight(14);
    SpBut_NoDopChen->setFixedHeight(14);
    // The panel starts with PanelChenDop shown, so only the collapse arrow is visible.
    SpBut_DopChen->hide();
    PanelChenDop = makeNamed<QWidget>("PanelChenDop");
    ImageChenList = makeNamed<QLabel>("ImageChenList");
    ImageChenList->setFixedSize(36, 36);
    ImageChenList->setStyleSheet(QStringLiteral("background: white"));
    ImageChenList->setAlignment(Qt::AlignCenter);
    Edit_CaptionChList = makeNamed<QLineEdit>("Edit_CaptionChList");
    Edit_CaptionChList->setReadOnly(true);
    auto *h = new QHBoxLayout(PanelChenDop);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(ImageChenList);
    h->addWidget(Edit_CaptionChList, 1);
    v->addWidget(SpBut_DopChen);
    v->addWidget(SpBut_NoDopChen);
    v->addWidget(PanelChenDop);
    return w;
}

void ChenListPanel::buildMenu()
{
    PopupMenuList = makeNamed<QMenu>("PopupMenuList", this);
    // Each menu item clicks its button rather than calling the core. The click therefore goes
    // through onClick's SetLastAction, error handling and showTexts exactly as a mouse click
    // would.
    auto item = [this](const char *name, const QString &text, QPushButton *same) {
        QAction *a = PopupMenuList->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, same, &QPushButton::click);
    };
    item("N1", QStringLiteral("Открыть список"), SpBut_OpenList);
    item("N2", QStringLiteral("Сохранить список"), SpBut_SaveList);
    PopupMenuList->addSeparator();
    item("N4", QStringLiteral("Отметить все"), SpBut_Chek);
    item("N5", QStringLiteral("Снять все отметки"), SpBut_UnChek);
    item("N6", QStringLiteral("На один вверх"), SpBut_UpList);
    item("N7", QStringLiteral("На один вниз"), SpBut_DnList);
    PopupMenuList->addSeparator();
    item("N9", QStringLiteral("Удалить канал из списка"), SpBut_Del);
    item("N10", QStringLiteral("Удалить все каналы из списка"), SpBut_DelAll);
    item("N24", QStringLiteral("Экспорт"), BtnCreateThePNU);
    PopupMenuList->addAction(QStringLiteral("Изменить значение канала")); // has no action
    // The popup position comes in viewport coordinates and is mapped to the screen from the
    // viewport, not from the view itself.
    connect(ListViewChenal, &QWidget::customContextMenuRequested, this,
            guarded(ListViewChenal,
                    [this](const QPoint &p) { PopupMenuList->popup(ListViewChenal->viewport()->mapToGlobal(p)); }));
}

template <class F>
void ChenListPanel::onClick(QPushButton *b, F f)
{
    // The handler runs in this order: record the button as the last action, run the core call,
    // then refresh the texts.
    connect(b, &QPushButton::clicked, this, guarded(b, [this, b, f] {
        SetLastAction(b);
        // A ScadaError goes to the core's fault handling instead of leaving the slot; any other
        // exception is not caught here.
        try {
            f();
        } catch (const ScadaError &e) {
            core_.fault(e);
        }
        // Runs after a failed call too, so the labels show whatever state the core is left in.
        showTexts();
    }));
}

void ChenListPanel::bind()
{
    ChenListCore &c = core_;
    // selectedNode gives -1 when the structure tree has no current row; the core receives that -1
    // unchanged.
    onClick(BitBtnADD, [this] { core_.addChannel(selectedNode()); });
    onClick(Add_ALL, [this] { core_.addBranch(selectedNode()); });
    // selectedRow is the view's row, passed to the core without mapping through the proxy.
    onClick(SpBut_Del, [this] { core_.deleteRow(selectedRow()); });
    onClick(SpBut_DelSel, [this] { core_.deleteChecked(); });
    onClick(SpBut_DelAll, [this] { core_.deleteAll(); });
    onClick(SpBut_OpenList, [this] { core_.openListFile(); });
    onClick(SpBut_SaveList, [this] { core_.saveListFile(); });
    onClick(SpBut_UpList, [this] { core_.moveUp(selectedRow()); });
    onClick(SpBut_DnList, [this] { core_.moveDown(selectedRow()); });
    onClick(SpBut_Chek, [this] { core_.checkAll(); });
    onClick(SpBut_UnChek, [this] { core_.uncheckAll(); });
    // The five kind check boxes are read at click time, in the order Set, Com, Flg, Prm, Err.
    onClick(SpBut_SetChek, [this] {
        core_.checkKinds({Check_Set->isChecked(), Check_Com->isChecked(), Check_Flg->isChecked(),
                          Check_Prm->isChecked(), Check_Err->isChecked()});
    });
    onClick(BtnCreateThePNU, [this] {
        // The export window is brought forward only when fillTable reports success.
        if (exportWindow().core().fillTable(core_.list()))
            BringToFront(&exportWindow());
    });
    onClick(SpBut_DopChen, [this] { SpBut_DopChenClick(); });
    onClick(SpBut_NoDopChen, [this] { SpBut_NoDopChenClick(); });
    // The core can also change its View outside a button click, for example after a drop; this
    // keeps the panel in step.
    connect(&c, &ChenListCore::textsChanged, this, guarded(&c, this, &ChenListPanel::showTexts));
    connect(&c.list(), &ListModel::focusChanged, this, guarded(&c.list(), [this](int row) {
        // A row outside 0..count-1 (for example -1 for no focus) leaves the view's cursor where it
        // is.
        if (row >= 0 && row < core_.list().count())
            ListViewChenal->setCurrentIndex(proxy_->index(row, 0));
    }));
    // Moving the cursor by keyboard or mouse tells the core which row is selected; an invalid
    // current index gives row -1.
    connect(ListViewChenal->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded(ListViewChenal->selectionModel(),
                    [this](const QModelIndex &cur) { core_.selectRow(cur.row()); }));
    // Double-clicking a row opens the core's editor for that row.
    connect(ListViewChenal, &QTreeView::doubleClicked, this, guarded(ListViewChenal, [this](const QModelIndex &i) {
        SetLastAction(ListViewChenal);
        core_.editRow(i.row());
    }));
    // The rows in view, which the live values refresh: they move with the scroll bar, its range (rows added,
    // removed, laid out anew) and the view's height.
    // The core may go before the view (the monitor's window owns it, and its widgets go after it): the core is the
    // connections' context.
    QScrollBar *bar = ListViewChenal->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, &c, guarded(bar, [this] { showShownRows(); }));
    connect(bar, &QScrollBar::rangeChanged, &c, guarded(bar, [this] { showShownRows(); }));
}

void ChenListPanel::showShownRows()
{
    const QWidget *port = ListViewChenal->viewport();
    // indexAt looks at the first and last pixel lines of the viewport. For example, if they fall
    // on source rows 5 and 14, the core gets (5, 14).
    const QModelIndex top = ListViewChenal->indexAt(QPoint(0, 0));
    // When the list is shorter than the viewport, the bottom pixel hits no row. The bound then
    // becomes INT_MAX, e.g. (0, INT_MAX) for a three-row list.
    const QModelIndex bottom = ListViewChenal->indexAt(QPoint(0, port->height() - 1));
    // Below the last row, or no row at all: the rows down to the end, however many come.
    core_.showRows(top.isValid() ? proxy_->mapToSource(top).row() : 0,
                   bottom.isValid() ? proxy_->mapToSource(bottom).row() : std::numeric_limits<int>::max());
}

void ChenListPanel::bindStructure()
{
    QTreeView *tree = structure_.TreeViewProject;
    // Double-clicking a node in the structure tree asks the core to open it; the node number comes
    // from the row's kNodeIndexRole.
    connect(tree, &QTreeView::doubleClicked, this, guarded(tree, [this, tree](const QModelIndex &i) {
        SetLastAction(tree);
        core_.openTreeNode(i.data(kNodeIndexRole).toInt());
    }));
}

// The structure page's tree and picture belong to another window, which may go first: their handlers reach them by
// the pointers taken here.
void ChenListPanel::bindFilters()
{
    // Raw pointers are taken once here. The image handler keeps its own QPointer to the tree,
    // since the tree may be gone when a click arrives.
    QTreeView *tree = structure_.TreeViewProject;
    QLabel *image = structure_.ImageChen;
    // TreeViewProjectKeyPress: Enter acts as a double click.
    filters_.watch(tree, QEvent::KeyPress, [this, tree](QEvent *e) {
        // Returning true consumes Enter so the tree does not act on it too; every other key
        // returns false and passes through.
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // With no current row, NodeIndexAt gives -1 and the core gets -1.
        core_.openTreeNode(NodeIndexAt(tree->currentIndex()));
        return true;
    });
    filters_.watch(image, QEvent::MouseButtonPress, [this, tree = QPointer<QTreeView>(tree), image](QEvent *) {
        SetLastAction(image);
        // A tree that is already destroyed yields -1 instead of a dangling call.
        core_.editNodeChannel(tree ? NodeIndexAt(tree->currentIndex()) : -1);
        return false;
    });
    // A taller or shorter viewport shows a different number of rows. The QPointer skips the report
    // when the core is already destroyed.
    filters_.watch(ListViewChenal->viewport(), QEvent::Resize, [this, core = QPointer<ChenListCore>(&core_)](QEvent *) {
        if (core)
            showShownRows();
        return false;
    });
    // Clicking the small picture below the list edits the list's current row, the same as a double
    // click on that row.
    filters_.watch(ImageChenList, QEvent::MouseButtonPress, [this](QEvent *) {
        SetLastAction(ImageChenList);
        core_.editRow(selectedRow());
        return false;
    });
}

// Uses the view's current index, which can be set without the row being selected.
int ChenListPanel::selectedRow() const
{
    const QModelIndex i = ListViewChenal->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int ChenListPanel::selectedNode() const
{
    return NodeIndexAt(structure_.TreeViewProject->currentIndex());
}

// Shows the picture-and-caption panel under the list and swaps which arrow is visible;
// SpBut_NoDopChenClick undoes each step.
void ChenListPanel::SpBut_DopChenClick()
{
    // Records the current routine for the diagnostics before acting.
    SetCurrent("ViewTeg", "SpBut_DopChenClick");
    PanelChenDop->show();
    SpBut_DopChen->hide();
    SpBut_NoDopChen->show();
}

void ChenListPanel::SpBut_NoDopChenClick()
{
    SetCurrent("ViewTeg", "SpBut_NoDopChenClick");
    PanelChenDop->hide();
    SpBut_NoDopChen->hide();
    SpBut_DopChen->show();
}

void ChenListPanel::showTexts()
{
    const ChenListCore::View &v = core_.view();
    // Nothing is written when nothing in the View differs from what was last shown.
    if (!shown_.stale(v))
        return;
    using V = ChenListCore::View;
    setChangedShown(Label_MessList, v.Label_MessList);
    setChangedText(Label_List_Name, v.Label_List_Name);
    setChangedText(Edit_CaptionChList, v.Edit_CaptionChList);
    // A negative image number clears the picture instead of asking ProjectIcon32 for it.
    if (shown_.changed(v, &V::ImageChenList))
        ImageChenList->setPixmap(v.ImageChenList >= 0 ? ProjectIcon32(v.ImageChenList) : QPixmap());
    setChangedChecked(Check_Set, v.Kinds.Check_Set);
    setChangedChecked(Check_Com, v.Kinds.Check_Com);
    setChangedChecked(Check_Flg, v.Kinds.Check_Flg);
    setChangedChecked(Check_Prm, v.Kinds.Check_Prm);
    setChangedChecked(Check_Err, v.Kinds.Check_Err);
    // Stored last, so the next call compares against exactly what was just written.
    shown_.remember(v);
}

// Lets exportWindow return a window made by its caller instead of one made by the factory.
void ChenListPanel::attachExportWindow(TFormExport *w) { export_.hand(w); }

} // namespace scada
