#include "tags/ListComand.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "tags/StationTable.h"

namespace scada {

TListComand ListComand;

namespace {

// Upper-case hexadecimal with at least `digits` digits; negative values as their 32-bit two's complement.
QByteArray hex(int v, int digits)
{
    return QByteArray::number(static_cast<uint32_t>(v), 16).toUpper().rightJustified(digits, '0');
}

bool append(const QByteArray &line, int limitInclusive)
{
    if (ListComand.Count > limitInclusive)
        return false;
    ++ListComand.Index;
    ++ListComand.Count;
    ListComand.Items[static_cast<size_t>(ListComand.Index)] = line;
    return true;
}

bool stationOk(int p) { return p >= 0 && p < MaxPLC; }

} // namespace

QByteArray BitCommandLine(const QString &procedure, int netAddr, int node, int word, int bit, bool on)
{
    return "Call " + scada::toCp1251(procedure) + ' ' + hex(netAddr, 2) + hex(node, 2) + ' ' + hex(word, 4) + ' '
           + hex(bit, 2) + (on ? " 01 ;" : " 00 ;");
}

QByteArray WordCommandLine(const QString &procedure, int netAddr, int node, int word, uint16_t value)
{
    return "Call " + scada::toCp1251(procedure) + ' ' + hex(netAddr, 2) + hex(node, 2) + ' ' + hex(word, 4) + ' '
           + hex(value, 4) + " ;";
}

void ClrListComand()
{
    SetLastProc("ClrListComand");
    ListComand.Index = -1;
    ListComand.Count = 0;
}

namespace {
void bitRoutine(int p, int w, int b, bool on)
{
    if (!stationOk(p) || ListComand.Count > kListComandLibraryLimit)
        return;
    const TRecordNet &n = PLCNet[static_cast<size_t>(p)];
    append(BitCommandLine(n.SetBitDump, n.NetAddr, n.Node, w, b > 15 ? 15 : b, on), kListComandLibraryLimit);
}
} // namespace

void SetBitPLC(int p, int w, int b)
{
    SetLastProc("SetBitPLC");
    bitRoutine(p, w, b, true);
}

void ClrBitPLC(int p, int w, int b)
{
    SetLastProc("ClrBitPLC");
    bitRoutine(p, w, b, false);
}

void SetWordPLC(int p, int w, uint16_t v)
{
    SetLastProc("SetWordPLC");
    if (!stationOk(p) || w < 0 || w >= MaxDumpWord || ListComand.Count > kListComandLibraryLimit)
        return;
    const TRecordNet &n = PLCNet[static_cast<size_t>(p)];
    append(WordCommandLine(n.SetWordDump, n.NetAddr, n.Node, w, v), kListComandLibraryLimit);
}

bool AppendListComand(const QByteArray &line, int limit)
{
    SetLastProc("AppendListComand");
    return append(line, limit - 1);
}

} // namespace scada
