#pragma once
// What the refresh cycle drives besides the plant panels, one interface per window or part of a window; each is
// implemented by its window and handed to the cycle once (RefreshCycle::parts). A part not there is skipped.
#include "display/panels/RefreshPanel.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <span>

class QTimer;
class QTabWidget;
class QWidget;

namespace scada {

// The main window's live trends fed by the cycle.
enum class RefreshTrend { Plot_ALL, Plot_ByPass, Plot_Contur_K1, Plot_Contur_K2, Plot_Contur_K3, Plot_Contur_K4,
                          Plot_Contur_K5, None };

// The main window's own indicators (TMonitor).
class RefreshIndicators {
public:
    virtual ~RefreshIndicators() = default;
    virtual void syncAccessCaption() = 0;        // SpBut_Dop takes the PLC manager's access button caption
    virtual void showNoLinkBanner(bool on) = 0;  // Panel_Conect
    virtual bool animation() const = 0;          // Ch_Animation
    virtual void showAlarmLamp(bool on) = 0;     // Led_Allarm
    virtual void showFireLamp(bool on) = 0;      // Led_Fire
    virtual void setErrCount(const QString &text) = 0; // Lab_ErrCount
};

// The main window's alarm list.
class AlarmList {
public:
    virtual ~AlarmList() = default;
    // SynListErrors: the list reconciled with the tick's active alarm lines.
    virtual void SynListErrors(const QStringList &activeLines) = 0;
};

// The message report of the page " Отчет  ".
class MessageReport {
public:
    virtual ~MessageReport() = default;
    // ReportListChek: the item's caption is checked in the report's content list.
    virtual bool ReportListChek(const QString &caption) const = 0;
    // ReportDraw: one item's section of a rebuild under way, from the image the cycle's tick read.
    virtual void ReportDraw(const QString &caption, std::span<const TChenRec> list, const ImageSource &image) = 0;
    // The report text RichEdit_Mess scrolled to its top, as a rebuild ends.
    virtual void scrollToTop() = 0;
    // ReportOut: the report rebuilt (its item sections come with the next tick).
    virtual void ReportOut() = 0;
    // SynListEvents: the copy of the operator journal brought up to date.
    virtual void SynListEvents() = 0;
};

// The refresh as the report asks it: a rebuild's item sections come with the cycle's next tick.
class ReportSections {
public:
    virtual ~ReportSections() = default;
    virtual void requestReportSections() = 0;
};

// The seven trends of the page "Оператор".
class MainTrends {
public:
    virtual ~MainTrends() = default;
    // PlotDraw: one point of a trend, stamped with its sampling time.
    virtual void PlotDraw(RefreshTrend trend, const QDateTime &time, const PlotSample &point) = 0;
    // A point not taken, stamped with its sampling time: a station the trend reads has its link down.
    virtual void PlotGap(RefreshTrend trend, const QDateTime &time) = 0;
    // PlotsSave: the trend files written (shutdown step 18).
    virtual void PlotsSave() = 0;
};

// The main window as its refresh sees it (TMonitor): the refresh is its child and places the panels on its pages,
// and the cycle feeds its indicators and trends on every tick of its refresh timer.
class RefreshHost : public RefreshIndicators, public MainTrends {
public:
    enum class PanelPage { Plant, Operator, Systems };
    virtual QWidget *panelPage(PanelPage page) const = 0;
    virtual QTimer &refreshTimer() = 0;
    // The window itself, which the refresh lives and ends with.
    virtual QWidget *mainWindow() = 0;
    // The stations (one bit each) each trend's points come from, which its printed page names; the refresh knows
    // which lists feed which trend. Asked at each print.
    virtual void setTrendStations(std::function<unsigned(RefreshTrend)> stations) = 0;
};

// The main window as its report page sees it (TMonitor): the report lives and ends with the window, is built on its
// report page, and is rebuilt whenever the work area's tabs bring that page up.
class ReportHost {
public:
    virtual ~ReportHost() = default;
    virtual QWidget *mainWindow() = 0;
    virtual QWidget *reportPage() const = 0;
    virtual QTabWidget *workPages() const = 0;
};

struct RefreshParts {
    RefreshIndicators *main = nullptr;
    AlarmList *alarms = nullptr;
    MessageReport *report = nullptr;
    MainTrends *trends = nullptr;
    const FireSource *fire = nullptr;
};

} // namespace scada
