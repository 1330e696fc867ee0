// The graph page on its controls: a new graph named in the dialog and filled from the user channel list, opened in
// a trend window (once: a second open says the window is open), sampled, saved into its folder and reopened with
// the same points; a cancelled change keeps the selection where it was.
#include "monitor/graph/GraphPage.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/graph/TNewGraphDlg.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotWidget.h"
#include "support/ChannelRows.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

using namespace scada;

namespace {

// Fixture with every station linked and the path globals pointed at the temporary folder. It holds
// two unchecked user rows and a page built for project "PLC_1" with that user list.
class GraphPageWindowTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        for (TRecordNet &s : PLCNet)
            s.LinkOK = 1; // the stations answer: sampling takes their words
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("System/Chart"))));
        // The page's System/Chart paths come from these globals, so graphs are saved under the
        // temporary folder.
        SetPathGlobals(dir.path());
        user.add(test::userChannelRow(QStringLiteral("Температура"), QStringLiteral("PLC[ 0 ].10"),
                                      {.format = QStringLiteral("Int"), .checked = false}));
        user.add(test::userChannelRow(QStringLiteral("Давление"), QStringLiteral("PLC[ 0 ].11"),
                                      {.format = QStringLiteral("Int"), .checked = false}));
        page = std::make_unique<GraphPage>(project);
        page->attachUserChannels(&user);
    }
    void TearDown() override
    {
        // The windows still open are deleted before the page goes.
        for (TGraphForm *w : page->graphWindows())
            delete w;
        page.reset();
        GlobalsFixture::TearDown();
    }
    // The new-graph dialog answered with a name and "all channels".
    void newGraph(const QString &name)
    {
        // Answers the modal dialog in place of the operator. It checks that the name starts as
        // "PLC_1_", types the name, picks channel choice 1 and presses OK, and the dialog's result
        // is returned as the modal result.
        ModalRunnerScope runner([&](QDialog &d) {
            auto &dialog = dynamic_cast<TNewGraphDlg &>(d);
            EXPECT_EQ(dialog.NameEdit->text(), project + QLatin1Char('_')) << "the project's name starts it";
            dialog.NameEdit->setText(name);
            dialog.setChannelChoice(1);
            dialog.OKBtnClick();
            return dialog.result();
        });
        // This click opens the new-graph dialog, which the runner above then answers.
        page->SpeedButton8Click();
    }

    QTemporaryDir dir;
    QString project = QStringLiteral("PLC_1");
    ListModel user;
    std::unique_ptr<GraphPage> page;
    ScriptedPromptsScope prompts;
};

TEST_F(GraphPageWindowTest, NewGraphOpenedSampledSavedAndReopened)
{
    newGraph(QStringLiteral("Линия 1"));
    ASSERT_EQ(page->core().ListGraphView().count(), 1);
    EXPECT_EQ(page->Edit_NameGrapf->text(), QStringLiteral("Линия 1"));
    EXPECT_FALSE(page->Key_Plot_Crey->isHidden());

    page->SpBut_GraphCreateClick();
    ASSERT_EQ(page->graphWindows().size(), 1u);
    TGraphForm *w = page->graphWindows()[0];
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Линия 1"));
    EXPECT_FALSE(w->SpBut_PlotSave->isHidden());
    EXPECT_TRUE(w->SpBut_PlotSaveARC->isHidden());
    const PlotModel &m = w->XYPlot->model();
    ASSERT_EQ(m.channelCount(), 2);
    EXPECT_TRUE(m.channel(0).visible() && m.channel(1).visible()) << "every channel shown";

    // A second open only shows the message and leaves one window.
    page->SpBut_GraphCreateClick();
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral("Окно графика: \"Линия 1\" уже открыто."));
    EXPECT_EQ(page->graphWindows().size(), 1u);

    // Word 10 is 215 and then 216, and word 11 is 3, so after two ticks channel 0 holds 215 and
    // 216.
    SetImageWord(0, 10, 215);
    SetImageWord(0, 11, 3);
    w->Timer_PlotTimer();
    SetImageWord(0, 10, 216);
    w->Timer_PlotTimer();
    w->SpBut_PlotSaveClick();
    w->SpButCloseClick();
    // The close defers the window's deletion; sending the DeferredDelete events runs it, after
    // which the page no longer lists the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page->graphWindows().empty());

    // The list read again, the graph selected and opened: the same points.
    page->Key_OpenGraphListClick();
    page->ListGraphViewSelectItem(0);
    EXPECT_FALSE(page->ImageGrph->isHidden()) << "the saved picture previews the graph";
    page->SpBut_GraphCreateClick();
    ASSERT_EQ(page->graphWindows().size(), 1u);
    const PlotModel &again = page->graphWindows()[0]->XYPlot->model();
    ASSERT_EQ(again.channel(0).count(), 2);
    // The reopened window shows the saved points: point 1 of channel 0 is the second sample, 216.
    EXPECT_EQ(again.channel(0).y(1), 216);
    EXPECT_EQ(again.channel(1).y(0), 3);
}

TEST_F(GraphPageWindowTest, ACancelledChangeKeepsTheSelection)
{
    newGraph(QStringLiteral("A"));
    // newGraphDialog() hands out the page's one dialog, and clearing its name lets the runner's
    // check of the starting text hold on the second opening.
    page->newGraphDialog().NameEdit->clear();
    newGraph(QStringLiteral("B"));
    ASSERT_EQ(page->core().view().Selected, 1);
    // Row 1 of B ("Давление") is moved up, which changes the graph and shows its save key.
    page->ListViewChenGraph->setCurrentIndex(page->core().ListViewChenGraph().index(1, 0));
    page->SpBut_UpListGr->click();
    EXPECT_FALSE(page->SpBut_SaveListGr->isHidden());
    prompts->answer(Cancel);
    // Picking A while the change is unsaved asks, and with Cancel both the core and the view stay
    // on B.
    page->ListGraphView->setCurrentIndex(page->core().ListGraphView().index(0, 0));
    EXPECT_EQ(page->core().view().Selected, 1);
    EXPECT_EQ(page->ListGraphView->currentIndex().row(), 1) << "the view goes back to the graph that stays";
    // The kept change shows "Давление" moved to row 0.
    EXPECT_EQ(page->core().ListViewChenGraph().item(0).Caption, QStringLiteral("Давление"));
}

} // namespace
