#include "plc/manager/PlcManager.h"

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "tags/Address_Unit.h"
#include "tags/ListComand.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QDir>
#include <QFileInfo>

namespace scada {

PlcManager::PlcManager(QObject *parent) : QObject(parent)
{
    protocolTimer_.setInterval(kProtocolTickMs);
    statusTimer_.setInterval(kStatusTickMs);
    watchdogTimer_.setInterval(kWatchdogMs);
    reconnectTimer_.setInterval(kReconnectMs);
    connect(&protocolTimer_, &QTimer::timeout, this, &PlcManager::tickProtocol);
    connect(&statusTimer_, &QTimer::timeout, this, &PlcManager::tickStatus);
    connect(&watchdogTimer_, &QTimer::timeout, this, [this] { engine.tickWatchdog(); });
    connect(&reconnectTimer_, &QTimer::timeout, this, &PlcManager::tickReconnect);
    connect(&datArchive, &DataArchive::message, this, &PlcManager::message);
    connect(&evArchive, &EventArchive::message, this, &PlcManager::message);
    engine.hooks.memoErr = [](const QString &) {};
}

PlcManager::~PlcManager() = default;

QString PlcManager::optionsPath() const { return findPath(PathINI, QStringLiteral("Options.ini")); }
QString PlcManager::plcmPath() const { return findPath(PathINI, QStringLiteral("PLCM.ini")); }
QString PlcManager::netConfigPath() const { return findPath(PathProject, plcm.netConfig); }
QString PlcManager::protocolPath() const { return findPath(PathProject, plcm.protocolFile); }

void PlcManager::create(const QString &programFolder, QSize screen)
{
    FormReady = false;
    ServerErrors.clear();
    ConfigError.clear();
    LinkStarted = false;
    ClrListComand();
    EditScreen = QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height());

    ProgramFolder = programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    SetPathGlobals(ProgramFolder);
    message(QStringLiteral("Запуск программы: ") + formatDateTime(Clock::instance().now()));
    MemoMessage.addAll({ProgramFolder, PathSystem, PathProject, PathINI});

    readSettings();

    const QString cfg = netConfigPath();
    if (QFileInfo::exists(cfg)) {
        net = LoadNetConfig(cfg);
        MemoMessage.addAll(net.messages);
        for (const QString &w : net.warnings)
            Prompts::instance().warning(w);
        ConfigError = net.configError;
    } else {
        message(QStringLiteral("Файл: ") + cfg + QStringLiteral(" не найден!"));
    }

    const QString prot = protocolPath();
    if (QFileInfo::exists(prot)) {
        QString msg;
        engine.loadScriptFile(prot, msg);
        message(QStringLiteral("протокол: ") + prot);
    } else {
        message(QStringLiteral("Файл: ") + prot + QStringLiteral(" не найден!"));
    }

    prepareArchiveRoot();
    prepareStationFolders();
    datArchive.resetBlocks();
    FormReady = true;
}

void PlcManager::readSettings()
{
    MemoMessage.addAll(ReadOptionsIni(optionsPath(), options).messages);
    MemoMessage.addAll(ReadPlcmIni(plcmPath(), plcm).messages);
    ArchiveSettings arc;
    arc.DatInterval = options.datInterval;
    arc.DatRegistr = options.datRegistr;
    arc.EvInterval = options.evInterval;
    arc.EvRegistr = options.evRegistr;
    datArchive.applySettings(arc);
    evArchive.applySettings(arc);
    engine.SpEdit_TimeOut = options.linkTimeOut;
    applyProtocolSettings();
}

void PlcManager::applyProtocolSettings()
{
    engine.CheckBoxStep = plcm.step;
    engine.CheckBoxCikle = plcm.cycle;
    // The turbo switch runs its click behaviour, as a checked switch does when it is set.
    if (plcm.turbo != engine.CheckBoxTurbo)
        engine.CheckBoxTurboClick(plcm.turbo);
    engine.IntDelay = plcm.kmult;
    if (plcm.cycle || plcm.turbo) {
        engine.CheckBoxStep = false;
        engine.CheckBoxStepEnabled = false;
    }
}

void PlcManager::prepareArchiveRoot()
{
    Edit_ARC = PathARC;
    if (QFileInfo(PathARC).isDir())
        return;
    Prompts::instance().warning(QStringLiteral("Папка : ") + PathARC + QStringLiteral(" - Не существует! ")
                                + QStringLiteral("\n\r") + QStringLiteral("Архив может быть записан только в эту папку.")
                                + QStringLiteral("\n\r") + QStringLiteral("   Папка будет создана...."));
    if (QDir().mkpath(PathARC))
        return;
    Prompts::instance().warning(QStringLiteral(" Папка : ") + PathARC + QStringLiteral(" - Не может быть создана! ")
                                + QStringLiteral("\n\r") + QStringLiteral(" Архивация данных не возможна !"));
    datArchive.setTimerOn(false);
    evArchive.setTimerOn(false);
    archiveSwitchesEnabled = false;
    Edit_ARC = QStringLiteral("Архивация отсутствует.");
}

void PlcManager::prepareStationFolders()
{
    if (PLCCount <= 0)
        return;
    Edit_ARC_PLC.clear();
    for (int i = 0; i < PLCCount; ++i) {
        TRecordNet &s = PLCNet[static_cast<size_t>(i)];
        if (s.Name.isEmpty())
            continue;
        const QString name = QString::number(i) + QLatin1Char('_') + s.Name;
        const QString folder = PathARC + QLatin1Char('/') + name;
        Edit_ARC_PLC += name + QStringLiteral("; ");
        if (QFileInfo(folder).isDir()) {
            s.ArcName = folder;
            message(QStringLiteral("Папка архива: ") + folder);
            continue;
        }
        message(QStringLiteral("Папка архива ") + folder + QStringLiteral(" не существует."));
        if (isPlainFileName(name) && QDir().mkpath(folder)) {
            message(QStringLiteral("Папка архива ") + folder + QStringLiteral(" создана."));
            s.ArcName = folder;
        } else {
            message(QStringLiteral("Папка архива ") + folder + QStringLiteral(" - не может быть создана! "));
            s.ArcName.clear();
        }
    }
}

void PlcManager::startTimers()
{
    protocolTimer_.start();
    statusTimer_.start();
    watchdogTimer_.start();
}

void PlcManager::stopTimers()
{
    protocolTimer_.stop();
    statusTimer_.stop();
    watchdogTimer_.stop();
    reconnectTimer_.stop();
}

void PlcManager::setReconnectOn(bool on)
{
    if (on)
        reconnectTimer_.start();
    else
        reconnectTimer_.stop();
}

void PlcManager::tickProtocol()
{
    if (engine.StepOn)
        engine.tickStep();
    if (engine.TimeOutOn)
        engine.tickTimeOut();
    engine.tickSpeed();
}

void PlcManager::tickReconnect()
{
    if (!link_ || !NetEnabled || link_->linkUp())
        return;
    if (PlcTypeConnect > 0 && PlcTypeConnect != 5)
        link_->connectChannel();
}

void PlcManager::firstStatusTick()
{
    LinkStarted = true;
    if (!NetEnabled) {
        engine.CheckBoxCikle = false;
        if (engine.CheckBoxTurbo)
            engine.CheckBoxTurboClick(false);
    }
    const SettingsReadResult r = ReadPlcNetLink(plcmPath(), netLink);
    if (r.found) {
        if (PlcConnectEnable)
            engine.BitBtnStepClick();
        if (PlcConnectRestart)
            setReconnectOn(true);
        link_->setTypeConnect(PlcTypeConnect);
        link_->setHostAddr(PlcPort, UdpHostA, UdpHostB, UdpHostC, UdpHostD, HostD);
    } else {
        MemoMessage.addAll(r.messages);
    }
    link_->startIndication();
}

void PlcManager::tickStatus()
{
    if (!LinkStarted && link_)
        firstStatusTick();
    MemoMessage.capTick();
    emit statusTicked();
}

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
    v.hours = inRange(lo(horDate), 0, 59) ? lo(horDate) : 0;
    v.day = inRange(hi(horDate), 1, 31) ? QString::number(hi(horDate)) : QStringLiteral("1");
    v.month = inRange(lo(monYear), 1, 12) ? QString::number(lo(monYear)) : QStringLiteral("1");
    v.year = 2000 + hi(monYear);
    const uint16_t pSecMin = word(TCJ::PoverPLC_SecMin), pHorDate = word(TCJ::PoverPLC_HorDate),
                   pMonYear = word(TCJ::PoverPLC_MonYear);
    v.powerSeconds = inRange(lo(pSecMin), 0, 59) ? lo(pSecMin) : 0;
    v.powerMinutes = inRange(hi(pSecMin), 0, 59) ? hi(pSecMin) : 0;
    v.powerHours = inRange(lo(pHorDate), 0, 59) ? lo(pHorDate) : 0;
    v.powerDay = inRange(hi(pHorDate), 1, 31) ? QString::number(hi(pHorDate)) : QStringLiteral("01");
    v.powerMonth = inRange(lo(pMonYear), 1, 12) ? QString::number(lo(pMonYear)) : QStringLiteral("01");
    v.breaks = DHexToInt(word(TCJ::BreakPLC));
    v.running = DHexToInt(word(TCJ::RessursPLC));
    return v;
}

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
    r.errorLamp = failing >= stationCount;
    return r;
}

} // namespace scada
