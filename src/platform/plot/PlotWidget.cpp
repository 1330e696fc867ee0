/*
 * Shows a PlotModel as an interactive plot and turns the user's presses, drags and wheel turns
 * into changes of the model's axes, focus and folded-axis choice. Each paint renders into an image
 * buffer and stores the resulting PlotFrame, and every hit test and drag conversion works from
 * that last frame, so they are only meaningful after the first paint. Axis changes made by the
 * user switch auto-scaling off and remember which Y axes were touched, so resume can give those
 * axes back to auto-scale. Image export, clipboard copy and printing render afresh with the
 * toolbar hidden, keeping only the focus and folded axis.
 */
#include "platform/plot/PlotWidget.h"

#include "platform/AtomicFile.h"
#include "platform/Printing.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QWheelEvent>
#include <algorithm>

namespace scada {

namespace {
// Each wheel notch scales the X span by 0.8 (forward) or 1/0.8 (back), keeping the time under the
// pointer fixed.
constexpr double kWheelZoom = 0.8;
// The toolbar's zoom buttons halve or double the X span about its centre.
constexpr double kButtonZoom = 0.5;
// Extra pixels to the right of each Y axis rectangle that still count as a hit on that axis.
constexpr qreal kAxisHitSlack = 4;
} // namespace

PlotWidget::PlotWidget(QWidget *parent) : QWidget(parent)
{
    // Any model change, including the end of a beginUpdate/endUpdate batch, schedules a repaint.
    connect(&model_, &PlotModel::changed, this, qOverload<>(&QWidget::update));
    // Without tracking, Qt sends move events only while a button is held, so mouseMoveEvent sees
    // drags alone.
    setMouseTracking(false);
}

void PlotWidget::setTool(PlotTool tool)
{
    if (view_.tool == tool)
        return;
    view_.tool = tool;
    // A zoom band half-drawn under the old tool would otherwise stay on screen.
    view_.zoomBand = {};
    update();
}

void PlotWidget::setFocusedChannel(int channel)
{
    // The folded axis follows the focus even when the focus is unchanged; an out-of-range channel
    // such as -1 clears the focus and leaves the folded column as it is.
    if (channel >= 0 && channel < model_.channelCount())
        showFoldedAxis(model_.channel(channel).yAxis());
    if (view_.focusedChannel == channel)
        return;
    view_.focusedChannel = channel;
    update();
}

void PlotWidget::showFoldedAxis(int axis)
{
    // Only a folded axis moves into the folded column: one that stands in a column of its own is already shown.
    for (const std::vector<int> &group : frame_.layout.folded) {
        // Searches the groups of the last frame's layout, so an axis that was folded in the last
        // paint is the only kind that can be chosen.
        if (std::find(group.begin(), group.end(), axis) == group.end())
            continue;
        if (view_.foldedAxis != axis) {
            view_.foldedAxis = axis;
            update();
        }
        return;
    }
}

void PlotWidget::stepFoldedAxis(int step)
{
    const auto &folded = frame_.layout.folded;
    const int n = int(folded.size());
    if (n == 0)
        return;
    // From the group chosen last, which a press before the next painting has not shown yet.
    int shown = frame_.layout.foldedShown;
    // When a group is found, a group chosen but not yet painted takes precedence over the layout's
    // foldedShown.
    for (int i = 0; i < n; ++i)
        if (std::find(folded[size_t(i)].begin(), folded[size_t(i)].end(), view_.foldedAxis) != folded[size_t(i)].end())
            shown = i;
    // Wraps both ways: with 3 groups, shown 0 and step -1 gives (-1 % 3 + 3) % 3 = 2, the last
    // group.
    const int next = ((shown + step) % n + n) % n;
    // Any axis of the group stands for it, so the group's first axis is taken.
    showFoldedAxis(folded[size_t(next)].front());
}

void PlotWidget::resume()
{
    // Batched so the X change and all Y changes repaint once.
    model_.beginUpdate();
    PlotXAxis x = model_.xAxis();
    x.tracking = true;
    model_.setXAxis(x);
    for (int a : userScaledY_) {
        // Axes may have been removed since the user scaled them; such indices are skipped and then
        // forgotten by the clear below.
        if (a >= model_.yAxisCount())
            continue;
        PlotYAxis y = model_.yAxis(a);
        y.autoScale = true;
        model_.setYAxis(a, y);
    }
    userScaledY_.clear();
    model_.endUpdate();
}

void PlotWidget::fixXRange(double min, double max)
{
    // Written as a negated comparison so that a NaN bound, an empty range or a reversed range all
    // leave the axis untouched.
    if (!(max > min))
        return;
    PlotXAxis x = model_.xAxis();
    x.tracking = false;
    x.min = min;
    x.span = max - min;
    model_.setXAxis(x);
}

void PlotWidget::fixYRange(int axis, double min, double max)
{
    if (!(max > min) || axis >= model_.yAxisCount())
        return;
    PlotYAxis y = model_.yAxis(axis);
    // Only axes taken off auto-scale here are recorded, so resume never switches on auto-scale for
    // an axis that was fixed by other means.
    if (y.autoScale)
        userScaledY_.insert(axis);
    y.autoScale = false;
    y.min = min;
    y.span = max - min;
    model_.setYAxis(axis, y);
}

void PlotWidget::zoomX(double factor)
{
    const PlotRange r = frame_.x;
    // Example: a range of 0..100 and factor 0.5 give centre 50 and half-width 25, so 25..75.
    const double c = (r.min + r.max) / 2, half = r.span() / 2 * factor;
    fixXRange(c - half, c + half);
}

void PlotWidget::paintEvent(QPaintEvent *)
{
    ++paintCount_;
    // Painted into an image first: the renderer writes dense traces straight into its pixels.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // The buffer is reallocated only when the device-pixel size changes; otherwise each paint
    // reuses it.
    if (buffer_.size() != pixels)
        buffer_ = QImage(pixels, QImage::Format_RGB32);
    // With the ratio set, the renderer paints in logical widget coordinates while the image holds
    // full-resolution pixels.
    buffer_.setDevicePixelRatio(dpr);
    {
        // The buffer's painter is scoped so it has finished before the image is drawn onto the
        // widget.
        QPainter bp(&buffer_);
        // The frame returned here is what every hit test and drag conversion reads until the next
        // paint.
        frame_ = renderPlot(bp, QRectF(rect()), model_, view_, font());
    }
    QPainter p(this);
    p.drawImage(0, 0, buffer_);
}

QImage PlotWidget::renderImage(QSize size) const
{
    if (size.isEmpty())
        size = this->size();
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // A fresh view state leaves out the current tool, zoom band and cursor; only focus and the
    // folded axis carry over.
    PlotViewState v;
    v.showToolbar = false;
    v.focusedChannel = view_.focusedChannel;
    v.foldedAxis = view_.foldedAxis;
    renderPlot(p, QRectF(QPointF(0, 0), QSizeF(size)), model_, v, font());
    return img;
}

bool PlotWidget::saveImage(const QString &path, const char *format, int quality, bool progressive,
                           QString *error) const
{
    // The image is encoded into memory first, so a failed encoding returns before the file at path
    // is touched.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setQuality(quality);
    w.setProgressiveScanWrite(progressive);
    if (!w.write(renderImage())) {
        if (error)
            *error = w.errorString();
        return false;
    }
    return writeFileAtomic(path, bytes, error);
}

void PlotWidget::copyToClipboard() const
{
    if (QClipboard *cb = QGuiApplication::clipboard())
        cb->setImage(renderImage());
}

PlotPrintHeading PlotWidget::printHeading() const
{
    // Without a heading source, or with a blank name, the model's title names the page.
    PlotPrintHeading h = printHeading_ ? printHeading_() : PlotPrintHeading{};
    if (h.name.trimmed().isEmpty())
        h.name = model_.title();
    return h;
}

bool PlotWidget::print(QPrinter &printer, qreal marginInches) const
{
    PlotPrintOptions o;
    o.heading = printHeading();
    o.base = font();
    o.dpi = logicalDpiY();
    o.marginInches = marginInches;
    o.foldedAxis = view_.foldedAxis;
    // Uses the step of the time labels in the last painted frame, so the printed time axis is
    // labelled like the one on screen.
    o.timeStepSec = timeLabelStep(frame_.timeLabels);
    return PrintPlot(printer, model_, o);
}

bool PlotWidget::printOrOfferPdf(QPrinter &printer, const QString &documentName, const QString &title,
                                 qreal marginInches) const
{
    printer.setDocName(documentName);
    const PrintResult r = PrintOrOfferPdf(printer, PdfProposal(title), [&](QPrinter &p) { return print(p, marginInches); });
    // Any other outcome of the print-or-PDF offer counts as not printed.
    return r == PrintResult::Printed || r == PrintResult::SavedToPdf;
}

bool PlotWidget::printDirect(const QString &documentName, qreal marginInches) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    return printOrOfferPdf(printer, documentName, documentName, marginInches);
}

bool PlotWidget::pointAt(const QPointF &pos, int *channel, int *index, qreal distance) const
{
    const QRectF &data = frame_.layout.data;
    // The data area is widened by the distance so points on its edges can still be picked; a frame
    // with no X span has nothing to map.
    if (!data.adjusted(-distance, -distance, distance, distance).contains(pos) || frame_.x.span() <= 0)
        return false;
    const double x = fromPixelX(frame_, pos.x());
    // Starting at the squared distance means only points within the distance can be chosen, and a
    // later point wins a tie.
    double best = distance * distance;
    bool found = false;
    for (int c = 0; c < model_.channelCount(); ++c) {
        const PlotChannel &ch = model_.channel(c);
        // A channel whose Y axis has no range in the last frame was not drawn in it.
        if (!ch.visible() || ch.yAxis() >= int(frame_.y.size()))
            continue;
        const int k = ch.nearestIndex(x);
        // The nearest in X may not be nearest on screen; look at a few neighbours either side.
        for (int i = std::max(0, k - 3); k >= 0 && i <= std::min(ch.count() - 1, k + 3); ++i) {
            // Null and other special points are not drawn as data, so they cannot be picked.
            if (ch.kind(i) != PointKind::Normal)
                continue;
            const double dx = toPixelX(frame_, ch.x(i)) - pos.x();
            const double dy = toPixelY(data, frame_.y[size_t(ch.yAxis())], ch.y(i)) - pos.y();
            if (dx * dx + dy * dy <= best) {
                best = dx * dx + dy * dy;
                *channel = c;
                *index = i;
                found = true;
            }
        }
    }
    return found;
}

int PlotWidget::traceAt(const QPointF &pos, qreal distance) const
{
    const QRectF &data = frame_.layout.data;
    if (!data.contains(pos) || frame_.x.span() <= 0)
        return -1;
    const double x = fromPixelX(frame_, pos.x());
    // The first hit while walking backwards is the topmost drawn trace.
    for (int c = model_.channelCount() - 1; c >= 0; --c) { // the last drawn lies on top
        const PlotChannel &ch = model_.channel(c);
        if (!ch.visible() || ch.yAxis() >= int(frame_.y.size()))
            continue;
        const PlotRange &r = frame_.y[size_t(ch.yAxis())];
        const int k = ch.nearestIndex(x);
        // Tests the two segments that touch the nearest point: from k-1 to k and from k to k+1.
        for (int i = std::max(0, k - 1); k >= 0 && i < std::min(ch.count() - 1, k + 1); ++i) {
            // A segment is only drawn between two normal points, so gaps are not bridged by the
            // hit test.
            if (ch.kind(i) != PointKind::Normal || ch.kind(i + 1) != PointKind::Normal)
                continue;
            const QPointF a(toPixelX(frame_, ch.x(i)), toPixelY(data, r, ch.y(i)));
            const QPointF b(toPixelX(frame_, ch.x(i + 1)), toPixelY(data, r, ch.y(i + 1)));
            const QPointF ab = b - a;
            const double len2 = QPointF::dotProduct(ab, ab);
            // Projects the click onto the segment, clamped to its ends; a zero-length segment
            // measures to its single point.
            const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(pos - a, ab) / len2, 0.0, 1.0) : 0.0;
            const QPointF d = a + t * ab - pos;
            if (QPointF::dotProduct(d, d) <= distance * distance)
                return c;
        }
    }
    return -1;
}

int PlotWidget::legendEntryAt(const QPointF &pos) const
{
    const auto rects = legendEntryRects(frame_.layout.legend, model_, font());
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos))
            return int(i);
    return -1;
}

int PlotWidget::yAxisAt(const QPointF &pos) const
{
    for (size_t i = 0; i < frame_.layout.yAxes.size(); ++i) {
        const QRectF r = frame_.layout.yAxes[i];
        // A null rectangle marks an axis that the last layout did not draw.
        if (!r.isNull() && r.adjusted(0, 0, kAxisHitSlack, 0).contains(pos))
            return int(i);
    }
    return -1;
}

int PlotWidget::axisSelectorAt(const QPointF &pos) const
{
    const QRectF &r = frame_.layout.axisSelector;
    if (!r.contains(pos))
        return 0;
    // Returning 0 outside the selector lets callers test the result directly in a condition.
    return pos.x() < r.center().x() ? -1 : 1;
}

int PlotWidget::toolbarButtonAt(const QPointF &pos) const
{
    if (!frame_.layout.toolbar.contains(pos))
        return -1;
    const auto rects = toolbarButtonRects(frame_.layout.toolbar);
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos))
            return int(i);
    return -1;
}

void PlotWidget::pressToolButton(PlotToolButton b)
{
    switch (b) {
    case PlotToolButton::Resume: resume(); break;
    // Each tool button toggles its tool: pressed again, it returns to no tool.
    case PlotToolButton::Pan: setTool(view_.tool == PlotTool::Pan ? PlotTool::None : PlotTool::Pan); break;
    case PlotToolButton::Zoom: setTool(view_.tool == PlotTool::Zoom ? PlotTool::None : PlotTool::Zoom); break;
    case PlotToolButton::ZoomIn: zoomX(kButtonZoom); break;
    case PlotToolButton::ZoomOut: zoomX(1 / kButtonZoom); break;
    case PlotToolButton::Cursor: setTool(view_.tool == PlotTool::Cursor ? PlotTool::None : PlotTool::Cursor); break;
    case PlotToolButton::Copy: copyToClipboard(); break;
    case PlotToolButton::Print:
        // A window that prints its own way listens; otherwise the default printer gets the plot.
        if (isSignalConnected(QMetaMethod::fromSignal(&PlotWidget::printRequested)))
            emit printRequested();
        else
            printDirect(printHeading().name.isEmpty() ? windowTitle() : printHeading().name);
        break;
    }
}

void PlotWidget::clickInPlot(const QPointF &pos)
{
    int c = -1, i = -1;
    // Priority: a data point first, then a trace, then a legend entry, and only then a Y axis.
    if (pointAt(pos, &c, &i)) {
        setFocusedChannel(c);
        emit channelFocused(c);
        emit dataPointClicked(c, i);
        return;
    }
    const int trace = traceAt(pos);
    const int legend = trace >= 0 ? trace : legendEntryAt(pos);
    if (legend >= 0) {
        setFocusedChannel(legend);
        emit channelFocused(legend);
        return;
    }
    const int axis = yAxisAt(pos);
    if (axis >= 0)
        emit yAxisClicked(axis);
}

void PlotWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    // The toolbar and the folded-axis selector take the press before any drag can start.
    const int button = toolbarButtonAt(pos);
    if (button >= 0) {
        pressToolButton(PlotToolButton(button));
        return;
    }
    if (const int step = axisSelectorAt(pos)) {
        stepFoldedAxis(step);
        return;
    }
    // A drag starts only inside the data area; presses elsewhere fall through to the click tests
    // below.
    dragging_ = frame_.layout.data.contains(pos);
    dragStart_ = dragLast_ = pos;
    if (dragging_ && view_.tool == PlotTool::Cursor) {
        // With the cursor tool the read-out jumps to the press, before any movement.
        view_.cursorX = fromPixelX(frame_, pos.x());
        update();
    }
    // With a tool active, a press inside the data area is that tool's drag, not a click.
    if (view_.tool == PlotTool::None || !dragging_)
        clickInPlot(pos);
}

void PlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return;
    const QPointF pos = event->position();
    const QRectF &data = frame_.layout.data;
    switch (view_.tool) {
    case PlotTool::Pan: {
        // Converts pixels to X units. Example: data 500 px wide showing 100 s, a 50 px drag right
        // gives dx = 10, so the range moves 10 s earlier and the trace follows the pointer.
        const double dx = (pos.x() - dragLast_.x()) / data.width() * frame_.x.span();
        model_.beginUpdate();
        fixXRange(frame_.x.min - dx, frame_.x.max - dx);
        for (size_t a = 0; a < frame_.y.size(); ++a) {
            // Screen Y grows downward, so dragging down raises both Y bounds and the traces follow
            // the pointer down.
            const double dy = (pos.y() - dragLast_.y()) / data.height() * frame_.y[a].span();
            fixYRange(int(a), frame_.y[a].min + dy, frame_.y[a].max + dy);
            // The frame is moved along with the model so the next move event, arriving before a
            // repaint, continues from the new ranges.
            frame_.y[a] = {frame_.y[a].min + dy, frame_.y[a].max + dy};
        }
        frame_.x = {frame_.x.min - dx, frame_.x.max - dx};
        model_.endUpdate();
        break;
    }
    case PlotTool::Zoom:
        view_.zoomBand = QRectF(dragStart_, pos).normalized().intersected(data);
        update();
        break;
    case PlotTool::Cursor:
        // The pointer is clamped to the data area so the cursor cannot leave the plot while
        // dragging.
        view_.cursorX = fromPixelX(frame_, std::clamp(pos.x(), data.left(), data.right()));
        update();
        break;
    case PlotTool::None: break;
    }
    // Pan works from the last position rather than the drag's start, because the frame has already
    // been moved by earlier steps.
    dragLast_ = pos;
}

void PlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    if (view_.tool != PlotTool::Zoom)
        return;
    const QRectF band = view_.zoomBand;
    view_.zoomBand = {};
    // A band under 3 pixels either way is taken as a slip rather than a zoom; only the band is
    // cleared.
    if (band.width() < 3 || band.height() < 3) {
        update();
        return;
    }
    const QRectF &data = frame_.layout.data;
    model_.beginUpdate();
    fixXRange(fromPixelX(frame_, band.left()), fromPixelX(frame_, band.right()));
    for (size_t a = 0; a < frame_.y.size(); ++a) {
        const PlotRange r = frame_.y[a];
        // Pixel Y runs down while values run up, so the band's top yields the larger value.
        // Example: data bottom at 300, height 200, range 0..10, band top at 200 gives 0 + 100/200
        // * 10 = 5.
        const double top = r.min + (data.bottom() - band.top()) / data.height() * r.span();
        const double bottom = r.min + (data.bottom() - band.bottom()) / data.height() * r.span();
        fixYRange(int(a), bottom, top);
    }
    model_.endUpdate();
    update();
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int axis = yAxisAt(event->position());
    if (axis >= 0)
        emit yAxisDoubleClicked(axis);
    else if (axisSelectorAt(event->position()) != 0)
        return; // the second press of a quick pair has stepped already
    else if (toolbarButtonAt(event->position()) < 0)
        emit doubleClicked();
}

void PlotWidget::wheelEvent(QWheelEvent *event)
{
    const QRectF &data = frame_.layout.data;
    if (!data.contains(event->position()) || event->angleDelta().y() == 0)
        return;
    const double at = fromPixelX(frame_, event->position().x());
    const double f = event->angleDelta().y() > 0 ? kWheelZoom : 1 / kWheelZoom;
    // Keeps the time under the pointer fixed. Example: range 0..100, pointer at 40, wheel forward
    // (0.8): 40 - 32 = 8 and 40 + 48 = 88.
    fixXRange(at - (at - frame_.x.min) * f, at + (frame_.x.max - at) * f);
}

} // namespace scada
