#pragma once
// A progress gauge: a bar (horizontal or vertical) or a needle dial between a minimum and a maximum. The panels
// put fan speeds and levels on it in tenths of a percent (maximum 1000) and read its hint for the value text.
#include "platform/widgets/Instrument.h"

namespace scada {

class Gauge : public Instrument {
    Q_OBJECT
public:
    enum class Kind { HorizontalBar, VerticalBar, Needle };
    explicit Gauge(QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind k);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setRange(int min, int max);
    int progress() const { return progress_; }
    // Kept as given; the drawing is clamped to the range.
    void setProgress(int v);
    QColor foreColor() const { return fore_; }
    void setForeColor(const QColor &c);
    QColor backColor() const { return back_; }
    void setBackColor(const QColor &c);
    bool showText() const { return showText_; }
    void setShowText(bool on);

    // Filled share of the range, 0..1.
    static double fraction(int min, int max, int progress);
    // The filled part of a bar inside r (a vertical bar fills from the bottom).
    static QRectF barRect(const QRectF &r, Kind kind, double fraction);
    // The needle's angle in degrees: 180 at the minimum (pointing left) to 0 at the maximum.
    static double needleAngle(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind kind_ = Kind::HorizontalBar;
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    QColor fore_ = QColor(0, 0, 128);
    QColor back_ = Qt::white;
    bool showText_ = false;
};

} // namespace scada
