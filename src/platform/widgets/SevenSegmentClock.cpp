/*
 * Renders a count of seconds as a row of seven-segment digits with colon dots. setSeconds clamps
 * negative values to 0 and emits valueChanged only when change reports a new value; setTime
 * converts a QTime into seconds since midnight. At paint time, clockText gives the characters and
 * the width is split into cells, with a colon cell kColonShare as wide as a digit cell. Each
 * digit's seven segments are then drawn lit or darkened according to segmentMask, with
 * segmentPolygon supplying the shape of each segment.
 */
#include "platform/widgets/SevenSegmentClock.h"

#include <QPainter>

namespace scada {

namespace {
constexpr qreal kColonShare = 0.4; // width of a ":" cell against a digit cell
// QColor::darker factor: 500 makes unlit segments one fifth as bright as lit ones.
constexpr int kOffDarkness = 500;
} // namespace

SevenSegmentClock::SevenSegmentClock(QWidget *parent) : Instrument(parent) {}

void SevenSegmentClock::setSeconds(qint64 s)
{
    s = std::max<qint64>(0, s);
    if (change(seconds_, s))
        emit valueChanged(s);
}

// An invalid time shows as 0.
void SevenSegmentClock::setTime(const QTime &t) { setSeconds(t.isValid() ? QTime(0, 0).secsTo(t) : 0); }
void SevenSegmentClock::setShowSeconds(bool on) { change(showSeconds_, on); }
void SevenSegmentClock::setSegmentColor(const QColor &c) { change(on_, c); }
void SevenSegmentClock::setBackgroundColor(const QColor &c) { change(background_, c); }

QString SevenSegmentClock::clockText(qint64 seconds, bool showSeconds)
{
    seconds = std::max<qint64>(0, seconds);
    // Hours are not wrapped at 24, and the width of 2 only pads. For example, 3725 s gives
    // "01:02:05" and 90000 s gives "25:00:00".
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    QString out = QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    if (showSeconds)
        out += QStringLiteral(":%1").arg(s, 2, 10, QLatin1Char('0'));
    return out;
}

int SevenSegmentClock::segmentMask(QChar digit)
{
    static const int masks[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int d = digit.digitValue();
    // Any character that is not a digit 0 to 9 lights no segment, so all seven are drawn dark.
    return d >= 0 && d <= 9 ? masks[d] : 0;
}

QPolygonF SevenSegmentClock::segmentPolygon(const QRectF &cell, int segment)
{
    // Insets the cell by 12% at the sides and 8% at the top and bottom, which leaves a gap between
    // neighbouring digits.
    const QRectF c = cell.adjusted(cell.width() * 0.12, cell.height() * 0.08, -cell.width() * 0.12,
                                   -cell.height() * 0.08);
    // The segment thickness is 16% of the smaller inner side and at least 1 pixel; a 20x40 inner
    // cell gives 3.2.
    const qreal t = std::max<qreal>(1.0, std::min(c.width(), c.height()) * 0.16);
    const qreal l = c.left(), r = c.right(), top = c.top(), b = c.bottom(), mid = c.center().y();
    auto horizontal = [&](qreal y) {
        // Builds a hexagon whose pointed ends stop half a thickness short of the corners, so
        // segments that meet there bevel instead of overlapping.
        return QPolygonF({{l + t / 2, y}, {l + t, y - t / 2}, {r - t, y - t / 2}, {r - t / 2, y},
                          {r - t, y + t / 2}, {l + t, y + t / 2}});
    };
    auto vertical = [&](qreal x, qreal y0, qreal y1) {
        return QPolygonF({{x, y0 + t / 2}, {x + t / 2, y0 + t}, {x + t / 2, y1 - t}, {x, y1 - t / 2},
                          {x - t / 2, y1 - t}, {x - t / 2, y0 + t}});
    };
    // The cases follow the mask bits: 0 top, 1 upper right, 2 lower right, 3 bottom, 4 lower left,
    // 5 upper left. Segment 6, and any other value, gives the middle bar.
    switch (segment) {
    case 0: return horizontal(top + t / 2);
    case 1: return vertical(r - t / 2, top, mid);
    case 2: return vertical(r - t / 2, mid, b);
    case 3: return horizontal(b - t / 2);
    case 4: return vertical(l + t / 2, mid, b);
    case 5: return vertical(l + t / 2, top, mid);
    default: return horizontal(mid);
    }
}

void SevenSegmentClock::paintEvent(QPaintEvent *)
{
    const QString text = clockText(seconds_, showSeconds_);
    int digits = 0, colons = 0;
    for (QChar ch : text)
        (ch == QLatin1Char(':') ? colons : digits)++;
    // "12:34:56" has 6 digits and 2 colons, which makes 6.8 units. A width of 136 then gives digit
    // cells 20 wide and colon cells 8 wide.
    const qreal unit = width() / (digits + colons * kColonShare);
    const QColor off = on_.darker(kOffDarkness);
    QPainter p(this);
    p.fillRect(rect(), background_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    qreal x = 0;
    for (QChar ch : text) {
        if (ch == QLatin1Char(':')) {
            const qreal w = unit * kColonShare;
            // Each dot is half the colon width across, at least 2 pixels, and the two dots sit at
            // 30% and 65% of the height.
            const qreal d = std::max<qreal>(2, w * 0.5);
            p.setBrush(on_);
            p.drawEllipse(QRectF(x + (w - d) / 2, height() * 0.3, d, d));
            p.drawEllipse(QRectF(x + (w - d) / 2, height() * 0.65, d, d));
            x += w;
            continue;
        }
        const QRectF cell(x, 0, unit, height());
        const int mask = segmentMask(ch);
        for (int s = 0; s < 7; ++s) {
            // Bit s of the mask chooses between the lit colour and the darkened one.
            p.setBrush((mask >> s) & 1 ? on_ : off);
            p.drawPolygon(segmentPolygon(cell, s));
        }
        x += unit;
    }
}

} // namespace scada
