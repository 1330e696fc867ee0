#include "monitor/journal/EventJournal.h"

#include "monitor/project/ProjectGlobals.h"
#include "monitor/project/TickGuard.h"
#include "monitor/project/ViewTegCore.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "tags/ArcTools.h"
#include "tags/ChenKinds.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <algorithm>

namespace scada {

JournalSortState EvSort;
bool EventListReady = false;

void ResetEventJournalGlobals()
{
    EvSort = {};
    EventListReady = false;
}

namespace {

constexpr int kCodeWord = 3;
constexpr int kValueWord = 4;

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
int bcdByte(int b) { return DHexToInt(static_cast<uint16_t>(b & 0xFF)); }

// The look of an event (EventLookOf); a value event's channel keeps its "-" scale and offset as 1 and 0.
EventLook journalLook(TItemRec &r, const QString &state, uint16_t valueWord)
{
    if (state == QLatin1String("-")) {
        if (r.Mul == QLatin1String("-"))
            r.Mul = QStringLiteral("1");
        if (r.Ins == QLatin1String("-"))
            r.Ins = QStringLiteral("0");
    }
    return EventLookOf(r, state, valueWord);
}

// The record attached to an event row: the channel's, with its path, node and integer offset and scale.
std::shared_ptr<TItemRec> rowRecord(const TreeNode *node, int absIndex)
{
    auto d = std::make_shared<TItemRec>(*node->Data);
    TreeNodePath(node, d->ServerName);
    d->IndexTree = absIndex;
    if (d->Ins == QLatin1String("-"))
        d->Ins = QStringLiteral("0");
    d->IntIns = IntOr(d->Ins, 0);
    if (d->Mul == QLatin1String("-"))
        d->Mul = QStringLiteral("1");
    d->IntMul = IntOr(d->Mul, 1);
    return d;
}

} // namespace

TreeNode *Tree_Find(TreeNode *first, uint16_t code, QString &state)
{
    SetLastProc("Tree_Find");
    if (!first || !first->Data)
        return nullptr;
    const int bit = code & 0x0F;
    const int word = (code >> 4) & 0x1FF;
    const int kind = (code >> 14) & 0x03;
    const bool on13 = code & 0x2000;
    const int level = first->level();
    for (TreeNode *n = first; n && (n == first || n->level() > level); n = n->next()) {
        const TItemRec *r = n->Data.get();
        if (!r || !r->ChenOK || r->AdrDampPLC.isEmpty())
            continue;
        if (GetAddrStWrd(r->AdrDampPLC) != word)
            continue;
        if (JournalEventBitKind(r->TypeCh)) {
            if (kind == 0 || GetAddrStBit(r->AdrDampPLC) != bit)
                continue;
            const bool isOn = kind == 1 || (kind == 3 && on13);
            state = isOn ? QStringLiteral("ВКЛ.") : QStringLiteral("Откл.");
        } else {
            if (kind != 0)
                continue;
            state = QStringLiteral("-");
        }
        return n;
    }
    return nullptr;
}

void EventRecordStamp(const uint16_t *w, QString &date, QString &time)
{
    const int year = 2000 + bcdByte(w[0] >> 8), month = bcdByte(w[0]), day = bcdByte(w[1] >> 8);
    const int hour = bcdByte(w[1]), minute = bcdByte(w[2] >> 8), second = bcdByte(w[2]);
    date = QString::number(year) + QLatin1Char('.') + two(month >= 1 && month <= 12 ? month : 1) +
           QLatin1Char('.') + two(day >= 1 && day <= 31 ? day : 1);
    time = two(hour <= 23 ? hour : 0) + QLatin1Char(':') + two(minute <= 59 ? minute : 0) + QLatin1Char(':') +
           two(second <= 59 ? second : 0);
}

EventJournal::EventJournal(ViewTegCore &core, QObject *parent) : QObject(parent), core_(core)
{
    ListViewEvents_.setColumns(Columns());
}

QStringList EventJournal::Columns()
{
    return {QStringLiteral(" "), QStringLiteral("Дата Время"), QStringLiteral("Тип"), QStringLiteral("Значение"),
            QStringLiteral("Событие системы")};
}

void EventJournal::setTimer(bool on)
{
    if (timerOn_ == on)
        return;
    timerOn_ = on;
    emit timerSwitched(on);
}

bool EventJournal::copyArea(int p)
{
    const TRecordNet &st = PLCNet[static_cast<size_t>(p)];
    const int s = st.StartAddr;
    const QString where = QStringLiteral("Область событий станции ") + st.Name + QStringLiteral(" (начало ") +
                          QString::number(s) + QStringLiteral(")");
    if (s < 0 || s + ArcEventHeaderWords - 1 > MaxDumpWord - 1) {
        emit faultRaised(QStringLiteral("ERangeError"), where + QStringLiteral(" лежит вне образа станции."));
        return false;
    }
    // Only the words the image was given count: the protocol may read less of the PLC than the station's word
    // count says, and the zeros beyond would pass for records. One hold of the image lock: header and records agree.
    std::vector<uint16_t> words(static_cast<size_t>(MaxDumpWord - s));
    const int read = ReadGivenImageWords(p, s, MaxDumpWord - s, words.data());
    if (read == 0)
        return false; // nothing of the area read yet
    if (read < ArcEventHeaderWords) {
        emit faultRaised(QStringLiteral("ERangeError"), where + QStringLiteral(": прочитано слов области ") +
                                                            QString::number(read) +
                                                            QStringLiteral(", меньше её заголовка."));
        return false;
    }
    if (words[ArcEventSignatureWord] != ArcEventSignature)
        return false;
    const int n = words[ArcEventCountWord];
    const int need = ArcEventHeaderWords + ArcEventRecordWords * n;
    if (need > read) {
        emit faultRaised(QStringLiteral("ERangeError"),
                         where + QStringLiteral(": ") + QString::number(n) +
                             QStringLiteral(" записей выходят за пределы прочитанных слов (") + QString::number(read) +
                             QStringLiteral(")."));
        return false;
    }
    words.resize(static_cast<size_t>(need));
    EventBuf_ = std::move(words);
    return true;
}

void EventJournal::refresh()
{
    SetCurrent("ViewTeg", "Key_NewListEvClick");
    if (view_.Progress_Events) {
        pending_ = true;
        return;
    }
    const int p = core_.dumpIndex();
    if (p < 0 || p >= MaxPLC || !copyArea(p))
        return;
    view_.ProgressPosition = 0;
    view_.ProgressMax = (EventWordCount() - ArcEventHeaderWords) / ArcEventRecordWords;
    view_.Progress_Events = true;
    emit progressChanged();
    setTimer(true);
}

void EventJournal::finish()
{
    setTimer(false);
    view_.ProgressPosition = 0;
    view_.Progress_Events = false;
    emit progressChanged();
    if (pending_) {
        pending_ = false;
        refresh();
    }
}

void EventJournal::tickEvents()
{
    TickGuard guard(Timer_EventsTag_);
    if (!guard.entered())
        return;
    SetCurrent("ViewTeg", "Timer_EventsTimer");
    if (!view_.Progress_Events) {
        setTimer(false);
        return;
    }
    const int k = view_.ProgressPosition;
    view_.ProgressPosition = std::min(view_.ProgressPosition + 1, view_.ProgressMax);
    // The position moves on first, so that a record that fails to decode is not tried for ever.
    ADDEventsToEventsListIndex(k);
    if (view_.ProgressPosition >= view_.ProgressMax)
        finish();
    else
        emit progressChanged();
}

int EventJournal::ADDEventsToEventsListIndex(int k)
{
    SetLastProc("ADDEventsToEventsListIndex");
    if (core_.project().count() <= 1 || EventWordCount() < ArcEventHeaderWords)
        return 0;
    const int n = (EventWordCount() - ArcEventHeaderWords) / ArcEventRecordWords;
    if (n == 0 || k < 0 || k >= n)
        return 0;
    const uint16_t *rec = EventBuf_.data() + ArcEventHeaderWords + ArcEventRecordWords * k;
    int added = 0;
    QString state;
    // The whole project is searched: a project has several branches under its root, and a search of the first
    // branch alone (node 1) would never name the channels of the others. A match in that branch still comes first.
    TreeNode *node = rec[kCodeWord] ? Tree_Find(core_.project().node(0), rec[kCodeWord], state) : nullptr;
    if (node && node->Data) {
        QString date, time;
        EventRecordStamp(rec, date, time);
        const EventLook e = journalLook(*node->Data, state, rec[kValueWord]);
        EventListReady = false;
        const int before = ListViewEvents_.count();
        const int row = AddListViewItemUnique(ListViewEvents_, e.icon, date, time, e.kind, e.value,
                                              node->Data->Hint + QLatin1Char(' ') + e.value);
        if (ListViewEvents_.count() > before) {
            ListRow r = ListViewEvents_.item(row);
            r.Data = rowRecord(node, core_.project().indexOf(node));
            ListViewEvents_.remove(row);
            const int at = timePosition(r.SubItems.value(0));
            ListViewEvents_.insert(at, std::move(r));
            NumberCaptions(ListViewEvents_);
            added = 1;
        }
    }
    EventListReady = true;
    return added;
}

void EventJournal::watchArea()
{
    const int p = core_.dumpIndex();
    if (!core_.view().Check_NewListEv)
        return;
    if (p < 0 || p >= MaxPLC)
        return;
    const int s = PLCNet[static_cast<size_t>(p)].StartAddr;
    if (s < 0 || s >= MaxDumpWord)
        return;
    const uint16_t head = ImageWord(p, s);
    if (head == LastEventHead_)
        return;
    refresh();
    LastEventHead_ = head;
}

// The ring of the PLC is decoded in slot order, which after a wrap or a restart is not the order of time: a row
// goes above the first row that is not newer (the stamps are "YYYY.MM.DD_hh:mm:ss", so texts compare as times).
int EventJournal::timePosition(const QString &stamp) const
{
    const int n = ListViewEvents_.count();
    for (int i = 0; i < n; ++i) {
        if (ListViewEvents_.item(i).SubItems.value(0) <= stamp)
            return i;
    }
    return n;
}

void EventJournal::clear()
{
    // A decode under way belongs to the station or view that is going: it stops with the rows.
    pending_ = false;
    if (view_.Progress_Events) {
        setTimer(false);
        view_.ProgressPosition = 0;
        view_.Progress_Events = false;
        emit progressChanged();
    }
    ClrListViewItemRec(ListViewEvents_);
    SelectedEventItem_ = -1;
}

void EventJournal::selectRow(int row)
{
    SetCurrent("ViewTeg", "ListViewEventsChange");
    if (!EventListReady || row < 0 || row >= ListViewEvents_.count())
        return;
    SelectedEventItem_ = row;
    const ListRow &r = ListViewEvents_.item(row);
    if (!r.Data)
        return;
    SelectedAllarmNode_ = r.Data->IndexTree;
    core_.showFullNode(r.Data->ServerName + QLatin1Char(' '));
}

int EventJournal::nodeToShow() const
{
    if (SelectedEventItem_ < 0 || SelectedAllarmNode_ < 0 || SelectedAllarmNode_ >= core_.project().count())
        return -1;
    return SelectedAllarmNode_;
}

void EventJournal::sortByColumn(int column)
{
    SetCurrent("ViewTeg", "ListViewEventsColumnClick");
    EvSort.click(column);
    SortJournalList(ListViewEvents_, EvSort.column, EvSort.dir);
    NumberCaptions(ListViewEvents_);
}

} // namespace scada
