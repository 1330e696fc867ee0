/*
 * Assembles the real-time monitor window around one ViewTegCore. The constructor derives the
 * channel-list and objects cores from it, builds the six tab pages, the channel panel and the
 * command bar, and wires the core's signals to the caption, the log and the pages. The program
 * then hands in the windows and services the pages open through the attach methods. It calls
 * create to load the core, apply the stored geometry and start TimerSyn and TimerDump, whose ticks
 * go through the core to the objects page's editing panel and to the live channel values. The
 * MonitorControl overrides are the main window's start-up and shutdown steps, and each one
 * forwards to a page or the core. The event archive viewer is either built on first use or handed
 * in, and in both cases it is wired to the same routes and project tree.
 */
#include "monitor/view/TViewTegForm.h"

#include "monitor/lists/ChenListCore.h"
#include "monitor/project/MonitorPlacement.h"
#include "monitor/graph/GraphPage.h"
#include "monitor/view/ChenListPanel.h"
#include "monitor/lists/ObjectsCore.h"
#include "monitor/mail/MailService.h"
#include "monitor/view/MonitorCommands.h"
#include "monitor/view/ObjectsPage.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/view/AlarmsPage.h"
#include "monitor/view/ArcPageView.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/StructurePage.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/WindowGeometry.h"
#include "platform/widgets/Named.h"
#include "plc/manager/PlcControl.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

TViewTegForm *ViewTegForm = nullptr;

TViewTegForm::TViewTegForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ViewTegForm"));
    setWindowTitle(core_.view().caption);
    setMinimumSize(kMinWidth, kMinHeight);
    // chenList_ wraps core_ and objects_ wraps chenList_, so both must exist before buildPages,
    // which gives *objects_ to the objects page.
    chenList_ = std::make_unique<ChenListCore>(core_);
    objects_ = std::make_unique<ObjectsCore>(*chenList_);
    PageControl = makeNamed<QTabWidget>("PageControl");
    ProgressBarWriteProject = makeNamed<QProgressBar>("ProgressBarWriteProject");
    ProgressBarWriteProject->hide();
    buildPages();
    // The panel, the user channels and the command bar all use pages that buildPages made:
    // Structure, Graph, Archive and the project tree.
    PanelChenList = new ChenListPanel(*chenList_, *Structure);
    attachUserChannels(&chenList_->list());
    Commands = new MonitorCommands(*chenList_, *Structure->TreeViewProject);
    // A fault the core caught is the program's exception line, named after the core.
    if (auto *app = qobject_cast<ScadaApplication *>(QCoreApplication::instance()))
        connect(&core_, &ViewTegCore::faultRaised, app, &ScadaApplication::reportFault);
    // Objects exists only after buildPages, so this connection cannot move above it.
    connect(&core_, &ViewTegCore::synTicked, Objects, guarded(&core_, Objects, &ObjectsPage::tickEditingPanel));
    connect(&core_, &ViewTegCore::dumpTicked, this,
            guarded(&core_, [this] { chenList_->tickLiveValues(PanelChenList->ListViewChenal->isVisible()); }));
    auto *row = new QHBoxLayout;
    // The channel list wide enough for a name beside its value and address.
    row->addWidget(PageControl, 5);
    row->addWidget(PanelChenList, 3);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addLayout(row, 1);
    root->addWidget(Commands);
    root->addWidget(ProgressBarWriteProject);
    buildPlotKeys(root);

    // Both intervals are set here, but the timers only start in create, and only when startTimers
    // is set.
    TimerSyn.setInterval(ViewTegCore::kSynTickMs);
    TimerDump.setInterval(ViewTegCore::kDumpTickMs);
    connect(&TimerSyn, &QTimer::timeout, this, guarded(&TimerSyn, [this] { core_.tickSyn(); }));
    connect(&TimerDump, &QTimer::timeout, this, guarded(&TimerDump, [this] { core_.tickDump(); }));
    connect(&core_, &ViewTegCore::captionChanged, this, &QWidget::setWindowTitle);
    // Memo_Log is taken from the alarms page inside buildPages. Before that it is nullptr, so this
    // connection must stay after buildPages.
    connect(&core_, &ViewTegCore::logAdded, Memo_Log, &QPlainTextEdit::appendPlainText);
}

void TViewTegForm::buildPlotKeys(QVBoxLayout *root)
{
    Key_Plot_Start = makeNamed<QPushButton>("Key_Plot_Start", QStringLiteral("Старт"));
    Key_Plot_Stop = makeNamed<QPushButton>("Key_Plot_Stop", QStringLiteral("Стоп"));
    // Both keys are hidden and disabled. Only their handlers move the enabled state between them.
    for (QPushButton *b : {Key_Plot_Start, Key_Plot_Stop}) {
        b->hide();
        b->setEnabled(false);
    }
    connect(Key_Plot_Start, &QPushButton::clicked, this,
            guarded(Key_Plot_Start, this, &TViewTegForm::Key_Plot_StartClick));
    connect(Key_Plot_Stop, &QPushButton::clicked, this,
            guarded(Key_Plot_Stop, this, &TViewTegForm::Key_Plot_StopClick));
    // Nothing the operator reaches writes to the status bar: it stays out of sight.
    StatusBar = makeNamed<QStatusBar>("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBar->hide();
    auto *keys = new QHBoxLayout;
    keys->addWidget(Key_Plot_Start);
    keys->addWidget(Key_Plot_Stop);
    keys->addWidget(StatusBar, 1);
    root->addLayout(keys);
}

void TViewTegForm::Key_Plot_StartClick()
{
    SetCurrent("ViewTeg", "Key_Plot_StartClick");
    // Start disables itself and Graph's Key_Plot_Crey and enables Stop. Stop reverses all three.
    StatusBar->showMessage(QStringLiteral("Архив загружен"));
    ProgressBarWriteProject->hide();
    Graph->Key_Plot_Crey->setEnabled(false);
    Key_Plot_Stop->setEnabled(true);
    Key_Plot_Start->setEnabled(false);
}

void TViewTegForm::Key_Plot_StopClick()
{
    SetCurrent("ViewTeg", "Key_Plot_StopClick");
    Key_Plot_Stop->setEnabled(false);
    Key_Plot_Start->setEnabled(true);
    Graph->Key_Plot_Crey->setEnabled(true);
}

TARC_Events_Form &TViewTegForm::eventArchive()
{
    // The factory wires the viewer before returning it, so a viewer built here reads the same
    // archive routes and project tree as one handed in through attachEventArchive.
    return eventArchive_.get([this] {
        auto w = std::make_unique<TARC_Events_Form>();
        wireEventArchive(*w);
        return w;
    });
}

void TViewTegForm::attachEventArchive(TARC_Events_Form *w)
{
    // A nullptr is still handed to the slot but is not wired.
    eventArchive_.hand(w);
    if (w)
        wireEventArchive(*w);
}

void TViewTegForm::wireEventArchive(TARC_Events_Form &w)
{
    w.attachArcLink(&arcLink_);
    w.core().setProject(&core_.project().tree());
    // The viewer's log lines go into the core's log, guarded by the viewer.
    connect(&w, &TARC_Events_Form::logLine, &core_, guarded(&w, &core_, &ViewTegCore::log));
}

void TViewTegForm::SpeedButton4Click()
{
    SetCurrent("ViewTeg", "SpeedButton4Click");
    // The viewer receives the core's station list and the ProjectLoaded flag.
    eventArchive().showFor(core_.stations(), ProjectLoaded);
}

void TViewTegForm::attachEditors(ChannelEditors *editors) { chenList_->attachEditors(editors); }

void TViewTegForm::attachArchiveTable(TARC_View_Form *w) { Archive->attachTableWindow(w); }

void TViewTegForm::attachNewGraphDialog(TNewGraphDlg *d) { Graph->attachNewGraphDialog(d); }

void TViewTegForm::attachOperListViewer(TFormOperList *w) { Events->attachViewer(w); }

void TViewTegForm::attachExportWindow(TFormExport *w) { PanelChenList->attachExportWindow(w); }

void TViewTegForm::attachAxisEditor(AxisEditor *editor)
{
    // One axis editor is shared by the trends of the graph page and the archive page.
    Graph->attachAxisEditor(editor);
    Archive->attachAxisEditor(editor);
}

const ListModel &TViewTegForm::operatorJournal() { return Events->journal().ListViewOperator(); }

void TViewTegForm::attachPlcWindow(PlcWindowControl *plc)
{
    // A nullptr clears all three together: the command bar's PLC window, the core's exchange and
    // the archive link.
    Commands->plc = plc;
    core_.setExchange(plc ? &plc->exchange() : nullptr);
    arcLink_.attach(plc ? &plc->exchange().archiveLink() : nullptr);
}

TViewTegForm::~TViewTegForm() = default;

void TViewTegForm::buildPages()
{
    Structure = new StructurePage(core_);
    // Tabs are added in the order of the Page enum, because page() and setCurrentIndex(PageX) find
    // them by position. A tab inserted in between would shift every later page.
    PageControl->addTab(Structure, QStringLiteral("Структура"));
    PageControl->addTab(Objects = new ObjectsPage(*objects_), QStringLiteral("Объекты"));
    PageControl->addTab(eventsPage(), QStringLiteral("События"));
    PageControl->addTab(alarmsPage(), QStringLiteral("Аварии"));
    PageControl->addTab(Graph = new GraphPage(core_.projectName()), QStringLiteral("График"));
    // The graph page's notes go into the core's log.
    connect(Graph, &GraphPage::noted, &core_, guarded(Graph, &core_, &ViewTegCore::log));
    PageControl->addTab(Archive = new ArcPageView(arcLink_), QStringLiteral("Архив"));
}

QWidget *TViewTegForm::eventsPage()
{
    Events = new EventsPage(core_);
    // Both signals of the events page end up in this window: one shows a node on the structure
    // page, the other opens the event archive.
    connect(Events, &EventsPage::nodeShown, this, guarded(Events, this, &TViewTegForm::showProjectNode));
    connect(Events, &EventsPage::archiveAsked, this, guarded(Events, this, &TViewTegForm::SpeedButton4Click));
    return Events;
}

// The alarm page holds the window's log below its lists.
QWidget *TViewTegForm::alarmsPage()
{
    Alarms = new AlarmsPage(core_);
    // This must run before the constructor connects logAdded to Memo_Log.
    Memo_Log = Alarms->Memo_Log;
    connect(Alarms, &AlarmsPage::nodeShown, this, guarded(Alarms, this, &TViewTegForm::showProjectNode));
    return Alarms;
}

// A row's node selected from another page: the tree collapsed, the node shown on the page "Структура".
void TViewTegForm::showProjectNode(int node)
{
    Structure->TreeViewProject->collapseAll();
    // The scroll is asked for through the core's signal, and the tab switch follows so that the
    // page holding the node becomes visible.
    emit core_.scrollTo(node);
    PageControl->setCurrentIndex(PageStructure);
}

void TViewTegForm::attachMail(MailService *mail, QDialog *mailForm)
{
    Alarms->attachMail(mail, mailForm);
    // The old mail connection is dropped first. Attaching again, or attaching nullptr, therefore
    // leaves at most one mail log connection.
    disconnect(mailLog_);
    if (mail)
        mailLog_ = connect(mail, &MailService::logLine, &core_, guarded(mail, &core_, &ViewTegCore::log));
}

void TViewTegForm::attachUserChannels(const ListModel *list)
{
    Graph->attachUserChannels(list);
    Archive->attachUserChannels(list);
}

void TViewTegForm::attachArcLink(ArcLink *link) { arcLink_.attach(link); }

// The enum value is used directly as the tab index, for example PageAlarms is 3, the fourth tab.
QWidget *TViewTegForm::page(Page p) const { return PageControl->widget(static_cast<int>(p)); }

void TViewTegForm::create(const QString &programFolder, bool startTimers)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen an empty QSize goes to InitialPlacement.
    const QSize size = screen ? screen->size() : QSize();
    // The core is created first, because the graph list, the archive's stations and the texts
    // below all read from it.
    core_.create(programFolder);
    Graph->Key_OpenGraphListClick(); // the graph folder is known from here on
    Archive->setStations(core_.stations());
    // The geometry comes from ViewTeg.ini in PathINI, placed against the screen size.
    ApplyStoredGeometry(this, InitialPlacement(findPath(PathINI, QStringLiteral("ViewTeg.ini")), size));
    Structure->showTexts();
    const QString objects = findPath(PathObjects, QStringLiteral("ObjListSystem.ols"));
    if (QFileInfo(objects).isFile())
        objects_->OpenListObj(objects);
    if (startTimers) {
        // Tests pass false and drive tickSyn and tickDump themselves.
        TimerSyn.start();
        TimerDump.start();
    }
}

void TViewTegForm::FormLoadINI(const QString &fileName)
{
    SetCurrent("ViewTeg", "FormLoadINI");
    // p starts as the window's current placement before the read. A failed read returns with
    // nothing applied.
    ViewTegPlacement p = placement();
    if (!ReadViewTegPlacement(fileName, p))
        return;
    ApplyStoredGeometry(this, p.geometry);
    core_.loadSwitches(p.checkListEv, p.checkMail);
    // A stored visible state shows the window. A stored hidden state does not hide an open one.
    if (p.visible)
        show();
}

void TViewTegForm::FormSaveINI(const QString &fileName)
{
    SetCurrent("ViewTeg", "FormSaveINI");
    WriteViewTegPlacement(fileName, placement());
}

// The window's placement with the core's switches, as the placement file keeps them.
ViewTegPlacement TViewTegForm::placement() const
{
    // The fields follow ViewTegPlacement's order: geometry, visibility, event-list switch, mail
    // switch.
    return {geometry(), isVisible(), core_.view().Check_NewListEv, core_.view().CheckBoxMail};
}

void TViewTegForm::SaveScreenINI()
{
    const QString file = findPath(PathINI, QStringLiteral("ViewTeg.ini"));
    // Only an existing ViewTeg.ini gets the SCREEN section, and no file is created.
    if (!QFileInfo(file).isFile())
        return;
    IniFile ini(file);
    const QString s = QStringLiteral("SCREEN");
    // X and Y are the top-left corner, H and W the size, all from the frame-less geometry().
    ini.writeInteger(s, QStringLiteral("X"), geometry().left());
    ini.writeInteger(s, QStringLiteral("Y"), geometry().top());
    ini.writeInteger(s, QStringLiteral("H"), geometry().height());
    ini.writeInteger(s, QStringLiteral("W"), geometry().width());
    ini.save();
}

void TViewTegForm::prepareStart()
{
    CloseMode(true);
    setWindowTitle(QStringLiteral("Монитор удаленного доступа"));
    core_.setBaseCaption(QStringLiteral("Server OnLine monitor "));
    // The alarm table stays in start-up until startUpFinished ends it.
    Alarms->table().beginStartUp();
}

// The alarm table ticks from the project's load on: with the switch still off then, alarms standing at start-up
// would wait for the placement's step to be mailed.
void TViewTegForm::applyMailSwitch(const QString &windowIni)
{
    ViewTegPlacement p = placement();
    // The first reading of the placement file at start-up: what it says of the file is said here, once.
    QStringList notes;
    const bool read = ReadViewTegPlacement(windowIni, p, &notes);
    for (const QString &n : notes)
        core_.log(n);
    // Nothing changes when the file could not be read or its mail switch already matches the
    // core's. Otherwise only the mail switch changes, and the event-list switch is passed back as
    // it is.
    if (!read || p.checkMail == core_.view().CheckBoxMail)
        return;
    core_.loadSwitches(core_.view().Check_NewListEv, p.checkMail);
}

void TViewTegForm::startUpFinished() { Alarms->table().endStartUp(); }

void TViewTegForm::loadFirstProject()
{
    PageControl->setCurrentIndex(PageStructure);
    // Project 0 is loaded with the structure page in front.
    core_.ProjectPLCLoad(0);
}

void TViewTegForm::readEventList()
{
    // The objects page is brought forward before the event list is read.
    PageControl->setCurrentIndex(PageObjects);
    Events->Key_NewListEvClick();
}

void TViewTegForm::loadOperatorJournal() { Events->loadJournal(); }

void TViewTegForm::saveJournals() { Events->journal().saveOnStop(); }

void TViewTegForm::loadPlacement(const QString &windowIni)
{
    FormLoadINI(windowIni);
    // The journal files are ensured after the placement has loaded.
    core_.ensureJournalFiles();
}

void TViewTegForm::stopArchiveClient() { Archive->stopClient(); }

void TViewTegForm::showFirstPage() { PageControl->setCurrentIndex(PageStructure); }

void TViewTegForm::showTerminal()
{
    // A later captionChanged from the core replaces this title, because of the constructor's
    // connection.
    setWindowTitle(QStringLiteral("Терминал"));
    Events->Key_NewListEvClick();
    BringToFront(this);
}

void TViewTegForm::showEventPage()
{
    // The page switch comes before showTerminal, which reads the event list and raises the window.
    PageControl->setCurrentWidget(page(PageEvents));
    showTerminal();
}

void TViewTegForm::showEvent(QShowEvent *e)
{
    // The base event runs first. The core is activated on every show, and the graph list is
    // reopened while SpBut_SaveListGr is still hidden.
    QWidget::showEvent(e);
    core_.activate();
    if (Graph->SpBut_SaveListGr->isHidden())
        Graph->Key_OpenGraphListClick();
}

void TViewTegForm::closeEvent(QCloseEvent *e)
{
    SetCurrent("ViewTeg", "FormClose");
    // The screen geometry is saved on every close, into an existing ViewTeg.ini only.
    SaveScreenINI();
    // The window lives until the program ends: closing only hides it.
    e->accept();
}

} // namespace scada
