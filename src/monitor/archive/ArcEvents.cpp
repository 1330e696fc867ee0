#include "monitor/archive/ArcEvents.h"

#include "monitor/archive/ArcReplies.h"
#include "monitor/journal/EventJournal.h"
#include "monitor/journal/JournalExport.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"
#include "tags/TextTools.h"

#include <QFileInfo>
#include <algorithm>

namespace scada {

namespace {

// Kind, value text and icon of an event from its channel's record and the state text of the match.
struct EventLook {
    QString kind;
    QString value;
    int icon = kArcEvIconDefault;
};

EventLook lookOf(const TItemRec &r, const QString &state, uint16_t valueWord)
{
    EventLook e;
    e.value = state;
    if (r.Name.contains(QLatin1String("Com"))) {
        e.value = QStringLiteral(" -> ( ") + state + QStringLiteral(" )");
        e.icon = kArcEvIconCommand;
        e.kind = QStringLiteral("Команда");
    }
    if (r.Name.contains(QLatin1String("Flg_"))) {
        e.kind = QStringLiteral("Авария");
        if (r.Name.contains(QLatin1String("Err")) || r.Name.contains(QLatin1String("Allar")) ||
            r.Name.contains(QLatin1String("Alar"))) {
            e.value.clear();
            e.icon = kArcEvIconAlarm;
        }
    }
    if (e.value == QLatin1String("-")) {
        e.kind = QStringLiteral("Уставка");
        e.icon = kArcEvIconSetpoint;
        e.value = SetpointEventValue(r, valueWord);
    }
    return e;
}

} // namespace

bool ArcEventAreaValid(const std::vector<uint16_t> &words)
{
    if (words.size() <= static_cast<size_t>(ArcEventSignatureWord) || words[ArcEventSignatureWord] != ArcEventSignature)
        return false;
    const qint64 n = words[ArcEventCountWord];
    return ArcEventHeaderWords + ArcEventRecordWords * n <= static_cast<qint64>(words.size());
}

int ADDEventsToEventsList(TreeModel &project, const std::vector<uint16_t> &words, ListModel &list)
{
    SetLastProc("ADDEventsToEventsList");
    TreeNode *first = project.first();
    if (!first || project.nodes().size() <= 1 || words.size() <= static_cast<size_t>(ArcEventCountWord))
        return 0;
    const int n = words[ArcEventCountWord];
    if (n == 0 || ArcEventHeaderWords + ArcEventRecordWords * static_cast<qint64>(n) > static_cast<qint64>(words.size()))
        return 0;
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t *rec = words.data() + ArcEventHeaderWords + ArcEventRecordWords * i;
        if (rec[3] == 0)
            continue;
        TreeNode *node = nullptr;
        QString state;
        EventWordToText(first, rec[3], node, state);
        if (!node || !node->Data)
            continue;
        const TItemRec &r = *node->Data;
        QString date, time;
        EventRecordStamp(rec, date, time);
        const EventLook e = lookOf(r, state, rec[4]);
        const int row = AddListViewItemUnique(list, e.icon, date, time, e.kind, e.value,
                                              r.Hint + QLatin1Char(' ') + e.value);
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

ArcEventsCore::ArcEventsCore(ArcLink &link, QObject *parent) : QObject(parent), request(link)
{
    ListViewEventsARC.setColumns(ListViewEventsARCColumns());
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

void ArcEventsCore::showFor(const QStringList &stations, bool projectLoaded)
{
    SetCurrent("ViewTeg", "SpeedButton4Click");
    if (!stations.isEmpty()) {
        ComBoxPLC_Dat_ARC = stations;
        ComBoxPLC_Dat_ARCIndex = 0;
    }
    Label_MessPro = !projectLoaded;
    emit changed();
}

void ArcEventsCore::setRoute(int item)
{
    ComboBoxARC = item == 1 ? 1 : 0;
    request.route = ComboBoxARC == 1 ? ArcRoute::Remote : ArcRoute::Local;
    emit changed();
}

void ArcEventsCore::setStation(int index)
{
    if (index >= 0 && index < ComBoxPLC_Dat_ARC.size())
        ComBoxPLC_Dat_ARCIndex = index;
    emit changed();
}

void ArcEventsCore::setDayChecked(int day, bool on)
{
    if (day >= 0 && day < CheckListFileArcChecked.size())
        CheckListFileArcChecked[day] = on;
}

int ArcEventsCore::waitLimit() const
{
    return request.route == ArcRoute::Remote ? kRemoteWaitTicks : kLocalWaitTicks;
}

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
    if (request.route != ArcRoute::Local)
        return false;
    request.localClient = toCp1251(request.link().firstClient());
    if (!request.localClient.isEmpty())
        return false;
    Prompts::instance().warning(
        QStringLiteral("Список клиентов командного сервера пуст: локальный архив событий читается от имени его "
                       "первого клиента."));
    return true;
}

void ArcEventsCore::But_Info_ARCClick()
{
    SetCurrent("ARC_Events", "But_Info_ARCClick");
    if (localClientMissing()) {
        Label_StartArc = QStringLiteral("нет данных");
        Label_EndArc = QStringLiteral(">");
        CheckListFileArc.clear();
        CheckListFileArcChecked.clear();
        ListFileArc.clear();
        PanelLoad = false;
        emit changed();
        return;
    }
    setInfoTimer(true);
    But_Info_ARC = false;
    ArcEvWaitTicks = 0;
    Progress_Info_ARC_visible = true;
    Progress_Info_ARC = 1;
    request.send(ArcEventDaysRequest(ComBoxPLC_Dat_ARCIndex));
    emit changed();
}

void ArcEventsCore::endInfo()
{
    setInfoTimer(false);
    But_Info_ARC = true;
    Progress_Info_ARC_visible = false;
}

void ArcEventsCore::stepProgress()
{
    if (++Progress_Info_ARC > kProgressMax)
        Progress_Info_ARC = 0;
}

void ArcEventsCore::tickInfo()
{
    SetCurrent("ARC_Events", "Timer_Info_ARCTimer");
    if (!infoTimer_)
        return;
    request.retry();
    const ArcEventDaysReply r = DecodeArcEventDays(request.read());
    if (r.status != ArcReplyStatus::Accepted) {
        ++ArcEvWaitTicks;
    } else {
        CheckListFileArc.clear();
        CheckListFileArcChecked.clear();
        ListFileArc.clear();
        if (r.days.isEmpty()) {
            Label_StartArc = QStringLiteral("Архив пуст");
            PanelLoad = false;
        }
        for (const QString &day : r.days) {
            CheckListFileArc.append(formatMonthDate(FileNameArcToTimePoint(day, QStringLiteral("000000")).date()));
            CheckListFileArcChecked.append(false);
            ListFileArc.append(day);
        }
        if (!CheckListFileArc.isEmpty()) {
            Label_StartArc = CheckListFileArc.first();
            Label_EndArc = CheckListFileArc.last();
            PanelLoad = true;
        }
        endInfo();
    }
    if (ArcEvWaitTicks > waitLimit()) {
        ArcEvWaitTicks = 0;
        endInfo();
        Label_StartArc = QStringLiteral("нет данных");
        Label_EndArc = QStringLiteral(">");
        CheckListFileArc.clear();
        CheckListFileArcChecked.clear();
        ListFileArc.clear();
        PanelLoad = false;
    }
    stepProgress();
    emit changed();
}

// Requests the first checked day at or after `from`; false when there is none.
bool ArcEventsCore::requestDay(int from)
{
    for (int i = std::max(from, 0); i < CheckListFileArc.size(); ++i) {
        if (!CheckListFileArcChecked.value(i))
            continue;
        ArcEvDayIndex = i;
        Edit_In = ArcEventDayRequest(ComBoxPLC_Dat_ARCIndex, ListFileArc.value(i));
        staleResends_ = 0;
        request.send(Edit_In);
        ArcEvWaitTicks = 0;
        Progress_Info_ARC = 1;
        return true;
    }
    return false;
}

void ArcEventsCore::But_Load_ARCClick()
{
    SetCurrent("ARC_Events", "But_Load_ARCClick");
    if (CheckListFileArc.isEmpty())
        return;
    if (localClientMissing()) {
        Label_ErrArcLoad = QStringLiteral("нет данных");
        emit changed();
        return;
    }
    ListViewEventsARC.clear();
    if (!requestDay(0))
        return;
    setLoadTimer(true);
    But_Load_ARC = false;
    Progress_Info_ARC_visible = true;
    EditErrVisible = false;
    ArcEvLoadError = false;
    Label_ErrArcLoad = QStringLiteral(">");
    ArcEvTotal = 0;
    emit changed();
}

void ArcEventsCore::endLoad()
{
    setLoadTimer(false);
    But_Load_ARC = true;
    Progress_Info_ARC_visible = false;
}

void ArcEventsCore::numberRows()
{
    for (int i = 0; i < ListViewEventsARC.count(); ++i) {
        const QString caption = QString::number(i);
        if (ListViewEventsARC.item(i).Caption != caption) {
            ListRow r = ListViewEventsARC.item(i);
            r.Caption = caption;
            ListViewEventsARC.setItem(i, std::move(r));
        }
    }
}

// The reply of the day in hand: false while there is none yet (or only an answer to another request).
bool ArcEventsCore::decodeDay()
{
    request.retry();
    const ArcEventDayReply r = DecodeArcEventDay(request.read(), ComBoxPLC_Dat_ARCIndex,
                                                 ListFileArc.value(ArcEvDayIndex),
                                                 static_cast<int>(ComBoxPLC_Dat_ARC.size()));
    if (r.status == ArcReplyStatus::Stale) {
        // Another request's answer took this one's place over the link: asked again, a few times at most.
        ++staleReplies;
        if (request.route == ArcRoute::Remote && staleResends_ < kMaxStaleResends) {
            ++staleResends_;
            request.send(Edit_In);
        }
    }
    if (r.status == ArcReplyStatus::None || r.status == ArcReplyStatus::Stale)
        return false;
    if (r.status == ArcReplyStatus::Rejected) {
        EditErr = r.error;
        ArcEvLoadError = true;
        return true;
    }
    // A day whose signature or record count does not fit the words it holds is damaged: nothing of it is taken.
    if (!ArcEventAreaValid(r.words)) {
        EditErr = QStringLiteral("Файл архива поврежден");
        ArcEvLoadError = true;
        return true;
    }
    if (project)
        ArcEvTotal += ADDEventsToEventsList(*project, r.words, ListViewEventsARC);
    numberRows();
    return true;
}

void ArcEventsCore::tickLoad()
{
    SetCurrent("ARC_Events", "Timer_Load_ARCTimer");
    if (!loadTimer_)
        return;
    if (ArcEvLoadError) {
        endLoad();
        Label_ErrArcLoad = QStringLiteral("ошибка данных");
        EditErr += QStringLiteral(" для: ") + CheckListFileArc.value(ArcEvDayIndex);
        EditErrVisible = true;
        emit changed();
        return;
    }
    EditErr.clear();
    if (decodeDay()) {
        if (ArcEvLoadError) {
            emit changed();
            return;
        }
        if (requestDay(ArcEvDayIndex + 1)) {
            emit changed();
            return;
        }
        endLoad();
    } else {
        ++ArcEvWaitTicks;
    }
    if (ArcEvWaitTicks > waitLimit()) {
        ArcEvWaitTicks = 0;
        endLoad();
        Label_ErrArcLoad = QStringLiteral("нет данных");
    }
    stepProgress();
    // The running total, until an error takes the label: a load whose first tick found no answer yet (a remote
    // day on its way) still ends showing all it loaded.
    const QString total = QStringLiteral("Всего загружено событий: ");
    if (Label_ErrArcLoad == QLatin1String(">") || Label_ErrArcLoad.startsWith(total))
        Label_ErrArcLoad = total + QString::number(ArcEvTotal);
    emit changed();
}

void ArcEventsCore::ListViewEventsARCColumnClick(int column)
{
    SetCurrent("ARC_Events", "ListViewEventsARCColumnClick");
    if (column == ArcEvSortColumn) {
        ArcEvSortDir = -ArcEvSortDir;
    } else {
        ArcEvSortColumn = column;
        ArcEvSortDir = 1;
    }
    std::vector<ListRow> rows = ListViewEventsARC.items();
    // A row without the clicked column compares as an empty text.
    auto key = [column](const ListRow &r) { return column == 0 ? r.Caption : r.SubItems.value(column - 1); };
    const int dir = ArcEvSortDir;
    std::stable_sort(rows.begin(), rows.end(), [&](const ListRow &a, const ListRow &b) {
        return dir * QString::compare(key(a), key(b), Qt::CaseInsensitive) < 0;
    });
    ListViewEventsARC.setRows(std::move(rows));
    numberRows();
    emit changed();
}

QString ArcEventsCore::exportList(const QString &fileName)
{
    SetCurrent("ARC_Events", "ButExportListClick");
    if (ListViewEventsARC.isEmpty() || fileName.isEmpty())
        return {};
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    bool ok = false;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        ok = ListViewToHTML(ListViewEventsARC, fileName, caption(), false);
    } else {
        ok = WriteExportText(fileName, JournalLines(ListViewEventsARC, 4));
    }
    if (!ok) {
        Prompts::instance().warning(QStringLiteral("Экспорт не выполнен: файл не записан: ") + fileName);
        return {};
    }
    return QStringLiteral("Экспорт списка событий: ") + fileName;
}

} // namespace scada
