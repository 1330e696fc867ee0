// The plot viewer: a snapshot of a main-window trend opened by a double click, its read-out at known points, the
// point and title switches, the schemes and their menu ticks, printing.
#include "display/Monitor_Unit.h"
#include "display/trends/OperatorTrends.h"
#include "display/trends/PlotViewerForm.h"
#include "platform/OleDate.h"
#include "platform/Printing.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotRenderer.h"
#include "platform/plot/PlotWidget.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace scada;

namespace {

// Fixed start time of every sample; with the 10 s steps in fillTrend it yields the read-out times
// 12:00:00, 12:00:10 and 12:00:20 that the cases below expect.
const QDateTime kT0(QDate(2024, 1, 15), QTime(12, 0, 0));

// A circuit trend with three points on channel 0, one on channel 7 and none on channel 1.
void fillTrend(PlotModel &m)
{
    // The K1 layout sets the model's title to "Контур №1" and its channel set; the copy test
    // relies on channel 2 coming out of it hidden and channel 1 visible.
    SetupTrendChannels(m, &MainTrendLayoutOf(RefreshTrend::Plot_Contur_K1));
    for (int i = 0; i < 3; ++i)
        m.channel(0).addXY(toOleDate(kT0.addSecs(10 * i)), 12.5 + i);
    // Channel 7 is a digital trace, so the read-out shows ">" for its point instead of a value.
    m.channel(7).addXY(toOleDate(kT0), 88);
}

// Each test gets a fresh viewer; model() reaches the model of the viewer's plot, which PlotCopy
// fills.
class ViewerFixture : public test::GlobalsFixture {
protected:
    TPlotViewerForm viewer;
    PlotModel &model() { return viewer.XYPlot->model(); }
};

TEST_F(ViewerFixture, CopyIsASnapshotAnEmptyChannelStaysEmpty)
{
    PlotModel source;
    fillTrend(source);
    // A line width of 3 on the source checks that the copy takes each channel's style as well as
    // its points.
    source.channel(0).setLineWidth(3);
    viewer.PlotCopy(source);
    EXPECT_EQ(model().title(), QStringLiteral("Контур №1"));
    ASSERT_EQ(model().channel(0).count(), 3);
    EXPECT_EQ(model().channel(0).y(2), 14.5);
    EXPECT_EQ(model().channel(0).lineWidth(), 3);
    EXPECT_EQ(model().channel(0).title(), source.channel(0).title());
    EXPECT_EQ(model().channel(1).count(), 0);
    EXPECT_TRUE(model().channel(1).visible());
    EXPECT_FALSE(model().channel(2).visible()) << "a hidden channel of the trend is hidden in the copy";
    // The source gains a fourth point after the copy, while the copy stays at 3.
    source.channel(0).addXY(toOleDate(kT0.addSecs(60)), 1);
    EXPECT_EQ(model().channel(0).count(), 3) << "the copy does not follow the live trend";

    // The next copy replaces the last one whole.
    PlotModel other;
    // Copying from the bypass layout must empty channel 0 and bring the title "Байпас" with it.
    SetupTrendChannels(other, &MainTrendLayoutOf(RefreshTrend::Plot_ByPass));
    other.channel(4).addXY(toOleDate(kT0), 30);
    viewer.PlotCopy(other);
    EXPECT_EQ(model().channel(0).count(), 0);
    EXPECT_EQ(model().channel(4).count(), 1);
    EXPECT_EQ(model().title(), QStringLiteral("Байпас"));
}

TEST_F(ViewerFixture, ReadOutAtKnownPoints)
{
    // The Russian locale gives the decimal comma and the month name "янв." in the expected texts.
    test::RussianLocale ru;
    PlotModel source;
    fillTrend(source);
    viewer.PlotCopy(source);
    const struct {
        int channel, index;
        QString text;
    } cases[] = {
        {0, 0, QStringLiteral("12,5 (2024г. янв. 15 - 12:00:00)")},
        {0, 2, QStringLiteral("14,5 (2024г. янв. 15 - 12:00:20)")},
        {7, 0, QStringLiteral(">")}, // a digital channel
        {0, 9, QStringLiteral(">")}, // no such point
    };
    for (const auto &c : cases) {
        // Sets the read-out directly, without a mouse; index 9 lies past the 3 points of channel 0
        // and falls back to ">".
        viewer.XYPlotClickDataPoint(c.channel, c.index);
        EXPECT_EQ(viewer.Label_X_Point->text(), c.text) << c.channel << "/" << c.index;
    }

    // A real click on the second point of channel 0.
    viewer.resize(TPlotViewerForm::kDesignWidth, TPlotViewerForm::kDesignHeight);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    // grab paints the widget, so lastFrame holds the data rectangle and axes used below to map
    // values to pixels.
    viewer.XYPlot->grab();
    const PlotFrame &f = viewer.XYPlot->lastFrame();
    // Maps point 1 of channel 0 (12:00:10, 13.5) to pixels through the first y axis, f.y[0], so
    // the click lands on that point.
    const QPoint at(qRound(toPixelX(f, model().channel(0).x(1))),
                    qRound(toPixelY(f.layout.data, f.y[0], model().channel(0).y(1))));
    QTest::mouseClick(viewer.XYPlot, Qt::LeftButton, {}, at);
    EXPECT_EQ(viewer.Label_X_Point->text(), QStringLiteral("13,5 (2024г. янв. 15 - 12:00:10)"));
    EXPECT_EQ(viewer.selectedChannel(), 0);
    EXPECT_EQ(viewer.LabelChenTitle->text(), source.channel(0).title());

    viewer.XYPlotGotFocusChannel(9); // a digital channel clears the title and the read-out
    EXPECT_TRUE(viewer.LabelChenTitle->text().isEmpty());
    EXPECT_EQ(viewer.Label_X_Point->text(), QStringLiteral(">"));
}

TEST_F(ViewerFixture, PointsAndTitlesToggle)
{
    // The marker switch toggles: the first click shows markers (checked on channel 5), the second
    // hides them (checked on channel 0).
    viewer.SpBut_MarkerChClick();
    EXPECT_TRUE(model().channel(5).markersVisible());
    viewer.SpBut_MarkerChClick();
    EXPECT_FALSE(model().channel(0).markersVisible()) << "twice: plain lines again";
    // One click of the hint switch shows the titles of both y axes.
    viewer.SpBut_HintChClick();
    EXPECT_TRUE(model().yAxis(0).titleVisible);
    EXPECT_TRUE(model().yAxis(1).titleVisible);

    // After clearChannels the switch leaves the titles as they were, so the second click does not
    // hide them.
    model().clearChannels(); // without channels the switches do nothing
    viewer.SpBut_HintChClick();
    EXPECT_TRUE(model().yAxis(0).titleVisible);
}

TEST_F(ViewerFixture, SchemesAndTheMenuTick)
{
    // The dark scheme is the default, with a transparent legend background.
    EXPECT_TRUE(viewer.DarkPlot->isChecked());
    EXPECT_EQ(model().legend().backgroundColor.alpha(), 0) << "white names are read on the dark background";
    // The light-scheme button sets the legend to the window's button colour, turns off the
    // gradient and makes the names black.
    viewer.SpeedButton1Click();
    EXPECT_EQ(model().legend().backgroundColor, viewer.palette().color(QPalette::Button));
    EXPECT_FALSE(model().background().gradient);
    EXPECT_EQ(model().legend().font.color, QColor(Qt::black));
    EXPECT_TRUE(viewer.DarkPlot->isChecked()) << "the button leaves the menu's tick alone";
    // The dark-scheme button brings back the gradient and the white axis titles.
    viewer.SpeedButton7Click();
    EXPECT_TRUE(model().background().gradient);
    EXPECT_EQ(model().yAxis(1).titleFont.color, QColor(Qt::white));
    // Triggering the menu action moves the tick from dark to light and applies the light scheme.
    viewer.LightPlot->trigger();
    EXPECT_TRUE(viewer.LightPlot->isChecked());
    EXPECT_FALSE(viewer.DarkPlot->isChecked());
    EXPECT_EQ(model().xAxis().scaleColor, QColor(Qt::black));
}

TEST_F(ViewerFixture, PrintsThePlotWithoutADialog)
{
    ScriptedPromptsScope prompts;
    // The printer setup dialog is the only prompt this test expects, and printing must not add
    // another.
    prompts->answerPrinterSetup(true);
    viewer.SpBut_PrintSetupClick();
    ASSERT_EQ(prompts->shown().size(), 1u);
    QTemporaryDir dir;
    // Sending output to a PDF file lets the test print without a printer device.
    viewer.printer().setOutputFormat(QPrinter::PdfFormat);
    viewer.printer().setOutputFileName(dir.filePath(QStringLiteral("plot.pdf")));
    PlotModel source;
    fillTrend(source);
    viewer.PlotCopy(source);
    ASSERT_TRUE(viewer.SpBut_PrintClick());
    EXPECT_EQ(viewer.printer().docName(), QStringLiteral("График"));
    EXPECT_TRUE(test::readFile(dir.filePath(QStringLiteral("plot.pdf"))).startsWith("%PDF"));
    EXPECT_EQ(prompts->shown().size(), 1u) << "printing asks nothing";
}

// Without a printer the viewer's "Печать" says so and offers the PDF file; the toolbar's print key does the same.
TEST_F(ViewerFixture, PrintingWithoutAPrinterSaysSoAndWritesThePdf)
{
    ScriptedPromptsScope prompts;
    // An empty printer list makes every print path take the no-printer branch.
    PrinterListScope none({});
    QTemporaryDir dir;
    // Sets PathSystem under the temporary folder; the file dialog proposes PathSystem/Save/
    // followed by the trend's title and ".pdf".
    SetPathGlobals(dir.path());
    PlotModel source;
    fillTrend(source);
    viewer.PlotCopy(source);
    // Yes answers the no-printer question and the file answer fills the save dialog, which shows
    // up in texts() as the second, empty entry.
    prompts->answer(Yes);
    prompts->answerFile(dir.filePath(QStringLiteral("Контур 1.pdf")));
    EXPECT_TRUE(viewer.SpBut_PrintClick());
    EXPECT_EQ(prompts->texts(), (QStringList{QString::fromUtf16(printing::kNoPrinter), QString()})) << "then the file";
    EXPECT_TRUE(test::readFile(dir.filePath(QStringLiteral("Контур 1.pdf"))).startsWith("%PDF"));
    EXPECT_EQ(prompts->fileDialogs().at(0).dir, PathSystem + QStringLiteral("/Save/Контур №1.pdf")) << "in the site's folder";

    prompts->clear();
    // Answering No stops after the message, so no file dialog follows.
    prompts->answer(No);
    viewer.resize(TPlotViewerForm::kDesignWidth, TPlotViewerForm::kDesignHeight);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.XYPlot->grab();
    const auto keys = toolbarButtonRects(viewer.XYPlot->lastFrame().layout.toolbar);
    QTest::mouseClick(viewer.XYPlot, Qt::LeftButton, {}, keys[int(PlotToolButton::Print)].center().toPoint());
    EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf16(printing::kNoPrinter)});
    // A main-window trend's own toolbar key offers its PDF file in the same folder.
    PlotWidget trend;
    fillTrend(trend.model());
    prompts->clear();
    prompts->answer(Yes);
    // Yes is answered but no file is scripted, so the dialog is cancelled and printDirect returns
    // false.
    EXPECT_FALSE(trend.printDirect(trend.model().title())) << "the file dialog cancelled";
    ASSERT_FALSE(prompts->fileDialogs().empty());
    EXPECT_EQ(prompts->fileDialogs().back().dir, PathSystem + QStringLiteral("/Save/Контур №1.pdf"));
}

TEST_F(ViewerFixture, DoubleClickOnAMainWindowTrendOpensTheViewer)
{
    TMonitor m;
    // Attaching the viewer is what lets a double click on a main-window trend copy that trend into
    // it.
    m.attachPlotViewer(&viewer);
    PlotWidget *k2 = m.Plots[size_t(RefreshTrend::Plot_Contur_K2)];
    fillTrend(k2->model());
    m.resize(1920, 1000);
    m.PageControl->show();
    m.PageControl->setCurrentIndex(TMonitor::PageOperator);
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    k2->grab();
    const QRectF data = k2->lastFrame().layout.data;
    // The double click lands inside the data area that grab has just laid out.
    QTest::mouseDClick(k2, Qt::LeftButton, {}, data.center().toPoint() + QPoint(0, 5));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(model().channel(0).count(), 3);
}

} // namespace
