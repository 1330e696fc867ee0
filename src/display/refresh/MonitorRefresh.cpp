#include "display/refresh/MonitorRefresh.h"

#include "display/Monitor_Unit.h"
#include "display/panels/TFrContur_A.h"
#include "display/taglist/ListTegForm.h"
#include "platform/widgets/Leds.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QLabel>

namespace scada {

namespace {
constexpr int kPanelGap = 6;
}

QPoint MonitorRefresh::ConturPos(int k) { return {kPanelGap + k * (TFrContur_A::kWidth + kPanelGap), kPanelGap}; }

MonitorRefresh::MonitorRefresh(TMonitor &monitor) : QObject(&monitor), monitor_(monitor)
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

    RefreshHooks &h = cycle_.hooks;
    h.showNoLinkBanner = [this](bool on) {
        if (monitor_.Panel_Conect->isHidden() == on)
            monitor_.Panel_Conect->setVisible(on);
    };
    h.animation = [this] { return monitor_.Ch_Animation->isChecked(); };
    h.showAlarmLamp = [this](bool on) {
        if (monitor_.Led_Allarm->isHidden() == on)
            monitor_.Led_Allarm->setVisible(on);
    };
    h.showFireLamp = [this](bool on) {
        if (monitor_.Led_Fire->isHidden() == on)
            monitor_.Led_Fire->setVisible(on);
    };
    // The count label lives on the report page; until that page is built the alarm lamp carries the count.
    h.setErrCount = [this](const QString &text) {
        if (auto *l = monitor_.findChild<QLabel *>(QStringLiteral("Lab_ErrCount")))
            l->setText(text);
        monitor_.Led_Allarm->setToolTip(text);
    };

    connect(&TimerPlot, &QTimer::timeout, this, [this] { cycle_.tickPlot(); });
    TimerPlot.start(std::max(1, PlotInterval) * 1000);
    monitor.setRefreshTick([this] { TimerSynTimer(); });
}

MonitorRefresh::~MonitorRefresh()
{
    monitor_.setRefreshTick({});
    RecordPanel::openList = nullptr;
}

void MonitorRefresh::TimerSynTimer()
{
    // The settings are read after the windows exist, and may change while the program runs.
    const int plotMs = std::max(1, PlotInterval) * 1000;
    if (TimerPlot.interval() != plotMs)
        TimerPlot.start(plotMs);
    cycle_.tick();
}

} // namespace scada
