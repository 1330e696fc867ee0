#pragma once
// The shared list of protocol-script call lines waiting for the PLC link. Writers append; the link pump moves
// every queued line into the engine's queue and empties the list.
#include <QByteArray>
#include <array>
#include <cstdint>

namespace scada {

struct TListComand {
    int32_t Index = -1;
    int32_t Count = 0;
    std::array<QByteArray, 2001> Items;
    int32_t QueueLen = 0;
};

extern TListComand ListComand;

// Library routines append while Count is at most this (so at most 101 lines).
inline constexpr int kListComandLibraryLimit = 100;
// The editors append only while Count is below this.
inline constexpr int kListComandEditorLimit = 100;

void ClrListComand();
void SetBitPLC(int p, int w, int b);
void ClrBitPLC(int p, int w, int b);
void SetWordPLC(int p, int w, uint16_t v);

// Appends a line built elsewhere (the editors) when Count is below `limit`; false when refused.
bool AppendListComand(const QByteArray &line, int limit = kListComandEditorLimit);

// The command lines, fields as the script procedures expect them. netAddrNode is NN followed by MM.
QByteArray BitCommandLine(const QString &procedure, int netAddr, int node, int word, int bit, bool on);
QByteArray WordCommandLine(const QString &procedure, int netAddr, int node, int word, uint16_t value);

} // namespace scada
