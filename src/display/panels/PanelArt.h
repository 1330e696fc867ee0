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
// A motorised gate in a pipe: 0 moving, 1 closed, 2 open, 3 alarm. A plain gate shows no position: grey, or red
// in alarm.
const PictureSet &Damper(int width, int height, bool plain = false);
// The rotor of a running fan, frames for the animation overlay.
QList<QPixmap> FanRotor(int side);
// A group of dry-cooler fans seen from above, in a row: 0 and 1 standing, 2 running, 3 alarm.
const PictureSet &FanGroup(int width, int height);
// The running group's turning blades, frames for the animation overlay.
QList<QPixmap> FanGroupRotor(int width, int height);

} // namespace panelart

} // namespace scada
