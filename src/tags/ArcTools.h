#pragma once
// Archive time codes, archive names, the data-archive block builder and the reader of archive word files.
//
// Times are stored as three BCD words: W0 = year-2000 | month, W1 = day | hour, W2 = minute | second (high byte
// first in each word, two BCD digits per byte). Day folders are named YYMMDD and block files hhmmss after them.
// Archive files are 48 zero bytes followed by big-endian 16-bit words.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <span>

namespace scada {

// Bytes before the first word of every archive file.
inline constexpr int ArcFilePrefixBytes = 48;
// Words of a data-archive block in memory; the builder is given one word less, as the stored files expect.
inline constexpr int ArcBlockWords = 32768;
inline constexpr int ArcBlockUsableWords = ArcBlockWords - 1;
inline constexpr int ArcBlockHeaderWords = 10;
inline constexpr uint16_t ArcBlockSignature = 0xBBBB;
// Word 8 of a PLC event area that holds valid events.
inline constexpr uint16_t ArcEventSignature = 0xAAAA;
inline constexpr int ArcEventHeaderWords = 10;
// The header words that hold the area's event count and its signature.
inline constexpr int ArcEventCountWord = 3;
inline constexpr int ArcEventSignatureWord = 8;
inline constexpr int ArcEventRecordWords = 5;

// The three BCD words back to a local date-time. A byte holding a digit above 9 reads as 0; a day or time that
// does not exist (month 0, hour 25, 30 February) gives an invalid QDateTime.
QDateTime BCDToDateTime(uint16_t W0, uint16_t W1, uint16_t W2);

// A date-time to the three BCD words, seconds truncated. Times outside 2000..2099 (and invalid ones) give zeros:
// the year does not fit two BCD digits.
void DateTimeToBCD(uint16_t &W0, uint16_t &W1, uint16_t &W2, const QDateTime &t);

// Day folder name YYMMDD and file name hhmmss (extension not included) back to a date-time. Each digit pair that
// is not a decimal number reads as 0; a day or time that does not exist gives an invalid QDateTime.
QDateTime FileNameArcToTimePoint(const QString &folder, const QString &file);

// The day folder and block file names of a date-time; "000000" for both outside 2000..2099.
void TimePointToFileNameArc(QString &folder, QString &file, const QDateTime &t);

// Adds one snapshot of source[First..Last] to the block. Block layout: word 0 = 0 while filling and the block
// number once full, 1 = First, 2 = Last, 3 = snapshots per block N, 4 = tag, 5..7 = BCD time of snapshot 0,
// 8 = 0xBBBB, 9 = 0, then the snapshots of n = Last-First+1 words each.
// Returns true when this snapshot completed the block (R back to 0, F counted, word 0 set). An empty range,
// a range outside the source, or a block too small for one snapshot returns false and changes nothing.
// `now` is the time written into the header at snapshot 0.
bool DumpCopy(std::span<uint16_t> block, int bufferWords, int &usedLength, int Last, int First, int &R, int &F,
              std::span<const uint16_t> source, int tag, const QDateTime &now);
// The same with the time of the process clock.
bool DumpCopy(std::span<uint16_t> block, int bufferWords, int &usedLength, int Last, int First, int &R, int &F,
              std::span<const uint16_t> source, int tag);

// The word that stands for block number F in word 0: 1..65535, so that it never reads as "filling" (0) after
// 65535 blocks.
uint16_t ArcBlockNumberWord(int F);

// Loads the words of an archive file (after its 48-byte prefix) into W, at most W.size() words, opened
// read-only. Result: -1 no such file, -2 cannot be opened, 0 fewer than 9 bytes of words (W untouched),
// else the number of words read (host byte order in W).
int LoadARCFile(const QString &name, std::span<uint16_t> W);
// The same with the words left as stored (big-endian), for a reader that decodes only the few words it uses of a
// large file (qFromBigEndian).
int LoadARCFileStored(const QString &name, std::span<uint16_t> W);
// The same for a file found by listing its folder: named by its path in the file system's encoding, and not
// looked for in another case.
int LoadARCFileAt(const QByteArray &nativePath, std::span<uint16_t> W);

// Archive times as whole seconds of the calendar (days since the Julian epoch times 86400 plus the time of day),
// never of a time zone: archive names are wall-clock times, and a day always has 86400 of these seconds.
inline constexpr int ArcSecondsPerDay = 86400;
qint64 ArcSeconds(const QDateTime &t);
QDateTime ArcSecondsToTime(qint64 s);

// The bytes of an archive file: the 48 zero bytes and the words big-endian.
QByteArray ArcFileBytes(std::span<const uint16_t> words);

} // namespace scada
