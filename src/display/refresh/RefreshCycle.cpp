/*
 * Runs one refresh of the plant display. The constructor fixes the plant items and the self-timed
 * systems, and addPanel attaches panels to items. tick captures one copy of the station images,
 * walks every item in order to feed its panels, the report and the trends, and then collects the
 * self-timed systems' alarm lines. tickPlot and requestReportSections only set flags in view_,
 * which the next tick reads and clears. MemoALLErrors is rebuilt on each tick and then handed to
 * the alarm list. A tick called while another runs returns at once.
 */
#include "display/refresh/RefreshCycle.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

namespace scada {

RefreshCycle::RefreshCycle()
{
    using T = RefreshTrend;
    // Each item starts with no panels and trendPanel 0, so until addPanel marks a panel, the first
    // panel added feeds the item's trend.
    const auto item = [](const char16_t *caption, std::span<const TChenRec> list, T trend = T::None) {
        return RefreshItem{QString::fromUtf16(caption), list, {}, trend, 0};
    };
    // This order must match the Item enum, because addPanel indexes items_ by the enum value and
    // the chiller code reads items_[ItemByPass]; for example, ItemByPass is 1 and names the second
    // entry.
    items_ = {
        item(u"Общее (управление установкой)", SystemALL_List.span(), T::Plot_ALL),
        item(u"Байпас", ByPass_List.span(), T::Plot_ByPass),
        item(u"Насосная станция", Contur_K0_List.span()),
        item(u"Контур №1", Contur_K1_List.span(), T::Plot_Contur_K1),
        item(u"Контур №2", Contur_K2_List.span(), T::Plot_Contur_K2),
        item(u"Контур №3", Contur_K3_List.span(), T::Plot_Contur_K3),
        item(u"Контур №4", Contur_K4_List.span(), T::Plot_Contur_K4),
        item(u"Контур №5", Contur_5_ALL_List.span()),
        item(u"Драйкулер №1", Drycooler_1_List.span()),
        item(u"Драйкулер №2", Drycooler_2_List.span()),
        item(u"Драйкулер №3", Drycooler_3_List.span()),
        item(u"Драйкулер №4", Drycooler_4_List.span()),
        item(u"Теплообменник №1", TH_1_List.span()),
        item(u"Теплообменник №2", TH_2_List.span()),
        item(u"Чиллер (Smardt)", Smardt_List.span(), T::Plot_Contur_K5),
        item(u"Станция гликоля", GlikolStancion_List.span()),
        item(u"Насосы испарителя", Pumps_Ev_List.span()),
    };
    // These systems never get panels or a trend; tick only collects their alarm lines, after all
    // the items.
    selfTimed_ = {
        item(u"Сч.электроэн.(ВВОД №1)", CT_M230_1_List.span()),
        item(u"Сч.электроэн.(ВВОД №2)", CT_M230_2_List.span()),
        item(u"Пожар.сигнализация", Sys_Fire_List.span()),
        item(u"Водоснабжение", Sys_H2O_List.span()),
    };
}

void RefreshCycle::addPanel(Item item, IRefreshPanel *panel, bool feedsTrend)
{
    // at() throws std::out_of_range for ItemCount or any cast value past the list.
    RefreshItem &it = items_.at(size_t(item));
    // The index is the panel's position before push_back, so the third panel added gets 2; a later
    // feedsTrend panel takes the trend point over from an earlier one.
    if (feedsTrend)
        it.trendPanel = int(it.panels.size());
    it.panels.push_back(panel);
}

void RefreshCycle::SynErrors(const QString &caption, std::span<const TChenRec> list, const ImageSource &img,
                             QStringList &lines)
{
    // Only alarm channels whose bit is set in img give a line, in list order; a channel listed
    // twice gives two lines.
    for (const TChenRec &c : list)
        if (TypeErrChen(c) && FlagEnabled(c, img))
            lines.append(caption + QStringLiteral(": ") + c.Description);
}

QString RefreshCycle::ErrCountText(int count)
{
    // A count of 3 gives the total text ending in "3"; zero or a negative count gives the no-alarm
    // text.
    return count > 0 ? QStringLiteral("Всего активных аварий: ") + QString::number(count)
                     : QStringLiteral("нет активных аварий");
}

void RefreshCycle::tickPlot()
{
    // The next tick reads both fields in plotDraw and clears PlotSampleDue after all items, so
    // each sampling tick gives every trend at most one point, all with the same time.
    view_.PlotSampleDue = true;
    view_.PlotSampleTime = Clock::instance().now();
}

namespace {

// The stations whose words a list's channels read, one bit each.
unsigned stationsOf(std::span<const TChenRec> list)
{
    // Channels at stations 0 and 2 give 0b101 = 5; a channel whose Plc fails validStation marks
    // nothing.
    unsigned stations = 0;
    for (const TChenRec &c : list)
        if (validStation(c.Plc))
            stations |= 1u << c.Plc;
    return stations;
}

// A station whose link is down keeps in its image the last words it gave, not the plant's. A demonstration's images
// are its dumps, which no link gives.
bool anyLinkDown(unsigned stations)
{
    // In demonstration mode a trend is never gapped.
    if (DemoMode)
        return false;
    // Only stations below MaxPLC are checked, so bits above that never cause a gap.
    for (int p = 0; p < MaxPLC; ++p)
        if (stations & (1u << p) && PLCNet[size_t(p)].LinkOK == 0)
            return true;
    return false;
}

} // namespace

unsigned RefreshCycle::trendStations(RefreshTrend trend) const
{
    unsigned stations = 0;
    // RefreshTrend::None matches no item, so trendStations(None) is 0; items sharing a trend have
    // their stations ORed together.
    for (const RefreshItem &it : items_)
        if (it.trend == trend && trend != RefreshTrend::None)
            stations |= stationsOf(it.list);
    // The chiller's trend shows the bypass's water temperature too.
    if (trend == RefreshTrend::Plot_Contur_K5)
        stations |= stationsOf(items_[ItemByPass].list);
    return stations;
}

void RefreshCycle::plotDraw(RefreshTrend trend, const PlotSample &point, unsigned stations)
{
    // Between sampling ticks PlotSampleDue is false, so nothing is drawn; nothing is drawn either
    // with plotting off or no trend window attached.
    if (trend == RefreshTrend::None || !PlotActive || !view_.PlotSampleDue || !parts_.trends)
        return;
    // A point of a station that does not answer would draw its frozen image as a steady plant: the trend shows a gap.
    if (anyLinkDown(stations))
        parts_.trends->PlotGap(trend, view_.PlotSampleTime);
    else
        parts_.trends->PlotDraw(trend, view_.PlotSampleTime, point);
}

void RefreshCycle::refreshItem(const RefreshItem &it)
{
    // An item checked in the report list writes its section while a rebuild is under way.
    if (view_.ReportRefresh && parts_.report && parts_.report->ReportListChek(it.caption))
        parts_.report->ReportDraw(it.caption, it.list, image_);
    // Alarm lines are appended item by item in the constructor's order, so the alarm list receives
    // them grouped by item.
    SynErrors(it.caption, it.list, image_, view_.MemoALLErrors);
    // Read once per item, so all of an item's panels get the same animation setting.
    const bool animation = parts_.main && parts_.main->animation();
    for (size_t i = 0; i < it.panels.size(); ++i) {
        IRefreshPanel *p = it.panels[i];
        if (p->HasAnimation())
            p->SetAnimation(animation);
        p->SetCaption(it.caption);
        p->SetArrayDat(it.list);
        // Every panel of every item gets the same image_ captured at the start of the tick, so all
        // panels show one moment.
        p->SetSynxroDat(image_);
        // Only the panel at trendPanel goes on, and only if it has a point; a trendPanel past the
        // end matches no panel.
        if (int(i) != it.trendPanel || !p->PlotPoint())
            continue;
        // Copied so that the bypass substitution below leaves the panel's own point unchanged.
        PlotSample point = *p->PlotPoint();
        unsigned stations = stationsOf(it.list);
        // The chiller's trend shows the bypass's water temperature as its first channel.
        if (it.trend == RefreshTrend::Plot_Contur_K5) {
            const RefreshItem &bp = items_[ItemByPass];
            // The chiller point takes slot 4 of the bypass's trend point as its slot 0, but only
            // when the bypass's trend panel is in range and has a point; otherwise the chiller
            // keeps its own slot 0 and its own stations.
            if (!bp.panels.empty() && size_t(bp.trendPanel) < bp.panels.size())
                if (const PlotSample *b = bp.panels[size_t(bp.trendPanel)]->PlotPoint()) {
                    point[0] = (*b)[4];
                    stations |= stationsOf(bp.list);
                }
        }
        // When the bypass value was taken, its stations are included too, so a bypass station with
        // its link down gaps the chiller trend.
        plotDraw(it.trend, point, stations);
    }
}

void RefreshCycle::tick()
{
    // A tick called while one is running returns without doing anything.
    if (running_)
        return;
    running_ = true;
    // Done clears running_ on every way out of tick, exceptions included, so the guard cannot stay
    // set.
    struct Done {
        bool &f;
        ~Done() { f = false; }
    } done{running_};
    SetCurrent("Monitor", "TimerSynTimer");

    AlarmReset = false;
    RefreshIndicators *main = parts_.main;
    if (main) {
        main->syncAccessCaption();
        // The banner follows the link of station 0 only.
        main->showNoLinkBanner(PLCNet[0].LinkOK == 0);
    }
    // Captured once, before any item, so every item, panel, report section and alarm line of this
    // tick reads the same copy, which image() shows afterwards.
    image_.capture();
    // Cleared before refreshItem appends to it; the list ends the tick with the lines of all items
    // and self-timed systems.
    view_.MemoALLErrors.clear();
    for (const RefreshItem &it : items_)
        refreshItem(it);
    for (const RefreshItem &it : selfTimed_)
        SynErrors(it.caption, it.list, image_, view_.MemoALLErrors);
    // Cleared only after every item has drawn, so one tickPlot gives each trend one point.
    view_.PlotSampleDue = false;
    // ReportRefresh stayed set through the items, so each checked item wrote its section; clearing
    // it here limits a rebuild to one tick.
    if (view_.ReportRefresh) {
        if (parts_.report)
            parts_.report->scrollToTop();
        view_.ReportRefresh = false;
    }
    if (parts_.alarms)
        parts_.alarms->SynListErrors(view_.MemoALLErrors);
    if (main) {
        // LastAlarmCount here still holds the count from before the update below.
        main->showAlarmLamp(view_.LastAlarmCount > 0);
        main->showFireLamp(parts_.fire && parts_.fire->Fire());
    }
    // Only a change in the number of lines triggers this: 2 to 3 rebuilds the report and resets
    // the count text, but swapping one alarm for another at the same count does neither.
    if (view_.MemoALLErrors.size() != view_.LastAlarmCount) {
        view_.LastAlarmCount = int(view_.MemoALLErrors.size());
        if (parts_.report)
            parts_.report->ReportOut();
        if (main)
            main->setErrCount(ErrCountText(view_.LastAlarmCount));
    }
    if (parts_.report)
        parts_.report->SynListEvents();
}

} // namespace scada
