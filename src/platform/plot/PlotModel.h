#pragma once
// What a plot shows, apart from how it is painted: channels with their points, one date-time X axis, Y axes,
// legend, toolbar, title, background and annotations. X values are date-times as OLE dates (days since
// 1899-12-30). Every change notifies once through changed(); inside beginUpdate()/endUpdate() the changes are
// gathered and announced once at the end, so that a batch of points repaints once.
#include "platform/plot/PointRing.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace scada {

class PlotModel;

// What a plot's settings may ask of the painting: the painter keeps within these, and a plot file asking more is
// damaged there (its value keeps its default).
namespace plotlimit {
inline constexpr int kMaxFontSize = 72;
inline constexpr int kMaxLineWidth = 20;
inline constexpr int kMaxMarkerSize = 30;
inline constexpr int kMaxMargin = 100;
} // namespace plotlimit

enum class MarkerStyle { Circle, Square, Diamond, Cross, Plus, TriangleUp, TriangleDown };

// How a channel is drawn and named; compared whole so that copying a channel's look is one step.
struct PlotChannelStyle {
    QString name;
    QString title;
    QColor color = Qt::red;
    int lineWidth = 1;
    Qt::PenStyle lineStyle = Qt::SolidLine;
    bool visible = true;
    bool visibleInLegend = true;
    bool markersVisible = false;
    int markerSize = 3;
    MarkerStyle markerStyle = MarkerStyle::Circle;
    int yAxis = 0;
    friend bool operator==(const PlotChannelStyle &, const PlotChannelStyle &) = default;
};

class PlotChannel {
public:
    explicit PlotChannel(PlotModel *owner) : owner_(owner) {}

    const PlotChannelStyle &style() const { return style_; }
    void setStyle(const PlotChannelStyle &style);

    QString name() const { return style_.name; }
    void setName(const QString &v);
    QString title() const { return style_.title; }
    void setTitle(const QString &v);
    QColor color() const { return style_.color; }
    void setColor(const QColor &v);
    int lineWidth() const { return style_.lineWidth; }
    void setLineWidth(int v);
    Qt::PenStyle lineStyle() const { return style_.lineStyle; }
    void setLineStyle(Qt::PenStyle v);
    bool visible() const { return style_.visible; }
    void setVisible(bool v);
    bool visibleInLegend() const { return style_.visibleInLegend; }
    void setVisibleInLegend(bool v);
    bool markersVisible() const { return style_.markersVisible; }
    void setMarkersVisible(bool v);
    int markerSize() const { return style_.markerSize; }
    void setMarkerSize(int v);
    MarkerStyle markerStyle() const { return style_.markerStyle; }
    void setMarkerStyle(MarkerStyle v);
    int yAxis() const { return style_.yAxis; }
    void setYAxis(int v);

    int ringBufferSize() const { return points_.capacity(); }
    void setRingBufferSize(int v);

    void addXY(double x, double y);
    // Room for a batch of points about to be added.
    void reservePoints(int more) { points_.reserveMore(more); }
    void addNull(double x);
    void addEmpty(double x);
    // A batch of points (PointRing::appendAll).
    void addPoints(std::vector<double> &&xs, std::vector<double> &&ys, std::vector<uint8_t> &&kinds);
    void clear();
    void copyPointsFrom(const PlotChannel &other);

    int count() const { return points_.size(); }
    double x(int i) const { return points_.x(i); }
    double y(int i) const { return points_.y(i); }
    PointKind kind(int i) const { return points_.kind(i); }
    const PointRing &points() const { return points_; }

    // Index of the point whose X is nearest to x, or -1 without points.
    int nearestIndex(double x) const;

private:
    template <class T>
    void assign(T &field, const T &value);

    PlotModel *owner_;
    PlotChannelStyle style_;
    PointRing points_;
};

// A sampled trend has a point every sampling period. A point that comes more than kSampleGapPeriods periods after
// the one before it follows a time without samples (sampling was off, the program stopped): a null point one
// period after the last one goes between, so that the plot shows the gap instead of a line across it, and the
// trend's file keeps it.
inline constexpr double kSampleGapPeriods = 2.5;
// Appends the sample (x an OLE date) to the channel, after a null point when it follows such a time.
void AppendSample(PlotChannel &channel, double x, double y, double periodSec);
// A sample that was not taken (its station's link is down, and its image holds the last values it gave, not the
// plant's): a null point at its time, the first of such samples; those after it add nothing until a sample is taken.
void AppendGap(PlotChannel &channel, double x);

struct PlotFont {
    QColor color = Qt::white;
    int size = 8;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const PlotFont &, const PlotFont &) = default;
};

struct PlotXAxis {
    QString title;
    bool titleVisible = false;
    bool visible = true;
    // The range shown when not tracking.
    double min = 0;
    double span = 1.0 / 24;
    // Tracking: the range follows the data (all of it); zoom and pan switch it off, resume switches it on.
    bool tracking = true;
    // Qt date-time format of the labels, in the system locale.
    QString labelFormat = QStringLiteral("d MMM hh:mm:ss");
    PlotFont labelsFont;
    QColor scaleColor = Qt::white;
    friend bool operator==(const PlotXAxis &, const PlotXAxis &) = default;
};

struct PlotYAxis {
    QString title;
    // The unit of the values on the axis. Axes of one unit share one scale and one place beside the plot; an
    // axis without a unit stands alone.
    QString unit;
    bool titleVisible = true;
    bool visible = true;
    double min = 0;
    double span = 100;
    // Auto-scale: the range follows the shown data of the axis's channels.
    bool autoScale = true;
    bool masterInput = false;
    PlotFont titleFont;
    PlotFont labelsFont;
    int titleMargin = 2;
    int labelsMargin = 2;
    int labelsMinLength = 4; // characters
    QColor scaleColor = Qt::white;
    friend bool operator==(const PlotYAxis &, const PlotYAxis &) = default;
};

struct PlotLegend {
    bool visible = true;
    QColor backgroundColor = QColor(0xF0, 0xF0, 0xF0);
    PlotFont font{Qt::black, 8, false, false};
    friend bool operator==(const PlotLegend &, const PlotLegend &) = default;
};

struct PlotBackground {
    QColor color = Qt::black;
    // A radial gradient from the start colour in the centre to the stop colour at the edges.
    bool gradient = false;
    QColor gradientStart = QColor(0x4D, 0x4D, 0x4D);
    QColor gradientStop = Qt::black;
    QColor gridColor = QColor(0x60, 0x60, 0x60);
    bool gridVisible = true;
    friend bool operator==(const PlotBackground &, const PlotBackground &) = default;
};

struct PlotAnnotation {
    enum class Kind { Text, Line, Marker };
    Kind kind = Kind::Text;
    double x = 0;   // date-time
    double y = 0;   // on the Y axis below
    double x2 = 0;  // line end
    double y2 = 0;
    int yAxis = 0;
    QString text;
    QColor color = Qt::white;
    int fontSize = 8;
    bool visible = true;
    friend bool operator==(const PlotAnnotation &, const PlotAnnotation &) = default;
};

class PlotModel : public QObject {
    Q_OBJECT
public:
    explicit PlotModel(QObject *parent = nullptr);
    ~PlotModel() override;

    int channelCount() const { return int(channels_.size()); }
    PlotChannel &channel(int i) { return *channels_.at(size_t(i)); }
    const PlotChannel &channel(int i) const { return *channels_.at(size_t(i)); }
    int addChannel(const QString &title = {}, const QColor &color = Qt::red, int yAxis = 0);
    void removeChannel(int i);
    void clearChannels();
    // Adds or removes channels at the end.
    void setChannelCount(int n);
    // Clears the points of every channel.
    void clearAllData();

    int yAxisCount() const { return int(yAxes_.size()); }
    const PlotYAxis &yAxis(int i) const { return yAxes_.at(size_t(i)); }
    void setYAxis(int i, const PlotYAxis &axis);
    int addYAxis(const QString &title = {});
    void removeYAxis(int i);
    void setYAxisCount(int n);

    const PlotXAxis &xAxis() const { return xAxis_; }
    void setXAxis(const PlotXAxis &axis);
    const PlotLegend &legend() const { return legend_; }
    void setLegend(const PlotLegend &legend);
    const PlotBackground &background() const { return background_; }
    void setBackground(const PlotBackground &background);
    bool toolbarVisible() const { return toolbarVisible_; }
    void setToolbarVisible(bool on);
    QString title() const { return title_; }
    void setTitle(const QString &title);
    PlotFont titleFont() const { return titleFont_; }
    void setTitleFont(const PlotFont &font);

    int annotationCount() const { return int(annotations_.size()); }
    const PlotAnnotation &annotation(int i) const { return annotations_.at(size_t(i)); }
    int addAnnotation(const PlotAnnotation &a);
    void setAnnotation(int i, const PlotAnnotation &a);
    void removeAnnotation(int i);
    void clearAnnotations();

    // Batches nest; the last endUpdate announces the batch once when anything changed.
    void beginUpdate();
    void endUpdate();
    bool updating() const { return batch_ > 0; }

    // Takes over everything the other plot shows; its points too when asked.
    void copyFrom(const PlotModel &other, bool withPoints);

    // The X range covered by the visible channels' points; false without points.
    bool dataXRange(double *min, double *max) const;

    // Called by the parts of the model when they change.
    void touch();

signals:
    void changed();

private:
    std::vector<std::unique_ptr<PlotChannel>> channels_;
    std::vector<PlotYAxis> yAxes_;
    PlotXAxis xAxis_;
    PlotLegend legend_;
    PlotBackground background_;
    bool toolbarVisible_ = true;
    QString title_;
    PlotFont titleFont_{Qt::white, 10, true, false};
    std::vector<PlotAnnotation> annotations_;
    int batch_ = 0;
    bool dirty_ = false;
};

} // namespace scada
