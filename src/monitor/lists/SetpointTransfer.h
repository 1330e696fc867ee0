#pragma once
// "Перенос уставок": the values of the setpoints checked in the user channel list carried over to the setpoints of
// the same name in a project branch, each through the setpoint editor. Planning is a pure function of the tree,
// the rows, the selected node and the tree's focus; it validates every matched row before anything is asked.
#include "tags/ListView.h"

#include <QString>
#include <vector>

namespace scada {

class ChannelEditors;

struct TransferPair {
    int node; // absolute index of the branch's setpoint node
    int row;  // the channel-list row whose value presets the editor
};

struct TransferPlan {
    int refusal = 0; // 0, or the number of the message that ends the transfer (1 to 4, 6)
    std::vector<TransferPair> pairs;
};

// nodes: the project tree in absolute order. Throws RangeError, before anything is asked, when a matched row's
// station is outside 0..4 or its word outside the image.
TransferPlan PlanSetpointTransfer(const std::vector<TreeNode *> &nodes, const ListModel &rows, int selectedNode,
                                  bool treeFocused);
// The refusal's message (the leading blanks belong to it).
QString TransferMessage(int refusal);
// The question for one pair, with the row's current value and unit from the station image.
QString TransferQuestion(const TreeNode &node, const ListRow &row);

// Runs a plan: its refusal as a warning, or one question per pair (Yes opens the editor for the node, preset from
// the row; No goes on; Abort ends the transfer). Returns the number of editors opened.
int RunSetpointTransfer(const TransferPlan &plan, const std::vector<TreeNode *> &nodes, const ListModel &rows,
                        ChannelEditors *editors);

} // namespace scada
