#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace scada {

// The monitor's enlarge and restore keys of one pane. "Dop" shows the pane and hides itself; "NoDop", in the same
// place, hides the pane so that its neighbour takes the room, and shows "Dop" again. The keys come back in a bar of
// their own, to be laid out just above the pane.
struct PanePair {
    QPushButton *Dop = nullptr;
    QPushButton *NoDop = nullptr;
    QWidget *bar = nullptr;
};

// The click names are the handlers' own (they go into the diagnostics context), so they must be literals.
PanePair MakePanePair(const char *dopName, const char *dopClick, const char *noDopName, const char *noDopClick,
                      QWidget *pane, const QString &caption);

} // namespace scada
