#pragma once
// A project node's or a channel-list row's record as a channel: the one mapping from `TItemRec` to `TChenRec`
// that the alarm table, the channel list and the editors' callers share.
#include "tags/ChenRec.h"
#include "tags/ItemRec.h"
#include "tags/ListView.h"

namespace scada {

// Fills the mapped fields of `c` from `r`; the others (station name, reserved, show and log flags, server, poll
// times) keep what `c` held. Offset "-" is 0 and Scale "-" is 1, Max "-" is 100 and Min "-" is 0, and a text that
// is not a decimal integer gives that same default. Word and bit are those the record's address text parsed to.
void ItemRecToChenRec(const TItemRec &r, TChenRec &c);

// The same from a node or a row; nothing for one without a record.
void NodeToChenRec(const TreeNode *node, TChenRec &c);
void ListItemToChenRec(const ListRow &row, TChenRec &c);

// `MOVChenGr`: appends to `dest` a copy of row `index` of `src` for the graph and archive channel lists: its caption,
// icon and tick, and the sub-items address (the source's sub-item 1), kind " (" format ")", unit, minimum, maximum,
// offset and coefficient from its record, of which the new row keeps a copy of its own. False, and nothing added,
// for an index out of range or a row without a record.
bool MOVChenGr(ListModel &dest, const ListModel &src, int index);

} // namespace scada
