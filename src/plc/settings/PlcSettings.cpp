/*
 * Reads the program's INI files into settings structs and publishes parts of them to global
 * variables. Options.ini goes into OptionsSettings, cached for one path at a time. ReadPlcmIni's
 * file goes into PlcmSettings, and the PLC_NET section into PlcNetLinkSettings. Integers are
 * clamped into fixed ranges, some with a message naming the key. Text values are cut to a maximum
 * length through IniFile::readBounded. Each reader returns a SettingsReadResult that carries found
 * and the messages for the caller.
 */
#include "plc/settings/PlcSettings.h"

#include "platform/FileRead.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"


#include <functional>

namespace scada {

// For example, clampSetting(0, 1, 600) gives 1 and clampSetting(700, 1, 600) gives 600.
int clampSetting(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

QString OptionsSettings::ringBufLabel() const
{
    return QStringLiteral("буфер: ") + CountText(ringBuf, u"точка", u"точки", u"точек");
}

namespace {

QString opened(const QString &path) { return QStringLiteral("Открыт: ") + path; }

QString notFound(const QString &path) { return QStringLiteral("Файл: ") + path + QStringLiteral(" не найден!"); }

// A count or size kept within lo..hi; a value outside is named in a message.
int bounded(int v, int lo, int hi, const char *key, SettingsReadResult &r)
{
    // A value outside the range is replaced by the nearer bound, and the message states the key,
    // the value given, the range and the value taken.
    const int b = clampSetting(v, lo, hi);
    if (b != v)
        r.messages << QStringLiteral("%1=%2 вне %3..%4, принято %5").arg(QLatin1String(key)).arg(v).arg(lo).arg(hi).arg(b);
    return b;
}

// Longest address text ([TCP_SERVER] IP): an IPv6 address with a zone fits; the server refuses what is no address.
constexpr int kMaxAddressText = 64;
// Longest port text ([TCP_SERVER] PORT): a number, with room for blanks around it.
constexpr int kMaxPortText = 16;

// A text value bounded where it is read: names to a file name's length, addresses and numbers to their syntax's.
QString bounded(const IniFile &ini, const QString &section, const QString &key, const QString &def, int max,
                SettingsReadResult &r)
{
    // The result's message list is passed on, so readBounded can add its own notes to it.
    return ini.readBounded(section, key, def, max, &r.messages);
}

// CLIENTSCOUNT above 0 replaces the layout's list by the named entries, at most kMaxClientEntries of them.
void readClients(const IniFile &ini, PlcmSettings &s, SettingsReadResult &r)
{
    const QString tcp = QStringLiteral("TCP_SERVER");
    // A missing, zero or negative count keeps the client list s already holds and leaves
    // clientsRead unchanged.
    const int count = ini.readInteger(tcp, QStringLiteral("CLIENTSCOUNT"), 0);
    if (count <= 0)
        return;
    const int read = bounded(count, 1, kMaxClientEntries, "[TCP_SERVER] CLIENTSCOUNT", r);
    // Once a positive count is given, the old list is replaced even if every named entry turns out
    // blank. For example, CLIENTSCOUNT=3 with CLIENT_1 blank gives two entries, from CLIENT_0 and
    // CLIENT_2.
    s.clientsRead = true;
    s.clients.clear();
    for (int i = 0; i < read; ++i) {
        const QString name = bounded(ini, tcp, QStringLiteral("CLIENT_%1").arg(i), QString(), kMaxNameLength, r);
        // A blank name is skipped without a message, and its CLEN_ flag is not read.
        if (!name.isEmpty())
            s.clients.append({name, ini.readBool(tcp, QStringLiteral("CLEN_%1").arg(i), false)});
    }
}

void readPlotSection(const IniFile &ini, OptionsSettings &o)
{
    const QString plot = QStringLiteral("PLOT");
    // The plot values are clamped silently, without the message bounded() would add.
    o.plotInterval = clampSetting(ini.readInteger(plot, QStringLiteral("PLOTINTERVAL"), 10), 1, 100);
    o.plotSaveInterval = clampSetting(ini.readInteger(plot, QStringLiteral("PLOTSAVEINTERVAL"), 60), 1, 600);
    // Every trend channel keeps this many points: bounded, so that a stray value cannot exhaust the memory.
    o.ringBuf = clampSetting(ini.readInteger(plot, QStringLiteral("RINGBUF"), 1440), 1, kMaxRingBuf);
    o.plotActive = ini.readBool(plot, QStringLiteral("PLOTACTIVE"), false);
    o.plotSaveActive = ini.readBool(plot, QStringLiteral("PLOTSAVEACTIVE"), false);
    o.graphViewer = ini.readString(plot, QStringLiteral("GraphViewer"), QStringLiteral("graph-viewer"));
}


// The file as read, or nothing: a file that is there and could not be read (not a regular file, over its cap)
// is said and read as a missing one is.
SettingsReadResult readSettingsFile(const IniFile &ini, const std::function<SettingsReadResult(const IniFile &)> &read)
{
    // For a refused file the read function is never called, so the settings keep their previous
    // values and only the file's notes are returned.
    SettingsReadResult r;
    if (ini.refused()) {
        r.messages << ini.notes();
        return r;
    }
    r = read(ini);
    // The opened line comes first, then the file's own notes, then what the reader reported.
    r.messages = QStringList{opened(ini.path())} + ini.notes() + r.messages;
    return r;
}

OptionsFile &optionsFile()
{
    // A function-local static built on first use; it holds one file's settings and result at a
    // time.
    static OptionsFile f;
    return f;
}

} // namespace

const OptionsFile &ReadOptionsFile(const QString &path)
{
    OptionsFile &f = optionsFile();
    // The file is read again only when a different path is asked for. ResetOptionsFile empties the
    // cache, so the next call reads afresh.
    if (f.path != path) {
        // Settings and result are reset before reading, so nothing from the previously cached file
        // carries into the new one.
        f = OptionsFile{path, {}, {}};
        f.result = ReadOptionsIni(path, f.settings);
    }
    return f;
}

const OptionsFile &ReadOptionsFile() { return ReadOptionsFile(findPath(PathINI, QStringLiteral("Options.ini"))); }

void ResetOptionsFile() { optionsFile() = OptionsFile{}; }

// Publishes the mode, plot and display values only. Access, archive and link values
// (accessMinutes, datInterval, evInterval, linkTimeOut, the read, write and net flags) stay in the
// struct for the caller.
void ApplyOptions(const OptionsSettings &o)
{
    DemoMode = o.demo;
    ManualControl = o.manualControl;
    PlotInterval = o.plotInterval;
    PlotSaveInterval = o.plotSaveInterval;
    PlotRingBuf = o.ringBuf;
    PlotActive = o.plotActive;
    PlotSaveActive = o.plotSaveActive;
    IconMode = o.typeIcons;
    NameMode = o.fullName;
    CutPointName = o.pointName;
    TreeLevel = o.spinLevel;
}

SettingsReadResult ReadOptionsIni(const QString &path, OptionsSettings &o)
{
    const IniFile ini(path);
    // A missing file (neither loaded nor refused) is journaled as an operator action, and an empty
    // result is returned with no message. A refused file goes on to report its notes.
    if (!ini.loaded() && !ini.refused()) {
        AddListAction(34, QStringLiteral("Файл"),
                      QStringLiteral(" Файл: ") + path + QStringLiteral(" Не найден! конфигурация системы невозможна !"),
                      QString());
        return {};
    }
    return readSettingsFile(ini, [&](const IniFile &i) { return ReadOptions(i, o); });
}

SettingsReadResult ReadOptions(const IniFile &ini, OptionsSettings &o)
{
    SettingsReadResult r;
    r.found = true;
    const QString sys = QStringLiteral("SYSTEM"), arc = QStringLiteral("ARC");
    o.demo = ini.readBool(sys, QStringLiteral("DEMO"), false);
    o.manualControl = ini.readBool(sys, QStringLiteral("MAN"), false);
    o.accessMinutes = clampSetting(ini.readInteger(sys, QStringLiteral("TIMEMAN"), 10), 1, 600);
    o.datInterval = clampSetting(ini.readInteger(arc, QStringLiteral("DAT_INTERVAL"), 10), 1, 100);
    o.datRegistr = ini.readBool(arc, QStringLiteral("DAT_REGISTR"), false);
    o.evInterval = clampSetting(ini.readInteger(arc, QStringLiteral("EV_INTERVAL"), 24), 1, 100);
    o.evRegistr = ini.readBool(arc, QStringLiteral("EV_REGISTR"), false);
    readPlotSection(ini, o);
    o.netEnabledShown = ini.readBool(sys, QStringLiteral("NET_ENABLED"), false);
    o.readEnabled = ini.readBool(sys, QStringLiteral("READ_ENABLED"), false);
    o.writeEnabled = ini.readBool(sys, QStringLiteral("WRITE_ENABLED"), false);
    o.linkTimeOut = clampSetting(ini.readInteger(sys, QStringLiteral("TIMEOUT"), 600), 10, 10000);
    o.typeIcons = ini.readInteger(sys, QStringLiteral("TYPEICONS"), 0);
    o.fullName = ini.readInteger(sys, QStringLiteral("FULLNAME"), 1);
    o.pointName = ini.readBool(sys, QStringLiteral("POINTNAME"), false);
    o.spinLevel = ini.readInteger(sys, QStringLiteral("SPINLEVEL"), 2);

    // Every completed read also updates the globals, and the demo message tests the global just
    // set.
    ApplyOptions(o);
    if (DemoMode)
        r.messages << QStringLiteral("Демонстрационный режим");
    return r;
}

SettingsReadResult ReadPlcmIni(const QString &path, PlcmSettings &s)
{
    const IniFile ini(path);
    // Unlike ReadOptionsIni, a missing file here gives found false and a "not found" message
    // instead of a journal entry.
    if (!ini.loaded() && !ini.refused())
        return {false, {notFound(path)}};
    return readSettingsFile(ini, [&](const IniFile &i) { return ReadPlcm(i, s); });
}

SettingsReadResult ReadPlcm(const IniFile &ini, PlcmSettings &s)
{
    SettingsReadResult r;
    r.found = true;
    const QString main = QStringLiteral("MAIN"), net = QStringLiteral("PLC_NET"), tcp = QStringLiteral("TCP_SERVER"),
                  mdb = QStringLiteral("TCP_MDB_SERVER"), prot = QStringLiteral("PROTOCOL");
    s.connect = ini.readBool(main, QStringLiteral("CONNECT"), false);
    // CONNECT is published to the NetEnabled global as soon as it is read.
    NetEnabled = s.connect;
    s.left = ini.readInteger(main, QStringLiteral("LEFT"), 720);
    s.top = ini.readInteger(main, QStringLiteral("TOP"), 90);
    s.visible = ini.readBool(main, QStringLiteral("VISIBLE"), true);
    s.page = ini.readInteger(main, QStringLiteral("PAGE"), 0);
    s.netConfig = bounded(ini, net, QStringLiteral("NETCONFIG"), QStringLiteral("NETCONFIG.CFG"), kMaxNameLength, r);
    s.connectEnable = ini.readBool(net, QStringLiteral("CONNECTENABLE"), false);
    s.comPort = bounded(ini, QStringLiteral("ComPort"), QStringLiteral("Port"), QString(), kMaxNameLength, r);

    s.tcpConnectEnable = ini.readBool(tcp, QStringLiteral("CONNECTENABLE"), false);
    s.tcpPort = bounded(ini, tcp, QStringLiteral("PORT"), QStringLiteral("0"), kMaxPortText, r);
    s.tcpIp = bounded(ini, tcp, QStringLiteral("IP"), QStringLiteral("127.0.0.1"), kMaxAddressText, r);
    // MAXCONNECTIONS and IDLETIMEOUT go through the bounded() overload that reports out-of-range
    // values; KMULT below is clamped silently.
    s.tcpMaxConnections = bounded(ini.readInteger(tcp, QStringLiteral("MAXCONNECTIONS"), kTcpMaxConnections), 1,
                                  kTcpMaxConnectionsLimit, "[TCP_SERVER] MAXCONNECTIONS", r);
    s.tcpIdleSeconds = bounded(ini.readInteger(tcp, QStringLiteral("IDLETIMEOUT"), kTcpIdleSeconds), 1,
                               kTcpIdleSecondsMax, "[TCP_SERVER] IDLETIMEOUT", r);
    readClients(ini, s, r);

    s.mdbConnectEnable = ini.readBool(mdb, QStringLiteral("CONNECTENABLE"), false);
    s.mdbPort = bounded(ini, mdb, QStringLiteral("PORT"), QStringLiteral("502"), kMaxPortText, r);
    s.mdbIp = bounded(ini, mdb, QStringLiteral("IP"), QStringLiteral("127.0.0.1"), kMaxAddressText, r);
    s.mdbMapFile = bounded(ini, mdb, QStringLiteral("PNUSDB"), QStringLiteral("TubPNU.sdb"), kMaxNameLength, r);
    s.mdbStartServer = ini.readBool(mdb, QStringLiteral("STARTSERVER"), false);
    s.mdbCheckIndicators = ini.readBool(mdb, QStringLiteral("CheckIndicators"), false);
    s.mdbWriteEnabled = ini.readBool(mdb, QStringLiteral("CheckWrieReg"), false);

    s.protocolFile =
        bounded(ini, prot, QStringLiteral("NETPROTOCOL"), QStringLiteral("NETPROTOCOL.PRT"), kMaxNameLength, r);
    s.step = ini.readBool(prot, QStringLiteral("STEP"), false);
    s.cycle = ini.readBool(prot, QStringLiteral("CIKLE"), false);
    s.turbo = ini.readBool(prot, QStringLiteral("TURBO"), false);
    // START is applied to the turbo switch after TURBO, so the switch ends in START's state.
    s.turbo = ini.readBool(prot, QStringLiteral("START"), false);
    s.kmult = clampSetting(ini.readInteger(prot, QStringLiteral("KMULT"), 1), 1, kMaxKMult);
    // Cycle or turbo mode disables stepping, and step is then forced off. For example, CIKLE=1
    // with STEP=1 ends with step false.
    s.stepEnabled = !(s.cycle || s.turbo);
    if (!s.stepEnabled)
        s.step = false;
    return r;
}

SettingsReadResult ReadPlcNetLink(const QString &path, PlcNetLinkSettings &l)
{
    const IniFile ini(path);
    // Refused is checked before loaded, so a refused file reports its notes rather than "not
    // found".
    if (ini.refused())
        return {false, ini.notes()};
    if (!ini.loaded())
        return {false, {notFound(path)}};
    return ReadPlcNetLink(ini, l);
}

// Every value read here is published to a global except netConfig, which stays only in the struct.
// None of the integers here is range-checked.
SettingsReadResult ReadPlcNetLink(const IniFile &ini, PlcNetLinkSettings &l)
{
    SettingsReadResult r;
    r.found = true;
    const QString net = QStringLiteral("PLC_NET");
    l.connectEnable = ini.readBool(net, QStringLiteral("CONNECTENABLE"), false);
    l.typeConnect = ini.readInteger(net, QStringLiteral("TYPECONNECT"), -1);
    l.connectRestart = ini.readBool(net, QStringLiteral("CONNECTRESTART"), false);
    l.netConfig = bounded(ini, net, QStringLiteral("NETCONFIG"), QStringLiteral("NETCONFIG.CFG"), kMaxNameLength, r);
    l.port = ini.readInteger(net, QStringLiteral("Port"), 0);
    l.hostA = ini.readInteger(net, QStringLiteral("UDPH_A"), 0);
    l.hostB = ini.readInteger(net, QStringLiteral("UDPH_B"), 0);
    l.hostC = ini.readInteger(net, QStringLiteral("UDPH_C"), 0);
    l.hostD = ini.readInteger(net, QStringLiteral("UDPH_D"), 0);
    l.host = ini.readInteger(net, QStringLiteral("Host_D"), 0);
    PlcConnectEnable = l.connectEnable;
    PlcTypeConnect = l.typeConnect;
    PlcConnectRestart = l.connectRestart;
    PlcPort = l.port;
    UdpHostA = l.hostA;
    UdpHostB = l.hostB;
    UdpHostC = l.hostC;
    UdpHostD = l.hostD;
    HostD = l.host;
    return r;
}

} // namespace scada
