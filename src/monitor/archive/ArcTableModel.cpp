/*
 * Builds every cell text of one archive load on demand from the shared value table and the channel
 * records. horizontalCell() is the only place a cell text is made; the vertical view and the Qt
 * model reach it by swapping or shifting coordinates. As a model, the two fixed grid rows become
 * the horizontal header, and the fixed columns stay columns 0 and 1. The text export walks the
 * same cells with a chosen separator, and the HTML export hands gridCell() to the list writer.
 */
#include "monitor/archive/ArcTableModel.h"

#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"
#include "tags/ListView.h"

#include <exception>

namespace scada {

namespace {

constexpr int kFixed = 2; // fixed rows and columns of the grid
constexpr int kTitleMax = 80;
const QString kCrLf = QStringLiteral("\r\n");

// Trimmed and upper-cased before comparing, so " dword" also selects the 32-bit conversion.
bool isDWord(const TChenRec &c) { return c.Format.trimmed().toUpper() == QLatin1String("DWORD"); }

} // namespace

QString ArcValueText(const TChenRec &channel, ArcPoint value)
{
    if (!value)
        return QStringLiteral("-");
    QString text, unit;
    // Any std::exception from the conversion becomes "?" instead of leaving the model. A non-DWORD
    // channel converts only the low 16 bits of the stored value.
    try {
        if (isDWord(channel))
            ChenRecDWordToVal(*value, channel, text, unit);
        else
            ChenRecToVal(static_cast<uint16_t>(*value), channel, text, unit);
    } catch (const std::exception &) {
        return QStringLiteral("?"); // the cell is written all the same
    }
    return text;
}

QString ArcRowTitle(const TChenRec &channel)
{
    // Example: an 85-character description shows its first 79 characters plus "..", 81 in all.
    if (channel.Description.size() > kTitleMax)
        return channel.Description.left(kTitleMax - 1) + QStringLiteral("..");
    return channel.Description;
}

QStringList ArcSeparatorItems()
{
    return {QStringLiteral("Табулятор"), QStringLiteral("Пробел"), QStringLiteral(";"),  QStringLiteral("Таб.* 2"),
            QStringLiteral("Таб.* 3"),   QStringLiteral("'"),      QStringLiteral("/"),  QStringLiteral("\\"),
            QStringLiteral("|")};
}

QString ArcSeparatorText(int item)
{
    switch (item) {
    case 0:
        return QStringLiteral("\t");
    case 1:
        return QStringLiteral(" ");
    case 3:
        return QStringLiteral("\t\t");
    case 4:
        return QStringLiteral("\t\t\t");
    // Items 2 and 5 to 8 stand for their own label text. An item outside the list falls back to a
    // tab.
    default:
        return ArcSeparatorItems().value(item, QStringLiteral("\t"));
    }
}

ArcTableModel::ArcTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void ArcTableModel::setData(ArcTableData data)
{
    beginResetModel();
    data_ = std::move(data);
    // Without a table, points is forced to 0 so no cell asks for a value. Otherwise it is clamped
    // to the table's slots. The channel count is not matched to the table; value() answers nullopt
    // for a channel it lacks, and such a cell shows "-".
    if (!data_.table)
        data_.points = 0;
    else
        data_.points = std::clamp(data_.points, 0, data_.table->points());
    endResetModel();
}

void ArcTableModel::setView(View v)
{
    // Setting the same view again does not reset the model, so attached views keep their state.
    if (v == view_)
        return;
    beginResetModel();
    view_ = v;
    endResetModel();
}

QString ArcTableModel::horizontalCell(int row, int col) const
{
    // The corner where the fixed rows meet the fixed columns is empty.
    if (row < kFixed && col < kFixed)
        return {};
    if (row < kFixed) {
        // Point column col - kFixed is slot j, and its time comes from the table's origin and
        // interval.
        const QDateTime t = ArcSecondsToTime(data_.table->timeOf(col - kFixed));
        return row == 0 ? formatShortDate(t.date()) : formatLongTime(t.time());
    }
    // gridCell() has already bounded row, so row - kFixed is a valid index into channels.
    const TChenRec &c = data_.channels[static_cast<size_t>(row - kFixed)];
    if (col == 0)
        return ArcRowTitle(c);
    if (col == 1)
        return c.Unit;
    return ArcValueText(c, data_.table->value(row - kFixed, col - kFixed));
}

int ArcTableModel::gridRows() const
{
    const int channels = static_cast<int>(data_.channels.size());
    return kFixed + (view_ == View::Horizontal ? channels : data_.points);
}

int ArcTableModel::gridColumns() const
{
    const int channels = static_cast<int>(data_.channels.size());
    return kFixed + (view_ == View::Horizontal ? data_.points : channels);
}

QString ArcTableModel::gridCell(int row, int col) const
{
    if (row < 0 || col < 0 || row >= gridRows() || col >= gridColumns())
        return {};
    // The vertical grid is the transpose: its (row, col) is the horizontal grid's (col, row).
    return view_ == View::Horizontal ? horizontalCell(row, col) : horizontalCell(col, row);
}

int ArcTableModel::rowCount(const QModelIndex &parent) const
{
    // Model rows leave out the two fixed grid rows, and data() adds kFixed back. They count
    // channels in the horizontal view and points in the vertical one.
    return parent.isValid() ? 0 : gridRows() - kFixed;
}

int ArcTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : gridColumns(); }

QVariant ArcTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return gridCell(index.row() + kFixed, index.column());
    // Only value columns are centred; the title and unit columns keep the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() >= kFixed)
        return int(Qt::AlignCenter);
    return {};
}

QVariant ArcTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < kFixed) {
        if (view_ == View::Horizontal)
            return section == 0 ? QStringLiteral("Канал") : QStringLiteral("Размерность");
        return section == 0 ? QStringLiteral("Дата") : QStringLiteral("Время");
    }
    // Value column headers join grid rows 0 and 1. In the horizontal view that gives date above
    // time; in the vertical view it gives channel title above unit.
    return gridCell(0, section) + QLatin1Char('\n') + gridCell(1, section);
}

bool ArcTableModel::exportText(const QString &fileName, int separatorItem,
                               const std::function<void(int)> &progress) const
{
    SetLastProc("ArcTableExportText");
    const QString sep = ArcSeparatorText(separatorItem);
    // Every export begins with the two label lines and a blank line, all ended by CRLF.
    QString out = data_.LabelCaptionForm + kCrLf + data_.LabelParForm + kCrLf + kCrLf;
    const int channels = static_cast<int>(data_.channels.size());
    if (view_ == View::Horizontal) {
        for (int k = 0; k < channels; ++k) {
            const int r = k + kFixed;
            // The horizontal export writes one block per channel: a line "Канал: title [ unit ]
            // :", then one "date_time : " + separator + value line per point.
            out += QStringLiteral("Канал: ") + horizontalCell(r, 0) + QStringLiteral(" [ ") + horizontalCell(r, 1) +
                   QStringLiteral(" ] :") + kCrLf;
            for (int j = 0; j < data_.points; ++j) {
                const int c = j + kFixed;
                out += horizontalCell(0, c) + QLatin1Char('_') + horizontalCell(1, c) + QStringLiteral(" : ") + sep +
                       horizontalCell(r, c) + kCrLf;
                // Here progress restarts at 0 for each channel, so it runs through 0..points-1
                // once per channel.
                if (progress)
                    progress(j);
            }
            out += kCrLf;
        }
    } else {
        out += QStringLiteral("Дата") + sep + QStringLiteral("Время");
        for (int k = 0; k < channels; ++k)
            out += sep + horizontalCell(k + kFixed, 0) + horizontalCell(k + kFixed, 1);
        out += kCrLf;
        for (int j = 0; j < data_.points; ++j) {
            const int c = j + kFixed;
            out += horizontalCell(0, c) + sep + horizontalCell(1, c);
            for (int k = 0; k < channels; ++k)
                out += sep + horizontalCell(k + kFixed, c);
            out += kCrLf;
            if (progress)
                progress(j);
        }
    }
    // The whole text is built in memory before WriteExportText writes it.
    return WriteExportText(fileName, out);
}

bool ArcTableModel::exportHtml(const QString &fileName) const
{
    // The HTML gets the full grid, fixed rows and columns included, in the current view.
    return ListViewToHTMLView(gridRows(), gridColumns(), [this](int r, int c) { return gridCell(r, c); }, fileName);
}

} // namespace scada
