/*
 * Paints a rectangle, rounded rectangle or ellipse over the whole widget, using the brush and pen
 * set through the setters. The shape is drawn on outlineRect, so a wide pen, whose stroke is
 * centred on the path, stays inside the widget.
 */
#include "platform/widgets/ShapeOutline.h"

#include <QPainter>

namespace scada {

namespace {
constexpr qreal kRoundRadius = 8;
}

ShapeOutline::ShapeOutline(QWidget *parent) : Instrument(parent) {}

void ShapeOutline::setKind(Kind k) { change(kind_, k); }
void ShapeOutline::setBrushColor(const QColor &c) { change(brush_, c); }
void ShapeOutline::setPenColor(const QColor &c) { change(pen_, c); }
// Negative widths become 0, and paintEvent then draws no outline.
void ShapeOutline::setPenWidth(int w) { change(penWidth_, std::max(0, w)); }

QRectF ShapeOutline::outlineRect(const QRectF &widget, int penWidth)
{
    const qreal half = penWidth / 2.0;
    // A pen of width 4 on a 100x50 widget gives a rectangle from (2,2) of size 96x46.
    return widget.adjusted(half, half, -half, -half);
}

void ShapeOutline::paintEvent(QPaintEvent *)
{
    const Kind kind = kind_;
    const QRectF r = outlineRect(QRectF(rect()), penWidth_);
    QPainter p(this);
    // Antialiasing is on only for curved kinds, so the edges of a plain rectangle stay sharp.
    p.setRenderHint(QPainter::Antialiasing, kind != Kind::Rectangle);
    p.setPen(penWidth_ > 0 ? QPen(pen_, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin) : QPen(Qt::NoPen));
    // An invalid colour gives no brush, which leaves the inside transparent.
    p.setBrush(brush_.isValid() ? QBrush(brush_) : QBrush(Qt::NoBrush));
    switch (kind) {
    case Kind::Rectangle: p.drawRect(r); break;
    case Kind::RoundRect: p.drawRoundedRect(r, kRoundRadius, kRoundRadius); break;
    case Kind::Ellipse: p.drawEllipse(r); break;
    }
}

} // namespace scada
