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
}

void AddListAction(int code, const QString &category, const QString &message, const QString &value)
{
    SetLastProc("AddListAction");
    if (ListEvents.Count > 99)
        ClrListAction();
    ++ListEvents.Index;
    ++ListEvents.Count;
    const QDateTime now = scada::Clock::instance().now();
    TListAction &a = ListEvents.Items[static_cast<size_t>(ListEvents.Index)];
    a.Code = code;
    a.Category = category;
    a.Message = message;
    a.Value = value;
    a.Date = scada::formatShortDate(now.date());
    a.Time = scada::formatLongTime(now.time());
    a.Operator = OperatorName;
}

} // namespace scada
