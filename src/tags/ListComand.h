#pragma once
// The shared list of protocol-script call lines waiting for the PLC link. Writers append; the link pump moves
// every queued line into the engine's queue and empties the list.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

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
// The library routines: true when the line was queued.
bool SetBitPLC(int p, int w, int b);
bool ClrBitPLC(int p, int w, int b);
bool SetWordPLC(int p, int w, uint16_t v);
// A command of several lines is queued whole or not at all: `lines` appends them and says whether every one was
// queued; when not, the lines it did append are taken back, so that the PLC never gets a part of the command (the
// clock words without the bit that makes the PLC take them over). True when every line was queued.
bool QueueAllOrNone(const std::function<bool()> &lines);

// Appends a line built elsewhere (the editors) when Count is below `limit`; false when refused.
bool AppendListComand(const QByteArray &line, int limit = kListComandEditorLimit);

// Write-command lines, fields as the script procedures expect them: "Call P NNMM AAAA BB 01 ;" sets bit BB of word
// AAAA at network address NN, node MM ("00" clears it), "Call P NNMM AAAA VVVV ;" writes a word. Lines are text until
// they are queued, in Windows-1251. The library builds whole lines; the editors build the head from a channel's
// extra address and end it as the operator chooses; the PLC manager's dump page shows the word line without "Call ".
inline const QString kCommandCall = QStringLiteral("Call ");
QString BitCommandLine(const QString &procedure, int netAddr, int node, int word, int bit, bool on);
QString WordCommandLine(const QString &procedure, int netAddr, int node, int word, uint16_t value);

// A numeric field: upper-case hexadecimal of at least `digits` digits, a negative value as its 32-bit two's
// complement (the procedure refuses it then; the line still shows what was asked).
QString CommandHex(int v, int digits);
// "Call P " + the procedure's parameters.
QString CommandHead(const QString &procedure, const QString &parameters);
// The station: "NNMM".
QString CommandStation(int netAddr, int node);
// The station's parameters up to the word: "NNMM AAAA".
QString CommandStationWord(int netAddr, int node, int word);
// " BB".
QString CommandBitField(int bit);
// The ends of a line: " 01 ;" or " 00 ;" after the bit field, " VVVV ;" after the word.
QString CommandBitEnd(bool on);
QString CommandWordEnd(uint16_t value);

} // namespace scada
