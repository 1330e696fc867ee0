// Whole texts on the operator's screen: after a refresh on a busy image, every text shown by the main window (its
// bar and its pages), the two editors and the tag-list popup fits its control, and no two texts overlap; so does
// every window an operator can open, on every page, at the size the site stores for it and at its least size,
// with the program built as it runs. The plant panels are checked one by one, for every status, in
// panels_layout_test; CutTexts (text_fit_support.h) says how a new kind of control or a new window joins.
#include "program_start.h"
#include "app/AppWindows.h"
#include "display/Monitor_Unit.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "display/panels/PanelBase.h"
#include "display/panels/TFrSystems.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/taglist/ListTegForm.h"
#include "editors_support.h"
#include "monitor/lists/ChenListCore.h"
#include "monitor/archive/ArcPage.h"
#include "monitor/archive/ArcTable.h"
#include "monitor/view/AlarmsPage.h"
#include "monitor/view/ArcPageView.h"
#include "monitor/view/ChenListPanel.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/MonitorCommands.h"
#include "monitor/view/StructurePage.h"
#include "monitor/view/TViewTegForm.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "display/trends/PlotViewerForm.h"
#include "display/taglist/ListTeg_PT_Form.h"
#include "monitor/graph/TFormAxisSeting.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/graph/TNewGraphDlg.h"
#include "monitor/mail/TMailForm.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/TARC_View_Form.h"
#include "monitor/view/TFormExport.h"
#include "monitor/view/TFormOperList.h"
#include "platform/WindowGeometry.h"
#include "platform/Clock.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/TConnectForm.h"
#include "plc/link/ExchangeTrace.h"
#include "plc/link/TFormList.h"
#include "plc/login/TPassWorgDlg.h"
#include "plc/modbus/MdbForm.h"
#include "plc/manager/PLC_Form.h"
#include "support/InstalledSite.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"
#include "text_fit_support.h"

#include <QAbstractButton>
#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <climits>
#include <cmath>

using namespace scada;
using namespace scada::test;
using scada::test::InstalledSite;

namespace {

std::string lines(const QStringList &l) { return l.join(QLatin1Char('\n')).toStdString(); }

// WCAG's relative luminance of a colour.
double relativeLuminance(const QColor &c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

class TextFitTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        busyImage(13, true);
    }
    // The analog or discrete channel of the plant with the longest description (the editors' longest line), of
    // an access level no operator has.
    static TChenRec longest(bool analog)
    {
        TChenRec best;
        for (const TagTable &t : TagTables())
            for (const TChenRec &c : t.Chen)
                if ((analog ? AnalogChen(c) : DiscretChen(c)) && c.Description.size() > best.Description.size())
                    best = c;
        best.Access = 99;
        return best;
    }
    RussianLocale ru;
};

TEST_F(TextFitTest, MainWindowBarAndPages)
{
    TMonitor monitor;
    auto *refresh = new MonitorRefresh(monitor);
    monitor.setGeometry(0, 0, 1920, 1080);
    monitor.Panel_Start->hide();
    monitor.Panel_Run->show();
    monitor.Panel_Key->show();
    monitor.PageControl->show();
    monitor.show();
    refresh->TimerSynTimer();
    for (SelfTimedPanel *p : monitor.findChildren<SelfTimedPanel *>())
        p->TimerSynTimer();
    // Everything the bar can show at once.
    monitor.showAlarmLamp(true);
    monitor.showFireLamp(true);
    monitor.showNoLinkBanner(true);
    for (int page = 0; page < monitor.PageControl->count(); ++page) {
        monitor.PageControl->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(lines(CutTexts(&monitor)), "") << "page " << page;
    }
}

TEST_F(TextFitTest, TheBarKeepsItsPlaceAndTheLampsAreLit)
{
    TMonitor monitor;
    monitor.setGeometry(0, 0, 1920, 1080);
    monitor.Panel_Start->hide();
    monitor.Panel_Run->show();
    monitor.Panel_Key->show();
    monitor.PageControl->show();
    monitor.show();
    QApplication::processEvents();
    const QRect pages = monitor.PageControl->geometry();
    const QRect keys = monitor.BitBtnKey->geometry();
    for (bool on : {true, false}) {
        monitor.showAlarmLamp(on);
        monitor.showFireLamp(on);
        monitor.showNoLinkBanner(on);
        QApplication::processEvents();
        EXPECT_EQ(monitor.PageControl->geometry(), pages) << "lamps on: " << on;
        EXPECT_EQ(monitor.BitBtnKey->geometry(), keys) << "lamps on: " << on;
    }
    monitor.showAlarmLamp(true);
    EXPECT_TRUE(monitor.Led_Allarm->active());
    EXPECT_EQ(monitor.Led_Allarm->faceColor(), QColor(Qt::yellow));
    EXPECT_TRUE(monitor.Led_Fire->active());
    EXPECT_EQ(monitor.Led_Fire->faceColor().hue(), 0) << "red";

    // Each lamp's word reads against its face as drawn: most of the word's pixels stand out from the face as text
    // must (a contrast of 4.5:1), not only its darkest few, as thin black on red drew "ПОЖАР" dark red on red.
    for (Led *lamp : {monitor.Led_Allarm, monitor.Led_Fire}) {
        const QImage drawn = lamp->grab().toImage();
        const double face = relativeLuminance(lamp->faceColor());
        int ink = 0, reads = 0;
        for (int y = 2; y < drawn.height() - 2; ++y)
            for (int x = 2; x < drawn.width() - 2; ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.rgb() == lamp->faceColor().rgb())
                    continue;
                ++ink;
                const double l = relativeLuminance(c);
                reads += (std::max(l, face) + 0.05) / (std::min(l, face) + 0.05) >= 4.5;
            }
        ASSERT_GT(ink, 20) << lamp->text().toStdString();
        EXPECT_GE(2 * reads, ink) << lamp->text().toStdString() << ": " << reads << " of " << ink << " pixels read";
    }
}

// Start-up shows the start panel, then the bar alone, then the pages below it; shutdown the reverse. Nothing is
// shown before it stands where it stays: the start panel and the bar at the window's top from the first moment.
TEST_F(TextFitTest, TheBarStandsAtTheTopBeforeThePagesShow)
{
    TMonitor monitor;
    monitor.setGeometry(0, 0, 1920, 1080);
    monitor.show();
    QApplication::processEvents();
    auto top = [&](const QWidget *w) { return w->mapTo(&monitor, QPoint()).y(); };
    ASSERT_TRUE(monitor.ProgressBarStart->isVisible());
    EXPECT_LT(top(monitor.ProgressBarStart), 20) << "the start panel at the top";
    monitor.showStartPanel(false);
    monitor.showRunPanel(true);
    QApplication::processEvents();
    const int alone = top(monitor.Key_Doc);
    EXPECT_LT(alone, 20) << "the bar at the top while the pages are hidden";
    monitor.showKeyPanel(true);
    monitor.showPages(true);
    QApplication::processEvents();
    EXPECT_EQ(top(monitor.Key_Doc), alone) << "the bar where it stood";
    EXPECT_EQ(monitor.PageControl->geometry().bottom(), monitor.height() - 3) << "the pages take the rest";
}

TEST_F(TextFitTest, SetpointEditorWithTheLongestDescriptionAndBothWarnings)
{
    const TChenRec c = longest(true);
    ASSERT_FALSE(c.Description.isEmpty());
    for (bool operatorIn : {false, true}) {
        OperatorAccess = operatorIn;
        OperatorName = operatorIn ? QStringLiteral("Иванов") : QString();
        OperatorLevel = operatorIn ? 9 : 0;
        TMovPar_Form form;
        form.setChannel(c);
        ModalRunnerScope runner([&](QDialog &d) {
            d.show();
            QApplication::processEvents();
            EXPECT_TRUE(form.cLabel_EditEnabled->isVisibleTo(&form));
            EXPECT_EQ(form.cLabel_ParolEnabled->isVisibleTo(&form), !operatorIn);
            EXPECT_EQ(form.height(), TMovPar_Form::kCollapsedHeight);
            EXPECT_EQ(lines(CutTexts(&form)), "") << c.Description.toStdString();
            form.SpButtonProper->click();
            QApplication::processEvents();
            EXPECT_EQ(form.height(), TMovPar_Form::kExpandedHeight);
            EXPECT_EQ(lines(CutTexts(&form)), "") << "with its properties";
            return QDialog::Rejected;
        });
        form.ShowModal();
    }
}

TEST_F(TextFitTest, FlagEditorWithTheLongestDescriptionAndBothWarnings)
{
    const TChenRec c = longest(false);
    ASSERT_FALSE(c.Description.isEmpty());
    OperatorAccess = false;
    OperatorLevel = 0;
    TMovFlag_Form form;
    form.setChannel(c);
    ModalRunnerScope runner([&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(form.cLabel_EditEnabled->isVisibleTo(&form));
        EXPECT_TRUE(form.cLabel_ParolEnabled->isVisibleTo(&form));
        EXPECT_EQ(form.height(), TMovFlag_Form::kCollapsedHeight);
        EXPECT_EQ(lines(CutTexts(&form)), "") << c.Description.toStdString();
        form.SpButtonProper->click();
        QApplication::processEvents();
        EXPECT_EQ(form.height(), TMovFlag_Form::kExpandedHeight);
        EXPECT_EQ(lines(CutTexts(&form)), "") << "with its properties";
        return QDialog::Rejected;
    });
    form.ShowModal();
}

TEST_F(TextFitTest, TagListPopupOnEveryPlantList)
{
    TListTegForm popup;
    int lists = 0;
    for (const TagTable &t : TagTables()) {
        if (!t.IsList)
            continue;
        ++lists;
        popup.OpenList(QString::fromLatin1(t.Name), t.Chen, TagListWindow::CaptionOrder::KeepEmptySuffix);
        QApplication::processEvents();
        EXPECT_GE(popup.width(), TListTegForm::kClientWidth);
        EXPECT_LE(popup.width(), 1920 / 2);
        EXPECT_TRUE(popup.List->isColumnHidden(2)) << "addresses show in service mode only";
        EXPECT_EQ(lines(CutTexts(&popup)), "") << t.Name;
    }
    EXPECT_GT(lists, 10);

    // In service mode every row carries its address, in a column of its own that is shown whole as well.
    ServiceMode = true;
    popup.OpenList(QStringLiteral("Smardt"), Smardt_List, TagListWindow::CaptionOrder::KeepEmptySuffix);
    QApplication::processEvents();
    EXPECT_FALSE(popup.List->isColumnHidden(2));
    EXPECT_EQ(lines(CutTexts(&popup)), "");
}

// ---- The program's windows ----

// What the event loop has queued runs, and what that queues in turn (a layout, then the columns it fits).
void settle()
{
    for (int i = 0; i < 12; ++i)
        QApplication::processEvents();
}

// Calls `check` once for every page combination under root: each page of each tab widget, nested ones on each
// page of their own, with `where` naming the pages.
void forEachPage(QWidget *root, const QString &where, const std::function<void(const QString &)> &check)
{
    QList<QTabWidget *> top;
    for (QTabWidget *t : root->findChildren<QTabWidget *>()) {
        QWidget *p = t->parentWidget();
        while (p && p != root && !qobject_cast<QTabWidget *>(p))
            p = p->parentWidget();
        if (p == root)
            top << t;
    }
    if (top.isEmpty()) {
        check(where);
        return;
    }
    for (QTabWidget *t : top)
        for (int i = 0; i < t->count(); ++i) {
            t->setCurrentIndex(i);
            settle();
            forEachPage(t->widget(i), where + QStringLiteral(" / ") + t->tabText(i).trimmed(), check);
        }
}

// A station's archive of 90 days (the last ending 2026-12-13 23:59:59), one block a day, as the interpreter
// answers for it on the local route: every point of a block has its value but the archive's very last one, and
// the blocks of `silentWord` that reach the archive's end get no answer.
class FoundArchive final : public ArcLink {
public:
    static constexpr int kDays = 90;
    int silentWord = -1;

    QByteArray translate(const QByteArray &line, ArcListing *) override
    {
        const QList<QByteArray> t = line.mid(line.indexOf('.') + 1).split(' ');
        const QByteArray kind = t.value(0);
        if (kind == "ArcLeng")
            return "ARLG_0 10 " + names(first()) + ' ' + names(last()) + '|';
        if (kind == "ArcF_D") {
            QByteArray reply = "ARFD_" + QByteArray::number(kDays, 16).rightJustified(4, '0') + '|';
            for (int d = 0; d < kDays; ++d)
                reply += names(first() + qint64(d) * ArcPeriod::kSecondsPerDay).left(6) + '|';
            return reply;
        }
        if (kind == "ArcFileCount")
            return "FILC_0001|";
        if (kind != "ArcCh" || t.size() < 8)
            return {};
        const int interval = t[3].toInt();
        const qint64 from = seconds(t[4], t[5]), to = seconds(t[6], t[7]);
        if (t[2].toInt() == silentWord && to >= last())
            return {};
        QByteArray reply = "ARCH_0 " + t[2] + ' ' + t[3] + ' ' + QByteArray::number((to - from) / interval) + ' ' +
                           t[4] + ' ' + t[5] + '|';
        for (qint64 at = from; at < to; at += interval)
            reply += at + interval >= last() ? "----" : "FFFF";
        return reply;
    }
    bool queueLine(const QByteArray &) override { return false; }
    QByteArray transReply() const override { return {}; }
    void clearTransReply() override {}
    QString firstClient() const override { return QStringLiteral("MONITOR1"); }

private:
    static qint64 last() { return ArcSeconds(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59))); }
    static qint64 first() { return last() - kDays * qint64(ArcPeriod::kSecondsPerDay); }
    static QByteArray names(qint64 at)
    {
        QString folder, file;
        TimePointToFileNameArc(folder, file, ArcSecondsToTime(at));
        return folder.toLatin1() + ' ' + file.toLatin1();
    }
    static qint64 seconds(const QByteArray &folder, const QByteArray &file)
    {
        return ArcSeconds(FileNameArcToTimePoint(QString::fromLatin1(folder), QString::fromLatin1(file)));
    }
};

class ProgramWindows : public InstalledProgramWindows {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledProgramWindows::SetUp());
        fillBusy();
    }
    // The main window's refresh cycle, which it makes for itself.
    MonitorRefresh &refresh() const { return *windows->monitor().findChild<MonitorRefresh *>(); }

    // Every alarm of the site active, every channel of the project in the user list and the first of them chosen
    // for the archive page, PLC events and operator actions with long texts in the journals, the station and the
    // channel of the longest description selected in the trees.
    void fillBusy()
    {
        busyImage(13, true);
        ViewTegCore &core = ViewTegForm->core();
        const ProjectModel &project = core.project();
        int longest = 0;
        for (int i = 1; i < project.count(); ++i) {
            if (project.node(i)->level() == 1)
                ViewTegForm->chenList().addBranch(i);
            if (const TItemRec *r = project.record(i); r && r->ChenOK && r->Hint.size() > project.record(longest)->Hint.size())
                longest = i;
        }
        const QString text = project.record(longest)->Hint;
        for (int i = 0; i < 3; ++i) {
            AddListAction(19, QStringLiteral("Команда"), text + QStringLiteral(" (пред.:ВКЛ.)"), QStringLiteral("Откл."));
            AddListViewItemUnique(ViewTegForm->eventArchive().core().events(), 30, QStringLiteral("2026.12.13"),
                                  QStringLiteral("07:00:4%1").arg(i), QStringLiteral("Авария"), QStringLiteral("ВКЛ."),
                                  text + QStringLiteral(" ВКЛ."));
        }
        ASSERT_TRUE(showChannelEvents(core, ViewTegForm->Events->events(), longest, 3, QDateTime(QDate(2026, 12, 13), QTime(7, 0, 40))));
        core.selectStationNode(1);
        core.selectProjectNode(longest);
        ChenListCore &channels = ViewTegForm->chenList();
        for (int row = 0; row < 5 && row < channels.list().count(); ++row)
            channels.checkRow(row, true);
        showArchiveFound();
        core.tickSyn();
        core.tickDump();
        settle();
        ASSERT_TRUE(ViewTegForm->Archive->PanelPeriod->isVisibleTo(ViewTegForm->Archive));
        ASSERT_EQ(ViewTegForm->Events->events().ListViewEvents().count(), 3);
        ASSERT_FALSE(ViewTegForm->Structure->ValueListNet->item(2, 1)->text().isEmpty());
        ASSERT_EQ(ViewTegForm->Structure->ValueListChenal->item(2, 1)->text(), text);
    }

    // The archive page as after a search that found 90 days of archive, with the 7-day preset, a load that timed
    // out on its last block and a second search stopped at its first request: all its panels shown, the load key
    // among them.
    static void showArchiveFound()
    {
        static FoundArchive found;
        ViewTegForm->attachArcLink(&found);
        ArcPageView &view = *ViewTegForm->Archive;
        ArcPage &page = view.core();
        const ArcClient &arc = page.client();
        FakeClock clock;
        ClockScope scope(clock);
        const auto run = [&](int ticks) {
            for (int i = 0; i < ticks && arc.timerOn(); ++i) {
                clock.advanceMs(ArcClient::kTickMs);
                page.tick();
            }
        };
        view.But_ChARCClick();
        run(100);
        page.searchArchive();
        run(1000);
        ASSERT_EQ(arc.view().Lab_Files, QStringLiteral("90"));
        found.silentWord = arc.channels().back().Word;
        view.SpButtARCLoadClick();
        run(10000);
        ASSERT_EQ(arc.view().LabErrARC, ArcLoadError(QStringLiteral("TimeOut")));
        page.searchArchive();
        run(1);
        view.ArcAbortCikleClick();
        page.stopTimer();
        const ArcClient::View shown = arc.view();
        ASSERT_TRUE(shown.PanelPeriod && shown.PanelDAT && shown.Plot_Time && shown.Panel_Progress && shown.SpButtARCLoad);
    }

    // The window on every page, at each of the sizes.
    static QStringList cutTexts(QWidget *w, const QList<QSize> &sizes)
    {
        QStringList out;
        for (QSize s : sizes) {
            w->resize(s);
            w->show();
            settle();
            const QString size = QStringLiteral("%1x%2").arg(w->width()).arg(w->height());
            forEachPage(w, QString::fromLatin1(w->metaObject()->className()).remove(QStringLiteral("scada::")) + QLatin1Char(' ') + size,
                        [&](const QString &where) {
                            // A timer of the window may just have changed a text: its layout follows first.
                            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                            for (const QString &line : CutTexts(w))
                                out << where + QStringLiteral(": ") + line;
                        });
            w->hide();
        }
        return out;
    }

    ScriptedPromptsScope prompts;
    RussianLocale ru;
};

// The main window as the program builds it, at 1920 x 1080, on every page: the report page with every alarm of
// the site in its list, the operator journal's copy and the report built from both.
TEST_F(ProgramWindows, TheMainWindowsPagesWithTheirListsFull)
{
    TMonitor &main = windows->monitor();
    main.setGeometry(0, 0, 1920, 1080);
    refresh().TimerSynTimer();
    const auto *alarmList = main.findChild<QTreeView *>(QStringLiteral("MonitorListViewAllarms"));
    const auto *journalCopy = main.findChild<QTreeView *>(QStringLiteral("MonitorListViewOperator"));
    QTextEdit *pane = main.findChild<QTextEdit *>(QStringLiteral("RichEdit_Mess"));
    ASSERT_TRUE(alarmList && journalCopy && pane);
    ASSERT_GT(alarmList->model()->rowCount(), 10);
    ASSERT_GT(journalCopy->model()->rowCount(), 0);
    main.PageControl->setCurrentIndex(TMonitor::PageReport);
    refresh().TimerSynTimer();
    settle();
    ASSERT_TRUE(pane->toPlainText().contains(QStringLiteral("Канал")));
    // Every alarm's channel reads whole in the report without scrolling.
    const QAbstractItemModel *alarms = alarmList->model();
    for (int row = 0; row < alarms->rowCount(); ++row) {
        const QString channel = alarms->data(alarms->index(row, 0)).toString();
        const QTextCursor found = pane->document()->find(channel);
        ASSERT_FALSE(found.isNull()) << channel.toStdString();
        EXPECT_LE(pane->cursorRect(found).left(), pane->viewport()->width())
            << channel.toStdString() << " beyond the report's view";
    }
    QStringList cut;
    for (int page = 0; page < main.PageControl->count(); ++page) {
        main.PageControl->setCurrentIndex(page);
        settle();
        for (const QString &line : CutTexts(&main))
            cut << QStringLiteral("page %1: ").arg(page) + line;
    }
    EXPECT_TRUE(cut.isEmpty()) << lines(cut);
}

TEST_F(ProgramWindows, TheMonitorWindowAtItsStoredAndLeastSizes)
{
    EXPECT_EQ(ViewTegForm->size(), QSize(1279, 932)) << "the size the site stores";
    const QStringList cut = cutTexts(ViewTegForm, {QSize(1279, 932), ViewTegForm->minimumSize()});
    EXPECT_TRUE(cut.isEmpty()) << lines(cut);

    // As the window opens, every channel of the list shows its value and address beside its name, without scrolling.
    ViewTegForm->resize(1279, 932);
    ViewTegForm->show();
    settle();
    const QTreeView *list = ViewTegForm->PanelChenList->ListViewChenal;
    ASSERT_GT(list->model()->rowCount(), 500);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const QHeaderView *header = list->header();
    QString widest;
    for (int c = 0; c < header->count(); ++c)
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), list->viewport()->width())
            << "column " << c << ", the longest word of a name: " << leastWrappedWidth(list, header, 0, &widest) << " px in "
            << widest.toStdString();

    // Every alarm of the site listed, active and then ended: when each came ("Активация") and went ("Сброс") read
    // whole beside its channel, without scrolling, each column as wide as its widest text.
    ViewTegForm->PageControl->setCurrentIndex(TViewTegForm::PageAlarms);
    settle();
    const QTreeView *alarms = ViewTegForm->Alarms->ListViewAllarms;
    ASSERT_GT(alarms->model()->rowCount(), 100);
    const auto alarmColumnsInView = [&](const char *state) {
        SCOPED_TRACE(state);
        EXPECT_FALSE(alarms->horizontalScrollBar()->isVisible());
        const QHeaderView *columns = alarms->header();
        for (int c = 0; c < columns->count(); ++c) {
            if (columns->isSectionHidden(c))
                continue;
            EXPECT_LE(columns->sectionViewportPosition(c) + columns->sectionSize(c), alarms->viewport()->width())
                << "alarm column " << c;
            if (c > 0) {
                const QAbstractItemView *view = alarms; // the tree's own hint is reached through its base
                EXPECT_GE(columns->sectionSize(c), view->sizeHintForColumn(c))
                    << alarms->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            }
        }
    };
    alarmColumnsInView("active");
    busyImage(13, false);
    ViewTegForm->core().tickDump();
    settle();
    ASSERT_FALSE(alarms->model()->index(0, 2).data().toString().isEmpty()) << "the alarms ended";
    alarmColumnsInView("ended");
    busyImage(13, true);
    ViewTegForm->core().tickDump();

    // The station's properties read whole beside their keys, the station's caption among them, without scrolling.
    ViewTegForm->PageControl->setCurrentIndex(TViewTegForm::PageStructure);
    settle();
    const QTableWidget *station = ViewTegForm->Structure->ValueListNet;
    ASSERT_FALSE(station->item(3, 1)->text().isEmpty()) << "the station's caption";
    EXPECT_FALSE(station->horizontalScrollBar()->isVisible());
    const QHeaderView *columns = station->horizontalHeader();
    for (int c = 0; c < columns->count(); ++c)
        EXPECT_LE(columns->sectionViewportPosition(c) + columns->sectionSize(c), station->viewport()->width())
            << "column " << c << " of the station's properties";

    // The channel's properties read beside their keys without scrolling, all but its comment (as long as a
    // channel's name may be, shown whole beside the channel's picture).
    const QTableWidget *channel = ViewTegForm->Structure->ValueListChenal;
    const QFontMetrics cellFont(channel->font());
    const int valuesFrom = channel->horizontalHeader()->sectionSize(0);
    for (int r = 0; r < channel->rowCount(); ++r) {
        if (r == 2 || !channel->item(r, 1))
            continue;
        const QString value = channel->item(r, 1)->text();
        EXPECT_LE(valuesFrom + cellFont.horizontalAdvance(value) + 8, channel->viewport()->width())
            << channel->item(r, 0)->text().toStdString() << ": " << value.toStdString();
    }
    ViewTegForm->hide();
}

// The PLC manager with its own ticks stopped, so that its dump grid shows the words the test gives it when it gives
// them: the busy image at both sizes, then in each format a tick that brings the format's widest word into every
// cell, after a tick of the narrowest, right before the operator looks.
TEST_F(ProgramWindows, ThePlcManagerAtItsStoredAndLeastSizes)
{
    TPLC_Form &form = windows->plcForm();
    form.core().stopTimers();
    const int slot = form.core().dump().slot;
    ASSERT_GE(slot, 0);
    form.ComboBoxGridChange(form.findChild<QComboBox *>(QStringLiteral("ComboBoxGrid"))->currentIndex());
    QStringList cut = cutTexts(&form, {QSize(540, 790), form.minimumSize()});

    auto *grid = form.findChild<QTableWidget *>(QStringLiteral("StringGrid_Dump"));
    ASSERT_NE(grid, nullptr);
    const QFontMetrics fm(grid->font());
    auto fill = [&](uint16_t word) {
        for (int w = 0; w < MaxDumpWord; ++w)
            SetImageWord(slot, w, word);
        form.core().tickStatus();
    };
    form.resize(540, 790);
    form.show();
    form.showPage(TPLC_Form::PageDump);
    settle();
    const struct {
        const char *button;
        GridFormat format;
    } formats[] = {{"RadButDec", GridFormat::Dec}, {"RadButHex", GridFormat::Hex}, {"RadButInt", GridFormat::Int},
                   {"RadButChar", GridFormat::Char}};
    for (const auto &[button, format] : formats) {
        uint16_t narrowest = 0, widest = 0;
        int least = INT_MAX, most = -1;
        for (int w = 0; w <= 0xFFFF; ++w) {
            const int width = fm.horizontalAdvance(GridCellText(uint16_t(w), format));
            if (width < least) {
                least = width;
                narrowest = uint16_t(w);
            }
            if (width > most) {
                most = width;
                widest = uint16_t(w);
            }
        }
        form.findChild<QRadioButton *>(QLatin1String(button))->setChecked(true);
        fill(narrowest);
        form.hide(); // the operator opens the manager again on the narrowest words
        form.show();
        settle();
        fill(widest);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QString &line : CutTexts(&form))
            cut << QStringLiteral("%1 %2: ").arg(QLatin1String(button), GridCellText(widest, format)) + line;
    }
    form.hide();
    EXPECT_TRUE(cut.isEmpty()) << lines(cut);
}

// The other windows an operator opens, each as it opens (at the size it opens at) and at its least size: the
// archive table and plot of the load, the operator-journal viewer with the journal, the link window for a serial
// and for a socket link.
TEST_F(ProgramWindows, EveryOtherWindowAtItsOpeningAndLeastSizes)
{
    ViewTegForm->Archive->Key_ARC_TabClick();
    ViewTegForm->Archive->Key_ARC_PlotClick();
    ASSERT_EQ(ViewTegForm->Archive->plotWindows().size(), 1u);
    TGraphForm *arcPlot = ViewTegForm->Archive->plotWindows().front();
    ViewTegForm->Events->ButOpenOperListClick();
    ConnectCore &link = ConnectForm->core();
    const int linkType = link.typeIndex();
    link.SetTypeConnect(int(LinkType::LineModem));
    const QStringList serial = cutTexts(ConnectForm, {ConnectForm->minimumSize()});
    link.SetTypeConnect(linkType);

    const QList<QWidget *> opened{ConnectForm,   FormList,       MdbForm,     PassWorgDlg, ARC_View_Form, ARC_Events_Form,
                                  NewGraphDlg,   GraphForm,      FormOperList, MailForm,   ListTegForm, ListTeg_PT_Form,
                                  PlotViewerForm, FormExport,    FormAxisSeting, arcPlot};
    QStringList cut = serial;
    for (QWidget *w : opened) {
        ASSERT_NE(w, nullptr);
        w->show();
        settle();
        const QSize opening = w->size();
        w->hide();
        cut += cutTexts(w, {opening, WindowMinimumSize(w)});
    }
    EXPECT_TRUE(cut.isEmpty()) << lines(cut);
}

// The mail window's status reads whole at the window's opening and least sizes, with the longest a failed send says.
TEST_F(ProgramWindows, TheMailWindowsStatusReadsWhole)
{
    auto *status = MailForm->findChild<QLabel *>(QStringLiteral("LabelSMTPStatus"));
    ASSERT_NE(status, nullptr);
    status->setText(QStringLiteral("сертификат почтового сервера smtp.example.com:65535 не прошел проверку: он выдан "
                                   "не этому серверу или не заверен известным центром сертификации"));
    MailForm->show();
    settle();
    const QSize opening = MailForm->size();
    MailForm->hide();
    const QStringList cut = cutTexts(MailForm, {opening, WindowMinimumSize(MailForm)});
    EXPECT_TRUE(cut.isEmpty()) << lines(cut);
}

// A headless run has no window manager: every window an operator opens has a key of its own that puts it away,
// and opens over the main window's pages, never over its toolbar at the screen's top left corner nor over the
// page tabs (the monitor, "Проект", among them, at the placement the site stores for it).
TEST_F(ProgramWindows, EveryWindowOpensOverThePagesAndHasACloseKeyOfItsOwn)
{
    TMonitor &main = windows->monitor();
    ASSERT_TRUE(main.PageControl->isVisible());
    const QTabBar *tabs = main.PageControl->tabBar();
    const int pagesTop = tabs->mapToGlobal(QPoint(0, tabs->height())).y();
    const QRect screen = main.screen()->availableGeometry();
    ASSERT_GT(main.PageControl->mapToGlobal(QPoint()).y(), main.BitBtnKey->mapToGlobal(QPoint()).y() + main.BitBtnKey->height() - 1);

    main.BitBtnKey->click(); // the on-screen keyboard
    ViewTegForm->Events->ButOpenOperListClick();
    ViewTegForm->SpeedButton4Click(); // the event archive viewer
    main.Key_Tegs->click(); // "Проект": the monitor
    main.Key_PLC->click();  // "Настройки": the PLC manager
    windows->plcForm().BitBtnTerminalClick(); // the link window
    ViewTegForm->Archive->Key_ARC_PlotClick();  // an archive plot in a trend window
    ASSERT_EQ(ViewTegForm->Archive->plotWindows().size(), 1u);
    const struct {
        QWidget *window;
        const char *closeKey;
    } opened[] = {{main.keyboardWindow(), "KeyClose"},  {FormOperList, "SpButClose"}, {ARC_Events_Form, "SpButClose"},
                  {ViewTegForm, "SpeedButton9"},        {PLC_Form, "BitBtnClose"},    {ConnectForm, "SpButClose"},
                  {FormList, "SpButClose"},             {MdbForm, "BitBtnClose"},     {ARC_View_Form, "SpButClose"},
                  {ViewTegForm->Archive->plotWindows().front(), "SpButClose"}, {FormExport, "SpButClose"},   {MailForm, "SpeedButton9"},
                  {PlotViewerForm, "SpBut_DelGr"},      {NewGraphDlg, "CancelBtn"},   {FormAxisSeting, "SpBut_DelGr"},
                  {PassWorgDlg, "CancelBtn"},           {ListTegForm, "SpeedButton9"}};
    for (const auto &[w, closeKey] : opened) {
        ASSERT_NE(w, nullptr);
        const std::string name = w->metaObject()->className();
        w->show(); // the ones not opened above open as their keys open them
        settle();
        EXPECT_GE(w->geometry().top(), pagesTop) << name << " over the toolbar or the page tabs";
        EXPECT_TRUE(screen.contains(w->geometry())) << name;
        auto *key = w->findChild<QAbstractButton *>(QLatin1String(closeKey));
        ASSERT_NE(key, nullptr) << name;
        ASSERT_TRUE(key->isVisibleTo(w)) << name;
        const QPointer<QWidget> alive(w); // a trend window ends with its close
        key->click();
        settle();
        EXPECT_TRUE(!alive || !alive->isVisible()) << name << " stays after " << closeKey;
    }
}

// Windows opened from other windows: the tag list of every panel, asked for from panel after panel while the list
// stays open (it then moves to the next panel without showing anew), and the Modbus window beside the PLC manager.
// Each stands below the page tabs and on the screen; the Modbus window leaves the manager in view.
TEST_F(ProgramWindows, WindowsOpenedFromOthersStandBelowThePageTabs)
{
    TMonitor &main = windows->monitor();
    const QTabBar *tabs = main.PageControl->tabBar();
    const int pagesTop = tabs->mapToGlobal(QPoint(0, tabs->height())).y();
    const QRect screen = main.screen()->availableGeometry();
    int opened = 0;
    for (int page = 0; page < main.PageControl->count(); ++page) {
        main.PageControl->setCurrentIndex(page);
        settle();
        for (QWidget *panel : main.PageControl->widget(page)->findChildren<QWidget *>()) {
            if (auto *record = qobject_cast<RecordPanel *>(panel))
                record->Key_ListClick(record);
            else if (auto *timed = qobject_cast<SelfTimedPanel *>(panel))
                timed->Key_ListClick(timed);
            else
                continue;
            refresh().TimerSynTimer();
            settle();
            const std::string name = panel->objectName().toStdString();
            QWidget *list = ListTeg_PT_Form->isVisible() ? static_cast<QWidget *>(ListTeg_PT_Form) : ListTegForm;
            ASSERT_TRUE(list->isVisible()) << name;
            EXPECT_GE(list->geometry().top(), pagesTop) << name << " over the page tabs";
            EXPECT_TRUE(screen.contains(list->geometry())) << name;
            ++opened;
        }
    }
    EXPECT_GE(opened, 20);

    main.Key_PLC->click();
    settle();
    windows->plcForm().SpBut_ModbusClick();
    settle();
    ASSERT_TRUE(MdbForm->isVisible());
    EXPECT_FALSE(MdbForm->geometry().intersects(PLC_Form->geometry()))
        << MdbForm->x() << "+" << MdbForm->width() << " beside the manager at " << PLC_Form->x();
    EXPECT_GE(MdbForm->geometry().top(), pagesTop);
    EXPECT_TRUE(screen.contains(MdbForm->geometry()));
}

// A key that shows a window brings it in front with the focus, also when the window was open already behind
// another one ("Настройки" while "Проект" covers the PLC manager); the on-screen keyboard is raised but never takes
// the focus from the field it types into.
TEST_F(ProgramWindows, EveryKeyThatShowsAWindowBringsItToTheFront)
{
    TMonitor &main = windows->monitor();
    TPLC_Form &plc = windows->plcForm();
    // The protocol page's keys need an operator in.
    OperatorAccess = true;
    plc.core().tickStatus();
    auto press = [](QWidget *parent, const char *key) {
        auto *b = parent->findChild<QAbstractButton *>(QLatin1String(key));
        ASSERT_NE(b, nullptr) << key;
        b->click();
    };
    const struct {
        const char *key;
        std::function<void()> click;
        std::function<QWidget *()> window;
    } keys[] = {
        {"Настройки", [&] { main.Key_PLC->click(); }, [] { return PLC_Form; }},
        {"Проект", [&] { main.Key_Tegs->click(); }, [] { return ViewTegForm; }},
        {"the monitor's PLC key", [] { ViewTegForm->Commands->Key_PLCClick(); }, [] { return PLC_Form; }},
        {"Листинг", [&] { press(&plc, "Button7"); }, [] { return FormList; }},
        {"Modbus", [&] { plc.SpBut_ModbusClick(); }, [] { return MdbForm; }},
        {"the operator journal viewer", [] { ViewTegForm->Events->ButOpenOperListClick(); }, [] { return FormOperList; }},
        {"the event archive viewer", [] { ViewTegForm->SpeedButton4Click(); }, [] { return ARC_Events_Form; }},
        {"the archive table", [] { ViewTegForm->Archive->Key_ARC_TabClick(); }, [] { return ARC_View_Form; }},
        {"the archive plot", [] { ViewTegForm->Archive->Key_ARC_PlotClick(); },
         [] { return static_cast<QWidget *>(ViewTegForm->Archive->plotWindows().back()); }},
        {"the report's event list", [&] { press(&main, "ButOpenOperList"); }, [] { return ViewTegForm; }},
        {"the parameter export", [] { ViewTegForm->PanelChenList->BtnCreateThePNU->click(); }, [] { return FormExport; }},
        {"a trend's double click", [&] { main.Plot_Contur_DblClick(main.Plots[0]); }, [] { return PlotViewerForm; }},
    };
    QWidget cover;
    cover.setObjectName(QStringLiteral("Cover"));
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        for (int time = 0; time < 2; ++time) { // opened, then opened again while another window is in front
            cover.setGeometry(main.geometry());
            cover.show();
            cover.raise();
            cover.activateWindow();
            settle();
            ASSERT_EQ(QApplication::activeWindow(), &cover);
            ASSERT_NO_FATAL_FAILURE(k.click());
            settle();
            QWidget *w = k.window();
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible()) << time;
            EXPECT_EQ(QApplication::activeWindow(), w) << time;
        }
    }
    main.BitBtnKey->click();
    settle();
    ASSERT_TRUE(main.keyboardWindow()->isVisible());
    cover.activateWindow();
    settle();
    main.BitBtnKey->click();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &cover) << "the keyboard leaves the focus where it was";
}

} // namespace
