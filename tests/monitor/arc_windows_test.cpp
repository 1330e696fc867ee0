// The archive page "Архив" and the event archive viewer on their controls, against archives written by the
// program's own writers and read through the interpreter: channels chosen, the archive's extent shown, a load run
// by the page's own timer, the table window and an archive plot at the values of their times; event days listed,
// checked, loaded and shown.
#include "plc/manager/PlcArcLink.h"
#include "plc/server/TranslatorWiring.h"
#include "platform/Format.h"
#include "arc_events_support.h"
#include "arc_support.h"

#include "monitor/graph/TGraphForm.h"
#include "monitor/view/ArcPageView.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/TARC_View_Form.h"
#include "platform/OleDate.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotPrint.h"
#include "platform/plot/PlotWidget.h"
#include "plc/server/ArcExtentDisplay.h"
#include "support/ChannelRows.h"
#include "support/PrintedPlot.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

using namespace scada;
using scada::test::arcAt;
using scada::test::kHangMs;

// A user-list row for word w as the archive page reads it: range 0 to 65535, offset 0, coefficient
// 1, unit "бар" and name "W<w>". The tests add such rows to choose the channels the archive is
// read for.
ListRow windowsUserRow(int w)
{
    return test::userChannelRow(QStringLiteral("Слово %1").arg(w), {},
                                {.value = QStringLiteral("0"), .unit = QStringLiteral("бар"),
                                 .min = QStringLiteral("0"), .max = QStringLiteral("65535"),
                                 .offset = QStringLiteral("0"), .coef = QStringLiteral("1"), .word = w,
                                 .name = QStringLiteral("W%1").arg(w)});
}

// The page runs on the fixture's archive link, so its client reads the archive the fixture writes.
// The user list is made checkable and attached as the page's source of channels; a row added to it
// is then taken as chosen, as the warning test below shows.
class ArcPageWindow : public test::ArcFixture {
protected:
    void SetUp() override
    {
        ArcFixture::SetUp();
        user.setCheckable(true);
        page.setStations({QStringLiteral("PLC_1")});
        page.attachUserChannels(&user);
    }
    // Waits until the page's archive client has stopped its timer, which ends the job a button
    // started. A job still running after kHangMs fails the test.
    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.core().client().timerOn(); }, kHangMs));
    }

    ListModel user;
    ArcPageView page{link};
    test::RussianLocale ru;
    ScriptedPromptsScope prompts;
};

TEST_F(ArcPageWindow, LoadRunByThePageTimerShowsEveryValueAtItsTimeInTheTableAndThePlot)
{
    // 60 snapshots 10 s apart: snapshot k is taken at 22:00:00 + 10k s, and the last at 22:09:50.
    // Stopping the program writes the partly filled block.
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 60);
    stopProgram();
    user.add(windowsUserRow(5));
    user.add(windowsUserRow(7));
    page.show();
    EXPECT_TRUE(page.PanelARC->isHidden());

    // Choosing the archive opens its panel, shows the two rows taken and disables its own key. The
    // client's look-up then finds the extent.
    page.But_ChARC->click();
    EXPECT_FALSE(page.PanelARC->isHidden());
    EXPECT_FALSE(page.But_ChARC->isEnabled());
    EXPECT_EQ(page.Lab_CountChen->text(), QStringLiteral("2"));
    waitIdle();
    // The archive starts at the first snapshot.
    EXPECT_EQ(page.Label_StartArc->text(), formatMonthDateTime(QDateTime(QDate(2024, 3, 7), QTime(22, 0))));
    EXPECT_FALSE(page.PanelPeriod->isHidden());
    EXPECT_EQ(page.Plot_Time->model().channel(0).count(), 2) << "the archive bar shows the extent";

    // 22:00 to 22:09 at 60 s gives 9 points, 22:00 to 22:08, so the end is left out. Point j lies
    // 60j s in, at snapshot 60j / 10 = 6j; for example, j = 8 reads snapshot 48 of the 60.
    page.core().setPeriod(arcAt(2024, 3, 7, 22, 0, 0), arcAt(2024, 3, 7, 22, 9, 0), 60);
    page.SpButtARCLoad->click();
    waitIdle();
    EXPECT_FALSE(page.PanelDAT->isHidden());

    // The outputs name the project of the archive's station, with no station selected in the station tree.
    PLCNet[0].Project = QStringLiteral("PLC_1");
    page.Key_ARC_Tab->click();
    TARC_View_Form &table = page.tableWindow();
    EXPECT_TRUE(table.isVisible());
    EXPECT_TRUE(table.LabelCaptionForm->text().startsWith(QStringLiteral("Локальный (на диске) ( PLC_1 )  c ")))
        << table.LabelCaptionForm->text().toStdString();
    // 2 channels times 9 points make the 18.
    EXPECT_EQ(table.LabelParForm->text(), QStringLiteral("Каналов : 2, точек : 9, всего точек: 18"));
    const QAbstractItemModel *m = table.StGrid_ARC->model();
    ASSERT_EQ(m->rowCount(), 2);
    // A row per channel in the order added; the values start at column 2, one column per point.
    for (int j = 0; j < 9; ++j) {
        EXPECT_EQ(m->index(0, j + 2).data().toString(), QString::number(pattern(6 * j, 5))) << j;
        EXPECT_EQ(m->index(1, j + 2).data().toString(), QString::number(pattern(6 * j, 7))) << j;
    }
    table.TabTypeClick(1);
    // Turned vertical, the grid has a column for each of the 2 channels and two more, 4 in all.
    EXPECT_EQ(table.StGrid_ARC->model()->columnCount(), 4) << "the vertical view: a column per channel";
    table.close();

    page.Key_ARC_Plot->click();
    ASSERT_EQ(page.plotWindows().size(), 1u);
    TGraphForm *w = page.plotWindows()[0];
    EXPECT_TRUE(w->isVisible());
    // The title ends with a blank; the print test compares it trimmed.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Локальный (на диске) ( PLC_1 ) "));
    // An archive plot shows the archive save key and hides the plain one.
    EXPECT_FALSE(w->SpBut_PlotSaveARC->isHidden());
    EXPECT_TRUE(w->SpBut_PlotSave->isHidden());
    const PlotModel &plot = w->XYPlot->model();
    ASSERT_EQ(plot.channelCount(), 2);
    ASSERT_EQ(plot.channel(1).count(), 9);
    for (int j = 0; j < 9; ++j) {
        // The x of point j is minute j as an OLE date, and its y is the raw value of word 7 at
        // snapshot 6j.
        EXPECT_DOUBLE_EQ(plot.channel(1).x(j), toOleDate(ArcSecondsToTime(arcAt(2024, 3, 7, 22, j, 0))));
        EXPECT_DOUBLE_EQ(plot.channel(1).y(j), pattern(6 * j, 7));
    }
    page.Key_ARC_Plot->click();
    EXPECT_EQ(page.plotWindows().size(), 2u) << "earlier archive plots stay open";
}

// The archive plot's "Печать" and its plot's own print key, at the window's opening size and wide: every word 7-12 pt
// within the margins, under the plot's name, the archive's station and the period loaded, with every channel's
// caption whole in the key (the legend shows them cut short) and the newest time label the window shows.
TEST_F(ArcPageWindow, TheArchivePlotPrintsReadableAndWhole)
{
    // 1441 snapshots from 05:15:00 run to 05:15 + 1440 × 10 s = 09:15:00. Loaded by the minute up
    // to 09:15, they give 240 points, the last at 09:14, as the period line below expects.
    archive(QDateTime(QDate(2026, 12, 14), QTime(5, 15, 0)), 1441);
    stopProgram();
    // The station's caption follows its name in the second heading line.
    PLCNet[0].Caption = QStringLiteral("Контроллер холодильной станции");
    QStringList captions;
    // Six channels, words 3 to 8, each with a caption longer than the legend holds.
    for (int w = 3; w <= 8; ++w) {
        captions << QStringLiteral("Давление воды на входе в испаритель контура %1").arg(w);
        ListRow row = windowsUserRow(w);
        row.Caption = captions.back();
        user.add(row);
    }
    page.show();
    page.But_ChARC->click();
    waitIdle();
    page.core().setPeriod(arcAt(2026, 12, 14, 5, 15, 0), arcAt(2026, 12, 14, 9, 15, 0), 60);
    page.SpButtARCLoad->click();
    waitIdle();
    page.Key_ARC_Plot->click();
    ASSERT_EQ(page.plotWindows().size(), 1u);
    TGraphForm &w = *page.plotWindows()[0];
    ASSERT_EQ(w.XYPlot->model().channelCount(), 6);
    EXPECT_TRUE(w.XYPlot->model().channel(0).title().endsWith(QStringLiteral(".."))) << "the legend's title is cut";
    // Checked at the window's own size and at 1900 × 1000.
    for (const QSize size : {w.size(), QSize(1900, 1000)}) {
        w.resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Grabbing paints the plot, so lastFrame holds this size's time labels and toolbar layout.
        w.XYPlot->grab();
        QString newest;
        // newest keeps the text of the last time label that has any.
        for (const PlotTimeLabel &l : w.XYPlot->lastFrame().timeLabels)
            newest = l.text.isEmpty() ? newest : l.text;
        // Prints once by the plot's toolbar key and once by the window's key, each to its own PDF.
        for (const bool toolbar : {false, true}) {
            const std::string context = std::to_string(size.width()) + (toolbar ? ", toolbar" : ", Печать");
            const QString pdf = root.filePath(QStringLiteral("arc-%1-%2.pdf").arg(size.width()).arg(toolbar));
            w.printer().setOutputFormat(QPrinter::PdfFormat);
            w.printer().setOutputFileName(pdf);
            if (toolbar) {
                const auto keys = toolbarButtonRects(w.XYPlot->lastFrame().layout.toolbar);
                // The click lands at the centre of the Print key as the last frame laid it out.
                QTest::mouseClick(w.XYPlot, Qt::LeftButton, {}, keys[int(PlotToolButton::Print)].center().toPoint());
            } else {
                w.SpBut_Print->click();
            }
            // The heading lines are rebuilt from the plot's heading and x range, then checked line
            // by line.
            const QStringList title = PlotPrintTitle(w.XYPlot->printHeading(), plotXRange(w.XYPlot->model()));
            EXPECT_EQ(title.value(0), w.windowTitle().trimmed());
            EXPECT_EQ(title.value(1), QStringLiteral("Станция: N1 (Контроллер холодильной станции)"));
            // The first and the last point loaded, a minute apart.
            EXPECT_EQ(title.value(2), QStringLiteral("Период: 14.12.2026 05:15:00 — 14.12.2026 09:14:00"))
                << title.value(2).toStdString();
            test::ExpectReadablePlot(test::ReadPrintedPlot(pdf, w.XYPlot->font()), title, captions, newest, context);
        }
    }
}

// With an empty list the key only warns. After a row is added, the look-up over an archive never
// written finds nothing, and cancel puts the page back as before the first click.
TEST_F(ArcPageWindow, NoTickedChannelWarnsAndCancelRestoresThePage)
{
    page.show();
    page.But_ChARC->click();
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral(" Список не содержит отмеченных каналов  "));
    EXPECT_TRUE(page.PanelARC->isHidden());

    user.add(windowsUserRow(5));
    page.But_ChARC->click();
    waitIdle();
    EXPECT_EQ(page.Label_StartArc->text(), QStringLiteral("Архив не найден")) << "nothing archived yet";
    page.But_ChARC_Esc->click();
    EXPECT_TRUE(page.PanelARC->isHidden());
    EXPECT_TRUE(page.But_ChARC->isEnabled());
    EXPECT_EQ(page.Label_Arc_1->text(), QStringLiteral("Укажите канал или группу каналов в списке."));
}

// Wires the event form to its own client list, translator, engine interpreter and archive link,
// the same chain ArcFixture builds. The form's core gets the fixture's project.
class EventArchiveWindow : public test::ArcEventsFixture {
protected:
    void SetUp() override
    {
        ArcEventsFixture::SetUp();
        clients.append(QStringLiteral("MONITOR1"), true);
        form.attachArcLink(&link);
        form.core().setProject(&project);
    }

    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    ProtocolEngine engine;
    EngineInterpreter interpreter{translator, engine};
    PlcArcLink link{interpreter};
    TARC_Events_Form form;
    test::RussianLocale ru;
    ScriptedPromptsScope prompts;
};

TEST_F(EventArchiveWindow, DaysListedCheckedAndLoadedByTheWindowTimers)
{
    setArea(dayEvents(7));
    writeDay(QDate(2024, 3, 7));
    // Shown without a project loaded, the form shows its banner; shown again with one, both the
    // banner and the load panel are hidden.
    form.showFor({QStringLiteral("N1")}, false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Label_MessPro->isHidden()) << "no project loaded: the banner";
    form.showFor({QStringLiteral("N1")}, true);
    EXPECT_TRUE(form.Label_MessPro->isHidden());
    EXPECT_TRUE(form.PanelLoad->isHidden());

    // The info key's timer lists the archive's days: one file, whose day becomes the start label.
    form.But_Info_ARC->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.core().infoTimerOn(); }, kHangMs));
    EXPECT_FALSE(form.PanelLoad->isHidden());
    ASSERT_EQ(form.CheckListFileArc->count(), 1);
    EXPECT_EQ(form.Label_StartArc->text(), QStringLiteral("2024г. Март 07"));

    // The day is ticked before loading it.
    form.CheckListFileArc->item(0)->setCheckState(Qt::Checked);
    form.But_Load_ARC->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.core().loadTimerOn(); }, kHangMs));
    EXPECT_EQ(form.Label_ErrArcLoad->text(), QStringLiteral("Всего загружено событий: 5"));
    const QAbstractItemModel *m = form.ListViewEventsARC->model();
    ASSERT_EQ(m->rowCount(), 5);
    int command = -1;
    // Finds the pump start by its text in column 4; column 1 holds its time, and column 0's
    // background marks it as a command.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 4).data().toString().startsWith(QStringLiteral("Пуск насоса 1")))
            command = r;
    ASSERT_GE(command, 0);
    EXPECT_EQ(m->index(command, 1).data().toString(), QStringLiteral("2024.03.07_10:15:30"));
    EXPECT_EQ(m->index(command, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 245)) << "a command";
    // Row 3 reads "3", so the numbers start at 0.
    EXPECT_EQ(m->index(3, 0).data().toString(), QStringLiteral("3")) << "captions number the rows as drawn";
}

} // namespace
