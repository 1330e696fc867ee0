/*
 * Builds the structure page as a horizontal splitter of two sides: the station tree over its
 * property grid, and the project tree, with its rows of options, over the selected channel's panel
 * and property grid. The page keeps no data of its own beyond two item models and a record of the
 * last view shown. The core owns the trees and texts, and the page mirrors them whenever the core
 * or the project signals a change. Operator input goes the other way: each control calls a core
 * setter, and the core's next view comes back through apply.
 */
#include "monitor/view/StructurePage.h"

#include "monitor/project/ProjectGlobals.h"
#include "monitor/project/ViewTegCore.h"
#include "monitor/view/MonitorIcons.h"
#include "monitor/view/TreeMirror.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/Named.h"
#include "tags/ListEvents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

namespace {

// A read-only grid with one row per label, the label in column 0 and an empty item in column 1, so
// every row already has the item that setColumn later fills and setColumn never meets a missing
// one.
QTableWidget *propertyGrid(const char *name, const QStringList &labels)
{
    auto *g = makeNamed<QTableWidget>(name, static_cast<int>(labels.size()), 2);
    g->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < labels.size(); ++r) {
        g->setItem(r, 0, new QTableWidgetItem(labels[r]));
        g->setItem(r, 1, new QTableWidgetItem);
        g->setRowHeight(r, 20);
    }
    FitColumnsToContents(g);
    return g;
}

// Writes values into column 1 row by row and stops at whichever runs out first: a 5-row grid given
// 3 values keeps rows 3 and 4 as they were, and values beyond the row count are dropped.
void setColumn(QTableWidget *g, const QStringList &values)
{
    for (int r = 0; r < g->rowCount() && r < values.size(); ++r)
        setChangedText(g->item(r, 1), values[r]);
}

QTreeView *treeView(const char *name, QStandardItemModel *model)
{
    auto *t = makeNamed<QTreeView>(name);
    t->setModel(model);
    t->setHeaderHidden(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setUniformRowHeights(true);
    FitColumnsToContents(t);
    return t;
}

} // namespace

StructurePage::StructurePage(ViewTegCore &core, QWidget *parent) : QWidget(parent), core_(core)
{
    setObjectName(QStringLiteral("TabSheetStruct"));
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(buildNetSide());
    split->addWidget(buildProjectSide());
    // The project side as wide as its rows of keys need, the station side the rest: at the window's stored width
    // as wide as its property grid's keys and values (a station's caption) need, and back to that width whenever
    // the window returns to it.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // Starting widths in pixels: 440 for the station side (index 0) and 390 for the project side
    // (index 1).
    split->setSizes({440, 390});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    // The red banner sits above the splitter, and apply shows or hides it from the view's
    // Label_MessPro2 flag.
    Label_MessPro2 = makeNamed<QLabel>("Label_MessPro2", QStringLiteral("Структура не загружена !"));
    Label_MessPro2->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    root->addWidget(Label_MessPro2);
    root->addWidget(split, 1);
    // bind connects to the tree views' selection models, which exist only once treeView has set
    // their models, so it must follow both builders. The three calls after it fill the page once,
    // without waiting for a signal from the core.
    bind();
    mirrorNet();
    mirrorProject();
    showTexts();
}

QWidget *StructurePage::buildNetSide()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    TreeViewNet = treeView("TreeViewNet", &netModel_);
    ValueListNet = propertyGrid("ValueListNet", ViewTegCore::ValueListNetLabels());
    Edit_nProject = makeNamed<QLineEdit>("Edit_nProject");
    Edit_nProject->setReadOnly(true);
    Edit_nProject->setToolTip(QStringLiteral("Файл проекта"));
    ComboBoxGrid = makeNamed<QComboBox>("ComboBoxGrid");
    ComboBoxGrid->hide(); // nothing on the page uses it
    // The pair's bar goes between the tree and the grid, so the keys that enlarge or hide
    // ValueListNet sit just above it.
    NetPair = MakePanePair("SpBut_DopNet", "SpBut_DopNetClick", "SpBut_NoDopNet", "SpBut_NoDopNetClick", ValueListNet,
                           QStringLiteral("Свойства станции"));
    v->addWidget(TreeViewNet, 1);
    v->addWidget(NetPair.bar);
    // Stretch factors 1 and 2 give the tree one third and the station's property grid two thirds
    // of the spare height.
    v->addWidget(ValueListNet, 2);
    v->addWidget(Edit_nProject);
    v->addWidget(ComboBoxGrid);
    return w;
}

QWidget *StructurePage::buildProjectSide()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    OpenProjectExe = makeNamed<QPushButton>("OpenProjectExe", QStringLiteral("Открыть структуру "));
    OpenProjectExe->setToolTip(QStringLiteral("Открыть список каналов"));
    ChekTypeIcons = makeNamed<QComboBox>("ChekTypeIcons");
    ChekTypeIcons->addItems({QStringLiteral("Как в проекте"), QStringLiteral("В соответствии с назначением канала")});
    ChekFullName = makeNamed<QComboBox>("ChekFullName");
    ChekFullName->addItems({QStringLiteral("Как в проекте (с учетом видимости)"), QStringLiteral("Полное название канала")});
    ChekPointName = makeNamed<QCheckBox>("ChekPointName", QStringLiteral("Пропускать коментарий после ' ; '"));
    SpinLevelTree = makeNamed<QSpinBox>("SpinLevelTree");
    // The range comes from the core's own limits, so the spin box cannot send setTreeLevel a level
    // outside them.
    SpinLevelTree->setRange(ViewTegCore::kMinLevel, ViewTegCore::kMaxLevel);
    // Three rows: side by side, the long captions of the icon and name options would not leave the station side
    // the room its property grid needs.
    bar->addWidget(OpenProjectExe);
    bar->addWidget(ChekPointName);
    bar->addStretch();
    auto *icons = new QHBoxLayout;
    icons->addWidget(ChekTypeIcons);
    icons->addWidget(SpinLevelTree);
    icons->addStretch();
    auto *names = new QHBoxLayout;
    names->addWidget(ChekFullName);
    names->addStretch();
    auto *nameBar = new QHBoxLayout;
    LevelTreeUp = makeNamed<QPushButton>("LevelTreeUp", QStringLiteral("<"));
    LevelTreeDn = makeNamed<QPushButton>("LevelTreeDn", QStringLiteral(">"));
    LevelTreeUp->setFixedWidth(28);
    LevelTreeDn->setFixedWidth(28);
    LabFullNode = makeNamed<QLabel>("LabFullNode");
    LabFullNode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long name wraps rather than widening the project side over the station's properties.
    LabFullNode->setWordWrap(true);
    nameBar->addWidget(LevelTreeUp);
    nameBar->addWidget(LabFullNode, 1);
    nameBar->addWidget(LevelTreeDn);
    TreeViewProject = treeView("TreeViewProject", &projectModel_);
    TreeViewProject->setIconSize(QSize(20, 20));
    TreeViewProject->setDragEnabled(true);
    ValueListChenal = propertyGrid("ValueListChenal", ViewTegCore::ValueListChenalLabels());
    // The channel's picture, value and address above its properties, so that the property grid has the side's
    // whole width for its values.
    auto *lower = new QVBoxLayout;
    lower->addWidget(buildChannelPanel());
    lower->addWidget(ValueListChenal, 1);
    v->addLayout(bar);
    v->addLayout(icons);
    v->addLayout(names);
    v->addLayout(nameBar);
    TreePair = MakePanePair("SpBut_DopTree", "SpBut_DopTreeClick", "SpBut_NoDopTree", "SpBut_NoDopTreeClick",
                            ValueListChenal, QStringLiteral("Свойства канала"));
    // Stretch 3 for the project tree against 2 for the channel panel and grid below it.
    v->addWidget(TreeViewProject, 3);
    v->addWidget(TreePair.bar);
    v->addLayout(lower, 2);
    return w;
}

QWidget *StructurePage::buildChannelPanel()
{
    auto *panel = makeNamed<QWidget>("PanelChen");
    auto *v = new QVBoxLayout(panel);
    ImageChen = makeNamed<QLabel>("ImageChen");
    ImageChen->setFixedSize(36, 36);
    ImageChen->setStyleSheet(QStringLiteral("background: white"));
    ImageChen->setAlignment(Qt::AlignCenter);
    Label_CaptionCh = makeNamed<QLabel>("Label_CaptionCh");
    Label_CaptionCh->setWordWrap(true);
    Edit_DatCh = makeNamed<QLineEdit>("Edit_DatCh");
    Edit_AddrCh = makeNamed<QLineEdit>("Edit_AddrCh");
    Edit_DatCh->setReadOnly(true);
    Edit_AddrCh->setReadOnly(true);
    // The live value is drawn bold and 4 points larger than the line edit's default font.
    QFont big = Edit_DatCh->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Edit_DatCh->setFont(big);
    v->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(ImageChen);
    top->addWidget(Label_CaptionCh, 1);
    auto *fields = new QHBoxLayout;
    fields->addWidget(Edit_DatCh, 1);
    fields->addWidget(Edit_AddrCh, 1);
    v->addLayout(top);
    v->addLayout(fields);
    return panel;
}

// The node number is read from the item's kNodeIndexRole data. An invalid index, as when there is
// no current item, gives -1, and that -1 is passed on to the core unchanged.
int StructurePage::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? index.data(kNodeIndexRole).toInt() : -1;
}

void StructurePage::bind()
{
    ViewTegCore &c = core_;
    const ProjectModel &project = c.project();
    // netTreeChanged rebuilds the whole station mirror, while stationIconsChanged only repaints
    // its icons. Both textsChanged and synTicked end in showTexts, whose apply returns early when
    // the view has not changed.
    connect(&c, &ViewTegCore::netTreeChanged, this, guarded(&c, this, &StructurePage::mirrorNet));
    connect(&c, &ViewTegCore::stationIconsChanged, this, guarded(&c, this, &StructurePage::refreshStationIcons));
    connect(&project, &ProjectModel::treeRebuilt, this, guarded(&project, this, &StructurePage::mirrorProject));
    connect(&c, &ViewTegCore::textsChanged, this, guarded(&c, this, &StructurePage::showTexts));
    connect(&c, &ViewTegCore::scrollTo, this, guarded(&c, this, &StructurePage::scrollToNode));
    connect(&c, &ViewTegCore::synTicked, this, guarded(&c, this, &StructurePage::showTexts));
    connect(TreeViewNet->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded(TreeViewNet->selectionModel(),
                    [this](const QModelIndex &cur) { core_.selectStationNode(nodeAt(cur)); }));
    connect(TreeViewNet, &QTreeView::doubleClicked, this, guarded(TreeViewNet, [this](const QModelIndex &i) {
        // The tree is recorded as the last action for the diagnostics before the core opens the
        // station, so a failure inside openStation is reported against it.
        SetLastAction(TreeViewNet);
        core_.openStation(nodeAt(i));
    }));
    connect(TreeViewProject->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded(TreeViewProject->selectionModel(),
                    [this](const QModelIndex &cur) { core_.selectProjectNode(nodeAt(cur)); }));
    connect(OpenProjectExe, &QPushButton::clicked, this, guarded(OpenProjectExe, [this] {
        SetLastAction(OpenProjectExe);
        core_.openProjectFile();
    }));
    // The level the operator spun may be stepped back by the core: the page then shows the level it took.
    connect(SpinLevelTree, &QSpinBox::valueChanged, this, guarded(SpinLevelTree, [this](int v) {
        // A value equal to the view's level is the echo of apply's setChangedValue, or the
        // operator returning to the level already shown, so it is not sent back to the core.
        if (v == core_.view().SpinLevelTree)
            return;
        // Clearing the remembered view makes the next apply redraw everything. Example: the view
        // holds level 3, the operator spins to 4 and the core keeps 3. The new view then equals
        // the remembered one, and without the clear apply would return early and the spin box
        // would stay at 4.
        shown_.forget();
        core_.setTreeLevel(v);
    }));
    // These act on press rather than on click.
    connect(LevelTreeUp, &QPushButton::pressed, this, guarded(LevelTreeUp, [this] { core_.treeLevelUp(); }));
    connect(LevelTreeDn, &QPushButton::pressed, this, guarded(LevelTreeDn, [this] { core_.treeLevelDown(); }));
    connect(ChekTypeIcons, &QComboBox::currentIndexChanged, this,
            guarded(ChekTypeIcons, [this](int i) { core_.setTypeIcons(i); }));
    connect(ChekFullName, &QComboBox::currentIndexChanged, this,
            guarded(ChekFullName, [this](int i) { core_.setFullName(i); }));
    connect(ChekPointName, &QCheckBox::toggled, this,
            guarded(ChekPointName, [this](bool on) { core_.setPointNameCut(on); }));
}

// Rebuilds the station model from the core's node list and expands every level. The combo is
// refilled from the net tree's list and set to its first entry, or to no entry (-1) when the list
// is empty.
void StructurePage::mirrorNet()
{
    const NetTree &net = core_.net();
    MirrorTree(netModel_, net.nodes, &StationTreeIcon);
    TreeViewNet->expandAll();
    ComboBoxGrid->clear();
    ComboBoxGrid->addItems(net.ComboBoxGrid);
    ComboBoxGrid->setCurrentIndex(net.ComboBoxGrid.isEmpty() ? -1 : 0);
}

// Only the first top-level item is expanded, so deeper levels start collapsed after each rebuild.
// An empty project has no item 0, and nothing is expanded.
void StructurePage::mirrorProject()
{
    MirrorTree(projectModel_, core_.project().nodes(), &ProjectTreeIcon);
    if (QStandardItem *root = projectModel_.item(0))
        TreeViewProject->expand(root->index());
}

// Only the icons are redone from the node list; no new mirror is built.
void StructurePage::refreshStationIcons() { RefreshTreeIcons(netModel_, core_.net().nodes, &StationTreeIcon); }

// A node with no mirrored item is ignored. A found one is scrolled into view but not selected.
void StructurePage::scrollToNode(int node)
{
    if (QStandardItem *item = MirroredItem(projectModel_, node))
        TreeViewProject->scrollTo(item->index());
}

void StructurePage::showTexts() { apply(core_.view()); }

// Returns at once when the view equals the one last remembered. Otherwise it writes every control
// and remembers v only at the end, after all of them are written.
void StructurePage::apply(const ViewTegCore::View &v)
{
    if (!shown_.stale(v))
        return;
    setChangedText(LabFullNode, v.LabFullNode);
    setChangedText(Label_CaptionCh, v.Label_CaptionCh);
    setChangedText(Edit_DatCh, v.Edit_DatCh);
    setChangedText(Edit_AddrCh, v.Edit_AddrCh);
    setChangedText(Edit_nProject, v.Edit_nProject);
    setColumn(ValueListNet, v.ValueListNet);
    setColumn(ValueListChenal, v.ValueListChenal);
    // The channel picture is rebuilt only when its icon number differs from the remembered view.
    if (shown_.changed(v, &ViewTegCore::View::ImageChen))
        ImageChen->setPixmap(ProjectIcon32(v.ImageChen));
    Label_MessPro2->setVisible(v.Label_MessPro2);
    setChangedIndex(ChekTypeIcons, v.ChekTypeIcons);
    setChangedIndex(ChekFullName, v.ChekFullName);
    // setChecked emits toggled only when the state really changes, so an unchanged flag sends
    // nothing back to setPointNameCut.
    ChekPointName->setChecked(v.ChekPointName);
    // Any valueChanged this causes carries the view's own level, which the check in the spin box's
    // handler stops from reaching the core.
    setChangedValue(SpinLevelTree, v.SpinLevelTree);
    shown_.remember(v);
}

} // namespace scada
