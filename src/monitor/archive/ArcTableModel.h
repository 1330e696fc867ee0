#pragma once
// The table of one archive load as the table window `TARC_View_Form` shows and exports it. Nothing is built per
// cell: every text is computed when it is asked for, so a table of millions of cells costs its values only.
//
// The grid `StGrid_ARC` (horizontal) has two fixed rows (date, time of each point) and two fixed columns
// (description, unit of each channel); `StGrid_ARC_Vert` is its transpose. gridCell() answers in those
// coordinates; as a Qt model the fixed rows become the header and the fixed columns columns 0 and 1.
#include "monitor/archive/ArcTable.h"
#include "tags/ChenRec.h"

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace scada {

// What the table shows of one load.
struct ArcTableData {
    std::shared_ptr<const ArcValueTable> table;
    std::vector<TChenRec> channels;
    int points = 0; // point columns: the slots asked about
    QString LabelCaptionForm;
    QString LabelParForm;
};

// The text of one value: "-" without data, else the channel's value text (16-bit or "DWORD" conversion).
QString ArcValueText(const TChenRec &channel, ArcPoint value);
// A channel's description as the table's first column shows it: at most 80 characters, else 79 and "..".
QString ArcRowTitle(const TChenRec &channel);

// The separators of the export's box `BoxCh`, in its order, and the text each stands for.
QStringList ArcSeparatorItems();
QString ArcSeparatorText(int item);

class ArcTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class View { Horizontal = 0, Vertical = 1 };

    explicit ArcTableModel(QObject *parent = nullptr);

    using QAbstractTableModel::setData; // the cell editing of the base stays reachable
    void setData(ArcTableData data);
    const ArcTableData &tableData() const { return data_; }
    void setView(View v);
    View view() const { return view_; }

    // The grid in view, fixed rows and columns included.
    int gridRows() const;
    int gridColumns() const;
    QString gridCell(int row, int col) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // ButExportListClick's files: the text export (filters 1 and 3) and the HTML table (filter 2). progress, when
    // given, is told each point written. False when the file cannot be written.
    bool exportText(const QString &fileName, int separatorItem,
                    const std::function<void(int)> &progress = {}) const;
    bool exportHtml(const QString &fileName) const;

private:
    // The horizontal grid's cell.
    QString horizontalCell(int row, int col) const;

    ArcTableData data_;
    View view_ = View::Horizontal;
};

} // namespace scada
