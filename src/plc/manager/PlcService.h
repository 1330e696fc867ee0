#pragma once
// The PLC service commands of the "PLC Syn" page: set a PLC's clock from the computer's, reset its
// power-interruption counter and its running-time counter. Each queues write commands for the station's image
// slot. They change the PLC itself, so they need operator access and are logged as operator actions.
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace scada {

class MessagePane;

// The clock words a sync writes (two BCD digits per byte).
struct PlcClockWords {
    uint16_t secMin = 0;  // minutes << 8 | seconds
    uint16_t horDate = 0; // day << 8 | hours
    uint16_t monYear = 0; // (year mod 100) << 8 | month
};
PlcClockWords PlcClockWordsFor(const QDateTime &t);

enum class ServiceCommand { SyncClock, ResetBreaks, ResetRunningTime };

// Operator-action code and category of the service commands and of the dump editor's word write.
inline constexpr int kPlcActionCode = 33;
QString PlcActionCategory(); // "PLC"

// The command's name, and its pane line (without the leading date and time): "Команда - " + name + ".".
QString ServiceCommandName(ServiceCommand c);
QString ServiceCommandText(ServiceCommand c);
// The pane line of a write the command list refused: "Очередь команд заполнена: " + what + " не выполнена.".
QString QueueFullText(const QString &what);
// The pane line shown when a command is refused for want of operator access.
QString NoAccessText();

// Runs a command for `station` (an index into PLCNet; the commands go to its image slot, its Dump). Without
// operator access, for a station whose slot is outside 0..4, or when the command list has no room for all of the
// command's lines, nothing is queued, the refusal goes to the pane, nothing is logged and false is returned.
// Otherwise the lines are queued in order, the pane line is written and the operator action is logged.
bool RunServiceCommand(ServiceCommand c, int station, const QDateTime &now, MessagePane &pane);

} // namespace scada
