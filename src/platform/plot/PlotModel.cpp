/*
 * Implements the plot model's changes and lookups. Each setter compares the new value with the
 * stored one; only when it differs does it store the value and call touch(). touch() emits
 * changed() at once, or, while a beginUpdate/endUpdate batch is open, marks the model dirty so
 * that the outermost endUpdate emits once. Channels are owned through unique_ptr and keep a
 * pointer back to their model, so their style and point changes reach the same notification path.
 * Operations made of many steps open their own batch, so each announces once.
 */
#include "platform/plot/PlotModel.h"

#include <algorithm>
#include <cmath>

namespace scada {

// The shared path of the channel style setters: an equal value changes nothing and notifies
// nothing. owner_ is dereferenced, so a channel needs a model.
template <class T>
void PlotChannel::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    owner_->touch();
}

void PlotChannel::setStyle(const PlotChannelStyle &style) { assign(style_, style); }

void PlotChannel::setName(const QString &v) { assign(style_.name, v); }
void PlotChannel::setTitle(const QString &v) { assign(style_.title, v); }
void PlotChannel::setColor(const QColor &v) { assign(style_.color, v); }
// Negative widths are stored as 0, so -3 becomes 0; no upper bound is applied here.
void PlotChannel::setLineWidth(int v) { assign(style_.lineWidth, std::max(0, v)); }
void PlotChannel::setLineStyle(Qt::PenStyle v) { assign(style_.lineStyle, v); }
void PlotChannel::setVisible(bool v) { assign(style_.visible, v); }
void PlotChannel::setVisibleInLegend(bool v) { assign(style_.visibleInLegend, v); }
void PlotChannel::setMarkersVisible(bool v) { assign(style_.markersVisible, v); }
// Marker sizes below 1 become 1, and negative Y axis indices become 0.
void PlotChannel::setMarkerSize(int v) { assign(style_.markerSize, std::max(1, v)); }
void PlotChannel::setMarkerStyle(MarkerStyle v) { assign(style_.markerStyle, v); }
void PlotChannel::setYAxis(int v) { assign(style_.yAxis, std::max(0, v)); }

void PlotChannel::setRingBufferSize(int v)
{
    // The comparison uses max(1, v), so asking 0 or -5 of a ring whose capacity is already 1
    // returns without notifying.
    if (points_.capacity() == std::max(1, v))
        return;
    points_.setCapacity(v);
    owner_->touch();
}

void PlotChannel::addXY(double x, double y)
{
    points_.append(x, y);
    owner_->touch();
}

void PlotChannel::addNull(double x)
{
    points_.append(x, 0, PointKind::Null);
    owner_->touch();
}

void PlotChannel::addEmpty(double x)
{
    points_.append(x, 0, PointKind::Empty);
    owner_->touch();
}

void PlotChannel::addPoints(std::vector<double> &&xs, std::vector<double> &&ys, std::vector<uint8_t> &&kinds)
{
    // The whole batch goes into the ring by move and is announced with one touch.
    points_.appendAll(std::move(xs), std::move(ys), std::move(kinds));
    owner_->touch();
}

void PlotChannel::clear()
{
    if (points_.empty())
        return;
    points_.clear();
    owner_->touch();
}

void PlotChannel::copyPointsFrom(const PlotChannel &other)
{
    // The ring is cleared directly rather than through clear(), so the copy notifies once, at the
    // end, even when both channels are empty.
    points_.clear();
    for (int i = 0; i < other.count(); ++i)
        points_.append(other.x(i), other.y(i), other.kind(i));
    owner_->touch();
}

int PlotChannel::nearestIndex(double x) const
{
    const int n = points_.size();
    if (n == 0)
        return -1;
    // With ascending X a binary search finds the first point at or after x. Points at X 1 and 3
    // with x = 2 give lo = 1; the distances 1 and 1 tie, so the earlier index 0 is returned. With
    // x = 5, lo equals n, so the last index 1 is returned.
    if (points_.xAscending()) {
        int lo = 0, hi = n; // first index with X >= x
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (points_.x(mid) < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == n)
            return n - 1;
        if (lo > 0 && x - points_.x(lo - 1) <= points_.x(lo) - x)
            return lo - 1;
        return lo;
    }
    // Without ascending X every point is scanned; the strict comparison keeps the first of equally
    // near points.
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::fabs(points_.x(i) - x) < std::fabs(points_.x(best) - x))
            best = i;
    return best;
}

void AppendSample(PlotChannel &channel, double x, double y, double periodSec)
{
    constexpr double kSecondsPerDay = 86400.0;
    constexpr double kSlackSec = 1e-3; // dates as days carry rounding far below a millisecond
    const int last = channel.count() - 1;
    // Periods under one second count as one second. X is in days and is turned into seconds. With
    // a 1 s period, a sample 3 s after a normal point exceeds 2.5 s plus the 1 ms slack, so a null
    // point goes in 1 s after the last point. A sample 2 s later adds none.
    const double period = std::max(periodSec, 1.0);
    if (last >= 0 && channel.kind(last) == PointKind::Normal
        && (x - channel.x(last)) * kSecondsPerDay > kSampleGapPeriods * period + kSlackSec)
        channel.addNull(channel.x(last) + period / kSecondsPerDay);
    channel.addXY(x, y);
}

void AppendGap(PlotChannel &channel, double x)
{
    // Nothing to keep apart before the first point, nor after a gap already there.
    const int last = channel.count() - 1;
    if (last >= 0 && channel.kind(last) != PointKind::Null)
        channel.addNull(x);
}

PlotModel::PlotModel(QObject *parent) : QObject(parent)
{
    // The model starts with one default Y axis, so a new channel's default axis 0 exists.
    yAxes_.emplace_back();
}

PlotModel::~PlotModel() = default;

void PlotModel::touch()
{
    if (batch_ > 0) {
        dirty_ = true;
        return;
    }
    emit changed();
}

void PlotModel::beginUpdate() { ++batch_; }

void PlotModel::endUpdate()
{
    // An endUpdate without a matching beginUpdate is ignored, so batch_ never goes below zero.
    if (batch_ == 0)
        return;
    if (--batch_ == 0 && dirty_) {
        // dirty_ is cleared before emitting, so the next batch starts clean.
        dirty_ = false;
        emit changed();
    }
}

int PlotModel::addChannel(const QString &title, const QColor &color, int yAxis)
{
    auto ch = std::make_unique<PlotChannel>(this);
    // Set quietly: the one notification below covers the new channel.
    beginUpdate();
    ch->setTitle(title);
    ch->setColor(color);
    ch->setYAxis(yAxis);
    channels_.push_back(std::move(ch));
    // Title, colour and axis equal to a fresh channel's defaults trigger no setter notification,
    // so the added channel is announced here.
    touch();
    endUpdate();
    return channelCount() - 1;
}

void PlotModel::removeChannel(int i)
{
    if (i < 0 || i >= channelCount())
        return;
    channels_.erase(channels_.begin() + i);
    touch();
}

void PlotModel::clearChannels()
{
    if (channels_.empty())
        return;
    channels_.clear();
    touch();
}

void PlotModel::setChannelCount(int n)
{
    n = std::max(0, n);
    if (n == channelCount())
        return;
    // Channels are removed from the end or added with default settings, all inside one batch, so
    // one change is announced.
    beginUpdate();
    while (channelCount() > n)
        removeChannel(channelCount() - 1);
    while (channelCount() < n)
        addChannel();
    endUpdate();
}

void PlotModel::clearAllData()
{
    beginUpdate();
    for (auto &ch : channels_)
        ch->clear();
    endUpdate();
}

void PlotModel::setYAxis(int i, const PlotYAxis &axis)
{
    if (i < 0 || i >= yAxisCount() || yAxes_[size_t(i)] == axis)
        return;
    yAxes_[size_t(i)] = axis;
    touch();
}

int PlotModel::addYAxis(const QString &title)
{
    PlotYAxis a;
    a.title = title;
    yAxes_.push_back(a);
    touch();
    return yAxisCount() - 1;
}

void PlotModel::removeYAxis(int i)
{
    if (i < 0 || i >= yAxisCount())
        return;
    yAxes_.erase(yAxes_.begin() + i);
    touch();
}

void PlotModel::setYAxisCount(int n)
{
    n = std::max(0, n);
    if (n == yAxisCount())
        return;
    // New axes take their defaults. Channels keep their yAxis indices as they were, here and in
    // removeYAxis.
    yAxes_.resize(size_t(n));
    touch();
}

void PlotModel::setXAxis(const PlotXAxis &axis)
{
    if (xAxis_ == axis)
        return;
    xAxis_ = axis;
    touch();
}

void PlotModel::setLegend(const PlotLegend &legend)
{
    if (legend_ == legend)
        return;
    legend_ = legend;
    touch();
}

void PlotModel::setBackground(const PlotBackground &background)
{
    if (background_ == background)
        return;
    background_ = background;
    touch();
}

void PlotModel::setToolbarVisible(bool on)
{
    if (toolbarVisible_ == on)
        return;
    toolbarVisible_ = on;
    touch();
}

void PlotModel::setTitle(const QString &title)
{
    if (title_ == title)
        return;
    title_ = title;
    touch();
}

void PlotModel::setTitleFont(const PlotFont &font)
{
    if (titleFont_ == font)
        return;
    titleFont_ = font;
    touch();
}

int PlotModel::addAnnotation(const PlotAnnotation &a)
{
    annotations_.push_back(a);
    touch();
    return annotationCount() - 1;
}

void PlotModel::setAnnotation(int i, const PlotAnnotation &a)
{
    if (i < 0 || i >= annotationCount() || annotations_[size_t(i)] == a)
        return;
    annotations_[size_t(i)] = a;
    touch();
}

void PlotModel::removeAnnotation(int i)
{
    if (i < 0 || i >= annotationCount())
        return;
    annotations_.erase(annotations_.begin() + i);
    touch();
}

void PlotModel::clearAnnotations()
{
    if (annotations_.empty())
        return;
    annotations_.clear();
    touch();
}

void PlotModel::copyFrom(const PlotModel &other, bool withPoints)
{
    // Copying a plot onto itself would clear the channels it copies from, so it returns at once.
    if (&other == this)
        return;
    beginUpdate();
    clearChannels();
    for (int i = 0; i < other.channelCount(); ++i) {
        const PlotChannel &from = other.channel(i);
        PlotChannel &to = channel(addChannel());
        to.setStyle(from.style());
        to.setRingBufferSize(from.ringBufferSize());
        if (withPoints)
            to.copyPointsFrom(from);
    }
    // The axes and annotations are assigned directly, without the comparing setters.
    yAxes_ = other.yAxes_;
    setXAxis(other.xAxis_);
    setLegend(other.legend_);
    setBackground(other.background_);
    setToolbarVisible(other.toolbarVisible_);
    setTitle(other.title_);
    setTitleFont(other.titleFont_);
    annotations_ = other.annotations_;
    // Needed because the direct assignments above do not notify; the batch still announces only
    // once.
    touch();
    endUpdate();
}

bool PlotModel::dataXRange(double *min, double *max) const
{
    bool any = false;
    double lo = 0, hi = 0;
    // Non-finite X values are skipped, so a range is built only from finite points.
    auto take = [&](double x) {
        if (!std::isfinite(x))
            return;
        if (!any) {
            lo = hi = x;
            any = true;
        } else {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    };
    for (const auto &ch : channels_) {
        if (!ch->visible() || ch->count() == 0)
            continue;
        // Ascending X means the first and last points bound the channel; otherwise every point is
        // checked.
        if (ch->points().xAscending()) {
            take(ch->x(0));
            take(ch->x(ch->count() - 1));
        } else {
            for (int i = 0; i < ch->count(); ++i)
                take(ch->x(i));
        }
    }
    // When nothing was found, *min and *max are left untouched.
    if (any) {
        *min = lo;
        *max = hi;
    }
    return any;
}

} // namespace scada
