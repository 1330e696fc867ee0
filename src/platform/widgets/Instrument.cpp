/*
 * Turns left-button mouse actions into signals: pressed on each left press, clicked when the
 * release after a press lands inside the widget, and doubleClicked on a left double click. Every
 * mouse event is accepted, so none passes on to the parent.
 */
#include "platform/widgets/Instrument.h"

#include <QMouseEvent>

namespace scada {

Instrument::Instrument(QWidget *parent) : QWidget(parent) {}

void Instrument::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressedInside_ = true;
        emit pressed();
    }
    event->accept();
}

void Instrument::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pressedInside_) {
        pressedInside_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
    }
    event->accept();
}

void Instrument::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    event->accept();
}

} // namespace scada
