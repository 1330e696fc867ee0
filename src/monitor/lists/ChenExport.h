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

    ListModel ListExport;

    // BtnCreateThePNUClick: one row per checked row of the user channel list, numbered from 1. False when the
    // channel list is empty (the table is left as it was).
    bool BtnCreateThePNUClick(const ListModel &chenList);

    // The window's three buttons: each asks for a file (its own dialog texts) and writes it. False when nothing
    // was written (cancelled or failed: a failure says so).
    bool BtnCreateThePNUClickCsv();
    bool BitBtn1Click();
    bool BitBtn2Click();

    // The TXT lines: caption and sub-items 0 to 7 per row, TAB between them.
    QString textLines() const;
};

} // namespace scada
