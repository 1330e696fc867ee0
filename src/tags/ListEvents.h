#pragma once
// The operator-action list: what operators, servers and a few system events did, waiting for the monitor's
// one-second drain into the operator journal.
#include <QString>
#include <cstdint>
#include <vector>

namespace scada {

struct TListAction {
    int32_t Code = 0;
    QString Category;
    QString Date;
    QString Time;
    QString Operator;
    QString Message;
    QString Value;
};

// Actions waiting at most. The monitor drains the list every second. The command server logs a LISTCOM line only
// after a round trip to the GUI thread, and the engine takes at most 50 lines; the Modbus server's writes are the
// fastest source: eleven connections flooding it on loopback had about 50,000 writes a second acknowledged. The
// bound is four times that and only keeps a flood from taking the memory (about 100 MB at the bound); an action
// refused at it is counted in Lost.
inline constexpr int kListEventsMax = 200000;

struct TListEvents {
    int32_t Index = -1; // slot of the last action appended
    int32_t Count = 0;  // actions waiting, oldest in slot 0
    std::vector<TListAction> Items;
    int64_t Lost = 0; // actions refused because the list was full, since the last drain
};

extern TListEvents ListEvents;

// Empties the list (the lost count too).
void ClrListAction();
// Appends one action with the current date, time and operator. Nothing waiting is ever dropped to make room: at
// kListEventsMax the new action is refused and counted in Lost, for the drain to say.
void AddListAction(int code, const QString &category, const QString &message, const QString &value);
// The same for an action a remote client took (a command-server client, a Modbus master): `actor` names that client
// in the operator column. The local operator did not take it, and the journal must not say so.
void AddListAction(int code, const QString &category, const QString &message, const QString &value,
                   const QString &actor);

} // namespace scada
