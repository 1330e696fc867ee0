/*
 * Holds the global operator-action list. AddListAction stamps each action with the clock's current
 * date and time and appends it, and ClrListAction empties the list, resetting Index, Count and
 * Lost, once it has been drained. After each append, Count and Index are set from the vector's
 * size, so they always describe Items.
 */
#include "tags/ListEvents.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "tags/StationTable.h"

namespace scada {

TListEvents ListEvents;

void ClrListAction()
{
    SetLastProc("ClrListAction");
    ListEvents.Index = -1;
    ListEvents.Count = 0;
    // A burst's storage is given back; the usual few actions keep theirs.
    if (ListEvents.Items.capacity() > 1024)
        std::vector<TListAction>().swap(ListEvents.Items);
    else
        ListEvents.Items.clear();
    ListEvents.Lost = 0;
}

void AddListAction(int code, const QString &category, const QString &message, const QString &value)
{
    // OperatorName, the local operator, goes in the operator column.
    AddListAction(code, category, message, value, OperatorName);
}

void AddListAction(int code, const QString &category, const QString &message, const QString &value,
                   const QString &actor)
{
    SetLastProc("AddListAction");
    // Count is checked rather than Items.size(); the two match because every append sets Count
    // from the size.
    if (ListEvents.Count >= kListEventsMax) {
        ++ListEvents.Lost;
        return;
    }
    const QDateTime now = scada::Clock::instance().now();
    TListAction a;
    a.Code = code;
    a.Category = category;
    a.Message = message;
    a.Value = value;
    a.Date = scada::formatShortDate(now.date());
    a.Time = scada::formatLongTime(now.time());
    a.Operator = actor;
    ListEvents.Items.push_back(std::move(a));
    ListEvents.Count = static_cast<int32_t>(ListEvents.Items.size());
    ListEvents.Index = ListEvents.Count - 1;
}

} // namespace scada
