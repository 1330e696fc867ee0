#pragma once
// The script of the reply-matching tests, shaped like the site's: each station (slave p + 1) read in blocks of 20
// words at 0, 200 and 400, all of one length, so that replies carry nothing that tells the blocks apart; a time-out
// jumps to the station's error row, which goes on with the next station. Modbus RTU (frames as bytes) or Modbus
// ASCII (frames as text lines).
#include <QByteArray>

namespace scada::test {

inline constexpr int kReplyBlockWords = 20;
inline constexpr int kReplyBlockStarts[] = {0, 200, 400};

inline QByteArray ReplyBlocksScript(int stations, int timeOutMs, bool ascii)
{
    QByteArray t = ascii ? "Start=ASCII HEADER ':' INDCNTR_OFF SHIFT 0 ;\r\n" : "Start=CODE2 INDCNTR_OFF SHIFT 0 ;\r\n";
    for (int p = 0; p < stations; ++p) {
        const QByteArray n = QByteArray::number(p);
        const QByteArray slave = "'" + QByteArray::number(p + 1).rightJustified(2, '0') + "'";
        t += "P" + n + "=PLC " + n + " NOPLCENABLED GOTO K" + n + " ;\r\n";
        for (int b = 0; b < 3; ++b) {
            const QByteArray row = n + char('a' + b);
            const int start = kReplyBlockStarts[b];
            const QByteArray first = "'" + QByteArray::number(start, 16).toUpper().rightJustified(4, '0') + "'";
            t += "T" + row + "=TIMEOUT " + QByteArray::number(timeOutMs) + " GOTO E" + n + " ;\r\n";
            if (ascii) {
                t += "X" + row + "=TX H " + slave + " '03' " + first + " '0014' MDBLRC CR LF ;\r\n";
                t += "R" + row + "=RX '?' " + slave + " '03' '28' MSK$4A 20 MDBLRC ;\r\n";
            } else {
                t += "X" + row + "=TX " + slave + " '03' " + first + " '0014' MDBCRC ;\r\n";
                t += "R" + row + "=RX " + slave + " '03' '28' MSK$4A 20 MDBCRC ;\r\n";
            }
            t += "C" + row + "=BUFTODUMP " + QByteArray::number(start) + " ;\r\n";
        }
        t += "K" + n + "=LISTCOMAND ;\r\n";
    }
    t += "Loop=GOTO P0 ;\r\n";
    for (int p = 0; p < stations; ++p) {
        const QByteArray n = QByteArray::number(p);
        t += "E" + n + "=MESSAGE 'NO ANSWER' GOTO K" + n + " ;\r\n";
    }
    return t + "Prot_End=NOP ;\r\n";
}

} // namespace scada::test
