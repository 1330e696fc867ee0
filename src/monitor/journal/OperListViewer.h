#pragma once
// The operator-list viewer TFormOperList as a core: a copy of the monitor's operator journal or a stored journal
// file, sorted by any column and exported. GUI-free: the window binds its list and edits to it.
#include "monitor/journal/JournalSort.h"
#include "tags/ListView.h"

#include <QString>

namespace scada {

// The viewer's two texts, named after their fields.
struct OperListView {
    QString Edit_nProject;
    QString CBoxPLC;

    bool operator==(const OperListView &) const = default;
};

class OperListViewer {
public:
    static constexpr int kExportSubItems = 5;

    OperListViewer();

    static QString caption() { return QStringLiteral("Список действий Оператора"); }

    const OperListView &view() const { return view_; }
    // The rows (`ListViewOperator`), and the same as the window's list binds them.
    const ListModel &ListViewOperator() const { return list_; }
    QAbstractItemModel *model() { return &list_; }

    // ButOpenOperListClick's part here: a copy of every row of the journal, and the monitor's two texts.
    void showCopy(std::vector<ListRow> journal, const QString &project, const QString &station);
    // The rows sorted by a column; the same column again turns the order.
    void sortByColumn(int column);
    // The export dialog's filter: text, HTML, all files.
    static QString exportFilter();
    // ButExportOperListClick with the file and the filter entry the dialog gave: the entry decides the format and
    // the extension (ExportFileForType). False (with a message) when nothing was written.
    bool exportTo(const QString &fileName, const QString &filterEntry = {});
    // SpBut_OpenListClick with the file the dialog gave: a list file into the list.
    LvfStatus openList(const QString &fileName);
    // The initial folder of the open dialog: the journal's overflow folder, when the paths are set.
    static QString openFolder();

private:
    ListModel list_;
    OperListView view_;
    JournalSortState sort_; // OperSortColumn, OperSortDir
};

} // namespace scada
