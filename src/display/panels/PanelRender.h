#pragma once
// What every mimic panel shares: one channel onto one control, element pictures by state, element outlines.
//
// Each renderer is split in two: a pure view of the channel (read from the station image, no widget touched) and
// the application of that view to a control, which writes a property only when it differs from what is shown.
// The panels refresh three times a second; an unchanged image must repaint nothing.
#include "display/render/Render.h"
#include "platform/widgets/ApplyChanged.h"
#include "tags/ChenRec.h"
#include "tags/StationTable.h"

#include <QPixmap>
#include <QString>
#include <array>
#include <cstdint>

class QObject;
class QWidget;

namespace scada {

class ImageDisplay;
class ShapeOutline;

// Applies a view to a label, picture, rectangular, round or arrow LED, or gauge. Nothing for a null control or
// an invalid view.
void ApplyDiscrete(QObject *control, const DiscreteView &v);
void ApplyAnalog(QObject *control, const AnalogView &v);

// The renderers of one channel onto one control: view of the live images + apply. Return the state and the signed
// word.
bool frDiscreteRender(QObject *control, const TChenRec &c);
int frAnalogRender(QObject *control, const TChenRec &c);

// Outline of a plant element.
struct ShapeStyle {
    uint32_t brush = 0; // BBGGRR
    uint32_t pen = 0;
    int width = 1;
    bool operator==(const ShapeStyle &) const = default;
};
enum class ShapeVariant { Common, ConturA, ByPass };
ShapeStyle ShapeStyleOf(bool enabled, bool running, bool warning, bool alarm2, bool alarm,
                         ShapeVariant v = ShapeVariant::Common);
void ShapeRender(scada::ShapeOutline *shape, const ShapeStyle &s);

// Element picture states: 0 off (or closed and moving), 1 ready or closed, 2 running or open, 3 alarm.
int FunState(bool enabled, bool running, bool alarm);
using PictureSet = std::array<QPixmap, 4>;
// Swaps the target's picture for the template of `state` when the state differs from the cache. States outside
// 0..3 only update the cache. True when the picture changed.
bool ImageRender(scada::ImageDisplay *target, int state, int &cache, const PictureSet &templates);

// Sets a widget property only when it differs; each real write is counted (tests and benchmarks).
uint64_t PanelWriteCount();
void CountPanelWrite();
// Counts a write when `wrote`, and gives it back.
inline bool countPanelWrite(bool wrote)
{
    if (wrote)
        CountPanelWrite();
    return wrote;
}

template <class W, class T, class Getter, class Setter>
inline bool WriteIfChanged(W *w, const T &value, Getter get, Setter set)
{
    return w && countPanelWrite(setChanged(w, value, get, set));
}
// Shows or hides a control where it differs (setChangedShown), counted.
bool ShowIfChanged(QWidget *w, bool on);

} // namespace scada
