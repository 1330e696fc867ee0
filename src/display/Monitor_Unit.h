#pragma once
// The main window: start bar, work-area pages, toolbar, and the timers that pace start-up, shutdown and the
// refresh cycle. It is its sequencers' ShellView and its refresh's RefreshHost; the PLC manager and the
// other windows reach it, and it reaches them, through the parts handed over by the program entry.
#include "display/refresh/RefreshParts.h"
#include "display/shell/Sequencer.h"
#include "display/trends/OperatorTrends.h"
#include "platform/widgets/ApplyChanged.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QCheckBox;

namespace scada {

class Led;
class MonitorRefresh;
class MonitorReport;
class PlotWidget;
class ReportPrintout;
class TForm_On_Off;
class TagListOpener;

class TMonitor : public QWidget, public ShellView, public RefreshHost, public ReportHost {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 333;

    explicit TMonitor(QWidget *parent = nullptr);
    ~TMonitor() override;

    // FormCreate after the start checks: placement, folders, the trends set up with the [PLOT] settings in force,
    // the plant panels on their pages with the refresh cycle, and the report page. Every window without a place of
    // its own opens over the work area from now on.
    void create(const QString &programFolder);
    // The plot viewer that a double click on a trend opens.
    void attachPlotViewer(TrendViewer *viewer) { viewer_ = viewer; }
    // The PLC manager's window and its exchange, for the sequencers and the toolbar.
    void attachPlc(PlcWindowControl *plc);
    // The real-time monitor, for the sequencers, the toolbar's "Проект" and the report page (its journal copy and
    // its key "Список событий"); nullptr: none.
    void attachMonitor(MonitorControl *monitor);
    // The windows the pages open (after create()): the plant's on/off confirmation and the tag-list popup of the
    // panels, the print form of the report; nullptr: none, the key does nothing.
    void attachOnOff(TForm_On_Off *window);
    void attachTagList(TagListOpener *popup);
    void attachPrintout(ReportPrintout *form);
    // The Modbus TCP server's window, which the shutdown stops; nullptr: none.
    void attachModbus(ModbusControl *modbus) { seq_.attachModbus(modbus); }
    // TimerStart on, once every window exists: the start-up sequencer runs from the first tick of the message loop.
    void beginStartUp();

    scada::Sequencer &sequencer() { return seq_; }
    bool refreshOn() const { return TimerSyn.isActive(); }

    // Work-area pages: "Установка", "Оператор", "Инженерные системы", " Отчет  ".
    enum Page { PagePlant, PageOperator, PageSystems, PageReport };
    QWidget *page(Page p) const;

    // Timer handlers, public for tests.
    void TimerStartTimer();
    void TimerCloseTimer();
    void Key_ExitClick();
    // The on-screen keyboard: a tool window that types into the focused control; nullptr until first asked for.
    void BitBtnKeyClick();
    QWidget *keyboardWindow() const { return keyboard_.get(); }
    // A stop asked by the system (a termination signal): the shutdown without the exit question.
    void stopRequest();

    // ShellView.
    void showStartPanel(bool on) override;
    void showRunPanel(bool on) override;
    void showKeyPanel(bool on) override;
    void showPages(bool on) override;
    void enableKey(Key key) override;
    void setRefresh(bool on) override;
    void shrinkToStartBar() override;
    void closeMainWindow() override { close(); }

    // RefreshIndicators.
    void syncAccessCaption() override;
    void showNoLinkBanner(bool on) override;
    bool animation() const override;
    void showAlarmLamp(bool on) override;
    void showFireLamp(bool on) override;
    void setErrCount(const QString &text) override;

    // The archives' or the operator journal's writes fail: a banner beside "Нет связи" says which, until they
    // succeed again, when it says so for kSaveOkShownMs.
    static constexpr int kSaveOkShownMs = 60000;
    void showSaveFailures();
    void TimerSaveOkTimer();

    // RefreshHost.
    QWidget *panelPage(PanelPage p) const override;
    QTimer &refreshTimer() override { return TimerSyn; }
    QWidget *mainWindow() override { return this; }
    void setTrendStations(std::function<unsigned(RefreshTrend)> stations) override
    {
        trendStations_ = std::move(stations);
    }
    // ReportHost.
    QWidget *reportPage() const override { return page(PageReport); }
    QTabWidget *workPages() const override { return PageControl; }

    // MainTrends: one point of a trend when a point is due; the kept trends written to their files.
    void PlotDraw(RefreshTrend trend, const QDateTime &time, const PlotSample &point) override;
    void PlotGap(RefreshTrend trend, const QDateTime &time) override;
    void PlotsSave() override;

    // The trends of the page "Оператор" (indexed by RefreshTrend).
    std::array<scada::PlotWidget *, kMainTrendCount> Plots{};
    scada::OperatorTrends &trends() { return *trends_; }
    // Trend set-up: folder (warned once when it cannot be made), files, the saving timer.
    void PlotsINI();
    void TimerPlotSaveTimer();
    // A double click on a trend: a copy of it in the plot viewer.
    void Plot_Contur_DblClick(scada::PlotWidget *sender);

    QTimer TimerStart;
    QTimer TimerClose;
    QTimer TimerSyn;
    QTimer TimerPlotSave;
    QTimer TimerSaveOk; // hides the banner that says the writes succeed again

    QWidget *Panel_Start = nullptr, *Panel_Key = nullptr, *Panel_Run = nullptr, *Panel_Conect = nullptr;
    QLabel *Panel_SaveErr = nullptr;
    QLabel *StTextPanel = nullptr, *St_Process = nullptr, *St_Nom = nullptr;
    QProgressBar *ProgressBarStart = nullptr;
    QTabWidget *PageControl = nullptr;
    QPushButton *Key_Exit = nullptr, *Key_Tegs = nullptr, *Key_PLC = nullptr, *Key_Doc = nullptr,
                *SpBut_Dop = nullptr, *BitBtnKey = nullptr;
    QCheckBox *Ch_Animation = nullptr;
    scada::Led *Led_Allarm = nullptr, *Led_Fire = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void syncFromSequencer();
    void Key_DocClick();
    void Key_TegsClick();
    void Key_PLCClick();
    void SpBut_DopClick();
    QWidget *buildOperatorPage();
    // The alarm and fire lamps and the no-link banner: lit, as high as the keys, their room kept when hidden.
    void layOutSignals();
    // The key's clicks run `click`, recorded as the last user action.
    void bindKey(QPushButton *key, void (TMonitor::*click)());

    scada::Sequencer seq_;
    // The window's children, made by create(): the panels with the refresh cycle, and the report page.
    MonitorRefresh *refresh_ = nullptr;
    MonitorReport *report_ = nullptr;
    ShownView<Sequencer::View> shownSeq_;
    std::unique_ptr<scada::OperatorTrends> trends_;
    TrendViewer *viewer_ = nullptr;
    std::function<unsigned(RefreshTrend)> trendStations_;
    std::unique_ptr<QWidget> keyboard_;
};

extern TMonitor *Monitor;

} // namespace scada
