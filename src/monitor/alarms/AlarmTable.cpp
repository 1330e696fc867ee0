#include "monitor/alarms/AlarmTable.h"

#include "monitor/channel/ItemChen.h"
#include "monitor/mail/AlarmMailSink.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "platform/Format.h"
#include "tags/StationTable.h"

#include <QSet>

#include <algorithm>

namespace scada {

namespace {

constexpr int kListedInMessage = 20;

bool inImage(const TChenRec &c)
{
    return c.Plc >= 0 && c.Plc < MaxPLC && c.Word >= 0 && c.Word < MaxDumpWord && c.Bit >= 0 && c.Bit <= 15;
}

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
    rec->IntIns = orDash(r.Ins, "0", 0).toInt();
    rec->IntMul = orDash(r.Mul, "1", 1).toInt();
    rec->Hint = caption;
    rec->ListAdrWord = rec->AdrWord = r.AdrWord;
    rec->ListAdrBit = rec->AdrBit = r.AdrBit;
    ListRow row;
    row.Caption = caption;
    row.ImageIndex = r.ImagIndex;
    row.SubItems = QStringList{QStringLiteral("-"), QString::number(r.PLCN)};
    row.Data = std::move(rec);
    return row;
}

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
        parts << QStringLiteral("Таблица аварий заполнена (%1 каналов): %2 аварийных каналов не вошли в неё.")
                     .arg(kMaxAllarms)
                     .arg(leftOut);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

QString AlarmKeyText(int station, int word, int bit)
{
    return QString::number(station) + QLatin1Char('.') + QString::number(word) + QLatin1Char('.') +
           QString::number(bit);
}

AlarmTable::AlarmTable()
{
    ListViewAllarms.setColumns({QStringLiteral("Канал"), QStringLiteral("Активация"), QStringLiteral("Сброс"),
                                QStringLiteral("Адрес"), QStringLiteral("Index")});
    ListAllarmsAll.setColumns({QStringLiteral("Канал"), QStringLiteral("Значение"), QStringLiteral("PLC")});
}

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
    for (size_t i = 1; i < project.nodes.size(); ++i) {
        const TreeNode *node = project.nodes[i];
        if (!node || !node->Data || !node->Data->ChenOK || node->Data->TypeCh != kAlarmKindText)
            continue;
        const TItemRec &r = *node->Data;
        if (isDuplicate(next, r))
            continue;
        if (next.size() >= static_cast<size_t>(kMaxAllarms)) {
            ++leftOut;
            continue;
        }
        AlarmEntry e;
        NodeToChenRec(node, e.chen);
        e.chen.Description = project.displayName ? project.displayName(*node) : r.Hint;
        e.chen.Id2 = static_cast<int>(i);
        e.chen.Flags = ChenFlags{};
        e.hint = r.Hint;
        e.key = AlarmKeyText(e.chen.Plc, e.chen.Word, e.chen.Bit);
        e.addressOk = inImage(e.chen);
        if (!e.addressOk)
            bad << e.chen.Description + QStringLiteral(" (") + e.key + QLatin1Char(')');
        e.chen.Flags.Control = e.addressOk && openRowWithKey(e.key);
        rows.push_back(alarmChannelRow(r, e.chen.Description, project.stationName));
        next.push_back(std::move(e));
    }
    closeVanishedRows(next, Clock::instance().now());
    entries_ = std::move(next);
    ListAllarmsAll.setRows(std::move(rows));
    Lab_CT_Err = QString::number(AllarmCount());
    if (const QString message = buildMessage(bad, leftOut); !message.isEmpty())
        Prompts::instance().warning(message);
}

void AlarmTable::clear()
{
    entries_.clear();
    ListViewAllarms.clear();
    ListAllarmsAll.clear();
}

bool AlarmTable::openRowWithKey(const QString &key) const
{
    const auto &rows = ListViewAllarms.items();
    return std::any_of(rows.begin(), rows.end(), [&](const ListRow &r) {
        return r.ImageIndex != kIconAlarmEnded && r.SubItems.value(AlarmKey) == key;
    });
}

bool AlarmTable::closeRows(const QString &key, const QString &time)
{
    bool closed = false;
    for (int i = 0; i < ListViewAllarms.count(); ++i) {
        const ListRow &r = ListViewAllarms.item(i);
        if (r.ImageIndex == kIconAlarmEnded || r.SubItems.value(AlarmKey) != key)
            continue;
        ListRow ended = r;
        while (ended.SubItems.size() <= AlarmEnd)
            ended.SubItems << QString();
        ended.SubItems[AlarmEnd] = time;
        ended.ImageIndex = kIconAlarmEnded;
        ListViewAllarms.setItem(i, std::move(ended));
        closed = true;
    }
    return closed;
}

// Rows still open for channels the new table no longer holds would never be ended by a tick.
void AlarmTable::closeVanishedRows(const std::vector<AlarmEntry> &next, const QDateTime &now)
{
    QSet<QString> keys;
    for (const AlarmEntry &e : next)
        keys.insert(e.key);
    QString time;
    for (int i = 0; i < ListViewAllarms.count(); ++i) {
        const QString key = ListViewAllarms.item(i).SubItems.value(AlarmKey);
        if (ListViewAllarms.item(i).ImageIndex == kIconAlarmEnded || keys.contains(key))
            continue;
        if (time.isEmpty())
            time = formatMonthDateTime(now);
        closeRows(key, time);
    }
}

void AlarmTable::tickAlarms(const QDateTime &now, bool mailOn)
{
    ActiveAllarmCount = 0;
    NewAllarmCount = 0;
    QString time; // formed when a row first needs it
    auto timeText = [&]() -> const QString & {
        if (time.isEmpty())
            time = formatMonthDateTime(now);
        return time;
    };
    for (AlarmEntry &e : entries_) {
        if (!e.addressOk)
            continue;
        bool &active = e.chen.Flags.Control;
        if (FlagEnabled(e.chen)) {
            if (!active) {
                ListRow row;
                row.Caption = e.chen.Description;
                row.ImageIndex = kIconAlarmActive;
                row.SubItems = QStringList{timeText(), QString(), e.key, QString::number(e.chen.Id2)};
                ListViewAllarms.insert(0, std::move(row));
                active = true;
                ++NewAllarmCount;
            }
            ++ActiveAllarmCount;
        } else if (active && closeRows(e.key, timeText())) {
            active = false; // without an open row (the rows were removed) the flag stays set
        }
    }
    if (ListViewAllarmsShowing)
        Lab_ErrCount = QString::number(ActiveAllarmCount);
    if (mailOn && NewAllarmCount > 0 && !ListViewAllarms.isEmpty())
        sendMail();
    if (CheckBoxAllarms || !SpButAllarmsResetEnabled) {
        removeEndedRows();
        SpButAllarmsResetEnabled = true;
    }
}

// Every alarm active now, newest first: the mail says what stands, not only what is new.
void AlarmTable::sendMail()
{
    QStringList lines;
    for (const ListRow &r : ListViewAllarms.items())
        if (r.ImageIndex == kIconAlarmActive && r.Caption != kGeneralAlarmCaption)
            lines << r.SubItems.value(AlarmStart) + QStringLiteral(" (") + r.Caption + QLatin1Char(')');
    if (mail_)
        mail_->newAlarmMessage(lines);
}

void AlarmTable::removeEndedRows()
{
    for (int i = ListViewAllarms.count() - 1; i >= 0; --i)
        if (ListViewAllarms.item(i).ImageIndex == kIconAlarmEnded)
            ListViewAllarms.remove(i);
}

void AlarmTable::BitBtn2Click() { AlarmReset = true; }

void AlarmTable::Button1Click(const QDateTime &now)
{
    const QString time = formatMonthDateTime(now);
    ListRow row;
    row.Caption = kAlarmKindText;
    row.ImageIndex = kIconAlarmActive;
    row.SubItems = QStringList{time, time, QStringLiteral("0.25.5")};
    ListViewAllarms.add(std::move(row));
}

int AlarmTable::ListViewAllarmsChange(int row)
{
    if (row < 0 || row >= ListViewAllarms.count())
        return -1;
    SelectedAllarmItem = row;
    bool ok = false;
    const int n = ListViewAllarms.item(row).SubItems.value(AlarmNode).toInt(&ok);
    return ok && n > 0 ? n : -1;
}

} // namespace scada
