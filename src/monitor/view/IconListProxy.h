#pragma once
// A report-style list (ListModel) shown with the icons of the monitor's 32 x 32 image list: the row's icon number
// becomes the picture of its first column.
#include <QIdentityProxyModel>

namespace scada {

class IconListProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace scada
