#include "platform/WindowGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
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

// The area `r` overlaps most, or the first one when it overlaps none. `areas` is not empty.
const QRect &areaOf(const Span &r, const QList<QRect> &areas)
{
    const QRect *area = &areas.first();
    std::int64_t best = 0;
    for (const QRect &a : areas) {
        const std::int64_t shown = overlapArea(r, a);
        if (shown > best) {
            best = shown;
            area = &a;
        }
    }
    return *area;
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
    const QRect *area = &areaOf(stored, areas);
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
    // The bound holds for the window as it will be drawn: keys just shown or hidden (a window without border shows
    // one more) change what its layout needs only once the layout has run, which it otherwise does later, after
    // the window took its place, and then it widens the window past the screen's edge.
    window->ensurePolished();
    if (QLayout *layout = window->layout())
        layout->activate();
    const QRect r = BoundedGeometry(topLeft, size, WindowMinimumSize(window), AvailableScreenAreas());
    window->setGeometry(r);
    return r;
}

QRect OpeningGeometry(QSize size, const QRect &workArea, const QRect &screen)
{
    const QRect centred(workArea.center() - QPoint(size.width() / 2, size.height() / 2), size);
    const QPoint below(centred.left(), std::max(centred.top(), workArea.top()));
    return BoundedGeometry(below, size, size, {screen});
}

namespace {

// The working area in global coordinates: the pages of `workArea` below its tab row when it is a tab widget
// with its tabs on top, else all of it; its main window's whole area while it is not shown.
QRect workingArea(const QWidget *workArea)
{
    if (!workArea->isVisible())
        return workArea->window()->geometry();
    QRect area(workArea->mapToGlobal(QPoint()), workArea->size());
    const auto *tabs = qobject_cast<const QTabWidget *>(workArea);
    if (tabs && tabs->tabPosition() == QTabWidget::North && tabs->tabBar()->isVisible()) {
        const QWidget *row = tabs->tabBar();
        area.setTop(std::max(area.top(), row->mapToGlobal(QPoint(0, row->height())).y()));
    }
    return area;
}

// Places each top-level window the first time it is shown without a place of its own, and keeps every window from
// standing over the tab row or the toolbar above the working area: one with a place of its own (a stored placement)
// as it shows, and one that is moved while it is shown (a list that follows the panel it was asked from).
class OpeningPlacer : public QObject {
public:
    OpeningPlacer(const QWidget *workArea, QObject *parent) : QObject(parent), workArea_(workArea) {}

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        const QEvent::Type type = e->type();
        if ((type != QEvent::Show && type != QEvent::Move) || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // A window moved while hidden takes its place when it shows.
        if (!ownWindow(w) || (type == QEvent::Move && !w->isVisible()))
            return false;
        const QRect area = workingArea(workArea_);
        const QScreen *screen = workArea_->window()->screen();
        const QRect available = screen ? screen->availableGeometry() : area;
        if (type == QEvent::Show && !w->testAttribute(Qt::WA_Moved))
            w->setGeometry(OpeningGeometry(w->size(), area, available));
        else if (w->geometry().top() < area.top())
            // Lower where the screen ends below: the window keeps its height only as far as it fits.
            w->setGeometry(BoundedGeometry(QPoint(w->geometry().left(), area.top()), w->size(), WindowMinimumSize(w),
                                           {available.adjusted(0, area.top() - available.top(), 0, 0)}));
        return false;
    }

private:
    // Only windows of their own: menus, pop-ups and tool tips open where they are asked to.
    bool ownWindow(const QWidget *w) const
    {
        const Qt::WindowType type = w->windowType();
        return w->isWindow() && !w->parentWidget() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)
               && workArea_ && w != workArea_->window();
    }

private:
    QPointer<const QWidget> workArea_;
};

} // namespace

void OpenWindowsOver(const QWidget *workArea)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    static QPointer<OpeningPlacer> placer;
    delete placer;
    placer = new OpeningPlacer(workArea, app);
    app->installEventFilter(placer);
}

int BesideLeft(const QRect &anchor, int width, int gap, const QRect &area)
{
    const int areaEnd = area.left() + area.width(), anchorEnd = anchor.left() + anchor.width();
    if (anchor.left() - gap - width >= area.left())
        return anchor.left() - gap - width;
    if (anchorEnd + gap + width <= areaEnd)
        return anchorEnd + gap;
    // A gap narrower than asked still leaves the anchor in view.
    if (anchor.left() - width >= area.left())
        return area.left();
    if (anchorEnd + width <= areaEnd)
        return areaEnd - width;
    // No side holds it: the side with more room, the window wholly on the screen.
    const int left = anchor.left() - area.left() >= areaEnd - anchorEnd ? area.left() : areaEnd - width;
    return std::max(area.left(), std::min(left, areaEnd - width));
}

QRect PlaceBeside(QWidget *window, const QRect &anchor, int gap)
{
    // The width the window will have: a window never shown yet takes the size its layout asks for only as it
    // shows, and measured before that it would end over the anchor.
    window->ensurePolished();
    if (QLayout *layout = window->layout())
        layout->activate();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QList<QRect> areas = AvailableScreenAreas();
    const QRect area = areas.isEmpty() ? anchor
                                       : areaOf({anchor.left(), anchor.top(), anchor.width(), anchor.height()}, areas);
    const QSize frame = window->frameGeometry().size();
    const int top = std::max(area.top(), std::min(anchor.top(), area.top() + area.height() - frame.height()));
    window->move(BesideLeft(anchor, frame.width(), gap, area), top);
    return window->frameGeometry();
}

QRect StoredRect(int x, int y, int width, int height)
{
    constexpr int kFar = 1 << 24;
    return QRect(std::clamp(x, -kFar, kFar), std::clamp(y, -kFar, kFar), std::clamp(width, -kFar, kFar),
                 std::clamp(height, -kFar, kFar));
}

void BringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    if (!window->testAttribute(Qt::WA_ShowWithoutActivating) && !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        window->activateWindow();
}

} // namespace scada
