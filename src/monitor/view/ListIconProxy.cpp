/*
 * Wraps a list model so that column 0 draws its icon number through an icon function the caller
 * supplies. It can also stripe the rows with alternating grey and white backgrounds; all other
 * data passes through.
 */
#include "monitor/view/ListIconProxy.h"

#include "tags/ListView.h"

#include <QColor>

namespace scada {

ListIconProxy::ListIconProxy(std::function<QIcon(int)> icon, bool stripes, QObject *parent)
    : QIdentityProxyModel(parent), icon_(std::move(icon)), stripes_(stripes)
{
}

QVariant ListIconProxy::data(const QModelIndex &index, int role) const
{
    // With an empty icon function, the decoration is left to the source model.
    if (role == Qt::DecorationRole && index.column() == 0 && icon_) {
        const QVariant i = QIdentityProxyModel::data(index, ListModel::ImageIndexRole);
        return i.isValid() ? QVariant(icon_(i.toInt())) : QVariant();
    }
    if (role == Qt::BackgroundRole && stripes_)
        return QColor(index.row() % 2 == 0 ? QColor(0xEA, 0xEA, 0xEA) : QColor(Qt::white));
    return QIdentityProxyModel::data(index, role);
}

} // namespace scada
