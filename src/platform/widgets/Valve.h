#pragma once
// A valve symbol: two triangles meeting at the stem, filled with the open or the closed colour.
#include "platform/widgets/Instrument.h"

namespace scada {

class Valve : public Instrument {
    Q_OBJECT
public:
    explicit Valve(QWidget *parent = nullptr);

    bool opened() const { return opened_; }
    void setOpened(bool on);
    Qt::Orientation orientation() const { return orientation_; }
    void setOrientation(Qt::Orientation o);
    QColor openColor() const { return openColor_; }
    void setOpenColor(const QColor &c);
    QColor closedColor() const { return closedColor_; }
    void setClosedColor(const QColor &c);

    // The two triangles of the body inside r, for a flow along the orientation.
    static QPolygonF bodyPolygon(const QRectF &r, Qt::Orientation o);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool opened_ = false;
    Qt::Orientation orientation_ = Qt::Horizontal;
    QColor openColor_ = QColor(0, 200, 0);
    QColor closedColor_ = QColor(160, 160, 160);
};

} // namespace scada
