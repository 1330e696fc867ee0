/*
 * Draws a valve as a bow-tie polygon with a one-pixel black outline, filled with openColor_ or
 * closedColor_ according to opened_. bodyPolygon builds two triangles whose tips meet at the
 * centre of the rectangle, with their bases across the flow direction.
 */
#include "platform/widgets/Valve.h"

#include <QPainter>

namespace scada {

Valve::Valve(QWidget *parent) : Instrument(parent) {}

void Valve::setOpened(bool on) { change(opened_, on); }
void Valve::setOrientation(Qt::Orientation o) { change(orientation_, o); }
void Valve::setOpenColor(const QColor &c) { change(openColor_, c); }
void Valve::setClosedColor(const QColor &c) { change(closedColor_, c); }

QPolygonF Valve::bodyPolygon(const QRectF &r, Qt::Orientation o)
{
    // A bow tie: the tips of the two triangles meet at the centre.
    if (o == Qt::Horizontal)
        return QPolygonF({r.topLeft(), r.center(), r.topRight(), r.bottomRight(), r.center(), r.bottomLeft()});
    // In the vertical case, the top and bottom edges are the triangle bases.
    return QPolygonF({r.topLeft(), r.topRight(), r.center(), r.bottomRight(), r.bottomLeft(), r.center()});
}

void Valve::paintEvent(QPaintEvent *)
{
    const QColor fill = opened_ ? openColor_ : closedColor_;
    // The one-pixel inset keeps the outline from being cut off at the widget edges.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawPolygon(bodyPolygon(r, orientation_));
}

} // namespace scada
