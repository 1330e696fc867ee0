#include "monitor/view/ListViews.h"

#include "platform/widgets/Named.h"

#include <QTreeView>

namespace scada {

QTreeView *MakeListView(const char *name, QAbstractItemModel *model, const QList<int> &widths)
{
    auto *v = makeNamed<QTreeView>(name);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setModel(model);
    for (int i = 0; i < widths.size(); ++i)
        v->setColumnWidth(i, widths[i]);
    return v;
}

} // namespace scada
