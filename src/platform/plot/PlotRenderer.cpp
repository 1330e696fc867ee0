/*
 * Paints a whole plot into a rectangle and works out the geometry that painting and other callers
 * share. renderPlot settles the time range (plotXRange), then each Y axis's value range
 * (yAxisRanges), then the layout (computeLayout), whose axis columns are as wide as the tick
 * labels those ranges produce; only then are the time labels placed and each visible channel's
 * points reduced to one entry per pixel column. Every draw step reads the same PlotFrame (x range,
 * y ranges, layout, time labels), so the frame must be complete before painting starts. Points
 * live in a PointRing read as two contiguous spans; ascending data without null points takes
 * binary searches and tight min/max loops, and anything else takes the per-point Reducer.
 */
#include "platform/plot/PlotRenderer.h"

#include "platform/Clock.h"
#include "platform/OleDate.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace scada {

namespace {

// One toolbar row; the toolbar is this times toolbarRows high, and each button inside it is 4
// pixels shorter.
constexpr qreal kToolbarHeight = 26; // a row of the toolbar
// Buttons stand 2 pixels apart, with 2 pixels before the first one.
constexpr qreal kToolButtonWidth = 78;
constexpr qreal kTickLength = 4;
constexpr qreal kDataMargin = 8;
constexpr qreal kLegendSample = 22;
// axisColumn asks valueTicks for height / 30 ticks and never fewer than 2: a 300-pixel plot asks
// for 10.
constexpr qreal kMinTickSpacing = 30; // pixels between value ticks
constexpr double kSecondsPerDay = 86400.0;
// paddedRange widens a data range by this share of its span at each end: 10..20 becomes 9.5..20.5.
constexpr double kPadShare = 0.05;
// Limits on what a settings file can ask of the painting (a damaged file must not stall the window).
using plotlimit::kMaxFontSize;
using plotlimit::kMaxLineWidth;
using plotlimit::kMaxMarkerSize;
// The labels' least width is labelsMinLength zeros, kept within 5..40 characters.
constexpr int kMaxLabelChars = 40;
using plotlimit::kMaxMargin;
constexpr qreal kTitleGap = 4;        // between an axis title and its labels
// When columns are folded, computeLayout moves the data area down by this plus 2 to make room for
// the selector.
constexpr qreal kSelectorHeight = 18; // the folded column's selector

// The toolbar's keys keep their width: a plot narrower than one row of them puts them in two rows (or more), so
// that none is cut at the plot's edge.
int toolbarButtonsPerRow(qreal width)
{
    // Each button takes its width plus a 2-pixel gap, after a 2-pixel inset: a 250-pixel plot
    // gives (248) / 80 = 3 buttons a row. The clamp keeps at least one a row, even when one does
    // not fit, and never more than there are buttons.
    return std::clamp(int((width - 2) / (kToolButtonWidth + 2)), 1, kPlotToolButtonCount);
}

int toolbarRows(qreal width)
{
    const int perRow = toolbarButtonsPerRow(width);
    // Rounded-up division, so a part-filled last row still counts as a row.
    return (kPlotToolButtonCount + perRow - 1) / perRow;
}

// Maps an OLE time to a pixel column: -1 is before the view, `columns` is after it. With xMin 0,
// xMax 10 and 10 columns (scale 1), x = 9.5 gives 9, x = 10 floors to 10 but is still within xMax
// and so gives 9, and x = 10.5 gives 10.
int columnOf(double x, double xMin, double xMax, double scale, int columns)
{
    const double c = std::floor((x - xMin) * scale);
    // Written as a negated comparison so that a NaN, for which every comparison is false, lands
    // before the view.
    if (!(c >= 0)) // also catches NaN
        return -1;
    if (c < columns)
        return int(c);
    return x <= xMax ? columns - 1 : columns; // a point right on the edge is in view
}

// Turns points in their stored order into column entries: consecutive normal, finite points in one
// column merge into an entry with first, last, min, max and a count. A point of any other kind or
// a non-finite value starts no entry; it only marks a gap, so the next point opens a new entry
// flagged to break the line, even in the same column. Columns are not sorted, so with X out of
// order one column can show up in several entries.
class Reducer {
public:
    Reducer(double xMin, double xMax, double scale, int columns)
        : xMin_(xMin), xMax_(xMax), scale_(scale), columns_(columns)
    {
    }

    // Can be called once per span of the ring: the open entry and the gap flag carry over, so a
    // run that straddles the two spans still merges.
    void run(const double *xs, const double *ys, const uint8_t *ks, int from, int to)
    {
        for (int i = from; i < to; ++i) {
            const double y = ys[i];
            if (ks[i] != uint8_t(PointKind::Normal) || !std::isfinite(y)) {
                gap_ = true;
                continue;
            }
            const int col = columnOf(xs[i], xMin_, xMax_, scale_, columns_);
            // Only an unbroken run in the same column extends the open entry.
            if (open_ && col == cur_.column && !gap_) {
                cur_.last = y;
                cur_.min = std::min(cur_.min, y);
                cur_.max = std::max(cur_.max, y);
                ++cur_.count;
                continue;
            }
            // Leaving a column closes its entry; the new one breaks the line if a gap came before
            // it, or if it is the very first entry.
            if (open_)
                out_.push_back(cur_);
            cur_ = ColumnEntry{col, y, y, y, y, 1, gap_ || !open_};
            open_ = true;
            gap_ = false;
        }
    }

    // Call once, after the last run: the open entry is flushed, and the output is moved out,
    // leaving the reducer empty.
    std::vector<ColumnEntry> finish()
    {
        if (open_)
            out_.push_back(cur_);
        return std::move(out_);
    }

private:
    double xMin_, xMax_, scale_;
    int columns_;
    // open_: an entry is being built in cur_. gap_: a null or non-finite point has been seen since
    // it was last extended.
    bool open_ = false;
    bool gap_ = false;
    ColumnEntry cur_;
    std::vector<ColumnEntry> out_;
};

bool finite(double v) { return std::isfinite(v); }

// A range the painting can map through: finite ends, a finite span above nothing. Anything else (from a damaged
// settings file, or values at the ends of the double range) shows 0..1 instead.
PlotRange saneRange(PlotRange r)
{
    // Besides finite ends in order, the span must exceed a relative 1e-12 of the larger magnitude:
    // min 1e9 with max 1e9 + 1e-4 has a span of 1e-4, below the 1e-3 this asks for, and so shows
    // 0..1 like an empty or inverted range.
    if (finite(r.min) && finite(r.max) && r.max > r.min && finite(r.max - r.min)
        && (r.max - r.min) > 1e-12 * std::max(std::fabs(r.min), std::fabs(r.max)))
        return r;
    return {0, 1};
}

// Three cases, in days as OLE dates. A tracking axis with data takes the data's own range. A fixed
// axis with a positive span takes min..min+span. Anything else, a tracking axis with no data
// included, shows the span (an hour by default) ending at the clock's now.
PlotRange effectiveXRange(const PlotModel &m)
{
    const PlotXAxis &ax = m.xAxis();
    double lo = 0, hi = 0;
    if (ax.tracking && m.dataXRange(&lo, &hi)) {
        // Under a second of spread the range would be too narrow to map, so it is widened by 30
        // seconds on each side.
        if (hi - lo < 1.0 / kSecondsPerDay) { // one point, or all at one time: a minute around it
            lo -= 30 / kSecondsPerDay;
            hi += 30 / kSecondsPerDay;
        }
        return {lo, hi};
    }
    if (!ax.tracking && ax.span > 0)
        return {ax.min, ax.min + ax.span};
    const double now = toOleDate(Clock::instance().now());
    const double span = ax.span > 0 ? ax.span : 1.0 / 24;
    return {now - span, now};
}

QString timeLabel(double ole, const QString &format)
{
    // Uses the default locale, so month and day names follow the application's locale.
    return QLocale().toString(fromOleDate(ole), format);
}

void drawBackground(QPainter &p, const QRectF &r, const PlotBackground &bg)
{
    if (bg.gradient) {
        // The radius is half the longer side, so the stop colour reaches the middle of each long
        // edge and the corners lie beyond it.
        QRadialGradient g(r.center(), std::max(r.width(), r.height()) / 2);
        g.setColorAt(0, bg.gradientStart);
        g.setColorAt(1, bg.gradientStop);
        p.fillRect(r, g);
    } else {
        p.fillRect(r, bg.color);
    }
}

void drawMarker(QPainter &p, QPointF c, int size, MarkerStyle s)
{
    // `size` is the half-extent: every shape spans 2 × size around the point, and a circle's
    // radius is size.
    const qreal h = size;
    switch (s) {
    case MarkerStyle::Circle: p.drawEllipse(c, h, h); break;
    case MarkerStyle::Square: p.drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h)); break;
    case MarkerStyle::Diamond:
        p.drawPolygon(QPolygonF({{c.x(), c.y() - h}, {c.x() + h, c.y()}, {c.x(), c.y() + h}, {c.x() - h, c.y()}}));
        break;
    case MarkerStyle::Cross:
        p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
        p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
        break;
    case MarkerStyle::Plus:
        p.drawLine(c + QPointF(-h, 0), c + QPointF(h, 0));
        p.drawLine(c + QPointF(0, -h), c + QPointF(0, h));
        break;
    case MarkerStyle::TriangleUp:
        p.drawPolygon(QPolygonF({{c.x(), c.y() - h}, {c.x() + h, c.y() + h}, {c.x() - h, c.y() + h}}));
        break;
    case MarkerStyle::TriangleDown:
        p.drawPolygon(QPolygonF({{c.x(), c.y() + h}, {c.x() + h, c.y() - h}, {c.x() - h, c.y() - h}}));
        break;
    }
}

QString valueLabel(double v, double step)
{
    // Decimals follow the tick step: step 5 gives 0, step 0.2 gives ceil(0.699) = 1, step 0.01
    // gives 2. The -1e-9 keeps an exact power of ten at its own count when log10 lands a hair
    // above the whole number. Never more than 6.
    const int decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    return QLocale().toString(v, 'f', decimals);
}

} // namespace

namespace {

// Ticks at whole multiples of `stepSec` counted back from the newest one within [minOle, maxOle]: as many as fit
// at `maxTicks`, taking every second, third... of them when all do not.
std::vector<double> ticksBackFromNewest(double minOle, double maxOle, double stepSec, int maxTicks)
{
    std::vector<double> out;
    // An empty, inverted or NaN range, or a step that is not positive, gives no ticks.
    if (!(maxOle > minOle) || !(stepSec > 0) || maxTicks < 1)
        return out;
    const double spanSec = (maxOle - minOle) * kSecondsPerDay;
    // The step grows by whole multiples of stepSec until at most maxTicks fit: an hour (3600 s) at
    // stepSec 60 and 10 ticks needs ceil(3600 / 600) = 6, so ticks stand 360 s apart.
    const double step = stepSec * std::max(1.0, std::ceil(spanSec / (stepSec * maxTicks) - 1e-9));
    // The newest tick is the last multiple of stepSec itself (not of the widened step) at or
    // before the range's end; the 1e-6 keeps an end that is exactly on a multiple from flooring
    // one step below.
    const double newest = std::floor(maxOle * kSecondsPerDay / stepSec + 1e-6) * stepSec;
    // Counted rather than accumulated, and capped at maxTicks + 2, so the loop ends even when the
    // tolerance check would let one more through.
    for (int i = 0; i <= maxTicks + 1; ++i) {
        const double t = newest - i * step;
        if (t < minOle * kSecondsPerDay - 1e-6)
            break;
        out.push_back(t / kSecondsPerDay);
    }
    // Built newest first, returned oldest first like timeTicks.
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

// Places the time axis's labels under the data area. A tick spacing of stepSec > 0 counts back
// from the newest tick; otherwise timeTicks picks a round step no finer than the format shows
// (TimeLabelResolution). `page` bounds where a label may stand, which can reach past the data
// area.
std::vector<PlotTimeLabel> timeAxisLabels(const PlotFrame &f, const PlotXAxis &ax, const PlotText &text,
                                          const QRectF &page, double stepSec)
{
    const QRectF &data = f.layout.data;
    const QFontMetricsF fm(text.font(ax.labelsFont));
    // The ticks are as far apart as the wider of the two end labels needs; a label that would still touch the one
    // after it (month names differ in width, an end label moves inward) keeps its tick and loses its text. The
    // newest keeps its text: it tells how far the plot reaches.
    constexpr qreal kGap = 16;
    const qreal labelW = std::max(fm.horizontalAdvance(timeLabel(f.x.min, ax.labelFormat)),
                                  fm.horizontalAdvance(timeLabel(f.x.max, ax.labelFormat))) + kGap;
    // At least two labels, however narrow the plot.
    const int fit = std::max(2, int(data.width() / labelW));
    const std::vector<double> ticks = stepSec > 0 ? ticksBackFromNewest(f.x.min, f.x.max, stepSec, fit)
                                                  : timeTicks(f.x.min, f.x.max, fit, TimeLabelResolution(ax.labelFormat));
    std::vector<PlotTimeLabel> out;
    out.reserve(ticks.size());
    for (double t : ticks) {
        PlotTimeLabel l{t, timeLabel(t, ax.labelFormat), {}};
        const qreal w = fm.horizontalAdvance(l.text), px = toPixelX(f, t);
        // A label at either end stays whole: it moves inward rather than past the plot's edge.
        const qreal left = std::max(page.left(), std::min(px - w / 2, page.right() - w));
        l.rect = QRectF(left, data.bottom() + kTickLength, w, fm.height());
        out.push_back(std::move(l));
    }
    // Walks from the newest label back, so the newest always keeps its text; each earlier one
    // keeps it only if it ends a quarter of the gap (4 pixels) before the next kept label starts.
    // A dropped label keeps its time, so drawXAxis still draws its tick and grid line.
    qreal nextLeft = std::numeric_limits<qreal>::infinity();
    for (auto l = out.rbegin(); l != out.rend(); ++l) {
        if (l->rect.right() > nextLeft - kGap / 4) {
            l->text.clear();
            l->rect = QRectF();
        } else {
            nextLeft = l->rect.left();
        }
    }
    return out;
}

// The spacing in whole seconds between the first two labels, which stay in the list even when
// their text was dropped; 0 when there are fewer than two.
double timeLabelStep(const std::vector<PlotTimeLabel> &labels)
{
    if (labels.size() < 2)
        return 0;
    return std::round((labels[1].at - labels[0].at) * kSecondsPerDay);
}

namespace {

// Every label's time gets a tick below the data and, with the grid on, a dotted line across it;
// only labels that kept their text print it, centred in the rectangle timeAxisLabels gave it.
void drawXAxis(QPainter &p, const PlotFrame &f, const PlotModel &m, const PlotText &text)
{
    const PlotXAxis &ax = m.xAxis();
    if (!ax.visible)
        return;
    const QRectF &data = f.layout.data;
    p.setFont(text.font(ax.labelsFont));
    for (const PlotTimeLabel &l : f.timeLabels) {
        const qreal px = toPixelX(f, l.at);
        if (m.background().gridVisible) {
            p.setPen(QPen(m.background().gridColor, 0, Qt::DotLine));
            p.drawLine(QPointF(px, data.top()), QPointF(px, data.bottom()));
        }
        p.setPen(ax.scaleColor);
        p.drawLine(QPointF(px, data.bottom()), QPointF(px, data.bottom() + kTickLength));
        if (l.text.isEmpty())
            continue;
        p.setPen(ax.labelsFont.color);
        p.drawText(l.rect, Qt::AlignCenter, l.text);
    }
    p.setPen(ax.scaleColor);
    p.drawLine(data.bottomLeft(), data.bottomRight());
    if (ax.titleVisible && !ax.title.isEmpty()) {
        p.setPen(ax.labelsFont.color);
        // The axis title sits at the bottom of the strip under the data; computeLayout made that
        // strip one font height taller for it.
        p.drawText(f.layout.xAxis, Qt::AlignHCenter | Qt::AlignBottom, ax.title);
    }
}

// Draws one Y-axis column through the range of its first axis; the axes in a column come from one
// unit group, and yAxisRanges gives a group one range. Ticks and labels are the ones axisColumn
// computed. The caller passes `grid` for one column only, so that only one scale's lines cross the
// data.
void drawYColumn(QPainter &p, const PlotFrame &f, const PlotModel &m, const PlotAxisColumn &col, const PlotText &text,
                 bool grid)
{
    const QRectF &data = f.layout.data;
    const int lead = col.axes.front();
    const PlotYAxis &a = m.yAxis(lead);
    const PlotRange range = f.y[size_t(lead)];
    // A shared scale belongs to no one channel: it takes the scale's colour rather than its first channel's.
    const bool shared = col.axes.size() > 1;
    const QFont lf = text.font(a.labelsFont);
    const QFontMetricsF fm(lf);
    p.setFont(lf);
    for (size_t i = 0; i < col.ticks.size(); ++i) {
        const qreal py = toPixelY(data, range, col.ticks[i]);
        if (grid) {
            p.setPen(QPen(m.background().gridColor, 0, Qt::DotLine));
            p.drawLine(QPointF(data.left(), py), QPointF(data.right(), py));
        }
        p.setPen(a.scaleColor);
        p.drawLine(QPointF(col.rect.right() - kTickLength, py), QPointF(col.rect.right(), py));
        p.setPen(shared ? a.scaleColor : a.labelsFont.color);
        p.drawText(QRectF(col.labels.left(), py - fm.height() / 2, col.labels.width(), fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, col.tickLabels.value(qsizetype(i)));
    }
    // If any axis in the column is a master input, the column's axis line is drawn three pixels
    // wide.
    bool master = false;
    for (int axis : col.axes)
        master = master || m.yAxis(axis).masterInput;
    p.setPen(QPen(a.scaleColor, master ? 3 : 1));
    p.drawLine(QPointF(col.rect.right(), data.top()), QPointF(col.rect.right(), data.bottom()));
    if (col.title.isEmpty() || col.titleText.isEmpty())
        return;
    p.save();
    p.setFont(text.font(a.titleFont));
    p.setPen(shared ? a.scaleColor : a.titleFont.color);
    // Read from the bottom up: the strip's length becomes the text's width.
    p.translate(col.title.left(), col.title.bottom());
    p.rotate(-90);
    p.drawText(QRectF(0, 0, col.title.height(), col.title.width()), Qt::AlignCenter, col.titleText);
    p.restore();
}

// The selector stands over the last column, which is the one that shows the folded scales; it
// reads "shown/total", counting from 1, and takes its colour from that column's first axis.
void drawAxisSelector(QPainter &p, const PlotLayout &l, const PlotModel &m, const PlotText &text)
{
    if (l.axisSelector.isEmpty() || l.yColumns.empty())
        return;
    const QRectF r = l.axisSelector;
    const QColor ink = m.yAxis(l.yColumns.back().axes.front()).scaleColor;
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    // A triangle at each end: the left one steps back, the right one on.
    const qreal h = r.height() / 2 - 4, cy = r.center().y();
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({{r.left() + 3, cy}, {r.left() + 3 + h, cy - h}, {r.left() + 3 + h, cy + h}}));
    p.drawPolygon(QPolygonF({{r.right() - 3, cy}, {r.right() - 3 - h, cy - h}, {r.right() - 3 - h, cy + h}}));
    p.setBrush(Qt::NoBrush);
    p.setFont(text.sized(7));
    p.drawText(r, Qt::AlignCenter,
               QStringLiteral("%1/%2").arg(l.foldedShown + 1).arg(qsizetype(l.folded.size())));
}

// Column runs straight into the pixels when the painter draws onto a 32-bit image without a transform: one
// store per pixel, against a span call per pixel through the painter. False when that does not apply.
bool fillRunsDirect(QPainter &p, const std::vector<QRectF> &runs, const QColor &color, const QRectF &clip)
{
    // Opaque colours only, since a direct store replaces a pixel rather than blending with it. The
    // transform must be the identity and the pixel ratio 1, so that run coordinates are the
    // image's own pixels. Any other device or format returns false and the caller paints through
    // QPainter.
    QPaintDevice *dev = p.device();
    if (!dev || dev->devType() != QInternal::Image || !p.transform().isIdentity() || color.alpha() != 255)
        return false;
    QImage *img = static_cast<QImage *>(dev);
    const QImage::Format fmt = img->format();
    if (fmt != QImage::Format_RGB32 && fmt != QImage::Format_ARGB32
        && fmt != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (img->devicePixelRatio() != 1.0)
        return false;
    // Runs are clipped to `clip` here (the caller passes the data rectangle), not to the painter's
    // own clip.
    const QRect area = clip.toAlignedRect().intersected(img->rect());
    const QRgb value = color.rgba();
    uchar *bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    for (const QRectF &r : runs) {
        if (!finite(r.left()) || !finite(r.top()) || !finite(r.bottom()))
            continue;
        // A run is one pixel wide: only its left edge picks the pixel column.
        const int x = int(std::floor(r.left()));
        if (x < area.left() || x > area.right())
            continue;
        const int top = std::max(area.top(), int(std::floor(r.top())));
        // The run's bottom edge is exclusive: top 10 and height 5 give bottom 15 and rows 10..14.
        const int bottom = std::min(area.bottom(), int(std::floor(r.bottom())) - 1);
        for (int y = top; y <= bottom; ++y)
            reinterpret_cast<QRgb *>(bits + y * stride)[x] = value;
    }
    // True once the direct path applies, even if every run fell outside the area.
    return true;
}

// Draws one channel from its column entries. The focused channel's line is one pixel thicker,
// within kMaxLineWidth. Each entry becomes a vertical stroke from its min to its max, joined from
// the previous entry's last value to its own first value unless it breaks the line. Markers are
// drawn afterwards, sparsely.
void drawChannel(QPainter &p, const PlotFrame &f, const PlotChannel &ch, const std::vector<ColumnEntry> &entries,
                 bool focused)
{
    // A channel on an axis with no range is not drawn.
    if (entries.empty() || ch.yAxis() >= int(f.y.size()))
        return;
    const QRectF &data = f.layout.data;
    const PlotRange range = f.y[size_t(ch.yAxis())];
    const double scale = data.height() / range.span();
    // Value to pixel row; rows grow downwards, so range.min sits at the bottom.
    auto py = [&](double v) { return data.bottom() - (v - range.min) * scale; };
    const int width = std::min(focused ? ch.lineWidth() + 1 : ch.lineWidth(), kMaxLineWidth);
    // A thin solid trace draws its column runs as one-pixel-wide rectangles: the raster engine fills those row
    // by row far faster than it strokes vertical lines, and dense trends are mostly such runs.
    const bool runsAsRects = width <= 1 && ch.lineStyle() == Qt::SolidLine;
    std::vector<QLineF> lines;
    std::vector<QRectF> runs;
    lines.reserve(entries.size() * 2);
    const ColumnEntry *prev = nullptr;
    for (const ColumnEntry &e : entries) {
        const qreal px = data.left() + e.column + 0.5;
        // breakBefore marks an entry that follows a gap or opens the data, so no line comes into
        // it.
        const bool joined = prev && !e.breakBefore;
        if (runsAsRects) {
            // Next to the previous column the joining step is part of this column's run.
            double lo = e.min, hi = e.max;
            // In the next column over, the step from the previous last value joins this column's
            // extent: previous last 12, this column 15..18 makes one run 12..18 and no separate
            // line.
            if (joined && prev->column == e.column - 1) {
                lo = std::min(lo, prev->last);
                hi = std::max(hi, prev->last);
            } else if (joined) {
                lines.emplace_back(data.left() + prev->column + 0.5, py(prev->last), px, py(e.first));
            }
            // The larger value maps to the smaller row. py(hi) = 10.3 and py(lo) = 14.7 give top
            // 10 and bottom 14; the run's height of 5 covers both end rows.
            const qreal top = std::floor(py(hi)), bottom = std::floor(py(lo));
            runs.emplace_back(px - 0.5, top, 1, bottom - top + 1);
        } else {
            if (joined)
                lines.emplace_back(data.left() + prev->column + 0.5, py(prev->last), px, py(e.first));
            // An entry after a break draws its stroke even when min equals max: that zero-length
            // line is all that shows of a lone point between gaps.
            if (e.max != e.min || e.breakBefore)
                lines.emplace_back(px, py(e.min), px, py(e.max));
        }
        prev = &e;
    }
    // Extreme values against a narrow range may map beyond what a coordinate can hold.
    std::erase_if(lines, [](const QLineF &l) {
        return !finite(l.x1()) || !finite(l.y1()) || !finite(l.x2()) || !finite(l.y2());
    });
    std::erase_if(runs, [](const QRectF &r) { return !finite(r.top()) || !finite(r.height()); });
    // Width 0 is Qt's cosmetic pen: one device pixel, whatever the transform.
    p.setPen(QPen(ch.color(), width <= 1 ? 0 : width, ch.lineStyle(), Qt::SquareCap));
    p.drawLines(lines.data(), int(lines.size()));
    // Runs go straight into the image pixels when fillRunsDirect can do that, else as filled
    // rectangles with no outline.
    if (!runs.empty() && !fillRunsDirect(p, runs, ch.color(), data)) {
        p.setPen(Qt::NoPen);
        p.setBrush(ch.color());
        p.drawRects(runs.data(), int(runs.size()));
        p.setBrush(Qt::NoBrush);
    }
    if (!ch.markersVisible())
        return;
    p.setPen(QPen(ch.color(), 1));
    p.setBrush(Qt::NoBrush);
    // Where the columns are denser than the symbols, symbols one diameter apart already make a solid band;
    // drawing one per column would only repaint the same pixels.
    const int size = std::min(ch.markerSize(), kMaxMarkerSize);
    // Markers stand at least twice their half-size (one diameter) apart in columns: size 3 draws
    // on columns 0, 6, 12... of those that have entries.
    const int spacing = 2 * size;
    // Halved so that the first subtraction cannot overflow, and it always passes the spacing test.
    int lastColumn = std::numeric_limits<int>::min() / 2;
    for (const ColumnEntry &e : entries) {
        // Entries for points before or after the view (column -1 or `columns`) carry no markers.
        if (e.column < 0 || e.column >= int(data.width()) || e.column - lastColumn < spacing)
            continue;
        if (!finite(py(e.min)) || !finite(py(e.max)))
            continue;
        lastColumn = e.column;
        const qreal px = data.left() + e.column + 0.5;
        drawMarker(p, QPointF(px, py(e.min)), size, ch.markerStyle());
        if (e.max != e.min)
            drawMarker(p, QPointF(px, py(e.max)), size, ch.markerStyle());
    }
}

// Each visible annotation is placed through the range of its own Y axis; one whose axis has no
// range, or whose start or end maps to a non-finite pixel, is skipped. The end point is checked
// for every kind, although only a line draws it. A marker is a 3-pixel circle with its text 6 to
// the right and 4 up; a text has its baseline at the point.
void drawAnnotations(QPainter &p, const PlotFrame &f, const PlotModel &m, const PlotText &text)
{
    const QRectF &data = f.layout.data;
    for (int i = 0; i < m.annotationCount(); ++i) {
        const PlotAnnotation &a = m.annotation(i);
        if (!a.visible || a.yAxis < 0 || a.yAxis >= int(f.y.size()))
            continue;
        const PlotRange r = f.y[size_t(a.yAxis)];
        const QPointF at(toPixelX(f, a.x), toPixelY(data, r, a.y));
        const QPointF end(toPixelX(f, a.x2), toPixelY(data, r, a.y2));
        if (!finite(at.x()) || !finite(at.y()) || !finite(end.x()) || !finite(end.y()))
            continue;
        p.setFont(text.sized(a.fontSize));
        p.setPen(a.color);
        p.setBrush(a.color);
        switch (a.kind) {
        case PlotAnnotation::Kind::Line:
            p.drawLine(at, end);
            break;
        case PlotAnnotation::Kind::Marker:
            p.drawEllipse(at, 3, 3);
            p.drawText(at + QPointF(6, -4), a.text);
            break;
        case PlotAnnotation::Kind::Text:
            p.drawText(at, a.text);
            break;
        }
        p.setBrush(Qt::NoBrush);
    }
}

// Uses the rectangles legendEntryRects gives, one per channel, and skips the empty ones (not in
// the legend, or past its bottom). A hidden channel keeps its entry with a dotted sample and grey
// text; the focused channel's name is bold.
void drawLegend(QPainter &p, const PlotLayout &l, const PlotModel &m, const PlotText &text, int focused)
{
    if (l.legend.isEmpty())
        return;
    const PlotLegend &lg = m.legend();
    p.fillRect(l.legend, lg.backgroundColor);
    p.setPen(Qt::gray);
    p.drawRect(l.legend.adjusted(0.5, 0.5, -0.5, -0.5));
    const QFont f = text.font(lg.font);
    p.setFont(f);
    const auto rects = legendEntryRects(l.legend, m, text);
    for (int i = 0; i < m.channelCount(); ++i) {
        const QRectF r = rects[size_t(i)];
        if (r.isEmpty())
            continue;
        const PlotChannel &ch = m.channel(i);
        const qreal cy = r.center().y();
        p.setPen(QPen(ch.color(), std::max(2, ch.lineWidth()), ch.visible() ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(QPointF(r.left() + 3, cy), QPointF(r.left() + kLegendSample - 3, cy));
        QFont ef = f;
        ef.setBold(i == focused);
        p.setFont(ef);
        p.setPen(ch.visible() ? lg.font.color : QColor(Qt::gray));
        p.drawText(r.adjusted(kLegendSample + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ch.title());
    }
}

// The button for the current tool is shaded as pressed; only Pan, Zoom and Cursor have a tool, so
// the other buttons never show pressed.
void drawToolbar(QPainter &p, const PlotLayout &l, PlotTool tool, const PlotText &text)
{
    if (l.toolbar.isEmpty())
        return;
    p.fillRect(l.toolbar, QColor(0xF0, 0xF0, 0xF0));
    p.setFont(text.base);
    const auto rects = toolbarButtonRects(l.toolbar);
    for (int i = 0; i < kPlotToolButtonCount; ++i) {
        const auto b = PlotToolButton(i);
        // toolbarButtonRects lays out every button, so index i here is the same button there.
        const bool down = (b == PlotToolButton::Pan && tool == PlotTool::Pan)
                          || (b == PlotToolButton::Zoom && tool == PlotTool::Zoom)
                          || (b == PlotToolButton::Cursor && tool == PlotTool::Cursor);
        p.setPen(Qt::gray);
        p.setBrush(down ? QColor(0xC8, 0xDC, 0xF0) : QColor(0xFA, 0xFA, 0xFA));
        p.drawRect(rects[size_t(i)].adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(Qt::black);
        p.drawText(rects[size_t(i)], Qt::AlignCenter, toolbarCaption(b));
    }
    p.setBrush(Qt::NoBrush);
}

// Only with the Cursor tool, a finite cursor time and the cursor inside the data area. The box
// lists the time, then each visible channel with a point near it (nearestIndex < 0 leaves the
// channel out), each line in its channel's colour; a point that is not Normal shows "-".
void drawCursor(QPainter &p, const PlotFrame &f, const PlotModel &m, const PlotViewState &view, const PlotText &text)
{
    if (view.tool != PlotTool::Cursor || !std::isfinite(view.cursorX))
        return;
    const QRectF &data = f.layout.data;
    const qreal px = toPixelX(f, view.cursorX);
    if (px < data.left() || px > data.right())
        return;
    p.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
    p.drawLine(QPointF(px, data.top()), QPointF(px, data.bottom()));
    QStringList lines{QLocale().toString(fromOleDate(view.cursorX), QStringLiteral("dd.MM.yyyy hh:mm:ss"))};
    QList<QColor> colors{Qt::white};
    for (int i = 0; i < m.channelCount(); ++i) {
        const PlotChannel &ch = m.channel(i);
        const int k = ch.visible() ? ch.nearestIndex(view.cursorX) : -1;
        if (k < 0)
            continue;
        lines << ch.title() + QStringLiteral(": ")
                     + (ch.kind(k) == PointKind::Normal ? QLocale().toString(ch.y(k), 'g', 6) : QStringLiteral("-"));
        colors << ch.color();
    }
    p.setFont(text.base);
    const QFontMetricsF fm(text.base);
    qreal w = 0;
    for (const QString &s : lines)
        w = std::max(w, fm.horizontalAdvance(s));
    QRectF box(px + 6, data.top() + 6, w + 8, lines.size() * fm.height() + 6);
    // A box that would pass the data's right edge flips to the left of the cursor line.
    if (box.right() > data.right())
        box.moveRight(px - 6);
    p.fillRect(box, QColor(0, 0, 0, 200));
    for (int i = 0; i < lines.size(); ++i) {
        p.setPen(colors[i]);
        p.drawText(QPointF(box.left() + 4, box.top() + 3 + fm.ascent() + i * fm.height()), lines[i]);
    }
}

// Lowest index in [from, to) whose X is not below x (points ascending).
int lowerBound(const PointRing &pts, int from, int to, double x)
{
    // Indices are the ring's logical order, so the search does not care where the ring wraps.
    while (from < to) {
        const int mid = from + (to - from) / 2;
        if (pts.x(mid) < x)
            from = mid + 1;
        else
            to = mid;
    }
    return from;
}

// As lowerBound, for an answer expected near `from`: steps of 1, 2, 4... then a binary search in the last
// step, which stays in the cache lines just read instead of jumping across the whole ring.
int gallop(const PointRing &pts, int from, int to, double x)
{
    // Gallops from `from`: with the answer at 105 and from at 100, hi visits 100, 101, 103 and
    // 107, and the binary search then runs only over 104..107.
    int step = 1, lo = from, hi = from;
    while (hi < to && pts.x(hi) < x) {
        lo = hi + 1;
        hi = std::min(to, hi + step);
        step *= 2;
    }
    return lowerBound(pts, lo, std::min(hi, to), x);
}

// Widens lo and hi in place, so calls can carry one min and max over several runs; with n = 0 both
// stay as they were.
void minMaxRun(const double *y, int n, double &lo, double &hi)
{
    // Four lanes: the loop runs at the speed of the loads rather than of one comparison chain.
    double l0 = lo, l1 = lo, l2 = lo, l3 = lo, h0 = hi, h1 = hi, h2 = hi, h3 = hi;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        l0 = std::min(l0, y[i]);
        h0 = std::max(h0, y[i]);
        l1 = std::min(l1, y[i + 1]);
        h1 = std::max(h1, y[i + 1]);
        l2 = std::min(l2, y[i + 2]);
        h2 = std::max(h2, y[i + 2]);
        l3 = std::min(l3, y[i + 3]);
        h3 = std::max(h3, y[i + 3]);
    }
    // The leftover one to three values go to the first lane.
    for (; i < n; ++i) {
        l0 = std::min(l0, y[i]);
        h0 = std::max(h0, y[i]);
    }
    lo = std::min(std::min(l0, l1), std::min(l2, l3));
    hi = std::max(std::max(h0, h1), std::max(h2, h3));
}

// Points [from, to) as one column entry.
ColumnEntry entryOf(const PointRing &pts, int column, int from, int to, bool breakBefore)
{
    // first, last, min and max all start from the run's ends; the ring's logical indices are split
    // over its two spans. With a first span of 100 points, from 95 and to 110 read 95..99 of the
    // first span and 0..9 of the second. Needs from < to.
    ColumnEntry e{column, pts.y(from), pts.y(to - 1), pts.y(from), pts.y(from), to - from, breakBefore};
    const PointRing::Span a = pts.firstSpan();
    const PointRing::Span b = pts.secondSpan();
    if (from < a.size)
        minMaxRun(a.y + from, std::min(to, a.size) - from, e.min, e.max);
    if (to > a.size) {
        const int s = std::max(0, from - a.size);
        minMaxRun(b.y + s, to - a.size - s, e.min, e.max);
    }
    return e;
}

// The usual trend: ascending X and no null points. Each column is found by a binary search and reduced by a
// tight loop over its Y values, instead of a column computed for every point.
std::vector<ColumnEntry> reduceAscending(const PointRing &pts, double xMin, double xMax, int columns, int from,
                                         int to)
{
    // Columns here are cut at fixed edges xMin + (c + 1) × width rather than through columnOf.
    // Points before xMin make one entry in column -1 and points after the last edge one in column
    // `columns`, so lines into and out of the view still draw. Empty columns are skipped, and only
    // the first entry breaks the line.
    std::vector<ColumnEntry> out;
    out.reserve(size_t(std::min(to - from, columns + 2)));
    const double width = (xMax - xMin) / columns;
    int i = from;
    const int left = lowerBound(pts, i, to, xMin);
    if (left > i) {
        out.push_back(entryOf(pts, -1, i, left, true));
        i = left;
    }
    for (int c = 0; c < columns && i < to; ++c) {
        // The last column also holds a point right on the edge.
        const double edge = c == columns - 1 ? std::nextafter(xMax, HUGE_VAL) : xMin + (c + 1) * width;
        if (pts.x(i) >= edge)
            continue;
        const int e = gallop(pts, i, to, edge);
        out.push_back(entryOf(pts, c, i, e, out.empty()));
        i = e;
    }
    if (i < to)
        out.push_back(entryOf(pts, columns, i, to, out.empty()));
    return out;
}

} // namespace

// Reduces a channel's points to entries for `columns` pixel columns across [xMin, xMax]. An empty
// ring, no columns or an empty or NaN range give nothing. Ascending points with no null ones take
// reduceAscending; otherwise the Reducer runs over the points, limited to the range only when X
// ascends.
std::vector<ColumnEntry> reduceToColumns(const PointRing &pts, double xMin, double xMax, int columns)
{
    if (pts.empty() || columns <= 0 || !(xMax > xMin))
        return {};
    const double scale = columns / (xMax - xMin);
    int from = 0, to = pts.size();
    if (pts.xAscending()) {
        // One point beyond each edge keeps the lines that cross into the view.
        from = std::max(0, lowerBound(pts, 0, pts.size(), xMin) - 1);
        // lowerBound on the next double above xMax finds the first point after xMax; one more
        // keeps it, and the line out to it.
        to = std::min(pts.size(), lowerBound(pts, 0, pts.size(), std::nextafter(xMax, HUGE_VAL)) + 1);
    }
    if (pts.xAscending() && pts.specialCount() == 0)
        return reduceAscending(pts, xMin, xMax, columns, from, to);
    Reducer r(xMin, xMax, scale, columns);
    const PointRing::Span a = pts.firstSpan();
    const PointRing::Span b = pts.secondSpan();
    if (from < a.size)
        r.run(a.x, a.y, a.kind, from, std::min(to, a.size));
    if (to > a.size)
        r.run(b.x, b.y, b.kind, std::max(0, from - a.size), to - a.size);
    return r.finish();
}

// Min and max of the normal values whose X lies in [xMin, xMax], both ends included; false when
// there are none, since then l stays above h. xMin equal to xMax is allowed and takes points at
// exactly that time.
bool valueRangeIn(const PointRing &pts, double xMin, double xMax, double *lo, double *hi)
{
    if (pts.empty() || !(xMax >= xMin))
        return false;
    double l = HUGE_VAL, h = -HUGE_VAL;
    const PointRing::Span spans[] = {pts.firstSpan(), pts.secondSpan()};
    if (pts.xAscending()) {
        // The points in view as one index range, walked span by span.
        const int from = lowerBound(pts, 0, pts.size(), xMin);
        const int to = lowerBound(pts, from, pts.size(), std::nextafter(xMax, HUGE_VAL));
        int offset = 0;
        for (const PointRing::Span &s : spans) {
            // The view's logical index range cut to this span: with a first span of 100 and points
            // 95..110 in view, it reads 95..99 here and 0..10 in the second span.
            const int a = std::clamp(from - offset, 0, s.size), b = std::clamp(to - offset, 0, s.size);
            offset += s.size;
            if (a >= b)
                continue;
            if (pts.specialCount() == 0) {
                minMaxRun(s.y + a, b - a, l, h);
                continue;
            }
            for (int i = a; i < b; ++i)
                if (s.kind[i] == uint8_t(PointKind::Normal)) {
                    l = std::min(l, s.y[i]);
                    h = std::max(h, s.y[i]);
                }
        }
    } else {
        // Without ascending X every point is tested against the range.
        for (const PointRing::Span &s : spans)
            for (int i = 0; i < s.size; ++i)
                if (s.kind[i] == uint8_t(PointKind::Normal) && s.x[i] >= xMin && s.x[i] <= xMax) {
                    l = std::min(l, s.y[i]);
                    h = std::max(h, s.y[i]);
                }
    }
    if (!(l <= h))
        return false;
    *lo = l;
    *hi = h;
    return true;
}

// Groups Y axes that share a non-empty unit, in the order the units first appear; an axis without
// a unit is always a group of its own. Units A, "", A, B give {0, 2}, {1}, {3}.
std::vector<std::vector<int>> yAxisGroups(const PlotModel &m)
{
    std::vector<std::vector<int>> groups;
    for (int a = 0; a < m.yAxisCount(); ++a) {
        const QString &unit = m.yAxis(a).unit;
        auto g = unit.isEmpty() ? groups.end() : std::find_if(groups.begin(), groups.end(), [&](const std::vector<int> &g) {
            return m.yAxis(g.front()).unit == unit;
        });
        if (g == groups.end())
            groups.push_back({a});
        else
            g->push_back(a);
    }
    return groups;
}

// Each visible channel's values within the time range widen its axis's min and max, then each unit
// group gets one range. If any axis in the group is not auto-scaled, the first such axis's min and
// span rule the whole group; otherwise the group's data range, padded. Auto axes with no data fall
// back to the first axis's min and span, a span of 0 or less counting as 1.
std::vector<PlotRange> yAxisRanges(const PlotModel &m, const PlotRange &x)
{
    const size_t n = size_t(m.yAxisCount());
    std::vector<double> lo(n, HUGE_VAL), hi(n, -HUGE_VAL);
    for (int i = 0; i < m.channelCount(); ++i) {
        const PlotChannel &ch = m.channel(i);
        double l = 0, h = 0;
        if (!ch.visible() || ch.yAxis() >= int(n) || !valueRangeIn(ch.points(), x.min, x.max, &l, &h))
            continue;
        lo[size_t(ch.yAxis())] = std::min(lo[size_t(ch.yAxis())], l);
        hi[size_t(ch.yAxis())] = std::max(hi[size_t(ch.yAxis())], h);
    }
    std::vector<PlotRange> out(n);
    for (const std::vector<int> &group : yAxisGroups(m)) {
        const auto fixed = std::find_if(group.begin(), group.end(), [&](int a) { return !m.yAxis(a).autoScale; });
        double l = HUGE_VAL, h = -HUGE_VAL;
        for (int a : group) {
            l = std::min(l, lo[size_t(a)]);
            h = std::max(h, hi[size_t(a)]);
        }
        PlotRange r;
        // Axes 0 and 1 auto with data 10..20 and 15..30 both get 10..30, padded to 9..31.
        if (fixed == group.end() && l <= h) {
            r = saneRange(paddedRange(l, h));
        } else {
            const PlotYAxis &ax = m.yAxis(fixed == group.end() ? group.front() : *fixed);
            r = saneRange({ax.min, ax.min + (ax.span > 0 ? ax.span : 1)});
        }
        for (int a : group)
            out[size_t(a)] = r;
    }
    return out;
}

// A round step (1, 2 or 5 times a power of ten) no smaller than span / maxTicks, and ticks at its
// multiples inside the range. 0..97 with 10 ticks: raw 9.7, magnitude 1, step 10, ticks 0, 10 ...
// 90.
std::vector<double> valueTicks(double min, double max, int maxTicks)
{
    std::vector<double> out;
    if (!(max > min) || maxTicks < 1 || !std::isfinite(min) || !std::isfinite(max))
        return out;
    const double raw = (max - min) / maxTicks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw) {
            step = m * mag;
            break;
        }
    // The first multiple of the step at or above min; the 1e-9 keeps a min already on a multiple
    // from rounding up to the next.
    const double first = std::ceil(min / step - 1e-9) * step;
    // Counted, not accumulated: far from zero a small step may not change the sum at all.
    for (int i = 0; i <= maxTicks + 1; ++i) {
        const double v = first + i * step;
        if (v > max + step * 1e-9)
            break;
        // A tick a hair off zero from rounding is set to exactly 0, so that it labels as 0.
        out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
    return out;
}

// The finest unit a date-time format shows, in seconds: s or z give 1, m gives 60, h or H give
// 3600, and anything else a day. Text between single quotes is skipped; a quote toggles the quoted
// state. "dd.MM hh:mm" gives 60, since M is not m.
double TimeLabelResolution(const QString &format)
{
    double finest = kSecondsPerDay;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('s') || c == QLatin1Char('z'))
            finest = std::min(finest, 1.0);
        else if (c == QLatin1Char('m'))
            finest = std::min(finest, 60.0);
        else if (c == QLatin1Char('h') || c == QLatin1Char('H'))
            finest = std::min(finest, 3600.0);
    }
    return finest;
}

// The first step in the table that is no finer than minStepSec and fits at most maxTicks ticks in
// the span; if none does, the longest step. An hour with 8 ticks and 60 seconds as the finest: 60
// gives 60 ticks, 120 gives 30 and 300 gives 12, so 600 (6 ticks) is chosen.
std::vector<double> timeTicks(double minOle, double maxOle, int maxTicks, double minStepSec)
{
    static const double steps[] = {1,     2,     5,     10,    15,     30,     60,     120,    300,
                                   600,   900,   1800,  3600,  7200,   10800,  21600,  43200,  86400,
                                   172800, 432000, 864000, 2592000, 7776000, 31536000};
    std::vector<double> out;
    if (!(maxOle > minOle) || maxTicks < 1)
        return out;
    const double spanSec = (maxOle - minOle) * kSecondsPerDay;
    double step = steps[std::size(steps) - 1];
    for (double s : steps)
        if (s >= minStepSec && spanSec / s <= maxTicks) {
            step = s;
            break;
        }
    // Whole multiples of the step from midnight of day 0, which lands on round local times.
    const double first = std::ceil(minOle * kSecondsPerDay / step - 1e-6) * step;
    // A span beyond the longest step gives at most maxTicks + 1 ticks all the same.
    for (int i = 0; i <= maxTicks + 1; ++i) {
        const double t = first + i * step;
        if (t > maxOle * kSecondsPerDay + 1e-6)
            break;
        out.push_back(t / kSecondsPerDay);
    }
    return out;
}

// The data range with 5% room at each end. Ends beyond ±1e300 are clamped so that the span stays
// finite. Equal ends (or lo above hi) give lo ± 1: 5..5 becomes 4..6.
PlotRange paddedRange(double lo, double hi)
{
    constexpr double kLimit = 1e300; // keeps the span finite
    lo = std::clamp(lo, -kLimit, kLimit);
    hi = std::clamp(hi, -kLimit, kLimit);
    if (!(hi > lo))
        return {lo - 1, lo + 1};
    const double pad = (hi - lo) * kPadShare;
    return {lo - pad, hi + pad};
}

QFont PlotText::sized(int points) const
{
    QFont out = base;
    const int lo = std::max(1, minPoints), hi = std::max(lo, std::min(kMaxFontSize, maxPoints));
    points = std::clamp(points, lo, hi);
    if (dpi <= 0) {
        out.setPointSize(points);
        return out;
    }
    const double dots = dpi / 72.0;
    const int least = int(std::ceil(lo * dots - 1e-9)), most = std::max(least, int(std::floor(hi * dots + 1e-9)));
    out.setPixelSize(std::clamp(int(std::lround(points * dots)), least, most));
    return out;
}

QFont PlotText::font(const PlotFont &f) const
{
    // The colour in PlotFont is not part of a QFont; callers set it as the pen.
    QFont out = sized(f.size);
    out.setBold(f.bold);
    out.setItalic(f.italic);
    return out;
}

QFont plotFont(const QFont &base, const PlotFont &f) { return PlotText(base).font(f); }

namespace {

// The unit of the column's scale, then its axes' titles: "°C: Т1, Т2", for one axis as for a group.
QString columnTitle(const PlotModel &m, const std::vector<int> &axes)
{
    const PlotYAxis &lead = m.yAxis(axes.front());
    QStringList names;
    bool shown = false;
    for (int axis : axes) {
        shown = shown || m.yAxis(axis).titleVisible;
        if (!m.yAxis(axis).title.isEmpty())
            names << m.yAxis(axis).title;
    }
    // Nothing at all unless some axis in the column shows its title.
    if (!shown)
        return {};
    if (lead.unit.isEmpty() || names.isEmpty())
        return lead.unit.isEmpty() ? names.join(QStringLiteral(", ")) : lead.unit;
    return lead.unit + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

// A column for the visible axes of one group, before it is placed: its width, ticks and labels (for a plot
// `height` pixels high) and its title. Its rectangles start at x = 0 and have no height yet.
PlotAxisColumn axisColumn(const PlotModel &m, std::vector<int> axes, const std::vector<PlotRange> &ranges,
                          qreal height, const PlotText &text)
{
    PlotAxisColumn c;
    c.axes = std::move(axes);
    const int lead = c.axes.front();
    const PlotYAxis &a = m.yAxis(lead);
    const PlotRange r = size_t(lead) < ranges.size() ? ranges[size_t(lead)] : PlotRange{};
    c.ticks = valueTicks(r.min, r.max, std::max(2, int(height / kMinTickSpacing)));
    // One tick (or none) gives no spacing to count decimals from, so the range's span stands in.
    const double step = c.ticks.size() > 1 ? c.ticks[1] - c.ticks[0] : r.span();
    // As wide as its widest label: a label never reaches into the title or past the column.
    const QFontMetricsF lm(text.font(a.labelsFont));
    qreal labelsWidth =
        lm.horizontalAdvance(QString(std::clamp(a.labelsMinLength, 5, kMaxLabelChars), QLatin1Char('0')));
    for (double t : c.ticks) {
        c.tickLabels << valueLabel(t, step);
        labelsWidth = std::max(labelsWidth, lm.horizontalAdvance(c.tickLabels.back()));
    }
    qreal left = 0;
    c.titleText = columnTitle(m, c.axes);
    if (!c.titleText.isEmpty()) {
        const qreal margin = std::clamp(a.titleMargin, 0, kMaxMargin);
        c.title = QRectF(margin, 0, QFontMetricsF(text.font(a.titleFont)).height(), 0);
        left = c.title.right();
    }
    c.labels = QRectF(left + kTitleGap, 0, labelsWidth, 0);
    c.rect = QRectF(0, 0, c.labels.right() + std::clamp(a.labelsMargin, 0, kMaxMargin) + kTickLength, 0);
    return c;
}

// The column made wider on its left (the labels stay against the ticks).
void widenColumn(PlotAxisColumn &c, qreal width)
{
    // The rectangle grows at its right edge, and the labels' right edge moves by the same amount,
    // so right-aligned labels stay against the ticks at the column's right edge while the title
    // stays where it is.
    const qreal extra = width - c.rect.width();
    if (extra <= 0)
        return;
    c.rect.setWidth(width);
    c.labels.setRight(c.labels.right() + extra);
}

// How many columns keep a place of their own; the rest share the last place. All when they fit.
size_t columnsKept(const std::vector<PlotAxisColumn> &cols, qreal room)
{
    qreal total = 0;
    for (const PlotAxisColumn &c : cols)
        total += c.rect.width();
    if (int(cols.size()) <= kPlotMaxAxisColumns && total <= room)
        return cols.size();
    size_t keep = std::min<size_t>(cols.size(), size_t(kPlotMaxAxisColumns)) - 1;
    for (; keep > 0; --keep) {
        // The kept columns side by side, then the shared one as wide as the widest it may show.
        qreal used = 0, shared = 0;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i < keep)
                used += cols[i].rect.width();
            else
                shared = std::max(shared, cols[i].rect.width());
        }
        if (used + shared <= room)
            break;
    }
    return keep;
}

// Moves the column to `left` and gives it the data area's top and height. A column without a title
// has a null title rectangle and leaves it alone. The title is cut to the strip's height, its
// length once turned upright.
void placeColumn(PlotAxisColumn &c, qreal left, const QRectF &data, const QFont &titleFont)
{
    for (QRectF *r : {&c.rect, &c.title, &c.labels}) {
        if (r == &c.title && r->isNull())
            continue;
        r->translate(left, 0);
        r->setTop(data.top());
        r->setHeight(data.height());
    }
    if (!c.title.isNull())
        c.titleText = QFontMetricsF(titleFont).elidedText(c.titleText, Qt::ElideRight, c.title.height());
}

} // namespace

// Carves `bounds` in order: the toolbar along the top, then the title, then the legend on the
// right (at most a third of the remaining width), the X axis along the bottom and the Y-axis
// columns on the left, leaving the data area 8 pixels in from what is left. Columns that do not
// fit fold into one place that shows one of them, chosen by foldedAxis, under a selector.
PlotLayout computeLayout(const QRectF &bounds, const PlotModel &m, const PlotText &text, bool showToolbar,
                         const std::vector<PlotRange> &yRanges, int foldedAxis, bool showTitle, bool showLegend)
{
    PlotLayout l;
    QRectF rest = bounds;
    if (showToolbar) {
        // Toolbar height is its rows times 26, so narrow plots get a taller toolbar.
        l.toolbar = QRectF(rest.left(), rest.top(), rest.width(), kToolbarHeight * toolbarRows(rest.width()));
        rest.setTop(l.toolbar.bottom());
    }
    if (showTitle && !m.title().isEmpty()) {
        const qreal h = QFontMetricsF(text.font(m.titleFont())).height() + 4;
        l.title = QRectF(rest.left(), rest.top(), rest.width(), h);
        rest.setTop(l.title.bottom());
    }
    if (showLegend && m.legend().visible) {
        const QFontMetricsF fm(text.font(m.legend().font));
        qreal w = 0;
        for (int i = 0; i < m.channelCount(); ++i)
            if (m.channel(i).visibleInLegend())
                w = std::max(w, fm.horizontalAdvance(m.channel(i).title()) + kLegendSample + 12);
        if (w > 0) {
            w = std::min(w, rest.width() / 3);
            l.legend = QRectF(rest.right() - w, rest.top() + kDataMargin, w, rest.height() - 2 * kDataMargin);
            rest.setRight(l.legend.left() - 4);
        }
    }
    const QFontMetricsF xf(text.font(m.xAxis().labelsFont));
    // Label height plus tick plus 4, and one more font height when the axis title shows.
    qreal xh = m.xAxis().visible ? xf.height() + kTickLength + 4 : 0;
    if (m.xAxis().visible && m.xAxis().titleVisible && !m.xAxis().title.isEmpty())
        xh += xf.height();
    qreal top = rest.top() + kDataMargin;
    const qreal bottom = rest.bottom() - xh;

    std::vector<PlotAxisColumn> cols;
    for (const std::vector<int> &group : yAxisGroups(m)) {
        std::vector<int> shown;
        for (int axis : group)
            if (m.yAxis(axis).visible)
                shown.push_back(axis);
        if (!shown.empty())
            cols.push_back(axisColumn(m, std::move(shown), yRanges, bottom - top, text));
    }
    const size_t keep = columnsKept(cols, kPlotMaxAxisShare * rest.width());
    // A single leftover column is not folded: it keeps its place as it is.
    if (cols.size() - keep > 1) {
        qreal width = 0;
        l.foldedShown = 0;
        for (size_t i = keep; i < cols.size(); ++i) {
            width = std::max(width, cols[i].rect.width());
            const std::vector<int> &axes = cols[i].axes;
            // The folded column holding foldedAxis is the one shown; without a match the first
            // folded column is.
            if (std::find(axes.begin(), axes.end(), foldedAxis) != axes.end())
                l.foldedShown = int(l.folded.size());
            l.folded.push_back(axes);
        }
        // The shown column takes the width of the widest folded column, so switching among them
        // does not move the data area.
        PlotAxisColumn shown = std::move(cols[keep + size_t(l.foldedShown)]);
        widenColumn(shown, width);
        cols.resize(keep);
        cols.push_back(std::move(shown));
        // Room above the data area for the selector.
        top += kSelectorHeight + 2;
    }

    qreal left = rest.left();
    for (const PlotAxisColumn &c : cols)
        left += c.rect.width();
    // The data area starts at least 8 pixels in, even without axis columns.
    l.data = QRectF(QPointF(std::max(left, rest.left() + kDataMargin), top), QPointF(rest.right() - kDataMargin, bottom));
    // At least one pixel wide and high, so the pixel-column count and the value-to-pixel mapping
    // never work on zero.
    if (l.data.width() < 1 || l.data.height() < 1)
        l.data.setSize(QSizeF(std::max<qreal>(1, l.data.width()), std::max<qreal>(1, l.data.height())));
    // Axes in no column (hidden ones) keep an empty rectangle.
    l.yAxes.resize(size_t(m.yAxisCount()));
    left = rest.left();
    for (PlotAxisColumn &c : cols) {
        const qreal width = c.rect.width();
        placeColumn(c, left, l.data, text.font(m.yAxis(c.axes.front()).titleFont));
        for (int axis : c.axes)
            l.yAxes[size_t(axis)] = c.rect;
        left += width;
    }
    if (!l.folded.empty())
        l.axisSelector = QRectF(cols.back().rect.left(), top - kSelectorHeight - 2, cols.back().rect.width(),
                                kSelectorHeight);
    l.yColumns = std::move(cols);
    l.xAxis = QRectF(l.data.left(), l.data.bottom(), l.data.width(), xh);
    return l;
}

// Row-major: button i goes to column i mod perRow and row i / perRow, inset 2 pixels, 78 × 22.
std::vector<QRectF> toolbarButtonRects(const QRectF &toolbar)
{
    std::vector<QRectF> out;
    const int perRow = toolbarButtonsPerRow(toolbar.width());
    for (int i = 0; i < kPlotToolButtonCount; ++i)
        out.emplace_back(toolbar.left() + 2 + (i % perRow) * (kToolButtonWidth + 2),
                         toolbar.top() + 2 + (i / perRow) * kToolbarHeight, kToolButtonWidth, kToolbarHeight - 4);
    return out;
}

QString toolbarCaption(PlotToolButton b)
{
    switch (b) {
    case PlotToolButton::Resume: return QStringLiteral("Обзор");
    case PlotToolButton::Pan: return QStringLiteral("Сдвиг");
    case PlotToolButton::Zoom: return QStringLiteral("Рамка");
    case PlotToolButton::ZoomIn: return QStringLiteral("Крупнее");
    case PlotToolButton::ZoomOut: return QStringLiteral("Мельче");
    case PlotToolButton::Cursor: return QStringLiteral("Курсор");
    case PlotToolButton::Copy: return QStringLiteral("Копия");
    case PlotToolButton::Print: return QStringLiteral("Печать");
    }
    // A value outside the enumeration gives an empty caption.
    return {};
}

// One rectangle per channel, indexed like the channels. Channels not in the legend keep an empty
// one, and so does every channel after the first that would pass the legend's bottom.
std::vector<QRectF> legendEntryRects(const QRectF &legend, const PlotModel &m, const PlotText &text)
{
    std::vector<QRectF> out(size_t(m.channelCount()));
    if (legend.isEmpty())
        return out;
    const qreal h = QFontMetricsF(text.font(m.legend().font)).height() + 4;
    qreal y = legend.top() + 4;
    for (int i = 0; i < m.channelCount(); ++i) {
        if (!m.channel(i).visibleInLegend())
            continue;
        if (y + h > legend.bottom())
            break;
        out[size_t(i)] = QRectF(legend.left() + 2, y, legend.width() - 4, h);
        y += h;
    }
    return out;
}

// The range the plot shows, or 0..1 when the computed one cannot be mapped.
PlotRange plotXRange(const PlotModel &m) { return saneRange(effectiveXRange(m)); }

// Fills the frame (ranges, layout, labels) first, then paints over `bounds`, and returns the
// frame.
PlotFrame renderPlot(QPainter &p, const QRectF &bounds, const PlotModel &m, const PlotViewState &view,
                     const PlotText &text)
{
    PlotFrame f;
    f.x = plotXRange(m);
    // The axes' ranges first: their labels decide how wide the axes stand, and so how wide the data are.
    f.y = yAxisRanges(m, f.x);
    f.layout = computeLayout(bounds, m, text, view.showToolbar && m.toolbarVisible(), f.y, view.foldedAxis,
                             view.showTitle, view.showLegend);
    if (m.xAxis().visible) {
        // The legend stands over the axis's right end: a label moves left of it rather than under it.
        QRectF labelRoom = bounds;
        if (!f.layout.legend.isEmpty())
            labelRoom.setRight(std::max(f.layout.data.right(), f.layout.legend.left() - 4));
        f.timeLabels = timeAxisLabels(f, m.xAxis(), text, labelRoom, view.timeStepSec);
    }
    const QRectF &data = f.layout.data;
    // One reduction column per whole pixel of data width, matching the data.left() + column + 0.5
    // pixel positions in drawChannel.
    const int columns = int(data.width());
    std::vector<std::vector<ColumnEntry>> reduced(size_t(m.channelCount()));
    for (int i = 0; i < m.channelCount(); ++i)
        if (m.channel(i).visible())
            reduced[size_t(i)] = reduceToColumns(m.channel(i).points(), f.x.min, f.x.max, columns);

    // The outer save and restore return the caller's painter as it was given.
    p.save();
    drawBackground(p, bounds, m.background());
    drawXAxis(p, f, m, text);
    for (size_t c = 0; c < f.layout.yColumns.size(); ++c)
        drawYColumn(p, f, m, f.layout.yColumns[c], text, c == 0 && m.background().gridVisible);
    drawAxisSelector(p, f.layout, m, text);
    p.save();
    // Channels and annotations are clipped to the data area; the restore lifts the clip before the
    // title, legend, toolbar and cursor.
    p.setClipRect(data);
    for (int i = 0; i < m.channelCount(); ++i)
        if (m.channel(i).visible())
            drawChannel(p, f, m.channel(i), reduced[size_t(i)], i == view.focusedChannel);
    drawAnnotations(p, f, m, text);
    p.restore();
    if (!f.layout.title.isEmpty()) {
        p.setFont(text.font(m.titleFont()));
        p.setPen(m.titleFont().color);
        p.drawText(f.layout.title, Qt::AlignCenter, m.title());
    }
    drawLegend(p, f.layout, m, text, view.focusedChannel);
    drawToolbar(p, f.layout, view.tool, text);
    drawCursor(p, f, m, view, text);
    // The band dragged with the Zoom tool, drawn last so that it stays on top.
    if (!view.zoomBand.isEmpty()) {
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(view.zoomBand);
    }
    p.restore();
    return f;
}

} // namespace scada
