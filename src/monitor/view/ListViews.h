#pragma once
// The monitor's flat lists (journals, alarms, archived events): a named tree view without branches, rows of one
// height, read-only, with its columns' widths. Callers add what a list has of its own (row selection, sorting by a
// header click, icon size).
#include <QList>

class QAbstractItemModel;
class QTreeView;

namespace scada {

QTreeView *MakeListView(const char *name, QAbstractItemModel *model, const QList<int> &widths);

} // namespace scada
