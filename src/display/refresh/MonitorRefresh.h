#pragma once
// The refresh cycle put on the main window: every plant panel placed on its page, the main window's indicators and
// trends as the cycle's, the self-timed panels bound to their channel lists (the fire panel is the cycle's fire
// source), and the trend sampling timer. A child of the main window; the cycle's other parts (report, alarm list),
// the plant's on/off window and the tag-list popup that the panels open are attached by the program entry.
#include "display/panels/TagListOpener.h"
#include "display/refresh/RefreshCycle.h"

#include <QObject>
#include <QTimer>
#include <array>

namespace scada {

class TFrALL;
class TFrByPass;
class TFrByPassMini;
class TFrContur_A;
class TFrContur_Out;
class TFrrKontur_5;
class TFrDrycooler;
class TFrTH;
class TFrSmardt;
class TFrGlik;
class TFrPumps;
class TFrCT_M230;
class TFrSysFire;
class TFrSysH2O;
class TForm_On_Off;

class MonitorRefresh : public QObject, public ReportSections, private TagListOpener {
    Q_OBJECT
public:
    // Creates the panels on the main window's pages and runs the cycle on its refresh timer (TimerSyn).
    explicit MonitorRefresh(RefreshHost &monitor);
    ~MonitorRefresh() override;

    // The cycle, which tests tick and read.
    scada::RefreshCycle &cycle() { return cycle_; }
    // One tick, as TimerSyn calls it.
    void TimerSynTimer();

    // The confirmation window the plant panels' on/off key opens; nothing opens while it is absent.
    void attachOnOff(TForm_On_Off *window) { onOff_ = window; }
    // The popup every panel's tag list opens in; the panels open nothing while it is absent.
    void attachTagList(TagListOpener *popup) { tagList_ = popup; }
    // The alarm list and the report the cycle feeds; each may be absent.
    void attachAlarmList(AlarmList *alarms) { cycle_.attachAlarms(alarms); }
    void attachReport(MessageReport *report) { cycle_.attachReport(report); }
    // ReportSections.
    void requestReportSections() override { cycle_.requestReportSections(); }

    // Where the four circuit panels stand on the plant page.
    static QPoint ConturPos(int k);

private:
    // Makes a panel on a page at its place, opening its list through this refresh.
    template <class P, class... A>
    P *place(QWidget *page, const char *name, QPoint at, A &&...args);
    void placePlantPage(RefreshHost &monitor);
    void placeOtherPages(RefreshHost &monitor);
    // The on/off key of a plant panel was pressed.
    void askOnOff();
    // The panels are handed this refresh as their popup, which is attached after they are made.
    void openTagList(const QRect &panelRect, const QString &caption, std::span<const TChenRec> list,
                     CaptionOrder order) override;

    scada::RefreshCycle cycle_;
    // Page "Установка".
    TFrALL *Fr_ALL = nullptr;
    TFrByPassMini *FrByPassMini = nullptr;
    TFrContur_Out *FrContur_K0 = nullptr;
    std::array<TFrContur_A *, 4> FrContur{};
    TFrrKontur_5 *FrKontur_5 = nullptr;
    std::array<TFrDrycooler *, 4> FrDrycooler{};
    std::array<TFrTH *, 2> FrTH{};
    TFrSmardt *Fr_Smardt = nullptr;
    TFrGlik *Fr_Glik = nullptr;
    TFrPumps *Fr_Pumps = nullptr;
    // Page "Оператор".
    TFrALL *Fr_ALL_2 = nullptr;
    TFrByPass *FrByPass = nullptr;
    // Page "Инженерные системы".
    std::array<TFrCT_M230 *, 2> Fr_CT_M2301{};
    TFrSysFire *Fr_SysFire = nullptr;
    TFrSysH2O *Fr_Sys_H2O = nullptr;

    QTimer TimerPlot;
    TagListOpener *tagList_ = nullptr;
    TForm_On_Off *onOff_ = nullptr;
};

} // namespace scada
