#pragma once
// The plot widget of the trend windows and the main window's trends: paints a PlotModel and adds the toolbar
// (overview, pan, zoom box, zoom in and out, read-out cursor, copy, print), clicks on points, channels, legend
// entries and Y axes, the clipboard copy, printing and image export (always without the toolbar).
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotPrint.h"
#include "platform/plot/PlotRenderer.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <set>

class QPrinter;

namespace scada {

class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget *parent = nullptr);

    PlotModel &model() { return model_; }
    const PlotModel &model() const { return model_; }

    // Batches of changes repaint once (the model's batch).
    void beginUpdate() { model_.beginUpdate(); }
    void endUpdate() { model_.endUpdate(); }

    PlotTool tool() const { return view_.tool; }
    void setTool(PlotTool tool);
    int focusedChannel() const { return view_.focusedChannel; }
    // The channel drawn bold; when its Y axis is folded, the folded column shows that axis's scale.
    void setFocusedChannel(int channel);
    // The folded column: the scale of `axis` (any axis of a folded group), or the folded group `step` places on.
    void showFoldedAxis(int axis);
    void stepFoldedAxis(int step);
    // Overview: the X axis follows all data again and the Y axes the user scaled return to auto-scale.
    void resume();
    // Zooms the X axis about its centre; factor below 1 zooms in.
    void zoomX(double factor);

    // The plot as a picture of the given size (the widget's size when empty), without the toolbar.
    QImage renderImage(QSize size = {}) const;
    // PNG or JPEG by the format given ("PNG", "JPEG"); quality -1 is the writer's default. Written atomically.
    bool saveImage(const QString &path, const char *format, int quality = -1, bool progressive = false,
                   QString *error = nullptr) const;
    void copyToClipboard() const;
    // What the printed page's title says: the plot's name and station, asked at each print (the station may be
    // known only once the program has started). Without one, or with an empty name, the plot's title names it.
    void setPrintHeading(std::function<PlotPrintHeading()> source) { printHeading_ = std::move(source); }
    PlotPrintHeading printHeading() const;
    // Prints within the margins (inches), without the toolbar, laid out at the page's size (PrintPlot) with the
    // time labels the widget shows, at any resolution the printer was made with. False when the printer cannot
    // start.
    bool print(QPrinter &printer, qreal marginInches = 1.0) const;
    // Prints on `printer` as it was set up, under the document name; without any printer it says so and offers a
    // PDF file named after `title` (Printing.h). True when the plot was printed or saved.
    bool printOrOfferPdf(QPrinter &printer, const QString &documentName, const QString &title,
                         qreal marginInches = 1.0) const;
    // The same on the default printer in landscape, the document name its title.
    bool printDirect(const QString &documentName, qreal marginInches = 1.0) const;

    // What the last painting used (for hit tests); valid after the first paint.
    const PlotFrame &lastFrame() const { return frame_; }
    int paintCount() const { return paintCount_; }

    QSize sizeHint() const override { return {640, 360}; }

    // Hit tests against the last painting. A point within the distance (pixels) of a click, as channel and
    // point index; false when none.
    bool pointAt(const QPointF &pos, int *channel, int *index, qreal distance = 6) const;
    // The channel whose trace passes within the distance of a point (between its points too), or -1.
    int traceAt(const QPointF &pos, qreal distance = 4) const;
    int legendEntryAt(const QPointF &pos) const;
    int yAxisAt(const QPointF &pos) const;
    int toolbarButtonAt(const QPointF &pos) const;
    // The folded column's selector: -1 on its left half (back), 1 on its right half (on), 0 elsewhere.
    int axisSelectorAt(const QPointF &pos) const;

signals:
    void dataPointClicked(int channel, int index);
    void channelFocused(int channel);
    void yAxisClicked(int axis);
    void yAxisDoubleClicked(int axis);
    void doubleClicked();
    // The toolbar's print button, when connected; unconnected, the button prints on the default printer.
    void printRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void pressToolButton(PlotToolButton b);
    void clickInPlot(const QPointF &pos);
    void fixXRange(double min, double max);
    void fixYRange(int axis, double min, double max);

    PlotModel model_;
    PlotViewState view_;
    PlotFrame frame_;
    QImage buffer_;
    int paintCount_ = 0;
    std::set<int> userScaledY_;
    std::function<PlotPrintHeading()> printHeading_;
    bool dragging_ = false;
    QPointF dragStart_;
    QPointF dragLast_;
};

} // namespace scada
