#pragma once
// The monitor's flat lists (journals, alarms, archived events): a named tree view without branches, rows of one
// height, read-only, its columns as wide as what they show. Callers add what a list has of its own (row selection,
// sorting by a header click, icon size).
class QAbstractItemModel;
class QTreeView;

namespace scada {

// With `wrapping` a column (a long name beside times that must stay in view), that column's texts wrap and each
// row is as high as its texts (FitColumnsToContents).
QTreeView *MakeListView(const char *name, QAbstractItemModel *model, int wrapping = -1);

} // namespace scada
