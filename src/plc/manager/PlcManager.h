#pragma once
// The core of the PLC manager: creation (settings, network configuration, protocol script, archive folders), the
// protocol timers that drive the engine, and the status cycle. GUI-free; the TPLC_Form window binds to it.
#include "plc/archive/DataArchive.h"
#include "plc/archive/EventArchive.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/manager/MessagePane.h"
#include "plc/manager/NetConfig.h"
#include "plc/manager/PlcSettings.h"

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

// The link side the manager drives: the connection window implements it.
class LinkControl {
public:
    virtual ~LinkControl() = default;
    virtual bool linkUp() const = 0;                    // Led_Connect
    virtual QString typeText() const = 0;               // ComBoxTypeConnect's text
    virtual QString typeDescription() const = 0;        // TypeConnectEdit
    virtual void setTypeConnect(int type) = 0;
    virtual void setHostAddr(int port, int a, int b, int c, int d, int host) = 0;
    virtual void connectChannel() = 0;
    virtual void disconnectAll() = 0;
    virtual void startIndication() = 0;                 // its TimerIndication on, caption "Связь с PLC"
};

class PlcManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kProtocolTickMs = 10;  // channels 1, 3 and 4
    static constexpr int kStatusTickMs = 333;   // channel 2
    static constexpr int kWatchdogMs = 1000;
    static constexpr int kReconnectMs = 10000;  // channel 5

    explicit PlcManager(QObject *parent = nullptr);
    ~PlcManager() override;

    // FormCreate. screen is the primary screen's size (EditScreen).
    void create(const QString &programFolder, QSize screen = {});

    // Status cycle (channel 2): the first tick, once a link is attached, applies the [PLC_NET] settings.
    void tickStatus();
    // Protocol channels: step, time-out and speed every 10 ms.
    void tickProtocol();
    void tickReconnect();

    void attachLink(LinkControl *link) { link_ = link; }
    LinkControl *link() const { return link_; }

    // Reconnect timer (channel 5).
    bool reconnectOn() const { return reconnectTimer_.isActive(); }
    void setReconnectOn(bool on);
    // Starts the periodic timers (creation step 15); tests drive the ticks directly instead.
    void startTimers();
    void stopTimers();

    // Settings, as read.
    OptionsSettings options;
    PlcmSettings plcm;
    PlcNetLinkSettings netLink;
    NetConfigResult net;

    ProtocolEngine engine;
    DataArchive datArchive;
    EventArchive evArchive;
    MessagePane MemoMessage;

    bool FormReady = false;
    QString ConfigError;
    QString ProgramFolder;
    QStringList ServerErrors;
    bool LinkStarted = false;
    bool HideOnClose = false;

    QString EditScreen;
    QString Edit_ARC;        // archive root, or "Архивация отсутствует."
    QString Edit_ARC_PLC;    // the station archive folders
    bool archiveSwitchesEnabled = true;
    QString netConfigPath() const;
    QString protocolPath() const;
    QString plcmPath() const;
    QString optionsPath() const;

    // Every line added to the message pane passes here (the exception line uses MemoMessage directly).
    void message(const QString &line) { MemoMessage.add(line); }

signals:
    // After each status tick, for the window's displays.
    void statusTicked();

private:
    void readSettings();
    void applyProtocolSettings();
    void prepareArchiveRoot();
    void prepareStationFolders();
    void firstStatusTick();

    LinkControl *link_ = nullptr;
    QTimer protocolTimer_;
    QTimer statusTimer_;
    QTimer watchdogTimer_;
    QTimer reconnectTimer_;
};

} // namespace scada
