// The report page of the main window bound to the refresh cycle: alarms of the image in the alarm journal, the
// count and the delete button, the content list with its presets and journal check box, the report rebuilt and its
// sections written by the next tick, saving as RTF with the default name, printing through the print form, and
// the operator journal copy.
#include "display/Monitor_Unit.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/report/MonitorReport.h"
#include "display/report/TFormReport.h"
#include "monitor/MonitorControl.h"
#include "platform/Clock.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QScrollBar>
#include <QTextEdit>
#include <QApplication>
#include <QTreeView>

using namespace scada;
using namespace scada::test;

namespace {

// Builds one main window with its refresh cycle and report page wired to each other, over a
// temporary program folder, a fixed clock and scripted prompts, so every time, name and answer the
// tests compare is fixed in advance.
class ReportPageTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // Fills the channel tables the tests read (Contur_K1 to K3 and Sys_Fire_List); a failed
        // load stops the test before any page is built.
        ASSERT_TRUE(LoadTagTables(nullptr));
        ASSERT_TRUE(dir.isValid());
        // Points the program folder at the temporary directory, so the save test's "Архив
        // Оператора" folder is created there and removed with it.
        PathExe = dir.path() + QLatin1Char('/');
        // The operator name set here is the one the report header, the print form and the journal
        // expectations compare against.
        OperatorName = QStringLiteral("Иванов");
        // The cycle gets the page both as its alarm list and as its report, and the page gets the
        // cycle back, so a tick writes into the page and the page's own actions reach the cycle.
        refresh = new MonitorRefresh(monitor);
        page = new MonitorReport(monitor);
        refresh->attachAlarmList(page);
        refresh->attachReport(page);
        page->attachRefresh(refresh);
    }
    // A control of the report page, by its name.
    template <class W>
    W *ctl(const char *name) const
    {
        // findChild searches the whole window by object name. EXPECT is used instead of ASSERT
        // because gtest's ASSERT macros only compile in functions returning void, and the failure
        // message names the missing control.
        W *w = monitor.findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Runs one refresh tick directly instead of waiting for the timer, so each test decides when
    // the cycle reads the image.
    void tick() { refresh->TimerSynTimer(); }
    // Sets one bit of the process image at the channel's PLC, word and bit, as the PLC link would.
    void setBit(const TChenRec &c, bool on) { SetImageBit(c.Plc, c.Word, c.Bit, on); }
    QString alarmCell(int row, int column) const
    {
        // Text of one cell of the alarm list. Column 0 holds the channel, column 1 the activation
        // time and column 2 the reset time.
        const QAbstractItemModel *m = ctl<QTreeView>("MonitorListViewAllarms")->model();
        return m->data(m->index(row, column)).toString();
    }
    int alarmIcon(int row) const
    {
        const QAbstractItemModel *m = ctl<QTreeView>("MonitorListViewAllarms")->model();
        // Reads the icon through the model's ImageIndexRole rather than through a decoration.
        return m->data(m->index(row, 0), AlarmListModel::ImageIndexRole).toInt();
    }
    QString reportText() const { return ctl<QTextEdit>("RichEdit_Mess")->toPlainText(); }
    QListWidgetItem *entry(const char *caption) const
    {
        // Finds the first entry whose caption matches exactly; value(0) gives null when there is
        // none.
        return ctl<QListWidget>("ReportList")->findItems(QString::fromUtf8(caption), Qt::MatchExactly).value(0);
    }

    RussianLocale ru;
    // The fixed clock makes the activation and reset times and the default file name the same on
    // every run.
    FakeClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0))};
    ClockScope clockScope{clock};
    ScriptedPromptsScope prompts;
    QTemporaryDir dir;
    TMonitor monitor;
    MonitorRefresh *refresh = nullptr;
    MonitorReport *page = nullptr;
};

TEST_F(ReportPageTest, AlarmsOfTheImageComeAndGoInTheAlarmList)
{
    // Adding Flg_Err to ConturALL indexes the error flag within the circuit's channel table.
    const TChenRec &err = Contur_K2[TContur_A::ConturALL + TConturALL::Flg_Err];
    const TChenRec &fire = Sys_Fire_List[3]; // "Пожар"
    setBit(err, true);
    // The alarm enters the list only when a tick reads the image, not when the bit is set.
    tick();
    ASSERT_EQ(ctl<QTreeView>("MonitorListViewAllarms")->model()->rowCount(), 1);
    EXPECT_EQ(alarmCell(0, 0), QStringLiteral("Контур №2: ") + err.Description);
    EXPECT_EQ(alarmCell(0, 1), QStringLiteral("2024г. Январь 15 - 12:00:00"));
    EXPECT_EQ(alarmIcon(0), 32);
    EXPECT_EQ(ctl<QLabel>("Lab_ErrCount")->text(), QStringLiteral("Всего активных аварий: 1"));

    // Two seconds later the error clears and a fire alarm comes. The cleared error stays in the
    // list with its reset time, so the list has two rows while the count still shows one active
    // alarm.
    clock.advanceMs(2000);
    setBit(err, false);
    setBit(fire, true);
    tick();
    ASSERT_EQ(ctl<QTreeView>("MonitorListViewAllarms")->model()->rowCount(), 2);
    // The newest alarm is on top, which pushes the cleared error down to row 1.
    EXPECT_EQ(alarmCell(0, 0), QStringLiteral("Пожар.сигнализация: ") + fire.Description);
    // Row 1 is now the cleared error, and its icon is no longer the one it had while active.
    EXPECT_EQ(alarmIcon(1), 6);
    EXPECT_EQ(alarmCell(1, 2), QStringLiteral("2024г. Январь 15 - 12:00:02"));
    EXPECT_EQ(ctl<QLabel>("Lab_ErrCount")->text(), QStringLiteral("Всего активных аварий: 1"));

    // The delete button removes only cleared rows. The active fire alarm remains, still with the
    // icon of an active row.
    ctl<QPushButton>("BtnDelErros")->click();
    ASSERT_EQ(ctl<QTreeView>("MonitorListViewAllarms")->model()->rowCount(), 1);
    EXPECT_EQ(alarmIcon(0), 32);
    setBit(fire, false);
    tick();
    // Once the last alarm is reset, the label shows its no-alarms text rather than a zero count.
    EXPECT_EQ(ctl<QLabel>("Lab_ErrCount")->text(), QStringLiteral("нет активных аварий"));
}

TEST_F(ReportPageTest, ReportRebuiltByItsButtonAndSectionsWrittenByTheNextTick)
{
    // Preset 1 is applied when the page is built: the alarms and journal entries are checked, and
    // the journal check box agrees with them.
    EXPECT_EQ(entry("Аварии")->checkState(), Qt::Checked) << "preset 1 at start";
    EXPECT_EQ(entry("Журнал")->checkState(), Qt::Checked);
    EXPECT_TRUE(ctl<QCheckBox>("CheckBox_AddErr")->isChecked());

    entry("Контур №1")->setCheckState(Qt::Checked);
    // The build button writes the header and the operator journal part at once. Circuit sections
    // only come from the cycle's draw on the next tick, so "Контур №1" is still missing here.
    ctl<QPushButton>("BitBtn_Mess")->click();
    EXPECT_TRUE(reportText().contains(QStringLiteral("Оператор: Иванов")));
    EXPECT_TRUE(reportText().contains(QStringLiteral("Журнал оператора пуст.")));
    EXPECT_FALSE(reportText().contains(QStringLiteral("Контур №1")));
    tick();
    // The section heading stands on its own line. Unchecked circuits get no section.
    EXPECT_TRUE(reportText().contains(QStringLiteral("\nКонтур №1\n")));
    EXPECT_FALSE(reportText().contains(QStringLiteral("Контур №2")));

    // The journal check box and the "Журнал" entry are one setting.
    ctl<QCheckBox>("CheckBox_AddErr")->click();
    // Clicking the check box unchecks the entry and rebuilds the report without the journal part.
    // Checking the entry sets the box back, so the two stay in step both ways.
    EXPECT_EQ(entry("Журнал")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(reportText().contains(QStringLiteral("Журнал оператора")));
    entry("Журнал")->setCheckState(Qt::Checked);
    EXPECT_TRUE(ctl<QCheckBox>("CheckBox_AddErr")->isChecked());

    // A preset chosen from the drop-down list checks its entries and rebuilds the report.
    ctl<QComboBox>("ReportListSelect")->setCurrentIndex(ReportCore::PresetCircuits); // as the operator's choice does
    ctl<QComboBox>("ReportListSelect")->activated(ReportCore::PresetCircuits);
    // The circuits preset checks every circuit entry and unchecks alarms and the journal. It
    // leaves the entry checked earlier by hand checked.
    EXPECT_FALSE(ctl<QCheckBox>("CheckBox_AddErr")->isChecked());
    EXPECT_EQ(entry("Контур №4")->checkState(), Qt::Checked);
    EXPECT_EQ(entry("Контур №1")->checkState(), Qt::Checked);
    EXPECT_EQ(entry("Аварии")->checkState(), Qt::Unchecked);
    tick();
    EXPECT_TRUE(reportText().contains(QStringLiteral("\nКонтур №4\n")));
}

TEST_F(ReportPageTest, TheReportIsRebuiltWhenItsPageComesUpAndWhenTheAlarmCountChanges)
{
    // Bringing the report page up raises the cycle's ReportRefresh flag, and the next tick
    // consumes it.
    monitor.PageControl->setCurrentIndex(TMonitor::PageReport);
    EXPECT_TRUE(refresh->cycle().view().ReportRefresh);
    tick();
    EXPECT_FALSE(refresh->cycle().view().ReportRefresh);
    const TChenRec &err = Contur_K1[TContur_A::ConturALL + TConturALL::Flg_Err];
    setBit(err, true);
    tick();
    // A new alarm changes the active count, which raises the flag again. The report rebuilt on
    // that tick already holds the alarm's row.
    EXPECT_TRUE(refresh->cycle().view().ReportRefresh);
    EXPECT_TRUE(reportText().contains(QStringLiteral("Контур №1: ") + err.Description)) << "the new alarm's row";
}

TEST_F(ReportPageTest, SavedAsRtfUnderTheDefaultName)
{
    // Builds the report first, so there is a document to save.
    ctl<QPushButton>("BitBtn_Mess")->click();
    // The scripted file dialog answers with a name that has no extension.
    prompts->answerFile(dir.filePath(QStringLiteral("Мой отчет")));
    ctl<QPushButton>("ButGornSave")->click();
    ASSERT_EQ(prompts->fileDialogs().size(), 1u);
    const auto &asked = prompts->fileDialogs()[0];
    EXPECT_EQ(asked.caption, QStringLiteral(" Сохранение отчета "));
    // The dialog starts at the default name inside "Архив Оператора" under the program folder.
    EXPECT_EQ(asked.dir, dir.filePath(QStringLiteral("Архив Оператора/Отчет_ZUQ_15_01_2024.rtf")));
    EXPECT_TRUE(asked.filter.startsWith(QStringLiteral("Файл отчета (*.rtf)")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Архив Оператора"))).isDir()) << "created when missing";
    const QByteArray rtf = readFile(dir.filePath(QStringLiteral("Мой отчет.rtf")));
    // The file is written with .rtf appended, and its content begins with the RTF header.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << "the default extension is added";
    EXPECT_TRUE(prompts->texts().filter(QStringLiteral("Отчет не сохранен")).isEmpty());

    // A path in a folder that does not exist makes the save fail, and exactly one failure message
    // is shown.
    prompts->answerFile(dir.filePath(QStringLiteral("нет такой папки/отчет.rtf")));
    ctl<QPushButton>("ButGornSave")->click();
    EXPECT_EQ(prompts->texts().filter(QStringLiteral("Отчет не сохранен")).size(), 1) << "a failed save says so";
}

TEST(ReportFileName, SlashesOfTheShortDateAreReplaced)
{
    // Keeps the process-wide default locale so it can be restored, because setDefault would
    // otherwise leak into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // short date M/d/yy
    // Slashes of the short date become underscores, in the locale's day and month order with a
    // four-digit year: 1_15_2024 under the US locale and 15_01_2024 under the Russian one.
    EXPECT_EQ(MonitorReport::DefaultFileName(QDate(2024, 1, 15)), QStringLiteral("Отчет_ZUQ_1_15_2024"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(MonitorReport::DefaultFileName(QDate(2024, 1, 15)), QStringLiteral("Отчет_ZUQ_15_01_2024"));
    QLocale::setDefault(saved);
}

TEST_F(ReportPageTest, PrintGoesThroughThePrintFormsPreview)
{
    TFormReport form;
    // Attaches a print form. It is detached again below before the form goes out of scope, so the
    // page keeps no pointer to it.
    page->attachPrintout(&form);
    ctl<QPushButton>("BitBtn_Mess")->click();
    QString title;
    // Catches the preview dialog instead of running it modally, records its title and rejects it,
    // so nothing is printed.
    ModalRunnerScope runner([&](QDialog &d) {
        title = d.windowTitle();
        return int(QDialog::Rejected);
    });
    ctl<QPushButton>("ButGornPrint")->click();
    page->attachPrintout(nullptr);
    EXPECT_EQ(title, QStringLiteral("Предварительный просмотр отчета"));
    // The form is filled before the preview: the system name, the operator, and a rich text equal
    // to the core's report document.
    EXPECT_EQ(form.QRLabelSystemName->text(), QStringLiteral("Холодильное оборудование"));
    EXPECT_EQ(form.QRLabelOperator->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(form.QRRichTextMess, page->core().Mess());
}

TEST_F(ReportPageTest, OperatorJournalCopyFollowsTheJournal)
{
    ListModel journal;
    page->attachOperatorJournal(&journal);
    ListRow row;
    row.Caption = QStringLiteral(" ");
    row.ImageIndex = 3;
    // The journal row has six subitems. The page's copy keeps only the first five.
    row.SubItems = QStringList{"15.01.2024 11:59:00", "Флаг", "ВКЛ.", "Иванов", "Пуск насоса", "extra"};
    journal.add(row);
    // The copy follows the journal on the tick.
    tick();
    ASSERT_EQ(page->operatorCopy().count(), 1);
    EXPECT_EQ(page->operatorCopy().item(0).ImageIndex, 3);
    EXPECT_EQ(page->operatorCopy().item(0).SubItems, row.SubItems.mid(0, 5));
    EXPECT_EQ(ctl<QTreeView>("MonitorListViewOperator")->model()->rowCount(), 1);
    ctl<QPushButton>("BitBtn_Mess")->click();
    const ReportDocument &mess = page->core().Mess();
    const auto line = std::find_if(mess.begin(), mess.end(), [](const ReportLine &l) { return l.Text.startsWith("15.01.2024"); });
    ASSERT_NE(line, mess.end());
    // The report line takes the time, the value, an empty field and the event, joined by TABs. The
    // type and operator columns are left out.
    EXPECT_EQ(line->Text, QStringLiteral("15.01.2024 11:59:00\tВКЛ.\t\tПуск насоса\t"));
    // ExpandTabs uses the line's own tab stops, which is how the pane lays the text out.
    EXPECT_TRUE(reportText().contains(ExpandTabs(line->Text, line->Tabs))) << "the pane shows its TABs at their stops";
}

// The report as the operator reads it on the main window at 1920 x 1080: the alarm's channel within the pane's
// view without scrolling, and every heading over its column as the pane lays them out.
TEST_F(ReportPageTest, TheLaidOutReportShowsTheChannelAndItsHeadingsOverTheirColumns)
{
    ListModel journal;
    page->attachOperatorJournal(&journal);
    ListRow row;
    row.Caption = QStringLiteral(" ");
    row.SubItems = QStringList{"15.01.2024 11:59:00", "Уставка", "22,5°C", "Иванов", "Уставка температуры (пред.:15,0)"};
    journal.add(row);
    const TChenRec &err = Contur_K2[TContur_A::ConturALL + TConturALL::Flg_Err];
    const TChenRec &fire = Sys_Fire_List[3];
    setBit(err, true);
    tick();
    clock.advanceMs(2000);
    setBit(err, false);
    setBit(fire, true);
    tick();

    // Shows the window at 1920 x 1080 with the run panel and page control visible, so the pane
    // gets a real layout once events are processed.
    monitor.setGeometry(0, 0, 1920, 1080);
    monitor.Panel_Start->hide();
    monitor.Panel_Run->show();
    monitor.PageControl->show();
    monitor.show();
    monitor.PageControl->setCurrentIndex(TMonitor::PageReport);
    tick();
    QApplication::processEvents();
    QTextEdit *pane = ctl<QTextEdit>("RichEdit_Mess");
    ASSERT_TRUE(pane->isVisible());
    ASSERT_EQ(pane->horizontalScrollBar()->value(), 0);
    // An alarm that comes while the operator reads the report rebuilds it: the report stays at its left edge.
    const TChenRec &more = Contur_K3[TContur_A::ConturALL + TConturALL::Flg_Err];
    // A new alarm arrives while the page is shown. Two ticks, with events processed after each,
    // let both the rebuild and its sections be laid out before the scroll bar is read.
    setBit(more, true);
    tick();
    QApplication::processEvents();
    tick();
    QApplication::processEvents();
    ASSERT_TRUE(reportText().contains(more.Description));
    EXPECT_EQ(pane->horizontalScrollBar()->value(), 0) << "the rebuilt report scrolled aside";

    // Where a text starts and ends in the pane's view, found after `from`.
    struct Span {
        int left = -1, right = -1, top = -1;
    };
    // The start's left and top come from a cursor collapsed to the match's start. The right edge
    // comes from the found cursor, which sits at the match's end. A text that is not found gives
    // all -1.
    auto span = [&](const QString &text, int from = 0) {
        const QTextCursor found = pane->document()->find(text, from);
        if (found.isNull())
            return Span{};
        QTextCursor start(pane->document());
        start.setPosition(found.selectionStart());
        const QRect a = pane->cursorRect(start), b = pane->cursorRect(found);
        return Span{a.left(), b.left(), a.top()};
    };
    const int view = pane->viewport()->width();
    // The right edge of each channel caption must fall inside the viewport's width.
    for (const QString &channel : {QStringLiteral("Контур №2: ") + err.Description, QStringLiteral("Пожар.сигнализация: ") + fire.Description}) {
        const Span s = span(channel);
        ASSERT_GE(s.left, 0) << channel.toStdString();
        EXPECT_LE(s.right, view) << channel.toStdString() << " beyond the pane's view of " << view;
    }

    // Searching after the "Канал" heading makes "Активация" and "Сброс" match the column headings
    // and not other text.
    const int headingAt = pane->document()->find(QStringLiteral("Канал")).selectionStart();
    ASSERT_GE(headingAt, 0);
    const Span activated = span(QStringLiteral("Активация"), headingAt), reset = span(QStringLiteral("Сброс"), headingAt);
    const Span firstRow = span(QStringLiteral("Контур №2: ")); // active at 12:00:00, reset at 12:00:02
    const int rowAt = pane->document()->find(QStringLiteral("Контур №2: "), headingAt).selectionStart();
    const Span on = span(QStringLiteral("2024г. Январь 15 - 12:00:00"), rowAt);
    const Span off = span(QStringLiteral("2024г. Январь 15 - 12:00:02"), rowAt);
    // Both times of the error row sit on the caption's line, and each heading's left edge equals
    // the left edge of the time below it.
    EXPECT_EQ(on.top, firstRow.top);
    EXPECT_EQ(off.top, firstRow.top);
    EXPECT_EQ(activated.left, on.left);
    EXPECT_EQ(reset.left, off.left);

    const int journalAt = pane->document()->find(QStringLiteral("Журнал оператора: ")).selectionStart();
    ASSERT_GE(journalAt, 0);
    // The journal headings are searched after the journal title and must start where their
    // column's value starts.
    EXPECT_EQ(span(QStringLiteral("Время"), journalAt).left, span(QStringLiteral("11:59:00"), journalAt).left);
    EXPECT_EQ(span(QStringLiteral("Значение:"), journalAt).left, span(QStringLiteral("22,5°C"), journalAt).left);
    EXPECT_EQ(span(QStringLiteral("Событие:"), journalAt).left, span(QStringLiteral("Уставка температуры"), journalAt).left);
}

// The real-time monitor as the report page's button reaches it.
struct EventPageMonitor : MonitorControl {
    void prepareStart() override {}
    void applyMailSwitch(const QString &) override {}
    void loadFirstProject() override {}
    void readEventList() override {}
    void loadPlacement(const QString &) override {}
    void loadOperatorJournal() override {}
    void showFirstPage() override {}
    void hideWindow() override {}
    void startUpFinished() override {}
    void savePlacement(const QString &) override {}
    void stopArchiveClient() override {}
    void stopLiveValues() override {}
    void saveJournals() override {}
    void showTerminal() override {}
    void showEventPage() override { ++eventPage; }
    const ListModel &operatorJournal() override { return journal; }
    int eventPage = 0;
    ListModel journal;
};

TEST_F(ReportPageTest, TheEventListButtonOpensTheMonitorOnItsEventPage)
{
    // With no monitor attached, the click has no effect.
    ctl<QPushButton>("ButOpenOperList")->click(); // no monitor yet: nothing happens
    EventPageMonitor viewTeg;
    page->attachMonitor(&viewTeg);
    ctl<QPushButton>("ButOpenOperList")->click();
    // Detaches the monitor before viewTeg goes out of scope.
    page->attachMonitor(nullptr);
    EXPECT_EQ(viewTeg.eventPage, 1);
    EXPECT_EQ(ctl<QPushButton>("ButOpenOperList")->toolTip(), QStringLiteral("Открыть список событий PLC"));
}

} // namespace
