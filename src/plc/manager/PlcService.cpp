/*
 * Builds the clock words and pane texts of the PLC service commands and runs one command.
 * RunServiceCommand checks operator access, then the station's image slot, then queues the
 * command's write lines through QueueAllOrNone. Only when all of them are accepted does it write
 * the pane line and log the operator action; every refusal stops at its own pane line and returns
 * false.
 */
#include "plc/manager/PlcService.h"

#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "plc/manager/MessagePane.h"
#include "tags/Address_Unit.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

namespace scada {

namespace {

// The high value fills the upper byte and the low value the lower one; only the low byte of each
// IntToDHex result is kept.
uint16_t bcdPair(int high, int low)
{
    return static_cast<uint16_t>((IntToDHex(high) & 0xFF) << 8 | (IntToDHex(low) & 0xFF));
}

} // namespace

PlcClockWords PlcClockWordsFor(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    PlcClockWords w;
    w.secMin = bcdPair(tm.minute(), tm.second());
    w.horDate = bcdPair(d.day(), tm.hour());
    // Only the last two digits of the year are sent: 2024 goes out as 24 in the upper byte.
    w.monYear = bcdPair(d.year() % 100, d.month());
    return w;
}

QString PlcActionCategory() { return QStringLiteral("PLC"); }

QString ServiceCommandName(ServiceCommand c)
{
    switch (c) {
    case ServiceCommand::SyncClock:
        return QStringLiteral("Синхронизация часов PLC с ПК");
    case ServiceCommand::ResetBreaks:
        return QStringLiteral("Сбросить счетчик прерываний подачи питания");
    case ServiceCommand::ResetRunningTime:
        return QStringLiteral("Сбросить счетчик общего времени работы");
    }
    return {};
}

QString ServiceCommandText(ServiceCommand c) { return QStringLiteral("Команда - ") + ServiceCommandName(c) + QLatin1Char('.'); }

QString QueueFullText(const QString &what)
{
    return QStringLiteral("Очередь команд заполнена: ") + what + QStringLiteral(" не выполнена.");
}

QString NoAccessText() { return QStringLiteral("Нет допуска оператора: команда PLC не выполнена."); }

bool RunServiceCommand(ServiceCommand c, int station, const QDateTime &now, MessagePane &pane)
{
    SetLastProc("RunServiceCommand");
    const QString stamp = formatDateTime(now) + QStringLiteral(" : ");
    if (!OperatorAccess) {
        pane.add(stamp + NoAccessText());
        return false;
    }
    // A station index outside PLCNet yields -1, so the range check below refuses it in the same
    // way as a bad Dump value.
    const int slot = station >= 0 && station < MaxPLC ? PLCNet[static_cast<size_t>(station)].Dump : -1;
    if (slot < 0 || slot >= MaxPLC) {
        pane.add(stamp + QStringLiteral("Нет станции для команды PLC."));
        return false;
    }
    // The && chains stop at the first line the command list refuses, and that false makes the
    // whole command count as not queued.
    const bool queued = QueueAllOrNone([&] {
        switch (c) {
        case ServiceCommand::SyncClock: {
            const PlcClockWords w = PlcClockWordsFor(now);
            const TChenRec &take = CJ[TCJ::Com_SetPLC];
            // The PLC takes the clock over and clears the bit itself.
            return SetWordPLC(slot, CJ[TCJ::Set_ClockPLC_SecMin].Word, w.secMin)
                   && SetWordPLC(slot, CJ[TCJ::Set_ClockPLC_HorDate].Word, w.horDate)
                   && SetWordPLC(slot, CJ[TCJ::Set_ClockPLC_MonYear].Word, w.monYear)
                   && SetBitPLC(slot, take.Word, take.Bit);
        }
        case ServiceCommand::ResetBreaks:
        case ServiceCommand::ResetRunningTime: {
            const TChenRec &ch = CJ[c == ServiceCommand::ResetBreaks ? TCJ::Com_ResBreakPLC : TCJ::Com_ResRessursPLC];
            // Setting and then clearing the bit queues a pulse, so the bit does not stay set in
            // the PLC.
            return SetBitPLC(slot, ch.Word, ch.Bit) && ClrBitPLC(slot, ch.Word, ch.Bit);
        }
        }
        // An enum value not listed above queues nothing and is reported as a full queue.
        return false;
    });
    if (!queued) {
        pane.add(stamp + QueueFullText(QStringLiteral("команда \"") + ServiceCommandName(c) + QLatin1Char('"')));
        return false;
    }
    const QString text = ServiceCommandText(c);
    pane.add(stamp + text);
    // PLCNet is indexed here only after the slot check above, which already required the station
    // to be inside 0..MaxPLC-1.
    AddListAction(kPlcActionCode, PlcActionCategory(),
                  text + QStringLiteral(" (") + PLCNet[static_cast<size_t>(station)].Name + QLatin1Char(')'), QString());
    return true;
}

} // namespace scada
