#pragma once
// The main window's refresh cycle (TimerSyn, three times a second): every plant item's list and record go to
// its panels in a fixed order, the active alarm lines of every item are collected, the report and the trends are
// fed, then the alarm list, the lamps and the alarm count are brought up to date.
//
// GUI-free: the cycle drives panels through IRefreshPanel and every other window through the interface it
// implements (RefreshParts), so tests run one tick and look at what it did, in what order.
#include "display/panels/RefreshPanel.h"
#include "display/refresh/RefreshParts.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

namespace scada {

struct RefreshItem {
    QString caption;
    std::span<const TChenRec> list;
    std::vector<IRefreshPanel *> panels;   // in refresh order; items without panels only collect alarms
    RefreshTrend trend = RefreshTrend::None;
    int trendPanel = 0;                    // which panel's trend point feeds the trend
};

class RefreshCycle {
public:
    // Plant items in the cycle's order.
    enum Item { ItemALL, ItemByPass, ItemContur_K0, ItemContur_K1, ItemContur_K2, ItemContur_K3, ItemContur_K4,
                ItemKontur_5, ItemDrycooler_1, ItemDrycooler_2, ItemDrycooler_3, ItemDrycooler_4, ItemTH_1,
                ItemTH_2, ItemSmardt, ItemGlik, ItemPumps, ItemCount };

    RefreshCycle();

    // Adds a panel to an item (after those already there); `feedsTrend` makes its point the item's trend point.
    void addPanel(Item item, IRefreshPanel *panel, bool feedsTrend = false);
    const std::vector<RefreshItem> &items() const { return items_; }
    // The stations (one bit each) whose words the trend's points come from.
    unsigned trendStations(RefreshTrend trend) const;
    // The self-timed systems whose alarms are collected after the items.
    const std::vector<RefreshItem> &selfTimed() const { return selfTimed_; }

    // What the last ticks did and what the next one will do.
    struct View {
        QStringList MemoALLErrors;  // active alarm lines of the last tick
        int LastAlarmCount = 0;
        bool ReportRefresh = false; // a report rebuild is under way: the next tick writes the item sections
        bool PlotSampleDue = false; // the next tick hands every trend one point stamped PlotSampleTime
        QDateTime PlotSampleTime;

        bool operator==(const View &) const = default;
    };
    const View &view() const { return view_; }

    // The windows a tick updates besides the panels, each as it is handed over; each may be absent (nullptr).
    void attachMain(RefreshIndicators *main) { parts_.main = main; }
    void attachTrends(MainTrends *trends) { parts_.trends = trends; }
    void attachFire(const FireSource *fire) { parts_.fire = fire; }
    void attachAlarms(AlarmList *alarms) { parts_.alarms = alarms; }
    void attachReport(MessageReport *report) { parts_.report = report; }

    // One TimerSyn tick.
    void tick();
    // The sampling timer: the next tick hands every trend one point stamped now.
    void tickPlot();
    // A report rebuild has begun: the next tick writes the item sections.
    void requestReportSections() { view_.ReportRefresh = true; }

    // The alarm lines of one list: caption + ": " + description of each active alarm channel.
    static void SynErrors(const QString &caption, std::span<const TChenRec> list, const ImageSource &img,
                          QStringList &lines);
    // The copy of the station images the last tick computed from.
    const PlantImage &image() const { return image_; }
    static QString ErrCountText(int count);

private:
    void refreshItem(const RefreshItem &item);
    // The trend's point, or a gap when a station of `stations` (one bit each) has its link down.
    void plotDraw(RefreshTrend trend, const PlotSample &point, unsigned stations);
    RefreshParts parts_;
    View view_;
    std::vector<RefreshItem> items_;
    std::vector<RefreshItem> selfTimed_;
    PlantImage image_;
    bool running_ = false;
};

} // namespace scada
