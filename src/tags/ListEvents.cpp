#include "tags/ListEvents.h"

#include "platform/Clock.h"
#include "platform/Format.h"
#include "tags/StationTable.h"

#include <QWidget>

namespace scada {

TListEvents ListEvents;

QString CurModule;
QString CurProc;
std::atomic<const char *> LastProc{""};
QString LastAction;
QString DiagMessage;
QString DiagArg;
QString DiagHint;
bool DiagFlag = false;

std::mutex &DiagMutex()
{
    static std::mutex m;
    return m;
}

QString LastProcText() { return QString::fromLatin1(LastProc.load(std::memory_order_relaxed)); }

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

void SetCurrent(const char *module, const char *proc)
{
    std::lock_guard lock(DiagMutex());
    CurModule = QString::fromLatin1(module);
    CurProc = QString::fromLatin1(proc);
}

void SetLastAction(const QObject *control)
{
    const auto *w = qobject_cast<const QWidget *>(control);
    if (!w)
        return;
    QString a = scada::formatDateTime(scada::Clock::instance().now()) + QLatin1Char(':') + w->objectName();
    if (!w->toolTip().isEmpty())
        a += QLatin1Char('(') + w->toolTip() + QStringLiteral(").");
    std::lock_guard lock(DiagMutex());
    LastAction = a;
}

QString TakeDiagnosticsContext()
{
    std::lock_guard lock(DiagMutex());
    QString c;
    if (!DiagMessage.isEmpty())
        c += QStringLiteral("ExM: ") + DiagMessage + QLatin1Char('.');
    if (!LastAction.isEmpty())
        c += QStringLiteral("Key: ") + LastAction + QLatin1Char('.');
    c += CurModule + QLatin1Char('.') + CurProc + QLatin1Char('.');
    if (const QString last = LastProcText(); !last.isEmpty())
        c += QStringLiteral("Fun: ") + last + QLatin1Char('.');
    if (!DiagArg.isEmpty())
        c += QStringLiteral("Arg: ") + DiagArg + QLatin1Char('.');
    if (!DiagHint.isEmpty())
        c += QStringLiteral("Hnt: ") + DiagHint + QLatin1Char('.');
    DiagFlag = false;
    DiagMessage.clear();
    DiagArg.clear();
    DiagHint.clear();
    LastProc.store("");
    return c;
}

void ResetDiagnostics()
{
    std::lock_guard lock(DiagMutex());
    CurModule.clear();
    CurProc.clear();
    LastProc.store("");
    LastAction.clear();
    DiagMessage.clear();
    DiagArg.clear();
    DiagHint.clear();
    DiagFlag = false;
}

} // namespace scada
