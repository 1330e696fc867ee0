// The setpoint editor: limits and precision by scale, the keypad, steps with auto-repeat, the word written, what
// OK queues and logs (and refuses), service mode, presets and the window's binding.
#include "platform/ModalRunner.h"
#include "display/editors/MovParCore.h"
#include "display/editors/MovPar_Form.h"
#include "editors_support.h"
#include "monitor/journal/OperJournal.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/widgets/KeyPad.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NumberDisplays.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>
#include <QPushButton>

using namespace scada;
using namespace scada::test;

namespace {

// show() first writes raw into the channel's image word, so the editor opens on that value and
// takes it as the previous value.
class SetpointEditorTest : public EditorFixture {
protected:
    RussianLocale ru;
    MovParCore core;
    void show(const TChenRec &c, uint16_t raw = 0)
    {
        SetImageWord(c.Plc, c.Word, raw);
        core.setChannel(c);
        core.open();
    }
    // Maps typed text onto keypad codes: each digit to its own key, a comma to key 11 and a minus
    // to key 10.
    void keys(const char *typed)
    {
        for (const char *k = typed; *k; ++k) {
            if (*k == ',')
                core.pressKey(11);
            else if (*k == '-')
                core.pressKey(10);
            else
                core.pressKey(*k - '0');
        }
    }
};

} // namespace

TEST_F(SetpointEditorTest, LimitsAndPrecisionByScale)
{
    // Each row gives the scale and the raw limits, the raw image word, and the precision, limits,
    // value, text and hint expected in engineering units. The unit defaults to °C.
    struct {
        long double scale;
        int min, max;
        uint16_t raw;
        int precision;
        double lo, hi, value;
        const char *text, *hint;
        const char *unit = "°C";
    } cases[] = {
        {1, 0, 100, 42, 0, 0, 100, 42, "42", "Канал 300 ( 0 ... 100 [°C] )"},
        {10, 50, 200, 125, 1, 5, 20, 12.5, "12,5", "Канал 300 ( 5 ... 20 [°C] )"},
        {100, -500, 500, 0xFF9C, 2, -5, 5, -1, "-1,00", "Канал 300 ( -5 ... 5 [°C] )"},
        {1000, 0, 2500, 1234, 3, 0, 2.5, 1.234, "1,234", "Канал 300 ( 0 ... 2,5 [°C] )"},
        {0, 0, 10, 7, 0, 0, 10, 7, "7", "Канал 300 ( 0 ... 10 [°C] )"},
        // Without a unit the range stands alone.
        {1, 0, 100, 42, 0, 0, 100, 42, "42", "Канал 300 ( 0 ... 100 )", "-"},
        {1, 0, 100, 42, 0, 0, 100, 42, "42", "Канал 300 ( 0 ... 100 )", ""},
    };
    // At scale 10, limits 50..200 read as 5..20 and raw 125 reads as 12,5 with one decimal. At
    // scale 100, raw 0xFF9C reads as the signed word -100, which is -1,00. At scale 1000, three
    // decimals appear and 2500 shows as 2,5. Scale 0 behaves like scale 1. A unit of "-" or ""
    // leaves the range without brackets.
    for (const auto &c : cases) {
        TChenRec ch = channel("Уставка", 300, 0, c.scale, c.min, c.max);
        ch.Unit = QString::fromUtf8(c.unit);
        show(ch, c.raw);
        EXPECT_EQ(core.view().DisplayPrecision, c.precision) << double(c.scale);
        EXPECT_DOUBLE_EQ(core.view().IntMin, c.lo);
        EXPECT_DOUBLE_EQ(core.view().IntMax, c.hi);
        EXPECT_DOUBLE_EQ(core.Value(), c.value);
        EXPECT_EQ(core.ValueText(), QString::fromUtf8(c.text));
        EXPECT_EQ(core.previousText(), QString::fromUtf8(c.text));
        EXPECT_EQ(core.view().LabHint, QString::fromUtf8(c.hint));
        // Before any entry the line carries word 0000, whatever the image holds. Word 300 appears
        // as 012C.
        EXPECT_EQ(core.view().Edit_F, QStringLiteral("Call SetWordDump 0102 012C 0000 ;"));
        // The fine step is available only when the value has decimals.
        EXPECT_EQ(core.view().FineEnabled, c.precision > 0);
        EXPECT_TRUE(core.firstKey());
    }
}

TEST_F(SetpointEditorTest, KeypadEntryWritesTheWord)
{
    // Raw 100 at scale 10 is 10,0, which is the previous value in the journal message. Typing 12,5
    // gives word 125, which is 007D.
    show(channel("Уставка", 300, 0, 10, 50, 200), 100);
    keys("12,5");
    EXPECT_EQ(core.ValueText(), QStringLiteral("12,5"));
    EXPECT_EQ(core.Precision(), 1);
    EXPECT_EQ(core.view().Edit_F, QStringLiteral("Call SetWordDump 0102 012C 007D ;"));
    EXPECT_TRUE(core.view().OkEnabled);
    EXPECT_EQ(core.confirm(), MovParCore::Outcome::Sent);
    EXPECT_EQ(queued(0), QByteArray("Call SetWordDump 0102 012C 007D ;"));
    ASSERT_EQ(ListEvents.Count, 1);
    // A setpoint is journaled with code 11 under the "Уставка" category.
    EXPECT_EQ(ListEvents.Items[0].Code, 11);
    EXPECT_EQ(ListEvents.Items[0].Category, QStringLiteral("Уставка"));
    EXPECT_EQ(ListEvents.Items[0].Message, QStringLiteral("Канал 300 (пред.:10,0)"));
    EXPECT_EQ(ListEvents.Items[0].Value, QStringLiteral("12,5"));
    // A sent confirm clears the previous text. A refused one keeps it, as the full-queue test
    // shows.
    EXPECT_TRUE(core.previousText().isEmpty());
}

TEST_F(SetpointEditorTest, KeypadRules)
{
    // Each row gives the scale, the engineering maximum, the keys typed, whether Del follows, and
    // the text and precision expected.
    struct {
        long double scale;
        int max;
        const char *typed;
        bool del;
        const char *text;
        int precision;
    } cases[] = {
        {1, 1000, "123", false, "123", 0},
        {1, 1000, "123", true, "12", 0},
        {10, 1000, "7,25", false, "7,25", 2},   // a further digit after the comma adds a decimal
        {10, 1000, "7,25", true, "7,2", 1},
        {10, 1000, "7,", true, "7", 0},         // Del removes the pending comma only
        {10, 1000, "7,2,", false, "7", 0},      // a second comma rounds to an integer
        {1, 1000, "-5", false, "-5", 0},        // the sign of a zero value stays in front
        {1, 1000, "5-", false, "-5", 0},
        {1, 1000, "55555", false, "5555", 0},   // above the maximum the keypad stops
    };
    for (const auto &c : cases) {
        // The raw maximum is c.max times the scale, with scale 0 taken as 1, so the engineering
        // maximum is always c.max. For example, 1000 at scale 10 becomes raw 10000.
        show(channel("Уставка", 300, 0, c.scale, 0, c.max * (c.scale == 0 ? 1 : int(c.scale))), 0);
        keys(c.typed);
        if (c.del)
            core.deleteLast();
        EXPECT_EQ(core.ValueText(), QString::fromUtf8(c.text)) << c.typed;
        EXPECT_EQ(core.Precision(), c.precision) << c.typed;
    }
}

TEST_F(SetpointEditorTest, NegativeValuesAndClamping)
{
    // At scale 10 the raw limits -100..100 mean -10..10. "1,5-" negates the typed value to -1,5,
    // which is word -15, sent as 16-bit FFF1.
    show(channel("Уставка", 300, 0, 10, -100, 100), 0);
    keys("1,5-");
    EXPECT_EQ(core.ValueText(), QStringLiteral("-1,5"));
    core.confirm();
    EXPECT_EQ(queued(0), QByteArray("Call SetWordDump 0102 012C FFF1 ;"));
    // Above the maximum OK writes the maximum.
    show(channel("Уставка", 300, 0, 1, 0, 100), 0);
    // 250 is above the maximum 100. OK is disabled, the value and maximum fields get the same
    // highlight and the minimum a different one. A confirm still writes the clamped 100, which is
    // 0064.
    core.setValue(250);
    EXPECT_FALSE(core.view().OkEnabled);
    EXPECT_EQ(core.view().ValueBgr, 0x00FFFFu);
    EXPECT_EQ(core.view().IntMaxBgr, 0x00FFFFu);
    EXPECT_EQ(core.view().IntMinBgr, 0xFEFDC2u);
    core.confirm();
    EXPECT_EQ(queued(1), QByteArray("Call SetWordDump 0102 012C 0064 ;"));
    // Halves round to even; words above 65535 are capped.
    show(channel("Уставка", 300, 0, 10, 0, 100000), 0);
    EXPECT_EQ(core.WordFor(0.25), 2);
    EXPECT_EQ(core.WordFor(0.35), 4);
    EXPECT_EQ(core.WordFor(9999), 65535);
    EXPECT_EQ(core.WordFor(-4000), 0x8000);
}

TEST_F(SetpointEditorTest, StepsAndAutoRepeat)
{
    // At scale 1 the raw 10 reads as 10, and startStep applies its first step at once, giving 11.
    show(channel("Уставка", 300, 0, 1, 0, 1000), 10);
    core.startStep(MovParCore::Step::Plus1);
    EXPECT_EQ(core.Value(), 11);
    // Auto-repeat traced from 11: the first five ticks are the delay and change nothing. The next
    // five add one each, making 16. Fourteen more single ticks make 30, so 19 singles in all. The
    // 20th repeat switches to Fast and adds ten per tick.
    for (int t = 0; t < 5; ++t)
        core.repeatTick();
    EXPECT_EQ(core.Value(), 11) << "nothing for five ticks";
    EXPECT_EQ(core.repeat(), MovParCore::Repeat::Delay);
    for (int t = 0; t < 5; ++t)
        core.repeatTick();
    EXPECT_EQ(core.Value(), 16) << "then one step a tick (2 s held)";
    EXPECT_EQ(core.repeat(), MovParCore::Repeat::Single);
    for (int t = 0; t < 14; ++t)
        core.repeatTick();
    EXPECT_EQ(core.Value(), 30) << "19 single repeats";
    core.repeatTick();
    EXPECT_EQ(core.Value(), 40) << "from the 20th, ten steps a tick";
    EXPECT_EQ(core.repeat(), MovParCore::Repeat::Fast);
    core.repeatTick();
    EXPECT_EQ(core.Value(), 50);
    // stopStep resets the tick count, the repeat count and the state to Idle, so a later tick
    // changes nothing.
    core.stopStep();
    core.repeatTick();
    EXPECT_EQ(core.repeatTicks(), 0);
    EXPECT_EQ(core.repeatCount(), 0);
    EXPECT_EQ(core.repeat(), MovParCore::Repeat::Idle);
    EXPECT_EQ(core.Value(), 50);

    // Steps clamp to 0..1000. 999.5+1 gives 1000. -5+1 rises to the minimum 0. 0.5-1 gives 0.
    // 1200-1 drops to 1000.
    struct {
        double start;
        MovParCore::Step step;
        double result;
    } limits[] = {
        {999.5, MovParCore::Step::Plus1, 1000}, {-5, MovParCore::Step::Plus1, 0},   {0.5, MovParCore::Step::Min1, 0},
        {1200, MovParCore::Step::Min1, 1000},   {999, MovParCore::Step::PlusFine, 1000},
    };
    for (const auto &l : limits) {
        core.setValue(l.start);
        // The precision is reset to 0 for each row, so PlusFine is a whole unit: 999 becomes 1000.
        core.setPrecision(0);
        core.startStep(l.step);
        EXPECT_EQ(core.Value(), l.result) << l.start;
    }
    // At scale 100 the raw 500 is 5,00 and the fine step is one hundredth. Up once gives 5,01,
    // down twice gives 4,99.
    show(channel("Уставка", 300, 0, 100, 0, 1000), 500);
    core.startStep(MovParCore::Step::PlusFine);
    EXPECT_EQ(core.ValueText(), QStringLiteral("5,01"));
    core.startStep(MovParCore::Step::MinFine);
    core.startStep(MovParCore::Step::MinFine);
    EXPECT_EQ(core.ValueText(), QStringLiteral("4,99"));
}

TEST_F(SetpointEditorTest, KindServiceModeAndAccess)
{
    // A "Параметр" channel outside service mode is not editable: the panel is disabled and the
    // keypad hidden.
    show(channel("Параметр", 300, 0, 1, 0, 100), 5);
    EXPECT_FALSE(core.view().PanelEnabled);
    EXPECT_FALSE(core.view().KeypadVisible);
    EXPECT_EQ(core.view().Caption, QStringLiteral(" Канал этого типа не может быть изменен."));
    EXPECT_EQ(core.confirm(), MovParCore::Outcome::Closed) << "a measured value is not written back";
    EXPECT_EQ(ListComand.Count, 0);
    // The kind is matched without regard to letter case, so a lower-case "уставка" is still
    // editable.
    show(channel("уставка", 300, 0, 1, 0, 100), 5);
    EXPECT_TRUE(core.view().PanelEnabled);

    // In service mode, 42 at scale 10 goes straight into the image as 420. It neither queues nor
    // journals.
    ServiceMode = true;
    show(channel("Параметр", 300, 0, 10, 0, 1000), 5);
    EXPECT_TRUE(core.view().KeypadVisible);
    keys("42");
    EXPECT_EQ(core.confirm(), MovParCore::Outcome::ServiceWritten);
    EXPECT_EQ(ImageWord(0, 300), 420);
    EXPECT_EQ(ListComand.Count, 0);
    EXPECT_EQ(ListEvents.Count, 0);
    ServiceMode = false;

    // Without access, the typed 42 is dropped and confirm only closes.
    OperatorAccess = false;
    show(channel("Уставка", 300, 0, 1, 0, 100), 5);
    keys("42");
    EXPECT_EQ(core.confirm(), MovParCore::Outcome::Closed);
    EXPECT_FALSE(core.resultOk());
    EXPECT_EQ(ListComand.Count, 0);
}

TEST_F(SetpointEditorTest, FullQueueRefusesAndKeepsThePreviousValue)
{
    // A queue already at 100 refuses. The previous text stays "5", so a retry in the same showing
    // logs "пред.:5".
    fillQueue(100);
    show(channel("Уставка", 300, 0, 1, 0, 100), 5);
    keys("42");
    EXPECT_EQ(core.confirm(), MovParCore::Outcome::QueueFull);
    EXPECT_FALSE(core.resultOk());
    EXPECT_EQ(ListComand.Count, 100);
    EXPECT_EQ(ListEvents.Count, 0);
    EXPECT_EQ(core.previousText(), QStringLiteral("5"));
    // A try again in the same showing, once there is room, logs the value the showing started from.
    ClrListComand();
    EXPECT_EQ(core.confirm(), MovParCore::Outcome::Sent);
    EXPECT_EQ(ListEvents.Items[0].Message, QStringLiteral("Канал 300 (пред.:5)"));
}

// The previous value in the journal is the one the PLC held when the editor was shown, whatever became of an earlier
// showing: a showing closed without a write leaves nothing behind for the next channel.
TEST_F(SetpointEditorTest, PreviousValueIsTakenAtEveryShowing)
{
    const TChenRec first = channel("Уставка", 42, 0, 1, 0, 100); // needs access level 2
    // Each case leaves channel 42 in a different state: cancelled, refused, refused then
    // cancelled, or written. The channel-33 showing that follows must still log its own previous
    // value 33 and send 33 and 44 as 0021 and 002C.
    struct Case {
        const char *what;
        std::function<void()> firstShowing; // of channel 42, holding 42
    } cases[] = {
        {"cancelled",
         [&] {
             show(first, 42);
             core.cancel();
         }},
        {"refused for a low access level",
         [&] {
             // Level 1 is below the channel's level 2, so confirm only closes. login(3) restores
             // the level the later rounds need.
             login(1);
             show(first, 42);
             keys("40");
             EXPECT_EQ(core.confirm(), MovParCore::Outcome::Closed);
             login(3);
         }},
        {"refused for a full queue, then cancelled",
         [&] {
             fillQueue(100);
             show(first, 42);
             keys("40");
             EXPECT_EQ(core.confirm(), MovParCore::Outcome::QueueFull);
             core.cancel();
             ClrListComand();
         }},
        {"written",
         [&] {
             show(first, 42);
             keys("40");
             EXPECT_EQ(core.confirm(), MovParCore::Outcome::Sent);
         }},
    };
    for (const Case &c : cases) {
        ClrListComand();
        c.firstShowing();
        // Only the written case leaves channel 42's line in the queue.
        EXPECT_EQ(ListComand.Count, c.what == std::string("written") ? 1 : 0) << c.what;
        ClrListAction();
        show(channel("Уставка", 33, 0, 1, 0, 100), 33);
        keys("44");
        ASSERT_EQ(core.confirm(), MovParCore::Outcome::Sent) << c.what;
        // The channel-33 line is always the last one queued, after channel 42's line in the
        // written case.
        EXPECT_EQ(queued(ListComand.Count - 1), QByteArray("Call SetWordDump 0102 0021 002C ;")) << c.what;
        ASSERT_EQ(ListEvents.Count, 1) << c.what;
        EXPECT_EQ(ListEvents.Items[0].Message, QStringLiteral("Канал 33 (пред.:33)")) << c.what;
        EXPECT_EQ(ListEvents.Items[0].Value, QStringLiteral("44")) << c.what;
    }
}

// "-" is the unit of a channel without one: the value is journaled bare, not as "3-" (read as minus three), in the
// action, the journal and its file.
TEST_F(SetpointEditorTest, AValueIsJournaledWithItsUnitOrBare)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("LstOp.lst"));
    struct Case {
        const char *unit;
        const char *value;
    } cases[] = {{"-", "3"}, {"", "3"}, {"°C", "3°C"}, {"бар", "3бар"}};
    // The journal is backed by a file in a temporary directory, so save() and the reload below use
    // a real file.
    OperJournal journal(file);
    int second = 0;
    for (const Case &c : cases) {
        // Each case runs one second later than the one before, on its own fake clock.
        FakeClock clock(QDateTime(QDate(2024, 5, 7), QTime(9, 0, second++)));
        ClockScope scope(clock);
        ClrListComand();
        TChenRec ch = channel("Уставка", 300, 0, 1, 0, 100);
        ch.Unit = QString::fromUtf8(c.unit);
        show(ch, 5);
        keys("3");
        ASSERT_EQ(core.confirm(), MovParCore::Outcome::Sent) << c.unit;
        ASSERT_EQ(ListEvents.Count, 1) << c.unit;
        EXPECT_EQ(ListEvents.Items[0].Value, QString::fromUtf8(c.value)) << c.unit;
        // tickSyn moves the new action into the journal's list. Item 0 holds the newest entry, so
        // it is this round's value.
        journal.tickSyn();
        EXPECT_EQ(journal.ListViewOperator().item(0).SubItems.value(2), QString::fromUtf8(c.value)) << c.unit;
    }
    ASSERT_TRUE(journal.save());
    ListModel saved;
    ASSERT_EQ(LoadListViewLVF(saved, file), LvfStatus::Loaded);
    QStringList values;
    for (const ListRow &r : saved.items())
        values << r.SubItems.value(2);
    // The saved rows come back newest first, in the reverse order of the cases.
    EXPECT_EQ(values, (QStringList{QStringLiteral("3бар"), QStringLiteral("3°C"), QStringLiteral("3"),
                                   QStringLiteral("3")}));
}

TEST_F(SetpointEditorTest, PresetFromAnotherChannel)
{
    // The word 0xFFEC read as signed is -20. The preset must be set before the showing that takes
    // it.
    SetImageWord(0, 500, 0xFFEC); // -20
    core.presetFrom(channel("Параметр", 500));
    // The showing consumes the preset: the value becomes -2, while StartVal and the previous text
    // stay the channel's own raw 30 at scale 10, which is 3,0.
    show(channel("Уставка", 300, 0, 10, -1000, 1000), 30);
    EXPECT_FALSE(core.presetPending());
    EXPECT_DOUBLE_EQ(core.view().StartVal, 3);
    EXPECT_DOUBLE_EQ(core.Value(), -2);
    EXPECT_EQ(core.previousText(), QStringLiteral("3,0"));
}

TEST_F(SetpointEditorTest, WindowBinding)
{
    RussianLocale ru2;
    TMovPar_Form form;
    EXPECT_EQ(form.height(), TMovPar_Form::kCollapsedHeight);
    form.SpButtonProperClick();
    EXPECT_EQ(form.height(), TMovPar_Form::kExpandedHeight);
    // Raw 100 at scale 10 shows as 10,0, and the raw maximum 200 shows as 20,0.
    SetImageWord(0, 300, 100);
    form.setChannel(channel("Уставка", 300, 0, 10, 50, 200));
    ModalRunnerScope runner([&](QDialog &d) {
        EXPECT_EQ(form.ParVal_Display->text(), QStringLiteral("10,0"));
        EXPECT_EQ(form.IntMax->text(), QStringLiteral("20,0"));
        form.iPhonePad1->clickKey(1);
        form.iPhonePad1->clickKey(2);
        // On the window's keypad, kRightKey enters the comma, so the keys 1, 2, comma, 5 give
        // 12,5, which is word 125 (007D).
        form.iPhonePad1->clickKey(KeyPad::kRightKey);
        form.iPhonePad1->clickKey(5);
        EXPECT_EQ(form.ParVal_Display->text(), QStringLiteral("12,5"));
        EXPECT_EQ(form.Edit_F->text(), QStringLiteral("Call SetWordDump 0102 012C 007D ;"));
        EXPECT_EQ(form.IntOutWord->value(), 125);
        // setValueByUser skips the keypad. 25 is above the maximum 20 and disables OK. 15 enables
        // it again, and OK writes 150, which is 0096.
        form.ParVal_Display->setValueByUser(25); // typed on the keyboard: out of range
        EXPECT_FALSE(form.BitBtnOK->isEnabled());
        form.ParVal_Display->setValueByUser(15);
        EXPECT_TRUE(form.BitBtnOK->isEnabled());
        form.BitBtnOK->click();
        return d.result();
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    EXPECT_EQ(queued(0), QByteArray("Call SetWordDump 0102 012C 0096 ;"));
}

// The window writes only what changed since it last showed the editor: a showing after a cancelled entry shows
// the value the PLC holds again, for the same channel and for another.
TEST_F(SetpointEditorTest, AShowingAfterACancelledEntryShowsThePlcValueAgain)
{
    // Each row gives the channel word for the second showing, its scale and raw value, and the
    // display text, line and output word expected there.
    struct {
        int word;
        long double scale;
        uint16_t raw;
        const char *text, *line;
        int out;
    } cases[] = {
        {300, 10, 100, "10,0", "Call SetWordDump 0102 012C 0000 ;", 100},
        {301, 1, 7, "7", "Call SetWordDump 0102 012D 0000 ;", 7},
    };
    TMovPar_Form form;
    for (const auto &c : cases) {
        // The first showing is always on word 300 holding raw 100. 15 is typed, which is 150 or
        // 0096, and the showing is cancelled.
        SetImageWord(0, 300, 100);
        form.setChannel(channel("Уставка", 300, 0, 10, 50, 200));
        ModalRunnerScope typing([&](QDialog &) {
            form.iPhonePad1->clickKey(1);
            form.iPhonePad1->clickKey(5);
            EXPECT_EQ(form.Edit_F->text(), QStringLiteral("Call SetWordDump 0102 012C 0096 ;"));
            form.BitBtn5->click();
            return int(QDialog::Rejected);
        });
        form.ShowModal();
        // The second showing, on word 300 again or on 301, must show the PLC's value, a line back
        // at 0000, the raw value as the output word, and OK enabled.
        SetImageWord(0, c.word, c.raw);
        form.setChannel(channel("Уставка", c.word, 0, c.scale, 0, 1000));
        ModalRunnerScope again([&](QDialog &) {
            EXPECT_EQ(form.ParVal_Display->text(), QString::fromUtf8(c.text)) << c.word;
            EXPECT_EQ(form.Edit_F->text(), QString::fromLatin1(c.line)) << c.word;
            EXPECT_EQ(form.IntOutWord->value(), c.out) << c.word;
            EXPECT_TRUE(form.BitBtnOK->isEnabled()) << c.word;
            return int(QDialog::Rejected);
        });
        form.ShowModal();
    }
    EXPECT_EQ(ListComand.Count, 0);
}

// What the title says stands in the window's body too: a headless run has no window manager to show the title.
TEST_F(SetpointEditorTest, TheBodyShowsTheChannelAndWhyItCannotBeChanged)
{
    // Each row gives the kind, the service mode and the caption and colour expected in the body.
    // Only a "Параметр" outside service mode gets the red cannot-change text.
    const EditorBodyCase cases[] = {
        {"Параметр", false, kCannotChangeText, Qt::red},
        {"Уставка", false, kOperatorCaption, Qt::black},
        {"Параметр", true, kOperatorCaption, Qt::black},
    };
    TMovPar_Form form;
    for (const auto &c : cases) {
        ServiceMode = c.service;
        TChenRec ch = channel(c.kind, 300, 0, 1, 0, 100);
        ch.Description = QStringLiteral("Задержка аварии по высокой температуре воды");
        form.setChannel(ch);
        ModalRunnerScope runner([&](QDialog &d) {
            d.show();
            EXPECT_TRUE(form.LabHint->isVisible());
            // The hint begins with the long description, whatever follows it.
            EXPECT_TRUE(form.LabHint->text().startsWith(ch.Description)) << form.LabHint->text().toStdString();
            ExpectCaptionInBody(form, *form.LabCaption, c);
            // The caption takes a line of its own above the controls.
            EXPECT_LE(form.LabCaption->geometry().bottom(), form.PanelEdit->geometry().top());
            return int(QDialog::Rejected);
        });
        form.ShowModal();
    }
}
