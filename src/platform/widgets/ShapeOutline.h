#pragma once
// The outline of a plant element on a panel: a filled shape whose pen colour and width tell running (green),
// warning (yellow) and alarm (red).
#include "platform/widgets/Instrument.h"

namespace scada {

class ShapeOutline : public Instrument {
    Q_OBJECT
public:
    enum class Kind { Rectangle, RoundRect, Ellipse };
    explicit ShapeOutline(QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind k);
    QColor brushColor() const { return brush_; }
    // Invalid leaves the inside transparent.
    void setBrushColor(const QColor &c);
    QColor penColor() const { return pen_; }
    void setPenColor(const QColor &c);
    int penWidth() const { return penWidth_; }
    void setPenWidth(int w);

    // The rectangle the pen is drawn on: inset by half the pen so that a wide outline stays inside the widget.
    static QRectF outlineRect(const QRectF &widget, int penWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind kind_ = Kind::Rectangle;
    QColor brush_ = QColor(0xEA, 0xEA, 0xEA);
    QColor pen_ = Qt::black;
    int penWidth_ = 1;
};

} // namespace scada
