// The monitor window's pages "Аварии" and "График" on a copy of the default site: the plant project's alarm
// channels listed, an alarm raised and ended in the station image shown with its start and end times and handed
// to the e-mail notifier; the saved graphs listed again when the window is created anew.
#include "monitor/alarms/AlarmTable.h"
#include "monitor/graph/GraphPage.h"
#include "monitor/graph/TNewGraphDlg.h"
#include "monitor/mail/MailService.h"
#include "monitor/mail/TMailForm.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/view/AlarmsPage.h"
#include "monitor/view/ArcPageView.h"
#include "monitor/view/TARC_Events_Form.h"
#include "monitor/view/TViewTegForm.h"
#include "monitor_support.h"
#include "platform/Clock.h"
#include "platform/ModalRunner.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "support/ChannelRows.h"
#include "plc/manager/NetConfig.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>

using namespace scada;
using namespace scada::test;

namespace {

// Each test gets its own window, built by SetUp over a copy of the default site, and its own
// scripted prompts.
class MonitorPages : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        // A fatal failure while copying the site ends SetUp here, so makeForm never builds a
        // window over a missing folder and gtest skips the test body.
        ASSERT_NO_FATAL_FAILURE(useSiteCopy());
        makeForm();
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown. Because TearDown runs before the
        // members' destructors, this also happens while the prompts scope is still alive.
        form.reset();
        MonitorFixture::TearDown();
    }
    void makeForm()
    {
        // The old window is destroyed before the new one is created, so the two never exist at
        // once. The graph test relies on this when it builds the window a second time over the
        // same folder.
        form.reset();
        form = std::make_unique<TViewTegForm>();
        form->create(dir.path(), false);
    }
    // The alarm table behind the alarms page. rows() is its list of current alarm rows, not the
    // page's list of all alarm channels.
    AlarmTable &alarms() { return form->Alarms->table(); }
    const ListModel &rows() { return alarms().ListViewAllarms(); }

    std::unique_ptr<TViewTegForm> form;
    ScriptedPromptsScope prompts;
};

TEST_F(MonitorPages, AlarmPageListsAnAlarmWithItsStartAndEndTimesAndMailsIt)
{
    EXPECT_EQ(form->page(TViewTegForm::PageAlarms), form->Alarms);
    EXPECT_EQ(form->Memo_Log, form->Alarms->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Log")))
        << "the window's log stays on the page";
    // The mail service lives on the stack, so it outlives nothing but this test. The null second
    // argument means no notifier window is attached.
    MailService mail;
    form->attachMail(&mail, nullptr);

    form->ProjectPLCLoad(0);
    ASSERT_GT(alarms().AllarmCount(), 0) << "the plant project's alarm channels are collected on load";
    EXPECT_EQ(form->Alarms->Lab_CT_Err->text(), QString::number(alarms().AllarmCount()));
    EXPECT_EQ(form->Alarms->ListAllarmsAll->model()->rowCount(), alarms().AllarmCount());

    const TChenRec &c = alarms().AllarmList().front().chen;
    const uint16_t clear = ImageWord(c.Plc, c.Word) & ~uint16_t(1u << c.Bit);
    // The mail switch comes from the window's field, which the placement file sets.
    form->core().setMailSwitch(true);
    SetImageWord(c.Plc, c.Word, clear | uint16_t(1u << c.Bit));
    // Nothing in the image is noticed until a tick. This tick turns the set bit into a row with a
    // start time and no end time, and into one new mail.
    form->core().tickDump();
    ASSERT_GE(rows().count(), 1);
    const ListRow raised = rows().item(0);
    EXPECT_EQ(raised.Caption, c.Description);
    EXPECT_EQ(raised.ImageIndex, kIconAlarmActive);
    EXPECT_FALSE(raised.SubItems.value(AlarmStart).isEmpty());
    EXPECT_TRUE(raised.SubItems.value(AlarmEnd).isEmpty());
    EXPECT_TRUE(form->Alarms->CheckBoxMail->isChecked());
    EXPECT_EQ(mail.NewMessageCount(), 1);
    // The mail body carries the row's start text followed by the channel description in
    // parentheses.
    EXPECT_TRUE(mail.view().MemoMessage.contains(raised.SubItems.value(AlarmStart) + QStringLiteral(" (") + c.Description
                                            + QLatin1Char(')')));

    // Clearing the bit ends the alarm on the next tick. The row stays, shows the ended icon and
    // gains an end time, while the mail count stays at one.
    SetImageWord(c.Plc, c.Word, clear);
    form->core().tickDump();
    const ListRow ended = rows().item(0);
    EXPECT_EQ(ended.ImageIndex, kIconAlarmEnded);
    EXPECT_FALSE(ended.SubItems.value(AlarmEnd).isEmpty());
    EXPECT_EQ(mail.NewMessageCount(), 1) << "an ended alarm sends nothing";

    // The removal switch on the page takes the ended row away on the next tick.
    form->Alarms->CheckBoxAllarms->setChecked(true);
    form->core().tickDump();
    // Any row left must not be an ended one. With one alarm raised, this also passes when the list
    // is empty.
    for (const ListRow &r : rows().items())
        EXPECT_NE(r.ImageIndex, kIconAlarmEnded);
}

TEST_F(MonitorPages, AlarmPageButtonsReachTheNotifierWindowAndTheMailSwitch)
{
    MailService mail;
    TMailForm mailForm;
    mailForm.attachService(&mail);
    form->attachMail(&mail, &mailForm);
    QDialog *shown = nullptr;
    {
        // While the scope lives, modal dialogs go to this lambda instead of being run. It records
        // the dialog and returns 0 at once.
        ModalRunnerScope runner([&](QDialog &d) {
            shown = &d;
            return 0;
        });
        form->Alarms->Key_MailServis->click();
    }
    // Checked after the scope closes, so the normal modal runner is back in place.
    EXPECT_EQ(shown, &mailForm) << "the notifier's window, modally";

    // Keys that nothing acts on are not offered.
    EXPECT_TRUE(form->Alarms->BitBtn2->isHidden()) << "Сброс аварий";
    EXPECT_TRUE(form->Alarms->Button1->isHidden()) << "Test";

    form->Alarms->CheckBoxMail->setChecked(true);
    // The page's checkbox writes straight into the core's view field. The next lines check the
    // reverse direction, where a tick copies the core's switch back onto the checkbox.
    EXPECT_TRUE(form->core().view().CheckBoxMail);
    form->core().setMailSwitch(false); // as the placement file sets it
    form->core().tickDump();
    EXPECT_FALSE(form->Alarms->CheckBoxMail->isChecked());
    EXPECT_TRUE(form->Alarms->CheckBox1->isHidden() || !form->Alarms->CheckBox1->isEnabled());
}

TEST_F(MonitorPages, DoubleClickOnAnAlarmShowsItsNodeOnTheStructurePage)
{
    form->ProjectPLCLoad(0);
    ASSERT_GT(alarms().AllarmCount(), 0);
    const TChenRec &c = alarms().AllarmList().front().chen;
    SetImageWord(c.Plc, c.Word, ImageWord(c.Plc, c.Word) | uint16_t(1u << c.Bit));
    form->core().tickDump();
    form->PageControl->setCurrentWidget(form->Alarms);
    form->Alarms->ListViewAllarms->setCurrentIndex(form->Alarms->ListViewAllarms->model()->index(0, 0));
    EXPECT_EQ(form->Alarms->SelectedAllarmNode, c.Id2);
    EXPECT_FALSE(form->Alarms->LabFullNode->text().isEmpty());
    form->Alarms->ListViewAllarmsDblClick();
    // The double-click switches to the structure page and selects the alarm's channel there.
    EXPECT_EQ(form->PageControl->currentIndex(), int(TViewTegForm::PageStructure));
    EXPECT_EQ(form->core().project().indexOf(form->core().project().selectedChannel()), c.Id2);
}

TEST_F(MonitorPages, StationSelectionEmptiesTheAlarmLists)
{
    form->ProjectPLCLoad(0);
    ASSERT_GT(alarms().AllarmCount(), 0);
    // A station selection clears both the raised alarms and the page's list of all alarm channels.
    emit form->core().stationSelected();
    EXPECT_EQ(alarms().AllarmCount(), 0);
    EXPECT_EQ(form->Alarms->ListAllarmsAll->model()->rowCount(), 0);
}

TEST_F(MonitorPages, GraphPageListsTheSavedGraphsOfTheSite)
{
    ASSERT_EQ(form->page(TViewTegForm::PageGraph), form->Graph);
    ListModel user;
    // One user channel is available, so the new-graph dialog has something to offer.
    user.add(test::userChannelRow(QStringLiteral("Температура"), QStringLiteral("PLC[ 0 ].10"),
                                  {.format = QStringLiteral("Int"), .checked = false}));
    form->attachUserChannels(&user);
    {
        // The lambda fills the dialog in, accepts it and returns the dialog's own result, as a
        // real modal run would.
        ModalRunnerScope runner([](QDialog &d) {
            auto &dialog = dynamic_cast<TNewGraphDlg &>(d);
            dialog.NameEdit->setText(QStringLiteral("Линия 1"));
            dialog.setChannelChoice(1);
            dialog.OKBtnClick();
            return dialog.result();
        });
        form->Graph->SpeedButton8Click();
    }
    ASSERT_EQ(form->Graph->core().ListGraphView().count(), 1);

    // A new window over the same folder must list the graph again. This shows it was saved to the
    // site and not only kept in the old window.
    makeForm();
    ASSERT_EQ(form->Graph->core().ListGraphView().count(), 1) << "the graph folder is read when the window is made";
    EXPECT_EQ(form->Graph->core().ListGraphView().item(0).Caption, QStringLiteral("Линия 1"));
}

TEST_F(MonitorPages, ArchivePageAndEventArchiveViewerTakeTheConfiguredStations)
{
    ASSERT_EQ(form->page(TViewTegForm::PageArchive), form->Archive);
    // The archive page's station list is filled from the configured stations, in their order.
    ASSERT_EQ(form->Archive->ComBoxPLC_Dat_ARC->count(), PLCNetCount);
    EXPECT_EQ(form->Archive->ComBoxPLC_Dat_ARC->itemText(0), PLCNet[0].Name);
    EXPECT_TRUE(form->Archive->PanelARC->isHidden()) << "until channels are chosen";

    ASSERT_FALSE(form->eventArchive().isVisible());
    form->SpeedButton4Click();
    EXPECT_TRUE(form->eventArchive().isVisible());
    EXPECT_EQ(form->eventArchive().ComBoxPLC_Dat_ARC->itemText(0), PLCNet[0].Name);
    EXPECT_FALSE(form->eventArchive().Label_MessPro->isHidden()) << "no project loaded yet";
    // The event-archive viewer works on the main project's tree itself, not a copy: the addresses
    // must match.
    EXPECT_EQ(form->eventArchive().core().project(), &form->core().project().tree());
}

// The hidden keys of an earlier archive plot pass the enabled state between them and the graph page's open key.
TEST_F(MonitorPages, HiddenPlotKeysPassTheEnabledStateAndTheStartSaysTheArchiveIsLoaded)
{
    EXPECT_TRUE(form->Key_Plot_Start->isHidden());
    EXPECT_TRUE(form->Key_Plot_Stop->isHidden());
    EXPECT_FALSE(form->Key_Plot_Start->isEnabled());
    EXPECT_FALSE(form->Key_Plot_Stop->isEnabled());
    form->ProgressBarWriteProject->show();
    // Starting hides the progress bar, reports the archive as loaded and swaps the enabled state.
    // Stop turns on and Start turns off, and the graph page's open key goes off until Stop gives
    // it back.
    form->Key_Plot_StartClick();
    EXPECT_EQ(form->StatusBar->currentMessage(), QStringLiteral("Архив загружен"));
    EXPECT_TRUE(form->ProgressBarWriteProject->isHidden());
    EXPECT_FALSE(form->Graph->Key_Plot_Crey->isEnabled());
    EXPECT_TRUE(form->Key_Plot_Stop->isEnabled());
    EXPECT_FALSE(form->Key_Plot_Start->isEnabled());
    form->Key_Plot_StopClick();
    EXPECT_FALSE(form->Key_Plot_Stop->isEnabled());
    EXPECT_TRUE(form->Key_Plot_Start->isEnabled());
    EXPECT_TRUE(form->Graph->Key_Plot_Crey->isEnabled());
}

} // namespace
