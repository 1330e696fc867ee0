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

} // namespace scada
