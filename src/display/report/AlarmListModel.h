#pragma once
// The alarm journal as the list view MonitorListViewAllarms shows it: columns "Канал", "Активация", "Сброс",
// "Адрес"; a red sign for an active row (icon 32), a grey one for a reset row (icon 6).
#include "display/report/AlarmList.h"

#include <QAbstractTableModel>

namespace scada {

class AlarmListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit AlarmListModel(QObject *parent = nullptr);

    const AlarmListCore &core() const { return core_; }
    // One tick's reconciliation, announcing the reset rows and the rows inserted at the top.
    void SynListErrors(const QStringList &lines, const QDateTime &now);
    // BtnDelErrosClick.
    void DeleteInactive();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    AlarmListCore core_;
};

} // namespace scada
