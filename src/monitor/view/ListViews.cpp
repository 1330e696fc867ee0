/*
 * Builds the monitor's standard flat list view over a model: read-only, single selection, with
 * columns sized to their contents and optionally one chosen column wrapping.
 */
#include "monitor/view/ListViews.h"

#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/Named.h"

#include <QTreeView>

namespace scada {

QTreeView *MakeListView(const char *name, QAbstractItemModel *model, int wrapping)
{
    auto *v = makeNamed<QTreeView>(name);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setModel(model);
    // A negative wrapping value (the default is -1) means that no column wraps.
    if (wrapping >= 0)
        FitColumnsToContents(v, wrapping);
    else
        FitColumnsToContents(v);
    return v;
}

} // namespace scada
