/*
 * Keeps the user channel list beside the project tree. Rows are added from tree nodes, refreshed
 * with live values read from the station image, opened in the flag or setpoint editors, reordered,
 * checked, deleted, and read from or written to list files. Each row's Data holds a shared
 * TItemRec with the address and format, and the sub-items hold the texts shown. LiveRefresh is
 * cleared while the list is rebuilt so that selectRow and refreshRows leave it alone, and
 * ObjEditMode decides whether edits set ObjChenListChanged. Project access, logging and fault
 * reporting go through the ViewTegCore passed in.
 */
#include "monitor/lists/ChenListCore.h"

#include "monitor/channel/ItemChen.h"
#include "monitor/lists/ChannelEditors.h"
#include "monitor/lists/ListFiles.h"
#include "monitor/lists/SetpointTransfer.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/project/ViewTegCore.h"
#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/Prompts.h"
#include "tags/ChenKinds.h"
#include "tags/ChenRec.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace scada {

// Cleared around every rebuild of the list and set again once the list is whole; selectRow and
// refreshRows do nothing while it is false.
bool LiveRefresh = false;
bool ObjEditMode = false;
// Set only by markChanged, and only while ObjEditMode is on.
bool ObjChenListChanged = false;

void ResetChenListGlobals()
{
    LiveRefresh = false;
    ObjEditMode = false;
    ObjChenListChanged = false;
}

TChenRec EditorLimits(TChenRec c)
{
    // The default applies only when both limits are 0: Min 0 and Max 0 become 0..1000, while Min
    // -5 and Max 0 stay as they are.
    if (c.Max == 0 && c.Min == 0)
        c.Max = 1000;
    return c;
}

namespace {

const QString kListFilter = QStringLiteral("Файл спмска каналов|*.lst|Все файлы|*.*");

// True only for a Yes answer; any other answer counts as No.
bool ask(const QString &text, int buttons = Yes | No)
{
    return Prompts::instance().message(PromptKind::Confirmation, text, {}, buttons) == Yes;
}

QString recordAddress(const TItemRec &r)
{
    return ChenListAddress(r.PLCN, r.AdrWord, r.AdrBit, r.DiscretOK);
}

} // namespace

// The word is always shown, and the bit only for a discrete channel: station 3, word 120, bit 4
// gives "PLC[ 3 ].120.4" when discrete and "PLC[ 3 ].120" otherwise.
QString ChenListAddress(int station, int word, int bit, bool discrete)
{
    QString t = QStringLiteral("PLC[ %1 ].%2").arg(station).arg(word);
    if (discrete)
        t += QStringLiteral(".%1").arg(bit);
    return t;
}

// Returns the index of the new row or of the row already holding that address, or -1 when the node
// is not a channel; LiveRefresh is left true on both success paths.
int ADDChenToList(ListModel &target, const TreeNode *node, const QString &serverName, const DisplayNameOptions &o)
{
    SetLastProc("ADDChenToList");
    if (!node || !node->Data || !node->Data->ChenOK)
        return -1;
    const TItemRec &n = *node->Data;
    LiveRefresh = false;
    const QString address = recordAddress(n);
    // A linear scan per add compares the address text with each row's address sub-item and with
    // the address built from the row's record, so a listed channel is focused rather than added
    // twice.
    for (int i = 0; i < target.count(); ++i) {
        const ListRow &row = target.item(i);
        if (row.SubItems.value(ChenAddress) == address || (row.Data && recordAddress(*row.Data) == address)) {
            LiveRefresh = true;
            target.setFocused(i);
            return i;
        }
    }
    // The row gets its own copy of the node's record, and the tree record itself is not changed.
    auto r = std::make_shared<TItemRec>(n);
    r->ServerName = serverName;
    r->Protect = false;
    r->StatIndex = r->SelIndex = 0;
    r->DiscretOK = D_Chen(n.TypeCh);
    r->IntIns = IntOr(n.Ins, 0);
    r->IntMul = IntOr(n.Mul, 1);
    int w = 0, b = 0;
    // The dump address text is split into word and bit, which go to both the list address and the
    // live address.
    AddrConvert(n.AdrDampPLC, w, b);
    r->ListAdrWord = r->AdrWord = w;
    r->ListAdrBit = r->AdrBit = b;
    ListRow row;
    row.ImageIndex = n.ImagIndex;
    row.Caption = NodeDisplayName(node, o);
    r->Hint = row.Caption;
    // Only the value placeholder and the station are set here; refreshRows later writes the value
    // and the address.
    row.SubItems = {QStringLiteral("-"), QString::number(n.PLCN)};
    row.Data = std::move(r);
    const int at = target.add(std::move(row));
    LiveRefresh = true;
    return at;
}

// The value starts as "***" and keeps it when the station, the kind or the address is out of
// range. DiscretOK in the shared record is updated from the kind as a side effect.
LiveTexts ChenListLiveTexts(TItemRec &r)
{
    const int s = r.PLCN, w = r.AdrWord, b = r.AdrBit;
    r.DiscretOK = D_Chen(r.TypeCh);
    LiveTexts t{QStringLiteral("***"), ChenListAddress(s, w, b, r.DiscretOK)};
    QString unit;
    const bool station = s >= 0 && s < MaxPLC;
    // A kind that is none of the vocabulary (said when the list was read) shows no value: read as a word, an alarm
    // whose kind was garbled would show the whole word of its bit.
    const bool kind = r.TypeCh.isEmpty() || KnownChenKind(r.TypeCh);
    if (station && kind && ChenAddrValid(w, b, r.DiscretOK)) {
        TChenRec c = NilChen;
        ItemRecToChenRec(r, c);
        // A DWORD reads two image words, high word first: words 0x0001 and 0x0002 give 0x00010002.
        // The w < MaxDumpWord - 1 check keeps the second word inside the image, and past it the
        // value stays "***".
        if (r.Format.trimmed().toUpper() == QLatin1String("DWORD")) {
            if (w < MaxDumpWord - 1) {
                uint16_t words[2];
                ReadImageWords(s, w, 2, words);
                ChenRecDWordToVal((uint32_t(words[0]) << 16) | words[1], c, t.value, unit);
            }
        } else {
            ChenRecToVal(ImageWord(s, w), c, t.value, unit);
        }
    }
    t.value = ValueAndUnit(t.value, unit, u" ");
    return t;
}

ChenListCore::ChenListCore(ViewTegCore &core, QObject *parent)
    : QObject(parent), core_(core)
{
    list_.setColumns({QStringLiteral("Канал"), QStringLiteral("Значение"), QStringLiteral("Адрес")});
    list_.setCheckable(true);
}

DisplayNameOptions ChenListCore::nameOptions() const { return core_.displayNameOptions(); }

// The transfer is planned from the tree, the list and the selection first, and then run with the
// editors.
void ChenListCore::transferSetpoints(int selectedNode, bool treeFocused)
{
    SetCurrent("ViewTeg", "SpeedButton1Click");
    const TransferPlan plan = PlanSetpointTransfer(core_.project().nodes(), list_, selectedNode, treeFocused);
    RunSetpointTransfer(plan, core_.project().nodes(), list_, editors_);
}

void ChenListCore::fault(const std::exception &e)
{
    // Errors of the program's own type report their class name, and any other exception reports
    // "Exception"; the signal is emitted on core_, not on this object.
    const auto *s = dynamic_cast<const ScadaError *>(&e);
    emit core_.faultRaised(QString::fromLatin1(s ? s->className() : "Exception"), QString::fromStdString(e.what()));
}

void ChenListCore::markChanged()
{
    if (ObjEditMode)
        ObjChenListChanged = true;
}

// A missing record counts as not a channel, so the callers can pass any index.
bool ChenListCore::nodeIsChannel(int node) const
{
    const TItemRec *r = core_.project().record(node);
    return r && r->ChenOK;
}

// Hides the list message, records the change and asks the window for new texts.
void ChenListCore::rowsAdded()
{
    view_.Label_MessList = false;
    markChanged();
    emit textsChanged();
}

void ChenListCore::addChannel(int node)
{
    SetCurrent("ViewTeg", "BitBtnADD_Click");
    // A tree of at most one node and node 0 are both ignored.
    if (core_.project().count() <= 1 || node < 1)
        return;
    if (ADDChenToList(list_, core_.project().node(node), core_.stationName(), nameOptions()) >= 0)
        rowsAdded();
}

void ChenListCore::addBranchFrom(int node)
{
    const TreeNode *top = core_.project().node(node);
    if (!top)
        return;
    const int level = top->level();
    const DisplayNameOptions o = nameOptions();
    bool added = false;
    // Walks forward in tree order while the nodes lie deeper than top, so top and its whole
    // subtree are visited. The call comes before `|| added` so every node is tried, and
    // non-channel nodes yield -1.
    for (const TreeNode *n = top; n && (n == top || n->level() > level); n = n->next())
        added = ADDChenToList(list_, n, core_.stationName(), o) >= 0 || added;
    // ADDChenToList leaves LiveRefresh unchanged when a node is not a channel, so it is set again
    // here.
    LiveRefresh = true;
    if (added)
        rowsAdded();
}

void ChenListCore::addBranch(int node)
{
    SetCurrent("ViewTeg", "Add_ALL_Click");
    if (core_.project().count() <= 1 || node < 1)
        return;
    addBranchFrom(node);
}

void ChenListCore::dropNodes(const std::vector<int> &selectedNodes)
{
    SetCurrent("ViewTeg", "ListViewChenalDragDrop");
    if (selectedNodes.empty() || core_.project().count() <= 1)
        return;
    // For a single node, a channel adds one row and anything else adds its whole branch.
    if (selectedNodes.size() == 1) {
        const int n = selectedNodes.front();
        if (n < 1)
            return;
        if (nodeIsChannel(n))
            addChannel(n);
        else
            addBranchFrom(n);
        return;
    }
    bool added = false;
    // With several nodes, only channel nodes are added, without expanding branches, in reverse
    // order of the selection.
    for (auto it = selectedNodes.rbegin(); it != selectedNodes.rend(); ++it)
        if (*it >= 1 && nodeIsChannel(*it))
            added = ADDChenToList(list_, core_.project().node(*it), core_.stationName(), nameOptions()) >= 0 || added;
    if (added)
        rowsAdded();
}

void ChenListCore::openEditor(const TItemRec &r, bool discrete)
{
    TChenRec c = NilChen;
    ItemRecToChenRec(r, c);
    // The current channel is set before the address check, so it changes even when the editor is
    // refused.
    core_.setCurrentChannel(c);
    if (c.Plc < 0 || c.Plc >= MaxPLC || !ChenAddrValid(c.Word, c.Bit, discrete)) {
        // A bit outside the word (an address such as "407.3" read as bit 30) would address another word.
        Prompts::instance().warning(QStringLiteral("Адрес канала \"") + r.AdrDampPLC + QStringLiteral("\" станции ")
                                    + QString::number(c.Plc) + QStringLiteral(" вне образа: канал не может быть изменен."));
        return;
    }
    // Without editors nothing opens and nothing is said.
    if (!editors_)
        return;
    if (discrete)
        editors_->editFlag(EditorLimits(c));
    else
        editors_->editSetpoint(EditorLimits(c));
}

void ChenListCore::openTreeNode(int node)
{
    SetCurrent("ViewTeg", "TreeViewProjectDblClick");
    // With at most one node in the tree, a double click opens a project file instead.
    if (core_.project().count() <= 1) {
        core_.openProjectFile();
        return;
    }
    if (nodeIsChannel(node))
        openEditor(*core_.project().record(node), core_.project().record(node)->DiscretOK);
}

void ChenListCore::editNodeChannel(int node)
{
    SetCurrent("ViewTeg", "ImageChenClick");
    if (core_.project().count() > 1 && node >= 1 && nodeIsChannel(node))
        openEditor(*core_.project().record(node), core_.project().record(node)->DiscretOK);
}

void ChenListCore::editRow(int row)
{
    SetCurrent("ViewTeg", "ImageChenListClick");
    if (row < 0 || row >= list_.count())
        return;
    const std::shared_ptr<TItemRec> r = list_.item(row).Data; // the row may go while the editor shows
    if (r && r->ChenOK)
        openEditor(*r, D_Chen(r->TypeCh));
}

void ChenListCore::clearList(bool mark)
{
    // LiveRefresh is guarded during the clear, and mark=false lets a caller empty the list without
    // counting it as an edit.
    LiveRefresh = false;
    ClrListViewItemRec(list_);
    LiveRefresh = true;
    if (mark)
        markChanged();
    emit textsChanged();
}

void ChenListCore::deleteChecked()
{
    SetCurrent("ViewTeg", "SpBut_DelSelClick");
    int n = 0;
    QString text;
    // Counts every checked row, but only the first kDelListShown names (the hint when there is a
    // record) go into the question.
    for (const ListRow &r : list_.items()) {
        if (!r.Checked)
            continue;
        if (++n <= kDelListShown)
            text += QLatin1Char('\r') + (r.Data ? r.Data->Hint : r.Caption);
    }
    // When every row is checked, the delete-all question and clearList take over from the
    // selective path.
    if (n >= list_.count()) {
        if (ask(QStringLiteral("Удалить все каналы из списка ?")))
            clearList();
        return;
    }
    if (n > kDelListShown)
        text += QStringLiteral("\r .......... \rсписок каналов показан не полностью! Всего каналов: ") + QString::number(n);
    if (n == 0) {
        Prompts::instance().warning(QStringLiteral(" Список не содержит выбранных каналов!"));
        return;
    }
    if (!ask(QStringLiteral("Удалить все выбранные каналы из списка ?") + QLatin1Char('\r') + text))
        return;
    LiveRefresh = false;
    // The unchecked rows are copied in order and set in one step, replacing the list.
    std::vector<ListRow> keep;
    for (const ListRow &r : list_.items())
        if (!r.Checked)
            keep.push_back(r);
    list_.setRows(std::move(keep));
    LiveRefresh = true;
    markChanged();
    emit textsChanged();
}

void ChenListCore::deleteAll()
{
    SetCurrent("ViewTeg", "SpBut_DelAllClick");
    if (ask(QStringLiteral("Удалить все каналы из списка ?")))
        clearList();
}

void ChenListCore::deleteRow(int row)
{
    SetCurrent("ViewTeg", "SpBut_DelClick");
    if (row < 0 || row >= list_.count())
        return;
    if (!ask(QStringLiteral("Удалить канал : ( ") + list_.item(row).Caption + QStringLiteral(" ) из списка ?")))
        return;
    LiveRefresh = false;
    list_.remove(row);
    LiveRefresh = true;
    markChanged();
    emit textsChanged();
}

void ChenListCore::selectRow(int row)
{
    // Ignored during a rebuild and for a row out of range. A row without a record shows image -1
    // and keeps the previous caption text.
    if (!LiveRefresh || row < 0 || row >= list_.count())
        return;
    view_.ImageChenList = -1;
    if (const auto &r = list_.item(row).Data) {
        view_.ImageChenList = r->ImagIndex;
        view_.Edit_CaptionChList = r->Hint;
    }
    emit textsChanged();
}

void ChenListCore::tickLiveValues(bool showing)
{
    // Refreshes only the rows last reported as shown, and only when the caller says the list is
    // showing.
    if (showing)
        refreshRows(shownFirst_, shownLast_);
}

void ChenListCore::showRows(int first, int last)
{
    // The same range again does nothing; a new range is stored for later ticks and refreshed at
    // once.
    if (first == shownFirst_ && last == shownLast_)
        return;
    shownFirst_ = first;
    shownLast_ = last;
    refreshRows(first, last);
}

void ChenListCore::refreshRows(int first, int last)
{
    if (list_.isEmpty() || !LiveRefresh)
        return;
    // The range is clamped to the list: first -3 and last 50 on a 10-row list refreshes rows 0 to
    // 9.
    for (int i = std::max(first, 0); i <= std::min(last, list_.count() - 1); ++i) {
        const std::shared_ptr<TItemRec> r = list_.item(i).Data;
        if (!r)
            continue;
        const LiveTexts t = ChenListLiveTexts(*r);
        list_.setSubItem(i, ChenValue, t.value);
        list_.setSubItem(i, ChenAddress, t.address);
    }
}

// ---- Files ----------------------------------------------------------------------------------------------------

void ChenListCore::say(const QString &text) { core_.log(text); }

bool ChenListCore::OpenList(const QString &fileName, bool ask_)
{
    SetCurrent("ViewTeg", "OpenList");
    // One that is there and cannot be read is said and read as a missing one: an empty list.
    if (ask_) {
        // What the file is for is asked before its rows are read.
        FileBytes f;
        // Only the header is read here; with ItemsCount under 1 the current list is left
        // untouched.
        const ListFileHeader h = ReadListHeaderFile(fileName, &f);
        if (h.ItemsCount < 1) {
            if (f.refused())
                core_.log(f.error);
            Prompts::instance().warning(QStringLiteral("  Список пуст.  "));
            return false;
        }
        const int yn = Yes | No;
        // A list saved for another project or another archive needs a Yes to go on, and No keeps
        // the current list.
        if (h.Caption != ProjectName
            && Prompts::instance().message(PromptKind::Warning, QStringLiteral("  Список каналов не соответствует структуре. Или структура не загружена. Продолжить? "), {}, yn) != Yes)
            return false;
        if (h.IPRO != ProjectIPRO
            && Prompts::instance().message(PromptKind::Warning, QStringLiteral("  Список каналов не соответствует архиву данных. Или данные не загружены. Продолжить?  "), {}, yn) != Yes)
            return false;
    }
    // The list it replaces goes first: a list of tens of thousands of rows is never held twice.
    LiveRefresh = false;
    list_.clear();
    ListFileHeader h;
    std::vector<ListRow> out;
    QHash<int, QString> numbers; // station and word numbers, shared by the rows
    // Returns the cached text for a number and inserts it once, so many rows on station 2 share
    // one "2" string.
    const auto number = [&numbers](int n) {
        auto it = numbers.constFind(n);
        return it != numbers.constEnd() ? *it : *numbers.insert(n, QString::number(n));
    };
    // With type icons on, all three image indexes of a row are replaced by the icon chosen from
    // its kind and value type.
    const bool kindIcons = core_.view().ChekTypeIcons == 1;
    const FileBytes f = ReadChenListFile(fileName, h, [&](TItemRec &&r) {
        if (out.empty())
            out.reserve(size_t(h.Readable)); // the header is read before the first row is handed over
        if (kindIcons)
            r.StatIndex = r.ImagIndex = r.SelIndex = ImIndexChenTree(r.TypeCh, r.ValType, r.ImagIndex);
        ListRow row;
        row.ImageIndex = r.ImagIndex;
        row.Caption = r.Hint;
        // Placeholders stand for the value and address, which refreshRows overwrites once
        // LiveRefresh is set again.
        row.SubItems = {QStringLiteral("-"), number(r.PLCN), number(r.AdrWord), QStringLiteral("-")};
        row.Data = std::make_shared<TItemRec>(std::move(r));
        out.push_back(std::move(row));
    });
    // Read errors, rows missing against the header and header notes are only logged, and the rows
    // that were read are still shown.
    if (f.refused())
        core_.log(f.error);
    if (const QString shortfall = ShortfallText(fileName, h, ListKind::Channels); !shortfall.isEmpty())
        core_.log(shortfall);
    for (const QString &n : h.notes)
        core_.log(n);
    // Shows the file name with the header caption in brackets, for example "a.lst [Plant]".
    view_.Label_List_Name = QFileInfo(fileName).fileName() + QStringLiteral(" [") + h.Caption + QLatin1Char(']');
    list_.setRows(std::move(out));
    LiveRefresh = true;
    view_.Label_MessList = false;
    emit textsChanged();
    // Without the questions a list without rows still empties the user list; the caller says so.
    return ask_ || !list_.isEmpty();
}

// Throws FileError when the file cannot be moved aside or written, and the list is not changed
// either way.
void ChenListCore::SaveList(const QString &fileName)
{
    SetCurrent("ViewTeg", "SaveList");
    QString error;
    // A list file there that was too large to read is kept, not replaced.
    if (const QString aside = MoveAsideOverCap(fileName, kListFileCap, &error); !aside.isEmpty())
        core_.log(QStringLiteral("Файл списка каналов %1 не читался (слишком велик), он сохранен как %2.")
                      .arg(fileName, aside));
    else if (!error.isEmpty())
        throw FileError((QStringLiteral("Файл списка каналов ") + fileName + QStringLiteral(" не записан: ") + error).toStdString());
    // A row without a record is written as a default TItemRec, so the number of records written
    // matches the row count passed.
    static const TItemRec none;
    const QByteArray bytes = EncodeChenList(ProjectName, ProjectIPRO, size_t(list_.count()), [this](size_t i) -> const TItemRec & {
        const auto &r = list_.items()[i].Data;
        return r ? *r : none;
    });
    // Written through writeFileAtomic, and a failure is thrown with the file name and the reason.
    if (!writeFileAtomic(fileName, bytes, &error))
        throw FileError((QStringLiteral("Файл списка каналов ") + fileName + QStringLiteral(" не записан: ") + error).toStdString());
}

void ChenListCore::openListFile()
{
    SetCurrent("ViewTeg", "SpBut_OpenListClick");
    // Without a system path the dialog gets no starting folder.
    const QString dir = PathSystem.isEmpty() ? QString() : PathSystem + QStringLiteral("/Save");
    const QString name = Prompts::instance().openFileName(QStringLiteral(" Открыть список каналов "), dir, kListFilter);
    if (name.isEmpty())
        return;
    // Any open that got past the questions marks the list changed.
    if (OpenList(name, true))
        markChanged();
}

void ChenListCore::saveListFile()
{
    SetCurrent("ViewTeg", "SpBut_SaveListClick");
    // An empty list is never saved.
    if (list_.isEmpty())
        return;
    const QString dir = PathSystem + QStringLiteral("/Save/ChenList_ .lst");
    QString name = Prompts::instance().saveFileName(QStringLiteral(" Запись списка каналов "), dir, kListFilter);
    if (name.isEmpty())
        return;
    name = WithExtension(name, QStringLiteral(".lst"));
    // Through a link the file it leads to is kept, beside itself: the link stays for the new file.
    if (const QString real = SaveTargetPath(name);
        QFileInfo::exists(name) && !real.isEmpty() && !QFileInfo::exists(WithExtension(real, QStringLiteral(".~st"))))
        QFile::rename(real, WithExtension(real, QStringLiteral(".~st")));
    // A FileError from SaveList is not caught here.
    SaveList(name);
}

void ChenListCore::nameList(const QString &name)
{
    view_.Label_List_Name = name;
    emit textsChanged();
}

void ChenListCore::moveUp(int row)
{
    SetCurrent("ViewTeg", "SpBut_UpListClick");
    // The first row cannot move up, and the focus follows the moved row.
    if (list_.count() < 2 || row < 1 || row >= list_.count())
        return;
    ExchangeListItems(list_, row, row - 1);
    list_.setFocused(row - 1);
    markChanged();
}

void ChenListCore::moveDown(int row)
{
    SetCurrent("ViewTeg", "SpBut_DnListClick");
    // The last row cannot move down, and the focus follows the moved row.
    if (list_.count() < 2 || row < 0 || row >= list_.count() - 1)
        return;
    ExchangeListItems(list_, row, row + 1);
    list_.setFocused(row + 1);
    markChanged();
}

void ChenListCore::checkRow(int row, bool on)
{
    if (row >= 0 && row < list_.count())
        list_.setChecked(row, on);
}

void ChenListCore::checkAll()
{
    SetCurrent("ViewTeg", "SpBut_ChekClick");
    for (int i = 0; i < list_.count(); ++i)
        list_.setChecked(i, true);
}

void ChenListCore::uncheckAll()
{
    SetCurrent("ViewTeg", "SpBut_UnChekClick");
    for (int i = 0; i < list_.count(); ++i)
        list_.setChecked(i, false);
}

void ChenListCore::checkKinds(const ChenKindChecks &kinds)
{
    SetCurrent("ViewTeg", "SpBut_SetChekClick");
    // Stored in view_ so that the window shows the chosen kinds.
    view_.Kinds = kinds;
    for (int i = 0; i < list_.count(); ++i) {
        TChenRec c = NilChen;
        ListItemToChenRec(list_.item(i), c);
        // A row is checked when any of its kinds is enabled and unchecked otherwise, so earlier
        // checks are replaced.
        const bool on = (TypeSetChen(c) && kinds.Check_Set) || (TypeComChen(c) && kinds.Check_Com)
                        || (TypeFlgChen(c) && kinds.Check_Flg) || (TypePrmChen(c) && kinds.Check_Prm)
                        || (TypeErrChen(c) && kinds.Check_Err);
        // A row without a record is never checked, whatever kind its decoded fields give.
        list_.setChecked(i, on && list_.item(i).Data);
    }
    emit textsChanged();
}

} // namespace scada
