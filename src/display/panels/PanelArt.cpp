/*
 * Draws the panels' element pictures with QPainter on transparent pixmaps and keeps them in
 * function-local caches keyed by size and variant. Each public getter draws all four state
 * pictures (0..3) on its first call for a key and hands back the same set afterwards. The rotor
 * getters draw eight frames with the blades turned 90/8 degrees apart. StateColor gives the fill
 * for each state, so pumps, fans, gates and fan groups share one palette. The caches are static
 * and never cleared.
 */
#include "display/panels/PanelArt.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace scada {

namespace panelart {

namespace {

// Transparent, so only the painted shapes cover whatever lies beneath the picture.
QPixmap canvas(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

// Every coordinate is a fraction of `side`, so one drawing scales to any size; e.g. at side 56 the
// pen is max(1.5, 2) = 2 and the casing is a 42.56-pixel circle placed at (6.72, 7.84).
QPixmap drawPump(bool right, int side, int state)
{
    QPixmap pm = canvas(side, side);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    const QColor body = StateColor(state);
    p.setPen(QPen(Qt::black, qMax(1.5, s / 28)));
    // Outlet nozzle at the top, on the outlet side.
    const QRectF nozzle = right ? QRectF(s * 0.5, s * 0.08, s * 0.46, s * 0.24) : QRectF(s * 0.04, s * 0.08, s * 0.46, s * 0.24);
    p.setBrush(body.darker(115));
    p.drawRect(nozzle);
    // Base.
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(s * 0.18, s * 0.84, s * 0.64, s * 0.12));
    // Casing and impeller.
    const QRectF casing(s * 0.12, s * 0.14, s * 0.76, s * 0.76);
    p.setBrush(body);
    p.drawEllipse(casing);
    // The impeller triangle points towards the outlet: dir flips its x, so the tip at (dir*r, 0)
    // lies on the outlet side.
    QPainterPath tri;
    const QPointF c = casing.center();
    const double r = casing.width() * 0.32;
    const double dir = right ? 1 : -1;
    tri.moveTo(c + QPointF(-dir * r * 0.7, -r));
    tri.lineTo(c + QPointF(dir * r, 0));
    tri.lineTo(c + QPointF(-dir * r * 0.7, r));
    tri.closeSubpath();
    // Only running (state 2) tints the impeller pale green; the other states keep it near white.
    p.setBrush(state == 2 ? QColor(240, 255, 240) : QColor(250, 250, 250));
    p.drawPath(tri);
    if (state == 3) { // a cross says "tripped" even to a colour-blind eye
        p.setPen(QPen(Qt::white, s / 14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-r * 0.5, -r * 0.5), c + QPointF(r * 0.5, r * 0.5));
        p.drawLine(c + QPointF(-r * 0.5, r * 0.5), c + QPointF(r * 0.5, -r * 0.5));
    }
    return pm;
}

// Four blades a quarter turn apart around c, each rotated by `angle` plus 90*k; save and restore
// keep the translation and rotation from piling up over the loop. The pen is left to the caller.
void drawBlades(QPainter &p, const QPointF &c, double r, double angle, const QColor &fill)
{
    p.setBrush(fill);
    for (int k = 0; k < 4; ++k) {
        p.save();
        p.translate(c);
        p.rotate(angle + 90 * k);
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(r * 0.35, -r * 0.25, r * 0.95, -r * 0.28, r * 0.95, 0);
        blade.cubicTo(r * 0.9, r * 0.2, r * 0.4, r * 0.18, 0, 0);
        p.drawPath(blade);
        p.restore();
    }
}

QPixmap drawFan(int side, int state)
{
    QPixmap pm = canvas(side, side);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    const QPointF c(s / 2, s / 2);
    p.setPen(QPen(Qt::black, qMax(1.5, s / 32)));
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(c, s * 0.47, s * 0.47); // shroud
    // The inner disc is the state colour lightened to 130 percent, except in state 0, where
    // lighter(100) leaves the grey unchanged.
    p.setBrush(StateColor(state).lighter(state == 0 ? 100 : 130));
    p.drawEllipse(c, s * 0.42, s * 0.42);
    p.setPen(QPen(Qt::black, qMax(1.0, s / 48)));
    drawBlades(p, c, s * 0.40, 20, StateColor(state));
    p.setBrush(Qt::black);
    p.drawEllipse(c, s * 0.06, s * 0.06);
    // An alarm adds a red slash across the fan, from 0.18s to 0.82s on both axes.
    if (state == 3) {
        p.setPen(QPen(QColor(200, 0, 0), s / 12, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.18, s * 0.18), QPointF(s * 0.82, s * 0.82));
    }
    return pm;
}

// `plain`: a gate whose picture shows no position, only an alarm (grey otherwise).
QPixmap drawDamper(int w, int h, int state, bool plain)
{
    QPixmap pm = canvas(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A plain gate is red only in alarm and grey otherwise; a normal gate is amber in state 0
    // (moving) and takes the state colour in states 1..3.
    const QColor fill = plain ? (state == 3 ? StateColor(3) : QColor(175, 175, 175))
                        : state == 0 ? QColor(255, 200, 0) : StateColor(state);
    p.setPen(QPen(Qt::black, 1.5));
    // Two triangles meeting at the spindle (a gate valve symbol).
    const double m = h * 0.62;
    QPolygonF left{QPointF(1, h * 0.25), QPointF(w / 2.0, m), QPointF(1, h - 1)};
    QPolygonF right{QPointF(w - 1, h * 0.25), QPointF(w / 2.0, m), QPointF(w - 1, h - 1)};
    p.setBrush(fill);
    p.drawPolygon(left);
    p.drawPolygon(right);
    // Actuator on its stem.
    p.drawLine(QPointF(w / 2.0, m), QPointF(w / 2.0, h * 0.22));
    p.setBrush(fill.darker(120));
    p.drawRect(QRectF(w * 0.3, 1, w * 0.4, h * 0.22));
    // Only a closed gate that is not plain gets the vertical bar; an open gate's passage stays
    // clear.
    if (state == 1 && !plain) { // closed: a bar across the passage
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(w / 2.0, h * 0.3), QPointF(w / 2.0, h - 2));
    }
    return pm;
}

// The group picture always holds this many fans in a row, each in an equal share of the width.
constexpr int kGroupFans = 4;

// The fans' centres and radius in a group picture of that size.
QList<QPointF> groupCentres(int w, int h, double *radius)
{
    // Each fan gets a cell of w/4, and its radius is 0.42 of the smaller of cell and height; e.g.
    // 160x30 gives cell 40, radius 12.6 and centres at x 20, 60, 100 and 140.
    const double cell = double(w) / kGroupFans;
    *radius = std::min(cell, double(h)) * 0.42;
    QList<QPointF> c;
    for (int k = 0; k < kGroupFans; ++k)
        c.append(QPointF(cell * (k + 0.5), h / 2.0));
    return c;
}

QPixmap drawFanGroup(int w, int h, int state, double angle, bool casing)
{
    QPixmap pm = canvas(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (casing) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(215, 220, 228));
        p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    }
    double r = 0;
    // State 1 paints the blades in state 0's grey, so a standing group looks the same whether it
    // is enabled or not.
    const QColor blade = state == 1 ? StateColor(0) : StateColor(state);
    for (const QPointF &c : groupCentres(w, h, &r)) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(240, 240, 240));
        p.drawEllipse(c, r, r);
        p.setPen(QPen(Qt::black, 0.8));
        drawBlades(p, c, r * 0.92, angle, blade);
        p.setBrush(Qt::black);
        p.drawEllipse(c, r * 0.14, r * 0.14);
    }
    return pm;
}

} // namespace

// Any state outside 1..3, 0 included, falls back to grey.
QColor StateColor(int state)
{
    switch (state) {
    case 1: return QColor(120, 170, 230); // ready: calm blue
    case 2: return QColor(40, 190, 60);   // running: green
    case 3: return QColor(230, 40, 40);   // alarm: red
    default: return QColor(165, 165, 165); // off: grey
    }
}

const PictureSet &Pump(bool outletRight, int side)
{
    static QHash<int, PictureSet> cache;
    // The key packs the side and the outlet direction: side*2, plus 1 for a right outlet, so side
    // 40 gives 81 for a right outlet and 80 for a left one.
    const int key = side * 2 + (outletRight ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // All four states are drawn together on the first request for a key; later calls only look
        // them up.
        PictureSet set;
        for (int s = 0; s < 4; ++s)
            set[size_t(s)] = drawPump(outletRight, side, s);
        it = cache.insert(key, set);
    }
    return *it;
}

const PictureSet &Fan(int side)
{
    static QHash<int, PictureSet> cache;
    auto it = cache.find(side);
    if (it == cache.end()) {
        PictureSet set;
        for (int s = 0; s < 4; ++s)
            set[size_t(s)] = drawFan(side, s);
        it = cache.insert(side, set);
    }
    return *it;
}

const PictureSet &Damper(int width, int height, bool plain)
{
    static QHash<int, PictureSet> cache;
    // The key packs width, height and plainness as (w*10000 + h)*2 + plain, so a plain 40x32 gate
    // gives 800065.
    const int key = (width * 10000 + height) * 2 + (plain ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        PictureSet set;
        for (int s = 0; s < 4; ++s)
            set[size_t(s)] = drawDamper(width, height, s, plain);
        it = cache.insert(key, set);
    }
    return *it;
}

QList<QPixmap> FanRotor(int side)
{
    static QHash<int, QList<QPixmap>> cache;
    auto it = cache.find(side);
    // The frame list is returned by value, while the picture getters return references into their
    // caches.
    if (it != cache.end())
        return *it;
    // Eight frames step the blades 11.25 degrees each, from 20 to 98.75 degrees; one more step
    // would give 110, which with four blades a quarter turn apart looks the same as the first
    // frame, so the loop has no jump.
    constexpr int kFrames = 8;
    QList<QPixmap> frames;
    for (int f = 0; f < kFrames; ++f) {
        QPixmap pm = canvas(side, side);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(side / 2.0, side / 2.0);
        p.setPen(QPen(Qt::black, qMax(1.0, side / 48.0)));
        // Only the running colour is drawn and there is no shroud, because these frames overlay a
        // running fan.
        p.setBrush(StateColor(2).lighter(130));
        p.drawEllipse(c, side * 0.42, side * 0.42);
        drawBlades(p, c, side * 0.40, 20 + f * (90.0 / kFrames), StateColor(2));
        p.setBrush(Qt::black);
        p.drawEllipse(c, side * 0.06, side * 0.06);
        frames.append(pm);
    }
    cache.insert(side, frames);
    return frames;
}

const PictureSet &FanGroup(int width, int height)
{
    static QHash<int, PictureSet> cache;
    const int key = width * 10000 + height;
    auto it = cache.find(key);
    if (it == cache.end()) {
        PictureSet set;
        for (int s = 0; s < 4; ++s)
            set[size_t(s)] = drawFanGroup(width, height, s, 20, true);
        it = cache.insert(key, set);
    }
    return *it;
}

QList<QPixmap> FanGroupRotor(int width, int height)
{
    static QHash<int, QList<QPixmap>> cache;
    const int key = width * 10000 + height;
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    constexpr int kFrames = 8;
    QList<QPixmap> frames;
    for (int f = 0; f < kFrames; ++f)
        frames.append(drawFanGroup(width, height, 2, 20 + f * (90.0 / kFrames), true));
    cache.insert(key, frames);
    return frames;
}

} // namespace panelart

} // namespace scada
