/*
 * Turns a list row's icon number into a painted project-tree icon for column 0. Every other role
 * and column passes through unchanged.
 */
#include "monitor/view/IconListProxy.h"

#include "monitor/view/MonitorIcons.h"
#include "tags/ListView.h"

namespace scada {

QVariant IconListProxy::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DecorationRole || index.column() != 0)
        return QIdentityProxyModel::data(index, role);
    const QVariant icon = QIdentityProxyModel::data(index, ListModel::ImageIndexRole);
    // A row without an icon number gets no decoration, rather than icon 0.
    return icon.isValid() ? QVariant(ProjectTreeIcon(icon.toInt())) : QVariant();
}

} // namespace scada
