/*
 * A Qt table model over an AlarmListCore. SynListErrors runs the core's two steps separately, so
 * that views get a dataChanged for each reset row and then one insert notice for the new rows at
 * the top. DeleteInactive wraps the core's deletion in a model reset. Rows are shown newest first,
 * in four columns.
 */
#include "display/report/AlarmListModel.h"
#include "platform/Format.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace scada {

namespace {

const QStringList &columns()
{
    static const QStringList c{QStringLiteral("Канал"), QStringLiteral("Активация"), QStringLiteral("Сброс"),
                               QStringLiteral("Адрес")};
    return c;
}

// A warning sign: red while the alarm is active, grey once it was reset.
QIcon alarmIcon(bool active)
{
    // One icon per state, painted on first use and kept in the static array afterwards.
    static QIcon icons[2];
    QIcon &icon = icons[active ? 1 : 0];
    if (!icon.isNull())
        return icon;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(active ? QColor(230, 40, 40) : QColor(170, 170, 170));
    p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 15), QPointF(1, 15)}));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(8, 6), QPointF(8, 10));
    p.drawPoint(QPointF(8, 13));
    p.end();
    icon = QIcon(pm);
    return icon;
}

} // namespace

AlarmListModel::AlarmListModel(QObject *parent) : QAbstractTableModel(parent) {}

void AlarmListModel::SynListErrors(const QStringList &lines, const QDateTime &now)
{
    const QStringList fresh = core_.NewLines(lines);
    // Same early exit as the core: no active rows and nothing new means no change to announce.
    if (core_.activeCount() == 0 && fresh.isEmpty())
        return;
    const QString time = formatMonthDateTime(now);
    // Each reset row changes its reset time and icon, so columns 0 to 2 are announced.
    for (int shown : core_.ResetMissing(QSet<QString>(lines.begin(), lines.end()), time))
        emit dataChanged(index(shown, 0), index(shown, 2));
    if (fresh.isEmpty())
        return;
    // The new rows all go to the top, at shown rows 0 to n-1. InsertActive appends them in order,
    // so the fresh lines A, B end up as B at row 0 and A at row 1.
    beginInsertRows({}, 0, int(fresh.size()) - 1);
    core_.InsertActive(fresh, time);
    endInsertRows();
}

void AlarmListModel::DeleteInactive()
{
    // When every row is active there is nothing to delete and no reset is announced.
    if (core_.count() == core_.activeCount())
        return;
    beginResetModel();
    core_.DeleteInactive();
    endResetModel();
}

int AlarmListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : core_.count(); }

// The fourth column has a header but no data: its display text is empty.
int AlarmListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 4; }

QVariant AlarmListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= core_.count())
        return {};
    const AlarmRow &r = core_.row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return r.Caption;
        case 1: return r.Activated;
        case 2: return r.Reset;
        default: return QString();
        }
    case ImageIndexRole:
        // Column 0 gives the raw icon number, kIconActive or kIconReset.
        return index.column() == 0 ? QVariant(r.Icon) : QVariant();
    case Qt::DecorationRole:
        // Red for an active row, grey for a reset one.
        return index.column() == 0 ? QVariant(alarmIcon(r.Icon == AlarmListCore::kIconActive)) : QVariant();
    default:
        return {};
    }
}

QVariant AlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section past the last column gets an empty QVariant from value().
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columns().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace scada
