#pragma once
// Painting a plot model: layout, axes and their ticks, the channels reduced to one vertical run per pixel
// column (minimum to maximum, joined to the next column), markers, annotations, legend, title and toolbar. The
// widget, image export and printing all paint through here; the geometry is in free functions that tests call.
#include "platform/plot/PlotModel.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QRectF>
#include <cmath>
#include <limits>
#include <vector>

class QPainter;

namespace scada {

enum class PlotTool { None, Pan, Zoom, Cursor };
enum class PlotToolButton { Resume, Pan, Zoom, ZoomIn, ZoomOut, Cursor, Copy, Print };
inline constexpr int kPlotToolButtonCount = 8;

// What the widget adds to the model for one painting.
struct PlotViewState {
    bool showToolbar = true;
    PlotTool tool = PlotTool::None;
    double cursorX = std::numeric_limits<double>::quiet_NaN(); // date-time of the read-out cursor
    int focusedChannel = -1;
    QRectF zoomBand; // rubber band of the zoom tool, in pixels
    // The Y axis whose scale the folded column shows (any axis of its group); -1 or an axis not folded: the
    // first folded group.
    int foldedAxis = -1;
};

struct PlotRange {
    double min = 0;
    double max = 1;
    double span() const { return max - min; }
};

// Beside the plot at most this many Y-axis columns stand, together no wider than this share of the width left of
// the legend; the axes beyond them are folded into the last column, which shows one folded scale at a time and
// has a selector above it.
inline constexpr int kPlotMaxAxisColumns = 4;
inline constexpr double kPlotMaxAxisShare = 0.25;

// One column of Y-axis scale left of the data: the axes of one group (one unit), drawn as one scale.
struct PlotAxisColumn {
    std::vector<int> axes; // the visible axes of the group; the first leads (its fonts, its clicks)
    QRectF rect;           // the whole column
    QRectF title;          // the title's strip at the column's left edge, read bottom to top; empty without title
    QRectF labels;         // the tick labels, right-aligned against the ticks at the column's right edge
    QString titleText;     // the title as painted: elided whole to the strip's length
    std::vector<double> ticks;
    QStringList tickLabels;
};

struct PlotLayout {
    QRectF toolbar;
    QRectF title;
    QRectF legend;
    QRectF xAxis;
    QRectF data;
    std::vector<QRectF> yAxes; // per axis, the column it is drawn in; empty for a hidden or folded-away axis
    std::vector<PlotAxisColumn> yColumns; // left to right
    // The groups folded behind the selector (each as its visible axes) and the one the last column shows.
    std::vector<std::vector<int>> folded;
    int foldedShown = -1;
    QRectF axisSelector; // above the last column; empty when nothing is folded
};

// What a painting used, for hit tests and for zoom and pan.
struct PlotFrame {
    PlotLayout layout;
    PlotRange x;
    std::vector<PlotRange> y;
};

// One pixel column of a channel: its first, last, lowest and highest value. A column starts a new run after a
// null or empty point (breakBefore); columns -1 and `columns` gather the points left and right of the view.
struct ColumnEntry {
    int column = 0;
    double first = 0, last = 0, min = 0, max = 0;
    int count = 0;
    bool breakBefore = true;
};

std::vector<ColumnEntry> reduceToColumns(const PointRing &points, double xMin, double xMax, int columns);

// Tick values: "nice" steps (1, 2, 5 times a power of ten) for a value axis; whole seconds, minutes, hours or
// days for the date-time axis, chosen so that at most maxTicks fit.
std::vector<double> valueTicks(double min, double max, int maxTicks);
// minStepSec: no step finer than this, so that labels that show no seconds (or minutes) are never repeated.
std::vector<double> timeTicks(double minOle, double maxOle, int maxTicks, double minStepSec = 1);
// The finest unit a date-time label format shows, in seconds: 1 with seconds, 60 with minutes, 3600 with hours,
// a day otherwise. Quoted text is not a unit.
double TimeLabelResolution(const QString &format);

// The range an axis shows for the data it carries: 5 % beyond each side; a flat line gets ±1.
PlotRange paddedRange(double lo, double hi);

// The lowest and highest value of the points whose X lies within [xMin, xMax], null and empty points left out;
// false when there is none.
bool valueRangeIn(const PointRing &points, double xMin, double xMax, double *lo, double *hi);

// The Y axes that share a scale: the axes of one unit together, an axis without a unit alone; in the order of
// each group's first axis, which leads it.
std::vector<std::vector<int>> yAxisGroups(const PlotModel &model);

// The range each Y axis shows while the X axis shows `x`. An auto-scaled axis follows the visible data of its
// channels; the axes of a group share one range: the data of all of them, or the fixed range of the first axis
// that is not auto-scaled.
std::vector<PlotRange> yAxisRanges(const PlotModel &model, const PlotRange &x);

QFont plotFont(const QFont &base, const PlotFont &f);
// Where everything goes. The Y-axis columns are as wide as their tick labels for `yRanges` need (and their titles);
// beyond kPlotMaxAxisColumns columns or kPlotMaxAxisShare of the width the rest are folded, and the last column
// shows the group of `foldedAxis`.
PlotLayout computeLayout(const QRectF &bounds, const PlotModel &model, const QFont &base, bool showToolbar,
                         const std::vector<PlotRange> &yRanges, int foldedAxis = -1);
std::vector<QRectF> toolbarButtonRects(const QRectF &toolbar);
QString toolbarCaption(PlotToolButton b);
// The date-time axis's ticks and their labels as painted inside `page`: no two labels touch; a tick whose label
// would has an empty text and rectangle.
struct PlotTimeLabel {
    double at = 0;
    QString text;
    QRectF rect;
};
std::vector<PlotTimeLabel> timeAxisLabels(const PlotFrame &f, const PlotXAxis &ax, const QFont &base, const QRectF &page);

// Rectangles of the legend entries, indexed by channel (empty for a channel not in the legend).
std::vector<QRectF> legendEntryRects(const QRectF &legend, const PlotModel &model, const QFont &base);

inline double toPixelX(const PlotFrame &f, double x)
{
    return f.layout.data.left() + (x - f.x.min) / f.x.span() * f.layout.data.width();
}
inline double toPixelY(const QRectF &data, const PlotRange &r, double y)
{
    return data.bottom() - (y - r.min) / r.span() * data.height();
}
inline double fromPixelX(const PlotFrame &f, double px)
{
    return f.x.min + (px - f.layout.data.left()) / f.layout.data.width() * f.x.span();
}

// Paints the plot into bounds and tells what it used.
PlotFrame renderPlot(QPainter &p, const QRectF &bounds, const PlotModel &model, const PlotViewState &view,
                     const QFont &base);

} // namespace scada
