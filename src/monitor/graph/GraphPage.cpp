/*
 * Builds the widgets of the graph page and binds them to a GraphPageCore, which holds the page's
 * state. Each handler calls one core operation and then applyView. applyView passes on the core's
 * notes through `noted` and writes to the controls only the parts of the core's view that differ
 * from what `shown_` last remembered. Graph-list selections go back into the core through
 * ListGraphViewSelectItem, and `syncing_` keeps the page's own selection writes from being
 * reported as operator choices. Opening a graph makes a TGraphForm filled from the core's property
 * and channel lists, held through QPointer so that destroyed windows drop out of graphWindows.
 */
#include "monitor/graph/GraphPage.h"

#include "monitor/graph/TGraphForm.h"
#include "monitor/graph/TNewGraphDlg.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/FileRead.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/KeyGrid.h"
#include "platform/widgets/Named.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"
#include "platform/WindowGeometry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

// `projectName_` is a reference to the caller's string and is read again in SpeedButton8Click, so
// that string must outlive the page. Both panels are built before the final call, because its
// applyView writes into their controls.
GraphPage::GraphPage(const QString &projectName, QWidget *parent) : QWidget(parent), projectName_(projectName)
{
    setObjectName(QStringLiteral("TabSheetGraph"));
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(buildGraphList());
    split->addWidget(buildSelectedGraph());
    // Index 1 is the selected-graph panel, so extra width from resizing goes to it rather than to
    // the list.
    split->setStretchFactor(1, 1);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(split);
    // The page opens with the list already read from the chart folder, and with nothing selected.
    Key_OpenGraphListClick();
}

GraphPage::~GraphPage() = default;

TNewGraphDlg &GraphPage::newGraphDialog()
{
    return newGraph_.get([this] { return std::make_unique<TNewGraphDlg>(this); });
}

// The page's graph folder is PathSystem with "/Chart" appended. For example, "C:/sys" gives
// "C:/sys/Chart", the same folder that newGraph builds with QDir from PathSystem.
QString GraphPage::chartFolder() { return PathSystem + QStringLiteral("/Chart"); }

QPushButton *GraphPage::button(const char *name, const QString &caption, const QString &hint,
                               void (GraphPage::*click)())
{
    auto *b = makeNamed<QPushButton>(name, caption);
    b->setToolTip(hint);
    // A click records its button with SetLastAction before the handler runs through the member
    // pointer. The channel-edit buttons in buildSelectedGraph skip that record.
    connect(b, &QPushButton::clicked, this, guarded(b, [this, b, click] {
        SetLastAction(b);
        (this->*click)();
    }));
    return b;
}

QWidget *GraphPage::buildGraphList()
{
    auto *panel = makeNamed<QWidget>("PanelGraphList");
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    SpeedButton8 = button("SpeedButton8", QStringLiteral("Новый"), QStringLiteral("Добавить новый график в список"),
                          &GraphPage::SpeedButton8Click);
    Key_OpenGraphList = button("Key_OpenGraphList", QStringLiteral("Обновить"),
                               QStringLiteral("Обновить список графиков"), &GraphPage::Key_OpenGraphListClick);
    Key_Plot_Crey = button("Key_Plot_Crey", QStringLiteral("Открыть"), QStringLiteral("Открыть график"),
                           &GraphPage::SpBut_GraphCreateClick);
    Key_Plot_Del = button("Key_Plot_Del", QStringLiteral("Удалить"), QStringLiteral("Удалить график из списка"),
                          &GraphPage::Key_Plot_DelClick);
    Key_FormBorder_Single = button("Key_FormBorder_Single", QStringLiteral("окна графиков"),
                                   QStringLiteral("Показать все графики"), &GraphPage::Key_FormBorder_SingleClick);
    ListGraphView = makeNamed<QTreeView>("ListGraphView");
    ListGraphView->setRootIsDecorated(false);
    // The view shows the core's ListModel directly, so rows added or removed by the core appear
    // without applyView writing them.
    ListGraphView->setModel(core_.graphListModel());
    FitColumnsToContents(ListGraphView);
    connect(ListGraphView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded(ListGraphView->selectionModel(), [this](const QModelIndex &now) {
                // Selection changes made by selectRowInView arrive while `syncing_` is set and are
                // dropped here. Without this, they would re-enter the core and could raise the
                // save question again.
                if (!syncing_)
                    ListGraphViewSelectItem(now.row());
            }));
    // A double-click opens the graph in the same way as Key_Plot_Crey.
    connect(ListGraphView, &QTreeView::doubleClicked, this,
            guarded(ListGraphView, [this] { SpBut_GraphCreateClick(); }));
    col->addLayout(KeyGrid({SpeedButton8, Key_OpenGraphList, Key_FormBorder_Single, Key_Plot_Crey, Key_Plot_Del}, 3));
    col->addWidget(ListGraphView, 1);
    return panel;
}

QWidget *GraphPage::buildSelectedGraph()
{
    auto *panel = makeNamed<QWidget>("PanelSelectedGraph");
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    auto *state = new QHBoxLayout;
    // The label starts with the core's state text, and applyView rewrites it when Changed flips.
    Label_GraphList = makeNamed<QLabel>("Label_GraphList", core_.stateText());
    SpBut_SaveListGr = button("SpBut_SaveListGr", QStringLiteral("Сохранить"), QStringLiteral("Сохранить изменения"),
                              &GraphPage::SpBut_SaveListGrClick);
    Edit_NameGrapf = makeNamed<QLineEdit>("Edit_NameGrapf");
    Edit_NameGrapf->setReadOnly(true);
    Edit_PathGrapf = makeNamed<QLineEdit>("Edit_PathGrapf", panel); // hidden, in no layout: the panel owns it
    Edit_PathGrapf->hide();
    state->addWidget(Label_GraphList);
    state->addWidget(Edit_NameGrapf, 1);
    state->addWidget(SpBut_SaveListGr);
    auto *middle = new QHBoxLayout;
    auto *props = new QVBoxLayout;
    props->addWidget(new QLabel(QStringLiteral("Свойства графика:")));
    // The table has two columns, key and value, with no rows until applyView fills it from the
    // view's property list.
    ValueGraphList = makeNamed<QTableWidget>("ValueGraphList", 0, 2);
    ValueGraphList->horizontalHeader()->hide();
    ValueGraphList->verticalHeader()->hide();
    ValueGraphList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FitColumnsToContents(ValueGraphList);
    props->addWidget(ValueGraphList);
    ImageGrph = makeNamed<QLabel>("ImageGrph");
    // The preview has a fixed 320×180 size, and setScaledContents stretches any picture to that
    // size.
    ImageGrph->setFixedSize(320, 180);
    ImageGrph->setScaledContents(true);
    middle->addLayout(props, 1);
    middle->addWidget(ImageGrph);
    ListViewChenGraph = makeNamed<QTreeView>("ListViewChenGraph");
    ListViewChenGraph->setRootIsDecorated(false);
    ListViewChenGraph->setModel(core_.channelListModel());
    FitColumnsToContents(ListViewChenGraph);
    // The channel edits leave no trace of their own: the graph's save says what changed.
    const auto edit = [this](const char *name, const QString &caption, void (GraphPage::*click)()) {
        auto *b = makeNamed<QPushButton>(name, caption);
        // These buttons are wired without SetLastAction, unlike those made by `button`.
        connect(b, &QPushButton::clicked, this, guarded(b, this, click));
        return b;
    };
    SpBut_UpListGr = edit("SpBut_UpListGr", QStringLiteral("Вверх"), &GraphPage::SpBut_UpListGrClick);
    SpBut_DnListGr = edit("SpBut_DnListGr", QStringLiteral("Вниз"), &GraphPage::SpBut_DnListGrClick);
    SpBut_DelGr = edit("SpBut_DelGr", QStringLiteral("Удалить канал"), &GraphPage::SpBut_DelGrClick);
    SpBut_DelAllGr = edit("SpBut_DelAllGr", QStringLiteral("Удалить все"), &GraphPage::SpBut_DelAllGrClick);
    SpBut_AddAllChenGr =
        edit("SpBut_AddAllChenGr", QStringLiteral("Добавить отмеченные"), &GraphPage::SpBut_AddAllChenGrClick);
    SpBut_AddChenGr = edit("SpBut_AddChenGr", QStringLiteral("Добавить канал"), &GraphPage::SpBut_AddChenGrClick);
    col->addLayout(state);
    col->addLayout(middle);
    col->addWidget(ListViewChenGraph, 1);
    col->addLayout(KeyGrid({SpBut_UpListGr, SpBut_DnListGr, SpBut_DelGr, SpBut_DelAllGr, SpBut_AddAllChenGr,
                            SpBut_AddChenGr},
                           3));
    return panel;
}

// Gives -1 when the channel view has no current index. The core's channel edits ignore
// out-of-range rows, so such a click changes nothing.
int GraphPage::selectedChannelRow() const { return ListViewChenGraph->currentIndex().row(); }

std::vector<TGraphForm *> GraphPage::graphWindows() const
{
    std::vector<TGraphForm *> out;
    // Windows whose QPointer has gone null are skipped. The rest keep the order in which they were
    // opened.
    for (const QPointer<TGraphForm> &w : windows_)
        if (w)
            out.push_back(w);
    return out;
}

// The list's selection is written only where it stands elsewhere: a row added or removed moves it with its row.
void GraphPage::selectRowInView(int row)
{
    // With row ≥ 0, the view is already right when its current row matches. With -1, it is right
    // when nothing is selected.
    const bool shown = row >= 0 ? ListGraphView->currentIndex().row() == row
                                : !ListGraphView->selectionModel()->hasSelection();
    if (shown)
        return;
    // The flag stays set across both writes, so the currentRowChanged they cause is not sent back
    // to the core.
    syncing_ = true;
    if (row >= 0)
        ListGraphView->setCurrentIndex(core_.graphListModel()->index(row, 0));
    else
        ListGraphView->clearSelection();
    syncing_ = false;
}

void GraphPage::applyView()
{
    // Notes are drained before the staleness check, so they are emitted even when nothing else
    // changed.
    for (const QString &note : core_.takeNotes())
        emit noted(note);
    const GraphPageView &v = core_.view();
    // `shown_` compares against the view it last remembered. When nothing differs, no control is
    // touched.
    if (!shown_.stale(v))
        return;
    const auto changed = [&](auto part) { return shown_.changed(v, part); };
    if (changed(&GraphPageView::Changed)) {
        setChangedText(Label_GraphList, core_.stateText());
        setChangedShown(SpBut_SaveListGr, v.Changed);
    }
    // These four are called on every pass. The header states that each write happens only where
    // the control differs.
    setChangedText(Edit_NameGrapf, v.Edit_NameGrapf);
    setChangedText(Edit_PathGrapf, v.Edit_PathGrapf);
    setChangedShown(Key_Plot_Crey, v.GraphButtons);
    setChangedShown(Key_Plot_Del, v.GraphButtons);
    if (changed(&GraphPageView::ValueGraphList)) {
        // When the property list differs, the whole table is rebuilt. The row count is set to the
        // property count, then each key/value pair gets new items in order.
        ValueGraphList->setRowCount(v.ValueGraphList.count());
        int r = 0;
        for (const auto &[key, value] : v.ValueGraphList.items()) {
            ValueGraphList->setItem(r, 0, new QTableWidgetItem(key));
            ValueGraphList->setItem(r, 1, new QTableWidgetItem(value));
            ++r;
        }
    }
    if (changed(&GraphPageView::Preview)) {
        QImage picture; // "Plot.jpg" as the other files are read: a pipe or a device of its name is not waited on
        // An empty Preview leaves the image null, so the pixmap is null and ImageGrph is hidden.
        if (!v.Preview.isEmpty())
            ReadPictureFile(v.Preview, picture);
        const QPixmap preview = QPixmap::fromImage(picture);
        ImageGrph->setPixmap(preview);
        setChangedShown(ImageGrph, !preview.isNull());
    }
    // The selection is synced last, after the other controls, and only where it differs from the
    // view's Selected.
    selectRowInView(v.Selected);
    // After this, only later core changes make the view stale again.
    shown_.remember(v);
}

// readGraphList sets Selected to -1, so applyView clears the list view's selection.
void GraphPage::Key_OpenGraphListClick()
{
    core_.readGraphList(chartFolder());
    applyView();
}

void GraphPage::ListGraphViewSelectItem(int row)
{
    // `now` is only used when the operator answers Yes to saving the previous graph, in which case
    // it becomes that graph's change time.
    core_.selectGraph(row, Clock::instance().now());
    // The operator moved the list's selection, and the graph's picture may have been saved anew since it was shown:
    // the whole view is written, which also puts the selection back on a graph that a cancel keeps.
    shown_.forget();
    applyView();
}

void GraphPage::SpBut_SaveListGrClick()
{
    core_.saveGraph(Clock::instance().now());
    applyView();
}

void GraphPage::Key_Plot_DelClick()
{
    core_.deleteGraph(chartFolder());
    applyView();
}

void GraphPage::SpBut_UpListGrClick()
{
    // A row of -1, or the first row, is ignored by the core.
    core_.moveChannelUp(selectedChannelRow());
    applyView();
}

void GraphPage::SpBut_DnListGrClick()
{
    core_.moveChannelDown(selectedChannelRow());
    applyView();
}

void GraphPage::SpBut_DelGrClick()
{
    core_.deleteChannel(selectedChannelRow());
    applyView();
}

void GraphPage::SpBut_DelAllGrClick()
{
    core_.deleteAllChannels();
    applyView();
}

void GraphPage::SpBut_AddAllChenGrClick()
{
    // Without an attached user list nothing is added, but applyView still runs and forwards any
    // notes.
    if (userList_)
        core_.addCheckedChannels(*userList_);
    applyView();
}

void GraphPage::SpBut_AddChenGrClick()
{
    if (userList_)
        core_.addChannel(*userList_, userList_->focused());
    applyView();
}

void GraphPage::SpeedButton8Click()
{
    TNewGraphDlg &d = newGraphDialog();
    // The project name with "_" is offered only while the field is empty. For example, project
    // "Plant" gives "Plant_". Because the dialog is kept, a later opening shows the previously
    // typed name instead.
    if (d.NameEdit->text().isEmpty() && !projectName_.isEmpty())
        d.NameEdit->setText(projectName_ + QLatin1Char('_'));
    // A cancelled dialog leaves the core untouched.
    if (RunModal(d) != QDialog::Accepted)
        return;
    // The core receives PathSystem and appends "Chart" itself. The dialog's choice becomes a Fill,
    // where 0, 1 and 2 mean Checked, All and None. A null `userList_` leaves the new graph without
    // channels.
    core_.newGraph(PathSystem, d.NameEdit->text(), GraphPageCore::Fill(d.channelChoice()), userList_,
                   Clock::instance().now());
    applyView();
}

void GraphPage::SpBut_GraphCreateClick()
{
    const QString name = core_.view().Edit_NameGrapf;
    if (name.isEmpty())
        return;
    // Any visible top-level window titled with the graph's name counts as already open, not only
    // the windows in `windows_`.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == name) {
            Prompts::instance().info(QStringLiteral("Окно графика: \"") + name + QStringLiteral("\" уже открыто."));
            return;
        }
    if (core_.view().ValueGraphList.isEmpty() || core_.ListViewChenGraph().count() == 0)
        return; // a window without properties or channels would show nothing: none is made
    // The window has no parent, so it is a separate top-level window. The page tracks it only
    // through the QPointer in `windows_`.
    auto *w = new TGraphForm;
    windows_.push_back(w);
    // `axisEditor_` may be null, and then the window uses its own axis dialog.
    w->attachAxisEditor(axisEditor_);
    w->setWindowTitle(name);
    w->Edit_NameGrapf->setText(name);
    w->setProps(core_.view().ValueGraphList);
    // The page's rows carry no ticks (nor does the list's file): the window starts with every channel shown.
    for (ListRow row : core_.ListViewChenGraph().items()) {
        row.Checked = true;
        w->channels().add(row);
    }
    w->CreateGraph();
    BringToFront(w);
    w->SpBut_PlotSave->show();
    w->SpBut_PlotSaveARC->hide();
    w->WinSet();
}

void GraphPage::Key_FormBorder_SingleClick()
{
    // Each live window is restored and raised in opening order, so the most recently opened one
    // ends up on top.
    for (TGraphForm *w : graphWindows()) {
        w->showNormal();
        w->raise();
    }
}

void GraphPage::attachNewGraphDialog(TNewGraphDlg *d) { newGraph_.hand(d); }

// The editor is stored for windows opened later and handed to every window still open.
void GraphPage::attachAxisEditor(AxisEditor *editor)
{
    axisEditor_ = editor;
    for (TGraphForm *w : graphWindows())
        w->attachAxisEditor(editor);
}

} // namespace scada
