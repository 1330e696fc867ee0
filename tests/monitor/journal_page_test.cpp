// The page "События" in the monitor window on a copy of the default site: the start-up and shutdown steps that
// read the event list and load and save the operator journal, the journal filled by the one-second tick, an event
// row leading to its node, and the operator-list viewer with its sort, export and stored lists.
#include "monitor/journal/EventJournal.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/TFormOperList.h"
#include "monitor/view/TViewTegForm.h"
#include "monitor_support.h"
#include "platform/Codec1251.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "plc/manager/NetConfig.h"
#include "tags/Address_Unit.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

using namespace scada;
using namespace scada::test;

namespace {

class EventsPageTest : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(useSiteCopy());
        form = std::make_unique<TViewTegForm>();
        form->create(dir.path(), false);
        form->loadFirstProject();
        page = form->Events;
        ASSERT_TRUE(page);
    }
    void TearDown() override
    {
        form.reset();
        MonitorFixture::TearDown();
    }
    // One event record at the site's event area (start word 1000): flag FL_AlarmPLC (11.03) switched on.
    void oneEvent()
    {
        const int s = PLCNet[0].StartAddr;
        const uint16_t area[15] = {1, 0, 0, 1, 0, 0, 0, 0, ArcEventSignature, 0,
                                   0x2405, 0x0709, 0x0300, static_cast<uint16_t>(0x4000 | (11 << 4) | 3), 0};
        WriteImageWords(0, s, 15, area);
    }
    void decode()
    {
        while (page->events().timerOn())
            page->events().tickEvents();
    }
    ViewTegCore &core() { return form->core(); }
    std::unique_ptr<TViewTegForm> form;
    EventsPage *page = nullptr;
    ScriptedPromptsScope prompts;
};

} // namespace

TEST_F(EventsPageTest, StartUpReadsTheEventsAndAnEventLeadsToItsNode)
{
    EXPECT_EQ(form->page(TViewTegForm::PageEvents), page);
    EXPECT_EQ(page->objectName(), QStringLiteral("TabSheetEvents"));
    EXPECT_EQ(page->Key_NewListEv->toolTip(), QStringLiteral("Обновить текущие данные в списке"));
    oneEvent();
    form->readEventList();
    EXPECT_TRUE(page->Progress_Events->isVisibleTo(page));
    decode();
    EXPECT_FALSE(page->Progress_Events->isVisibleTo(page));
    ASSERT_EQ(page->ListViewEvents->model()->rowCount(), 1);
    const QAbstractItemModel *m = page->ListViewEvents->model();
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("2024.05.07_09:03:00"));
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("ВКЛ."));
    EXPECT_EQ(m->index(0, 4).data().toString(), QStringLiteral("Авария PLC ВКЛ."));

    page->ListViewEvents->setCurrentIndex(m->index(0, 1));
    page->ListViewEventsDblClick();
    EXPECT_EQ(form->PageControl->currentIndex(), TViewTegForm::PageStructure);
    ASSERT_TRUE(form->core().project().selectedRecord());
    EXPECT_EQ(form->core().project().selectedRecord()->Name, QStringLiteral("FL_AlarmPLC"));

    // Another station's project empties the journal.
    emit form->core().stationSelected();
    EXPECT_EQ(m->rowCount(), 0);
}

// A double click on the station empties the journal and reads that station's events at once, without waiting for
// the PLC to record a new event or for "Обновить".
TEST_F(EventsPageTest, ADoubleClickOnTheStationShowsItsEventsAtOnce)
{
    oneEvent();
    form->readEventList();
    decode();
    const QAbstractItemModel *m = page->ListViewEvents->model();
    ASSERT_EQ(m->rowCount(), 1);
    core().openStation(1);
    EXPECT_TRUE(page->Progress_Events->isVisibleTo(page)) << "the refresh runs at once";
    decode();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("2024.05.07_09:03:00"));
    // The half-second watch sees the same area head: nothing more to read.
    core().setEventsAutoRefresh(true);
    page->events().watchArea();
    page->events().watchArea();
    decode();
    EXPECT_EQ(m->rowCount(), 1);
}

TEST_F(EventsPageTest, JournalFilledByTheTickSavedAtStopAndLoadedAtStart)
{
    OperatorName = QStringLiteral("Иванов");
    AddListAction(11, QStringLiteral("Уставка"), QStringLiteral("Уставка температуры воды"), QStringLiteral("12"));
    OperatorName.clear();
    form->core().tickSyn();
    const QAbstractItemModel *m = page->ListViewOperator->model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 4).data().toString(), QStringLiteral("Иванов"));
    EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).isNull());
    AddListAction(52, QStringLiteral("Команда"), QStringLiteral("Насос 1"), QStringLiteral("ВКЛ."));
    form->saveJournals(); // the last action is drained by the stop
    const QString file = form->core().operListFile();
    EXPECT_TRUE(file.startsWith(PathARC));

    form.reset();
    form = std::make_unique<TViewTegForm>();
    form->create(dir.path(), false);
    form->loadOperatorJournal();
    EXPECT_TRUE(form->Events->TimerDisk.isActive());
    ASSERT_EQ(form->Events->journal().ListViewOperator().count(), 2);
    EXPECT_EQ(form->Events->journal().ListViewOperator().item(1).SubItems.value(3), QStringLiteral("Иванов"));
}

TEST_F(EventsPageTest, ViewerShowsACopySortsExportsAndOpensStoredLists)
{
    AddListAction(11, QStringLiteral("Уставка"), QStringLiteral("b setpoint"), QStringLiteral("1"));
    AddListAction(52, QStringLiteral("Команда"), QStringLiteral("A command"), QStringLiteral("2"));
    form->core().tickSyn();
    page->ButOpenOperList->click();
    TFormOperList &viewer = page->viewer();
    EXPECT_EQ(FormOperList, nullptr) << "a viewer the page makes for itself is its own; only the program sets the global";
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Список действий Оператора"));
    EXPECT_EQ(page->LabNamePLC->text(), QStringLiteral("Список событий для: PLC_1"));
    EXPECT_EQ(viewer.CBoxPLC->text(), form->core().stationName());
    ASSERT_EQ(viewer.core().ListViewOperator().count(), 2);

    // Sorting the copy leaves the journal as it is.
    viewer.ListViewOperator->header()->sectionClicked(5);
    EXPECT_EQ(viewer.core().ListViewOperator().item(0).SubItems.value(4), QStringLiteral("A command"));
    viewer.ListViewOperator->header()->sectionClicked(5);
    EXPECT_EQ(viewer.core().ListViewOperator().item(0).SubItems.value(4), QStringLiteral("b setpoint"));
    EXPECT_EQ(page->journal().ListViewOperator().item(0).SubItems.value(4), QStringLiteral("A command"));

    const QString txt = dir.filePath(QStringLiteral("out/OpList_1"));
    prompts->answerFile(txt);
    viewer.ButExportOperList->click();
    const QByteArray text = readFile(txt + QStringLiteral(".txt"));
    EXPECT_TRUE(text.startsWith("1\t")) << text.constData(); // the copy keeps its captions when sorted
    EXPECT_EQ(text.count("\r\n"), 2);
    const QString html = dir.filePath(QStringLiteral("out/OpList_1.htm"));
    prompts->answerFile(html);
    viewer.ButExportOperList->click();
    EXPECT_TRUE(readFile(html).contains("<td>b setpoint</td>"));

    // A stored journal opened in the viewer; a file that is not a list file keeps the rows.
    ASSERT_TRUE(page->journal().save());
    prompts->answerFile(form->core().operListFile());
    page->journal().clear();
    viewer.SpBut_OpenList->click();
    EXPECT_EQ(viewer.core().ListViewOperator().count(), 2);
    writeFile(dir.filePath(QStringLiteral("x.lst")), "not a list");
    prompts->answerFile(dir.filePath(QStringLiteral("x.lst")));
    viewer.SpBut_OpenList->click();
    EXPECT_EQ(viewer.core().ListViewOperator().count(), 2);
    EXPECT_TRUE(prompts->texts().join(QLatin1Char('\n')).contains(QStringLiteral("ошибка сигнатуры")));
}

// The type chosen in the viewer's export dialog decides the format and the extension; "Все файлы" goes by the name.
TEST_F(EventsPageTest, ViewerExportFollowsTheChosenType)
{
    AddListAction(11, QStringLiteral("Уставка"), QStringLiteral("Уставка <Т1>"), QStringLiteral("1"));
    form->core().tickSyn();
    page->ButOpenOperList->click();
    TFormOperList &viewer = page->viewer();
    // A row of a stored list that lacks its last cells: written with empty cells, the rest of the list with it.
    ListRow shortRow;
    shortRow.Caption = QStringLiteral("9");
    shortRow.SubItems = {QStringLiteral("01.02.2024_10:00:00"), QStringLiteral("Короткая")};
    std::vector<ListRow> rows = viewer.core().ListViewOperator().items();
    rows.push_back(shortRow);
    viewer.showCopy(rows, viewer.core().view().Edit_nProject, viewer.core().view().CBoxPLC);

    const QString text = QStringLiteral("Текстовый файл (*.txt)"), html = QStringLiteral("HTML-документ (*.htm)"),
                  all = QStringLiteral("Все файлы (*)");
    struct Case {
        const char *name;
        QString type;
        const char *written;
        bool isHtml;
    } cases[] = {
        {"a", html, "a.htm", true},          {"b.html", html, "b.html", true}, {"c.HTM", html, "c.HTM", true},
        {"d.txt", html, "d.txt.htm", true},  {"e", text, "e.txt", false},      {"f.htm", text, "f.htm.txt", false},
        {"g", all, "g.txt", false},          {"h.htm", all, "h.htm", true},    {"i.log", all, "i.log", false},
        {"j", QString(), "j.txt", false},
    };
    for (const Case &c : cases) {
        const QString given = dir.filePath(QStringLiteral("exp/") + QString::fromLatin1(c.name));
        const QString written = dir.filePath(QStringLiteral("exp/") + QString::fromLatin1(c.written));
        prompts->answerFile(given, c.type);
        viewer.ButExportOperList->click();
        EXPECT_EQ(prompts->fileDialogs().back().filter, OperListViewer::exportFilter());
        ASSERT_TRUE(QFileInfo::exists(written)) << c.name;
        if (given != written) {
            EXPECT_FALSE(QFileInfo::exists(given)) << c.name;
        }
        const QString body = fromCp1251(readFile(written));
        if (c.isHtml) {
            EXPECT_TRUE(body.startsWith(QStringLiteral("<html>"))) << c.name;
            EXPECT_TRUE(body.contains(QStringLiteral("<td>Уставка &lt;Т1&gt;</td>"))) << c.name;
            EXPECT_TRUE(body.contains(QStringLiteral("<td>9</td>\r\n<td>01.02.2024_10:00:00</td><td>Короткая</td>"
                                                     "<td>-</td><td>-</td><td>-</td></tr>")))
                << c.name << ": " << body.toStdString();
        } else {
            EXPECT_TRUE(body.startsWith(QStringLiteral("0\t"))) << c.name;
            EXPECT_TRUE(body.endsWith(QStringLiteral("9\t01.02.2024_10:00:00\tКороткая\t\t\t\r\n"))) << c.name;
        }
    }
    EXPECT_TRUE(prompts->texts().filter(QStringLiteral("Экспорт не выполнен")).isEmpty());
}

TEST_F(EventsPageTest, MonitorExportsWriteWhatTheirEntriesSay)
{
    AddListAction(11, QStringLiteral("Уставка"), QStringLiteral("Уставка; Т1"), QStringLiteral("1"));
    form->core().tickSyn();
    const QString csv = dir.filePath(QStringLiteral("OpList_.csv"));
    page->exportOperList(csv);
    EXPECT_TRUE(readFile(csv).startsWith("0\t")); // the operator export writes the text lines for CSV too
    const QString all = dir.filePath(QStringLiteral("OpList_.dat"));
    page->exportOperList(all);
    EXPECT_EQ(readFile(all), readFile(csv));
    EXPECT_TRUE(form->core().logLines().last().startsWith(QStringLiteral("Экспорт списка действий оператора: ")));

    oneEvent();
    page->Key_NewListEvClick();
    decode();
    const QString evCsv = dir.filePath(QStringLiteral("ListEvents_.csv"));
    page->exportEvents(evCsv);
    EXPECT_TRUE(readFile(evCsv).contains(";"));
}
