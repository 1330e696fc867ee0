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
    // A printed page sets its own title and key around the plot.
    bool showTitle = true;
    bool showLegend = true;
    PlotTool tool = PlotTool::None;
    double cursorX = std::numeric_limits<double>::quiet_NaN(); // date-time of the read-out cursor
    int focusedChannel = -1;
    QRectF zoomBand; // rubber band of the zoom tool, in pixels
    // The Y axis whose scale the folded column shows (any axis of its group); -1 or an axis not folded: the
    // first folded group.
    int foldedAxis = -1;
    // The time labels follow those of another painting of the same plot (the screen's, for its printed page):
    // every one of its labels at this step (seconds) when they fit, else every second, third... counted back
    // from its newest, so that the newest time the screen shows is never missing. 0: the labels fit the
    // painting alone.
    double timeStepSec = 0;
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

struct PlotTimeLabel {
    double at = 0; // OLE date
    QString text;
    QRectF rect;
};

// What a painting used, for hit tests and for zoom and pan.
struct PlotFrame {
    PlotLayout layout;
    PlotRange x;
    std::vector<PlotRange> y;
    std::vector<PlotTimeLabel> timeLabels; // as painted; empty with the X axis hidden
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

// The fonts of one painting: the base font (the widget's) at each part's size and style, sizes within a range
// (a printed page keeps them readable however the plot's settings ask).
struct PlotText {
    PlotText(const QFont &base = QFont()) : base(base) {}
    // A page laid out at `dpi` dots per inch: each size in whole dots, as the font engine sets it, and so within
    // the range as it comes out on paper, not only as asked.
    PlotText(const QFont &base, int minPoints, int maxPoints, int dpi)
        : base(base), minPoints(minPoints), maxPoints(maxPoints), dpi(dpi)
    {
    }
    QFont font(const PlotFont &f) const;
    // The base font at a size in points, within the range.
    QFont sized(int points) const;
    QFont base;
    int minPoints = 1;
    int maxPoints = plotlimit::kMaxFontSize;
    int dpi = 0; // 0: sizes in points
};

QFont plotFont(const QFont &base, const PlotFont &f);
// Where everything goes. The Y-axis columns are as wide as their tick labels for `yRanges` need (and their titles);
// beyond kPlotMaxAxisColumns columns or kPlotMaxAxisShare of the width the rest are folded, and the last column
// shows the group of `foldedAxis`.
PlotLayout computeLayout(const QRectF &bounds, const PlotModel &model, const PlotText &text, bool showToolbar,
                         const std::vector<PlotRange> &yRanges, int foldedAxis = -1, bool showTitle = true,
                         bool showLegend = true);
std::vector<QRectF> toolbarButtonRects(const QRectF &toolbar);
QString toolbarCaption(PlotToolButton b);
// The date-time axis's ticks and their labels as painted inside `page`: no two labels touch; a tick whose label
// would has an empty text and rectangle, the newest tick's label excepted. `stepSec`: the labels of another
// painting (PlotViewState::timeStepSec); 0, the ticks that fit this one.
std::vector<PlotTimeLabel> timeAxisLabels(const PlotFrame &f, const PlotXAxis &ax, const PlotText &text,
                                          const QRectF &page, double stepSec = 0);
// The step (seconds) of the labelled ticks, 0 with fewer than two.
double timeLabelStep(const std::vector<PlotTimeLabel> &labels);

// Rectangles of the legend entries, indexed by channel (empty for a channel not in the legend).
std::vector<QRectF> legendEntryRects(const QRectF &legend, const PlotModel &model, const PlotText &text);

// The X range a painting shows: all data while the axis tracks, else its fixed range.
PlotRange plotXRange(const PlotModel &model);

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
                     const PlotText &text);

} // namespace scada
