#pragma once
// A clock of seven-segment digits, "h:mm:ss": the archive period clocks, the interval clock (up to 24:00:00)
// and the access count-down.
#include "platform/widgets/Instrument.h"

#include <QTime>

namespace scada {

class SevenSegmentClock : public Instrument {
    Q_OBJECT
public:
    explicit SevenSegmentClock(QWidget *parent = nullptr);

    // Whole seconds shown; negative values show as 0.
    qint64 seconds() const { return seconds_; }
    void setSeconds(qint64 s);
    void setTime(const QTime &t);
    QTime time() const { return QTime(0, 0).addSecs(int(seconds_ % 86400)); }
    bool showSeconds() const { return showSeconds_; }
    void setShowSeconds(bool on);
    QColor segmentColor() const { return on_; }
    void setSegmentColor(const QColor &c);
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &c);

    // The shown characters: hours (two digits at least), ":", minutes, and ":" and seconds when shown.
    static QString clockText(qint64 seconds, bool showSeconds);
    // Lit segments of a digit: bit 0 = a (top), then b, c, d, e, f, g (middle), clockwise from the top.
    static int segmentMask(QChar digit);
    // Segment i (0..6) of a digit cell.
    static QPolygonF segmentPolygon(const QRectF &cell, int segment);

    QSize sizeHint() const override { return {showSeconds_ ? 120 : 80, 32}; }

signals:
    void valueChanged(qint64 seconds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 seconds_ = 0;
    bool showSeconds_ = true;
    QColor on_ = QColor(0, 255, 0);
    QColor background_ = Qt::black;
};

} // namespace scada
