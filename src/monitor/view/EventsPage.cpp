/*
 * Builds the events page from two journals: the PLC event journal (EventJournal) above and the
 * operator-action journal (OperJournal) below, split vertically. Each journal's model reaches its
 * tree view through a proxy that numbers rows by position, and the event proxy also colours rows
 * by their kind. The page drives the journals from the core's synTicked, dumpTicked,
 * stationSelected and stationLoaded signals and from its own two timers. The event timer starts
 * and stops on the journal's timerSwitched signal, and the disk timer starts once the operator
 * journal is loaded. Button handlers record the last action and then call journal or core methods,
 * and showProgress copies the event journal's gauge state to the progress bar.
 */
#include "monitor/view/EventsPage.h"

#include "monitor/archive/ArcEvents.h"
#include "monitor/journal/JournalExport.h"
#include "monitor/project/ViewTegCore.h"
#include "monitor/view/ListViews.h"
#include "monitor/view/TFormOperList.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Prompts.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

namespace {

// Journals select whole rows and sort by a header click.
QTreeView *treeList(const char *name, QAbstractItemModel *model)
{
    // Header clicks are made clickable but are not tied to view sorting here; bind sends each
    // clicked column to the journal's sortByColumn.
    QTreeView *v = MakeListView(name, model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->header()->setSectionsClickable(true);
    return v;
}

} // namespace

QVariant PositionListProxy::data(const QModelIndex &index, int role) const
{
    // The number is the row's current position from 0, so it follows sorting instead of being
    // stored with the row.
    if (role == Qt::DisplayRole && index.column() == 0)
        return QString::number(index.row());
    return IconListProxy::data(index, role);
}

QVariant EventListProxy::data(const QModelIndex &index, int role) const
{
    // Every role but the background, including column 0's number, comes from PositionListProxy.
    if (role != Qt::BackgroundRole)
        return PositionListProxy::data(index, role);
    // The row's kind is column 0's image index, taken from IconListProxy because PositionListProxy
    // changes only the display role.
    const QColor c = ArcEventRowColor(IconListProxy::data(index.siblingAtColumn(0), ListModel::ImageIndexRole).toInt());
    // A kind with no colour returns an empty value, so the view's default background stays.
    return c.isValid() ? QVariant(c) : QVariant();
}

// events_ is built from the core and journal_ from the core's operator-list file, both before the
// views that show them.
EventsPage::EventsPage(ViewTegCore &core, QWidget *parent)
    : QWidget(parent), core_(core), events_(core), journal_(core.operListFile())
{
    setObjectName(QStringLiteral("TabSheetEvents"));
    // Source models are set before buildEvents and buildJournal, which hand these proxies to their
    // tree views.
    eventsView_.setSourceModel(events_.ListViewEventsModel());
    journalView_.setSourceModel(journal_.ListViewOperatorModel());
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(buildEvents());
    split->addWidget(buildJournal());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(split, 1);
    // Intervals only: Timer_Events starts on timerSwitched(true), and TimerDisk starts in
    // loadJournal or startDiskTimer.
    Timer_Events.setInterval(EventJournal::kTickMs);
    TimerDisk.setInterval(OperJournal::kDiskTickMs);
    bind();
    // Gives the gauge its first state from the event journal.
    showProgress();
}

EventsPage::~EventsPage() = default;

// The factory makes a TFormOperList; attachViewer instead hands viewer_ a window made elsewhere.
TFormOperList &EventsPage::viewer()
{
    return viewer_.get([] { return std::make_unique<TFormOperList>(); });
}

QPushButton *EventsPage::button(const char *name, const QString &caption, void (EventsPage::*click)())
{
    auto *b = makeNamed<QPushButton>(name, caption);
    // The member-function pointer is called on this page after the button is recorded as the last
    // action.
    connect(b, &QPushButton::clicked, this, guarded(b, [this, b, click] {
        SetLastAction(b);
        (this->*click)();
    }));
    return b;
}

QWidget *EventsPage::buildEvents()
{
    auto *panel = new QWidget;
    Key_NewListEv = button("Key_NewListEv", QStringLiteral("Обновить "), &EventsPage::Key_NewListEvClick);
    Key_NewListEv->setToolTip(QStringLiteral("Обновить текущие данные в списке"));
    SpeedButton4 = makeNamed<QPushButton>("SpeedButton4", QStringLiteral("Из архива"));
    // The archive viewer lives outside the page, so this button only emits archiveAsked.
    connect(SpeedButton4, &QPushButton::clicked, this, guarded(SpeedButton4, [this] {
        SetLastAction(SpeedButton4);
        emit archiveAsked();
    }));
    ButExportList = button("ButExportList", QStringLiteral("Экспорт"), &EventsPage::ButExportListClick);
    Progress_Events = makeNamed<QProgressBar>("Progress_Events");
    Check_NewListEv = makeNamed<QCheckBox>("Check_NewListEv", QStringLiteral("Автообновление"));
    LabNamePLC = makeNamed<QLabel>("LabNamePLC");
    ListViewEvents = treeList("ListViewEvents", &eventsView_);
    ListViewEvents->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupEvents = new QMenu(this);
    QAction *n20 = PopupEvents->addAction(QStringLiteral("Найти в структуре"));
    n20->setObjectName(QStringLiteral("N20"));
    // "Найти в структуре" runs the same handler as a double click on an event row.
    connect(n20, &QAction::triggered, this, guarded(n20, this, &EventsPage::ListViewEventsDblClick));
    auto *keys = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{Key_NewListEv, Check_NewListEv, SpeedButton4, ButExportList})
        keys->addWidget(w);
    keys->addWidget(LabNamePLC, 1);
    keys->addWidget(Progress_Events);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(keys);
    v->addWidget(ListViewEvents, 1);
    return panel;
}

QWidget *EventsPage::buildJournal()
{
    auto *panel = new QWidget;
    ButExportOperList = button("ButExportOperList", QStringLiteral("Экспорт"), &EventsPage::ButExportOperListClick);
    ButOpenOperList = button("ButOpenOperList", QStringLiteral("Открыть"), &EventsPage::ButOpenOperListClick);
    ButOpenOperList->setToolTip(QStringLiteral("Открыть список Оператора в отдельном окне"));
    Open = button("Open", QStringLiteral("Load"), &EventsPage::OpenClick);
    Button3 = button("Button3", QStringLiteral("Save"), &EventsPage::Button3Click);
    Button4 = button("Button4", QStringLiteral("ADDtoList"), &EventsPage::Button4Click);
    Button5 = button("Button5", QStringLiteral("Clr"), &EventsPage::Button5Click);
    ListViewOperator = treeList("ListViewOperator", &journalView_);
    auto *keys = new QHBoxLayout;
    keys->addWidget(new QLabel(QStringLiteral("Действия оператора")), 1);
    // The test buttons stay in the layout but hidden; they remain reachable by their object names.
    for (QPushButton *b : {Open, Button3, Button4, Button5}) {
        b->hide();
        keys->addWidget(b);
    }
    keys->addWidget(ButOpenOperList);
    keys->addWidget(ButExportOperList);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(keys);
    v->addWidget(ListViewOperator, 1);
    return panel;
}

void EventsPage::bind()
{
    connect(&Timer_Events, &QTimer::timeout, this, guarded(&Timer_Events, [this] { events_.tickEvents(); }));
    connect(&TimerDisk, &QTimer::timeout, this, guarded(&TimerDisk, [this] { journal_.tickDisk(); }));
    // The journal decides when its timer runs; the page only starts or stops Timer_Events on its
    // signal.
    connect(&events_, &EventJournal::timerSwitched, this, guarded(&events_, [this](bool on) {
        if (on)
            Timer_Events.start();
        else
            Timer_Events.stop();
    }));
    connect(&events_, &EventJournal::progressChanged, this, guarded(&events_, this, &EventsPage::showProgress));
    // Faults from both journals are forwarded signal-to-signal to the core's faultRaised.
    connect(&events_, &EventJournal::faultRaised, &core_, &ViewTegCore::faultRaised);
    connect(&journal_, &OperJournal::faultRaised, &core_, &ViewTegCore::faultRaised);
    connect(&core_, &ViewTegCore::synTicked, this, guarded(&core_, [this] { journal_.tickSyn(); }));
    connect(&core_, &ViewTegCore::dumpTicked, this, guarded(&core_, [this] { events_.watchArea(); }));
    // Selecting another station empties the event list; the list refills only when stationLoaded
    // arrives.
    connect(&core_, &ViewTegCore::stationSelected, this, guarded(&core_, [this] { events_.clear(); }));
    connect(&core_, &ViewTegCore::stationLoaded, this, guarded(&core_, [this] { events_.refresh(); }));
    connect(&core_, &ViewTegCore::textsChanged, this, guarded(&core_, this, &EventsPage::showTexts));
    // Toggling the check box goes to the core, and showTexts later writes the core's value back to
    // the box.
    connect(Check_NewListEv, &QCheckBox::toggled, this,
            guarded(Check_NewListEv, [this](bool on) { core_.setEventsAutoRefresh(on); }));
    QItemSelectionModel *eventRows = ListViewEvents->selectionModel();
    connect(eventRows, &QItemSelectionModel::currentChanged, this,
            guarded(eventRows, [this](const QModelIndex &cur) { events_.selectRow(cur.row()); }));
    connect(ListViewEvents, &QTreeView::doubleClicked, this,
            guarded(ListViewEvents, this, &EventsPage::ListViewEventsDblClick));
    connect(ListViewEvents, &QWidget::customContextMenuRequested, this,
            guarded(ListViewEvents,
                    [this](const QPoint &p) { PopupEvents->popup(ListViewEvents->viewport()->mapToGlobal(p)); }));
    // Clicking a header sorts the journal's own rows; the first column then renumbers because it
    // shows positions.
    connect(ListViewEvents->header(), &QHeaderView::sectionClicked, this,
            guarded(ListViewEvents->header(), [this](int c) { events_.sortByColumn(c); }));
    QHeaderView *journalHeader = ListViewOperator->header();
    connect(journalHeader, &QHeaderView::sectionClicked, this,
            guarded(journalHeader, [this](int c) { journal_.sortByColumn(c); }));
    // Double-clicking any operator row opens the whole journal in the viewer, not just that row.
    connect(ListViewOperator, &QTreeView::doubleClicked, this,
            guarded(ListViewOperator, this, &EventsPage::ButOpenOperListClick));
}

void EventsPage::showProgress()
{
    const EventJournalView &v = events_.view();
    // Returns early when nothing in the View has changed since the last showing.
    if (!progressShown_.stale(v))
        return;
    auto changed = [&](auto part) { return progressShown_.changed(v, part); };
    using V = EventJournalView;
    if (changed(&V::Progress_Events))
        Progress_Events->setVisible(v.Progress_Events);
    // A maximum of 0 is raised to 1; otherwise QProgressBar with a 0..0 range turns into a busy
    // indicator.
    if (changed(&V::ProgressMax))
        Progress_Events->setMaximum(std::max(v.ProgressMax, 1));
    // The value is written again when the maximum changes, because a range change can reset a
    // value that falls outside the new range.
    if (changed(&V::ProgressPosition) || changed(&V::ProgressMax))
        Progress_Events->setValue(v.ProgressPosition);
    // Stored last, so the next call compares against what was just shown.
    progressShown_.remember(v);
}

// No stale check here; each helper writes its widget only when the value differs.
void EventsPage::showTexts()
{
    const ViewTegCore::View &v = core_.view();
    setChangedText(LabNamePLC, v.LabNamePLC);
    setChangedChecked(Check_NewListEv, v.Check_NewListEv);
}

void EventsPage::log(const QString &line) { core_.log(line); }

// The load comes before the disk timer starts.
void EventsPage::loadJournal()
{
    SetCurrent("ViewTeg", "LoadOperList");
    journal_.load();
    startDiskTimer();
}

void EventsPage::Key_NewListEvClick() { events_.refresh(); }

void EventsPage::ListViewEventsDblClick()
{
    SetCurrent("ViewTeg", "ListViewEventsDblClick");
    const int node = events_.nodeToShow();
    // A negative node means the selected event has no project node, so neither the core nor the
    // page is told.
    if (node < 0)
        return;
    // The core selects the node before nodeShown asks for the structure page, so the page opens on
    // that node.
    core_.selectProjectNode(node);
    emit nodeShown(node);
}

void EventsPage::ButOpenOperListClick()
{
    SetCurrent("ViewTeg", "ButOpenOperListClick");
    core_.nameJournalStation();
    // The station name the core just set reaches LabNamePLC before the viewer opens.
    showTexts();
    viewer().showCopy(journal_.numberedRows(), core_.projectName(), core_.stationName());
}

// Called with the file name already chosen, so tests can call it without the dialog.
void EventsPage::exportEvents(const QString &fileName)
{
    SetCurrent("ViewTeg", "ButExportListClick");
    // An empty list or an empty file name returns without logging or writing.
    if (events_.ListViewEvents().isEmpty() || fileName.isEmpty())
        return;
    log(QStringLiteral("Экспорт текущего списка событий: ") + fileName);
    // A failed write is reported to the user, not thrown.
    if (!ExportJournal(events_.ListViewEvents(), fileName, 4, core_.projectName(), true))
        Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл не записан: ") + fileName);
}

// Same checks as exportEvents, on the operator journal.
void EventsPage::exportOperList(const QString &fileName)
{
    SetCurrent("ViewTeg", "ButExportOperListClick");
    if (journal_.ListViewOperator().isEmpty() || fileName.isEmpty())
        return;
    log(QStringLiteral("Экспорт списка действий оператора: ") + fileName);
    // The CSV entry and "Все файлы" write the text lines, as the entries say.
    ListModel shown;
    // The copy holds the journal's columns and numbered rows, so the file gets the same row
    // numbers the view shows.
    shown.setColumns(OperJournal::Columns());
    shown.setRows(journal_.numberedRows());
    if (!ExportJournal(shown, fileName, 5, core_.projectName(), false))
        Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл не записан: ") + fileName);
}

void EventsPage::ButExportListClick()
{
    // The file dialog opens only when there are rows to export; exportEvents repeats the check for
    // direct calls.
    if (!events_.ListViewEvents().isEmpty())
        exportEvents(AskExportFile(QStringLiteral(" Файл экспорта списка событий "), QStringLiteral("ListEvents_")));
}

void EventsPage::ButExportOperListClick()
{
    if (!journal_.ListViewOperator().isEmpty())
        exportOperList(AskExportFile(QStringLiteral(" Файл экспорта "), QStringLiteral("OpList_")));
}

void EventsPage::OpenClick() { journal_.load(); }

void EventsPage::Button3Click() { journal_.save(); }

// Adds a fixed test entry through AddListAction; its button is hidden.
void EventsPage::Button4Click()
{
    AddListAction(0, QStringLiteral("Test"), QStringLiteral("Тестовая запись"), QStringLiteral("Val"));
}

void EventsPage::Button5Click() { journal_.clear(); }

// Lets viewer() return a window made by its caller instead of one made by the factory.
void EventsPage::attachViewer(TFormOperList *w) { viewer_.hand(w); }

} // namespace scada
