// The monitor window on a copy of the default site: its pages and controls by name, the trees mirrored from the
// core, a selected channel's properties and live value, and a fault under a control's or a timer's handler.
#include "monitor/graph/GraphFiles.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/view/AlarmsPage.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/StructurePage.h"
#include "monitor/view/TViewTegForm.h"
#include "monitor_support.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Errors.h"
#include "platform/ExceptionLine.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/WindowGeometry.h"
#include "plc/manager/NetConfig.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <utility>

using namespace scada;
using namespace scada::test;

namespace {

class MonitorWindow : public MonitorFixture {
protected:
    // Every test starts on its own copy of the default site, with a freshly created window over
    // that folder.
    void SetUp() override
    {
        MonitorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(useSiteCopy());
        form = std::make_unique<TViewTegForm>();
        // The window reads its settings and project from the copied site's folder.
        form->create(dir.path(), false);
    }
    void TearDown() override
    {
        // The window is destroyed before the fixture's own teardown runs, so it never outlives the
        // site copy it was created on.
        form.reset();
        MonitorFixture::TearDown();
    }
    // The project tree row whose node has this absolute index.
    QModelIndex projectIndex(int node)
    {
        QStandardItemModel &m = form->Structure->projectModel();
        // Searches the whole tree from the first row and keeps only the first hit; an index with
        // no row gives an invalid QModelIndex.
        QModelIndexList found = m.match(m.index(0, 0), kNodeRole, node, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first();
    }
    // The item data role under which the project model holds each row's absolute node index, as
    // projectIndex looks it up.
    static constexpr int kNodeRole = Qt::UserRole + 1;
    std::unique_ptr<TViewTegForm> form;
    // Scripted answers for the window's prompts: each file dialog takes one answer queued by
    // answerFile before the click that opens it.
    ScriptedPromptsScope prompts;
};

} // namespace

TEST_F(MonitorWindow, PagesAndPlaceByName)
{
    EXPECT_EQ(form->objectName(), QStringLiteral("ViewTegForm"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Монитор реального времени"));
    // Six tabs, in the order the captions below list them.
    ASSERT_EQ(form->PageControl->count(), 6);
    const QStringList captions{QStringLiteral("Структура"), QStringLiteral("Объекты"), QStringLiteral("События"),
                               QStringLiteral("Аварии"), QStringLiteral("График"), QStringLiteral("Архив")};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form->PageControl->tabText(i), captions[i]);
    EXPECT_EQ(form->page(TViewTegForm::PageAlarms)->objectName(), QStringLiteral("TabSheetErr"));
    // Each control is found by object name anywhere under the window, not by position.
    for (const char *name : {"TreeViewNet", "TreeViewProject", "ValueListNet", "ValueListChenal", "Label_MessPro2",
                             "OpenProjectExe", "SpinLevelTree", "ChekTypeIcons", "ChekFullName", "ChekPointName",
                             "Edit_DatCh", "Edit_AddrCh", "LabFullNode", "ImageChen", "Memo_Log", "PanelChenList",
                             "ProgressBarWriteProject", "PageControl"})
        EXPECT_NE(form->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    // The window never gets narrower than the form's declared minimum width.
    EXPECT_GE(form->minimumWidth(), TViewTegForm::kMinWidth);
    // The site's "ViewTeg.ini" places it.
    EXPECT_EQ(form->geometry(), QRect(1, 63, 1279, 932));
}

TEST_F(MonitorWindow, ShowsTheStationTreeAndThePlantProject)
{
    QStandardItemModel &net = form->Structure->netModel();
    // Before any project is loaded, the station tree already has one root holding the single
    // station PLC_1.
    ASSERT_EQ(net.rowCount(), 1);
    ASSERT_EQ(net.item(0)->rowCount(), 1);
    EXPECT_EQ(net.item(0)->child(0)->text(), QStringLiteral("PLC_1"));
    // The message label stays visible until a project has been loaded and a synchronisation tick
    // has run.
    EXPECT_TRUE(form->Structure->Label_MessPro2->isVisibleTo(form.get()));

    // Loading project 0 fills the project tree under a root and the station.
    form->ProjectPLCLoad(0);
    QStandardItemModel &project = form->Structure->projectModel();
    ASSERT_EQ(project.rowCount(), 1);
    ASSERT_EQ(project.item(0)->rowCount(), 1); // the station
    EXPECT_EQ(project.item(0)->child(0)->text(), QStringLiteral("PLC_1"));
    EXPECT_EQ(project.item(0)->child(0)->rowCount(), 23); // one branch per plant item
    // A synchronisation tick hides the message label and puts the station's name in the title.
    form->core().tickSyn();
    EXPECT_FALSE(form->Structure->Label_MessPro2->isVisibleTo(form.get()));
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("[ PLC_1 ]")));
}

TEST_F(MonitorWindow, SelectedChannelShowsItsPropertiesAndLiveValue)
{
    form->ProjectPLCLoad(0);
    const ProjectModel &m = form->core().project();
    int node = -1;
    // Takes the first record that is a valid T_In channel; node stays -1 when there is none, which
    // the assertion below catches.
    for (int i = 0; i < m.count() && node < 0; ++i)
        if (m.record(i) && m.record(i)->ChenOK && m.record(i)->TypeCh == QStringLiteral("T_In"))
            node = i;
    ASSERT_GT(node, 1);
    // A copy of the record, so the checks below compare against the values as they were before the
    // selection.
    const TItemRec r = *m.record(node);
    // Selecting the row through the view is what makes the project model's selected channel follow
    // it.
    form->Structure->TreeViewProject->setCurrentIndex(projectIndex(node));
    EXPECT_EQ(m.selectedChannel(), m.node(node));
    QTableWidget *grid = form->Structure->ValueListChenal;
    // The property grid's value column: row 1 holds the name, row 6 the PLC address and row 3 the
    // type with its format in parentheses.
    EXPECT_EQ(grid->item(1, 1)->text(), r.Name);
    EXPECT_EQ(grid->item(6, 1)->text(), r.AdrDampPLC);
    EXPECT_EQ(grid->item(3, 1)->text(), r.TypeCh + QStringLiteral(" (") + r.Format + QLatin1Char(')'));

    // Writes 215 into the channel's image word; the next dump tick carries it into the edit
    // fields.
    SetImageWord(r.PLCN, r.AdrWord, 215);
    form->core().tickDump();
    const QString value = form->Structure->Edit_DatCh->text();
    // The formatted value is checked loosely for "21", while the address field shows the raw word:
    // "PLC[ 0 ].<AdrWord> : 215".
    EXPECT_TRUE(value.contains(QStringLiteral("21"))) << value.toStdString();
    EXPECT_EQ(form->Structure->Edit_AddrCh->text(), QStringLiteral("PLC[ 0 ].%1 : 215").arg(r.AdrWord));
}

TEST_F(MonitorWindow, DoubleClickOnTheStationReloadsItsProjectAndLogsNothing)
{
    // Opening station 1 is what a double click on it does: its project loads without any log line,
    // and the full node label shows only ">".
    form->core().openStation(1);
    EXPECT_TRUE(ProjectLoaded);
    EXPECT_TRUE(form->Memo_Log->toPlainText().isEmpty()) << form->Memo_Log->toPlainText().toStdString();
    EXPECT_EQ(form->Structure->LabFullNode->text(), QStringLiteral(">"));
}

TEST_F(MonitorWindow, PlacementFileRoundTripAndOffScreenPlacement)
{
    const QString ini = dir.filePath(QStringLiteral("System/INI/Window.ini"));
    // Geometry and the mail switch are saved, both changed, and then restored from the same file.
    form->setGeometry(20, 70, 1200, 700);
    form->core().setMailSwitch(true);
    form->FormSaveINI(ini);
    form->setGeometry(100, 100, 1300, 800);
    form->core().setMailSwitch(false);
    form->FormLoadINI(ini);
    EXPECT_EQ(form->geometry(), QRect(20, 70, 1200, 700));
    EXPECT_TRUE(form->core().view().CheckBoxMail);

    // A placement saved on a screen that is gone comes back onto this one.
    write(QStringLiteral("System/INI/Window.ini"), {QStringLiteral("[ViewTegForm]"), QStringLiteral("Left=5000"),
                                                   QStringLiteral("Top=-3000"), QStringLiteral("Width=1200"),
                                                   QStringLiteral("Height=700")});
    form->FormLoadINI(ini);
    // The screen size the placement is checked against in this environment.
    const QRect screen(0, 0, 1920, 1080);
    EXPECT_TRUE(screen.contains(form->geometry())) << form->geometry().x() << "," << form->geometry().y();

    const QString none = dir.filePath(QStringLiteral("System/INI/none.ini"));
    // Saving to a file that does not exist creates nothing.
    form->FormSaveINI(none);
    EXPECT_FALSE(QFileInfo::exists(none));
}

// A placement file saved as Notepad's "Unicode" (UTF-16 with its mark) is read and said once at start-up, and the
// shutdown save writes it back in UTF-16, its own lines as they were.
TEST_F(MonitorWindow, APlacementFileInUtf16IsReadSaidAndSavedInUtf16)
{
    const QString ini = dir.filePath(QStringLiteral("System/INI/Window.ini"));
    // The leading comment line and section header are what must come back unchanged after the
    // save.
    const QString head = QStringLiteral("; Размещение окон\r\n[ViewTegForm]\r\n");
    writeFile(ini, utf16WithMark(head + QStringLiteral("CheckMail=1\r\n")));
    // The log is cleared first so that only the load below can produce the UTF-16 line.
    form->core().clearLog();
    form->applyMailSwitch(ini);
    EXPECT_TRUE(form->core().view().CheckBoxMail);
    const QStringList said = form->core().logLines().filter(QStringLiteral("UTF-16"));
    ASSERT_EQ(said.size(), 1) << form->core().logLines().join(QLatin1Char('\n')).toStdString();
    // The log line names the file it read.
    EXPECT_TRUE(said[0].contains(ini));
    form->FormSaveINI(ini);
    // The rewritten file still begins with the mark, the comment and the header as they were, in
    // UTF-16.
    EXPECT_TRUE(readFile(ini).startsWith(utf16WithMark(head + QStringLiteral("CheckMail=1\r\n"))));
    const IniFile again(ini);
    EXPECT_EQ(again.encoding(), TextEncoding::Utf16LE);
    EXPECT_FALSE(again.damaged());
    // The width the save wrote is the window's current one.
    EXPECT_EQ(again.readInteger(QStringLiteral("ViewTegForm"), QStringLiteral("Width"), 0), form->width());
}

// Every switch the placement file sets shows its state as soon as it is loaded, both ways.
TEST_F(MonitorWindow, EverySwitchThePlacementLoadsShowsItAtOnce)
{
    // On, off, on again: each state is loaded from the opposite one, so every change is really
    // applied, not left over from before.
    for (const char *v : {"1", "0", "1"}) {
        SCOPED_TRACE(v);
        const bool on = *v == '1';
        form->FormLoadINI(write(QStringLiteral("System/INI/Window.ini"),
                                {QStringLiteral("[ViewTegForm]"), QStringLiteral("CheckListEv=") + QLatin1String(v),
                                 QStringLiteral("CheckMail=") + QLatin1String(v)}));
        EXPECT_EQ(form->core().view().Check_NewListEv, on);
        EXPECT_EQ(form->core().view().CheckBoxMail, on);
        // Both the core's view flags and the checkboxes on the Events and Alarms pages must follow
        // the file at once.
        EXPECT_EQ(form->Events->Check_NewListEv->isChecked(), on) << "\"Автообновление\"";
        EXPECT_EQ(form->Alarms->CheckBoxMail->isChecked(), on);
    }
}

// Whatever geometry a file holds, the window that applies it lands on the screen, no smaller than its minimum:
// the monitor from "ViewTeg.ini" at creation and from its placement file, a graph window from its "Plot.ini".
TEST_F(MonitorWindow, StoredGeometriesLandOnTheScreen)
{
    struct Case {
        const char *what;
        QString x, y, w, h;
    } cases[] = {
        {"huge", QStringLiteral("100"), QStringLiteral("63"), QStringLiteral("100000"), QStringLiteral("100000")},
        {"largest numbers", QStringLiteral("2147483647"), QStringLiteral("2147483647"), QStringLiteral("2147483647"),
         QStringLiteral("2147483647")},
        {"negative size", QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("-5000"), QStringLiteral("-1")},
        {"far to the left", QStringLiteral("-50000"), QStringLiteral("63"), QStringLiteral("1279"),
         QStringLiteral("932")},
        {"far below", QStringLiteral("100"), QStringLiteral("40000"), QStringLiteral("1279"), QStringLiteral("932")},
    };
    const QRect screen(0, 0, 1920, 1080);
    // A window lands if it fits within the screen and is at least its minimum size, capped by the
    // screen size when the minimum is larger.
    auto landed = [&](const QWidget &w) {
        const QSize least = WindowMinimumSize(&w);
        EXPECT_TRUE(screen.contains(w.geometry()))
            << w.objectName().toStdString() << " " << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
        EXPECT_GE(w.width(), std::min(least.width(), screen.width()));
        EXPECT_GE(w.height(), std::min(least.height(), screen.height()));
    };
    // The graph window looks for its Plot.ini inside this chart folder, so the folder must exist
    // first.
    const QString chart = dir.filePath(QStringLiteral("System/Chart/gStored"));
    ASSERT_TRUE(QDir().mkpath(chart));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // ViewTeg.ini's [SCREEN] section is read when a window is created, so a new window is made
        // for each row.
        write(QStringLiteral("System/INI/ViewTeg.ini"), {QStringLiteral("[SCREEN]"), QStringLiteral("X=") + c.x,
                                                         QStringLiteral("Y=") + c.y, QStringLiteral("W=") + c.w,
                                                         QStringLiteral("H=") + c.h});
        TViewTegForm created;
        created.create(dir.path(), false);
        landed(created);

        // The same numbers as a placement file, applied to the already open window.
        form->FormLoadINI(write(QStringLiteral("System/INI/Window.ini"),
                                {QStringLiteral("[ViewTegForm]"), QStringLiteral("Left=") + c.x,
                                 QStringLiteral("Top=") + c.y, QStringLiteral("Width=") + c.w,
                                 QStringLiteral("Height=") + c.h}));
        landed(*form);

        write(QStringLiteral("System/Chart/gStored/Plot.ini"),
              {QStringLiteral("[SCREEN]"), QStringLiteral("X=") + c.x, QStringLiteral("Y=") + c.y,
               QStringLiteral("W=") + c.w, QStringLiteral("H=") + c.h, QStringLiteral("Bord=1")});
        TGraphForm graph;
        GraphProps p;
        // The graph's Place property points it at the chart folder whose Plot.ini WinSet applies.
        p.set(graphkey::Place, chart);
        graph.setProps(p);
        graph.WinSet();
        landed(graph);
    }
}

TEST_F(MonitorWindow, StartUpStepsAndTheProjectButton)
{
    // The start-up steps are driven through the MonitorControl interface, in the order
    // prepareStart, loadFirstProject, loadPlacement, showTerminal.
    MonitorControl &m = *form;
    m.prepareStart();
    EXPECT_TRUE(CloseModeFlag);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Монитор удаленного доступа"));
    m.loadFirstProject();
    EXPECT_TRUE(ProjectLoaded);
    // Once the first project loads, the title switches to the online monitor caption with the
    // station name.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Server OnLine monitor [ PLC_1 ]"));
    form->setGeometry(50, 80, 1200, 700);
    m.loadPlacement(dir.filePath(QStringLiteral("System/INI/Window.ini")));
    EXPECT_EQ(form->geometry(), QRect(1, 63, 1279, 932)); // the site's [ViewTegForm]
    // Loading the placement sets the geometry but leaves the window hidden until showTerminal.
    EXPECT_FALSE(form->isVisible());
    // The operator list file sits under the archive path, in its LST folder.
    EXPECT_EQ(form->core().operListFile(), PathARC + QStringLiteral("/LST/LstOp.lst"));
    m.showTerminal();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Терминал"));
    // Closing only hides the window, which lives until the program ends.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
}

// The enlarge and restore keys: "NoDop" gives the pane's room to its neighbour, "Dop" brings the pane back; each
// key shows only while it can act.
TEST_F(MonitorWindow, PaneKeysHideAndShowTheirPanes)
{
    // The window is sized and shown so that isVisible reflects the panes' own state.
    form->resize(1400, 800);
    form->show();
    struct Case {
        const char *dop, *noDop, *pane;
    };
    const Case cases[] = {{"SpBut_DopNet", "SpBut_NoDopNet", "ValueListNet"},
                          {"SpBut_DopTree", "SpBut_NoDopTree", "ValueListChenal"},
                          {"SpBut_DopErrList", "SpBut_NoDopErrList", "ListAllarmsAll"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pane);
        // The alarm list lives on the Alarms page, which has to be current for its widgets to
        // count as visible.
        if (QString::fromLatin1(c.pane) == QStringLiteral("ListAllarmsAll"))
            form->PageControl->setCurrentWidget(form->page(TViewTegForm::PageAlarms));
        auto *dop = form->findChild<QPushButton *>(QString::fromLatin1(c.dop));
        auto *noDop = form->findChild<QPushButton *>(QString::fromLatin1(c.noDop));
        auto *pane = form->findChild<QWidget *>(QString::fromLatin1(c.pane));
        ASSERT_TRUE(dop && noDop && pane);
        EXPECT_TRUE(pane->isVisible());
        // At start every pane is shown, so only its hide key ("NoDop") is offered.
        EXPECT_FALSE(dop->isVisible());
        noDop->click();
        EXPECT_FALSE(pane->isVisible());
        EXPECT_TRUE(dop->isVisible());
        EXPECT_FALSE(noDop->isVisible());
        dop->click();
        EXPECT_TRUE(pane->isVisible());
        EXPECT_TRUE(noDop->isVisible());
    }
}

TEST_F(MonitorWindow, AllAlarmChannelsExportedAndTheLogSaved)
{
    form->loadFirstProject();
    // The export needs at least one alarm channel in the site project to have something to check.
    ASSERT_FALSE(form->Alarms->table().ListAllarmsAll().isEmpty()) << "the site project has alarm channels";
    const QString file = dir.filePath(QStringLiteral("alarms.txt"));
    (*prompts).answerFile(file);
    form->Alarms->ButAllarmsListExport->click();
    ASSERT_EQ((*prompts).fileDialogs().size(), 1u);
    EXPECT_EQ((*prompts).fileDialogs()[0].caption, QStringLiteral(" Файл экспорта полного списка аварий "));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The export is written in Windows-1251 with CR LF line ends, one non-empty line per alarm
    // channel, first line the first channel's caption.
    const QStringList lines = fromCp1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), form->Alarms->table().ListAllarmsAll().count());
    EXPECT_EQ(lines.first(), form->Alarms->table().ListAllarmsAll().item(0).Caption);
    EXPECT_TRUE(form->Memo_Log->toPlainText().contains(QStringLiteral("Экспорт списка событий: ") + file));

    const QString log = dir.filePath(QStringLiteral("Memo_1.txt"));
    form->Alarms->saveLog(log);
    QFile saved(log);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved log is the memo's text with each LF turned into CR LF, encoded in Windows-1251.
    EXPECT_EQ(fromCp1251(saved.readAll()), form->Memo_Log->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    auto *menu = form->findChild<QMenu *>(QStringLiteral("PopupMenuMemo_Log"));
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    // The log's context menu offers exactly these four actions, in this order.
    EXPECT_EQ(items, (QStringList{QStringLiteral("Выделить всё"), QStringLiteral("Копировать"), QStringLiteral("Сохранить"),
                                  QStringLiteral("Очистить все записи")}));
}

namespace {

// Collects the exception lines for one test.
class ExceptionLines {
public:
    // Installs a sink that collects every exception line while this object lives; the destructor
    // installs an empty sink again.
    ExceptionLines() { ScadaApplication::setExceptionSink([this](const QString &l) { lines << l; }); }
    ~ExceptionLines() { ScadaApplication::setExceptionSink({}); }
    QStringList lines;
};

} // namespace

// A fault under a control's handler is one exception line naming the control, and the same control then works:
// here the window's log fails once while the export runs.
TEST_F(MonitorWindow, AFailingClickIsOneExceptionLineNamingTheButtonAndTheButtonStillWorks)
{
    form->loadFirstProject();
    ExceptionLines caught;
    bool fail = true;
    // std::exchange returns true only on the first log line and sets fail to false, so exactly one
    // log write throws.
    const QMetaObject::Connection c = QObject::connect(&form->core(), &ViewTegCore::logAdded, [&fail] {
        if (std::exchange(fail, false))
            throw RangeError("Range check error");
    });
    const QString file = dir.filePath(QStringLiteral("alarms.txt"));
    (*prompts).answerFile(file);
    form->Alarms->ButAllarmsListExport->click();
    ASSERT_EQ(caught.lines.size(), 1) << caught.lines.join(QLatin1Char('\n')).toStdString();
    // The exception line names the class of the control whose handler failed and ends with the
    // error class and its message.
    EXPECT_TRUE(caught.lines[0].contains(QStringLiteral("> QPushButton> "))) << caught.lines[0].toStdString();
    EXPECT_TRUE(caught.lines[0].endsWith(QStringLiteral("> ERangeError : \"Range check error\" ")));
    // The fault stopped the export before the file was written.
    EXPECT_FALSE(QFile::exists(file)) << "the export stopped at the fault";

    (*prompts).answerFile(file);
    form->Alarms->ButAllarmsListExport->click();
    QObject::disconnect(c);
    // The second click adds no exception line and completes the export.
    EXPECT_EQ(caught.lines.size(), 1);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(form->Memo_Log->toPlainText().contains(QStringLiteral("Экспорт списка событий: ") + file));
}

// A tick that fails under its busy flag is one exception line naming the timer; the flag is down again and the
// timer goes on ticking.
TEST_F(MonitorWindow, AFailingTickIsOneExceptionLineNamingTheTimerAndTheTicksGoOn)
{
    form->loadFirstProject();
    ExceptionLines caught;
    int ticks = 0, busyWhileTicking = 0;
    // Each dump tick adds the busy flag's value at that moment and counts itself; only the first
    // one throws.
    const QMetaObject::Connection c = QObject::connect(&form->core(), &ViewTegCore::dumpTicked, [&] {
        busyWhileTicking += form->core().dumpTicking();
        if (++ticks == 1)
            throw RangeError("Range check error");
    });
    // A 1 ms interval lets the ticks come quickly; qWaitFor gives up after kHangMs if three never
    // arrive.
    form->TimerDump.start(1);
    const bool ticked = QTest::qWaitFor([&] { return ticks >= 3; }, kHangMs);
    form->TimerDump.stop();
    QObject::disconnect(c);
    ASSERT_TRUE(ticked) << "ticks after the failing one: " << ticks - 1;
    // The flag was set in every tick, the failing one included, so the sum equals the tick count.
    EXPECT_EQ(busyWhileTicking, ticks) << "every tick ran under the busy flag";
    // After the failing tick the flag is down again, otherwise later ticks could not run.
    EXPECT_EQ(form->core().dumpTicking(), 0);
    ASSERT_EQ(caught.lines.size(), 1) << caught.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(caught.lines[0].contains(QStringLiteral("> QTimer> "))) << caught.lines[0].toStdString();
    EXPECT_TRUE(caught.lines[0].endsWith(QStringLiteral("> ERangeError : \"Range check error\" ")));
}

// CT_Syn and CT_Dump show the run time of the last whole tick of each timer, what the pages do in it included; the
// panel beside the alarm channels shows them, and a hidden panel is not written.
TEST_F(MonitorWindow, RunTimeDisplaysShowEachTicksWholeRunTime)
{
    // The Russian locale gives a decimal comma, hence "12,00 мс".
    RussianLocale ru;
    FakeClock clock;
    // With the fake clock installed, time moves only when the handlers below advance it, so each
    // tick's run time is exact.
    ClockScope scope(clock);
    form->loadFirstProject();
    form->resize(1400, 800);
    form->show();
    form->PageControl->setCurrentWidget(form->page(TViewTegForm::PageAlarms));
    AlarmsPage &page = *form->Alarms;
    ASSERT_TRUE(page.Panel_Time->isVisible()) << "the panel shows with the list of all alarm channels";
    // The pages' share of each tick takes time on the clock.
    QObject context;
    QObject::connect(&form->core(), &ViewTegCore::synTicked, &context, [&] { clock.advanceMs(12); });
    // 37,250,000 ns is 37.25 ms, checked against CT_Dump.
    QObject::connect(&form->core(), &ViewTegCore::dumpTicked, &context, [&] { clock.advanceNs(37'250'000); });
    form->core().tickSyn();
    form->core().tickDump();
    EXPECT_EQ(form->core().view().CT_Syn, 12);
    EXPECT_EQ(form->core().view().CT_Dump, 37.25);
    EXPECT_EQ(page.CT_Syn->text(), QStringLiteral("12,00 мс"));
    EXPECT_EQ(page.CT_Dump->text(), QStringLiteral("37,25 мс"));

    // Hiding the alarm list hides the time panel beside it.
    page.ErrListPair.NoDop->click();
    ASSERT_FALSE(page.Panel_Time->isVisible());
    // While hidden, the run time is still measured: the handler still adds 37.25 ms.
    form->core().tickDump();
    EXPECT_EQ(form->core().view().CT_Dump, 37.25);
    // With the handler gone, the next dump tick takes no time on the fake clock, so CT_Dump
    // becomes 0.
    QObject::disconnect(&form->core(), &ViewTegCore::dumpTicked, &context, nullptr);
    form->core().tickDump();
    EXPECT_EQ(form->core().view().CT_Dump, 0);
    EXPECT_EQ(page.CT_Dump->text(), QStringLiteral("37,25 мс")) << "a hidden display is not written";
    page.ErrListPair.Dop->click();
    form->core().tickSyn();
    // The next synchronisation tick's end writes the catched-up dump time into the panel once it
    // is shown again.
    EXPECT_EQ(page.CT_Dump->text(), QStringLiteral("0,00 мс")) << "shown again, it catches up at the next tick's end";
}
