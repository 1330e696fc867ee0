/*
 * Builds and runs the PLC exchange: the constructor gives every timer its interval and handler and
 * wires the translator, archives, server and access session to the manager's message pane, but
 * starts nothing. create() clears the window state, reads options and PLCM.ini, loads the network
 * configuration and the protocol script, prepares the archive folders and sets FormReady last.
 * startTimers() then drives the periodic ticks. Once useOwnLink() has set link_, the first status
 * tick reads the link settings, starts the engine and reconnection as configured and starts
 * indication. DumpSelection, ComputePlcClock and ComputeStationIcons derive what the windows show
 * from the global station table PLCNet and the words read from the PLCs.
 */
#include "plc/manager/PlcManager.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "tags/Address_Unit.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"
#include "plc/manager/ValueDump.h"
#include "tags/ListEvents.h"
#include "plc/server/TranslatorWiring.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace scada {

// The channel link gets references to the channel and the indication timer it drives. The access,
// reconnect and archive-extent timers are wired here but left to their own switches, not to
// startTimers().
PlcManager::PlcManager(QObject *parent)
    : QObject(parent), channelLink_(std::make_unique<ChannelLink>(channel_, indicationTimer_))
{
    netTimer_.setInterval(LinkPump::kPumpMs);
    connect(&netTimer_, &QTimer::timeout, this, guarded(&netTimer_, this, &PlcManager::tickPump));
    pump_.setMessageHook([this](const QString &line) { message(line); });
    // A server that cannot have its port says so here, once for each reason, and says when it listens.
    connect(&server_, &CommandServer::listenNote, this, guarded(&server_, this, &PlcManager::message));
    protocolTimer_.setInterval(kProtocolTickMs);
    statusTimer_.setInterval(kStatusTickMs);
    watchdogTimer_.setInterval(kWatchdogMs);
    reconnectTimer_.setInterval(kReconnectMs);
    connect(&protocolTimer_, &QTimer::timeout, this, guarded(&protocolTimer_, this, &PlcManager::tickProtocol));
    connect(&statusTimer_, &QTimer::timeout, this, guarded(&statusTimer_, this, &PlcManager::tickStatus));
    connect(&watchdogTimer_, &QTimer::timeout, this, guarded(&watchdogTimer_, [this] { engine_.tickWatchdog(); }));
    connect(&reconnectTimer_, &QTimer::timeout, this, guarded(&reconnectTimer_, this, &PlcManager::tickReconnect));
    synTimer_.setInterval(kSynTickMs);
    plotTimer_.setInterval(kPlotTickMs);
    accessTimer_.setInterval(kAccessTickMs);
    connect(&synTimer_, &QTimer::timeout, this, guarded(&synTimer_, this, &PlcManager::tickSyn));
    // The Restart destructor restarts the timer when tickPlot returns and also when it leaves by
    // an exception. Because start() restarts the countdown, the next point comes a full
    // kPlotTickMs after this tick ends.
    connect(&plotTimer_, &QTimer::timeout, this, guarded(&plotTimer_, [this] {
        // The timer is off while the tick runs and always comes back on.
        plotTimer_.stop();
        struct Restart {
            QTimer &t;
            ~Restart() { t.start(); }
        } restart{plotTimer_};
        tickPlot();
    }));
    connect(&accessTimer_, &QTimer::timeout, this, guarded(&accessTimer_, this, &PlcManager::tickAccess));
    indicationTimer_.setInterval(ConnectCore::kIndicationMs);
    modemTimer_.setInterval(ModemCore::kBaseTickMs);
    connect(&indicationTimer_, &QTimer::timeout, this,
            guarded(&indicationTimer_, this, &PlcManager::tickIndication));
    connect(&modemTimer_, &QTimer::timeout, this, guarded(&modemTimer_, this, &PlcManager::tickModem));
    infoArcTimer_.setInterval(ArcExtentDisplay::kTickMs);
    connect(&infoArcTimer_, &QTimer::timeout, this, guarded(&infoArcTimer_, this, &PlcManager::tickInfoArc));
    // The timer follows the session's timerOn flag and is touched only when the two differ, so a
    // change that keeps it on does not restart its countdown.
    connect(&access_, &AccessSession::changed, this, guarded(&access_, [this] {
        if (access_.view().timerOn != accessTimer_.isActive())
            access_.view().timerOn ? accessTimer_.start() : accessTimer_.stop();
    }));
    // The interpreter reaches the engine's queue and the message pane on the GUI thread.
    Translator::Hooks th;
    th.message = [this](const QString &line) { message(line); };
    translator_.setHooks(std::move(th));
    WireTranslatorToEngine(translator_, engine_);
    connect(&datArchive_, &DataArchive::message, this, guarded(&datArchive_, this, &PlcManager::message));
    connect(&evArchive_, &EventArchive::message, this, guarded(&evArchive_, this, &PlcManager::message));
    // The engine's hooks are copied, only memoErr is replaced with a no-op, and the set is stored
    // back, so every other engine hook stays as it was and the engine's error texts are dropped.
    ProtocolEngineHooks eh = engine_.hooks();
    eh.memoErr = [](const QString &) {};
    engine_.setHooks(std::move(eh));
}

PlcManager::~PlcManager() = default;

QString PlcManager::plcmPath() const { return findPath(PathINI, QStringLiteral("PLCM.ini")); }
// plcm_ is filled by readSettings(), so this path and protocolPath() mean something only after
// create() has read the settings.
QString PlcManager::netConfigPath() const { return findPath(PathProject, plcm_.netConfig); }
QString PlcManager::protocolPath() const { return findPath(PathProject, plcm_.protocolFile); }

// FormReady goes false first and true only at the end. A missing or refused configuration or
// protocol file does not stop creation; it only leaves a message and, for the configuration,
// ConfigError. For example, a 1920 by 1080 screen gives EditScreen "1920 x 1080".
void PlcManager::create(const QString &programFolder, QSize screen)
{
    view_.FormReady = false;
    view_.ConfigError.clear();
    view_.LinkStarted = false;
    ClrListComand();
    view_.EditScreen = QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height());

    // A trailing slash is added only when missing, so "/opt/scada" and "/opt/scada/" both become
    // "/opt/scada/" before the path globals are set from it.
    view_.ProgramFolder = programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    SetPathGlobals(view_.ProgramFolder);
    message(QStringLiteral("Запуск программы: ") + formatDateTime(Clock::instance().now()));
    MemoMessage_.addAll({view_.ProgramFolder, PathSystem, PathProject, PathINI});

    readSettings();

    const QString cfg = netConfigPath();
    // A name that isRefused by isPlainFileName is reported and never looked up on disk. In both
    // failure branches net_ keeps whatever it held before.
    if (!isPlainFileName(plcm_.netConfig)) {
        message(refusedFileNameText(QStringLiteral("конфигурации сети"), plcm_.netConfig));
    } else if (QFileInfo::exists(cfg)) {
        net_ = LoadNetConfig(cfg);
        MemoMessage_.addAll(net_.messages);
        for (const QString &w : net_.warnings)
            Prompts::instance().warning(w);
        view_.ConfigError = net_.configError;
    } else {
        message(QStringLiteral("Файл: ") + cfg + QStringLiteral(" не найден!"));
    }

    const QString prot = protocolPath();
    if (!isPlainFileName(plcm_.protocolFile)) {
        message(refusedFileNameText(QStringLiteral("протокола"), plcm_.protocolFile));
    } else if (QFileInfo::exists(prot)) {
        QString msg;
        // The load's result is not checked here; each line of its message text goes to the pane as
        // its own entry.
        engine_.loadScriptFile(prot, msg);
        MemoMessage_.addAll(msg.split(QLatin1Char('\n')));
    } else {
        message(QStringLiteral("Файл: ") + prot + QStringLiteral(" не найден!"));
    }

    prepareArchiveRoot();
    prepareStationFolders();
    datArchive_.resetBlocks();
    // The dump selection starts on the first station, or on -1 when the table is empty;
    // selectDumpStation turns -1 into slot 0.
    selectDumpStation(PLCCount > 0 ? 0 : -1);
    view_.FormReady = true;
}

// Options come first because ApplyOptions sets the globals the rest reads. PLCM.ini must fill
// plcm_ before the port probe and the serial settings, which use plcm_.comPort. The archives must
// take their settings before the translator reads datArchive_.period().
void PlcManager::readSettings()
{
    const OptionsFile &options = ReadOptionsFile();
    options_ = options.settings;
    // The globals are the manager's to set as it is made, from the reading the program made at its start.
    if (options.result.found)
        ApplyOptions(options_);
    MemoMessage_.addAll(options.result.messages);
    MemoMessage_.addAll(ReadPlcmIni(plcmPath(), plcm_).messages);
    probeComPort();
    channel_.setSettingsFile(findPath(PathINI, QString::fromLatin1(kSerialSettingsFile)), plcm_.comPort);
    ArchiveSettings arc;
    arc.DatInterval = options_.datInterval;
    arc.DatRegistr = options_.datRegistr;
    arc.EvInterval = options_.evInterval;
    arc.EvRegistr = options_.evRegistr;
    datArchive_.applySettings(arc);
    evArchive_.applySettings(arc);
    engine_.setLinkTimeOut(options_.linkTimeOut);
    translator_.setDatInterval(datArchive_.period());
    access_.setIntervalMinutes(options_.accessMinutes);
    server_.applySettings(plcm_);
    applyProtocolSettings();
}

// The configured port is the one every serial and modem link opens; one that is not there is said at once, and
// kept: a USB adapter may be plugged in later.
void PlcManager::probeComPort()
{
    // An empty port name is not probed and not reported. The device path is shown in parentheses
    // only when it differs from the configured name.
    const QString port = plcm_.comPort.trimmed();
    if (port.isEmpty() || ComPortExists(port))
        return;
    const QString device = SerialDevicePath(port);
    message(QStringLiteral("Порт: ") + port + (device != port ? QStringLiteral(" (") + device + QStringLiteral(")") : QString()) +
            QStringLiteral(" не найден!"));
}

void PlcManager::applyProtocolSettings()
{
    engine_.applyModes(plcm_.step, plcm_.cycle, plcm_.turbo, plcm_.kmult);
}

// There are three outcomes. If the folder exists, or can be created after a warning, Edit_ARC
// shows PathARC. Otherwise both archive timers go off, the archive switches are disabled and
// Edit_ARC shows the no-archive text instead of a path.
void PlcManager::prepareArchiveRoot()
{
    view_.Edit_ARC = PathARC;
    if (QFileInfo(PathARC).isDir())
        return;
    Prompts::instance().warning(QStringLiteral("Папка : ") + PathARC + QStringLiteral(" - Не существует! ")
                                + QStringLiteral("\n\r") + QStringLiteral("Архив может быть записан только в эту папку.")
                                + QStringLiteral("\n\r") + QStringLiteral("   Папка будет создана...."));
    if (QDir().mkpath(PathARC))
        return;
    Prompts::instance().warning(QStringLiteral(" Папка : ") + PathARC + QStringLiteral(" - Не может быть создана! ")
                                + QStringLiteral("\n\r") + QStringLiteral(" Архивация данных не возможна !"));
    datArchive_.setTimerOn(false);
    evArchive_.setTimerOn(false);
    view_.archiveSwitchesEnabled = false;
    view_.Edit_ARC = QStringLiteral("Архивация отсутствует.");
}

// The reader left ArcName empty for a station without a name and for one whose name cannot name a folder.
void PlcManager::prepareStationFolders()
{
    // With no stations, Edit_ARC_PLC keeps its old text. Otherwise each named station gets the
    // folder PathARC/index_name; for example, station 2 named Pump gets ".../2_Pump". On success
    // ArcName is replaced by that full path; on failure it is cleared, so later code sees the
    // station as one without a folder. The name is listed in Edit_ARC_PLC in both cases.
    if (PLCCount <= 0)
        return;
    view_.Edit_ARC_PLC.clear();
    for (int i = 0; i < PLCCount; ++i) {
        TRecordNet &s = PLCNet[static_cast<size_t>(i)];
        if (s.ArcName.isEmpty())
            continue;
        const QString name = QString::number(i) + QLatin1Char('_') + s.ArcName;
        const QString folder = PathARC + QLatin1Char('/') + name;
        view_.Edit_ARC_PLC += name + QStringLiteral("; ");
        if (QFileInfo(folder).isDir()) {
            s.ArcName = folder;
            message(QStringLiteral("Папка архива: ") + folder);
            continue;
        }
        message(QStringLiteral("Папка архива ") + folder + QStringLiteral(" не существует."));
        if (QDir().mkpath(folder)) {
            message(QStringLiteral("Папка архива ") + folder + QStringLiteral(" создана."));
            s.ArcName = folder;
        } else {
            message(QStringLiteral("Папка архива ") + folder + QStringLiteral(" - не может быть создана! "));
            s.ArcName.clear();
        }
    }
}

// The reconnect, access and archive-extent timers are not started here: setReconnectOn, the access
// session's changed signal and askArcExtent start them.
void PlcManager::startTimers()
{
    protocolTimer_.start();
    statusTimer_.start();
    watchdogTimer_.start();
    synTimer_.start();
    plotTimer_.start();
    netTimer_.start();
    indicationTimer_.start();
    modemTimer_.start();
}

// The reconnect timer stops with the rest, but the access and archive-extent timers are left to
// their own switches.
void PlcManager::stopTimers()
{
    protocolTimer_.stop();
    statusTimer_.stop();
    watchdogTimer_.stop();
    reconnectTimer_.stop();
    synTimer_.stop();
    plotTimer_.stop();
    netTimer_.stop();
    indicationTimer_.stop();
    modemTimer_.stop();
}

void PlcManager::tickSyn()
{
    SetCurrent("PLC_Form", "TimerSynTimer");
    // The engine times its ticks with the monotonic clock in nanoseconds.
    view_.PerfFrequency = 1'000'000'000;
    // The elapsed step time is turned into milliseconds; for example, a StepElapsedNs of 2,500,000
    // gives 2,500,000 / 1,000,000,000 * 1000 = 2.5.
    view_.IndTimeStep = static_cast<double>(engine_.state().StepElapsedNs) / static_cast<double>(view_.PerfFrequency) * 1000.0;
    emit synTicked();
}

// Each point counts the reads since the previous point. For example, if the good count was 100 and
// is now 130, the point shows 30. After a reset of the statistics to 5, the point shows max(0,
// -95) = 0, and the next point counts from 5.
ExchangePlotPoint PlcManager::tickPlot()
{
    SetCurrent("PLC_Form", "Timer_PlotTimer");
    ExchangePlotPoint p;
    p.time = Clock::instance().now();
    // A reset of the statistics gives 0, never a negative count.
    const ProtocolView e = engine_.view();
    p.good = std::max(0, e.IntOutNormRead - plotGood_);
    p.failed = std::max(0, e.IntOutErrRead - plotFailed_);
    plotGood_ = e.IntOutNormRead;
    plotFailed_ = e.IntOutErrRead;
    emit plotPoint(p);
    return p;
}

// The timer starts and one tick is announced at once, so the viewer shows the request before the
// first timer tick.
void PlcManager::askArcExtent(int station, const QString &stationText)
{
    arcExtent_.askExtent(station, stationText);
    infoArcTimer_.start();
    emit arcInfoTicked();
}

// The signal still goes out on the tick that stops the timer, so the viewer sees the final extent.
void PlcManager::tickInfoArc()
{
    arcExtent_.tickInfoArc();
    if (!arcExtent_.timerOn())
        infoArcTimer_.stop();
    emit arcInfoTicked();
}

void PlcManager::setAccessMinutes(int minutes)
{
    options_.accessMinutes = minutes;
    access_.setIntervalMinutes(minutes);
}

void PlcManager::tickAccess()
{
    access_.tickManual();
}

// A station outside 0 to MaxPLC-1, including -1, gives an empty name.
QString DumpSelection::stationText() const
{
    return station >= 0 && station < MaxPLC ? PLCNet[static_cast<size_t>(station)].Name : QString();
}

int DumpSelection::plcAddress() const
{
    if (station < 0 || station >= MaxPLC)
        return 0;
    const TRecordNet &s = PLCNet[static_cast<size_t>(station)];
    // For example, NetAddr 2 and Node 5 give 2 * 256 + 5 = 517. A station outside the table gives
    // 0.
    return s.NetAddr * 256 + s.Node;
}

// Uses the dump slot, which is the station's Dump entry, rather than the station index. The read
// command is followed by that slot's station address.
QString DumpSelection::readMacro() const
{
    if (slot < 0 || slot >= MaxPLC)
        return {};
    const TRecordNet &s = PLCNet[static_cast<size_t>(slot)];
    return s.ReadDump + QLatin1Char(' ') + CommandStation(s.NetAddr, s.Node);
}

QString DumpSelection::writeMacro(uint16_t value) const
{
    if (slot < 0 || slot >= MaxPLC)
        return {};
    const TRecordNet &s = PLCNet[static_cast<size_t>(slot)];
    // mid() cuts off as many leading characters as kCommandCall has, keeping the rest of the word
    // command.
    return WordCommandLine(s.SetWordDump, s.NetAddr, s.Node, address, value).mid(kCommandCall.size());
}

void PlcManager::selectDumpStation(int station)
{
    dump_.station = station;
    // A station outside the table, including -1, gets slot 0.
    dump_.slot = station >= 0 && station < MaxPLC ? PLCNet[static_cast<size_t>(station)].Dump : 0;
}

// The checks run in order: operator access, then a slot within the table and an address from 0 to
// MaxDumpWord-1, then room in the queue. Each failure leaves one stamped message and returns false
// with nothing queued. Only a queued write is shown and journaled, with the value shown before it
// in parentheses.
bool PlcManager::writeDumpWord(uint16_t value, const QString &shownBefore)
{
    SetCurrent("PLC_Form", "SpButRecClick");
    const QString stamp = formatDateTime(Clock::instance().now()) + QStringLiteral(" : ");
    if (!OperatorAccess) {
        message(stamp + NoAccessText());
        return false;
    }
    if (dump_.slot < 0 || dump_.slot >= MaxPLC || dump_.address < 0 || dump_.address >= MaxDumpWord) {
        message(stamp + QStringLiteral("Нет дампа для записи."));
        return false;
    }
    if (!SetWordPLC(dump_.slot, dump_.address, value)) {
        message(stamp + QueueFullText(QStringLiteral("запись в дамп")));
        return false;
    }
    const QString station = dump_.stationText();
    const QString addr = QString::number(dump_.address);
    const QString shown = QString::number(value);
    message(QStringLiteral(" Запись в дамп ") + station + QStringLiteral(" : ") + dump_.writeMacro(value)
            + QStringLiteral(" : ") + addr + QStringLiteral(" <- ") + shown);
    AddListAction(kPlcActionCode, PlcActionCategory(),
                  QStringLiteral(" Запись в дамп : ") + station + QStringLiteral(" по адресу:") + addr
                      + QStringLiteral(" значение: ") + shown + QStringLiteral(" ( ") + shownBefore + QStringLiteral(" )"),
                  shown);
    return true;
}

bool PlcManager::serviceCommand(ServiceCommand c, int station)
{
    // Any command other than SyncClock or ResetBreaks is recorded under the timer-reset click
    // name.
    SetCurrent("PLC_Form", c == ServiceCommand::SyncClock     ? "BitBtnSynxroPLCClick"
                           : c == ServiceCommand::ResetBreaks ? "SpButtonDBreakClick"
                                                              : "SpButClearTimerResClick");
    return RunServiceCommand(c, station, Clock::instance().now(), MemoMessage_);
}

void PlcManager::loadDumps()
{
    SetCurrent("PLC_Form", "ImageLoadDumpsClick");
    LoadDemoDumps(MemoMessage_);
}

void PlcManager::interruptedWritesRemoved(const QStringList &files)
{
    for (const QString &f : files)
        message(QStringLiteral("Удален файл незавершенной записи: ") + f);
}

void PlcManager::addDiagnosticsLine()
{
    const QString c = TakeDiagnosticsContext();
    message(formatDateTime(Clock::instance().now()) + QStringLiteral(": ") + c);
}

void PlcManager::startExchange() { engine_.startCycleTurbo(); }

// After a failed load the engine starts again only if it was running before, so a stopped engine
// stays stopped. After a successful load it is reset and started whatever its earlier state.
bool PlcManager::switchProtocol(const QString &path, const QString &label)
{
    // The engine never steps through a half-loaded table.
    const bool wasRunning = engine_.running();
    engine_.stop();
    QString message;
    if (!engine_.loadScriptFile(path, message)) {
        MemoMessage_.add(message);
        if (wasRunning)
            engine_.start();
        return false;
    }
    engine_.reset();
    engine_.start();
    emit protocolSwitched(label);
    return true;
}

// True only when the start call succeeds and the server is active afterwards.
bool PlcManager::startServer() { return server_.ServerStart() && server_.isActive(); }

QString PlcManager::serverErrorsText() const { return server_.ServerErrors().join(QLatin1Char('\n')); }

// A LISTCOM line is journaled on this thread before it is answered, and the stop drops every line not taken yet: once
// stopped, the operator-action list holds every line the server answered.
void PlcManager::stopServer()
{
    if (server_.isActive())
        server_.ServerStop();
}

void PlcManager::setReconnectOn(bool on)
{
    // The pump's reconnect flag and the reconnect timer are always switched together.
    pump_.setTimerSetConnect(on);
    if (on)
        reconnectTimer_.start();
    else
        reconnectTimer_.stop();
}

// On every tick the step runs first, then the timeout check, then the speed measurement.
void PlcManager::tickProtocol()
{
    engine_.tickStep();
    engine_.tickTimeOut();
    engine_.tickSpeed();
}

void PlcManager::tickReconnect()
{
    pump_.tickReconnect();
}

// Unlike the plot timer, this one comes back on only if it was active when the tick began.
void PlcManager::tickPump()
{
    // The timer is off while the pump runs and always comes back on.
    const bool wasOn = netTimer_.isActive();
    netTimer_.stop();
    struct Restart {
        QTimer &t;
        bool on;
        ~Restart()
        {
            if (on)
                t.start();
        }
    } restart{netTimer_, wasOn};
    pump_.tickPump();
}

void PlcManager::tickIndication() { channel_.tickIndication(); }

void PlcManager::tickModem() { channel_.tickModem(); }

// The toggle can only stop the reconnect timer, when the pump's reconnect flag ends up off; it
// never starts it.
void PlcManager::toggleConnection()
{
    SetCurrent("PLC_Form", "Button_ConnectClick");
    pump_.toggleConnection();
    if (!pump_.TimerSetConnectOn())
        reconnectTimer_.stop();
}

// LinkStarted is set first, so this runs once even when the settings cannot be read. If network
// exchange is disabled, cycle and turbo mode stop. If the link settings are found, the engine and
// reconnection start only as their flags say, and the link takes the stored type and host.
// Indication starts in every case. The only caller checks that link_ is set.
void PlcManager::firstStatusTick()
{
    view_.LinkStarted = true;
    if (!NetEnabled) {
        engine_.stopCycleTurbo();
    }
    const SettingsReadResult r = ReadPlcNetLink(plcmPath(), netLink_);
    if (r.found) {
        if (PlcConnectEnable)
            engine_.start();
        if (PlcConnectRestart)
            setReconnectOn(true);
        link_->setTypeConnect(PlcTypeConnect);
        link_->setHostAddr(PlcPort, UdpHostA, UdpHostB, UdpHostC, UdpHostD, HostD);
    } else {
        MemoMessage_.addAll(r.messages);
    }
    link_->startIndication();
}

// The first-tick work waits until a link is set, so status ticks before useOwnLink() only serve
// the server listen and the message cap.
void PlcManager::tickStatus()
{
    if (!view_.LinkStarted && link_)
        firstStatusTick();
    server_.tickListen();
    MemoMessage_.capTick();
    emit statusTicked();
}

void PlcManager::bindPages(PlcManagerPages &pages)
{
    pages.bindEngine(engine_);
    pages.bindServer(server_, clients_, serverLog_);
    pages.bindArchives(datArchive_, evArchive_);
    pages.bindAccess(access_);
    pages.bindMessages(MemoMessage_);
}

// The stored type and host are applied now if PLCM.ini has them, and they are read and applied
// again on the first status tick.
void PlcManager::useOwnLink()
{
    link_ = channelLink_.get();
    if (ReadPlcNetLink(plcmPath(), netLink_).found) {
        link_->setTypeConnect(PlcTypeConnect);
        link_->setHostAddr(PlcPort, UdpHostA, UdpHostB, UdpHostC, UdpHostD, HostD);
    }
}

// Only a non-null window is bound to the channel, but attachWindow gets the pointer either way.
// The ChannelLink window calls below skip when no window is attached.
void PlcManager::attachChannelWindow(ChannelWindow *window)
{
    if (window)
        window->bindChannel(channel_);
    channelLink_->attachWindow(window);
}

// The indication timer starts even without a window; only the shown start state needs one.
void ChannelLink::startIndication()
{
    indication_.start();
    if (window_)
        window_->showLinkStarted();
}

void ChannelLink::hideWindow()
{
    if (window_)
        window_->hideWindow();
}

// The serial port and the UDP socket close with the window, also when it is shown as a terminal, whose close
// only hides it.
void ChannelLink::closeWindow()
{
    // The channels close before the window, and they close even when no window is attached.
    c_.closeChannels();
    if (window_)
        window_->closeWindow();
}

void ChannelLink::toggleTerminal(int top, int width)
{
    if (window_)
        window_->toggleTerminal(QRect(0, top, width, 0));
}

// Three words give the current clock and three give the power stamp, each taken from the CJ
// position named by TCJ. Each byte goes through DHexToInt and is range-checked, with an
// out-of-range value becoming 0, "1" or "01". For example, a second byte that converts to 75 shows
// as 0. The year is 2000 plus the high byte, unchecked, and the break and running counts convert
// whole words.
PlcClockView ComputePlcClock(int station)
{
    auto word = [station](int pos) {
        const TChenRec &c = CJ[pos];
        return PLC_Rd_Addr(station, c.Word);
    };
    auto lo = [](uint16_t w) { return DHexToInt(w & 0xFF); };
    auto hi = [](uint16_t w) { return DHexToInt(w >> 8); };
    auto inRange = [](int v, int a, int b) { return v >= a && v <= b; };
    PlcClockView v;
    const uint16_t secMin = word(TCJ::ClockPLC_SecMin), horDate = word(TCJ::ClockPLC_HorDate),
                   monYear = word(TCJ::ClockPLC_MonYear);
    v.seconds = inRange(lo(secMin), 0, 59) ? lo(secMin) : 0;
    v.minutes = inRange(hi(secMin), 0, 59) ? hi(secMin) : 0;
    v.hours = inRange(lo(horDate), 0, 23) ? lo(horDate) : 0;
    v.day = inRange(hi(horDate), 1, 31) ? QString::number(hi(horDate)) : QStringLiteral("1");
    v.month = inRange(lo(monYear), 1, 12) ? QString::number(lo(monYear)) : QStringLiteral("1");
    v.year = 2000 + hi(monYear);
    const uint16_t pSecMin = word(TCJ::PoverPLC_SecMin), pHorDate = word(TCJ::PoverPLC_HorDate),
                   pMonYear = word(TCJ::PoverPLC_MonYear);
    v.powerSeconds = inRange(lo(pSecMin), 0, 59) ? lo(pSecMin) : 0;
    v.powerMinutes = inRange(hi(pSecMin), 0, 59) ? hi(pSecMin) : 0;
    v.powerHours = inRange(lo(pHorDate), 0, 23) ? lo(pHorDate) : 0;
    v.powerDay = inRange(hi(pHorDate), 1, 31) ? QString::number(hi(pHorDate)) : QStringLiteral("01");
    v.powerMonth = inRange(lo(pMonYear), 1, 12) ? QString::number(lo(pMonYear)) : QStringLiteral("01");
    v.breaks = DHexToInt(word(TCJ::BreakPLC));
    v.running = DHexToInt(word(TCJ::RessursPLC));
    return v;
}

// Station n counts from 1 and is looked up through PLCNet[n-1].Dump; a Dump outside the table
// gives icon -1. The checks run in order: disabled gives 3, LinkOK gives 2, a status text gives 5
// while the lamp is on, and otherwise 1. There is exactly one icon per station.
StationIcons ComputeStationIcons(int stationCount, bool linkLampOn)
{
    StationIcons r;
    auto slot = [](int n) -> TRecordNet * {
        const int d = PLCNet[static_cast<size_t>(n - 1)].Dump;
        return d >= 0 && d < MaxPLC ? &PLCNet[static_cast<size_t>(d)] : nullptr;
    };
    for (int n = 1; n <= stationCount; ++n) {
        TRecordNet *s = slot(n);
        int icon = -1;
        if (!s)
            ;
        else if (!s->Enabled)
            icon = 3;
        else if (s->LinkOK)
            icon = 2;
        else if (!s->Status.isEmpty()) {
            if (linkLampOn)
                icon = 5;
            else
                s->Status.clear(); // an error seen with the link down is forgotten, not shown
        } else
            icon = 1;
        r.icons.append(icon);
    }
    // Counted after the icons, which may have emptied a status.
    int failing = 0;
    for (int n = 1; n <= stationCount; ++n)
        if (const TRecordNet *s = slot(n); s && !s->Status.isEmpty())
            ++failing;
    // The lamp lights only when every station counts as failing. For example, with 3 stations, 3
    // failing light it and 2 do not; with 0 stations, 0 >= 0 lights it.
    r.errorLamp = failing >= stationCount;
    return r;
}

} // namespace scada
