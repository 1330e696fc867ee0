// Every file dialog of the program, opened from its key as an operator opens it, offers file types that show the
// files it is for: the filter each key gives is read back from the dialog the program would show.
#include "program_start.h"
#include "app/AppWindows.h"
#include "display/Monitor_Unit.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/lists/ChenListCore.h"
#include "monitor/view/ChenListPanel.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/ObjectsPage.h"
#include "monitor/view/StructurePage.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/TARC_View_Form.h"
#include "monitor/view/TFormExport.h"
#include "monitor/view/TFormOperList.h"
#include "monitor/view/TViewTegForm.h"
#include "monitor/archive/ArcEvents.h"
#include "platform/Printing.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotWidget.h"
#include "plc/manager/PLC_Form.h"
#include "plc/modbus/MdbForm.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "tags/ListEvents.h"
#include "tags/ListView.h"
#include "tags/StationTable.h"
#include "text_fit_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace scada;
using namespace scada::test;

namespace {

// Each test starts the program's windows on an installed site; prepareSite runs first and adds the
// object list. The members stay alive for the whole test: prompts records every file dialog the
// program asks for, and ru keeps the Russian locale in force.
class FileDialogs : public InstalledProgramWindows {
protected:
    // An object list that the monitor loads at its start, so that the object keys have a row to work on.
    void prepareSite() override
    {
        // mkpath creates System/Objects and any missing parent folders; the test stops here if it
        // cannot.
        ASSERT_TRUE(QDir().mkpath(site.path(QStringLiteral("System/Objects"))));
        // One root item, so the object list has a row 0, which the "object picture" key selects
        // with index(0, 0).
        writeFile(site.path(QStringLiteral("System/Objects/ObjListSystem.ols")),
                  "[RootList]\r\n  ItemsCount=1\r\n[Item_0]\r\n   Type=P\r\n   Capt=P1\r\n   Hint=h\r\n   Index=P1\r\n"
                  "   Image=0\r\n");
    }

    // Rows in every list whose export asks for a file only when it has some.
    void fillLists()
    {
        // Node 0 is skipped; the first node at level 1 is added to the channel list as a branch.
        // If no node is at level 1, the channel list stays empty.
        const ProjectModel &project = ViewTegForm->core().project();
        for (int i = 1; i < project.count(); ++i)
            if (project.node(i)->level() == 1) {
                ViewTegForm->chenList().addBranch(i);
                break;
            }
        // One row in the event archive's list, so its export asks for a file.
        AddListViewItemUnique(ViewTegForm->eventArchive().core().events(), 30, QStringLiteral("2026.12.13"),
                              QStringLiteral("07:00:40"), QStringLiteral("Авария"), QStringLiteral("ВКЛ."),
                              QStringLiteral("Насос ВКЛ."));
        // The loop stops at the first channel whose record exists, is ChenOK and for which
        // showChannelEvents returns true. The assertion then requires both that such a channel was
        // found and that the event list is not empty.
        bool event = false;
        EventJournal &events = ViewTegForm->Events->events();
        for (int i = 1; i < project.count() && !event; ++i)
            event = project.record(i) && project.record(i)->ChenOK
                    && showChannelEvents(ViewTegForm->core(), events, i, 1, QDateTime(QDate(2026, 12, 13), QTime(7, 0, 40)));
        ASSERT_TRUE(event && !ViewTegForm->Events->events().ListViewEvents().isEmpty());
        // One operator action, so the operator journal exports have a row.
        AddListAction(19, QStringLiteral("Команда"), QStringLiteral("Насос"), QStringLiteral("Откл."));
        ViewTegForm->core().tickSyn();
        ViewTegForm->Events->ButOpenOperListClick();
        ViewTegForm->PanelChenList->BtnCreateThePNU->click();
    }

    // Finds the button by object name among all of window's children. An ASSERT inside a void
    // helper only returns from press, so callers run it under ASSERT_NO_FATAL_FAILURE, as the loop
    // below does with every key.
    static void press(QWidget *window, const char *key)
    {
        auto *b = window->findChild<QAbstractButton *>(QLatin1String(key));
        ASSERT_NE(b, nullptr) << key;
        b->click();
    }

    ScriptedPromptsScope prompts;
    RussianLocale ru;
};

// Turns UTF-8 literals into QStrings in the given order. Order matters, because each expected list
// is joined and compared as one string.
QStringList dialogEntries(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace

// Each key is pressed in turn. It must ask for exactly one file dialog, in the site's folder,
// whose filters read back as the expected list in both open and save mode.
TEST_F(FileDialogs, EveryKeysDialogOffersTheFilesItIsFor)
{
    ASSERT_NO_FATAL_FAILURE(fillLists());
    const QStringList lists = dialogEntries({"Файл спмска каналов (*.lst)", "Все файлы (*)"});
    const QStringList objects = dialogEntries({"Файл спмска объектов (*.ols)", "Все файлы (*)"});
    const QStringList exportsFour = dialogEntries({"Текстовый файл (*.txt)", "HTML-документ (*.htm)", "Excel-документ (*.csv)", "Все файлы (*)"});
    const QStringList exportsThree = dialogEntries({"Текстовый файл (*.txt)", "HTML-документ (*.htm)", "Все файлы (*)"});
    const QStringList reports = dialogEntries({"Файл отчета (*.rtf)", "Все файлы (*)"});
    const QStringList dumps = dialogEntries({"Дамп (*.dmp)", "Все файлы (*)"});
    TMonitor &main = windows->monitor();
    TPLC_Form &plc = windows->plcForm();
    // A local graph form, captured by reference in the "archive graph save" entry. It outlives the
    // loop because it is declared in the test's scope.
    TGraphForm archivePlot;
    // Each entry holds a trace label, the action that opens the dialog, and the filter names the
    // dialog must offer.
    const struct {
        const char *key;
        std::function<void()> open;
        QStringList offered;
    } keys[] = {
        {"channel list: open", [] { ViewTegForm->PanelChenList->SpBut_OpenList->click(); }, lists},
        {"channel list: save", [] { ViewTegForm->PanelChenList->SpBut_SaveList->click(); }, lists},
        {"object list: open", [] { ViewTegForm->Objects->SpBut_OpenListObj->click(); }, objects},
        {"object list: save", [] { ViewTegForm->Objects->SpBut_SaveListObj->click(); }, objects},
        {"object picture",
         [] {
             // Edit mode comes first; then row 0, written by prepareSite, is selected, and a
             // double-click on the picture asks for an image file.
             ObjectsPage &page = *ViewTegForm->Objects;
             page.SpBut_EditObj->click();
             page.ListViewObjets->setCurrentIndex(page.ListViewObjets->model()->index(0, 0));
             QTest::mouseDClick(page.ImageObj, Qt::LeftButton);
         },
         dialogEntries({"Изображения (*.bmp *.png *.jpg *.jpeg)", "Все файлы (*)"})},
        {"parameter export: CSV", [] { FormExport->BtnCreateThePNU->click(); }, dialogEntries({"Файл Excel (*.csv)", "Все файлы (*)"})},
        {"parameter export: TXT", [] { FormExport->BitBtn1->click(); }, dialogEntries({"Файл Text (*.txt)", "Все файлы (*)"})},
        {"parameter export: HTML", [] { FormExport->BitBtn2->click(); }, dialogEntries({"Файл HTML (*.htm)", "Все файлы (*)"})},
        {"event list export", [] { ViewTegForm->Events->ButExportList->click(); }, exportsFour},
        {"operator journal export", [] { ViewTegForm->Events->ButExportOperList->click(); }, exportsFour},
        {"alarm channels export", [] { press(ViewTegForm, "ButAllarmsListExport"); }, exportsFour},
        {"service messages: save",
         [] {
             // Every action titled "Сохранить" is triggered. If none matches, no dialog is asked
             // and the count check below fails.
             auto *menu = ViewTegForm->findChild<QMenu *>(QStringLiteral("PopupMenuMemo_Log"));
             ASSERT_NE(menu, nullptr);
             for (QAction *a : menu->actions())
                 if (a->text() == QStringLiteral("Сохранить"))
                     a->trigger();
         },
         dialogEntries({"Файл списка данных (*.txt)", "Все файлы (*)"})},
        {"operator journal viewer: export", [] { FormOperList->ButExportOperList->click(); }, exportsThree},
        {"operator journal viewer: open", [] { FormOperList->SpBut_OpenList->click(); },
         dialogEntries({"Файл списка (*.lst)", "Все файлы (*)"})},
        {"archive table export", [] { ARC_View_Form->ButExportList->click(); }, exportsThree},
        {"event archive export", [] { ARC_Events_Form->ButExportList->click(); }, exportsThree},
        {"project open", [] { ViewTegForm->Structure->OpenProjectExe->click(); },
         dialogEntries({"Файлы проекта (*.pro)", "Все файлы (*)"})},
        {"archive graph save", [&] { archivePlot.SpBut_PlotSaveARC->click(); },
         dialogEntries({"Файл графика архива (*.dat)", "Все файлы (*)"})},
        {"Modbus map open", [] { press(MdbForm, "SpBut_OpenList"); }, dialogEntries({"Файл спмска каналов (*.sdb)", "Все файлы (*)"})},
        {"PLC manager: dump save", [&] { press(&plc, "SpBut_SaveDump"); }, dumps},
        {"PLC manager: dump load", [&] { press(&plc, "SpBut_LoadDump"); }, dumps},
        {"PLC manager: journal save (an operator in)",
         [&] {
             // Access is switched on and the status tick runs before Save is pressed, so the form
             // sees an operator in.
             OperatorAccess = true;
             plc.core().tickStatus();
             press(&plc, "SpButtSave");
         },
         reports},
        {"report save", [&] { press(&main, "ButGornSave"); }, reports},
        {"a trend printed without a printer",
         [&] {
             // With an empty printer list, the program asks a question that is answered Yes, and
             // it then asks for a PDF file.
             const PrinterListScope none({});
             prompts->answer(Yes);
             main.Plots[0]->printDirect(QStringLiteral("Контур №1"));
         },
         dialogEntries({"Файл PDF (*.pdf)", "Все файлы (*)"})},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        // Counted before the key is pressed, so dialogs from earlier keys do not count toward this
        // key's one.
        const size_t before = prompts->fileDialogs().size();
        ASSERT_NO_FATAL_FAILURE(k.open());
        ASSERT_EQ(prompts->fileDialogs().size(), before + 1) << "the key opens one file dialog";
        // The last recorded dialog is the one this key just opened.
        const ScriptedPrompts::FileAsked &asked = prompts->fileDialogs().back();
        // In the site's folder, whatever folder the program was started from.
        EXPECT_TRUE(QDir::isAbsolutePath(asked.dir)) << asked.dir.toStdString();
        // The dialog's folder must equal the site folder or lie inside it. The added '/' keeps a
        // sibling from passing: with a site at /tmp/s, the folder /tmp/s2 is rejected.
        const QString siteFolder = QDir::cleanPath(site.folder());
        EXPECT_TRUE(QDir::cleanPath(asked.dir) == siteFolder || asked.dir.startsWith(siteFolder + QLatin1Char('/')))
            << asked.dir.toStdString();
        // The dialog is rebuilt from the recorded caption, folder and filter, once for open and
        // once for save. Filters are joined with " | " so that a mismatch prints the whole list.
        for (bool save : {false, true})
            EXPECT_EQ(QtPrompts::fileDialog(asked.caption, asked.dir, asked.filter, save)->nameFilters().join(QStringLiteral(" | ")).toStdString(),
                      k.offered.join(QStringLiteral(" | ")).toStdString());
    }
}

// The program's file dialog at the size it opens at: sizes in Russian, and every column, the places beside the
// files among them, as wide as its texts: name, size, type and date of change each read whole.
TEST(FileDialogLook, SizesReadInRussianAndEveryColumnShowsItsText)
{
    // The Russian locale gives the "байт"/"КБ"/"МБ" units and a comma as the decimal mark.
    RussianLocale ru;
    QTemporaryDir dir;
    // A folder shows with an empty size, which gives the expected "Архив=" row.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Архив")));
    const struct {
        const char *name;
        qint64 bytes;
        const char *size;
    } files[] = {
        {"пусто.log", 0, "0 байт"},          {"два.txt", 2, "2 байта"},          {"plcsim.log", 16, "16 байт"},
        {"TubPNU.sdb", 45'000, "43,9 КБ"},   {"modemsim", 186'400, "182 КБ"},    {"scada", 4'580'000, "4,37 МБ"},
        {"Отчет по авариям за декабрь.rtf", 1'234'567, "1,18 МБ"},
    };
    // resize sets an exact length without writing data. For example, 45'000 / 1024 = 43.95, shown
    // as "43,9 КБ"; 4'580'000 / 1048576 = 4.37, shown as "4,37 МБ"; and 2 bytes shows as "2
    // байта".
    for (const auto &f : files) {
        QFile file(QDir(dir.path()).filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(f.bytes));
    }
    // The filter is written as name|pattern pairs; the final true opens the dialog in save mode,
    // as in the loop above.
    const std::unique_ptr<QFileDialog> d = QtPrompts::fileDialog(
        QStringLiteral(" Файл экспорта "), dir.path() + QStringLiteral("/List_"),
        QStringLiteral("Текстовый файл|*.txt|Файл отчета|*.rtf|Все файлы|*.*"), true);
    // The last filter, "Все файлы", lists every file, not only the .txt ones.
    d->selectNameFilter(d->nameFilters().last());
    d->show();
    // Found by object name; the widget-based dialog has this view, so a null here stops the test.
    auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // Seven files plus the one folder, so 8 rows.
    const int rows = int(std::size(files)) + 1;
    // The file model fills in asynchronously, so the test waits until all rows have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == rows; }, kHangMs));
    // Lets pending events run before the texts are read and measured.
    QApplication::processEvents();
    QStringList shown, expected;
    // Each row becomes "name=size", taken from columns 0 and 1.
    for (int r = 0; r < rows; ++r) {
        const QModelIndex name = view->model()->index(r, 0, view->rootIndex());
        shown << name.data().toString() + QLatin1Char('=') + name.siblingAtColumn(1).data().toString();
    }
    expected << QStringLiteral("Архив=");
    for (const auto &f : files)
        expected << QString::fromUtf8(f.name) + QLatin1Char('=') + QString::fromUtf8(f.size);
    // Both lists are sorted, because the view lists folders first and may order names differently
    // from the table.
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // CutTexts reports texts in the dialog that do not read whole. The list must be empty, and on
    // failure it is printed.
    const QStringList cut = CutTexts(d.get());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}
