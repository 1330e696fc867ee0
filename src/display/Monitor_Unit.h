#pragma once
// The main window: start bar, work-area pages, toolbar, and the timers that pace start-up, shutdown and the
// refresh cycle.
#include "display/shell/Sequencer.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QCheckBox;

namespace scada {

class Led;

class TMonitor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 333;

    explicit TMonitor(QWidget *parent = nullptr);
    ~TMonitor() override;

    // FormCreate after the start checks: placement, folders, trend folder, then the start-up sequencer's timer.
    // hooks: what the sequencer does to the other windows (the main window's own parts are filled in here).
    void create(const QString &programFolder, scada::SequencerHooks hooks, bool startTimer = true);

    scada::Sequencer &sequencer() { return *seq_; }
    // The refresh cycle's tick, called by TimerSyn every 333 ms while it runs.
    void setRefreshTick(std::function<void()> tick) { refreshTick_ = std::move(tick); }
    bool refreshOn() const { return TimerSyn.isActive(); }

    // Work-area pages: "Установка", "Оператор", "Инженерные системы", " Отчет  ".
    enum Page { PagePlant, PageOperator, PageSystems, PageReport };
    QWidget *page(Page p) const;

    // Timer handlers, public for tests.
    void TimerStartTimer();
    void TimerCloseTimer();
    void Key_ExitClick();

    QTimer TimerStart;
    QTimer TimerClose;
    QTimer TimerSyn;

    QWidget *Panel_Start = nullptr, *Panel_Key = nullptr, *Panel_Run = nullptr, *Panel_Conect = nullptr;
    QLabel *StTextPanel = nullptr, *St_Process = nullptr, *St_Nom = nullptr;
    QProgressBar *ProgressBarStart = nullptr;
    QTabWidget *PageControl = nullptr;
    QPushButton *Key_Exit = nullptr, *Key_Tegs = nullptr, *Key_PLC = nullptr, *Key_Doc = nullptr,
                *SpBut_Dop = nullptr, *BitBtnKey = nullptr;
    QCheckBox *Ch_Animation = nullptr;
    scada::Led *Led_Allarm = nullptr, *Led_Fire = nullptr;

    // Toolbar actions that reach other windows.
    std::function<void()> onShowPlcManager;
    std::function<void()> onOperatorAccess;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void syncFromSequencer();
    void Key_DocClick();

    std::unique_ptr<scada::Sequencer> seq_;
    std::function<void()> refreshTick_;
};

extern TMonitor *Monitor;

} // namespace scada
