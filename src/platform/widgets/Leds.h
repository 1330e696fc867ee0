#pragma once
// Lamps of the panels and editors: a rectangular and a round LED with an optional centre text, and an arrow LED.
// Off, a lamp shows its inactive colour (a dark shade of the active one unless set).
#include "platform/widgets/Instrument.h"

#include <QColor>
#include <QPolygonF>

namespace scada {

class Led : public Instrument {
    Q_OBJECT
public:
    explicit Led(QWidget *parent = nullptr);

    bool active() const { return active_; }
    void setActive(bool on);
    QColor activeColor() const { return activeColor_; }
    void setActiveColor(const QColor &c);
    // Invalid (the default) means a dark shade of the active colour.
    QColor inactiveColor() const;
    void setInactiveColor(const QColor &c);
    QString text() const { return text_; }
    void setText(const QString &text);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c);

    // The colour the lamp's face is filled with now.
    QColor faceColor() const { return active_ ? activeColor_ : inactiveColor(); }

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The face of the lamp, inside the widget's rectangle.
    virtual void paintFace(QPainter &p, const QRectF &r, const QColor &face) const = 0;

private:
    bool active_ = false;
    QColor activeColor_ = QColor(0, 255, 0);
    QColor inactiveColor_;
    QString text_;
    QColor textColor_ = Qt::black;
};

class LedRectangle : public Led {
    Q_OBJECT
public:
    using Led::Led;

protected:
    void paintFace(QPainter &p, const QRectF &r, const QColor &face) const override;
};

class LedRound : public Led {
    Q_OBJECT
public:
    using Led::Led;

protected:
    void paintFace(QPainter &p, const QRectF &r, const QColor &face) const override;
};

class LedArrow : public Led {
    Q_OBJECT
public:
    enum class Direction { Up, Down, Left, Right };
    using Led::Led;

    Direction direction() const { return direction_; }
    void setDirection(Direction d);

    // The arrow's outline inside r: a head half the length and a shaft half the width.
    static QPolygonF arrowPolygon(const QRectF &r, Direction d);

protected:
    void paintFace(QPainter &p, const QRectF &r, const QColor &face) const override;

private:
    Direction direction_ = Direction::Up;
};

} // namespace scada
