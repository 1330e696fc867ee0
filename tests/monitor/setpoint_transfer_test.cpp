// "Перенос уставок" on the small project of the channel-list tests: the refusals with their exact texts, one
// question per matching pair, Abort, and a row outside the image refused before anything is asked.
#include "lists_support.h"
#include "monitor/lists/SetpointTransfer.h"
#include "platform/Errors.h"
#include "tags/StationTable.h"

using namespace scada;
using namespace scada::test;

namespace {

// Fixture on top of ListsFixture, which supplies the `core`, `chen`, `prompts` and `editors`
// objects used below; each test starts from the small channel-list project with an empty channel
// list.
class Transfer : public ListsFixture {
protected:
    // Plans a transfer into tree node `node` from the fixture project's nodes and `chen`'s current
    // list; `focused` defaults to true, so most calls model a tree that has the focus.
    TransferPlan plan(int node, bool focused = true)
    {
        return PlanSetpointTransfer(core.project().nodes(), chen.list(), node, focused);
    }
};

} // namespace

TEST_F(Transfer, RefusalsInTheirOrder)
{
    // A fresh `ViewTegCore` has loaded no project, so its node list is empty and refusal 1 comes
    // first, whatever the channel list holds.
    ViewTegCore empty;
    EXPECT_EQ(PlanSetpointTransfer(empty.project().nodes(), chen.list(), 1, true).refusal, 1);
    EXPECT_EQ(plan(5).refusal, 2);
    chen.addChannel(3); // a flag, checked
    chen.checkAll();
    EXPECT_EQ(plan(5).refusal, 3);
    chen.addChannel(2); // SP1, unchecked
    // The added SP1 row is still unchecked and does not count, so the refusal stays 3 until
    // `checkAll` below.
    EXPECT_EQ(plan(5).refusal, 3);
    chen.checkAll();
    // Node 0 and an unfocused tree give the same refusal 4, so both are refused as "no branch
    // selected" before the names are matched.
    EXPECT_EQ(plan(0).refusal, 4);
    EXPECT_EQ(plan(5, false).refusal, 4);
    EXPECT_EQ(plan(9).refusal, 6); // a branch without setpoints
    EXPECT_EQ(plan(5).refusal, 0);

    // An unfocused tree makes `transferSetpoints` show only the refusal text, as one Warning with
    // Ok alone, and ask nothing about the setpoints.
    chen.transferSetpoints(5, false);
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text,
              QStringLiteral("       Проект не содержит выделенную ветвь! \r\r Выделите в дереве проекта требуемую ветвь.\r"
                             " В эту ветвь в каналы с совпадающими именами будут перенесены\r значения уставок из каналов списка."));
    EXPECT_EQ(prompts->shown()[0].kind, PromptKind::Warning);
    EXPECT_EQ(prompts->shown()[0].buttons, int(Ok));
    // `TransferMessage` texts are compared verbatim, with their leading blanks and `\r` breaks,
    // because the dialog shows them as they stand.
    EXPECT_EQ(TransferMessage(6), QStringLiteral("   Нет совпадения имен в выбранных группах!\r\r В списке каналов и в выбранной"
                                                 " ветви дерева проекта\r должны быть каналы с совпадающими именами."));
    EXPECT_TRUE(TransferMessage(1).startsWith(QStringLiteral("                        Проект пуст!\r\r Вначале откройте проект")));
}

// Rows 2 and 6 both carry the name SP1 (words 100 and 200), so the plan holds two pairs and the
// transfer asks once for each.
TEST_F(Transfer, TwoRowsOfOneNameAskTwiceAndYesOpensTheEditorPreset)
{
    chen.addChannel(2); // SP1, word 100
    chen.addChannel(6); // SP1, word 200
    chen.checkAll();
    // Word 100 of image 0 is set to 55 so that the first question shows the row's current value as
    // "[55".
    SetImageWord(0, 100, 55);
    const TransferPlan p = plan(5);
    ASSERT_EQ(p.pairs.size(), 2u);
    // The first pair's target is node 6, the branch's channel named SP1.
    EXPECT_EQ(p.pairs[0].node, 6);
    // Queued answers are used in the order the questions appear: Yes for the first pair, No for
    // the second.
    prompts->answer(Yes);
    prompts->answer(No);
    chen.transferSetpoints(5, true);
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_EQ(prompts->shown()[0].buttons, int(Yes | No | Abort));
    EXPECT_TRUE(prompts->shown()[0].text.startsWith(QStringLiteral("Установить значение уставки: ( ")
                                                    + chen.list().item(0).Data->Hint + QStringLiteral(" : [55")));
    EXPECT_TRUE(prompts->shown()[0].text.endsWith(QStringLiteral("] )\rдля канала :\r   Установка\\Контур №2\\Описание SP1"))) << qPrintable(prompts->shown()[0].text);
    // Only the Yes opens the editor, so there is exactly one call; the No skips the second pair
    // without opening it.
    ASSERT_EQ(editors.calls.size(), 1u);
    const auto &c = editors.calls[0];
    EXPECT_FALSE(c.flag);
    EXPECT_EQ(c.chen.Word, 200); // the branch's node
    EXPECT_EQ(c.chen.Max, 100);  // "-" reads as 100
    ASSERT_TRUE(c.preset);
    EXPECT_EQ(c.src.Word, 100); // preset from the row
}

// An Abort on the first of the two questions ends the transfer: the second pair is never asked and
// no editor opens.
TEST_F(Transfer, AbortEndsAtOnce)
{
    chen.addChannel(2);
    chen.addChannel(6);
    chen.checkAll();
    prompts->answer(Abort);
    chen.transferSetpoints(5, true);
    EXPECT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(editors.calls.empty());
}

TEST_F(Transfer, ARowOutsideTheImageIsRefusedBeforeAnyQuestion)
{
    chen.addChannel(2);
    chen.addChannel(6);
    chen.checkAll();
    // Each row holds its own copy of the record, so setting PLCN to 7 on row 1 alone puts that
    // row's address outside the image. The planner then throws `RangeError` before any prompt is
    // shown.
    chen.list().item(1).Data->PLCN = 7; // rows carry their own copy; this one lies
    EXPECT_THROW(plan(5), RangeError);
    EXPECT_TRUE(prompts->shown().empty());
}
