// The flag editor: who may change a channel, the command line with and without an extra device address, what
// OK queues, writes and logs, and the window's binding.
#include "display/editors/EditorCommon.h"
#include "platform/ModalRunner.h"
#include "display/editors/MovFlagCore.h"
#include "display/editors/MovFlag_Form.h"
#include "editors_support.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace scada;
using namespace scada::test;

namespace {

// Each test drives the flag editor's core without its window, except the ones that build a
// TMovFlag_Form. show() sets the channel and then opens it, so every call starts a fresh showing
// on that channel.
class FlagEditorTest : public EditorFixture {
protected:
    MovFlagCore core;
    void show(const TChenRec &c)
    {
        core.setChannel(c);
        core.open();
    }
};

} // namespace

TEST_F(FlagEditorTest, AccessLevels)
{
    // Each row gives the operator's access flag, name and level, the channel's required level, and
    // the three results the view must report. With channel level 2, levels 3 and 2 may edit and
    // level 1 is too low. No access or an empty name counts as no operator whatever the level.
    // Level -1 with an empty name sets both flags.
    struct {
        bool access;
        const char *name;
        int level, chanAccess;
        bool canEdit, levelLow, noOperator;
    } cases[] = {
        {true, "Иванов", 3, 2, true, false, false},
        {true, "Иванов", 2, 2, true, false, false},
        {true, "Иванов", 1, 2, false, true, false},
        {false, "Иванов", 5, 2, false, false, true},
        {true, "", 5, 2, false, false, true},
        {false, "", -1, 0, false, true, true},
    };
    for (const auto &c : cases) {
        OperatorAccess = c.access;
        OperatorName = QString::fromUtf8(c.name);
        OperatorLevel = c.level;
        // The channel is rebuilt every round, so only Access differs from a plain command channel.
        TChenRec ch = channel("Команда", 10, 1);
        ch.Access = c.chanAccess;
        show(ch);
        EXPECT_EQ(core.view().CanEdit, c.canEdit) << c.level << ' ' << c.access;
        EXPECT_EQ(core.view().Access.LevelTooLow, c.levelLow) << c.level;
        EXPECT_EQ(core.view().Access.NoOperator, c.noOperator) << c.level;
    }
    // With manual control off, the OK button is hidden even for an operator who may edit.
    ManualControl = false;
    show(channel("Команда", 10, 1));
    EXPECT_FALSE(core.view().Access.OkVisible);
}

TEST_F(FlagEditorTest, CaptionByKindAndServiceMode)
{
    // A "Флаг" channel outside service mode cannot be changed: the panel is disabled and the
    // caption says why.
    show(channel("Флаг", 10, 1));
    EXPECT_FALSE(core.view().PanelEnabled);
    EXPECT_EQ(core.view().Caption, QStringLiteral(" Канал этого типа не может быть изменен."));
    // A command's caption names the operator and the level. Nothing here logs in, so Иванов at
    // level 3 is the state the test starts from.
    show(channel("Команда", 10, 1));
    EXPECT_TRUE(core.view().PanelEnabled);
    EXPECT_EQ(core.view().Caption, QStringLiteral(" Оператор: \"Иванов\" допуск: 3"));
    // Service mode makes even a "Флаг" channel editable.
    ServiceMode = true;
    show(channel("Флаг", 10, 1));
    EXPECT_TRUE(core.view().PanelEnabled);
    ServiceMode = false;
    show(channel("Флаг", 10, 1));
    // A choice made on a channel that cannot be changed is dropped on confirm. Nothing is queued.
    core.chooseOn();
    EXPECT_EQ(core.confirm(), MovFlagCore::Outcome::Closed) << "a channel that cannot be changed is not written";
    EXPECT_EQ(ListComand.Count, 0);
    // A level of -1 means no operator, and the caption switches to the restricted text.
    OperatorLevel = -1;
    show(channel("Команда", 10, 1));
    EXPECT_EQ(core.view().Caption, QStringLiteral(" Оператор не определен. Допуск ограничен."));
}

TEST_F(FlagEditorTest, CommandLineFromTheExtraAddress)
{
    // Each row gives the extra address text, the command prefix it must yield, and the Driver and
    // NodeInvalid flags.
    struct {
        const char *ext;
        const char *prefix;
        bool driver, nodeInvalid;
    } cases[] = {
        {"", "Call SetBitDump 0102 01A2 05", false, false},
        {"0", "Call SetBitDump 0102 01A2 05", false, false},
        {"Drv 5:407.03", "Call Drv 0005 0197 03", true, false},
        {"  Drv   12.15 ", "Call Drv 0002 000C 0F", true, false},
        {"Drv @01 02 FF", "Call Drv 01 02 FF", true, false},
        {"Drv @", "Call Drv 0002 01A2 05", true, false},
        {"7:300.01", "Call SetBitDump 0107 012C 01", false, false},
        {"x:300.01", "Call SetBitDump 0102 012C 01", false, true},
        {"1Drv 5:1.00", "Call SetBitDump 0102 0001 00", false, true},
        {"-5.2", "Call SetBitDump 0102 01A2 05", false, false},
    };
    for (const auto &c : cases) {
        // The channel is word 418, which is 01A2, bit 5, which is 05. Rows with an empty extra
        // address, "0" or "-5.2" keep both. "Drv 5:407.03" yields 0197 (407) and 03. "12.15"
        // yields 000C and 0F. "x:300.01" and "1Drv 5:1.00" set NodeInvalid and keep 0102, but take
        // word and bit from the text. "Drv @" with nothing after it falls back to 01A2 05.
        TChenRec ch = channel("Команда", 418, 5);
        ch.ExtAddr = QString::fromUtf8(c.ext);
        const DeviceAddress a = ConvertAdrInDev(ch, false);
        EXPECT_EQ(a.CmdPrefix, QString::fromLatin1(c.prefix)) << c.ext;
        EXPECT_EQ(a.Driver, c.driver) << c.ext;
        EXPECT_EQ(a.NodeInvalid, c.nodeInvalid) << c.ext;
    }
    // Without an extra address the line is the library's own.
    TChenRec ch = channel("Команда", 418, 5);
    show(ch);
    core.chooseOn();
    // SetBitPLC queues the library's line for the same bit. Encoded in cp1251, the editor's Edit_F
    // must match it byte for byte.
    SetBitPLC(0, 418, 5);
    EXPECT_EQ(toCp1251(core.view().Edit_F), queued(0));
}

TEST_F(FlagEditorTest, ChoiceAndOkQueueAndLog)
{
    // Each row gives the bit's state in the image, whether a button is pressed and which one, then
    // the queued line, the journal code, the message, the value and the new-state text.
    struct {
        bool prev, press, onButton;
        const char *line;
        int code;
        const char *message, *value, *newText;
    } cases[] = {
        {false, true, true, "Call SetBitDump 0102 000A 03 01 ;", 52, "Канал 10 (пред.:Откл.)", "ВКЛ.", "1"},
        {true, true, false, "Call SetBitDump 0102 000A 03 00 ;", 19, "Канал 10 (пред.:ВКЛ.)", "Откл.", "0"},
        {true, false, false, "Call SetBitDump 0102 000A 03 01 ;", 52, "Канал 10 (пред.:ВКЛ.)", "ВКЛ.", "1"},
        {false, false, false, "Call SetBitDump 0102 000A 03 00 ;", 19, "Канал 10 (пред.:Откл.)", "Откл.", "0"},
    };
    for (const auto &c : cases) {
        // Queue and journal are emptied every round, so index 0 and Count 1 refer to this round
        // only.
        ClrListComand();
        ClrListAction();
        // 0x0008 is bit 3, the channel's bit, so prev decides the state the editor opens with.
        SetImageWord(0, 10, c.prev ? 0x0008 : 0);
        show(channel("Команда", 10, 3));
        EXPECT_EQ(core.view().NewOn, c.prev);
        // Without a press, confirm sends the state the editor opened with. For example, prev on
        // gives a line ending 01 ;, code 52 and ВКЛ. Otherwise the line ends 00 ; with code 19.
        if (c.press) {
            c.onButton ? core.chooseOn() : core.chooseOff();
            EXPECT_TRUE(core.view().Modify);
        }
        EXPECT_EQ(core.confirm(), MovFlagCore::Outcome::Sent);
        EXPECT_TRUE(core.resultOk());
        ASSERT_EQ(ListComand.Count, 1);
        EXPECT_EQ(queued(0), QByteArray(c.line));
        ASSERT_EQ(ListEvents.Count, 1);
        const TListAction &a = ListEvents.Items[0];
        EXPECT_EQ(a.Code, c.code);
        EXPECT_EQ(a.Category, QStringLiteral("Команда"));
        EXPECT_EQ(a.Message, QString::fromUtf8(c.message));
        EXPECT_EQ(a.Value, QString::fromUtf8(c.value));
        EXPECT_EQ(core.newStateText(), QString::fromLatin1(c.newText));
        EXPECT_EQ(ImageWord(0, 10), c.prev ? 0x0008 : 0) << "the image changes only when the PLC answers";
    }
}

TEST_F(FlagEditorTest, DoubleClicksToggleTheChoice)
{
    show(channel("Команда", 10, 3));
    // toggleChoice flips NewOn. Modify is set only while the choice differs from the opened state,
    // so a second toggle clears it again.
    core.toggleChoice();
    EXPECT_TRUE(core.view().NewOn);
    EXPECT_TRUE(core.view().Modify);
    EXPECT_TRUE(core.view().Edit_F.endsWith(QStringLiteral(" 01 ;")));
    core.toggleChoice();
    EXPECT_FALSE(core.view().NewOn);
    EXPECT_FALSE(core.view().Modify);
    EXPECT_TRUE(core.view().Edit_F.endsWith(QStringLiteral(" 00 ;")));
}

TEST_F(FlagEditorTest, ServiceModeWritesTheImageOnly)
{
    // In service mode confirm writes the bit straight into the image: 0x0100 plus bit 3 gives
    // 0x0108. It neither queues nor journals.
    ServiceMode = true;
    SetImageWord(0, 10, 0x0100);
    show(channel("Флаг", 10, 3));
    core.chooseOn();
    EXPECT_EQ(core.confirm(), MovFlagCore::Outcome::ServiceWritten);
    EXPECT_EQ(ImageWord(0, 10), 0x0108);
    // The second showing reads the 0x0108 now in the image. Clearing bit 8 leaves 0x0008.
    show(channel("Флаг", 10, 8));
    core.chooseOff();
    core.confirm();
    EXPECT_EQ(ImageWord(0, 10), 0x0008);
    EXPECT_EQ(ListComand.Count, 0);
    EXPECT_EQ(ListEvents.Count, 0);
    EXPECT_TRUE(core.resultOk());
}

TEST_F(FlagEditorTest, WithoutAccessOkOnlyCloses)
{
    // Without access CanEdit is false, and a chosen On is dropped when OK only closes.
    OperatorAccess = false;
    show(channel("Команда", 10, 3));
    EXPECT_FALSE(core.view().CanEdit);
    core.chooseOn();
    EXPECT_EQ(core.confirm(), MovFlagCore::Outcome::Closed);
    OperatorAccess = true;
    OperatorLevel = 1; // below the channel's level 2: a forced click changes nothing either
    show(channel("Команда", 10, 3));
    core.chooseOn();
    EXPECT_EQ(core.confirm(), MovFlagCore::Outcome::Closed);
    EXPECT_FALSE(core.resultOk());
    EXPECT_EQ(ListComand.Count, 0);
    EXPECT_EQ(ListEvents.Count, 0);
}

TEST_F(FlagEditorTest, FullQueueRefusesAndLogsNothing)
{
    // With 99 lines queued there is room for exactly one more. The 100th line is accepted and the
    // next is refused.
    fillQueue(99);
    show(channel("Команда", 10, 3));
    core.chooseOn();
    EXPECT_EQ(core.confirm(), MovFlagCore::Outcome::Sent); // the 100th line still fits
    EXPECT_EQ(ListComand.Count, 100);
    // The journal is cleared so that a Count of 0 after the refusal proves a refused command logs
    // nothing.
    ClrListAction();
    show(channel("Команда", 10, 3));
    core.chooseOn();
    EXPECT_EQ(core.confirm(), MovFlagCore::Outcome::QueueFull);
    EXPECT_FALSE(core.resultOk());
    EXPECT_EQ(ListComand.Count, 100);
    EXPECT_EQ(ListEvents.Count, 0);
}

TEST_F(FlagEditorTest, WindowBindsAndSaysWhenTheQueueIsFull)
{
    ScriptedPromptsScope prompts;
    TMovFlag_Form form;
    // SpButtonProperClick switches the window between its collapsed and expanded heights.
    EXPECT_EQ(form.height(), TMovFlag_Form::kCollapsedHeight);
    form.SpButtonProperClick();
    EXPECT_EQ(form.height(), TMovFlag_Form::kExpandedHeight);
    form.SpButtonProperClick();
    EXPECT_EQ(form.height(), TMovFlag_Form::kCollapsedHeight);

    // Bit 3 is on in the image, so the window opens showing On. Its line ends 01 ; and the Off LED
    // is hidden.
    SetImageWord(0, 10, 0x0008);
    form.setChannel(channel("Команда", 10, 3));
    // The callback plays the operator inside ShowModal. Its return is what ShowModal gives back
    // below.
    ModalRunnerScope runner([&](QDialog &d) {
        EXPECT_FALSE(static_cast<TMovFlag_Form &>(d).Led_Off->isVisibleTo(&d));
        EXPECT_EQ(form.Edit_F->text(), QStringLiteral("Call SetBitDump 0102 000A 03 01 ;"));
        EXPECT_TRUE(form.Edit_F->isReadOnly());
        form.SpBut_Off->click();
        EXPECT_TRUE(form.Led_Modify->active());
        EXPECT_TRUE(form.Led_NewOff->isVisibleTo(&form));
        form.BitBtnOK->click();
        return d.result();
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    EXPECT_TRUE(form.ResultOK());
    EXPECT_EQ(queued(0), QByteArray("Call SetBitDump 0102 000A 03 00 ;"));
    // findChild would return null without a child named ValueListChenal, so this checks that child
    // exists.
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("ValueListChenal"))->objectName(),
              QStringLiteral("ValueListChenal"));

    // One line is already queued from the first showing, so 99 more fill the queue's 100. OK is
    // refused, one prompt says the queue is full, the dialog ends rejected and nothing is
    // journaled.
    fillQueue(99);
    ClrListAction();
    ModalRunnerScope full([&](QDialog &d) {
        form.BitBtnOK->click();
        return d.result();
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->shown()[0].text.contains(QStringLiteral("Очередь команд заполнена")));
    EXPECT_EQ(ListEvents.Count, 0);
}

// The window writes only what changed since it last showed the editor: a showing after a cancelled choice shows
// the state the PLC holds again, unchanged.
TEST_F(FlagEditorTest, AShowingAfterACancelledChoiceShowsThePlcStateAgain)
{
    TMovFlag_Form form;
    SetImageWord(0, 10, 0x0008);
    // Two showings of the same channel in a row each start from the PLC's state. The first
    // showing's cancelled Off choice must not carry into the second.
    for (int showing = 0; showing < 2; ++showing) {
        form.setChannel(channel("Команда", 10, 3));
        ModalRunnerScope runner([&](QDialog &d) {
            EXPECT_TRUE(form.Led_NewOn->isVisibleTo(&d)) << showing;
            EXPECT_FALSE(form.Led_NewOff->isVisibleTo(&d)) << showing;
            EXPECT_FALSE(form.Led_Modify->active()) << showing;
            EXPECT_EQ(form.Edit_F->text(), QStringLiteral("Call SetBitDump 0102 000A 03 01 ;")) << showing;
            form.SpBut_Off->click();
            EXPECT_TRUE(form.Led_Modify->active());
            EXPECT_EQ(form.Edit_F->text(), QStringLiteral("Call SetBitDump 0102 000A 03 00 ;"));
            // BitBtn5 ends the showing rejected, with nothing queued.
            form.BitBtn5->click();
            return d.result();
        });
        EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
    }
    EXPECT_EQ(ListComand.Count, 0);
}

// What the title says stands in the window's body too: a headless run has no window manager to show the title.
TEST_F(FlagEditorTest, TheBodyShowsTheChannelAndWhyItCannotBeChanged)
{
    // Each row gives the kind, the service mode and the caption and colour expected in the body.
    // Only a "Флаг" outside service mode gets the red cannot-change text.
    const EditorBodyCase cases[] = {
        {"Флаг", false, kCannotChangeText, Qt::red},
        {"Команда", false, kOperatorCaption, Qt::black},
        {"Флаг", true, kOperatorCaption, Qt::black},
    };
    TMovFlag_Form form;
    for (const auto &c : cases) {
        ServiceMode = c.service;
        TChenRec ch = channel(c.kind, 10, 3);
        ch.Description = QStringLiteral("Насос подпитки №2");
        form.setChannel(ch);
        ModalRunnerScope runner([&](QDialog &d) {
            // The dialog is shown so that isVisible reflects the real layout.
            d.show();
            EXPECT_TRUE(form.LabHint->isVisible());
            EXPECT_EQ(form.LabHint->text(), QStringLiteral("Насос подпитки №2 [%1]").arg(QString::fromUtf8(c.kind)));
            ExpectCaptionInBody(form, *form.LabCaption, c);
            // OK stays enabled unless the caption says the channel cannot be changed.
            EXPECT_EQ(form.BitBtnOK->isEnabled(), QString::fromUtf8(c.caption) != kCannotChangeCaption);
            return int(QDialog::Rejected);
        });
        form.ShowModal();
    }
}
