#include "display/refresh/MonitorRefresh.h"

#include "display/panels/TFrALL.h"
#include "display/panels/TFrByPass.h"
#include "display/panels/TFrContur_A.h"
#include "display/panels/TFrContur_Out.h"
#include "display/panels/TFrDrycooler.h"
#include "display/panels/TFrGlik.h"
#include "display/panels/TFrPumps.h"
#include "display/panels/TFrSmardt.h"
#include "display/panels/TFrSystems.h"
#include "display/panels/TFrTH.h"
#include "display/panels/TFrrKontur_5.h"
#include "display/panels/TForm_On_Off.h"
#include "platform/ExceptionLine.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QGridLayout>
#include <QPointer>

namespace scada {

namespace {

constexpr int kPanelGap = 6;

} // namespace

template <class P, class... A>
P *MonitorRefresh::place(QWidget *page, const char *name, QPoint at, A &&...args)
{
    auto *p = new P(std::forward<A>(args)..., page);
    p->setObjectName(QString::fromLatin1(name));
    p->move(at);
    p->setTagList(this);
    return p;
}

QPoint MonitorRefresh::ConturPos(int k) { return {kPanelGap + k * (TFrContur_A::kWidth + kPanelGap), kPanelGap}; }

MonitorRefresh::MonitorRefresh(RefreshHost &monitor) : QObject(monitor.mainWindow())
{
    placePlantPage(monitor);
    placeOtherPages(monitor);

    // The refresh cycle's order: the plant items in their fixed order, each item's panels in theirs.
    using C = RefreshCycle;
    cycle_.addPanel(C::ItemALL, Fr_ALL, true);
    cycle_.addPanel(C::ItemALL, Fr_ALL_2);
    cycle_.addPanel(C::ItemByPass, FrByPass, true);
    cycle_.addPanel(C::ItemByPass, FrByPassMini);
    cycle_.addPanel(C::ItemContur_K0, FrContur_K0);
    for (int k = 0; k < 4; ++k)
        cycle_.addPanel(C::Item(C::ItemContur_K1 + k), FrContur[size_t(k)], true);
    cycle_.addPanel(C::ItemKontur_5, FrKontur_5);
    for (int k = 0; k < 4; ++k)
        cycle_.addPanel(C::Item(C::ItemDrycooler_1 + k), FrDrycooler[size_t(k)]);
    cycle_.addPanel(C::ItemTH_1, FrTH[0]);
    cycle_.addPanel(C::ItemTH_2, FrTH[1]);
    cycle_.addPanel(C::ItemSmardt, Fr_Smardt, true);
    cycle_.addPanel(C::ItemGlik, Fr_Glik);
    cycle_.addPanel(C::ItemPumps, Fr_Pumps);

    // The self-timed panels are bound once, here, to their channel lists.
    Fr_CT_M2301[0]->SetArrasTyps(CT_M230_1_List.span());
    Fr_CT_M2301[1]->SetArrasTyps(CT_M230_2_List.span());
    Fr_SysFire->SetArrasTyps(Sys_Fire_List.span());
    Fr_Sys_H2O->SetArrasTyps(Sys_H2O_List.span());
    for (TFrALL *all : {Fr_ALL, Fr_ALL_2})
        connect(all, &TFrALL::OnOffRequested, this, guarded(all, [this] { askOnOff(); }));

    cycle_.attachMain(&monitor);
    cycle_.attachTrends(&monitor);
    monitor.setTrendStations([self = QPointer<MonitorRefresh>(this)](RefreshTrend t) {
        return self ? self->cycle_.trendStations(t) : 0u;
    });
    cycle_.attachFire(Fr_SysFire);

    connect(&TimerPlot, &QTimer::timeout, this, guarded(&TimerPlot, [this] { cycle_.tickPlot(); }));
    TimerPlot.start(std::max(1, PlotInterval) * 1000);
    // A connection, not a callback the main window keeps: it ends with this object, which may go before or with
    // the main window without either touching the other.
    QTimer &timerSyn = monitor.refreshTimer();
    connect(&timerSyn, &QTimer::timeout, this, guarded(&timerSyn, [this] { TimerSynTimer(); }));
}

MonitorRefresh::~MonitorRefresh() = default;

void MonitorRefresh::openTagList(const QRect &panelRect, const QString &caption, std::span<const TChenRec> list,
                                 CaptionOrder order)
{
    if (tagList_)
        tagList_->openTagList(panelRect, caption, list, order);
}

void MonitorRefresh::askOnOff()
{
    if (onOff_)
        onOff_->Ask(SystemALL[TSystemALL::Sys_Com_En]);
}

// The whole plant on one screen: the four circuits across the top; below them the plant and the small bypass
// panel, the outer circuit's pump station, and the fifth circuit (its summary, dry coolers and evaporator pumps,
// then its chiller, heat exchangers and glycol station).
void MonitorRefresh::placePlantPage(RefreshHost &monitor)
{
    QWidget *page = monitor.panelPage(RefreshHost::PanelPage::Plant);
    const TContur_A *circuits[] = {&Contur_K1, &Contur_K2, &Contur_K3, &Contur_K4};
    for (int k = 0; k < 4; ++k)
        FrContur[size_t(k)] = place<TFrContur_A>(page, QStringLiteral("FrContur_K%1").arg(k + 1).toLatin1(),
                                                 ConturPos(k), *circuits[k]);
    const int g = kPanelGap, row2 = g + TFrContur_A::kHeight + g;
    Fr_ALL = place<TFrALL>(page, "Fr_ALL", {g, row2}, SystemALL);
    FrByPassMini = place<TFrByPassMini>(page, "FrByPassMini", {g, row2 + TFrALL::kHeight + g}, ByPass);
    const int k0x = g + TFrALL::kWidth + g;
    FrContur_K0 = place<TFrContur_Out>(page, "FrContur_K0", {k0x, row2}, Contur_K0);

    int x = k0x + TFrContur_Out::kWidth + g;
    FrKontur_5 = place<TFrrKontur_5>(page, "FrKontur_5", {x, row2}, Contur_5_ALL);
    x += TFrrKontur_5::kWidth + g;
    const TContur_5_Drycooler *coolers[] = {&Drycooler_1, &Drycooler_2, &Drycooler_3, &Drycooler_4};
    for (int k = 0; k < 4; ++k, x += TFrDrycooler::kWidth + g)
        FrDrycooler[size_t(k)] = place<TFrDrycooler>(page, QStringLiteral("FrDrycooler_%1").arg(k + 1).toLatin1(),
                                                     {x, row2}, *coolers[k]);
    Fr_Pumps = place<TFrPumps>(page, "Fr_Pumps", {x, row2}, Pumps_Ev);

    const int row3 = row2 + TFrDrycooler::kHeight + g;
    x = k0x + TFrContur_Out::kWidth + g;
    Fr_Smardt = place<TFrSmardt>(page, "Fr_Smardt", {x, row3}, Smardt);
    x += TFrSmardt::kWidth + g;
    FrTH[0] = place<TFrTH>(page, "FrTH_1", {x, row3}, TH_1);
    x += TFrTH::kWidth + g;
    FrTH[1] = place<TFrTH>(page, "FrTH_2", {x, row3}, TH_2);
    x += TFrTH::kWidth + g;
    Fr_Glik = place<TFrGlik>(page, "Fr_Glik", {x, row3}, GlikolStancion);
}

// "Оператор": the plant and the bypass side by side in the cell of the trends' grid after the last trend;
// "Инженерные системы": the two meters, the fire alarm system and the water supply in a row.
void MonitorRefresh::placeOtherPages(RefreshHost &monitor)
{
    const int g = kPanelGap;
    QWidget *op = monitor.panelPage(RefreshHost::PanelPage::Operator);
    auto *cell = new QWidget(op);
    cell->setObjectName(QStringLiteral("OperatorPanels"));
    cell->setMinimumSize(TFrALL::kWidth + g + TFrByPass::kWidth, std::max(TFrALL::kHeight, TFrByPass::kHeight));
    if (auto *grid = qobject_cast<QGridLayout *>(op->layout())) {
        const int next = grid->count(); // the trends fill the grid two to a row
        grid->addWidget(cell, next / 2, next % 2, Qt::AlignLeft | Qt::AlignTop);
    }
    Fr_ALL_2 = place<TFrALL>(cell, "Fr_ALL_2", {0, 0}, SystemALL);
    FrByPass = place<TFrByPass>(cell, "FrByPass", {TFrALL::kWidth + g, 0}, ByPass);

    QWidget *sys = monitor.panelPage(RefreshHost::PanelPage::Systems);
    Fr_CT_M2301[0] = place<TFrCT_M230>(sys, "Fr_CT_M2301_1", {g, g}, QStringLiteral("Электропитание"));
    Fr_CT_M2301[1] = place<TFrCT_M230>(sys, "Fr_CT_M2301_2", {2 * g + TFrCT_M230::kWidth, g},
                                       QStringLiteral("Электропитание "));
    Fr_SysFire = place<TFrSysFire>(sys, "Fr_SysFire", {3 * g + 2 * TFrCT_M230::kWidth, g});
    Fr_Sys_H2O = place<TFrSysH2O>(sys, "Fr_Sys_H2O", {4 * g + 2 * TFrCT_M230::kWidth + TFrSysFire::kWidth, g});
}

void MonitorRefresh::TimerSynTimer()
{
    // The sampling period follows PLOTINTERVAL should the settings be read again while the program runs.
    const int plotMs = std::max(1, PlotInterval) * 1000;
    if (TimerPlot.interval() != plotMs)
        TimerPlot.start(plotMs);
    cycle_.tick();
}

} // namespace scada
