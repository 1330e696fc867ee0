/*
 * Lists a station's event days, loads the checked days one at a time, decodes each day's event
 * area against the project tree into one numbered list, and sorts and exports that list.
 * searchArchive sends the day-list request and turns the info timer on, and tickInfo reads the
 * reply each tick until it is accepted or the wait limit passes. loadEvents asks for the first
 * checked day and turns the load timer on. Each tickLoad decodes the day in hand, then asks for
 * the next checked day until none is left. ArcEvWaitTicks_ counts ticks without an answer and
 * restarts with every request. ListFileArc_ runs parallel to the day texts and their checked
 * flags.
 */
#include "monitor/archive/ArcEvents.h"

#include "monitor/archive/ArcReplies.h"
#include "monitor/journal/EventJournal.h"
#include "monitor/journal/EventLook.h"
#include "monitor/journal/JournalExport.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"
#include "tags/TextTools.h"

#include <QFileInfo>
#include <algorithm>

namespace scada {

// Valid only when the signature word exists and matches, and the header plus N records fit the
// words received. With N = 3, for example, the words must number at least ArcEventHeaderWords + 3
// * ArcEventRecordWords.
bool ArcEventAreaValid(const std::vector<uint16_t> &words)
{
    if (words.size() <= static_cast<size_t>(ArcEventSignatureWord) || words[ArcEventSignatureWord] != ArcEventSignature)
        return false;
    const qint64 n = words[ArcEventCountWord];
    // The product is taken in qint64, so a large count cannot overflow the comparison.
    return ArcEventHeaderWords + ArcEventRecordWords * n <= static_cast<qint64>(words.size());
}

int ADDEventsToEventsList(const TreeModel &project, const std::vector<uint16_t> &words, ListModel &list)
{
    SetLastProc("ADDEventsToEventsList");
    TreeNode *first = project.first();
    // A tree with at most one node, or words too short to hold the count, decodes nothing.
    if (!first || project.nodes().size() <= 1 || words.size() <= static_cast<size_t>(ArcEventCountWord))
        return 0;
    const int n = words[ArcEventCountWord];
    // The record count is checked against the words again here, so the function stays in bounds
    // without ArcEventAreaValid.
    if (n == 0 || ArcEventHeaderWords + ArcEventRecordWords * static_cast<qint64>(n) > static_cast<qint64>(words.size()))
        return 0;
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        // Record i starts at the header plus i record lengths. A zero event word (rec[3]) is an
        // empty record and is passed over.
        const uint16_t *rec = words.data() + ArcEventHeaderWords + ArcEventRecordWords * i;
        if (rec[3] == 0)
            continue;
        TreeNode *node = nullptr;
        QString state;
        // EventWordToText finds the tree node and the state text for the event word. A record
        // whose node is missing or has no data is skipped uncounted.
        EventWordToText(first, rec[3], node, state);
        if (!node || !node->Data)
            continue;
        const TItemRec &r = *node->Data;
        QString date, time;
        EventRecordStamp(rec, date, time);
        const EventLook e = EventLookOf(r, state, rec[4]);
        // The returned row is the one added or the one already holding this event, and both count
        // toward the total.
        const int row = AddListViewItemUnique(list, e.icon, date, time, e.kind, e.value,
                                              r.Hint + QLatin1Char(' ') + e.value);
        // The row gets its own copy of the item record, with IntIns and IntMul read as integers
        // from Ins and Mul (falling back to 0 and 1).
        ListRow copy = list.item(row);
        auto data = std::make_shared<TItemRec>(r);
        data->IntIns = IntOr(r.Ins, 0);
        data->IntMul = IntOr(r.Mul, 1);
        copy.Data = std::move(data);
        list.setItem(row, std::move(copy));
        ++counted;
    }
    return counted;
}

// Any other icon gives an invalid QColor, so the row keeps the list's own colour.
QColor ArcEventRowColor(int icon)
{
    switch (icon) {
    case kArcEvIconSetpoint:
        return QColor(250, 250, 255);
    case kArcEvIconCommand:
        return QColor(255, 255, 245);
    case kArcEvIconAlarm:
        return QColor(255, 230, 230);
    default:
        return {};
    }
}

ArcEventsCore::ArcEventsCore(ArcLink &link, QObject *parent) : QObject(parent), request_(link)
{
    ListViewEventsARC_.setColumns(ListViewEventsARCColumns());
}

QStringList ArcEventsCore::ComboBoxARCItems()
{
    return {QStringLiteral("Локальный архив"), QStringLiteral("Удаленный архив")};
}

QStringList ArcEventsCore::ListViewEventsARCColumns()
{
    return {QStringLiteral(" "), QStringLiteral("Дата Время"), QStringLiteral("Тип"), QStringLiteral("Значение"),
            QStringLiteral("Событие")};
}

// An empty station list keeps the previous list and choice.
void ArcEventsCore::showFor(const QStringList &stations, bool projectLoaded)
{
    SetCurrent("ViewTeg", "SpeedButton4Click");
    if (!stations.isEmpty()) {
        view_.ComBoxPLC_Dat_ARC = stations;
        view_.ComBoxPLC_Dat_ARCIndex = 0;
    }
    view_.Label_MessPro = !projectLoaded;
    emit changed();
}

void ArcEventsCore::setRoute(int item)
{
    // Every item other than 1 falls back to the local route.
    view_.ComboBoxARC = item == 1 ? 1 : 0;
    request_.setRoute(view_.ComboBoxARC == 1 ? ArcRoute::Remote : ArcRoute::Local);
    emit changed();
}

void ArcEventsCore::setStation(int index)
{
    // An index outside the station list is ignored, though changed() is still emitted.
    if (index >= 0 && index < view_.ComBoxPLC_Dat_ARC.size())
        view_.ComBoxPLC_Dat_ARCIndex = index;
    emit changed();
}

// An out-of-range day is ignored; no changed() is emitted here.
void ArcEventsCore::setDayChecked(int day, bool on)
{
    if (day >= 0 && day < view_.CheckListFileArcChecked.size())
        view_.CheckListFileArcChecked[day] = on;
}

// The limit is in ticks: 30 locally (3 s at 100 ms), 150 over the remote route.
int ArcEventsCore::waitLimit() const
{
    return request_.route() == ArcRoute::Remote ? kRemoteWaitTicks : kLocalWaitTicks;
}

// The signal fires only on a real change, so the window restarts nothing when the state already
// matches.
void ArcEventsCore::setInfoTimer(bool on)
{
    if (infoTimer_ != on) {
        infoTimer_ = on;
        emit infoTimerSwitched(on);
    }
}

void ArcEventsCore::setLoadTimer(bool on)
{
    if (loadTimer_ != on) {
        loadTimer_ = on;
        emit loadTimerSwitched(on);
    }
}

// The local route names the first client of the command server's list; without one there is no answer to wait
// for. True (with the message) when that is so.
bool ArcEventsCore::localClientMissing()
{
    if (request_.route() != ArcRoute::Local)
        return false;
    if (request_.nameFirstListedClient())
        return false;
    Prompts::instance().warning(
        QStringLiteral("Список клиентов командного сервера пуст: локальный архив событий читается от имени его "
                       "первого клиента."));
    return true;
}

// The day list emptied.
void ArcEventsCore::clearDays()
{
    view_.CheckListFileArc.clear();
    view_.CheckListFileArcChecked.clear();
    ListFileArc_.clear();
}

void ArcEventsCore::searchArchive()
{
    SetCurrent("ARC_Events", "But_Info_ARCClick");
    // Without a local client there is nothing to wait for: the extent shows "no data" and the day
    // list is emptied at once.
    if (localClientMissing()) {
        view_.Label_StartArc = QStringLiteral("нет данных");
        view_.Label_EndArc = QStringLiteral(">");
        clearDays();
        view_.PanelLoad = false;
        emit changed();
        return;
    }
    setInfoTimer(true);
    view_.But_Info_ARC = false;
    ArcEvWaitTicks_ = 0;
    view_.Progress_Info_ARC_visible = true;
    view_.Progress_Info_ARC = 1;
    request_.send(ArcEventDaysRequest(view_.ComBoxPLC_Dat_ARCIndex));
    emit changed();
}

void ArcEventsCore::endInfo()
{
    setInfoTimer(false);
    view_.But_Info_ARC = true;
    view_.Progress_Info_ARC_visible = false;
}

void ArcEventsCore::stepProgress()
{
    if (++view_.Progress_Info_ARC > kProgressMax)
        view_.Progress_Info_ARC = 0;
}

void ArcEventsCore::tickInfo()
{
    SetCurrent("ARC_Events", "Timer_Info_ARCTimer");
    if (!infoTimer_)
        return;
    // A line the queue refused earlier is offered again before the reply field is read.
    request_.retry();
    const ArcEventDaysReply r = DecodeArcEventDays(request_.read());
    // Any reply that is not accepted only counts a waiting tick.
    if (r.status != ArcReplyStatus::Accepted) {
        ++ArcEvWaitTicks_;
    } else {
        // An accepted reply replaces the whole day list. Each day adds a display text, an
        // unchecked flag and its raw name, in the same order.
        clearDays();
        if (r.days.isEmpty()) {
            // An empty archive says so on the start label but leaves the end label as it was.
            view_.Label_StartArc = QStringLiteral("Архив пуст");
            view_.PanelLoad = false;
        }
        for (const QString &day : r.days) {
            // The day name is read with the time 000000, so the shown date is that day's midnight.
            view_.CheckListFileArc.append(
                formatMonthDate(FileNameArcToTimePoint(day, QStringLiteral("000000")).date()));
            view_.CheckListFileArcChecked.append(false);
            ListFileArc_.append(day);
        }
        if (!view_.CheckListFileArc.isEmpty()) {
            view_.Label_StartArc = view_.CheckListFileArc.first();
            view_.Label_EndArc = view_.CheckListFileArc.last();
            view_.PanelLoad = true;
        }
        endInfo();
    }
    // The list is dropped once the wait count exceeds the limit, for example after 31 empty local
    // ticks (about 3.1 s).
    if (ArcEvWaitTicks_ > waitLimit()) {
        ArcEvWaitTicks_ = 0;
        endInfo();
        view_.Label_StartArc = QStringLiteral("нет данных");
        view_.Label_EndArc = QStringLiteral(">");
        clearDays();
        view_.PanelLoad = false;
    }
    stepProgress();
    emit changed();
}

// Requests the first checked day at or after `from`; false when there is none.
bool ArcEventsCore::requestDay(int from)
{
    // A negative start is clamped to 0. value() treats a day without a checked flag as unchecked.
    for (int i = std::max(from, 0); i < view_.CheckListFileArc.size(); ++i) {
        if (!view_.CheckListFileArcChecked.value(i))
            continue;
        ArcEvDayIndex_ = i;
        Edit_In_ = ArcEventDayRequest(view_.ComBoxPLC_Dat_ARCIndex, ListFileArc_.value(i));
        // Every new day request restarts the stale-resend budget, the wait count and the gauge.
        staleResends_ = 0;
        request_.send(Edit_In_);
        ArcEvWaitTicks_ = 0;
        view_.Progress_Info_ARC = 1;
        return true;
    }
    return false;
}

void ArcEventsCore::loadEvents()
{
    SetCurrent("ARC_Events", "But_Load_ARCClick");
    if (view_.CheckListFileArc.isEmpty())
        return;
    if (localClientMissing()) {
        view_.Label_ErrArcLoad = QStringLiteral("нет данных");
        emit changed();
        return;
    }
    // The old list is cleared before the first request. When no day is checked, the method returns
    // right after this with the load timer off and no changed() emitted.
    ListViewEventsARC_.clear();
    if (!requestDay(0))
        return;
    setLoadTimer(true);
    view_.But_Load_ARC = false;
    view_.Progress_Info_ARC_visible = true;
    view_.EditErrVisible = false;
    ArcEvLoadError_ = false;
    view_.Label_ErrArcLoad = QStringLiteral(">");
    ArcEvTotal_ = 0;
    emit changed();
}

void ArcEventsCore::endLoad()
{
    setLoadTimer(false);
    view_.But_Load_ARC = true;
    view_.Progress_Info_ARC_visible = false;
}

// Captions become the 0-based row index; a row is rewritten only when its caption differs.
void ArcEventsCore::numberRows()
{
    for (int i = 0; i < ListViewEventsARC_.count(); ++i) {
        const QString caption = QString::number(i);
        if (ListViewEventsARC_.item(i).Caption != caption) {
            ListRow r = ListViewEventsARC_.item(i);
            r.Caption = caption;
            ListViewEventsARC_.setItem(i, std::move(r));
        }
    }
}

// The reply of the day in hand: false while there is none yet (or only an answer to another request).
bool ArcEventsCore::decodeDay()
{
    request_.retry();
    // The station index, the day name and the station count let the decoder tell this request's
    // answer from a stale one.
    const ArcEventDayReply r = DecodeArcEventDay(request_.read(), view_.ComBoxPLC_Dat_ARCIndex,
                                                 ListFileArc_.value(ArcEvDayIndex_),
                                                 static_cast<int>(view_.ComBoxPLC_Dat_ARC.size()));
    if (r.status == ArcReplyStatus::Stale) {
        // Another request's answer took this one's place over the link: asked again, a few times at most.
        ++staleReplies_;
        // Only the remote route asks again, at most kMaxStaleResends times per day. A stale local
        // answer just waits.
        if (request_.route() == ArcRoute::Remote && staleResends_ < kMaxStaleResends) {
            ++staleResends_;
            request_.send(Edit_In_);
        }
    }
    if (r.status == ArcReplyStatus::None || r.status == ArcReplyStatus::Stale)
        return false;
    // A rejected or damaged day returns true with the error flag set. The next tick reports it and
    // ends the load.
    if (r.status == ArcReplyStatus::Rejected) {
        view_.EditErr = r.error;
        ArcEvLoadError_ = true;
        return true;
    }
    // A day whose signature or record count does not fit the words it holds is damaged: nothing of it is taken.
    if (!ArcEventAreaValid(r.words)) {
        view_.EditErr = QStringLiteral("Файл архива поврежден");
        ArcEvLoadError_ = true;
        return true;
    }
    if (project_)
        ArcEvTotal_ += ADDEventsToEventsList(*project_, r.words, ListViewEventsARC_);
    numberRows();
    return true;
}

void ArcEventsCore::tickLoad()
{
    SetCurrent("ARC_Events", "Timer_Load_ARCTimer");
    if (!loadTimer_)
        return;
    if (ArcEvLoadError_) {
        endLoad();
        view_.Label_ErrArcLoad = QStringLiteral("ошибка данных");
        // The error text is suffixed with the display text of the day that failed.
        view_.EditErr += QStringLiteral(" для: ") + view_.CheckListFileArc.value(ArcEvDayIndex_);
        view_.EditErrVisible = true;
        emit changed();
        return;
    }
    // The error text is cleared on every tick that gets past the error check, before the reply is
    // read.
    view_.EditErr.clear();
    if (decodeDay()) {
        if (ArcEvLoadError_) {
            emit changed();
            return;
        }
        // When another checked day is asked for, the tick returns before the wait check and the
        // total label, so the label is updated only on waiting ticks and at the end.
        if (requestDay(ArcEvDayIndex_ + 1)) {
            emit changed();
            return;
        }
        endLoad();
    } else {
        ++ArcEvWaitTicks_;
    }
    // A load with no answer past the limit ends with "no data" on its label.
    if (ArcEvWaitTicks_ > waitLimit()) {
        ArcEvWaitTicks_ = 0;
        endLoad();
        view_.Label_ErrArcLoad = QStringLiteral("нет данных");
    }
    stepProgress();
    // The running total, until an error takes the label: a load whose first tick found no answer yet (a remote
    // day on its way) still ends showing all it loaded.
    const QString total = QStringLiteral("Всего загружено событий: ");
    // The total overwrites only ">" or an earlier total, so "no data" or "data error" stays on the
    // label.
    if (view_.Label_ErrArcLoad == QLatin1String(">") || view_.Label_ErrArcLoad.startsWith(total))
        view_.Label_ErrArcLoad = total + QString::number(ArcEvTotal_);
    emit changed();
}

void ArcEventsCore::sortByColumn(int column)
{
    SetCurrent("ARC_Events", "ListViewEventsARCColumnClick");
    // Clicking the same column flips the order; a new column starts ascending.
    if (column == ArcEvSortColumn_) {
        ArcEvSortDir_ = -ArcEvSortDir_;
    } else {
        ArcEvSortColumn_ = column;
        ArcEvSortDir_ = 1;
    }
    std::vector<ListRow> rows = ListViewEventsARC_.items();
    // A row without the clicked column compares as an empty text.
    auto key = [column](const ListRow &r) { return column == 0 ? r.Caption : r.SubItems.value(column - 1); };
    const int dir = ArcEvSortDir_;
    std::stable_sort(rows.begin(), rows.end(), [&](const ListRow &a, const ListRow &b) {
        // Multiplying the comparison by dir reverses the order for descending. stable_sort keeps
        // equal rows in their previous order.
        return dir * QString::compare(key(a), key(b), Qt::CaseInsensitive) < 0;
    });
    ListViewEventsARC_.setRows(std::move(rows));
    numberRows();
    emit changed();
}

QString ArcEventsCore::exportList(const QString &fileName)
{
    SetCurrent("ARC_Events", "ButExportListClick");
    if (ListViewEventsARC_.isEmpty() || fileName.isEmpty())
        return {};
    // The suffix is matched without case, so ".HTML" also writes HTML.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    bool ok = false;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        ok = ListViewToHTML(ListViewEventsARC_, fileName, caption(), false);
    } else {
        ok = WriteExportText(fileName, JournalLines(ListViewEventsARC_, 4));
    }
    // A failed write warns the operator and returns an empty line, so nothing goes into the log.
    if (!ok) {
        Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл не записан: ") + fileName);
        return {};
    }
    return QStringLiteral("Экспорт списка событий: ") + fileName;
}

} // namespace scada
