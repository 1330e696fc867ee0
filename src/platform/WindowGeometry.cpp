#include "platform/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace scada {

namespace {

// A rectangle in 64-bit numbers: a stored left of 2^31 - 1 plus a width of as much must not wrap.
struct Span {
    std::int64_t left, top, width, height;
    std::int64_t right() const { return left + width; }
    std::int64_t bottom() const { return top + height; }
};

std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1)
{
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

std::int64_t overlapArea(const Span &r, const QRect &a)
{
    const Span s{a.left(), a.top(), a.width(), a.height()};
    return overlap(r.left, r.right(), s.left, s.right()) * overlap(r.top, r.bottom(), s.top, s.bottom());
}

int boundedLength(int stored, int minimum, int available)
{
    return std::max(minimum, std::min(stored, available));
}

// The start that moves [start, start + length) the least distance into [areaStart, areaStart + areaLength), or
// the area's start when it does not fit.
int boundedStart(std::int64_t start, int length, int areaStart, int areaLength)
{
    const std::int64_t last = std::int64_t(areaStart) + areaLength - length;
    if (last < areaStart)
        return areaStart;
    return int(std::clamp<std::int64_t>(start, areaStart, last));
}

} // namespace

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    for (const QScreen *s : QGuiApplication::screens())
        if (s != primary)
            areas << s->availableGeometry();
    return areas;
}

QRect BoundedGeometry(QPoint topLeft, QSize size, QSize minimum, const QList<QRect> &areas)
{
    const QSize least(std::max(1, minimum.width()), std::max(1, minimum.height()));
    if (areas.isEmpty())
        return QRect(topLeft, least);
    const Span stored{topLeft.x(), topLeft.y(), std::max(0, size.width()), std::max(0, size.height())};
    const QRect *area = &areas.first();
    std::int64_t best = 0;
    for (const QRect &a : areas) {
        const std::int64_t shown = overlapArea(stored, a);
        if (shown > best) {
            best = shown;
            area = &a;
        }
    }
    const int w = boundedLength(size.width(), least.width(), area->width());
    const int h = boundedLength(size.height(), least.height(), area->height());
    return QRect(boundedStart(stored.left, w, area->left(), area->width()),
                 boundedStart(stored.top, h, area->top(), area->height()), w, h);
}

QSize WindowMinimumSize(const QWidget *window)
{
    // Qt's own rule for a top-level window, in each direction: a minimum set on it wins over what its layout asks
    // for (the layout imposes its own once the window is shown).
    const QSize set = window->minimumSize();
    const QSize layout = window->minimumSizeHint();
    return QSize(set.width() > 0 ? set.width() : layout.width(), set.height() > 0 ? set.height() : layout.height())
        .expandedTo(QSize(1, 1));
}

QRect ApplyStoredGeometry(QWidget *window, QPoint topLeft, QSize size)
{
    const QRect r = BoundedGeometry(topLeft, size, WindowMinimumSize(window), AvailableScreenAreas());
    window->setGeometry(r);
    return r;
}

} // namespace scada
