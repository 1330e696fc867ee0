#pragma once
// Widget tests: counting the paints a widget gets, and letting the event loop run what a change queued.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace scada::test {

// Installed as an event filter, counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs what the event loop has queued and what that queues in turn (an update, then its paint).
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace scada::test
