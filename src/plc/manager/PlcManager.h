#pragma once
// The core of the PLC manager: creation (settings, network configuration, protocol script, archive folders), the
// protocol timers that drive the engine, and the status cycle. GUI-free; the TPLC_Form window binds to it.
#include "plc/archive/DataArchive.h"
#include "plc/archive/EventArchive.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/LinkPump.h"
#include "plc/link/ChannelWindow.h"
#include "plc/login/AccessSession.h"
#include "plc/manager/MessagePane.h"
#include "plc/manager/NetConfig.h"
#include "plc/manager/PlcArcLink.h"
#include "plc/manager/PlcControl.h"
#include "plc/settings/PlcSettings.h"
#include "plc/manager/PlcService.h"
#include "plc/server/ClientList.h"
#include "plc/server/ArcExtentDisplay.h"
#include "plc/server/CommandServer.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "plc/server/TranslatorWiring.h"

#include <QDateTime>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace scada {

// What the status tick shows for the PLC clock panel of one station.
struct PlcClockView {
    int hours = 0, minutes = 0, seconds = 0;
    QString day, month; // day and month texts ("1" when outside their range)
    int year = 2000;
    int powerHours = 0, powerMinutes = 0, powerSeconds = 0;
    QString powerDay, powerMonth; // "01" when outside their range
    int breaks = 0;               // BreakPLC as four BCD digits
    int running = 0;              // RessursPLC as four BCD digits
};
// The clock panel's values from a station's image words.
PlcClockView ComputePlcClock(int station);

// Tree icons of the station nodes: icon per node 1..n, or -1 where the node keeps its icon.
struct StationIcons {
    QList<int> icons;
    bool errorLamp = false; // LedErrConnect
};
// The status tick's station icons. Stations whose Status is emptied (link lamp off) are changed in PLCNet.
StationIcons ComputeStationIcons(int stationCount, bool linkLampOn);

// One point pair of the exchange plot: read cycles per minute.
struct ExchangePlotPoint {
    QDateTime time;
    int good = 0;
    int failed = 0;
};

// The dump page's selection: the station shown, its image slot and the selected word.
struct DumpSelection {
    int station = -1;  // ComboBoxGrid
    int slot = 0;      // iIntOutDump
    int address = 0;   // iIntOutAdr
    QString stationText() const;
    // iIntOutPLC: NetAddr * 256 + Node of the station.
    int plcAddress() const;
    // EditRdDumpMacros: the slot's ReadDump and its NetAddr and Node as two hexadecimal digits each.
    QString readMacro() const;
    // EditWrDumpMacros: the write command line of `value` at the selected address, without its leading "Call ".
    QString writeMacro(uint16_t value) const;
};

// What the manager window shows of the manager itself, beside its cores.
struct PlcManagerView {
    bool FormReady = false;  // creation finished
    QString ConfigError;     // the network configuration's error, said at start-up
    QString ProgramFolder;   // with its trailing slash (Edit_Path)
    bool LinkStarted = false; // the first status tick applied the link settings
    bool HideOnClose = false;
    QString EditScreen;
    QString Edit_ARC;        // archive root, or "Архивация отсутствует."
    QString Edit_ARC_PLC;    // the station archive folders
    bool archiveSwitchesEnabled = true; // false when the archive root cannot be created
    // The high-resolution counter's frequency (counts per second): 0 until the first TimerSyn tick.
    int64_t PerfFrequency = 0;
    // Duration of the engine's latest tick, milliseconds (IndTimeStep).
    double IndTimeStep = 0;
    // Max_Syn; nothing else feeds the "Syn:" displays.
    int Max_Syn = 0;

    bool operator==(const PlcManagerView &) const = default;
};

// The link over the channel core, its indication tick, and the window that shows the channel once one is attached.
class ChannelLink final : public LinkControl {
public:
    ChannelLink(ConnectCore &c, QTimer &indication) : c_(c), indication_(indication) {}
    LinkState linkState() const override { return c_.linkState(); }
    int typeIndex() const override { return c_.typeIndex(); }
    QString typeText() const override { return c_.typeText(); }
    QString typeDescription() const override { return c_.typeDescription(); }
    void setTypeConnect(int type) override { c_.SetTypeConnect(type); }
    void setHostAddr(int port, int a, int b, int c, int d, int host) override { c_.SetHostAddr(port, a, b, c, d, host); }
    void connectChannel() override { c_.ConnectChannel(); }
    void disconnectAll() override { c_.DisConnectAll(); }
    void startIndication() override;
    void stopIndication() override { indication_.stop(); }
    void hideWindow() override;
    void closeWindow() override;
    void toggleTerminal(int top, int width) override;
    void attachWindow(ChannelWindow *window) { window_ = window; }

private:
    ConnectCore &c_;
    QTimer &indication_;
    ChannelWindow *window_ = nullptr;
};

// The manager's window: each page that shows and drives a core of the manager binds to it as the manager hands it
// over (PlcManager::bindPages); nothing else reaches the cores whole.
class PlcManagerPages {
public:
    virtual ~PlcManagerPages() = default;
    // "Протокол": the engine's modes and keys; "Настройки": the link time-out.
    virtual void bindEngine(ProtocolEngine &engine) = 0;
    // "TCP сервер": the server, the client list it admits and its log.
    virtual void bindServer(CommandServer &server, ClientList &clients, ServerLog &log) = 0;
    // "ARC": the two archives' switches and periods.
    virtual void bindArchives(DataArchive &data, EventArchive &events) = 0;
    // The operator's login and the key that ends the access period.
    virtual void bindAccess(AccessSession &access) = 0;
    // "Log": the message pane and its clear key.
    virtual void bindMessages(MessagePane &pane) = 0;
};

class PlcManager : public QObject, public ExchangeControl {
    Q_OBJECT
public:
    static constexpr int kProtocolTickMs = 10;  // channels 1, 3 and 4
    static constexpr int kStatusTickMs = 333;   // channel 2
    static constexpr int kWatchdogMs = 1000;
    static constexpr int kReconnectMs = 10000;  // channel 5
    static constexpr int kSynTickMs = 1000;     // TimerSyn
    static constexpr int kPlotTickMs = 60000;   // Timer_Plot

    explicit PlcManager(QObject *parent = nullptr);
    ~PlcManager() override;

    // FormCreate. screen is the primary screen's size (EditScreen).
    void create(const QString &programFolder, QSize screen = {});

    // Status cycle (channel 2): the first tick, once a link is attached, applies the [PLC_NET] settings.
    void tickStatus();
    // Protocol channels: step, time-out and speed every 10 ms.
    void tickProtocol();
    void tickReconnect();
    // NetTimer (50 ms): the link pump.
    void tickPump();
    // The link channel's TimerIndication (its serial lines, lamps and log) and the modem machines' base tick;
    // the modem tick runs from the start to the end, so that a hang-up asked for at shutdown goes out.
    void tickIndication();
    void tickModem();
    // TimerSyn (1 s): the counter frequency, the engine's step time.
    void tickSyn();
    // Timer_Plot (60 s): good and failed read cycles since the last tick, as one plot point.
    ExchangePlotPoint tickPlot();
    // TimerManual (1 s while access is open).
    void tickAccess();

    // The link channel; nullptr until useOwnLink().
    LinkControl *link() const override { return link_; }
    ArcLink &archiveLink() override { return arcLink_; }

    // Reconnect timer (channel 5).
    bool reconnectOn() const { return pump_.TimerSetConnectOn() && reconnectTimer_.isActive(); }
    // Button_Connect: connects a link that is down, cuts one that is up (through the pump, which then stops the
    // reconnection).
    void toggleConnection();
    // Led_Tm_OnConnDblClick.
    void toggleReconnect() { setReconnectOn(!reconnectOn()); }
    void setReconnectOn(bool on) override;
    // Starts the periodic timers (creation step 15); tests drive the ticks directly instead.
    void startTimers();
    void stopTimers();

    // --- The cores it owns: each window that binds to one is handed it; the rest read them -----------------------
    // The manager's window binds its pages, once, before it shows anything.
    void bindPages(PlcManagerPages &pages);
    // The link channel's window (nullptr: none): bound to the channel, and shown and hidden by the link.
    void attachChannelWindow(ChannelWindow *window);
    // The status cycle and the sequencers drive the manager's own link channel from now on (until then, none).
    // The link channel becomes the manager's own, showing the configured link type and peer ([PLC_NET]) at once:
    // the start-up shows it before the first status tick connects it.
    void useOwnLink();
    const ProtocolEngine &engine() const { return engine_; }
    // The pump between the channel and the engine, for its counters.
    const LinkPump &pump() const { return pump_; }
    const CommandServer &server() const { return server_; }
    // The operator's access period.
    const AccessSession &access() const { return access_; }
    // The archive extent display of the "ARC" page.
    const ArcExtentDisplay &arcExtent() const { return arcExtent_; }
    // `But_Info_ARC`: asks for a station's archive extent and runs the display's timer (Timer_Info_ARC, 100 ms)
    // until it has its answer.
    void askArcExtent(int station, const QString &stationText);
    void tickInfoArc();
    const DataArchive &datArchive() const { return datArchive_; }
    const EventArchive &evArchive() const { return evArchive_; }
    // The message pane.
    const MessagePane &MemoMessage() const { return MemoMessage_; }

    // --- Settings, as read at creation --------------------------------------------------------------------------
    const OptionsSettings &options() const { return options_; }
    const PlcmSettings &plcm() const { return plcm_; }
    const NetConfigResult &net() const { return net_; }
    // SpinEditInterval: the access period's length, kept for the next reading of the settings too.
    void setAccessMinutes(int minutes);

    // --- What the window shows of the manager itself --------------------------------------------------------------
    const PlcManagerView &view() const { return view_; }
    // Set by the start-up: closing the window only hides it while the program runs.
    void setHideOnClose(bool hide) { view_.HideOnClose = hide; }
    void resetMaxSyn() { view_.Max_Syn = 0; }
    // ExchangeControl's start-up checks read these.
    bool formReady() const { return view_.FormReady; }
    const QString &configError() const { return view_.ConfigError; }

    // --- The dump page ----------------------------------------------------------------------------------------------
    const DumpSelection &dump() const { return dump_; }
    // ComboBoxGridChange.
    void selectDumpStation(int station);
    // The grid's selected cell.
    void selectDumpAddress(int address) { dump_.address = address; }
    // SpButRecClick: queues the word write of `value` at the selected address, logs it. False (and a pane line)
    // without operator access or a valid slot. `shownBefore` is the cell's former text.
    bool writeDumpWord(uint16_t value, const QString &shownBefore);
    // The page's service commands for the station of ComboBoxPLCSyn.
    bool serviceCommand(ServiceCommand c, int station);
    // SpeedButton1: one diagnostics line.
    void addDiagnosticsLine();
    QString netConfigPath() const;
    QString protocolPath() const;
    QString plcmPath() const;

    // The exchange as the main window's sequencers drive it.
    void startExchange() override;
    void loadDumps() override;
    void writePartialArchive() override { datArchive_.writePartialBlocks(); }
    bool serverSwitchOn() const override { return server_.connectEnabled(); }
    bool startServer() override;
    QString serverErrorsText() const override;
    void stopServer() override;
    QByteArray engineLine() const override { return engine_.state().ProtLine; }
    bool switchProtocol(const QString &path, const QString &label) override;
    void addExceptionLine(const QString &line) override { MemoMessage_.addException(line); }

    // Every line added to the message pane passes here (the exception line uses MemoMessage directly).
    void message(const QString &line) { MemoMessage_.add(line); }
    // The temporary files that writes interrupted by a kill left, removed at start, one line each.
    void interruptedWritesRemoved(const QStringList &files);

signals:
    // The engine runs another script (switchProtocol): the window shows its name and rows.
    void protocolSwitched(const QString &label);
    // After each status tick, for the window's displays.
    void statusTicked();
    void synTicked();
    void plotPoint(const ExchangePlotPoint &p);
    void arcInfoTicked();

private:
    void readSettings();
    void probeComPort();
    void applyProtocolSettings();
    void prepareArchiveRoot();
    void prepareStationFolders();
    void firstStatusTick();

    // Settings, as read.
    OptionsSettings options_;
    PlcmSettings plcm_;
    PlcNetLinkSettings netLink_;
    NetConfigResult net_;

    ProtocolEngine engine_;
    ConnectCore channel_;
    LinkPump pump_{engine_, channel_};
    ClientList clients_;
    ServerLog serverLog_;
    Translator translator_{clients_, serverLog_};
    CommandServer server_{translator_};
    AccessSession access_;
    ArcExtentDisplay arcExtent_{translator_};
    EngineInterpreter interpreter_{translator_, engine_};
    PlcArcLink arcLink_{interpreter_};
    DataArchive datArchive_;
    EventArchive evArchive_;
    MessagePane MemoMessage_;

    PlcManagerView view_;
    DumpSelection dump_;
    // Read-cycle counts at the last plot tick.
    int plotGood_ = 0, plotFailed_ = 0;

    LinkControl *link_ = nullptr;
    QTimer netTimer_;
    QTimer protocolTimer_;
    QTimer statusTimer_;
    QTimer watchdogTimer_;
    QTimer reconnectTimer_;
    QTimer synTimer_;
    QTimer plotTimer_;
    QTimer accessTimer_;
    QTimer infoArcTimer_;
    QTimer indicationTimer_;
    QTimer modemTimer_;
    // After the timers it drives.
    std::unique_ptr<ChannelLink> channelLink_;
};

} // namespace scada
