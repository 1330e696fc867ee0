/*
 * Shows one pixmap from a list of frames, either stretched to the widget or centred at its own
 * size, and steps through the frames on a timer while animated. setFrames skips a list whose
 * pixmaps share cache keys with the current ones, so handing over the same pixmaps again repaints
 * nothing. The timer runs only while the display is both animated and visible; setAnimated,
 * showEvent and hideEvent each decide this again through updateTimer. fanFrames builds such a list
 * by drawing three blades at a growing angle.
 */
#include "platform/widgets/ImageDisplay.h"

#include <QPainter>
#include <QPainterPath>

namespace scada {

namespace {
constexpr int kDefaultFrameMs = 100;
constexpr int kFanBlades = 3;

// Two lists count as the same when each pixmap shares its cache key with the one at the same
// position; pixels are never compared.
bool sameFrames(const QList<QPixmap> &a, const QList<QPixmap> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].cacheKey() != b[i].cacheKey())
            return false;
    return true;
}
} // namespace

ImageDisplay::ImageDisplay(QWidget *parent) : Instrument(parent)
{
    timer_.setInterval(kDefaultFrameMs);
    connect(&timer_, &QTimer::timeout, this, &ImageDisplay::tickAnimation);
}

void ImageDisplay::setPixmap(const QPixmap &pixmap) { setFrames({pixmap}); }

void ImageDisplay::setFrames(const QList<QPixmap> &frames)
{
    if (sameFrames(frames_, frames))
        return;
    frames_ = frames;
    // A shorter list, or an empty one, sends the display back to the first frame, so current_
    // never points past the end; with no frames at all currentPixmap then gives a null pixmap.
    if (current_ >= frames_.size())
        current_ = 0;
    update();
}

QPixmap ImageDisplay::currentPixmap() const
{
    return frames_.isEmpty() ? QPixmap() : frames_.at(current_);
}

void ImageDisplay::setCurrentFrame(int index)
{
    // Indexes out of range are ignored, so current_ stays valid whenever there are frames.
    if (index < 0 || index >= frames_.size())
        return;
    change(current_, index);
}

void ImageDisplay::setStretch(bool on) { change(stretch_, on); }

void ImageDisplay::setAnimated(bool on)
{
    if (animated_ == on)
        return;
    animated_ = on;
    updateTimer();
}

// Intervals below 10 ms are raised to 10, so a zero or negative value cannot make the timer fire
// without pause.
void ImageDisplay::setFrameInterval(int ms) { timer_.setInterval(std::max(10, ms)); }

void ImageDisplay::tickAnimation()
{
    // With one frame or none there is nothing to step through; four frames cycle 0, 1, 2, 3, 0.
    if (frames_.size() < 2)
        return;
    current_ = (current_ + 1) % int(frames_.size());
    update();
}

void ImageDisplay::showEvent(QShowEvent *) { updateTimer(); }
void ImageDisplay::hideEvent(QHideEvent *) { updateTimer(); }

void ImageDisplay::updateTimer()
{
    if (animated_ && isVisible())
        timer_.start();
    else
        timer_.stop();
}

void ImageDisplay::paintEvent(QPaintEvent *)
{
    const QPixmap pm = currentPixmap();
    if (pm.isNull())
        return;
    QPainter p(this);
    // Unstretched, a pixmap larger than the widget gets a negative offset and is cut off equally
    // on both sides.
    if (stretch_)
        p.drawPixmap(rect(), pm);
    else
        p.drawPixmap(QPoint((width() - pm.width()) / 2, (height() - pm.height()) / 2), pm);
}

QList<QPixmap> ImageDisplay::fanFrames(int side, const QColor &color, int count)
{
    QList<QPixmap> out;
    // The 1-pixel margin keeps the antialiased outline inside the pixmap.
    const qreal r = side / 2.0 - 1;
    for (int f = 0; f < count; ++f) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(side / 2.0, side / 2.0);
        // The blades repeat every 120 degrees, so the frames only need to cover that much: with a
        // count of 8, frame f is turned 15*f degrees, and the first frame carries on the motion
        // after the last.
        p.rotate(360.0 / kFanBlades * f / count);
        p.setPen(QPen(color.darker(150), 1));
        p.setBrush(color);
        for (int b = 0; b < kFanBlades; ++b) {
            QPainterPath blade;
            blade.moveTo(0, 0);
            // Each blade is a closed leaf from the hub out to the tip at (0, -r) and back again.
            blade.cubicTo(r * 0.2, -r * 0.5, r * 0.6, -r * 0.9, 0, -r);
            blade.cubicTo(-r * 0.3, -r * 0.7, -r * 0.2, -r * 0.3, 0, 0);
            p.drawPath(blade);
            p.rotate(360.0 / kFanBlades);
        }
        p.setBrush(color.darker(200));
        p.drawEllipse(QPointF(0, 0), r * 0.15, r * 0.15);
        out.append(pm);
    }
    return out;
}

} // namespace scada
