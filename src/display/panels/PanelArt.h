#pragma once
// The panels' element pictures, drawn once per size and kept: the template pictures a picture renderer copies
// from (state 0 off, 1 ready or closed, 2 running or open, 3 alarm), and the static plant drawings.
#include "display/panels/PanelRender.h"

#include <QColor>
#include <QPixmap>

namespace scada {

namespace panelart {

// Fill colour of an element in a state (0 off, 1 ready, 2 running, 3 alarm).
QColor StateColor(int state);

// A centrifugal pump; the outlet points left or right.
const PictureSet &Pump(bool outletRight, int side);
// A cooling-tower fan seen from above.
const PictureSet &Fan(int side);
// A motorised gate in a pipe: 0 moving, 1 closed, 2 open, 3 alarm.
const PictureSet &Damper(int width, int height);
// The rotor of a running fan, frames for the animation overlay.
QList<QPixmap> FanRotor(int side);

} // namespace panelart

} // namespace scada
