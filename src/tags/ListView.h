#pragma once
// List views and tree views as small models that windows bind to, the binary list file ("LVF") that saves and
// restores a list, the list exports, and the list and tree routines several windows share.
#include "tags/ItemRec.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace scada {

// One row: a caption (column 0), an icon number and the texts of the further columns.
struct ListRow {
    QString Caption;
    int32_t ImageIndex = 0;
    QStringList SubItems;
    std::shared_ptr<TItemRec> Data; // the row's record, when it has one
    bool Checked = false;

    bool operator==(const ListRow &o) const
    {
        return Caption == o.Caption && ImageIndex == o.ImageIndex && SubItems == o.SubItems && Data == o.Data
               && Checked == o.Checked;
    }
};

// Rows of a report-style list. Column 0 shows the caption, column c the sub-item c - 1.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit ListModel(QObject *parent = nullptr);

    void setColumns(const QStringList &captions);
    const QStringList &columns() const { return columns_; }

    int count() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    // Throws scada::RangeError for a row that does not exist.
    const ListRow &item(int i) const;
    const std::vector<ListRow> &items() const { return rows_; }

    int add(ListRow item);
    void insert(int i, ListRow item);
    // Several rows at once, in their order, from position i on (one insertion for the views).
    using QAbstractTableModel::insertRows; // the base's stays reachable
    void insertRows(int i, std::vector<ListRow> items);
    void remove(int i);
    // Keeps the first `count` rows, dropping the rest in one change.
    void truncate(int count);
    void setItem(int i, ListRow item);
    void setRows(std::vector<ListRow> rows);
    void clear();
    // Replaces one sub-item text (the list grows the row's sub-items as needed). Returns whether it changed;
    // an unchanged text emits nothing, so a live refresh costs nothing when values stand still.
    bool setSubItem(int row, int sub, const QString &text);
    // Ticks a row (the list shows check boxes when checkable). Returns whether it changed.
    bool setChecked(int row, bool on);
    bool checkable() const { return checkable_; }
    void setCheckable(bool on) { checkable_ = on; }

    int focused() const { return focused_; }
    void setFocused(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void focusChanged(int row);

private:
    void checkRow(int i) const;

    QStringList columns_;
    std::vector<ListRow> rows_;
    int focused_ = -1;
    bool checkable_ = false;
};

// A node of a tree view. Every node belongs to a TreeModel, which owns it.
class TreeNode {
public:
    QString Text;
    std::shared_ptr<TItemRec> Data;
    // Icon numbers of the tree's image list; -1 draws none.
    int ImageIndex = -1;
    int StateIndex = -1;
    int SelectedIndex = -1;

    TreeNode *parent() const { return parent_; }
    // 0 for a top-level node.
    int level() const;
    TreeNode *addChild(const QString &text, std::shared_ptr<TItemRec> data = {});
    const std::vector<std::unique_ptr<TreeNode>> &children() const { return children_; }
    // The node after this one in tree order (depth first), nullptr after the last.
    TreeNode *next() const;

private:
    friend class TreeModel;
    TreeNode *parent_ = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children_;
};

class TreeModel {
public:
    TreeNode *addRoot(const QString &text, std::shared_ptr<TItemRec> data = {});
    // The first top-level node, nullptr when the tree is empty.
    TreeNode *first() const;
    bool isEmpty() const { return top_.children_.empty(); }
    // Every node in tree order.
    std::vector<TreeNode *> nodes() const;
    void clear() { top_.children_.clear(); }

private:
    TreeNode top_; // invisible: its children are the top-level nodes
};

// ---- List file ----

enum class LvfStatus {
    Loaded,       // the whole file was read
    Missing,      // no such file; the list is unchanged
    BadSignature, // not a list file; the list is unchanged
    Damaged,      // the file ends before what it announces (the complete rows were loaded), or a row holds more
                  // sub-items than any list has columns (the first kLvfMaxSubItems were loaded)
    Unreadable,   // the file exists but cannot be read (owner, mode, a folder of that name); the list is unchanged
};

// The file's bytes to rows. On BadSignature rows is left empty; on Damaged it holds the complete rows.
LvfStatus ParseLVF(const QByteArray &bytes, std::vector<ListRow> &rows);
// A list file holds at most this many rows, sub-items in a row and bytes in a text.
inline constexpr int kLvfMaxCount = 0xFFFF;
// The sub-items of a row that a reader keeps: twice the columns of the widest list the program shows. A row of
// thousands of empty sub-items costs the file two bytes each, and a list a slot each.
inline constexpr int kLvfMaxSubItems = 16;
// Rows to the file's bytes; false (with the reason) when a count or a text does not fit the format.
bool EncodeLVF(const std::vector<ListRow> &rows, QByteArray &bytes, QString *error = nullptr);

// Writes the list's rows (replacing the file atomically). False, writing nothing, when the list does not fit the
// format or the file cannot be written.
bool SaveListViewLVF(const ListModel &list, const QString &fileName, QString *error = nullptr);
// Reads a list file into the list. A wrong signature shows "Файл журнала: <name> - ошибка сигнатуры!"; a file cut
// short loads its complete rows and shows "Файл журнала: <name> - файл повреждён!".
LvfStatus LoadListViewLVF(ListModel &list, const QString &fileName);

// ---- Exports (Windows-1251, CR LF) ----

// An export's text written in Windows-1251, replacing the file atomically; its folder is made when missing.
bool WriteExportText(const QString &fileName, const QString &text);
// A CSV field: quoted (inner quotes doubled) when it holds ";", a double quote or a line break.
QString CsvField(const QString &text);
// "&", "<" and ">" as HTML entities.
QString HtmlEscape(const QString &text);
// One line of a TAB-separated text export, CR LF ended. A TAB or line break inside a field is written as a blank:
// it would start a column or a row of its own.
QString TextExportLine(const QStringList &fields);

// Header line of the column captions, then one line per row: caption and sub-items, ";" between fields.
bool ListViewToCSV(const ListModel &list, const QString &fileName);
// The same with one TAB between fields.
bool ListViewToText(const ListModel &list, const QString &fileName);
// An HTML table: the column captions, then per row its caption and the first (columns - 1) sub-items; an empty
// or missing sub-item is written "-".
bool ListViewToHTML(const ListModel &list, const QString &fileName, const QString &title, bool centred);
// grid: rows of cells, the header row included.
bool ListViewToHTMLView(const QList<QStringList> &grid, const QString &fileName);
// The same for a grid that is not built: `cell` gives each text on demand; rowLength, when given, the cells of a
// row (else every row has `cols`).
bool ListViewToHTMLView(int rows, int cols, const std::function<QString(int row, int col)> &cell,
                        const QString &fileName, const std::function<int(int row)> &rowLength = {});

// ---- List and tree routines ----

void DelListViewItems(ListModel &list);
int AddListViewItemUnique(ListModel &list, int icon, const QString &a, const QString &b, const QString &c,
                          const QString &d, const QString &e);
bool ExchangeListItems(ListModel &list, int i, int j);
bool MoveListItem(ListModel &list, int from, int to);
void ClrListViewItemRec(ListModel &list);
void ClrTreeViewItemRec(TreeModel &tree);
void TreeNodePath(const TreeNode *node, QString &path);
void EventWordToText(TreeNode *first, uint16_t eventWord, TreeNode *&found, QString &state);

} // namespace scada
