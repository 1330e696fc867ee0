/*
 * Draws a pipe as a filled, bordered rectangle and, while it is flowing, animates dashes along it.
 * A QTimer calls tickFlow every kTickMs; tickFlow advances phase_ and asks for a repaint, and
 * paintEvent turns the phase into dash start offsets through dashOffsets. The timer runs only
 * while the pipe is both flowing and visible. setFlowing, showEvent and hideEvent all go through
 * updateTimer, which recomputes the timer state from both conditions instead of toggling it.
 */
#include "platform/widgets/Pipe.h"

#include <QPainter>

namespace scada {

namespace {
constexpr int kStep = 2;       // pixels a dash moves per tick
constexpr int kDashLength = 8;
} // namespace

Pipe::Pipe(QWidget *parent) : Instrument(parent)
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &Pipe::tickFlow);
}

void Pipe::setOrientation(Qt::Orientation o) { change(orientation_, o); }
void Pipe::setPipeColor(const QColor &c) { change(pipeColor_, c); }
void Pipe::setFlowColor(const QColor &c) { change(flowColor_, c); }
void Pipe::setReversed(bool on) { change(reversed_, on); }

void Pipe::setFlowing(bool on)
{
    if (change(flowing_, on))
        updateTimer();
}

void Pipe::tickFlow()
{
    if (!flowing_)
        return;
    // With kStep 2 and kDashPeriod 16, the phase runs 0, 2, …, 14 and then wraps, so the pattern
    // repeats every 8 ticks.
    phase_ = (phase_ + kStep) % kDashPeriod;
    update();
}

QList<int> Pipe::dashOffsets(int length, int phase)
{
    QList<int> out;
    // Starting one period before the phase lets a dash that begins left of 0 still show its tail.
    // For example, length 40 and phase 4 give x = -12, 4, 20, 36. The dash at -12 ends at -4, so
    // it is dropped, and the result is 4, 20, 36.
    for (int x = phase - kDashPeriod; x < length; x += kDashPeriod)
        if (x + kDashLength > 0)
            out.append(x);
    return out;
}

void Pipe::showEvent(QShowEvent *) { updateTimer(); }
void Pipe::hideEvent(QHideEvent *) { updateTimer(); }

void Pipe::updateTimer()
{
    // Both conditions are checked on every call, so it does not matter which event arrived.
    if (flowing_ && isVisible())
        timer_.start();
    else
        timer_.stop();
}

void Pipe::paintEvent(QPaintEvent *)
{
    const bool horizontal = orientation_ == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    const int thickness = horizontal ? height() : width();
    QPainter p(this);
    p.fillRect(rect(), pipeColor_);
    p.setPen(pipeColor_.darker(150));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!flowing_)
        return;
    const int dashThickness = std::max(1, thickness / 3);
    // Centres the dash band across the pipe: a thickness of 12 gives dashes 4 thick, starting at
    // 4.
    const int across = (thickness - dashThickness) / 2;
    // Mirrors the phase so the dashes run backwards: phase_ 2 gives 14, and 4 gives 12. The modulo
    // maps phase_ 0 to 0 instead of 16.
    const int phase = reversed_ ? (kDashPeriod - phase_) % kDashPeriod : phase_;
    for (int at : dashOffsets(length, phase)) {
        const QRect dash = horizontal ? QRect(at, across, kDashLength, dashThickness)
                                      : QRect(across, at, dashThickness, kDashLength);
        p.fillRect(dash, flowColor_);
    }
}

} // namespace scada
