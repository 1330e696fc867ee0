/*
 * Copies setpoint values from the channel list into the tree channels of one chosen branch,
 * matched by name. PlanSetpointTransfer checks its preconditions in a fixed order and returns
 * either a refusal code or the matched (node, row) pairs. TransferMessage turns a refusal code
 * into its message. RunSetpointTransfer asks about each pair in turn and opens a setpoint editor
 * for each one accepted.
 */
#include "monitor/lists/SetpointTransfer.h"

#include "monitor/channel/ItemChen.h"
#include "monitor/lists/ChannelEditors.h"
#include "monitor/lists/ChenListCore.h"
#include "platform/Errors.h"
#include "platform/Prompts.h"
#include "tags/ChenKinds.h"
#include "tags/StationTable.h"

namespace scada {

namespace {

// A null record is never a setpoint.
bool isSetpoint(const TItemRec *r) { return r && WritableSetpointKind(r->TypeCh); }

bool checkedSetpoint(const ListRow &r) { return r.Checked && isSetpoint(r.Data.get()); }

void validateRow(const ListRow &row)
{
    const TItemRec &r = *row.Data;
    // The Format text is compared trimmed and in upper case, so " dword" counts as DWORD. A DWORD
    // takes two words, so its last allowed address is one lower. If MaxDumpWord is 100, a WORD may
    // sit at 0..99 and a DWORD at 0..98.
    const bool dword = r.Format.trimmed().toUpper() == QLatin1String("DWORD");
    const int last = dword ? MaxDumpWord - 2 : MaxDumpWord - 1;
    if (r.PLCN < 0 || r.PLCN >= MaxPLC || r.AdrWord < 0 || r.AdrWord > last)
        throw RangeError((QStringLiteral("Перенос уставок: канал ") + row.Caption + QStringLiteral(" вне образа станции (станция ")
                          + QString::number(r.PLCN) + QStringLiteral(", слово ") + QString::number(r.AdrWord) + QLatin1Char(')'))
                             .toStdString());
}

} // namespace

TransferPlan PlanSetpointTransfer(const std::vector<TreeNode *> &nodes, const ListModel &rows, int selectedNode,
                                  bool treeFocused)
{
    TransferPlan plan;
    // The checks run in this order, so the first failing one decides the code (1, 2, 3, 4 or 6). A
    // tree of one node has no branch to choose.
    if (nodes.size() <= 1)
        return {1, {}};
    if (rows.isEmpty())
        return {2, {}};
    if (std::none_of(rows.items().begin(), rows.items().end(), checkedSetpoint))
        return {3, {}};
    // Node 0 cannot be chosen, and the tree must have focus.
    if (selectedNode < 1 || selectedNode >= int(nodes.size()) || !treeFocused)
        return {4, {}};
    const TreeNode *top = nodes[size_t(selectedNode)];
    const int level = top->level();
    // The branch is the chosen node plus the nodes after it that sit deeper than it. This requires
    // `nodes` to list each node's descendants right after it.
    for (int n = selectedNode; n < int(nodes.size()) && (n == selectedNode || nodes[size_t(n)]->level() > level); ++n) {
        const TItemRec *r = nodes[size_t(n)]->Data.get();
        if (!isSetpoint(r))
            continue;
        for (int i = 0; i < rows.count(); ++i) {
            const ListRow &row = rows.item(i);
            // One tree channel can pair with several checked rows of the same Name, and each such
            // pair is asked about separately.
            if (checkedSetpoint(row) && row.Data->Name == r->Name)
                plan.pairs.push_back({n, i});
        }
    }
    if (plan.pairs.empty())
        return {6, {}};
    // Every pair is checked before anything is asked. One row outside the station image throws
    // RangeError and refuses the whole transfer.
    for (const TransferPair &p : plan.pairs)
        validateRow(rows.item(p.row));
    return plan;
}

QString TransferMessage(int refusal)
{
    const QString tail = QStringLiteral(" В эту ветвь в каналы с совпадающими именами будут перенесены\r значения уставок из каналов списка.");
    switch (refusal) {
    case 1:
        return QStringLiteral("                        Проект пуст!\r\r Вначале откройте проект, выберите канал или группу каналов и создайте список.\r\r Затем выберите в списке каналов требуемые уставки и выделите в дереве проекта\r требуемую ветвь.")
               + tail;
    case 2:
        return QStringLiteral("                        Список пуст!\r\r Вначале создайте список.\r Затем выберите в списке каналов требуемые уставки и выделите в дереве проекта\r требуемую ветвь.")
               + tail;
    case 3:
        return QStringLiteral("         Список не содержит выбранных уставок!\r\r Выберите в списке каналов требуемые уставки. Затем выделите в дереве проекта\r требуемую ветвь.")
               + tail;
    case 4:
        return QStringLiteral("       Проект не содержит выделенную ветвь! \r\r Выделите в дереве проекта требуемую ветвь.\r")
               + tail;
    case 6:
        return QStringLiteral("   Нет совпадения имен в выбранных группах!\r\r В списке каналов и в выбранной ветви дерева проекта\r должны быть каналы с совпадающими именами.");
    default:
        return {};
    }
}

QString TransferQuestion(const TreeNode &node, const ListRow &row)
{
    // The question shows the list row's Hint, the row's value as the list shows it, and the full
    // path of the tree channel.
    TItemRec r = *row.Data;
    const LiveTexts t = ChenListLiveTexts(r);
    QString path;
    TreeNodePath(&node, path);
    return QStringLiteral("Установить значение уставки: ( ") + r.Hint + QStringLiteral(" : [") + t.value
           + QStringLiteral("] )\rдля канала :\r   ") + path;
}

int RunSetpointTransfer(const TransferPlan &plan, const std::vector<TreeNode *> &nodes, const ListModel &rows,
                        ChannelEditors *editors)
{
    Prompts &p = Prompts::instance();
    // A refusal only shows its message and opens no editor.
    if (plan.refusal) {
        p.message(PromptKind::Warning, TransferMessage(plan.refusal), {}, Ok);
        return 0;
    }
    int opened = 0;
    for (const TransferPair &pair : plan.pairs) {
        const TreeNode &node = *nodes[size_t(pair.node)];
        const ListRow &row = rows.item(pair.row);
        const int a = p.message(PromptKind::Warning, TransferQuestion(node, row), {}, Yes | No | Abort);
        // Abort skips every remaining pair. No, and Yes without editors, skip this pair only and
        // are not counted.
        if (a == Abort)
            break;
        if (a != Yes || !editors)
            continue;
        // The editor's limits come from the tree channel, while `src` carries the list row's value
        // to be set. Both start from NilChen.
        TChenRec chen = NilChen, src = NilChen;
        NodeToChenRec(&node, chen);
        ListItemToChenRec(row, src);
        editors->editSetpoint(EditorLimits(chen), &src);
        ++opened;
    }
    return opened;
}

} // namespace scada
