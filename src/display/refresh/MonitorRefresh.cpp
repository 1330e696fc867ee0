#include "display/refresh/MonitorRefresh.h"

#include "display/Monitor_Unit.h"
#include "display/panels/TFrContur_A.h"
#include "display/shell/ExceptionLine.h"
#include "display/taglist/ListTegForm.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"


namespace scada {

namespace {
constexpr int kPanelGap = 6;
}

QPoint MonitorRefresh::ConturPos(int k) { return {kPanelGap + k * (TFrContur_A::kWidth + kPanelGap), kPanelGap}; }

MonitorRefresh::MonitorRefresh(TMonitor &monitor) : QObject(&monitor)
{
    const TContur_A *records[] = {&Contur_K1, &Contur_K2, &Contur_K3, &Contur_K4};
    QWidget *plant = monitor.page(TMonitor::PagePlant);
    for (int k = 0; k < 4; ++k) {
        auto *p = new TFrContur_A(*records[k], plant);
        p->setObjectName(QStringLiteral("FrContur_K%1").arg(k + 1));
        p->move(ConturPos(k));
        FrContur[size_t(k)] = p;
        cycle_.addPanel(RefreshCycle::Item(RefreshCycle::ItemContur_K1 + k), p, true);
    }

    // The popup is created after the main window; it is looked up when a list is to open.
    RecordPanel::openList = [](const QRect &rect, const QString &caption, std::span<const TChenRec> list,
                                RecordPanel::CaptionOrder order) {
        if (!ListTegForm)
            return;
        ListTegForm->ElemRect = rect;
        ListTegForm->OpenList(caption, list,
                              order == RecordPanel::CaptionOrder::KeepEmptySuffix
                                  ? TListTegForm::CaptionOrder::KeepEmptySuffix
                                  : TListTegForm::CaptionOrder::OverwriteSuffix);
    };

    cycle_.parts.main = &monitor;
    cycle_.parts.trends = &monitor;

    connect(&TimerPlot, &QTimer::timeout, this, guarded(&TimerPlot, [this] { cycle_.tickPlot(); }));
    TimerPlot.start(std::max(1, PlotInterval) * 1000);
    // A connection, not a callback the main window keeps: it ends with this object, which may go before or with
    // the main window without either touching the other.
    connect(&monitor.TimerSyn, &QTimer::timeout, this, guarded(&monitor.TimerSyn, [this] { TimerSynTimer(); }));
}

MonitorRefresh::~MonitorRefresh() { RecordPanel::openList = nullptr; }

void MonitorRefresh::TimerSynTimer()
{
    // The sampling period follows PLOTINTERVAL should the settings be read again while the program runs.
    const int plotMs = std::max(1, PlotInterval) * 1000;
    if (TimerPlot.interval() != plotMs)
        TimerPlot.start(plotMs);
    cycle_.tick();
}

} // namespace scada
