#pragma once
// Window geometry that comes from a file (a placement, a graph's window section) is only a wish: an old
// installation, another screen or a damaged file can hold any number. Every stored geometry goes through here
// before a window takes it, so that no window is larger than the screen it stands on (a window of 100000 x 100000
// pixels exhausts memory on its first paint), none is smaller than it can be drawn, and none is out of reach.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace scada {

// Where windows may stand: the available area (without task bars and docks) of every screen, the primary first.
QList<QRect> AvailableScreenAreas();

// A stored geometry made safe: its size at least `minimum` and at most the area it stands on, and the window moved
// the least distance that puts it wholly inside that area. The area is the one of `areas` the stored rectangle
// overlaps most, or the first one when it overlaps none (a window off every screen). A minimum larger than the
// area wins; the window then starts at the area's top left corner. Any int values are accepted: the arithmetic
// cannot overflow. With no area at all the position is kept and the size is the minimum one.
QRect BoundedGeometry(QPoint topLeft, QSize size, QSize minimum, const QList<QRect> &areas);

// A rectangle made from four stored numbers. QRect keeps its right and bottom edges, which x + width overflows for
// the numbers a damaged file can hold; each number is first limited to far beyond any screen, so that the
// rectangle is always representable and BoundedGeometry still sees it as too large or out of reach.
QRect StoredRect(int x, int y, int width, int height);

// The least size a window can be drawn at: the minimum size set on it, else what its layout needs; at least 1 x 1.
QSize WindowMinimumSize(const QWidget *window);

// Applies a stored geometry (client area, as QWidget::setGeometry takes it) to a top-level window, bounded by
// the screens' available areas and the window's minimum size as its layout needs it now (keys shown or hidden
// just before count). Returns what was applied.
QRect ApplyStoredGeometry(QWidget *window, QPoint topLeft, QSize size);
inline QRect ApplyStoredGeometry(QWidget *window, const QRect &stored)
{
    return ApplyStoredGeometry(window, stored.topLeft(), stored.size());
}

// Where a window of `size` opens over `workArea`: centred on it, no higher than its top and inside `screen` (a
// window larger than the area starts at the area's top, one larger than the screen at the screen's top left).
QRect OpeningGeometry(QSize size, const QRect &workArea, const QRect &screen);

// Where a window `width` wide goes beside `anchor` (a window it belongs to) within `area`: its left edge. On the
// anchor's left `gap` away, else on its right; where neither fits at that gap, on a side it fits with a narrower
// one; where no side holds it, on the side with more room, wholly inside the area.
int BesideLeft(const QRect &anchor, int width, int gap, const QRect &area);

// Places a window beside `anchor` (the frame of the window it belongs to, global coordinates; its top at the
// anchor's, as far as the screen lets it), at the size its layout gives it when it has none of its own yet, on the
// screen the anchor stands on (BesideLeft). Returns the window's frame as placed.
QRect PlaceBeside(QWidget *window, const QRect &anchor, int gap);

// From now on every window that opens without a place of its own (one that stores its geometry or is placed next
// to another window has one) opens over the main window's working area, `workArea` (its pages, below its toolbar
// and, for a tab widget, below its tab row), instead of where an X server without window manager puts it: the
// screen's top left corner, over the toolbar. A window with a place of its own keeps it, moved down where it would
// stand over the tab row or the toolbar, as it shows and whenever it is moved while shown. A window with a parent window is left to its own placement (Qt centres it
// over that parent). While `workArea` is not shown, its main window's whole area counts.
void OpenWindowsOver(const QWidget *workArea);

// What a key that shows a window does: the window shown (restored when it was minimised), raised above the other
// windows and given the keyboard focus, so that a window already open behind another one comes forward instead
// of staying hidden. A window that never takes the focus (the on-screen keyboard) is only raised.
void BringToFront(QWidget *window);

} // namespace scada
