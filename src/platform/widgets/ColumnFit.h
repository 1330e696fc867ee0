#pragma once
// Columns as wide as what they show: every column of a tree or table view keeps the width of its widest cell and
// of its heading, and the last shown column takes whatever room the view has left. Where the columns together are
// wider than the view, the view scrolls instead of cutting a text. The widths follow the model: rows added or
// changed widen a column at once; rows removed, a new model or a new view size fit every column anew.
class QTableView;
class QTreeView;

namespace scada {

// Fits the view's columns from now on (the view owns what this sets up).
void FitColumnsToContents(QTreeView *view);
void FitColumnsToContents(QTableView *view);

// The same, for a list whose other columns must stay in view beside a column of long texts (the channel list: its
// names beside their live values): column `wrapping` takes the room the others leave, never less than its heading
// and its longest word need, and its texts wrap onto more lines, each row as high as its texts. Only where even that
// does not fit does the view scroll.
void FitColumnsToContents(QTreeView *view, int wrapping);

} // namespace scada
