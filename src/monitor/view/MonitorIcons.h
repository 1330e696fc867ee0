#pragma once
// The monitor's two icon tables, painted by the program: the station tree's (ImageListTree) and the project
// tree's 32 x 32 table (ImageList32x32). An icon number outside a table gives a plain numbered square.
#include <QIcon>
#include <QPixmap>

namespace scada {

// Station tree: 0 the network, 1 a station at rest, 2 answering, 3 switched off, 5 a link error.
QIcon StationTreeIcon(int index);
// Project tree, by the numbers the project files and ImIndexChenTree use.
QPixmap ProjectIcon32(int index);
QIcon ProjectTreeIcon(int index);

} // namespace scada
