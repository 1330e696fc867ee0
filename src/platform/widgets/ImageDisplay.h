#pragma once
// A picture, or a series of frames shown in turn while animated (the panels' fan rotations). Panels swap
// pictures by handing over a template's pixmap; an unchanged pixmap (same cache key) repaints nothing.
#include "platform/widgets/Instrument.h"

#include <QList>
#include <QPixmap>
#include <QTimer>

namespace scada {

class ImageDisplay : public Instrument {
    Q_OBJECT
public:
    explicit ImageDisplay(QWidget *parent = nullptr);

    void setPixmap(const QPixmap &pixmap);
    void setFrames(const QList<QPixmap> &frames);
    int frameCount() const { return int(frames_.size()); }
    QPixmap currentPixmap() const;
    int currentFrame() const { return current_; }
    void setCurrentFrame(int index);
    bool stretch() const { return stretch_; }
    void setStretch(bool on);

    bool animated() const { return animated_; }
    // The frames advance only while animated and shown.
    void setAnimated(bool on);
    int frameInterval() const { return timer_.interval(); }
    void setFrameInterval(int ms);
    bool animationRunning() const { return timer_.isActive(); }
    // One animation step (the timer calls it).
    void tickAnimation();

    // Frames of a turning fan drawn in the given colour, for panels without artwork of their own.
    static QList<QPixmap> fanFrames(int side, const QColor &color, int count = 8);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    QList<QPixmap> frames_;
    int current_ = 0;
    bool stretch_ = true;
    bool animated_ = false;
    QTimer timer_;
};

} // namespace scada
