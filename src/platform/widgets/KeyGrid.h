#pragma once
// Keys in rows: a window narrower than a row of all its keys lays them out `perRow` a row, in reading order, so
// that each key keeps the width its caption needs.
#include <QList>

class QGridLayout;
class QWidget;

namespace scada {

QGridLayout *KeyGrid(const QList<QWidget *> &keys, int perRow);

} // namespace scada
