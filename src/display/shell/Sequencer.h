#pragma once
// The start-up and shutdown sequencers of the main window: one numbered step per timer tick, so that the windows
// stay responsive and the operator sees each step in the start bar. GUI-free: every action on another window goes
// through the hooks, which the program entry wires to the real windows.
#include <QString>
#include <functional>

namespace scada {

struct SequencerHooks {
    // PLC manager.
    std::function<bool()> plcFormReady;
    std::function<QString()> configError;
    std::function<void(bool)> setHideOnClose;
    std::function<void()> hidePlcForm;
    std::function<void()> terminalClick;       // BitBtnTerminal
    std::function<QString()> linkDescription;  // EditTypeConnectMess
    std::function<bool()> linkLampOn;          // LedConnect
    std::function<void()> startEngineCycleTurbo; // cycle on, reset, start, turbo on
    std::function<bool()> serverSwitchOn;      // ConnectCheck
    std::function<bool()> serverStart;         // ServerStart: server active afterwards
    std::function<QString()> serverErrors;     // ServerErrors joined by line breaks
    std::function<void(int)> showPlcPage;
    std::function<void()> scrollToFirstStation;
    std::function<void(bool)> setReconnect;
    std::function<void()> loadDumps;           // ImageLoadDumpsClick
    std::function<void(const QString &)> savePlcFormPos;
    std::function<void()> closePlcForm;
    std::function<void()> writePartialArchive;
    // Connection window.
    std::function<void()> connectLink;         // Button_UDP_ConnClick
    std::function<void()> hideLinkWindow;
    std::function<void()> stopLinkIndication;
    std::function<void()> disconnectAll;
    std::function<void()> closeLinkWindow;
    // Main window.
    std::function<void(const QString &)> showMessage; // a message box
    std::function<void()> requestClose;              // the exit request
    std::function<void(bool)> showKeyPanel;
    std::function<void(bool)> showRunPanel;
    std::function<void(bool)> showStartPanel;
    std::function<void(bool)> showPages;
    std::function<void(int)> enableKey;              // 0 Key_Tegs, 1 Key_PLC, 2 Key_Doc, 3 SpBut_Dop
    std::function<void(bool)> setRefresh;            // TimerSyn
    std::function<void()> shrinkToStartBar;
    std::function<void()> closeMainWindow;
    std::function<void()> saveTrends;
    std::function<void()> saveMonitorPos;
};

class Sequencer {
public:
    static constexpr int kLastStartStep = 70;
    static constexpr int kLastCloseStep = 20;
    static constexpr int kFirstIntervalMs = 25;
    static constexpr int kStartIntervalMs = 50;   // from step 1
    static constexpr int kLateIntervalMs = 200;   // from step 59
    static constexpr int kCloseIntervalMs = 25;

    explicit Sequencer(SequencerHooks hooks) : h_(std::move(hooks)) {}

    // TimerStartTimer / TimerCloseTimer: run the current step, then advance.
    void tickStart();
    void tickClose();

    // Key_ExitClick: in service mode closes at once; otherwise asks and, on Yes, starts the shutdown.
    void exitRequest();

    int StartStep = 0;
    int CloseStep = 0;
    bool LinkAtStart = false;
    bool CloseAllowed = false;
    bool startTimerOn = false;
    int startInterval = kFirstIntervalMs;
    bool closeTimerOn = false;
    int progressMax = kLastStartStep;
    int progressPos = 0;
    QString St_Process = QStringLiteral("Загрузка исполняемых файлов");
    QString StTextPanel = QStringLiteral("Инициализация :");
    QString St_Nom = QStringLiteral("0");

private:
    // Returns false when the step stops the sequencer without advancing.
    bool startStep(int step);
    void closeStep(int step);
    QString linkText() const;

    SequencerHooks h_;
    bool serverActive_ = false;
};

} // namespace scada
