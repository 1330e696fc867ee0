/*
 * Backs the monitor's tag-view window without widgets. It holds the texts the window shows in
 * view_, owns the project model and the network tree, and announces each change through signals.
 * create sets up the paths, reads the network configuration named in PLCM.ini and fills the
 * station list. Selecting a station node shows its configuration, and double-clicking one switches
 * protocol and loads its project. Selecting a project node shows a channel's record. The two timer
 * ticks, each guarded by TickGuard, refresh station icons and link state, and the selected
 * channel's live value from the station image through SelectedChannelLine.
 */
#include "monitor/project/ViewTegCore.h"

#include "monitor/channel/ItemChen.h"
#include "monitor/project/MonitorText.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/project/TickGuard.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "plc/manager/PlcControl.h"
#include "tags/ChenKinds.h"
#include "tags/ChenRec.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace scada {

ViewTegCore::ViewTegCore(QObject *parent) : QObject(parent)
{
    // Each rebuilt tree forgets the remembered node index, so recomputeFullNode and setTreeLevel
    // never name a node of the replaced tree.
    connect(&project_, &ProjectModel::treeRebuilt, this, guarded(&project_, [this] { selectedNode_ = -1; }));
}

ViewTegCore::~ViewTegCore() = default;

// Row labels of the station table, in the order selectStationNode fills ValueListNet.
QStringList ViewTegCore::ValueListNetLabels()
{
    return {QStringLiteral("Разрешение соединения"), QStringLiteral("Состояние соединения"),
            QStringLiteral("Имя соединения"),        QStringLiteral("Название (размещение)"),
            QStringLiteral("Тип сети"),              QStringLiteral("Адрес подсети"),
            QStringLiteral("Адрес в сети (Node)"),   QStringLiteral("Адрес начала дампа событий"),
            QStringLiteral("Тип дампа"),             QStringLiteral("Адрес дампа PC"),
            QStringLiteral("Число элементов дампа"), QStringLiteral("Макрос чтения дампа"),
            QStringLiteral("Макрос записи дампа"),   QStringLiteral("Ошибки связи"),
            QStringLiteral("Имя проекта"),           QStringLiteral("Имя протокола")};
}

// Row labels of the channel table: 22 rows, in the order TreeView_to_ValueList fills
// ValueListChenal.
QStringList ViewTegCore::ValueListChenalLabels()
{
    return {QStringLiteral("Индекс в списке"),     QStringLiteral("Имя элемента"),
            QStringLiteral("Коментарий"),          QStringLiteral("Тип канала"),
            QStringLiteral("Сервер"),              QStringLiteral("Имя дампа PLC"),
            QStringLiteral("Адрес дампа PLC"),     QStringLiteral("Адрес дампа PC"),
            QStringLiteral("Адрес в приборе"),     QStringLiteral("Размерность"),
            QStringLiteral("Смещение"),            QStringLiteral("Масштаб"),
            QStringLiteral("Функция обработки"),   QStringLiteral("Контроль"),
            QStringLiteral("Максимум"),            QStringLiteral("Минимум"),
            QStringLiteral("Уровень допуска"),     QStringLiteral("Миним.Время опроса"),
            QStringLiteral("Максим.Время опроса"), QStringLiteral("Визуализация канала"),
            QStringLiteral("Регистрация события"), QStringLiteral("Защита редактиров.")};
}

// Appends to Memo_Log_ before emitting logAdded, so the list already holds the line when listeners
// run.
void ViewTegCore::log(const QString &line)
{
    Memo_Log_ << line;
    emit logAdded(line);
}

// ---- Creation ------------------------------------------------------------------------------------------------

void ViewTegCore::create(const QString &programFolder)
{
    SetCurrent("ViewTeg", "FormCreate");
    // Normalised to end in a slash because the defaults below append names straight to it: "C:/x"
    // becomes "C:/x/" and gives PathINI "C:/x/System/INI".
    PathExe = programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    // No station image until a project is loaded; LoadProject sets it from IndxDumpSCADA, and
    // nameJournalStation shows an empty name for -1.
    DumpIndex_ = -1;
    ProjectFile_.clear();
    ProtocolFile_.clear();
    CurChen_ = NilChen;
    AlarmReset = false;
    // Paths that are already set are kept; only empty ones get the defaults under the program
    // folder.
    if (PathINI.isEmpty())
        PathINI = PathExe + QStringLiteral("System/INI");
    if (PathProject.isEmpty())
        PathProject = PathExe + QStringLiteral("System/Project");
    if (PathARC.isEmpty())
        PathARC = PathExe + QStringLiteral("ARC");
    // The List folder is created only when the archive folder already exists.
    if (QFileInfo(PathARC).isDir())
        QDir().mkpath(findPath(PathARC, QStringLiteral("List")));
    // The journals' files are known before the window can first show, so that an early activation cannot put
    // them elsewhere.
    ensureJournalFiles();

    // The network configuration's file name comes from PLC_NET / NETCONFIG, cut to kMaxNameLength.
    // A PLCM.ini that could not be loaded is logged, with its own notes when it was refused.
    const QString plcm = findPath(PathINI, QStringLiteral("PLCM.ini"));
    QString netName;
    if (const IniFile ini(plcm); ini.loaded())
        netName = ini.readString(QStringLiteral("PLC_NET"), QStringLiteral("NETCONFIG")).left(kMaxNameLength);
    else
        log(ini.refused() ? ini.notes().join(QLatin1Char(' '))
                          : QStringLiteral("Файл: ") + plcm + QStringLiteral(" не найден!"));
    // With no name the path is the project folder itself, which fails the not-a-directory test
    // below and is logged as not found.
    const QString netFile = netName.isEmpty() ? PathProject + QLatin1Char('/') : findPath(PathProject, netName);
    // A name that is not a plain file name is logged by safeName and not read at all.
    if (netName.isEmpty() || safeName(netName, QStringLiteral("конфигурации сети"))) {
        // A pipe or a device of that name is not read, but said.
        if (QFileInfo::exists(netFile) && !QFileInfo(netFile).isDir())
            LoadNetConfig(netFile);
        else
            log(QStringLiteral("Файл конфигурации сети: ") + netFile + QStringLiteral(" не найден!"));
    }

    // The station choice list is rebuilt only when the configuration gave stations, and holds at
    // most MaxPLC of them; otherwise it keeps what it had.
    if (PLCNetCount > 0) {
        ComBoxPLC_Dat_ARC_.clear();
        for (int i = 0; i < std::min(PLCNetCount, MaxPLC); ++i)
            ComBoxPLC_Dat_ARC_ << PLCNet[static_cast<size_t>(i)].Name;
    }
    // The view's switches start from the configured modes; the tree level is clamped into
    // kMinLevel..kMaxLevel.
    view_.ChekTypeIcons = IconMode;
    view_.ChekFullName = NameMode;
    view_.ChekPointName = CutPointName;
    view_.SpinLevelTree = std::clamp(TreeLevel, kMinLevel, kMaxLevel);
}

// Fills only what is still empty. After create, ensureJournalFiles has already set both journal
// files under PathARC, so the PathSystem defaults here apply only when create has not run.
void ViewTegCore::activate()
{
    SetCurrent("ViewTeg", "FormActivate");
    if (PathARC.isEmpty())
        PathARC = PathExe;
    if (EvListFile_.isEmpty())
        EvListFile_ = PathSystem + QStringLiteral("/Save/LstEv.lst");
    if (OperListFile_.isEmpty())
        OperListFile_ = PathSystem + QStringLiteral("/Save/LstOp.lst");
}

// Defaults under PathARC; a file name already set is kept.
void ViewTegCore::ensureJournalFiles()
{
    if (EvListFile_.isEmpty())
        EvListFile_ = PathARC + QStringLiteral("/LST/LstEv.lst");
    if (OperListFile_.isEmpty())
        OperListFile_ = PathARC + QStringLiteral("/LST/LstOp.lst");
}

// Sets the global that makes the monitor's close button only hide it.
void ViewTegCore::CloseMode(bool on) { CloseModeFlag = on; }

// Takes both switches from saved settings and emits textsChanged so the view redraws them.
void ViewTegCore::loadSwitches(bool eventsAutoRefresh, bool mail)
{
    view_.Check_NewListEv = eventsAutoRefresh;
    view_.CheckBoxMail = mail;
    emit textsChanged();
}

// True for a plain file name. Otherwise it logs the refusal, naming `what`, and returns false, so
// callers only have to return.
bool ViewTegCore::safeName(const QString &name, const QString &what)
{
    if (isPlainFileName(name))
        return true;
    log(refusedFileNameText(what, name));
    return false;
}

// The file name + ext as findPath finds it under PathProject, e.g. "A" and ".pro" for A.pro.
QString ViewTegCore::projectPath(const QString &name, const QString &ext) const
{
    return findPath(PathProject, name + ext);
}

// ---- Trees ---------------------------------------------------------------------------------------------------

void ViewTegCore::LoadNetConfig(const QString &fileName)
{
    SetCurrent("ViewTeg", "LoadNetConfig");
    // The mail switch follows MailAlarms each time a network configuration is read.
    view_.CheckBoxMail = MailAlarms;
    // The reader's log lines are passed on first. A tree error is raised as an EParserError fault,
    // and netTreeChanged is emitted only when the file was read.
    const NetLoadResult r = LoadMonitorNetConfig(fileName, net_);
    for (const QString &l : r.log)
        log(l);
    if (!r.treeError.isEmpty())
        emit faultRaised(QStringLiteral("EParserError"), r.treeError);
    if (r.read)
        emit netTreeChanged();
}

ProjectLoadResult ViewTegCore::LoadProject(const QString &fileName)
{
    // Icons by kind only when ChekTypeIcons is item 1.
    const ProjectLoadResult r = project_.load(fileName, view_.ChekTypeIcons == 1);
    for (const QString &n : r.notes)
        log(n);
    // A missing file changes nothing, so caption and station image stay as they were; its notes
    // were still logged.
    if (r.status == ProjectLoadStatus::Missing)
        return r;
    // Every other status, TreeError and Refused included, retitles the window with the header's
    // name and takes the header's station image, because load has already put the header into the
    // globals.
    view_.caption = BaseCaption_ + QStringLiteral("[ ") + r.header.Name + QStringLiteral(" ]");
    DumpIndex_ = IndxDumpSCADA;
    emit captionChanged(view_.caption);
    if (!r.treeError.isEmpty())
        emit faultRaised(QStringLiteral("EParserError"), r.treeError);
    return r;
}

DisplayNameOptions ViewTegCore::displayNameOptions() const
{
    // The second option is true when ChekFullName is item 0; level and point-name cut come
    // straight from the view.
    return {view_.SpinLevelTree, view_.ChekFullName == 0, view_.ChekPointName};
}

void ViewTegCore::clearChannelTexts()
{
    view_.Label_CaptionCh.clear();
    view_.Edit_DatCh.clear();
    view_.Edit_AddrCh.clear();
}

void ViewTegCore::selectProjectNode(int i)
{
    SetCurrent("ViewTeg", "TreeViewProjectChange");
    TreeNode *n = project_.node(i);
    // Ignored for an index outside the tree, and until a project has once been loaded completely.
    if (!n || !ProjectLoaded)
        return;
    // Remembered so that later level or name-mode changes recompute LabFullNode for this node.
    selectedNode_ = i;
    view_.ImageChen = -1;
    view_.LabFullNode = NodeDisplayName(n, displayNameOptions());
    const TItemRec *r = n->Data.get();
    // Only a channel record fills the channel table and becomes the selection. The value and
    // address texts are emptied for the next dump tick to fill.
    if (r && r->ChenOK) {
        TreeView_to_ValueList(*r);
        view_.ImageChen = r->ImagIndex;
        view_.Label_CaptionCh = view_.ChekPointName ? CutAtPoint(r->Hint) : r->Hint;
        view_.Edit_DatCh.clear();
        view_.Edit_AddrCh.clear();
        project_.select(n);
    } else {
        // A node without a record, or one that is not a channel, clears the channel texts and the
        // selection; the channel table keeps its last rows.
        clearChannelTexts();
        project_.clearSelection();
    }
    emit textsChanged();
}

void ViewTegCore::TreeView_to_ValueList(const TItemRec &r)
{
    auto yes = [](bool b) { return b ? QStringLiteral("Да") : QStringLiteral("Нет"); };
    // Flags show as Да/Нет. The kind row joins TypeCh and Format, e.g. kind X with format WORD
    // shows "X (WORD)".
    view_.ValueListChenal = {QString::number(r.Index), r.Name,     r.Hint,    r.TypeCh + QStringLiteral(" (") + r.Format + QLatin1Char(')'),
                       r.ServerName,             r.PLCDamp,  r.AdrDampPLC, r.AdrDamp,
                       r.AdrInDev,               r.ValType,  r.Ins,     r.Mul,
                       r.Funct,                  yes(r.ComparOK), r.CompMax, r.CompMin,
                       QString::number(r.Prior), r.TimeMin,  r.TimeMax, yes(r.VisiOK),
                       yes(r.SaveOK),            yes(r.Protect)};
}

// Does nothing when no node is remembered, i.e. selectedNode_ is -1 after a rebuilt tree.
void ViewTegCore::recomputeFullNode()
{
    if (const TreeNode *n = project_.node(selectedNode_))
        view_.LabFullNode = NodeDisplayName(n, displayNameOptions());
}

void ViewTegCore::setTreeLevel(int level)
{
    SetCurrent("ViewTeg", "SpinLevelTreeChange");
    view_.SpinLevelTree = std::clamp(level, kMinLevel, kMaxLevel);
    // With no remembered node only the clamped level is stored and shown.
    if (!project_.node(selectedNode_)) {
        emit textsChanged();
        return;
    }
    recomputeFullNode();
    // A level that leaves nothing of the name is stepped back until something shows.
    while (view_.LabFullNode.isEmpty() && view_.SpinLevelTree > kMinLevel) {
        --view_.SpinLevelTree;
        recomputeFullNode();
    }
    emit textsChanged();
}

// Re-runs setTreeLevel so the name is recomputed and the level stepped back if the new mode leaves
// the name empty.
void ViewTegCore::setFullName(int item)
{
    view_.ChekFullName = item;
    setTreeLevel(view_.SpinLevelTree);
}

// Same as setFullName: the name is recomputed at the current level.
void ViewTegCore::setPointNameCut(bool on)
{
    view_.ChekPointName = on;
    setTreeLevel(view_.SpinLevelTree);
}

// Shows the given text as the node name; nothing recomputes it until the next selection or level
// change.
void ViewTegCore::showFullNode(const QString &text)
{
    view_.LabFullNode = text;
    emit textsChanged();
}

void ViewTegCore::nameJournalStation()
{
    const int p = DumpIndex_;
    // Any index outside 0..MaxPLC-1, including -1 before a project is loaded, gives an empty
    // station name.
    const QString station = p >= 0 && p < MaxPLC ? PLCNet[static_cast<size_t>(p)].Name : QString();
    view_.LabNamePLC = QStringLiteral("Список событий для: ") + station;
}

// setTreeLevel clamps, so stepping up from kMinLevel stays there.
void ViewTegCore::treeLevelUp() { setTreeLevel(view_.SpinLevelTree - 1); }

void ViewTegCore::treeLevelDown()
{
    // Goes deeper only while the current name shows something; setTreeLevel steps back again if
    // the deeper level empties it.
    if (!view_.LabFullNode.isEmpty())
        setTreeLevel(view_.SpinLevelTree + 1);
}

// ---- Station selection ---------------------------------------------------------------------------------------

void ViewTegCore::selectStationNode(int i)
{
    SetCurrent("ViewTeg", "TreeViewNetChange");
    // Stored first, even for the root or a node without a record; showLinkState reads it on each
    // syn tick.
    SelectedNetNode = i;
    // Node 0 is the network root and never a station.
    const TRecordNet *r = i > 0 ? net_.record(i) : nullptr;
    // The station of node n is entry n - 1: the node's sibling position names it only when every station
    // hangs directly under the root.
    const int k = i - 1;
    // Any node without a station entry shows kValueListNetRows empty rows and no project name.
    if (!r || k < 0 || k >= MaxPLC) {
        view_.ValueListNet = QStringList(kValueListNetRows, QString());
        view_.Edit_nProject.clear();
        emit textsChanged();
        return;
    }
    // The enable switch comes from the PLC manager's configuration, the other rows from the
    // network tree's record.
    const TRecordPLC &c = PLCConfig[static_cast<size_t>(k)];
    view_.ValueListNet = {c.Enabled ? QStringLiteral("ON") : QStringLiteral("Off"),
                    QString(),
                    r->Name,
                    r->Caption,
                    r->TypeNet,
                    QString::number(r->NetAddr),
                    QString::number(r->Node),
                    QString::number(r->StartAddr),
                    r->TypeDump,
                    QString::number(r->Dump),
                    QString::number(r->Count),
                    r->ReadDump,
                    r->SetWordDump,
                    QString(),
                    r->Project,
                    r->Protocol};
    // Writes the live link state and error texts into their rows of the list just built.
    showLinkState();
    view_.Edit_nProject = r->Project;
    emit textsChanged();
}

// The link's state as the exchange has it now ("Состояние соединения", "Ошибки связи"), as the PLC manager shows
// it; the monitor's copy of the network configuration keeps no state of its own. Whether a text changed.
bool ViewTegCore::showLinkState()
{
    // Nothing to show for the root or no selection (0 or less), for a node without a record, or
    // for an entry at MaxPLC or beyond; past this check k is 0 or more.
    const int k = SelectedNetNode - 1;
    if (SelectedNetNode <= 0 || !net_.record(SelectedNetNode) || k >= MaxPLC)
        return false;
    const TRecordNet &s = PLCNet[static_cast<size_t>(k)];
    const QString state = s.LinkOK ? QStringLiteral("OK") : QStringLiteral("No");
    // Reports a change only when either text differs, so the syn tick emits textsChanged only
    // then.
    if (view_.ValueListNet[kLinkStateRow] == state && view_.ValueListNet[kLinkErrorRow] == s.Status)
        return false;
    view_.ValueListNet[kLinkStateRow] = state;
    view_.ValueListNet[kLinkErrorRow] = s.Status;
    return true;
}

void ViewTegCore::switchProtocol(const QString &name)
{
    // Stored before any check, so openStation does not retry the same name on each double-click,
    // even when the name was refused or its file is missing.
    ProtocolFile_ = name;
    if (!safeName(name, QStringLiteral("протокола")))
        return;
    const QString file = projectPath(name, QStringLiteral(".prt"));
    if (!QFileInfo(file).isFile()) {
        log(QStringLiteral("Нет файла протокола: ") + file);
        return;
    }
    // ProtocolName changes only once the .prt file is found; the exchange is told only when one is
    // attached.
    ProtocolName = name;
    if (exchange_)
        exchange_->switchProtocol(file, name + QStringLiteral(".prt"));
}

void ViewTegCore::afterStationProject(const QString &stationName, int scrollNode)
{
    // Scrolls only when the tree holds that node: with scrollNode 2, a tree of 3 nodes scrolls and
    // one of 2 does not.
    if (project_.count() > scrollNode)
        emit scrollTo(scrollNode);
    CBoxPLC_ = stationName;
    view_.LabNamePLC = QStringLiteral("Список событий для: ") + stationName;
    emit projectLoaded();
}

void ViewTegCore::openStation(int i)
{
    SetCurrent("ViewTeg", "TreeViewNetDblClick");
    SelectedNetNode = i;
    // Cleared before any check, so a double-click that loads nothing still leaves no channel
    // selected.
    project_.clearSelection();
    const TRecordNet *r = i > 0 ? net_.record(i) : nullptr;
    if (!r)
        return;
    if (PathProject.isEmpty()) {
        log(QStringLiteral("Папка проекта не найдена."));
        return;
    }
    // The protocol is switched only when the station names one other than the current
    // ProtocolFile_.
    if (!r->Protocol.isEmpty() && r->Protocol != ProtocolFile_)
        switchProtocol(r->Protocol);

    // Takes the station's project name even when it is then refused or its file is missing.
    ProjectFile_ = r->Project;
    // An empty name is a station without a project, or one whose name the reader has refused and reported.
    if (ProjectFile_.isEmpty() || !safeName(ProjectFile_, QStringLiteral("проекта")))
        return;
    const QString file = projectPath(ProjectFile_, QStringLiteral(".pro"));
    if (!QFileInfo(file).isFile()) {
        log(QStringLiteral("Нет файла структуры: ") + file);
        return;
    }
    // stationSelected is emitted before the load; stationLoaded follows once the texts are set.
    emit stationSelected();
    LoadProject(file);
    // After a station load the tree scrolls to node 2, and the name, caption and value read ">"
    // until a node is selected.
    afterStationProject(r->Name, 2);
    view_.LabFullNode = view_.Label_CaptionCh = view_.Edit_DatCh = QStringLiteral(">");
    view_.ImageChen = -1;
    emit textsChanged();
    emit stationLoaded();
}

void ViewTegCore::ProjectPLCLoad(int n)
{
    SetCurrent("ViewTeg", "ProjectPLCLoad");
    // n indexes PLCNet directly and must be below both PLCNetCount and MaxPLC.
    if (n < 0 || n >= std::min(PLCNetCount, MaxPLC))
        return;
    const TRecordNet &s = PLCNet[static_cast<size_t>(n)];
    // An empty project name returns silently; any other name that is not plain is logged through
    // safeName.
    if (!isPlainFileName(s.Project)) {
        if (!s.Project.isEmpty())
            safeName(s.Project, QStringLiteral("проекта"));
        return;
    }
    const QString file = projectPath(s.Project, QStringLiteral(".pro"));
    // A missing project file returns without a log line.
    if (!QFileInfo(file).isFile())
        return;
    LoadProject(file);
    // Scrolls to node 3 here, where a double-clicked station scrolls to node 2.
    afterStationProject(s.Name, 3);
    emit textsChanged();
}

void ViewTegCore::openProjectFile()
{
    SetCurrent("ViewTeg", "OpenProjectExeClick");
    // The dialog starts in the project folder, or in the program folder when none is set.
    if (PathProject.isEmpty())
        PathProject = PathExe;
    const QString file = Prompts::instance().openFileName(
        QStringLiteral("Открыть структуру"), PathProject, QStringLiteral("Файлы проекта (*.pro);;Все файлы (*)"));
    // A cancelled dialog gives an empty name and does nothing.
    if (file.isEmpty())
        return;
    if (!QFileInfo(file).isFile()) {
        log(QStringLiteral("    Ошибка загрузки файла структуры."));
        return;
    }
    // projectLoaded is emitted whatever status LoadProject returned; the count logged is that of
    // the tree as read, root included.
    LoadProject(file);
    emit projectLoaded();
    log(QStringLiteral("    Файл структуры загружен. : ") + QString::number(project_.count()) + QStringLiteral(" элементов."));
    // Scrolls to node 33 only when the tree holds it.
    if (project_.count() > 33)
        emit scrollTo(33);
    emit textsChanged();
}

// ---- Ticks ---------------------------------------------------------------------------------------------------

void ViewTegCore::tickSyn()
{
    // A tick that finds the previous one still running returns at once; the tag is cleared however
    // this one ends.
    TickGuard guard(TimerSynTag_);
    if (!guard.entered())
        return;
    const RunTime run;
    SetCurrent("ViewTeg", "Timer");
    // The no-project mark stays until a project has once been loaded completely.
    view_.Label_MessPro2 = !ProjectLoaded;
    view_.Lab_ListEventsCount = QString::number(ListEvents.Count);
    bool iconsChanged = false;
    // Net node n stands for configuration entry n - 1. The root is not counted and at most MaxPLC
    // stations are walked, so a tree of 4 nodes gives n = 1..3, and an empty tree none.
    const int stations = std::min(net_.count() - 1, MaxPLC);
    for (int n = 1; n <= stations; ++n) {
        // The icon reflects the PLCNet entry that this configuration entry's Dump names.
        const int d = PLCConfig[static_cast<size_t>(n - 1)].Dump;
        if (d < 0 || d >= MaxPLC)
            continue; // the PLC manager refuses such a configuration at start-up
        const int icon = StationNodeIcon(PLCNet[static_cast<size_t>(d)]);
        TreeNode *node = net_.nodes[static_cast<size_t>(n)];
        // Icons are written, and the signal sent, only when one of them differs.
        if (node->ImageIndex != icon || node->SelectedIndex != icon) {
            node->ImageIndex = node->SelectedIndex = icon;
            iconsChanged = true;
        }
    }
    if (iconsChanged)
        emit stationIconsChanged();
    // The selected station's link texts are refreshed every tick, with textsChanged only on a
    // change.
    if (showLinkState())
        emit textsChanged();
    emit synTicked();
    // This tick's run time in milliseconds, shown by the view.
    view_.CT_Syn = run.elapsedMs();
    emit runTimesChanged();
}

void ViewTegCore::tickDump()
{
    // Same busy-flag guard as the syn tick, with its own tag.
    TickGuard guard(TimerDumpTag_);
    if (!guard.entered())
        return;
    const RunTime run;
    SetCurrent("ViewTeg", "TimerDump");
    emit dumpTicked();
    // selectedChannel gives nullptr when the global points into another tree. indexOf(nullptr) is
    // then -1, which SelectedChannelLine treats as no channel.
    const TreeNode *n = project_.selectedChannel();
    const ChannelLine line = SelectedChannelLine(n ? n->Data.get() : nullptr, project_.indexOf(n));
    // A line without an address leaves the old address text in place, e.g. when the value reads
    // "no chenal".
    const QString address = line.hasAddress ? line.address : view_.Edit_AddrCh;
    // Texts and signal change only when either text differs, so an unchanged value does not redraw
    // every tick.
    if (line.value != view_.Edit_DatCh || address != view_.Edit_AddrCh) {
        view_.Edit_DatCh = line.value;
        view_.Edit_AddrCh = address;
        emit textsChanged();
    }
    view_.CT_Dump = run.elapsedMs();
    emit runTimesChanged();
}

// Builds the value and address texts of one channel from the station image. A missing record, or
// an index below 2 (including -1 for no node), gives an empty value and no address.
ChannelLine SelectedChannelLine(const TItemRec *r, int absIndex)
{
    ChannelLine line;
    if (!r || absIndex < 2) {
        line.hasAddress = false;
        return line;
    }
    if (!r->ChenOK) {
        line.value = QStringLiteral("no chenal");
        line.hasAddress = false;
        return line;
    }
    // s is the station image, w the word in it and b the bit in that word.
    const int s = r->PLCN, w = r->AdrWord, b = r->AdrBit;
    const bool discrete = D_Chen(r->TypeCh);
    // Address prefix: image 2, word 15 gives "PLC[ 2 ].15".
    const QString at = QStringLiteral("PLC[ %1 ].%2").arg(s).arg(w);
    // Shows *** instead of reading in three cases: an image outside 0..MaxPLC-1, an address
    // ChenAddrValid rejects, or a non-empty kind that is not known.
    if (s < 0 || s >= MaxPLC || !ChenAddrValid(w, b, discrete) || (!r->TypeCh.isEmpty() && !KnownChenKind(r->TypeCh))) {
        // An address the image cannot answer shows no value and never reads a word outside it; nor does a kind
        // that is none of the vocabulary (said when the project was read), which would show a word for a bit.
        line.value = QStringLiteral("***");
        // Discrete channels add the bit, e.g. "PLC[ 2 ].15.3 : ***".
        line.address = at + (discrete ? QStringLiteral(".%1").arg(b) : QString()) + QStringLiteral(" : ***");
        return line;
    }
    TChenRec c;
    ItemRecToChenRec(*r, c);
    const uint16_t word = ImageWord(s, w);
    // A discrete channel shows its bit as 1 or 0; any other shows the word's number.
    line.address = discrete ? at + QStringLiteral(".%1 : ").arg(b) + (BitEnabled(word, b) ? QStringLiteral(" 1") : QStringLiteral(" 0"))
                            : at + QStringLiteral(" : ") + QString::number(word);
    // The value stays *** when no conversion runs, as for a DWORD at the image's last word.
    QString text = QStringLiteral("***"), unit;
    // Format is compared trimmed and upper-cased, so " dword" counts as DWORD.
    if (r->Format.trimmed().toUpper() == QLatin1String("DWORD")) {
        // A DWORD also needs the next word, so w + 1 must stay below MaxDumpWord.
        if (w < MaxDumpWord - 1) {
            // The word at w is the high half and w + 1 the low: words 1 and 2 give 0x00010002 =
            // 65538.
            const uint32_t raw = (uint32_t(word) << 16) | ImageWord(s, w + 1);
            ChenRecDWordToVal(raw, c, text, unit);
            // The address then shows the word range and the raw double word, e.g. "PLC[ 2 ].15-16
            // : 65538".
            line.address = at + QStringLiteral("-%1 : ").arg(w + 1) + QString::number(raw);
        }
    } else {
        ChenRecToVal(word, c, text, unit);
    }
    line.value = ValueAndUnit(text, unit, u" ");
    return line;
}

} // namespace scada
