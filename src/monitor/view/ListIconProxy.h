#pragma once
// A list model as a list view shows it: the row's icon number (ListModel::ImageIndexRole) drawn from an icon
// table, and optionally the monitor's row colouring (even rows EAEAEA, odd rows white).
#include <QIcon>
#include <QIdentityProxyModel>
#include <functional>

namespace scada {

class ListIconProxy : public QIdentityProxyModel {
public:
    ListIconProxy(std::function<QIcon(int)> icon, bool stripes, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::function<QIcon(int)> icon_;
    bool stripes_;
};

} // namespace scada
