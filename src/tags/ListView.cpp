/*
 * Implements the list and tree models that windows bind to, the LVF list file, the text, CSV and
 * HTML exports, and shared list routines. ListModel keeps its rows in a vector and wraps each
 * change in the matching Qt begin/end or dataChanged notification. It also shifts the focused row
 * so the focus stays on the same row. TreeModel owns its nodes through an invisible top node, and
 * next() walks them depth first. LVF files are read through a bounds-checked reader and written
 * with 16-bit counts and lengths; every export ends in WriteExportText.
 */
#include "tags/ListView.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/Prompts.h"
#include "tags/ChenKinds.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

namespace scada {

// ---- ListModel ----

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}

void ListModel::setColumns(const QStringList &captions)
{
    // This is a reset rather than a header change, since the number of captions, and with it
    // columnCount(), can change.
    beginResetModel();
    columns_ = captions;
    endResetModel();
}

void ListModel::checkRow(int i) const
{
    // Valid rows are 0 to count() - 1; anything else throws.
    if (i < 0 || i >= count())
        throw scada::RangeError(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
}

const ListRow &ListModel::item(int i) const
{
    checkRow(i);
    return rows_[static_cast<size_t>(i)];
}

int ListModel::add(ListRow item)
{
    // The row goes at the end, so its index is the old count: three rows give index 3.
    insert(count(), std::move(item));
    return count() - 1;
}

void ListModel::insert(int i, ListRow item)
{
    // i may equal count(), which appends; anything past that throws.
    if (i < 0 || i > count())
        throw scada::RangeError(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
    beginInsertRows({}, i, i);
    rows_.insert(rows_.begin() + i, std::move(item));
    endInsertRows();
    // A focused row at or after i moved down by one. With focus 2 and an insert at 1, focus
    // becomes 3 and stays on the same row; focus -1 is never shifted.
    if (focused_ >= i)
        setFocused(focused_ + 1);
}

void ListModel::insertRows(int i, std::vector<ListRow> items)
{
    if (i < 0 || i > count())
        throw scada::RangeError(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
    // An empty batch returns here, because beginInsertRows(i, i - 1) would announce an invalid
    // range.
    if (items.empty())
        return;
    const int n = static_cast<int>(items.size());
    beginInsertRows({}, i, i + n - 1);
    rows_.insert(rows_.begin() + i, std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    endInsertRows();
    // The focus moves by the whole batch: focus 2 with three rows inserted at 0 becomes 5.
    if (focused_ >= i)
        setFocused(focused_ + n);
}

void ListModel::remove(int i)
{
    checkRow(i);
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
    // A removed focused row leaves no focus; a focused row below the removed one moves up by one.
    if (focused_ == i)
        setFocused(-1);
    else if (focused_ > i)
        setFocused(focused_ - 1);
}

void ListModel::truncate(int count)
{
    const int n = static_cast<int>(rows_.size());
    // A count at or beyond the size, or a negative one, changes nothing. With 5 rows, truncate(2)
    // drops rows 2 to 4 in a single removal.
    if (count < 0 || count >= n)
        return;
    beginRemoveRows({}, count, n - 1);
    rows_.resize(static_cast<size_t>(count));
    endRemoveRows();
    // Any focus inside the dropped range is cleared.
    if (focused_ >= count)
        setFocused(-1);
}

void ListModel::setItem(int i, ListRow item)
{
    checkRow(i);
    rows_[static_cast<size_t>(i)] = std::move(item);
    // The whole row may differ, so every column from 0 to the last is reported changed.
    emit dataChanged(index(i, 0), index(i, columnCount() - 1));
}

void ListModel::setRows(std::vector<ListRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    // After a reset no row is focused; focusChanged is emitted only when the focus was something
    // other than -1.
    setFocused(-1);
}

void ListModel::clear() { setRows({}); }

bool ListModel::setSubItem(int row, int sub, const QString &text)
{
    checkRow(row);
    // A negative sub-item is refused without any signal.
    if (sub < 0)
        return false;
    QStringList &s = rows_[static_cast<size_t>(row)].SubItems;
    if (sub < s.size() && s[sub] == text)
        return false;
    // Missing sub-items are filled with empty texts: setting sub 3 on a row with one sub-item
    // first appends two empty texts.
    while (s.size() <= sub)
        s.append(QString());
    s[sub] = text;
    // Sub-item k shows in column k + 1, because column 0 is the caption.
    emit dataChanged(index(row, sub + 1), index(row, sub + 1));
    return true;
}

void ListModel::setFocused(int row)
{
    // Setting the same row again emits nothing, so focusChanged means a real change.
    if (row == focused_)
        return;
    focused_ = row;
    emit focusChanged(row);
}

bool ListModel::setChecked(int row, bool on)
{
    checkRow(row);
    bool &c = rows_[static_cast<size_t>(row)].Checked;
    if (c == on)
        return false;
    c = on;
    // Only the check state role is reported, so views refresh just the box.
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The check box appears only in column 0, and only on a checkable list.
    if (checkable_ && index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only a tick in column 0 of a checkable list is accepted. Other edits return false, leaving
    // the list read-only for views.
    if (!checkable_ || role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= count())
        return false;
    // Only Qt::Checked ticks the row; a partially checked value unticks it. True is returned even
    // when setChecked found nothing to change.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

int ListModel::columnCount(const QModelIndex &parent) const
{
    // At least one column is reported, so a list with no captions still shows its captions.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns_.size()));
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ListRow &r = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return r.Caption;
        // value() gives an empty text for a missing sub-item, so short rows show blank cells.
        return r.SubItems.value(index.column() - 1);
    }
    if (role == ImageIndexRole && index.column() == 0)
        return r.ImageIndex;
    // Only a list with check boxes shows them.
    if (role == Qt::CheckStateRole && index.column() == 0 && checkable_)
        return r.Checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columns_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- TreeNode / TreeModel ----

int TreeNode::level() const
{
    // The count starts at -1 because the invisible top node is an ancestor of every node. A
    // top-level node therefore has one ancestor and level 0.
    int l = -1;
    for (const TreeNode *p = parent_; p; p = p->parent_)
        ++l;
    return l;
}

// The new node is owned by this node's children_, and the returned pointer lives as long as that
// node does.
TreeNode *TreeNode::addChild(const QString &text, std::shared_ptr<TItemRec> data)
{
    auto n = std::make_unique<TreeNode>();
    n->Text = text;
    n->Data = std::move(data);
    n->parent_ = this;
    children_.push_back(std::move(n));
    return children_.back().get();
}

TreeNode *TreeNode::next() const
{
    // Depth first: a node with children is followed by its first child.
    if (!children_.empty())
        return children_.front().get();
    const TreeNode *n = this;
    // Otherwise the next node is the next sibling of this node or of its nearest ancestor that has
    // one. Each step searches the sibling vector linearly. The loop ends at the top node, whose
    // parent_ is null, so the last node yields nullptr.
    while (n->parent_) {
        const auto &sib = n->parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [n](const auto &c) { return c.get() == n; });
        if (it != sib.end() && ++it != sib.end())
            return it->get();
        n = n->parent_;
    }
    return nullptr;
}

TreeNode *TreeModel::addRoot(const QString &text, std::shared_ptr<TItemRec> data)
{
    return top_.addChild(text, std::move(data));
}

TreeNode *TreeModel::first() const { return top_.children_.empty() ? nullptr : top_.children_.front().get(); }

std::vector<TreeNode *> TreeModel::nodes() const
{
    std::vector<TreeNode *> r;
    // nodes() collects every node by chaining next() from the first top-level node.
    for (TreeNode *n = first(); n; n = n->next())
        r.push_back(n);
    return r;
}

// ---- LVF ----

namespace {

// A file starts with these three bytes; the count of rows follows them.
constexpr char kLvfSignature[] = "LVF";

// Reads little-endian fields, never past the end of the bytes.
class LvfReader {
public:
    explicit LvfReader(const QByteArray &b) : b_(b) {}
    // Each read fails without moving the position when too few bytes remain, so a cut file never
    // reads past its end.
    bool u16(uint16_t &v) { return take(2, [&](const char *p) { v = qFromLittleEndian<uint16_t>(p); }); }
    bool i32(int32_t &v) { return take(4, [&](const char *p) { v = qFromLittleEndian<int32_t>(p); }); }
    bool text(QString &s)
    {
        // A text is a 16-bit byte length followed by that many bytes, read up to the first NUL and
        // decoded from Windows-1251. For a length of 5 and the bytes "ab\0cd", s is "ab" and all 5
        // bytes are consumed.
        uint16_t len = 0;
        if (!u16(len))
            return false;
        return take(len, [&](const char *p) {
            QByteArrayView bytes(p, len);
            const qsizetype zero = bytes.indexOf('\0');
            s = scada::fromCp1251(zero < 0 ? bytes : bytes.first(zero));
        });
    }
    bool atEnd() const { return pos_ == b_.size(); }

private:
    template <typename F> bool take(qsizetype n, F f)
    {
        // The remaining bytes are compared with n, rather than pos_ + n with the size, so a large
        // n cannot overflow.
        if (b_.size() - pos_ < n)
            return false;
        f(b_.constData() + pos_);
        pos_ += n;
        return true;
    }
    const QByteArray &b_;
    // Reading begins just past the signature, which ParseLVF checks before building a reader.
    qsizetype pos_ = 3;
};

// False when the file ends inside the row; *cut when it held more sub-items than are kept.
bool readRow(LvfReader &in, ListRow &row, bool *cut)
{
    // A row is a 16-bit sub-item count, a 32-bit icon number, the caption, and then that many
    // texts.
    uint16_t subs = 0;
    if (!in.u16(subs) || !in.i32(row.ImageIndex) || !in.text(row.Caption))
        return false;
    // The reservation is capped at the kept sub-items, so an announced 65535 does not allocate.
    row.SubItems.reserve(std::min<int>(subs, kLvfMaxSubItems));
    for (int k = 0; k < subs; ++k) {
        QString s;
        if (!in.text(s))
            return false;
        // Sub-items past the cap are still read, to keep the position on the next row, but they
        // are dropped.
        if (k < kLvfMaxSubItems)
            row.SubItems.append(s);
    }
    *cut = *cut || subs > kLvfMaxSubItems;
    return true;
}

void putU16(QByteArray &b, uint16_t v)
{
    char p[2];
    // Written little-endian, as LvfReader reads it.
    qToLittleEndian(v, p);
    b.append(p, 2);
}

bool putText(QByteArray &b, const QString &s, QString *error)
{
    const QByteArray bytes = scada::toCp1251(s);
    // The limit counts encoded bytes, because the 16-bit length field holds bytes, not characters.
    if (bytes.size() > kLvfMaxCount) {
        if (error)
            *error = QStringLiteral("text longer than 65535 bytes");
        return false;
    }
    putU16(b, static_cast<uint16_t>(bytes.size()));
    b.append(bytes);
    return true;
}

void showListFileMessage(const QString &fileName, const QString &what)
{
    scada::Prompts::instance().info(QStringLiteral("Файл журнала: ") + fileName + what);
}

} // namespace

LvfStatus ParseLVF(const QByteArray &bytes, std::vector<ListRow> &rows)
{
    // Rows are cleared first, which is why BadSignature leaves them empty.
    rows.clear();
    if (!bytes.startsWith(kLvfSignature))
        return LvfStatus::BadSignature;
    LvfReader in(bytes);
    uint16_t count = 0;
    // A file holding only the signature is Damaged.
    if (!in.u16(count))
        return LvfStatus::Damaged;
    // Each row takes at least 8 bytes (2 + 4 + 2), so the reservation follows the file size. An
    // announced 65535 rows in a 100-byte file reserves 100 / 8 + 1 = 13.
    rows.reserve(std::min<size_t>(count, static_cast<size_t>(bytes.size()) / 8 + 1));
    bool cut = false;
    for (int i = 0; i < count; ++i) {
        ListRow row;
        // Reading stops at the first incomplete row; the rows already pushed stay in `rows`.
        if (!readRow(in, row, &cut))
            return LvfStatus::Damaged;
        rows.push_back(std::move(row));
    }
    // Bytes after the last row (a NUL tail a crash left, text run into the file) are not what the writer wrote: the
    // rows load, and the file is kept aside before the next save, as any damaged one is.
    return in.atEnd() && !cut ? LvfStatus::Loaded : LvfStatus::Damaged;
}

bool EncodeLVF(const std::vector<ListRow> &rows, QByteArray &bytes, QString *error)
{
    // The output starts anew with the signature; on a false return it holds only what was written
    // before the failing count or text.
    bytes = QByteArray(kLvfSignature);
    if (rows.size() > kLvfMaxCount) {
        if (error)
            *error = QStringLiteral("more than 65535 rows");
        return false;
    }
    // The field order is the one readRow expects: sub-item count, icon, caption, sub-items.
    putU16(bytes, static_cast<uint16_t>(rows.size()));
    for (const ListRow &r : rows) {
        if (r.SubItems.size() > kLvfMaxCount) {
            if (error)
                *error = QStringLiteral("more than 65535 sub-items in a row");
            return false;
        }
        putU16(bytes, static_cast<uint16_t>(r.SubItems.size()));
        char icon[4];
        qToLittleEndian(r.ImageIndex, icon);
        bytes.append(icon, 4);
        if (!putText(bytes, r.Caption, error))
            return false;
        for (const QString &s : r.SubItems)
            if (!putText(bytes, s, error))
                return false;
    }
    return true;
}

bool SaveListViewLVF(const ListModel &list, const QString &fileName, QString *error)
{
    SetLastProc("SaveListViewLVF");
    QByteArray bytes;
    // When encoding fails nothing is written and error holds the reason.
    if (!EncodeLVF(list.items(), bytes, error))
        return false;
    return scada::writeFileAtomic(fileName, bytes, error);
}

LvfStatus LoadListViewLVF(ListModel &list, const QString &fileName)
{
    SetLastProc("LoadListViewLVF");
    // A folder, a pipe or a device of that name is no list file that could be read, nor is one over the cap.
    const FileBytes f = ReadFileBytes(fileName, kListViewFileCap);
    if (f.status == ReadStatus::Missing)
        return QFileInfo(fileName).isSymLink() ? LvfStatus::Unreadable : LvfStatus::Missing;
    if (!f.read())
        return LvfStatus::Unreadable;
    std::vector<ListRow> rows;
    const LvfStatus st = ParseLVF(f.bytes, rows);
    // A wrong signature leaves the list as it was.
    if (st == LvfStatus::BadSignature) {
        showListFileMessage(fileName, QStringLiteral(" - ошибка сигнатуры!"));
        return st;
    }
    // Loaded and Damaged both replace the rows; a damaged file is reported after its rows are
    // shown.
    list.setRows(std::move(rows));
    if (st == LvfStatus::Damaged)
        showListFileMessage(fileName, QStringLiteral(" - файл повреждён!"));
    return st;
}

// ---- Exports ----

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool writeExport(const QString &fileName, const QString &text) { return scada::WriteExportText(fileName, text); }

QStringList rowFields(const ListModel &list, const ListRow &r)
{
    // One field per column: the caption, then sub-items 0 to columns - 2, empty when missing.
    // Further sub-items are dropped, so 3 columns and 5 sub-items give the caption, sub0 and sub1.
    QStringList f{r.Caption};
    for (int c = 1; c < list.columnCount(); ++c)
        f.append(r.SubItems.value(c - 1));
    return f;
}

QString htmlHead(const QString &title)
{
    // The head leaves the table's first row open, and every caller closes it with "</tr>".
    return QStringLiteral("<html>") + kCrLf + QStringLiteral("<head>") + kCrLf + QStringLiteral("<title>") + title
           + QStringLiteral("</title>") + kCrLf + QStringLiteral("</head>") + kCrLf
           + QStringLiteral("<table border=\"1\" bordercolor=\"#000000\">") + kCrLf + QStringLiteral("<tr>") + kCrLf;
}

QString htmlTail() { return QStringLiteral("</table>") + kCrLf + QStringLiteral("</html>") + kCrLf; }

} // namespace

bool WriteExportText(const QString &fileName, const QString &text)
{
    const QString dir = QFileInfo(fileName).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return false;
    return writeFileAtomic(fileName, toCp1251(text));
}

QString TextExportLine(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        QString f = fields[i];
        // Separators are replaced in the copy f; the caller's fields are unchanged.
        for (QChar &c : f)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
        line += f;
    }
    return line + kCrLf;
}

QString CsvField(const QString &text)
{
    static const QString special = QStringLiteral(";\"\r\n");
    // A field without any of these characters is written as it stands.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    QString t = text;
    // For example, a"b;c becomes "a""b;c".
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString HtmlEscape(const QString &text)
{
    QString t = text;
    // "&" is replaced first; done later, it would turn "&lt;" into "&amp;lt;".
    t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return t;
}

bool ListViewToCSV(const ListModel &list, const QString &fileName)
{
    SetLastProc("ListViewToCSV");
    QStringList header;
    // The header follows columnCount(), which is at least 1, so a list with no captions still gets
    // one empty header field.
    for (int c = 0; c < list.columnCount(); ++c)
        header.append(CsvField(list.columns().value(c)));
    QString out = header.join(QLatin1Char(';')) + kCrLf;
    for (const ListRow &r : list.items()) {
        QStringList f = rowFields(list, r);
        for (QString &s : f)
            s = CsvField(s);
        out += f.join(QLatin1Char(';')) + kCrLf;
    }
    return writeExport(fileName, out);
}

bool ListViewToText(const ListModel &list, const QString &fileName)
{
    SetLastProc("ListViewToText");
    QStringList header;
    for (int c = 0; c < list.columnCount(); ++c)
        header.append(list.columns().value(c));
    QString out = TextExportLine(header);
    for (const ListRow &r : list.items())
        out += TextExportLine(rowFields(list, r));
    return writeExport(fileName, out);
}

bool ListViewToHTML(const ListModel &list, const QString &fileName, const QString &title, bool centred)
{
    SetLastProc("ListViewToHTML");
    QString out = htmlHead(QStringLiteral("HTML: ") + HtmlEscape(title));
    // Header cells follow the captions themselves, so a list with no captions has none.
    for (const QString &c : list.columns()) {
        out += centred ? QStringLiteral("<td><b><center>") + HtmlEscape(c) + QStringLiteral("</center></b></td>")
                       : QStringLiteral("<td><b>") + HtmlEscape(c) + QStringLiteral("</b></td>");
        out += kCrLf;
    }
    out += QStringLiteral("</tr>") + kCrLf;
    // Per row, the caption and the first columns - 1 sub-items are written: 3 captions give
    // sub-items 0 and 1.
    const int subs = static_cast<int>(list.columns().size()) - 1;
    for (const ListRow &r : list.items()) {
        out += QStringLiteral("<tr>") + kCrLf + QStringLiteral("<td>") + HtmlEscape(r.Caption)
               + QStringLiteral("</td>") + kCrLf;
        // A row with fewer sub-items than columns has empty cells, written like any empty text: one short row
        // does not cost the export of the whole list.
        for (int k = 0; k < subs; ++k) {
            const QString t = r.SubItems.value(k);
            out += t.isEmpty() ? QStringLiteral("<td>-</td>") : QStringLiteral("<td>") + HtmlEscape(t) + QStringLiteral("</td>");
        }
        // Rows end with "</tr>" and no CR LF.
        out += QStringLiteral("</tr>");
    }
    out += htmlTail();
    return writeExport(fileName, out);
}

bool ListViewToHTMLView(const QList<QStringList> &grid, const QString &fileName)
{
    int cols = 0;
    // cols is the widest row; it is used only when no row length is given.
    for (const QStringList &row : grid)
        cols = std::max(cols, static_cast<int>(row.size()));
    // Each row's own length is passed, so short rows get no padding cells.
    return ListViewToHTMLView(static_cast<int>(grid.size()), cols,
                              [&grid](int r, int c) { return grid[r].value(c); }, fileName,
                              [&grid](int r) { return static_cast<int>(grid[r].size()); });
}

bool ListViewToHTMLView(int rows, int cols, const std::function<QString(int row, int col)> &cell,
                        const QString &fileName, const std::function<int(int row)> &rowLength)
{
    SetLastProc("ListViewToHTMLView");
    // The frame has an empty header row; every grid row, its header included, is written like the others.
    QString out = htmlHead(QStringLiteral("HTML-Ansicht: ") + HtmlEscape(QFileInfo(fileName).fileName()));
    out += QStringLiteral("</tr>") + kCrLf;
    for (int r = 0; r < rows; ++r) {
        // n is the row's own length when rowLength is given, else cols.
        const int n = rowLength ? rowLength(r) : cols;
        out += QStringLiteral("<tr>") + kCrLf;
        // The first two cells are always written, empty when the row is shorter. A one-cell row
        // still has two <td>, and further cells go only up to n.
        out += QStringLiteral("<td>") + HtmlEscape(n > 0 ? cell(r, 0) : QString()) + QStringLiteral("</td>") + kCrLf;
        out += QStringLiteral("<td>") + HtmlEscape(n > 1 ? cell(r, 1) : QString()) + QStringLiteral("</td>") + kCrLf;
        for (int c = 2; c < n; ++c) {
            const QString t = cell(r, c);
            // An empty cell from the third one on is written "-"; a non-empty one is centred.
            out += t.isEmpty() ? QStringLiteral("<td>-</td>")
                               : QStringLiteral("<td><center>") + HtmlEscape(t) + QStringLiteral("<center></td>");
        }
        out += QStringLiteral("</tr>");
    }
    out += htmlTail();
    return writeExport(fileName, out);
}

// ---- Routines ----

void DelListViewItems(ListModel &list)
{
    SetLastProc("DelListViewItems");
    std::vector<ListRow> keep;
    // Only rows with icon 32 are kept.
    for (const ListRow &r : list.items())
        if (r.ImageIndex == 32)
            keep.push_back(r);
    // The list is reset only when some row was removed, so views are spared an unneeded reset.
    if (keep.size() != list.items().size())
        list.setRows(std::move(keep));
}

int AddListViewItemUnique(ListModel &list, int icon, const QString &a, const QString &b, const QString &c,
                          const QString &d, const QString &e)
{
    SetLastProc("AddListViewItemUnique");
    // The key joins a and b with "_": a = "K" and b = "5" give "K_5".
    const QString key = a + QLatin1Char('_') + b;
    for (int i = 0; i < list.count(); ++i) {
        const QStringList &s = list.item(i).SubItems;
        // A row with the same key in sub-item 0 and the same e in sub-item 3 counts as a
        // duplicate; its index is returned and nothing is added.
        if (s.value(0) == key && s.value(3) == e)
            return i;
    }
    ListRow r;
    r.Caption = QStringLiteral("0");
    r.ImageIndex = icon;
    r.SubItems = QStringList{key, c, d, e};
    // A new row always goes to the top with caption "0", so the result is 0.
    list.insert(0, std::move(r));
    return 0;
}

bool ExchangeListItems(ListModel &list, int i, int j)
{
    SetLastProc("ExchangeListItems");
    if (i < 0 || j < 0 || i >= list.count() || j >= list.count())
        return false;
    // Both rows are copied before either setItem call, since item() returns a reference into the
    // rows that setItem replaces.
    ListRow a = list.item(i);
    ListRow b = list.item(j);
    list.setItem(i, std::move(b));
    list.setItem(j, std::move(a));
    return true;
}

bool MoveListItem(ListModel &list, int from, int to)
{
    SetLastProc("MoveListItem");
    // to may equal count(), which moves the row to the end.
    if (from < 0 || from >= list.count() || to < 0 || to > list.count())
        return false;
    ListRow copy = list.item(from);
    list.insert(to, std::move(copy));
    // The copy is inserted first and the original removed afterwards. From 4 to 1: the copy lands
    // at 1, the original moves to 5 and is removed, and focus goes to 1. From 1 to 4: the copy
    // lands at 4, the original at 1 is removed, and the copy ends at 3.
    const int src = from >= to ? from + 1 : from;
    const int dst = to > from ? to - 1 : to;
    list.remove(src);
    list.setFocused(dst);
    return true;
}

void ClrListViewItemRec(ListModel &list)
{
    SetLastProc("ClrListViewItemRec");
    // An empty list is not reset, so views see no change.
    if (list.isEmpty())
        return;
    list.clear();
}

void ClrTreeViewItemRec(TreeModel &tree)
{
    SetLastProc("ClrTreeViewItemRec");
    if (tree.isEmpty())
        return;
    // Each node's record is released before the nodes themselves are destroyed.
    for (TreeNode *n : tree.nodes())
        n->Data.reset();
    tree.clear();
}

void TreeNodePath(const TreeNode *node, QString &path)
{
    SetLastProc("TreeNodePath");
    QStringList parts;
    // The walk stops at the invisible top node (level -1). The parts are joined top-level first
    // with "\", for example "A\B\C".
    for (const TreeNode *n = node; n && n->level() >= 0; n = n->parent())
        parts.prepend(n->Text);
    path = parts.join(QLatin1Char('\\'));
}

void EventWordToText(TreeNode *first, uint16_t eventWord, TreeNode *&found, QString &state)
{
    SetLastProc("EventWordToText");
    found = nullptr;
    // state tells how far the search got: "In0" means no first node, "In1" means the first node
    // has no record, and "In2" means no node matched.
    state = QStringLiteral("In0");
    if (!first)
        return;
    state = QStringLiteral("In1");
    if (!first->Data)
        return;
    state = QStringLiteral("In2");
    // Bits 0–3 hold the bit, bits 4–12 the word, bit 13 a flag, and bits 14–15 the direction.
    // 0x4123 gives bit 3, word 18, flag clear and direction 1.
    const int bit = eventWord & 0x0F;
    const int word = (eventWord >> 4) & 0x1FF;
    const int direction = (eventWord >> 14) & 0x03;
    const bool bit13 = eventWord & 0x2000;
    const int firstLevel = first->level();
    // Only first and the nodes below it are searched; the walk ends at the first node at first's
    // level or above.
    for (TreeNode *n = first; n && (n == first || n->level() > firstLevel); n = n->next()) {
        // Nodes without a record, or whose ChenOK is false, are skipped.
        if (!n->Data || !n->Data->ChenOK)
            continue;
        const TItemRec &r = *n->Data;
        const int w = GetAddrStWrd(r.AdrDampPLC);
        if (ArchiveEventBitKind(r.TypeCh)) {
            // Bit kinds need a non-zero direction and a matching word and bit. Direction 1 means
            // on, 3 means on only with bit 13 set, and 2 means off.
            if (direction == 0 || w != word || GetAddrStBit(r.AdrDampPLC) != bit)
                continue;
            const bool on = direction == 1 || (direction == 3 && bit13);
            state = on ? QStringLiteral("ВКЛ.") : QStringLiteral("Откл.");
        } else {
            // Other kinds match on the word alone, with direction 0, and report "-".
            if (direction != 0 || w != word)
                continue;
            state = QStringLiteral("-");
        }
        // The first matching node wins.
        found = n;
        return;
    }
}

} // namespace scada
