// The main window's trends and the plot viewer on paper: each print key, at the windows' default sizes and at
// others, gives a page whose every word reads at 7-12 pt within the margins, titled with the trend's name, its
// station and period, with every channel's name whole and the newest time label the window shows.
#include "display/Monitor_Unit.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/trends/OperatorTrends.h"
#include "display/trends/PlotViewerForm.h"
#include "platform/OleDate.h"
#include "platform/Printing.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotPrint.h"
#include "platform/plot/PlotWidget.h"
#include "support/PrintedPlot.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace scada;

namespace {

const QString kStation = QStringLiteral("PLC_1 (Контроллер холодильной станции)");

class TrendPrintFixture : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        ASSERT_TRUE(dir.isValid());
        PLCNet[0].Name = QStringLiteral("PLC_1");
        PLCNet[0].Caption = QStringLiteral("Контроллер холодильной станции");
    }

    QTemporaryDir dir;
    test::RussianLocale ru;
};

// Four hours of a sample every 10 s on the trend's used channels, ending at no round time (as a live trend does).
void fillFourHours(PlotModel &m)
{
    const double start = toOleDate(QDateTime(QDate(2026, 12, 14), QTime(5, 15, 7)));
    m.beginUpdate();
    for (int c = 0; c < m.channelCount(); ++c) {
        if (!m.channel(c).visibleInLegend())
            continue;
        m.channel(c).setRingBufferSize(1441);
        for (int i = 0; i <= 1440; ++i)
            m.channel(c).addXY(start + i * 10.0 / 86400, c < kMainTrendAnalog ? 8 + (i % 90) / 10.0 + c : 80 + c);
    }
    m.endUpdate();
}

QStringList keyNames(const PlotModel &m)
{
    QStringList names;
    for (int c = 0; c < m.channelCount(); ++c)
        if (m.channel(c).visibleInLegend() && !m.channel(c).title().isEmpty())
            names << m.channel(c).title();
    return names;
}

QString newestLabel(const PlotWidget &w)
{
    const auto &labels = w.lastFrame().timeLabels;
    for (auto l = labels.rbegin(); l != labels.rend(); ++l)
        if (!l->text.isEmpty())
            return l->text;
    return {};
}

void expectPrinted(const QString &pdf, const PlotWidget &w, const std::string &context)
{
    const QStringList title = PlotPrintTitle(w.printHeading(), plotXRange(w.model()));
    EXPECT_EQ(title.value(1), QStringLiteral("Станция: ") + kStation) << context;
    const test::PrintedPlot printed = test::ReadPrintedPlot(pdf, w.font());
    test::ExpectReadablePlot(printed, title, keyNames(w.model()), newestLabel(w), context);
    EXPECT_GT(printed.page.width(), printed.page.height()) << context << ": a plot prints in landscape";
}

void clickToolbarPrint(PlotWidget &w)
{
    w.grab();
    const auto keys = toolbarButtonRects(w.lastFrame().layout.toolbar);
    QTest::mouseClick(&w, Qt::LeftButton, {}, keys[int(PlotToolButton::Print)].center().toPoint());
}

// The toolbar's print key of every trend of the page "Оператор", without a printer: the PDF file it offers.
TEST_F(TrendPrintFixture, MainWindowTrendsPrintReadableAndWhole)
{
    ScriptedPromptsScope prompts;
    PrinterListScope none({});
    for (const QSize size : {QSize(1920, 1080), QSize(1249, 700)}) {
        TMonitor m;
        new MonitorRefresh(m);
        m.resize(size);
        m.PageControl->show();
        m.PageControl->setCurrentIndex(TMonitor::PageOperator);
        m.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
        for (const MainTrendLayout &layout : MainTrendLayouts()) {
            PlotWidget &plot = *m.Plots[size_t(layout.trend)];
            const std::string context = std::string(layout.name) + " at " + std::to_string(size.width());
            fillFourHours(plot.model());
            const QString pdf = dir.filePath(QStringLiteral("%1-%2.pdf").arg(QLatin1String(layout.name)).arg(size.width()));
            prompts->clear();
            prompts->answer(Yes);
            prompts->answerFile(pdf);
            clickToolbarPrint(plot);
            ASSERT_EQ(prompts->texts().value(0), QString::fromUtf16(printing::kNoPrinter)) << context;
            expectPrinted(pdf, plot, context);
        }
    }
}

// The viewer's "Печать" and its toolbar's print key, at its default size and wide: the copy's page names the station
// of the trend it was copied from.
TEST_F(TrendPrintFixture, ViewerPrintsReadableAndWhole)
{
    ScriptedPromptsScope prompts;
    TMonitor m;
    new MonitorRefresh(m);
    TPlotViewerForm viewer;
    m.attachPlotViewer(&viewer);
    PlotWidget &trend = *m.Plots[size_t(RefreshTrend::Plot_Contur_K1)];
    fillFourHours(trend.model());
    m.Plot_Contur_DblClick(&trend);
    ASSERT_TRUE(viewer.isVisible());
    for (const QSize size : {QSize(TPlotViewerForm::kDesignWidth, TPlotViewerForm::kDesignHeight), QSize(1900, 1000)}) {
        viewer.resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.XYPlot->grab();
        for (const bool toolbar : {false, true}) {
            const std::string context = std::to_string(size.width()) + (toolbar ? ", toolbar" : ", Печать");
            const QString pdf = dir.filePath(QStringLiteral("viewer-%1-%2.pdf").arg(size.width()).arg(toolbar));
            viewer.printer().setOutputFormat(QPrinter::PdfFormat);
            viewer.printer().setOutputFileName(pdf);
            if (toolbar)
                clickToolbarPrint(*viewer.XYPlot);
            else
                viewer.SpBut_Print->click();
            ASSERT_TRUE(QFileInfo::exists(pdf)) << context;
            expectPrinted(pdf, *viewer.XYPlot, context);
        }
    }
    EXPECT_TRUE(prompts->shown().empty()) << "a printer set up for a PDF file asks nothing";
}

} // namespace
