#pragma once
// The refresh cycle put on the main window: the plant panels that exist, placed on their pages, the cycle's
// hooks bound to the main window's controls, and the trend sampling timer.
#include "display/refresh/RefreshCycle.h"

#include <QObject>
#include <QTimer>
#include <array>

namespace scada {

class TMonitor;
class TFrContur_A;

class MonitorRefresh : public QObject {
    Q_OBJECT
public:
    // Creates the panels on the main window's pages and becomes its refresh tick.
    explicit MonitorRefresh(TMonitor &monitor);
    ~MonitorRefresh() override;

    scada::RefreshCycle &cycle() { return cycle_; }
    // One tick, as TimerSyn calls it.
    void TimerSynTimer();

    std::array<TFrContur_A *, 4> FrContur{};
    QTimer TimerPlot;

    // Where the four circuit panels stand on the plant page.
    static QPoint ConturPos(int k);

private:
    TMonitor &monitor_;
    scada::RefreshCycle cycle_;
};

} // namespace scada
