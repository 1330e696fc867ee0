#pragma once
// Sorting of the journal lists (the PLC event journal, its overflow list, the operator journal and the operator-list
// viewer): a click on a column sorts by it, a second click on the same column reverses the order. Texts compare as
// the system's lists compare them: by their Windows-1251 codes, with only the Latin letters A to Z folded.
#include "tags/ListView.h"

#include <QByteArray>
#include <QString>

namespace scada {

// The click rule shared by every journal list: the column already sorted reverses, another one sorts ascending.
struct JournalSortState {
    int column = -1;
    int dir = 1;
    void click(int c);
};

// The sort key of a text: its Windows-1251 bytes with a..z raised to A..Z.
QByteArray JournalSortKey(const QString &text);
// Negative, 0 or positive, as the two texts order.
int CompareJournalText(const QString &a, const QString &b);
// A row's text of a column: the caption for column 0, else sub-item column - 1; a cell the row lacks is empty.
QString JournalCell(const ListRow &row, int column);
// Captions show the rows' current positions (the monitor's lists redraw them so); only changed rows are touched.
void NumberCaptions(ListModel &list);
// Sorts the list by the column (dir +1 ascending, -1 descending); rows of equal texts keep their order.
void SortJournalList(ListModel &list, int column, int dir);

} // namespace scada
