/*
 * Builds write-command lines and appends them to the shared ListComand. The library routines take
 * the station's net address, node and procedure from PLCNet, build a line, encode it as
 * Windows-1251 and append it while Count is within the library limit. append keeps Index at Count
 * - 1, so each line goes to the next slot. QueueAllOrNone takes back a partly queued command.
 */
#include "tags/ListComand.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "tags/StationTable.h"

#include <algorithm>

namespace scada {

TListComand ListComand;

namespace {

bool append(const QByteArray &line, int limitInclusive)
{
    // Refused only when Count already exceeds the limit, so limit 100 still takes a line at Count
    // 100, the 101st.
    if (ListComand.Count > limitInclusive)
        return false;
    ++ListComand.Index;
    ++ListComand.Count;
    ListComand.Items[static_cast<size_t>(ListComand.Index)] = line;
    return true;
}

bool stationOk(int p) { return p >= 0 && p < MaxPLC; }

} // namespace

QString CommandHex(int v, int digits)
{
    // -1 becomes "FFFFFFFF"; a longer value is never cut: 10 with 2 digits gives "0A", 0x12345
    // with 4 gives "12345".
    return QString::number(static_cast<uint32_t>(v), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString CommandHead(const QString &procedure, const QString &parameters)
{
    return kCommandCall + procedure + QLatin1Char(' ') + parameters;
}

QString CommandStation(int netAddr, int node) { return CommandHex(netAddr, 2) + CommandHex(node, 2); }

QString CommandStationWord(int netAddr, int node, int word)
{
    return CommandStation(netAddr, node) + QLatin1Char(' ') + CommandHex(word, 4);
}

QString CommandBitField(int bit) { return QLatin1Char(' ') + CommandHex(bit, 2); }

QString CommandBitEnd(bool on) { return on ? QStringLiteral(" 01 ;") : QStringLiteral(" 00 ;"); }

QString CommandWordEnd(uint16_t value) { return QLatin1Char(' ') + CommandHex(value, 4) + QStringLiteral(" ;"); }

QString BitCommandLine(const QString &procedure, int netAddr, int node, int word, int bit, bool on)
{
    // Procedure "P", net 1, node 2, word 16, bit 3, on gives "Call P 0102 0010 03 01 ;".
    return CommandHead(procedure, CommandStationWord(netAddr, node, word)) + CommandBitField(bit) + CommandBitEnd(on);
}

QString WordCommandLine(const QString &procedure, int netAddr, int node, int word, uint16_t value)
{
    return CommandHead(procedure, CommandStationWord(netAddr, node, word)) + CommandWordEnd(value);
}

void ClrListComand()
{
    SetLastProc("ClrListComand");
    // Only the counters reset; old lines stay in Items until the next appends overwrite them.
    ListComand.Index = -1;
    ListComand.Count = 0;
}

namespace {
bool bitRoutine(int p, int w, int b, bool on)
{
    if (!stationOk(p) || ListComand.Count > kListComandLibraryLimit)
        return false;
    const TRecordNet &n = PLCNet[static_cast<size_t>(p)];
    // A bit above 15 is sent as bit 15: bit 20 writes bit 15.
    return append(toCp1251(BitCommandLine(n.SetBitDump, n.NetAddr, n.Node, w, b > 15 ? 15 : b, on)),
                  kListComandLibraryLimit);
}
} // namespace

bool SetBitPLC(int p, int w, int b)
{
    SetLastProc("SetBitPLC");
    return bitRoutine(p, w, b, true);
}

bool ClrBitPLC(int p, int w, int b)
{
    SetLastProc("ClrBitPLC");
    return bitRoutine(p, w, b, false);
}

bool SetWordPLC(int p, int w, uint16_t v)
{
    SetLastProc("SetWordPLC");
    if (!stationOk(p) || w < 0 || w >= MaxDumpWord || ListComand.Count > kListComandLibraryLimit)
        return false;
    const TRecordNet &n = PLCNet[static_cast<size_t>(p)];
    return append(toCp1251(WordCommandLine(n.SetWordDump, n.NetAddr, n.Node, w, v)), kListComandLibraryLimit);
}

bool QueueAllOrNone(const std::function<bool()> &lines)
{
    // Appends and the pump's take-all run on the GUI thread alone: nothing can take a line between these two.
    const int32_t before = ListComand.Count;
    if (lines())
        return true;
    // With 5 lines before, two appended and a third refused, Count returns to 5 and Index to 4;
    // min keeps a list that `lines` emptied from growing back.
    ListComand.Count = std::min(ListComand.Count, before);
    ListComand.Index = ListComand.Count - 1;
    return false;
}

bool AppendListComand(const QByteArray &line, int limit)
{
    SetLastProc("AppendListComand");
    // limit - 1 turns "below limit" into append's "at most": limit 100 accepts up to Count 99, so
    // 100 lines.
    return append(line, limit - 1);
}

} // namespace scada
