#pragma once
// A pipe with a flow animation: while flowing, dashes move along the pipe one step per animation tick.
#include "platform/widgets/Instrument.h"

#include <QTimer>

namespace scada {

class Pipe : public Instrument {
    Q_OBJECT
public:
    explicit Pipe(QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }
    void setOrientation(Qt::Orientation o);
    QColor pipeColor() const { return pipeColor_; }
    void setPipeColor(const QColor &c);
    QColor flowColor() const { return flowColor_; }
    void setFlowColor(const QColor &c);
    bool flowing() const { return flowing_; }
    // The animation runs only while flowing and shown.
    void setFlowing(bool on);
    // Dashes move from right to left (or bottom to top) when reversed.
    bool reversed() const { return reversed_; }
    void setReversed(bool on);

    // One step of the animation (the timer calls it).
    void tickFlow();
    int flowPhase() const { return phase_; }
    bool animationRunning() const { return timer_.isActive(); }

    static constexpr int kTickMs = 100;
    static constexpr int kDashPeriod = 16; // pixels from one dash to the next
    // Start offsets of the dashes along a pipe of the given length, for a phase 0..kDashPeriod-1.
    static QList<int> dashOffsets(int length, int phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    Qt::Orientation orientation_ = Qt::Horizontal;
    QColor pipeColor_ = QColor(0, 120, 215);
    QColor flowColor_ = Qt::white;
    bool flowing_ = false;
    bool reversed_ = false;
    int phase_ = 0;
    QTimer timer_;
};

} // namespace scada
