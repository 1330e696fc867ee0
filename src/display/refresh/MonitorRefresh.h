#pragma once
// The refresh cycle put on the main window: the plant panels that exist, placed on their pages, the main window's
// indicators and trends as the cycle's, and the trend sampling timer. A child of the main window; the cycle's other
// parts (report, alarm list, fire panel) are handed to cycle().parts by the program entry.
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
    // Creates the panels on the main window's pages and runs the cycle on its TimerSyn.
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
    scada::RefreshCycle cycle_;
};

} // namespace scada
