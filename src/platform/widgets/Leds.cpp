/*
 * Paints lamps. Led::paintEvent picks the face colour from active_, lets the subclass draw the
 * face with paintFace, and then draws any centred text over it. The subclasses differ only in
 * paintFace: an inset rectangle, a circle on the shorter side centred in the widget, or an arrow
 * polygon turned to direction_. Each setter repaints only when the value really changes.
 */
#include "platform/widgets/Leds.h"

#include <QPainter>
#include <QTransform>

namespace scada {

namespace {
constexpr int kInactiveDarkness = 300; // QColor::darker factor of an unlit lamp
constexpr qreal kBorderWidth = 1.0;
} // namespace

Led::Led(QWidget *parent) : Instrument(parent) {}

void Led::setActive(bool on) { change(active_, on); }
void Led::setActiveColor(const QColor &c) { change(activeColor_, c); }
void Led::setInactiveColor(const QColor &c) { change(inactiveColor_, c); }
void Led::setText(const QString &text) { change(text_, text); }
void Led::setTextColor(const QColor &c) { change(textColor_, c); }

QColor Led::inactiveColor() const
{
    // With no inactive colour set, the lamp uses its active colour at a third of the brightness;
    // the default green (0,255,0) becomes about (0,85,0).
    return inactiveColor_.isValid() ? inactiveColor_ : activeColor_.darker(kInactiveDarkness);
}

void Led::paintEvent(QPaintEvent *)
{
    const QColor face = faceColor();
    const QString text = text_;
    const QColor textColor = textColor_;
    QPainter p(this);
    paintFace(p, QRectF(rect()), face);
    if (!text.isEmpty()) {
        p.setPen(textColor);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}

void LedRectangle::paintFace(QPainter &p, const QRectF &r, const QColor &face) const
{
    // The border is the face at half brightness, so it follows the on/off state.
    p.setPen(QPen(face.darker(200), kBorderWidth));
    p.setBrush(face);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

void LedRound::paintFace(QPainter &p, const QRectF &r, const QColor &face) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // Minus one keeps the 1-pixel pen inside the widget; a 24x30 widget gets a 23-pixel circle.
    const qreal side = std::min(r.width(), r.height()) - 1;
    QRectF circle(0, 0, side, side);
    circle.moveCenter(r.center());
    p.setPen(QPen(face.darker(200), kBorderWidth));
    p.setBrush(face);
    p.drawEllipse(circle);
}

void LedArrow::setDirection(Direction d) { change(direction_, d); }

QPolygonF LedArrow::arrowPolygon(const QRectF &r, Direction d)
{
    // Built pointing up in a unit square, then turned and scaled into r.
    const QPolygonF up({{0.5, 0.0}, {1.0, 0.5}, {0.75, 0.5}, {0.75, 1.0}, {0.25, 1.0}, {0.25, 0.5}, {0.0, 0.5}});
    qreal angle = 0;
    switch (d) {
    // The angles are clockwise on screen, because y grows downward.
    case Direction::Up: angle = 0; break;
    case Direction::Right: angle = 90; break;
    case Direction::Down: angle = 180; break;
    case Direction::Left: angle = 270; break;
    }
    // Points go through these steps last to first: the unit square's centre moves to the origin,
    // is rotated, moves back, is scaled to r and is moved to r's corner. Because the rotation
    // comes before the scaling, the arrow still fills r when r is not square.
    QTransform t;
    t.translate(r.left(), r.top());
    t.scale(r.width(), r.height());
    t.translate(0.5, 0.5);
    t.rotate(angle);
    t.translate(-0.5, -0.5);
    return t.map(up);
}

void LedArrow::paintFace(QPainter &p, const QRectF &r, const QColor &face) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(face.darker(200), kBorderWidth));
    p.setBrush(face);
    // A one-pixel inset keeps the border from being cut at the widget's edge.
    p.drawPolygon(arrowPolygon(r.adjusted(1, 1, -1, -1), direction_));
}

} // namespace scada
