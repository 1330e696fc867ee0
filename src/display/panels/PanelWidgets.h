#pragma once
// How the panels build their controls (named as the layouts name them) and write them: every write below happens
// only when the value differs from what the control shows, and is counted like every other panel write.
#include "display/panels/ElementViews.h"

#include <QRect>
#include <QString>
#include <array>
#include <functional>

class QPainter;
class QWidget;

namespace scada {

class Gauge;
class ImageDisplay;
class Label;
class Pipe;

namespace panelui {

template <class W>
W *make(QWidget *parent, const char *name, const QRect &geo)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geo);
    return w;
}

// A caption or static text.
Label *label(QWidget *parent, const char *name, const QRect &geo, const QString &text = {}, int pt = 10,
             bool bold = false);
// A value readout: dark text on white, like a panel meter.
Label *readout(QWidget *parent, const char *name, const QRect &geo, int pt = 10);
// A state line: bold dark blue text.
Label *stateLine(QWidget *parent, const char *name, const QRect &geo, int pt = 11);
// A hidden alarm line: white on red, shown while its alarm is on.
Label *alarmLabel(QWidget *parent, const char *name, const QRect &geo, const QString &text, int pt = 9);
// The panel's caption label, placed and styled.
void styleCaption(Label *caption, const QRect &geo, int pt = 12);
// A horizontal bar gauge for tenths of a percent.
Gauge *percentBar(QWidget *parent, const char *name, const QRect &geo, const QColor &color);
// A picture showing the state 0 template of `set`.
ImageDisplay *picture(QWidget *parent, const char *name, const QRect &geo, const PictureSet &set);
// The fixed drawing of a panel (pipes, vessels), over the whole panel: painted once per size and kept; clicks
// pass through it to the panel.
QWidget *staticDrawing(QWidget *parent, const char *name, std::function<void(QPainter &)> draw);
// A pipe run drawn as a thick polyline.
void pipe(QPainter &p, const QPolygon &path, const QColor &c, int width = 7);
// A small green lamp picture shown while a flow switch is on.
ImageDisplay *flowLamp(QWidget *parent, const char *name, const QRect &geo, const QString &hint);

void setText(Label *l, const QString &text);
void setShown(QWidget *w, bool on);
void setHint(QWidget *w, const QString &hint);
void setAnimated(ImageDisplay *d, bool on);
void setFlowing(Pipe *p, bool on);

// The three controls of a gate: its mode label, its control text and its picture, with the picture's cache.
struct DamperControls {
    Label *mode = nullptr;
    Label *control = nullptr;
    ImageDisplay *picture = nullptr;
    int cache = 0;
    bool plain = false; // the picture shows no position (see panelart::Damper)
};
// Builds a gate's controls: its title on top, the picture below it on the left and the mode and control texts
// beside the picture. The block is kGateBlockHeight high and `width` (at least kGateBlockMinWidth) wide.
inline constexpr int kGateBlockHeight = 48, kGateBlockMinWidth = 112;
DamperControls makeDamper(QWidget *parent, const QString &modeName, const QString &controlName,
                          const QString &pictureName, const QPoint &at, int width, const QString &title,
                          bool plain = false);
void applyDamper(DamperControls &d, const DamperBlockView &v);
// The four gates of a heat exchanger or the chiller, two by two from (x, y), each block `width` wide: glycol in
// and out, water in and out (Lab_Mode_InGlk, St_Mode_InGlk, ImDamper_InGlk ... _OutH2O).
std::array<DamperControls, 4> makeGateGrid(QWidget *parent, int x, int y, int width, bool plain = false);

} // namespace panelui

} // namespace scada
