#pragma once
// The settings of the whole system: "Options.ini", read once as the program starts, before any window (OptionsFile
// below), and "PLCM.ini", read while the PLC manager is created ([PLC_NET] once more at its first status tick). The
// system never writes either file.
// Values that the manager's window shows and changes (intervals, ring size, switches) are kept here, not in its
// controls, with the controls' limits applied, so that they hold before the window exists and without it.
#include <QList>
#include <QString>
#include <QStringList>

namespace scada {

// A value kept within a control's range: below becomes the minimum, above the maximum.
int clampSetting(int v, int lo, int hi);

// Points a main-window trend channel keeps at most (RINGBUF).
inline constexpr int kMaxRingBuf = 1'000'000;

struct OptionsSettings {
    bool demo = false;          // SYSTEM DEMO
    bool manualControl = false; // SYSTEM MAN
    int accessMinutes = 10;     // SYSTEM TIMEMAN, 1..600
    int datInterval = 10;       // ARC DAT_INTERVAL seconds, 1..100
    bool datRegistr = false;    // ARC DAT_REGISTR
    int evInterval = 24;        // ARC EV_INTERVAL hours, 1..100
    bool evRegistr = false;     // ARC EV_REGISTR
    int plotInterval = 10;      // PLOT PLOTINTERVAL seconds, 1..100
    int plotSaveInterval = 60;  // PLOT PLOTSAVEINTERVAL minutes, 1..600
    int ringBuf = 1440;         // PLOT RINGBUF points, 1..kMaxRingBuf
    bool plotActive = false;    // PLOT PLOTACTIVE
    bool plotSaveActive = false; // PLOT PLOTSAVEACTIVE
    bool netEnabledShown = false; // SYSTEM NET_ENABLED (shown only)
    bool readEnabled = false;     // SYSTEM READ_ENABLED (shown only)
    bool writeEnabled = false;    // SYSTEM WRITE_ENABLED (shown only)
    int linkTimeOut = 600;        // SYSTEM TIMEOUT, 10..10000: per-station link-lost limit
    int typeIcons = 0;            // SYSTEM TYPEICONS
    int fullName = 1;             // SYSTEM FULLNAME
    bool pointName = false;       // SYSTEM POINTNAME
    int spinLevel = 2;            // SYSTEM SPINLEVEL
    QString graphViewer = QStringLiteral("graph-viewer"); // PLOT GraphViewer: the graph viewer's program file

    int datIntervalMs() const { return datInterval * 1000; }
    qint64 evIntervalMs() const { return static_cast<qint64>(evInterval) * 3600000; }
    QString ringBufLabel() const; // "буфер: N точек"
};

class IniFile;

// Connections the command server serves at once unless [TCP_SERVER] MAXCONNECTIONS says otherwise, and the most
// it may be given.
inline constexpr int kTcpMaxConnections = 16;
inline constexpr int kTcpMaxConnectionsLimit = 128;
// Entries of the client list read at most ([TCP_SERVER] CLIENTSCOUNT): a list for people to tick, not a
// directory.
inline constexpr int kMaxClientEntries = 1000;
// Seconds a command-server connection may go without completing a request line ([TCP_SERVER] IDLETIMEOUT).
inline constexpr int kTcpIdleSeconds = 60;
inline constexpr int kTcpIdleSecondsMax = 24 * 3600;
// Script tokens per turbo tick at most ([PROTOCOL] KMULT), the limit of its control.
inline constexpr int kMaxKMult = 1000;

struct ClientEntry {
    QString name;
    bool admitted = false;
    bool operator==(const ClientEntry &) const = default;
};

struct PlcmSettings {
    // [MAIN]
    bool connect = false; // NetEnabled
    int left = 720;
    int top = 90;
    bool visible = true;
    int page = 0;
    // [PLC_NET] as read at creation
    QString netConfig = QStringLiteral("NETCONFIG.CFG");
    bool connectEnable = false; // start the engine at once
    // [ComPort]
    QString comPort;
    // [TCP_SERVER]
    bool tcpConnectEnable = false;
    QString tcpPort = QStringLiteral("0");
    QString tcpIp = QStringLiteral("127.0.0.1");
    bool clientsRead = false; // CLIENTSCOUNT above 0: the list below replaces the layout's
    QList<ClientEntry> clients;
    int tcpMaxConnections = kTcpMaxConnections; // MAXCONNECTIONS, 1..kTcpMaxConnectionsLimit
    int tcpIdleSeconds = kTcpIdleSeconds;       // IDLETIMEOUT, 1..kTcpIdleSecondsMax
    // [TCP_MDB_SERVER]
    bool mdbConnectEnable = false;
    QString mdbPort = QStringLiteral("502");
    QString mdbIp = QStringLiteral("127.0.0.1");
    QString mdbMapFile = QStringLiteral("TubPNU.sdb");
    bool mdbStartServer = false;
    bool mdbCheckIndicators = false;
    bool mdbWriteEnabled = false;
    // [PROTOCOL]
    QString protocolFile = QStringLiteral("NETPROTOCOL.PRT");
    bool step = false;
    bool stepEnabled = true; // cleared when cycle or turbo mode is on
    bool cycle = false;
    bool turbo = false; // ends in START's state
    int kmult = 1; // 1..kMaxKMult
};

// [PLC_NET] as the first status tick reads it.
struct PlcNetLinkSettings {
    bool connectEnable = false;
    int typeConnect = -1;
    bool connectRestart = false;
    QString netConfig = QStringLiteral("NETCONFIG.CFG");
    int port = 0;
    int hostA = 0, hostB = 0, hostC = 0, hostD = 0;
    int host = 0; // Host_D
};

// What reading produced for the message pane and whether the file was there.
struct SettingsReadResult {
    bool found = false;
    QStringList messages;
};

// Every count and size is kept within its limit; a value past a limit that is not a control's gets a message.

// Reads "Options.ini" at `path` into `out` and the globals it sets (ApplyOptions). A missing file reads nothing
// and adds operator action 34.
SettingsReadResult ReadOptionsIni(const QString &path, OptionsSettings &out);
SettingsReadResult ReadOptions(const IniFile &ini, OptionsSettings &out);
// The globals the settings set: DemoMode, ManualControl, Plot*, IconMode, NameMode, CutPointName, TreeLevel.
void ApplyOptions(const OptionsSettings &o);

// "Options.ini" as the program read it. It is read once, by the program entry before any window exists (the main
// window's trends start with its [PLOT] settings); each part takes what it needs from this reading: the PLC manager
// the settings and the reading's messages for its pane, the monitor the graph viewer's name. A new key goes into
// OptionsSettings and ReadOptions, and its part reads it here.
struct OptionsFile {
    QString path; // empty: not read yet
    OptionsSettings settings;
    SettingsReadResult result;
};
// The reading of the file at `path`: the one made at start, or, when none was made of that file (a part made
// without the program entry, as tests make them), one made now.
const OptionsFile &ReadOptionsFile(const QString &path);
// The same for the site's file, PathINI/"Options.ini".
const OptionsFile &ReadOptionsFile();
// Forgets the reading (tests, between programs).
void ResetOptionsFile();
// Reads "PLCM.ini" at `path` into `out` and NetEnabled.
SettingsReadResult ReadPlcmIni(const QString &path, PlcmSettings &out);
SettingsReadResult ReadPlcm(const IniFile &ini, PlcmSettings &out);
// Reads [PLC_NET] into `out` and the globals PlcConnectEnable, PlcTypeConnect, PlcConnectRestart, PlcPort,
// UdpHostA..D and HostD.
SettingsReadResult ReadPlcNetLink(const QString &path, PlcNetLinkSettings &out);
SettingsReadResult ReadPlcNetLink(const IniFile &ini, PlcNetLinkSettings &out);

} // namespace scada
