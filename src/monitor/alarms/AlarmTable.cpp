/*
 * Keeps the alarm table: the alarm channels taken from the loaded project, and the records of
 * alarms raised and ended together with their list rows. ADDListAllarms rebuilds the channel
 * entries, ends records whose channel is gone and warns about channels it cannot watch. On each
 * tick, tickAlarms raises a record at the top when a channel's flag comes on and ends it when the
 * flag goes off. It also counts active and new alarms, mails standing alarms while the switch is
 * on, and removes ended records when asked or always. records_ and ListViewAllarms_ stay row for
 * row: each insert, change and removal touches both at the same index.
 */
#include "monitor/alarms/AlarmTable.h"

#include "monitor/channel/ItemChen.h"
#include "monitor/mail/AlarmMailSink.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "platform/Format.h"
#include "tags/ChenKinds.h"
#include "tags/StationTable.h"

#include <QSet>

#include <algorithm>

namespace scada {

namespace {

// At most this many bad channels are named in the warning; a longer list ends with its total, so
// 25 bad channels give 20 lines and "... всего 25".
constexpr int kListedInMessage = 20;

// A channel is watched only if it falls inside the station image: station below MaxPLC, word below
// MaxDumpWord, bit 0 to 15.
bool inImage(const TChenRec &c)
{
    return c.Plc >= 0 && c.Plc < MaxPLC && c.Word >= 0 && c.Word < MaxDumpWord && c.Bit >= 0 && c.Bit <= 15;
}

// A "-" gives the `dash` text, a number gives itself and anything else gives `other`: orDash("-",
// "0", 0) is "0", orDash("abc", "1", 1) is "1", and "5" stays "5".
QString orDash(const QString &text, const char *dash, int other)
{
    if (text == QLatin1String("-"))
        return QString::fromLatin1(dash);
    bool ok = false;
    const int v = text.toInt(&ok);
    return QString::number(ok ? v : other);
}

// The row of the list of all alarm channels, as the channel list forms a row for a project node.
ListRow alarmChannelRow(const TItemRec &r, const QString &caption, const QString &station)
{
    // A fresh record, so later changes to the project node do not reach this row.
    auto rec = std::make_shared<TItemRec>();
    rec->ServerName = station;
    rec->Index = r.Index;
    rec->IndexTree = r.IndexTree;
    rec->TypeCh = r.TypeCh;
    rec->Format = r.Format;
    rec->AdrDampPLC = r.AdrDampPLC;
    rec->Name = r.Name;
    rec->ChenOK = r.ChenOK;
    rec->PLCDamp = r.PLCDamp;
    rec->AdrDamp = r.AdrDamp;
    rec->AdrInDev = r.AdrInDev;
    rec->ValType = r.ValType;
    rec->Ins = r.Ins;
    rec->Mul = r.Mul;
    rec->Funct = r.Funct;
    rec->ComparOK = r.ComparOK;
    rec->CompMax = r.CompMax;
    rec->CompMin = r.CompMin;
    rec->TimeMax = r.TimeMax;
    rec->TimeMin = r.TimeMin;
    rec->Prior = r.Prior;
    rec->VisiOK = r.VisiOK;
    rec->SaveOK = r.SaveOK;
    rec->Modified = r.Modified;
    rec->ImagIndex = r.ImagIndex;
    rec->PLCN = r.PLCN;
    rec->DiscretOK = true; // an alarm is a discrete kind
    // A dashed or non-numeric offset and multiplier fall back to 0 and 1.
    rec->IntIns = orDash(r.Ins, "0", 0).toInt();
    rec->IntMul = orDash(r.Mul, "1", 1).toInt();
    rec->Hint = caption;
    rec->ListAdrWord = rec->AdrWord = r.AdrWord;
    rec->ListAdrBit = rec->AdrBit = r.AdrBit;
    ListRow row;
    row.Caption = caption;
    row.ImageIndex = r.ImagIndex;
    // The value column shows "-", followed by the station number.
    row.SubItems = QStringList{QStringLiteral("-"), QString::number(r.PLCN)};
    row.Data = std::move(rec);
    return row;
}

// Two parts, the bad addresses and the overflow count, separated by a blank line; the result is
// empty when neither applies, and then no warning is shown.
QString buildMessage(const QStringList &bad, int leftOut)
{
    QStringList parts;
    if (!bad.isEmpty()) {
        QStringList shown = bad.mid(0, kListedInMessage);
        if (bad.size() > kListedInMessage)
            shown << QStringLiteral("... всего %1").arg(bad.size());
        parts << QStringLiteral("Аварийные каналы с адресом вне образа станции не контролируются:\n") +
                     shown.join(QLatin1Char('\n'));
    }
    if (leftOut > 0)
        parts << QStringLiteral("Таблица аварий заполнена (") + CountText(kMaxAllarms, u"канал", u"канала", u"каналов") +
                     QStringLiteral("): ") +
                     CountText(leftOut, u"аварийный канал", u"аварийных канала", u"аварийных каналов") +
                     RussianPlural(leftOut, u" не вошел", u" не вошли", u" не вошли") + QStringLiteral(" в неё.");
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

// The key that ties a table entry to its records: station 2, word 40 and bit 7 give "2.40.7".
QString AlarmKeyText(int station, int word, int bit)
{
    return QString::number(station) + QLatin1Char('.') + QString::number(word) + QLatin1Char('.') +
           QString::number(bit);
}

// The columns follow the list's headers: start, end (empty while active), key and node index.
ListRow AlarmRow(const AlarmRecord &r)
{
    const QString start = formatMonthDateTime(r.start);
    const QString end = r.active ? QString() : formatMonthDateTime(r.end);
    ListRow row;
    row.Caption = r.channel;
    row.ImageIndex = r.active ? kIconAlarmActive : kIconAlarmEnded;
    // The test row shows its start time in both columns until it is ended, and has no node.
    if (r.test)
        row.SubItems << start << (r.active ? start : end) << r.key;
    else
        row.SubItems << start << end << r.key << QString::number(r.node);
    return row;
}

// Reads the node column; a missing column (as on the test row), non-numeric text or a value of 0
// or less gives -1.
int AlarmRowNode(const ListRow &row)
{
    bool ok = false;
    const int n = row.SubItems.value(AlarmNode).toInt(&ok);
    return ok && n > 0 ? n : -1;
}

// The start time, the start-up note for an alarm that stood then, and the channel in brackets.
QString AlarmMailLine(const AlarmRecord &r)
{
    return formatMonthDateTime(r.start) + (r.stoodAtStartUp ? kStoodAtStartUpNote : QString()) + QStringLiteral(" (") +
           r.channel + QLatin1Char(')');
}

AlarmTable::AlarmTable()
{
    ListViewAllarms_.setColumns({QStringLiteral("Канал"), QStringLiteral("Активация"), QStringLiteral("Сброс"),
                                QStringLiteral("Адрес"), QStringLiteral("Index")});
    ListAllarmsAll_.setColumns({QStringLiteral("Канал"), QStringLiteral("Значение"), QStringLiteral("PLC")});
}

// Entries count as duplicates when name, station, hint, word and bit all match an entry already
// taken.
bool AlarmTable::isDuplicate(const std::vector<AlarmEntry> &entries, const TItemRec &r)
{
    return std::any_of(entries.begin(), entries.end(), [&](const AlarmEntry &e) {
        return e.chen.Name == r.Name && e.chen.Plc == r.PLCN && e.hint == r.Hint && e.chen.Word == r.AdrWord &&
               e.chen.Bit == r.AdrBit;
    });
}

void AlarmTable::ADDListAllarms(const AlarmProject &project)
{
    SetCurrent("ViewTeg", "ADDListAllarms");
    std::vector<AlarmEntry> next;
    std::vector<ListRow> rows;
    QStringList bad;
    int leftOut = 0;
    // Node 0 is skipped; only nodes with data, ChenOK set and an alarm kind become entries.
    for (size_t i = 1; i < project.nodes.size(); ++i) {
        const TreeNode *node = project.nodes[i];
        if (!node || !node->Data || !node->Data->ChenOK || !TableAlarmKind(node->Data->TypeCh))
            continue;
        const TItemRec &r = *node->Data;
        // A duplicate is skipped before the capacity check, so it does not count among those left
        // out.
        if (isDuplicate(next, r))
            continue;
        // Once kMaxAllarms entries are taken, each further alarm node only adds to leftOut for the
        // warning.
        if (next.size() >= static_cast<size_t>(kMaxAllarms)) {
            ++leftOut;
            continue;
        }
        AlarmEntry e;
        NodeToChenRec(node, e.chen);
        e.chen.Description = project.displayName ? project.displayName(*node) : r.Hint;
        // The node's index, later shown in the record's node column and returned by selectRow.
        e.chen.Id2 = static_cast<int>(i);
        e.chen.Flags = ChenFlags{};
        e.hint = r.Hint;
        e.key = AlarmKeyText(e.chen.Plc, e.chen.Word, e.chen.Bit);
        e.addressOk = inImage(e.chen);
        if (!e.addressOk)
            bad << e.chen.Description + QStringLiteral(" (") + e.key + QLatin1Char(')');
        // Control is the alarm's active flag. It starts set when a record with this key is still
        // open, so a reload does not raise a second record for a standing alarm. A channel outside
        // the image starts clear and is never ticked.
        e.chen.Flags.Control = e.addressOk && openRecordWithKey(e.key);
        // Every entry, watched or not, gets a row in the list of all alarm channels.
        rows.push_back(alarmChannelRow(r, e.chen.Description, project.stationName));
        next.push_back(std::move(e));
    }
    // Runs against the old records before entries_ is replaced.
    endVanishedRecords(next, Clock::instance().now());
    entries_ = std::move(next);
    ListAllarmsAll_.setRows(std::move(rows));
    view_.Lab_CT_Err = QString::number(AllarmCount());
    if (const QString message = buildMessage(bad, leftOut); !message.isEmpty())
        Prompts::instance().warning(message);
}

void AlarmTable::clear()
{
    entries_.clear();
    records_.clear();
    ListViewAllarms_.clear();
    ListAllarmsAll_.clear();
}

// Inserts into the list and into records_ at the same index, which keeps row i showing record i.
void AlarmTable::insertRecord(int at, AlarmRecord r)
{
    ListViewAllarms_.insert(at, AlarmRow(r));
    records_.insert(records_.begin() + at, std::move(r));
}

bool AlarmTable::openRecordWithKey(const QString &key) const
{
    return std::any_of(records_.begin(), records_.end(),
                       [&](const AlarmRecord &r) { return r.active && r.key == key; });
}

// Ends every open record with this key, stamps its end and refreshes its row; returns false when
// none was open.
bool AlarmTable::endRecords(const QString &key, const QDateTime &now)
{
    bool ended = false;
    for (size_t i = 0; i < records_.size(); ++i) {
        AlarmRecord &r = records_[i];
        if (!r.active || r.key != key)
            continue;
        r.active = false;
        r.end = now;
        ListViewAllarms_.setItem(static_cast<int>(i), AlarmRow(r));
        ended = true;
    }
    return ended;
}

// Records still open for channels the new table no longer holds would never be ended by a tick.
void AlarmTable::endVanishedRecords(const std::vector<AlarmEntry> &next, const QDateTime &now)
{
    QSet<QString> keys;
    for (const AlarmEntry &e : next)
        keys.insert(e.key);
    QStringList vanished;
    for (const AlarmRecord &r : records_)
        if (r.active && !keys.contains(r.key))
            vanished << r.key;
    // A key gathered twice is ended once; the second call finds no open record.
    for (const QString &key : vanished)
        endRecords(key, now);
}

void AlarmTable::beginStartUp()
{
    // Both flags go on and every station's first answer is forgotten, so settling is timed from
    // answers seen after this call.
    startUpWatch_ = startingUp_ = true;
    firstAnswer_.fill(QDateTime());
}

void AlarmTable::endStartUp() { startingUp_ = false; }

// A station is settled once it has answered and kStationSettleMs have passed since its first
// answer; a station that never answers never settles. `station` must index firstAnswer_, and
// callers pass only stations of entries inside the image.
bool AlarmTable::stationSettled(int station, const QDateTime &now) const
{
    const QDateTime &first = firstAnswer_[static_cast<size_t>(station)];
    return first.isValid() && first.msecsTo(now) >= kStationSettleMs;
}

// The tick notes each station's first answer. The watch ends once the start-up has and every station of the
// table has had its time after its first answer; a station that never answers (its link switched off,
// demonstration images) keeps it.
void AlarmTable::watchStations(const QDateTime &now)
{
    // Once the watch has ended, it stays off until the next beginStartUp.
    if (!startUpWatch_)
        return;
    for (size_t s = 0; s < firstAnswer_.size(); ++s)
        if (!firstAnswer_[s].isValid() && PLCNet[s].AnswerCount > 0)
            firstAnswer_[s] = now;
    // Entries outside the image are not counted, so their stations cannot hold the watch open.
    if (!startingUp_)
        startUpWatch_ = std::any_of(entries_.begin(), entries_.end(), [&](const AlarmEntry &e) {
            return e.addressOk && !stationSettled(e.chen.Plc, now);
        });
}

// During the start-up every new alarm counts as standing at start-up; after it, only one whose
// station has not settled yet, and none once the watch is over.
bool AlarmTable::seenAtStartUp(int station, const QDateTime &now) const
{
    return startUpWatch_ && (startingUp_ || !stationSettled(station, now));
}

void AlarmTable::raise(const AlarmEntry &e, const QDateTime &now)
{
    AlarmRecord r;
    r.key = e.key;
    r.channel = e.chen.Description;
    r.node = e.chen.Id2;
    r.start = now;
    r.stoodAtStartUp = seenAtStartUp(e.chen.Plc, now);
    // Row 0: each raised record goes on top, which gives the mail its newest-first order.
    insertRecord(0, std::move(r));
}

void AlarmTable::tickAlarms(const QDateTime &now, bool mailOn)
{
    // Counts restart at zero each tick. ActiveAllarmCount_ covers every watched entry whose flag
    // is on; NewAllarmCount_ covers only those raised on this tick.
    ActiveAllarmCount_ = 0;
    NewAllarmCount_ = 0;
    watchStations(now);
    for (AlarmEntry &e : entries_) {
        if (!e.addressOk)
            continue;
        bool &active = e.chen.Flags.Control;
        // A rising flag raises one record; while the flag stays up, no further record is made.
        if (FlagEnabled(e.chen)) {
            if (!active) {
                raise(e, now);
                active = true;
                ++NewAllarmCount_;
            }
            ++ActiveAllarmCount_;
        } else if (active && endRecords(e.key, now)) {
            active = false; // without an open record (the rows were removed) the flag stays set
        }
    }
    // The count label is updated only while the list is showing.
    if (listShowing_)
        view_.Lab_ErrCount = QString::number(ActiveAllarmCount_);
    mailIfDue(mailOn);
    // With autoRemove_ set, ended records go every tick; otherwise they go once, on the tick after
    // removeEndedOnNextTick, and the reset key state is set back to true here.
    if (autoRemove_ || removalAsked_) {
        removeEndedRecords();
        removalAsked_ = false;
        view_.SpButAllarmsReset = true;
    }
}

// While the switch is off nothing counts as mailed, so that every alarm standing when it comes on is mailed as
// new: at start-up, whichever of the switch and the alarm comes first, and when the operator switches it on.
void AlarmTable::mailIfDue(bool mailOn)
{
    if (!mailOn || !mail_) {
        for (AlarmRecord &r : records_)
            r.mailed = false;
        return;
    }
    // Test rows never trigger a mail, but once one is sent they are marked mailed like every other
    // active record.
    if (std::any_of(records_.begin(), records_.end(),
                    [](const AlarmRecord &r) { return r.active && !r.mailed && !r.test; }))
        sendMail();
}

// Every alarm active now, newest first: the mail says what stands, not only what is new.
void AlarmTable::sendMail()
{
    QStringList lines;
    for (AlarmRecord &r : records_) {
        if (!r.active)
            continue;
        r.mailed = true;
        // The general alarm is marked mailed but gets no line.
        if (r.channel != kGeneralAlarmCaption)
            lines << AlarmMailLine(r);
    }
    mail_->newAlarmMessage(lines);
}

void AlarmTable::removeEndedRecords()
{
    // Walks from the end backwards, so erasing a row does not shift the indices still to be
    // visited; both containers lose the same index.
    for (int i = static_cast<int>(records_.size()) - 1; i >= 0; --i) {
        if (records_[static_cast<size_t>(i)].active)
            continue;
        records_.erase(records_.begin() + i);
        ListViewAllarms_.remove(i);
    }
}

void AlarmTable::removeEndedOnNextTick()
{
    // The reset key state stays false until the next tick has removed the ended records.
    removalAsked_ = true;
    view_.SpButAllarmsReset = false;
}

void AlarmTable::addTestRow(const QDateTime &now)
{
    AlarmRecord r;
    r.key = QStringLiteral("0.25.5");
    r.channel = kAlarmKindText;
    r.start = now;
    r.test = true;
    // Appended at the bottom, unlike raised alarms; it has no node, so selecting it returns -1. A
    // table entry with the same key would take it as its open record.
    insertRecord(static_cast<int>(records_.size()), std::move(r));
}

int AlarmTable::selectRow(int row)
{
    // An index out of range returns -1 and keeps the previous selection.
    if (row < 0 || row >= ListViewAllarms_.count())
        return -1;
    SelectedAllarmItem_ = row;
    return AlarmRowNode(ListViewAllarms_.item(row));
}

} // namespace scada
