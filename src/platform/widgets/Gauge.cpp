/*
 * Draws a progress gauge from its range, progress and colours. Painting first reduces the progress
 * to a filled share with fraction(), then draws either a needle on a half circle at needleAngle()
 * or the filled bar from barRect(), then a grey frame and, if asked, the percent text. The
 * geometry lives in the static helpers, so it can be checked without a widget.
 */
#include "platform/widgets/Gauge.h"

#include <QPainter>
#include <QtMath>

namespace scada {

Gauge::Gauge(QWidget *parent) : Instrument(parent) {}

void Gauge::setKind(Kind k) { change(kind_, k); }

void Gauge::setRange(int min, int max)
{
    if (min == min_ && max == max_)
        return;
    min_ = min;
    max_ = max;
    update();
}

void Gauge::setProgress(int v) { change(progress_, v); }
void Gauge::setForeColor(const QColor &c) { change(fore_, c); }
void Gauge::setBackColor(const QColor &c) { change(back_, c); }
void Gauge::setShowText(bool on) { change(showText_, on); }

double Gauge::fraction(int min, int max, int progress)
{
    // An empty or reversed range shows an empty gauge instead of dividing by zero. Example: range
    // 0..1000 with progress 250 gives 0.25, and progress 1200 is clamped to 1.0.
    if (max <= min)
        return 0;
    return std::clamp(double(progress - min) / double(max - min), 0.0, 1.0);
}

QRectF Gauge::barRect(const QRectF &r, Kind kind, double fraction)
{
    if (kind == Kind::VerticalBar) {
        // The bar grows upward from the bottom edge: with r spanning top 0 to bottom 100 and a
        // fraction of 0.3, the bar starts at top 70 with height 30.
        const qreal h = r.height() * fraction;
        return QRectF(r.left(), r.bottom() - h, r.width(), h);
    }
    return QRectF(r.left(), r.top(), r.width() * fraction, r.height());
}

// A fraction of 0.25 gives 135 degrees, a quarter of the way round from the left end.
double Gauge::needleAngle(double fraction) { return 180.0 * (1.0 - fraction); }

void Gauge::paintEvent(QPaintEvent *)
{
    const double f = fraction(min_, max_, progress_);
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainter p(this);
    p.fillRect(rect(), back_);
    if (kind_ == Kind::Needle) {
        p.setRenderHint(QPainter::Antialiasing);
        // Only the upper half of the circle is drawn, so the radius must fit both half the width
        // and the full height; the 2 pixels keep the arc off the frame.
        const qreal radius = std::min(inner.width() / 2, inner.height()) - 2;
        const QPointF centre(inner.center().x(), inner.bottom() - 2);
        p.setPen(QPen(Qt::gray, 1));
        // Qt takes arc angles in sixteenths of a degree, so 0 through 180*16 is the upper half
        // from the right end to the left.
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, 180 * 16);
        const double a = qDegreesToRadians(needleAngle(f));
        p.setPen(QPen(fore_, 2));
        // Screen Y grows downward, so the sine is negated to make the needle point above the
        // centre.
        p.drawLine(centre, centre + QPointF(std::cos(a) * radius, -std::sin(a) * radius));
    } else {
        p.fillRect(barRect(inner, kind_, f), fore_);
    }
    p.setPen(Qt::gray);
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel frame on whole pixels just inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (showText_) {
        // Light over the filled part and dark over the rest, so that the text reads across the edge.
        const QString text = QStringLiteral("%1%").arg(qRound(f * 100));
        // A needle has no filled part, so the empty clip hides the first pass and the second pass
        // draws the whole text in the fore colour.
        const QRectF filled = kind_ == Kind::Needle ? QRectF() : barRect(inner, kind_, f);
        p.save();
        p.setClipRect(filled);
        p.setPen(back_);
        p.drawText(rect(), Qt::AlignCenter, text);
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(filled.toAlignedRect())));
        p.setPen(fore_);
        p.drawText(rect(), Qt::AlignCenter, text);
        p.restore();
    }
}

} // namespace scada
