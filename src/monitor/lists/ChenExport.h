#pragma once
// The parameter table of the checked channels (the window "Export", TFormExport) and its three exports: CSV with
// quoted fields, TAB-separated text, and an HTML table with escaped texts. GUI-free.
#include "tags/ChenRec.h"
#include "tags/ListView.h"

#include <QString>

namespace scada {

// "Масшт." of a channel: "1 " for scale 1 (a scale below 1 counts as 1), else "1/" and the scale rounded half to
// even; "-" for a discrete channel.
QString ScaleText(const TChenRec &c);

class ChenExport {
public:
    ChenExport();

    // The table (`ListExport`) as the window shows it.
    const ListModel &ListExport() const { return table_; }
    QAbstractItemModel *model() { return &table_; }

    // One row per checked row of the user channel list, numbered from 1. False when the channel list is empty (the
    // table is left as it was).
    bool fillTable(const ListModel &chenList);

    // The window's three exports: each asks for a file (its own dialog texts) and writes it. False when nothing
    // was written (cancelled or failed: a failure says so).
    bool exportCsv();
    bool exportText();
    bool exportHtml();

    // The TXT lines: caption and sub-items 0 to 7 per row, TAB between them.
    QString textLines() const;

private:
    ListModel table_;
};

} // namespace scada
