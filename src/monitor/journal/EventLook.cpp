/*
 * Turns a channel record and its looked-up state into the kind, value text and icon of an event
 * row. A "-" state marks a word channel's setpoint event with its scaled value. Otherwise the
 * channel's kind picks alarm or command, and any other channel keeps its state and the discrete
 * icon.
 */
#include "monitor/journal/EventLook.h"

#include "platform/Format.h"
#include "tags/ChenKinds.h"
#include "tags/TextTools.h"

namespace scada {

EventLook EventLookOf(const TItemRec &r, const QString &state, uint16_t valueWord)
{
    EventLook e;
    e.value = state;
    if (state == QLatin1String("-")) {
        e.kind = QStringLiteral("Уставка");
        e.value = SetpointEventValue(r, valueWord);
        e.icon = kEvIconSetpoint;
    } else if (TableAlarmKind(r.TypeCh)) {
        e.kind = QStringLiteral("Авария");
        e.icon = kEvIconAlarm;
    } else if (MatchesAnyCase(r.TypeCh, kCommandWords)) {
        e.kind = QStringLiteral("Команда");
        e.value = QStringLiteral(" -> ( ") + state + QStringLiteral(" )");
        e.icon = kEvIconCommand;
    }
    return e;
}

QString SetpointEventValue(const TItemRec &r, uint16_t valueWord)
{
    int mul = IntOr(r.Mul, 1);
    if (mul == 0)
        mul = 1; // a scale of 0 would divide by zero: it counts as 1
    // The word counts as signed: 0xFFFB is -5, which with a scale of 10 and an offset of 2 gives
    // -0.5 + 2 = 1.5.
    const long double v = static_cast<long double>(static_cast<int16_t>(valueWord)) / mul + IntOr(r.Ins, 0);
    return QStringLiteral(" -> ( ") + formatGeneral(v) + r.ValType + QStringLiteral(" )");
}

} // namespace scada
