#pragma once
// Base of the painted instruments: the mouse signals the panels bind to (a click on most controls asks for the
// panel's tag list) and the compare-before-repaint rule every setter follows, since the panels refresh three
// times a second and an unchanged value must repaint nothing.
#include <QWidget>

namespace scada {

class Instrument : public QWidget {
    Q_OBJECT
public:
    explicit Instrument(QWidget *parent = nullptr);

signals:
    void pressed();
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    // Stores the value and schedules a repaint; false (and nothing else) when it is unchanged.
    template <class T>
    bool change(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        update();
        return true;
    }

private:
    bool pressedInside_ = false;
};

} // namespace scada
