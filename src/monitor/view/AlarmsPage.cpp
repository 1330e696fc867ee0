/*
 * Builds the monitor's page "Аварии" and ties its widgets to the page's AlarmTable and to the
 * shared ViewTegCore. Three core signals drive the table: stationSelected empties it,
 * projectLoaded rebuilds it from the loaded project's nodes (ADDListAllarms), and dumpTicked runs
 * its tick with the clock's time and the core's mail switch. After each of these, showState copies
 * only the changed parts of the table's view into the labels and reset button. The two lists see
 * the table's models through the proxies alarmsView_ and allView_, and the log pane Memo_Log has
 * its own pop-up menu whose "clear" empties the pane and the core's log together.
 */
#include "monitor/view/AlarmsPage.h"

#include "monitor/journal/JournalExport.h"
#include "monitor/project/MonitorText.h"
#include "monitor/project/ViewTegCore.h"
#include "monitor/view/ListViews.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/ExceptionLine.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

namespace {

// Every list on the page gets 32x32 icons here; ListAllarmsAll sets its own 16x16 icons right
// after it is made.
QTreeView *listView(const char *name, QAbstractItemModel *model, int wrapping = -1)
{
    QTreeView *v = MakeListView(name, model, wrapping);
    v->setIconSize(QSize(32, 32));
    return v;
}

} // namespace

AlarmsPage::AlarmsPage(ViewTegCore &core, QWidget *parent) : QWidget(parent), core_(core)
{
    setObjectName(QStringLiteral("TabSheetErr"));
    // The proxies get their sources before buildLists hands them to the views, so each view's
    // first model is already backed by the table.
    alarmsView_.setSourceModel(table_.ListViewAllarmsModel());
    allView_.setSourceModel(table_.ListAllarmsAllModel());
    // Memo_Log must exist before buildLogMenu, which makes it the menu's parent and connects the
    // menu's actions to it.
    Memo_Log = makeNamed<QPlainTextEdit>("Memo_Log");
    Memo_Log->setReadOnly(true);
    buildLogMenu();
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(buildLists());
    split->addWidget(Memo_Log);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(buildControls());
    root->addWidget(split, 1);

    // The emptied table's counts reach the labels at once, not only at the next 500 ms tick.
    connect(&core_, &ViewTegCore::stationSelected, this, guarded(&core_, [this] {
        table_.clear();
        showState();
    }));
    connect(&core_, &ViewTegCore::projectLoaded, this, guarded(&core_, this, &AlarmsPage::ADDListAllarms));
    connect(&core_, &ViewTegCore::dumpTicked, this, guarded(&core_, this, &AlarmsPage::tickAlarms));
    // Brings the controls up to the table's starting view and the core's mail field.
    showState();
}

// Each click first records the button's object name and the last action, then runs `click` if one
// is given. With a null `click`, any work comes from connections made later, such as
// SpButAllarmsReset's. Qt calls slots in the order they were connected, so the record always comes
// first.
QPushButton *AlarmsPage::button(const char *name, const QString &caption, void (AlarmsPage::*click)())
{
    auto *b = makeNamed<QPushButton>(name, caption);
    connect(b, &QPushButton::clicked, this, guarded(b, [this, b, click] {
        SetCurrent("ViewTeg", b->objectName().toLatin1().constData());
        SetLastAction(b);
        if (click)
            (this->*click)();
    }));
    return b;
}

QWidget *AlarmsPage::buildControls()
{
    auto *panel = makeNamed<QWidget>("PanelAllarms");
    Lab_ErrCount = makeNamed<QLabel>("Lab_ErrCount");
    Lab_CT_Err = makeNamed<QLabel>("Lab_CT_Err");
    CheckBoxAllarms = makeNamed<QCheckBox>("CheckBoxAllarms", QStringLiteral("Удалять неактивные аварии из списка автоматически"));
    CheckBoxMail = makeNamed<QCheckBox>("CheckBoxMail", QStringLiteral("Передавать сообщения об авариях по почте."));
    CheckBox1 = makeNamed<QCheckBox>("CheckBox1", QStringLiteral("Передавать служебные сообщения по почте."));
    CheckBox1->setEnabled(false);
    SpButAllarmsReset = button("SpButAllarmsReset", QStringLiteral("Удалить неактивные аварии"), nullptr);
    // "Сброс аварий" would only raise a request that no part of the program acts on: an alarm row ends when its
    // bit clears in the station image, and "Удалить неактивные аварии" removes the ended rows. Like the test key,
    // it stays hidden.
    BitBtn2 = button("BitBtn2", QStringLiteral("Сброс аварий"), nullptr);
    BitBtn2->hide();
    Key_MailServis = button("Key_MailServis", QStringLiteral("Служба сообщений"), &AlarmsPage::Key_MailServisClick);
    Button1 = button("Button1", QStringLiteral("Test"), nullptr);
    Button1->hide();
    // The table's view may change the count labels and the reset button's enabled state, so
    // showState runs straight after the request.
    connect(SpButAllarmsReset, &QPushButton::clicked, this, guarded(SpButAllarmsReset, [this] {
        table_.removeEndedOnNextTick();
        showState();
    }));
    connect(Button1, &QPushButton::clicked, this,
            guarded(Button1, [this] { table_.addTestRow(Clock::instance().now()); }));
    // Automatic removal lives only in the table; the core keeps no copy of this switch.
    connect(CheckBoxAllarms, &QCheckBox::toggled, this, guarded(CheckBoxAllarms, [this](bool on) {
        SetLastAction(CheckBoxAllarms);
        table_.setAutoRemove(on);
    }));
    // The switch is stored in the core's view. tickAlarms reads it back from there, so the table
    // sees a change at its next 500 ms tick.
    connect(CheckBoxMail, &QCheckBox::toggled, this, guarded(CheckBoxMail, [this](bool on) {
        SetLastAction(CheckBoxMail);
        core_.setMailSwitch(on);
    }));
    // The mail switch shows what the placement file set at once, not only from the next alarm tick.
    connect(&core_, &ViewTegCore::textsChanged, this, guarded(&core_, this, &AlarmsPage::showState));

    auto *counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("Журнал аварий:")));
    counts->addWidget(Lab_ErrCount);
    counts->addSpacing(24);
    counts->addWidget(new QLabel(QStringLiteral("всего каналов: ")));
    counts->addWidget(Lab_CT_Err);
    counts->addStretch(1);
    counts->addWidget(SpButAllarmsReset);
    counts->addWidget(BitBtn2);
    counts->addWidget(Button1);
    auto *switches = new QGridLayout;
    switches->addWidget(CheckBoxAllarms, 0, 0);
    switches->addWidget(CheckBoxMail, 0, 1);
    switches->addWidget(Key_MailServis, 0, 2, Qt::AlignRight);
    switches->addWidget(CheckBox1, 1, 1);
    switches->setColumnStretch(1, 1);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->addLayout(counts);
    col->addLayout(switches);
    return panel;
}

QWidget *AlarmsPage::buildLists()
{
    // When an alarm came and went stays in view beside its channel, whose long path wraps. The node's index serves
    // the double click that shows the channel in the project; no operator reads it, and its room goes to the times.
    ListViewAllarms = listView("ListViewAllarms", &alarmsView_, 0);
    ListViewAllarms->setColumnHidden(AlarmNode + 1, true); // after the caption's column
    ListAllarmsAll = listView("ListAllarmsAll", &allView_);
    ListAllarmsAll->setIconSize(QSize(16, 16));
    LabFullNode = makeNamed<QLabel>("LabFullNode");
    LabFullNode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A new current row picks that row's node in the table and shows the node's path under the
    // list.
    connect(ListViewAllarms->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded(ListViewAllarms->selectionModel(),
                    [this](const QModelIndex &now) { ListViewAllarmsChange(now.row()); }));
    connect(ListViewAllarms, &QTreeView::doubleClicked, this, guarded(ListViewAllarms, [this] {
        SetCurrent("ViewTeg", "ListViewAllarmsDblClick");
        SetLastAction(ListViewAllarms);
        ListViewAllarmsDblClick();
    }));
    auto *left = new QWidget;
    auto *col = new QVBoxLayout(left);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(ListViewAllarms, 1);
    col->addWidget(LabFullNode);
    auto *split = new QSplitter(Qt::Horizontal);
    ButAllarmsListExport = button("ButAllarmsListExport", QStringLiteral("Экспорт"), &AlarmsPage::ButAllarmsListExportClick);
    auto *right = new QWidget;
    auto *rcol = new QVBoxLayout(right);
    rcol->setContentsMargins(0, 0, 0, 0);
    auto *pane = new QWidget;
    auto *paneCol = new QVBoxLayout(pane);
    paneCol->setContentsMargins(0, 0, 0, 0);
    paneCol->addWidget(ListAllarmsAll, 1);
    paneCol->addWidget(buildRunTimes());
    // One bar holds both buttons, which show or hide the pane with the list of all alarm channels
    // and the run-time panel.
    ErrListPair = MakePanePair("SpBut_DopErrList", "SpBut_DopErrListClick", "SpBut_NoDopErrList",
                               "SpBut_NoDopErrListClick", pane, QStringLiteral("Все аварийные каналы"));
    rcol->addWidget(ErrListPair.bar);
    rcol->addWidget(pane, 1);
    rcol->addWidget(ButAllarmsListExport);
    split->addWidget(left);
    split->addWidget(right);
    // The alarm list takes most of the width: each row's times and address stand beside its channel.
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 1);
    return split;
}

QWidget *AlarmsPage::buildRunTimes()
{
    Panel_Time = makeNamed<QWidget>("Panel_Time");
    CT_Syn = makeNamed<QLabel>("CT_Syn", RunTimeText(0));
    CT_Dump = makeNamed<QLabel>("CT_Dump", RunTimeText(0));
    auto *g = new QGridLayout(Panel_Time);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Такт монитора (1 с):")), 0, 0);
    g->addWidget(CT_Syn, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Такт аварий (0,5 с):")), 1, 0);
    g->addWidget(CT_Dump, 1, 1);
    g->setColumnStretch(1, 1);
    connect(&core_, &ViewTegCore::runTimesChanged, this, guarded(&core_, this, &AlarmsPage::showRunTimes));
    return Panel_Time;
}

void AlarmsPage::showRunTimes()
{
    // While the panel is hidden nothing is written. The core still holds the times, so the next
    // runTimesChanged after the panel shows brings the labels up to date.
    if (!Panel_Time->isVisible())
        return;
    setChangedText(CT_Syn, RunTimeText(core_.view().CT_Syn));
    setChangedText(CT_Dump, RunTimeText(core_.view().CT_Dump));
}

void AlarmsPage::attachMail(AlarmMailSink *sink, QDialog *mailForm)
{
    table_.setMailSink(sink);
    mailForm_ = mailForm;
}

// `options` is captured by value. A name setting changed after this load reaches the alarm rows
// only at the next projectLoaded.
void AlarmsPage::ADDListAllarms()
{
    AlarmProject p;
    p.nodes = core_.project().nodes();
    const DisplayNameOptions options = core_.displayNameOptions();
    p.displayName = [options](const TreeNode &n) { return NodeDisplayName(&n, options); };
    p.stationName = core_.stationName();
    table_.ADDListAllarms(p);
    showState();
}

void AlarmsPage::tickAlarms()
{
    // The table is told whether the list is on screen before it ticks.
    table_.setListShowing(ListViewAllarms->isVisible());
    table_.tickAlarms(Clock::instance().now(), core_.view().CheckBoxMail);
    showState();
}

// The controls brought up to the table's view; the mail switch follows the window's field, which the placement
// file sets.
void AlarmsPage::showState()
{
    // Nothing is touched unless the view differs from the one last remembered, and then only the
    // labels whose part changed. remember() makes the next call compare against this view.
    if (const AlarmTableView &v = table_.view(); shown_.stale(v)) {
        auto changed = [&](auto part) { return shown_.changed(v, part); };
        using V = AlarmTableView;
        if (changed(&V::Lab_CT_Err))
            Lab_CT_Err->setText(v.Lab_CT_Err);
        if (changed(&V::Lab_ErrCount))
            Lab_ErrCount->setText(v.Lab_ErrCount);
        if (changed(&V::SpButAllarmsReset))
            SpButAllarmsReset->setEnabled(v.SpButAllarmsReset);
        shown_.remember(v);
    }
    // Without the blocker, setting the box from the core's field would fire toggled. That would
    // record an operator action and write the same value back into the core.
    const QSignalBlocker quiet(CheckBoxMail);
    setChangedChecked(CheckBoxMail, core_.view().CheckBoxMail);
}

void AlarmsPage::ListViewAllarmsChange(int row)
{
    // A result of 0 or below means no node. SelectedAllarmNode and the path label then keep their
    // previous contents.
    const int n = table_.selectRow(row);
    if (n <= 0)
        return;
    SelectedAllarmNode = n;
    if (const TreeNode *node = core_.project().node(n)) {
        QString path;
        TreeNodePath(node, path);
        LabFullNode->setText(path);
    }
}

void AlarmsPage::ListViewAllarmsDblClick()
{
    // The double click needs a selected row in the table and a node that exists in the project now
    // loaded.
    if (table_.SelectedAllarmItem() < 0 || !core_.project().node(SelectedAllarmNode))
        return;
    // The core shows the node's properties first; only then does nodeShown let the window switch
    // to "Структура".
    core_.selectProjectNode(SelectedAllarmNode);
    emit nodeShown(SelectedAllarmNode);
}

void AlarmsPage::Key_MailServisClick()
{
    if (mailForm_)
        RunModal(*mailForm_);
}

void AlarmsPage::exportAllAlarms(const QString &fileName)
{
    // The handler name is recorded even when the export returns early.
    SetCurrent("ViewTeg", "ButAllarmsListExportClick");
    if (table_.ListAllarmsAll().isEmpty() || fileName.isEmpty())
        return;
    // The log line is written before the attempt, so a failed write still leaves its file name in
    // the log.
    core_.log(QStringLiteral("Экспорт списка событий: ") + fileName);
    if (!ExportJournal(table_.ListAllarmsAll(), fileName, 0, core_.projectName(), true))
        Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл не записан: ") + fileName);
}

void AlarmsPage::ButAllarmsListExportClick()
{
    // An empty list asks for no file at all. An empty name from the dialog ends in
    // exportAllAlarms.
    if (!table_.ListAllarmsAll().isEmpty())
        exportAllAlarms(AskExportFile(QStringLiteral(" Файл экспорта полного списка аварий "), QStringLiteral("ListAllarms_")));
}

void AlarmsPage::saveLog(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    QString error;
    // Each "\n" becomes "\r\n" before the text is encoded in CP1251, so "a\nb" is saved as
    // "a\r\nb". The write's error text goes into the warning.
    if (!writeFileAtomic(fileName, toCp1251(Memo_Log->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))), &error))
        Prompts::instance().warning(QStringLiteral("Файл не записан: ") + fileName + QStringLiteral(": ") + error);
}

void AlarmsPage::buildLogMenu()
{
    auto *menu = new QMenu(Memo_Log);
    menu->setObjectName(QStringLiteral("PopupMenuMemo_Log"));
    menu->addAction(QStringLiteral("Выделить всё"), Memo_Log, &QPlainTextEdit::selectAll);
    menu->addAction(QStringLiteral("Копировать"), Memo_Log, &QPlainTextEdit::copy);
    QAction *save = menu->addAction(QStringLiteral("Сохранить"));
    connect(save, &QAction::triggered, this, guarded(save, [this] {
        // The proposed name starts with PathExe plus "Memo_". A name without a suffix gets ".txt",
        // so "log" becomes "log.txt" while "log.csv" is kept. A cancelled dialog gives an empty
        // name, and saveLog then does nothing.
        QString file = Prompts::instance().saveFileName(QStringLiteral(" Сохранить окно сообщений в текстовый файл... "),
                                                        PathExe + QStringLiteral("Memo_"),
                                                        QStringLiteral("Файл списка данных (*.txt);;Все файлы (*)"));
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".txt");
        saveLog(file);
    }));
    // The pane and the core's record of it are emptied together.
    menu->addAction(QStringLiteral("Очистить все записи"), Memo_Log, guarded(Memo_Log, [this] {
                        Memo_Log->clear();
                        core_.clearLog();
                    }));
    // The custom policy replaces the edit's own context menu with this one, shown at the clicked
    // point mapped to screen coordinates.
    Memo_Log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo_Log, &QWidget::customContextMenuRequested, menu,
            guarded(Memo_Log, [this, menu](const QPoint &at) { menu->popup(Memo_Log->mapToGlobal(at)); }));
}

} // namespace scada
