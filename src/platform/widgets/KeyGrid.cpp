/*
 * Builds a margin-free grid that fills rows left to right, perRow keys to a row; key 7 at perRow 3
 * lands in row 2, column 1.
 */
#include "platform/widgets/KeyGrid.h"

#include <QGridLayout>
#include <QWidget>

namespace scada {

QGridLayout *KeyGrid(const QList<QWidget *> &keys, int perRow)
{
    auto *g = new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < keys.size(); ++i)
        g->addWidget(keys[i], i / perRow, i % perRow);
    return g;
}

} // namespace scada
