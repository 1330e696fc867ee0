// The trend window: closing only through "Закрыть", sampling started and stopped at the chosen interval, a bad
// channel reported once on the exception line, saving into its graph folder and the placement read back, the
// Y-axis dialog and its colour buttons, deleting all data.
#include "monitor/graph/GraphFiles.h"
#include "monitor/graph/TFormAxisSeting.h"
#include "monitor/graph/TGraphForm.h"
#include "platform/ExceptionLine.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ModalRunner.h"
#include "platform/Printing.h"
#include "platform/Prompts.h"
#include "platform/WindowGeometry.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotPrint.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/ShapeOutline.h"
#include "support/ChannelRows.h"
#include "support/PrintedPlot.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

using namespace scada;

namespace {

// A global list, so the captureless sink lambda can append to it; each SetUp clears it.
QStringList reported; // the exception lines written

class GraphWindowTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        for (TRecordNet &s : PLCNet)
            s.LinkOK = 1; // the stations answer: sampling takes their words
        folder = dir.filePath(QStringLiteral("Chart/gW"));
        ASSERT_TRUE(QDir().mkpath(folder));
        reported.clear();
        // Every exception line goes into reported until TearDown sets an empty sink.
        ScadaApplication::setExceptionSink([](const QString &line) { reported << line; });
    }
    void TearDown() override
    {
        ScadaApplication::setExceptionSink({});
        GlobalsFixture::TearDown();
    }
    // A window as the graph page opens it.
    TGraphForm *opened(const QStringList &addresses)
    {
        // The window is made with new, and each caller takes ownership through unique_ptr or
        // QPointer.
        auto *w = new TGraphForm;
        GraphProps p;
        p.set(graphkey::Name, QStringLiteral("W"));
        p.set(graphkey::Place, folder);
        w->setProps(p);
        int n = 0;
        // Channels are captioned "Канал 1", "Канал 2" and so on in address order, each a Word
        // channel with unit "-" and max 1.
        for (const QString &a : addresses)
            w->channels().add(test::graphChannelRow(QStringLiteral("Канал %1").arg(++n), a,
                                                        {.kind = QStringLiteral("Word"), .unit = QStringLiteral("-"),
                                                         .max = QStringLiteral("1")}));
        // CreateGraph builds the plot from the channels before WinSet places the window from the
        // folder, and WinSet writes Plot.ini when it is missing.
        w->CreateGraph();
        w->WinSet();
        return w;
    }

    QTemporaryDir dir;
    QString folder;
};

TEST_F(GraphWindowTest, OnlyItsOwnCloseButtonClosesAndFreesIt)
{
    // QPointer turns null once the window is deleted, which the last check relies on.
    QPointer<TGraphForm> w = opened({QStringLiteral("0.1")});
    w->show();
    // A close from outside, as from the title bar, is ignored; only SpButClose closes the window
    // and frees it.
    w->close();
    EXPECT_TRUE(w->isVisible()) << "the title bar's close does nothing";
    w->SpButClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(GraphWindowTest, SamplingAtTheChosenIntervalABadChannelReportedOnce)
{
    FakeClock clock;
    ClockScope scope(clock);
    // "0.5" and "0.6" read words 5 and 6 of station 0; "7.5" names station 7, which gives the
    // ERangeError.
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5"), QStringLiteral("7.5"), QStringLiteral("0.6")}));
    SetImageWord(0, 5, 11);
    SetImageWord(0, 6, 22);
    // The interval is taken in seconds: 1 gives a 1000 ms timer and, further on, 1000 gives
    // 1000*1000 ms.
    w->SpInterval->setValue(1);
    w->Key_Plot_StartClick();
    EXPECT_TRUE(w->Timer_Plot.isActive());
    EXPECT_EQ(w->Timer_Plot.interval(), 1000);
    EXPECT_FALSE(w->SpInterval->isEnabled());
    EXPECT_TRUE(w->Key_Plot_Start->isHidden());
    // After two ticks channels 0 and 2 hold two points each and channel 1 none, yet the bad
    // channel is reported once.
    w->Timer_PlotTimer();
    w->Timer_PlotTimer();
    const PlotModel &m = w->XYPlot->model();
    EXPECT_EQ(m.channel(0).count(), 2);
    EXPECT_EQ(m.channel(1).count(), 0);
    EXPECT_EQ(m.channel(2).count(), 2);
    EXPECT_EQ(m.channel(2).y(0), 22);
    ASSERT_EQ(reported.size(), 1) << reported.join('\n').toStdString();
    EXPECT_TRUE(reported[0].contains(QStringLiteral("> ERangeError : \"Канал 2 (7.5): станция 7"))) << reported[0].toStdString();
    // Stopping halts the timer, hides the recording lamp and enables the interval again.
    w->Key_Plot_StopClick();
    EXPECT_FALSE(w->Timer_Plot.isActive());
    EXPECT_TRUE(w->RecLamp->isHidden());
    EXPECT_TRUE(w->SpInterval->isEnabled());
    w->SpInterval->setValue(1000);
    w->Key_Plot_StartClick();
    EXPECT_EQ(w->Timer_Plot.interval(), 1000 * 1000);
}

TEST_F(GraphWindowTest, SavedIntoItsFolderAndReopenedWithItsPlacement)
{
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5"), QStringLiteral("0.6")}));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Plot.ini"))) << "WinSet writes a missing Plot.ini";
    // One sample of word 5 = 300 is taken before the window is saved.
    SetImageWord(0, 5, 300);
    w->Timer_PlotTimer();
    w->SpInterval->setValue(12);
    w->SpBut_HintChClick();
    w->Key_FormBorder_NoneClick();
    // Twenty by ten above the minimum size, so the geometry saved and read back is not enlarged to
    // the minimum.
    const QSize saved = WindowMinimumSize(w.get()) + QSize(20, 10);
    w->setGeometry(QRect(QPoint(40, 50), saved));
    // Saving writes Plot.jpg into the folder and stamps the Changed property.
    w->SpBut_PlotSaveClick();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Plot.jpg")));
    EXPECT_FALSE(w->props().value(graphkey::Changed).isEmpty()) << "the window shows the time of the change";

    // A second window on the same folder reads back the points, interval, hints, border and
    // geometry.
    std::unique_ptr<TGraphForm> again(opened({QStringLiteral("0.5"), QStringLiteral("0.6")}));
    ASSERT_EQ(again->XYPlot->model().channel(0).count(), 1);
    EXPECT_EQ(again->XYPlot->model().channel(0).y(0), 300);
    EXPECT_EQ(again->SpInterval->value(), 12);
    EXPECT_TRUE(again->hintsCh());
    EXPECT_TRUE(again->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(again->Key_FormBorder_Single->isHidden());
    EXPECT_EQ(again->geometry(), QRect(QPoint(40, 50), saved));
}

TEST_F(GraphWindowTest, ReloadWithoutFilesSaysSoOncePerFile)
{
    ScriptedPromptsScope prompts;
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5")}));
    // With neither Plot.cfg nor Plot.dat in the folder, the reload prompts once for each, cfg
    // first.
    w->SpeedButton5Click();
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("Нет файла: ") + folder + QStringLiteral("/Plot.cfg"),
                                             QStringLiteral("Нет файла: ") + folder + QStringLiteral("/Plot.dat")}));
}

TEST_F(GraphWindowTest, AxisDialogChangesTitleFontColourAndLines)
{
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5"), QStringLiteral("0.6")}));
    ModalRunnerScope runner([](QDialog &d) {
        auto &dialog = dynamic_cast<TFormAxisSeting &>(d);
        // A double click on Y axis 1 edits the second channel, "Канал 2".
        EXPECT_EQ(dialog.Edit_NameGrapf->text(), QStringLiteral("Канал 2"));
        dialog.SpinEdit_Lin->setValue(4);
        // The line sample is one pixel taller than the width: 4 gives 5.
        EXPECT_EQ(dialog.Shape_Lin->height(), 5);
        dialog.SpinEdit_Point->setValue(6);
        EXPECT_EQ(dialog.Shape_Point->geometry(), TFormAxisSeting::pointSampleRect(6, dialog.Shape_Point->x()));
        dialog.ColorBox->setCurrentIndex(dialog.ColorBox->findData(QColor(Qt::yellow)));
        // The colour picked in the box is applied through ColorBoxChange, and it colours both the
        // channel and its axis labels.
        dialog.ColorBoxChange();
        dialog.SpButt_OKClick();
        return int(QDialog::Accepted);
    });
    w->XYPlotDblClickYAxis(1);
    const PlotModel &m = w->XYPlot->model();
    EXPECT_EQ(m.channel(1).lineWidth(), 4);
    EXPECT_EQ(m.channel(1).markerSize(), 6);
    EXPECT_EQ(m.channel(1).color(), QColor(Qt::yellow));
    EXPECT_EQ(m.yAxis(1).labelsFont.color, QColor(Qt::yellow));
    EXPECT_EQ(m.channel(0).lineWidth(), 1) << "the other channel keeps its look";
}

// The program's one dialog, handed to the window, is the one a double click shows each time; what the operator
// cancels there is not applied, though the dialog was accepted before.
TEST_F(GraphWindowTest, TheHandedAxisDialogServesEveryDoubleClickAndACancelChangesNothing)
{
    // The program's dialog, attached to the window, is the one each double click shows.
    TFormAxisSeting program;
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5"), QStringLiteral("0.6")}));
    w->attachAxisEditor(&program);
    std::vector<QDialog *> shown;
    bool accept = true;
    ModalRunnerScope runner([&](QDialog &d) {
        shown.push_back(&d);
        auto &dialog = dynamic_cast<TFormAxisSeting &>(d);
        // The second pass sets width 7 but rejects, so the width of 4 from the first, accepted
        // pass stays.
        dialog.SpinEdit_Lin->setValue(accept ? 4 : 7);
        if (!accept)
            return int(QDialog::Rejected);
        dialog.SpButt_OKClick();
        return int(QDialog::Accepted);
    });
    w->XYPlotDblClickYAxis(1);
    accept = false;
    w->XYPlotDblClickYAxis(1);
    EXPECT_EQ(shown, (std::vector<QDialog *>{&program, &program}));
    EXPECT_EQ(w->XYPlot->model().channel(1).lineWidth(), 4);
}

// Both colour buttons of the axis dialog, "Цвет..." and "...", are shown in it and choose the title's colour.
TEST_F(GraphWindowTest, AxisDialogShowsBothColourButtons)
{
    ScriptedPromptsScope prompts;
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5"), QStringLiteral("0.6")}));
    ModalRunnerScope runner([&](QDialog &d) {
        auto &dialog = dynamic_cast<TFormAxisSeting &>(d);
        // Shown so that isVisible can prove each button shows in the dialog.
        dialog.show();
        for (const auto &[button, colour] : {std::pair{dialog.SpeedButton4, QColor(Qt::red)},
                                             std::pair{dialog.SpeedButton5, QColor(Qt::blue)}}) {
            EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
            EXPECT_EQ(button->window(), &dialog);
            // The scripted colour answers the colour prompt the next click opens.
            prompts->answerColor(colour);
            button->click();
            EXPECT_EQ(dialog.look().titleFont.color, colour) << button->text().toStdString();
        }
        dialog.SpButt_OKClick();
        return int(QDialog::Accepted);
    });
    w->XYPlotDblClickYAxis(1);
    // Blue was chosen last, so it is the colour the axis labels keep.
    EXPECT_EQ(w->XYPlot->model().yAxis(1).labelsFont.color, QColor(Qt::blue));
}

TEST_F(GraphWindowTest, PrintingWithoutAPrinterSaysSoAndOffersThePdf)
{
    ScriptedPromptsScope prompts;
    // An empty printer list, so printing must fall back to the PDF offer.
    PrinterListScope none({});
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5")}));
    SetPathGlobals(dir.path());
    w->setWindowTitle(QStringLiteral("Насосы: давление"));
    // With No, SpBut_PrintClick returns false and the only prompt is the no-printer text.
    prompts->answer(No);
    EXPECT_FALSE(w->SpBut_PrintClick());
    EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf16(printing::kNoPrinter)});
    prompts->clear();
    prompts->answer(Yes);
    const QString pdf = dir.filePath(QStringLiteral("graph.pdf"));
    prompts->answerFile(pdf);
    EXPECT_TRUE(w->SpBut_PrintClick());
    // The PDF is offered under PathSystem/Save, named from the title with ":" turned into "_":
    // "Насосы: давление" gives "Насосы_ давление.pdf".
    EXPECT_EQ(prompts->fileDialogs().back().dir, PathSystem + QStringLiteral("/Save/Насосы_ давление.pdf"))
        << "in the site's folder";
    EXPECT_TRUE(test::readFile(pdf).startsWith("%PDF"));
}

// "Печать" and the plot's own print key, at the window's opening size and wide: the page is laid out at its own
// size, every word 7-12 pt within the margins, under the graph's name, station and period, with every channel's
// caption whole in the key (the legend shows them cut short) and the newest time label the window shows.
TEST_F(GraphWindowTest, PrintsReadableAndWholeAtItsOpeningSizeAndWide)
{
    test::RussianLocale ru;
    FakeClock clock;
    ClockScope scope(clock);
    // A fixed clock time, so the time labels do not depend on the real clock.
    clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(8, 44, 58)));
    PLCNet[0].Name = QStringLiteral("PLC_1");
    PLCNet[0].Caption = QStringLiteral("Контроллер холодильной станции");
    auto *w = new TGraphForm;
    std::unique_ptr<TGraphForm> owned(w);
    w->setWindowTitle(QStringLiteral("Температуры испарителей"));
    QStringList captions;
    // Six long captions on words 1 to 6 of station 0, long enough that the legend cuts them.
    for (int k = 1; k <= 6; ++k) {
        captions << QStringLiteral("Температура воды на выходе из испарителя контура %1").arg(k);
        w->channels().add(test::graphChannelRow(captions.back(), QStringLiteral("0.%1").arg(k)));
    }
    w->CreateGraph();
    ASSERT_EQ(w->XYPlot->model().channelCount(), 6);
    EXPECT_TRUE(w->XYPlot->model().channel(0).title().endsWith(QStringLiteral(".."))) << "the legend's title is cut";
    // 600 samples 3000 ms apart cover 30 minutes. Channel k reads 40 + 3k + i % 17; for k = 1 that
    // runs from 43 to 59.
    for (int i = 0; i < 600; ++i) {
        for (int k = 1; k <= 6; ++k)
            SetImageWord(0, k, uint16_t(40 + k * 3 + i % 17));
        w->Timer_PlotTimer();
        clock.advanceMs(3000);
    }
    w->show();
    // The window is checked twice, at its opening size and at 1900x1000.
    for (const QSize size : {w->size(), QSize(1900, 1000)}) {
        w->resize(size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Grabbing the plot renders one frame, so lastFrame holds the time labels and toolbar
        // layout read below.
        w->XYPlot->grab();
        QString newest;
        // newest ends as the last label with text, the newest time the window shows.
        for (const PlotTimeLabel &l : w->XYPlot->lastFrame().timeLabels)
            newest = l.text.isEmpty() ? newest : l.text;
        for (const bool toolbar : {false, true}) {
            const std::string context = std::to_string(size.width()) + (toolbar ? ", toolbar" : ", Печать");
            const QString pdf = dir.filePath(QStringLiteral("graph-%1-%2.pdf").arg(size.width()).arg(toolbar));
            w->printer().setOutputFormat(QPrinter::PdfFormat);
            w->printer().setOutputFileName(pdf);
            if (toolbar) {
                const auto keys = toolbarButtonRects(w->XYPlot->lastFrame().layout.toolbar);
                // A click on the centre of the toolbar's Print key prints through the plot's own
                // route.
                QTest::mouseClick(w->XYPlot, Qt::LeftButton, {}, keys[int(PlotToolButton::Print)].center().toPoint());
            } else {
                w->SpBut_Print->click();
            }
            // The expected heading: the window title first, then the station's name with its
            // caption.
            const QStringList title = PlotPrintTitle(w->XYPlot->printHeading(), plotXRange(w->XYPlot->model()));
            EXPECT_EQ(title.value(0), QStringLiteral("Температуры испарителей"));
            EXPECT_EQ(title.value(1), QStringLiteral("Станция: PLC_1 (Контроллер холодильной станции)"));
            const test::PrintedPlot printed = test::ReadPrintedPlot(pdf, w->XYPlot->font());
            test::ExpectReadablePlot(printed, title, captions, newest, context);
            EXPECT_GT(printed.page.width(), printed.page.height()) << context << ": in landscape";
        }
    }
}

TEST_F(GraphWindowTest, DeletingAllDataAsksFirst)
{
    ScriptedPromptsScope prompts;
    std::unique_ptr<TGraphForm> w(opened({QStringLiteral("0.5")}));
    // One sample is taken; No keeps that point, and Yes then empties the channel.
    w->Timer_PlotTimer();
    prompts->answer(No);
    w->Key_Plot_DelAllClick();
    EXPECT_EQ(w->XYPlot->model().channel(0).count(), 1);
    prompts->answer(Yes);
    w->Key_Plot_DelAllClick();
    EXPECT_EQ(w->XYPlot->model().channel(0).count(), 0);
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral("Удалить все данные графика ?"));
}

} // namespace
