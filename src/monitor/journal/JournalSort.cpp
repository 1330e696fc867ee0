#include "monitor/journal/JournalSort.h"

#include "platform/Codec1251.h"

#include <algorithm>
#include <numeric>

namespace scada {

void JournalSortState::click(int c)
{
    if (c == column) {
        dir = -dir;
        return;
    }
    column = c;
    dir = 1;
}

QByteArray JournalSortKey(const QString &text)
{
    QByteArray key = toCp1251(text);
    for (char &ch : key) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return key;
}

namespace {

// -1, 0 or 1: byte by byte as unsigned codes, a text before every longer one that it begins. Qt's own comparison,
// out of line: a memcmp inlined into the sort's comparator makes GCC at -O3 see a length it cannot prove positive.
int compareKeys(const QByteArray &a, const QByteArray &b)
{
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

} // namespace

int CompareJournalText(const QString &a, const QString &b) { return compareKeys(JournalSortKey(a), JournalSortKey(b)); }

QString JournalCell(const ListRow &row, int column)
{
    if (column <= 0)
        return row.Caption;
    return row.SubItems.value(column - 1);
}

void NumberCaptions(ListModel &list)
{
    for (int i = 0; i < list.count(); ++i) {
        const QString caption = QString::number(i);
        if (list.item(i).Caption == caption)
            continue;
        ListRow r = list.item(i);
        r.Caption = caption;
        list.setItem(i, std::move(r));
    }
}

void SortJournalList(ListModel &list, int column, int dir)
{
    const std::vector<ListRow> &rows = list.items();
    std::vector<QByteArray> keys;
    keys.reserve(rows.size());
    for (const ListRow &r : rows)
        keys.push_back(JournalSortKey(JournalCell(r, column)));
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t i, size_t j) { return dir * compareKeys(keys[i], keys[j]) < 0; });
    std::vector<ListRow> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(rows[i]);
    list.setRows(std::move(sorted));
}

} // namespace scada
