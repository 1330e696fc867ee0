// The plot widget: what it paints at known pixels, image export, printing, clicks and repaints.
#include "platform/Printing.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotWidget.h"
#include "platform/paint_support.h"
#include "support/PrintedPlot.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>

using namespace scada;
using scada::test::PaintCounter;
using scada::test::settle;

namespace {

constexpr double kT0 = 45000.0;          // a date, as the plot stores it
constexpr double kHour = 1.0 / 24;

// A black plot without grid and legend, one red channel on a fixed 0..10 axis.
void plainPlot(PlotModel &m)
{
    PlotBackground bg;
    bg.gridVisible = false;
    m.setBackground(bg);
    PlotLegend lg = m.legend();
    lg.visible = false;
    m.setLegend(lg);
    PlotYAxis y = m.yAxis(0);
    y.autoScale = false;
    y.min = 0;
    y.span = 10;
    m.setYAxis(0, y);
    m.addChannel(QStringLiteral("A"), QColor(255, 0, 0));
}

bool redNear(const QImage &img, QPointF at, int slack = 1)
{
    for (int dx = -slack; dx <= slack; ++dx)
        for (int dy = -slack; dy <= slack; ++dy)
            if (img.pixelColor(int(at.x()) + dx, int(at.y()) + dy) == QColor(255, 0, 0))
                return true;
    return false;
}

struct Rendered {
    QImage image;
    PlotFrame frame;
};

Rendered render(const PlotModel &m, QSize size = {400, 300})
{
    Rendered r{QImage(size, QImage::Format_RGB32), {}};
    QPainter p(&r.image);
    PlotViewState v;
    v.showToolbar = false;
    r.frame = renderPlot(p, QRectF(QPointF(0, 0), QSizeF(size)), m, v, QFont());
    return r;
}

} // namespace

TEST(PlotRenderTest, LineCrossesKnownPoint)
{
    PlotModel m;
    plainPlot(m);
    m.channel(0).addXY(kT0, 0);
    m.channel(0).addXY(kT0 + kHour, 10);
    const Rendered r = render(m);
    const QRectF &data = r.frame.layout.data;
    EXPECT_NEAR(r.frame.x.min, kT0, 1e-9); // tracking: the range is the data's
    EXPECT_NEAR(r.frame.x.max, kT0 + kHour, 1e-9);
    const QPointF mid(toPixelX(r.frame, kT0 + kHour / 2), toPixelY(data, r.frame.y[0], 5));
    EXPECT_TRUE(redNear(r.image, mid));
    EXPECT_FALSE(redNear(r.image, QPointF(mid.x(), toPixelY(data, r.frame.y[0], 9)), 2)); // above the line
    EXPECT_EQ(r.image.pixelColor(int(data.center().x()), int(data.top()) + 3), QColor(Qt::black));
}

TEST(PlotRenderTest, DenseDataDrawsEachColumnFromMinimumToMaximum)
{
    PlotModel m;
    plainPlot(m);
    // Far more points than pixels, swinging between 2 and 8: every column holds both extremes.
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        m.channel(0).addXY(kT0 + kHour * i / n, i % 2 ? 8 : 2);
    const Rendered r = render(m);
    const QRectF &data = r.frame.layout.data;
    const double x = kT0 + kHour * 0.37;
    for (double v : {2.0, 5.0, 8.0})
        EXPECT_TRUE(redNear(r.image, QPointF(toPixelX(r.frame, x), toPixelY(data, r.frame.y[0], v)), 0)) << v;
    EXPECT_FALSE(redNear(r.image, QPointF(toPixelX(r.frame, x), toPixelY(data, r.frame.y[0], 9.5)), 0));
}

TEST(PlotRenderTest, NullPointBreaksTheLineAndHiddenChannelIsNotDrawn)
{
    PlotModel m;
    plainPlot(m);
    m.channel(0).addXY(kT0, 5);
    m.channel(0).addNull(kT0 + kHour / 2);
    m.channel(0).addXY(kT0 + kHour, 5);
    Rendered r = render(m);
    const QRectF &data = r.frame.layout.data;
    const double y5 = toPixelY(data, r.frame.y[0], 5);
    EXPECT_FALSE(redNear(r.image, QPointF(toPixelX(r.frame, kT0 + kHour / 2), y5), 2));
    m.channel(0).addXY(kT0 + 2 * kHour, 5);
    r = render(m);
    EXPECT_TRUE(redNear(r.image, QPointF(toPixelX(r.frame, kT0 + 1.5 * kHour), y5)));
    const QPointF joined(toPixelX(r.frame, kT0 + 1.5 * kHour), y5);
    m.channel(0).setVisible(false);
    r = render(m);
    EXPECT_FALSE(redNear(r.image, joined, 3));
}

TEST(PlotRenderTest, AutoScaleFitsTheDataInView)
{
    PlotModel m;
    plainPlot(m);
    PlotYAxis y = m.yAxis(0);
    y.autoScale = true;
    m.setYAxis(0, y);
    m.channel(0).addXY(kT0, 100);
    m.channel(0).addXY(kT0 + kHour, 200);
    const Rendered r = render(m);
    EXPECT_DOUBLE_EQ(r.frame.y[0].min, 95);
    EXPECT_DOUBLE_EQ(r.frame.y[0].max, 205);
}

TEST(PlotWidgetTest, ImageExportIsValidPngAndJpegWithoutToolbar)
{
    QTemporaryDir dir;
    PlotWidget w;
    w.resize(400, 300);
    plainPlot(w.model());
    w.model().channel(0).addXY(kT0, 1);
    w.model().channel(0).addXY(kT0 + kHour, 9);
    ASSERT_TRUE(w.model().toolbarVisible());
    struct Case {
        const char *format;
        const char *file;
        const char *readAs;
    } cases[] = {{"PNG", "Plot.png", "png"}, {"JPEG", "Plot.jpg", "jpeg"}};
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QString error;
        ASSERT_TRUE(w.saveImage(path, c.format, 100, true, &error)) << error.toStdString();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.readAs));
        EXPECT_EQ(reader.size(), QSize(400, 300));
        EXPECT_FALSE(reader.read().isNull());
    }
    // The widget shows its toolbar at the top; the exported picture does not.
    const QImage shown = w.grab().toImage();
    const QImage exported = w.renderImage();
    EXPECT_EQ(shown.pixelColor(300, 24), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(exported.pixelColor(300, 2), QColor(Qt::black));
    EXPECT_EQ(w.renderImage(QSize(200, 100)).size(), QSize(200, 100));
    QString error;
    EXPECT_FALSE(w.saveImage(dir.filePath(QStringLiteral("none/x.png")), "PNG", -1, false, &error));
}

TEST(PlotWidgetTest, PrintsToPdf)
{
    QTemporaryDir dir;
    PlotWidget w;
    w.resize(640, 360);
    plainPlot(w.model());
    w.model().channel(0).addXY(kT0, 1);
    w.model().channel(0).addXY(kT0 + kHour, 9);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("plot.pdf")));
    printer.setDocName(QStringLiteral("График"));
    EXPECT_TRUE(w.print(printer, 1.0));
    EXPECT_TRUE(test::readFile(dir.filePath(QStringLiteral("plot.pdf"))).startsWith("%PDF"));
    EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Inch).left(), 1.0, 1e-6);
}

namespace {

// A trend as the windows show it: a titled plot, two long channel names that a third of a window cuts, labels of
// 8 pt, four hours of points.
void trendPlot(PlotModel &m, int channels = 2)
{
    m.setTitle(QStringLiteral("Контур №1"));
    PlotYAxis y = m.yAxis(0);
    y.title = QStringLiteral("Параметры");
    m.setYAxis(0, y);
    for (int c = 0; c < channels; ++c) {
        m.addChannel(c % 2 ? QStringLiteral("Работа контура %1").arg(c)
                           : QStringLiteral("Температура воды на входе в испаритель контура %1").arg(c),
                     QColor::fromHsv(c * 37 % 360, 255, 255));
        for (int i = 0; i <= 48; ++i)
            m.channel(c).addXY(kT0 + 4 * kHour * i / 48, 10 + i % 7 + c);
    }
}

QStringList keyOf(const PlotModel &m)
{
    QStringList names;
    for (int c = 0; c < m.channelCount(); ++c)
        names << m.channel(c).title();
    return names;
}

// The newest time label the widget shows.
QString newestShown(const PlotWidget &w)
{
    for (auto l = w.lastFrame().timeLabels.rbegin(); l != w.lastFrame().timeLabels.rend(); ++l)
        if (!l->text.isEmpty())
            return l->text;
    return {};
}

} // namespace

// The legend stands over the time axis's right end: the newest time label is shown left of it, never under it,
// whatever the plot's width and span (a minute of a trend window just started, hours of a main-window trend).
TEST(PlotWidgetTest, TheNewestTimeLabelStandsClearOfTheLegend)
{
    test::RussianLocale ru;
    for (const double span : {62.0 / 86400, 4 * kHour, 3.0})
        for (const int width : {500, 700, 1279, 1900}) {
            PlotWidget w;
            w.resize(width, 400);
            PlotModel &m = w.model();
            for (int c = 0; c < 3; ++c) {
                m.addChannel(QStringLiteral("Контур №1\\Авария датчика температуры воды %1").arg(c), Qt::red);
                for (int i = 0; i <= 20; ++i)
                    m.channel(c).addXY(kT0 + 5.0 / 86400 + span * i / 20, c + i % 3);
            }
            w.grab();
            const PlotFrame &f = w.lastFrame();
            const std::string name = std::to_string(span) + " days in " + std::to_string(width) + " px";
            ASSERT_FALSE(f.layout.legend.isEmpty()) << name;
            ASSERT_FALSE(f.timeLabels.empty()) << name;
            EXPECT_FALSE(f.timeLabels.back().text.isEmpty()) << name;
            EXPECT_LE(f.timeLabels.back().rect.right(), f.layout.legend.left()) << name;
        }
}

// A plot printed from any key, from a narrow or a wide window, on a printer of screen or high resolution or from
// the toolbar without a printer: laid out at the page's size, every word 7-12 pt within the margins, the title
// (name, station, period) above it, every channel's name whole in the key, and the newest time label the window
// shows.
TEST(PlotWidgetTest, PrintsReadableAndWholeFromAnyWindowWidth)
{
    QTemporaryDir dir;
    test::RussianLocale ru;
    ScriptedPromptsScope prompts;
    PrinterListScope none({});
    enum class Key { ScreenPrinter, HighPrinter, Toolbar };
    for (int width : {640, 1900}) {
        PlotWidget w;
        w.resize(width, 420);
        trendPlot(w.model());
        w.setPrintHeading([] { return PlotPrintHeading{.station = QStringLiteral("PLC_1 (Контроллер)")}; });
        w.grab();
        for (Key key : {Key::ScreenPrinter, Key::HighPrinter, Key::Toolbar}) {
            const std::string name = "width " + std::to_string(width) + ", key " + std::to_string(int(key));
            const QString pdf = dir.filePath(QStringLiteral("plot%1-%2.pdf").arg(width).arg(int(key)));
            if (key == Key::Toolbar) {
                prompts->answer(Yes);
                prompts->answerFile(pdf);
                ASSERT_TRUE(w.printDirect(w.model().title()));
            } else {
                QPrinter printer(key == Key::HighPrinter ? QPrinter::HighResolution : QPrinter::ScreenResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                const int resolution = printer.resolution();
                ASSERT_TRUE(w.print(printer, 1.0));
                EXPECT_EQ(printer.resolution(), resolution) << "the printer is left as it was set up";
            }
            const QStringList title = PlotPrintTitle(w.printHeading(), plotXRange(w.model()));
            EXPECT_EQ(title.value(0), QStringLiteral("Контур №1"));
            EXPECT_EQ(title.value(1), QStringLiteral("Станция: PLC_1 (Контроллер)"));
            EXPECT_TRUE(title.value(2).startsWith(QStringLiteral("Период: "))) << title.value(2).toStdString();
            const test::PrintedPlot printed = test::ReadPrintedPlot(pdf, w.font());
            test::ExpectReadablePlot(printed, title, keyOf(w.model()), newestShown(w), name);
            EXPECT_EQ(printed.pages, 1) << name;
            EXPECT_EQ(key == Key::Toolbar, printed.page.width() > printed.page.height())
                << name << ": the toolbar's print is in landscape, a printer as it was set up";
        }
    }
}

// Sizes a plot's settings ask outside what reads on paper are kept within it; the window's own fonts are not
// touched.
TEST(PlotWidgetTest, PrintedTextStaysWithinItsSizesWhateverTheSettingsAsk)
{
    QTemporaryDir dir;
    PlotWidget w;
    w.resize(900, 400);
    trendPlot(w.model());
    PlotModel &m = w.model();
    m.setTitleFont({Qt::white, 30, true, false});
    PlotLegend lg = m.legend();
    lg.font.size = 3;
    m.setLegend(lg);
    PlotXAxis x = m.xAxis();
    x.labelsFont.size = 4;
    m.setXAxis(x);
    PlotYAxis y = m.yAxis(0);
    y.labelsFont.size = 40;
    y.titleFont.size = 2;
    m.setYAxis(0, y);
    w.grab();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("sizes.pdf"));
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(w.print(printer));
    test::ExpectReadablePlot(test::ReadPrintedPlot(pdf, w.font()), {QStringLiteral("Контур №1")}, keyOf(m),
                             newestShown(w), "sizes");
    EXPECT_EQ(m.legend().font.size, 3);
    EXPECT_EQ(m.xAxis().labelsFont.size, 4);
}

// A key longer than the room beside the plot goes on pages of its own under the same title, every name whole.
TEST(PlotWidgetTest, ALongKeyPrintsOnPagesOfItsOwn)
{
    QTemporaryDir dir;
    PlotWidget w;
    w.resize(1200, 500);
    trendPlot(w.model(), 100);
    w.grab();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("key.pdf"));
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(w.print(printer));
    const test::PrintedPlot printed = test::ReadPrintedPlot(pdf, w.font());
    test::ExpectReadablePlot(printed, {QStringLiteral("Контур №1")}, keyOf(w.model()), newestShown(w), "key");
    EXPECT_GE(printed.pages, 2);
    for (int page = 0; page < printed.pages; ++page) {
        const bool titled = std::any_of(printed.words.begin(), printed.words.end(), [&](const test::PrintedWord &pw) {
            return pw.page == page && pw.text == QStringLiteral("№1");
        });
        EXPECT_TRUE(titled) << "page " << page;
    }
}

// The toolbar's print key of a plot whose window does not print its own way (the graph viewer's): without a
// printer the operator is told so and offered a PDF file named after the plot.
TEST(PlotWidgetTest, ToolbarPrintWithoutAPrinterSaysSo)
{
    ScriptedPromptsScope prompts;
    PrinterListScope none({});
    PlotWidget w;
    w.resize(700, 300);
    plainPlot(w.model());
    w.model().setTitle(QStringLiteral("Насосы: давление"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    prompts->answer(Yes);
    const auto buttons = toolbarButtonRects(w.lastFrame().layout.toolbar);
    QTest::mouseClick(&w, Qt::LeftButton, {}, buttons[int(PlotToolButton::Print)].center().toPoint());
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_EQ(prompts->shown()[0].text, QString::fromUtf16(printing::kNoPrinter));
    EXPECT_TRUE(prompts->fileDialogs().at(0).dir.endsWith(QStringLiteral("/Насосы_ давление.pdf")))
        << prompts->fileDialogs().at(0).dir.toStdString();
}

TEST(PlotWidgetTest, ClicksReportPointChannelAndAxis)
{
    PlotWidget w;
    w.resize(500, 300);
    plainPlot(w.model());
    PlotLegend lg = w.model().legend();
    lg.visible = true;
    w.model().setLegend(lg);
    w.model().addChannel(QStringLiteral("B"), Qt::green);
    for (int i = 0; i < 5; ++i) {
        w.model().channel(0).addXY(kT0 + kHour * i / 4, 2 * i);
        w.model().channel(1).addXY(kT0 + kHour * i / 4, 9);
    }
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    const PlotFrame &f = w.lastFrame();
    QSignalSpy point(&w, &PlotWidget::dataPointClicked);
    QSignalSpy focus(&w, &PlotWidget::channelFocused);
    QSignalSpy axis(&w, &PlotWidget::yAxisClicked);
    QSignalSpy axisDbl(&w, &PlotWidget::yAxisDoubleClicked);
    const QPointF p2(toPixelX(f, kT0 + kHour / 2), toPixelY(f.layout.data, f.y[0], 4));
    QTest::mouseClick(&w, Qt::LeftButton, {}, (p2 + QPointF(2, 1)).toPoint());
    ASSERT_EQ(point.count(), 1);
    EXPECT_EQ(point[0][0].toInt(), 0);
    EXPECT_EQ(point[0][1].toInt(), 2);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(w.focusedChannel(), 0);

    // The legend entry of channel B.
    const auto entries = legendEntryRects(f.layout.legend, w.model(), w.font());
    QTest::mouseClick(&w, Qt::LeftButton, {}, entries[1].center().toPoint());
    EXPECT_EQ(focus.count(), 2);
    EXPECT_EQ(focus[1][0].toInt(), 1);

    const QPoint onAxis = f.layout.yAxes[0].center().toPoint();
    QTest::mouseClick(&w, Qt::LeftButton, {}, onAxis);
    EXPECT_EQ(axis.count(), 1);
    QTest::mouseDClick(&w, Qt::LeftButton, {}, onAxis);
    EXPECT_EQ(axisDbl.count(), 1);

    // On channel B's trace between two of its points: B takes the focus, no point is reported.
    const QPointF between(toPixelX(f, kT0 + kHour * 3 / 8), toPixelY(f.layout.data, f.y[0], 9));
    QTest::mouseClick(&w, Qt::LeftButton, {}, (between + QPointF(0, 2)).toPoint());
    EXPECT_EQ(focus.count(), 3);
    EXPECT_EQ(focus[2][0].toInt(), 1);
    EXPECT_EQ(point.count(), 1);

    // Far from every point: nothing.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(p2.x()), int(f.layout.data.top()) + 2));
    EXPECT_EQ(point.count(), 1);
}

TEST(PlotWidgetTest, ToolbarZoomsAndResumes)
{
    PlotWidget w;
    w.resize(700, 300);
    plainPlot(w.model());
    w.model().channel(0).addXY(kT0, 1);
    w.model().channel(0).addXY(kT0 + kHour, 9);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    const auto buttons = toolbarButtonRects(w.lastFrame().layout.toolbar);
    QTest::mouseClick(&w, Qt::LeftButton, {}, buttons[int(PlotToolButton::ZoomIn)].center().toPoint());
    EXPECT_FALSE(w.model().xAxis().tracking);
    EXPECT_NEAR(w.model().xAxis().span, kHour / 2, 1e-9);
    EXPECT_NEAR(w.model().xAxis().min, kT0 + kHour / 4, 1e-9);
    QTest::mouseClick(&w, Qt::LeftButton, {}, buttons[int(PlotToolButton::Cursor)].center().toPoint());
    EXPECT_EQ(w.tool(), PlotTool::Cursor);
    QTest::mouseClick(&w, Qt::LeftButton, {}, buttons[int(PlotToolButton::Resume)].center().toPoint());
    EXPECT_TRUE(w.model().xAxis().tracking);
    settle();
    EXPECT_NEAR(w.lastFrame().x.min, kT0, 1e-9);
}

// The toolbar's keys stand whole in a plot of any width (the PLC manager's plots are 500 pixels wide): a plot
// narrower than a row of them puts them in more rows, above the data, and each is found where it is drawn.
TEST(PlotWidgetTest, ToolbarKeysWholeAtEveryWidth)
{
    for (int width : {700, 660, 642, 540, 500, 300, 90}) {
        PlotWidget w;
        w.resize(width, 400);
        plainPlot(w.model());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        settle();
        const PlotLayout &l = w.lastFrame().layout;
        const auto buttons = toolbarButtonRects(l.toolbar);
        ASSERT_EQ(buttons.size(), size_t(kPlotToolButtonCount));
        EXPECT_LE(l.toolbar.bottom(), l.data.top()) << width;
        for (int i = 0; i < kPlotToolButtonCount; ++i) {
            const QRectF &b = buttons[size_t(i)];
            EXPECT_TRUE(l.toolbar.contains(b)) << width << " key " << i;
            EXPECT_TRUE(QRectF(w.rect()).contains(b)) << width << " key " << i;
            EXPECT_LE(w.fontMetrics().horizontalAdvance(toolbarCaption(PlotToolButton(i))), b.width()) << i;
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(b.intersects(buttons[size_t(j)])) << width << " keys " << j << ' ' << i;
            EXPECT_EQ(w.toolbarButtonAt(b.center()), i) << width;
        }
    }
}

TEST(PlotWidgetTest, BatchRepaintsOnceAndUnchangedSettersNotAtAll)
{
    PlotWidget w;
    w.resize(400, 300);
    plainPlot(w.model());
    PaintCounter counter;
    w.installEventFilter(&counter);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    counter.paints = 0;
    w.beginUpdate();
    for (int i = 0; i < 500; ++i)
        w.model().channel(0).addXY(kT0 + i / 86400.0, i % 10);
    settle();
    EXPECT_EQ(counter.paints, 0); // nothing while the batch is open
    w.endUpdate();
    settle();
    EXPECT_EQ(counter.paints, 1);

    counter.paints = 0;
    w.model().channel(0).setColor(QColor(255, 0, 0));
    w.model().channel(0).setMarkersVisible(false);
    w.model().setLegend(w.model().legend());
    w.setTool(PlotTool::None);
    w.setFocusedChannel(-1);
    settle();
    EXPECT_EQ(counter.paints, 0);
}

// Values at the ends of the double range, not-a-number times and absurd axis settings paint without trouble.
TEST(PlotRenderTest, ExtremeValuesPaint)
{
    PlotModel m;
    plainPlot(m);
    PlotChannel &ch = m.channel(0);
    ch.addXY(qQNaN(), 1);
    ch.addXY(kT0, 1e308);
    ch.addXY(kT0 + kHour, -1e308);
    ch.addXY(kT0 + 2 * kHour, qInf()); // stored as a null point
    EXPECT_EQ(ch.kind(3), PointKind::Null);
    ch.setMarkersVisible(true);
    PlotAnnotation a;
    a.x = qInf();
    m.addAnnotation(a);
    for (bool autoScale : {true, false}) {
        PlotYAxis y = m.yAxis(0);
        y.autoScale = autoScale;
        y.min = 1e308;
        y.span = 1e308;
        m.setYAxis(0, y);
        const Rendered r = render(m);
        EXPECT_TRUE(std::isfinite(r.frame.y[0].span()));
        EXPECT_GT(r.frame.y[0].span(), 0);
    }
    PlotXAxis x = m.xAxis();
    x.tracking = false;
    x.min = -1e308;
    x.span = 1e-300;
    m.setXAxis(x);
    const Rendered r = render(m);
    EXPECT_TRUE(std::isfinite(r.frame.x.span()));
}
