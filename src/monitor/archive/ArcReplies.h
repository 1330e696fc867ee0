#pragma once
// The archive requests of the viewers and the decoding of their replies. Each decoder takes the reply text as the
// viewer read it and the request in flight, and checks in a fixed order: the tag, then what the reply echoes of
// the request (a reply that answers another request is stale and ignored), then its counts and times.
//
// Times are archive seconds (ArcSeconds): whole seconds of the calendar; 0 stands for "no time".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace scada {

enum class ArcReplyStatus {
    None,     // no reply yet: the tag is missing (answers such as "ERR_P1|" or "NOCOMAND" carry none)
    Stale,    // a reply of this kind that answers another request: ignored, the wait goes on
    Rejected, // the answer to this request, failing a check; `error` says why
    Accepted,
};

// One point of a channel: its raw word (or word pair), or nothing.
using ArcPoint = std::optional<uint32_t>;

// The most points one block reply announces, and the largest interval it may name.
inline constexpr int kArcMaxReplyPoints = 65535;
inline constexpr int kArcMaxReplyInterval = 86500;
// The words of an event day that the viewer keeps.
inline constexpr int kArcEventWords = 32768;

// --- Requests -----------------------------------------------------------------------------------------------

QByteArray ArcLengRequest(int station);
QByteArray ArcFoldersRequest(int station);
QByteArray ArcFileCountRequest(int station, const QString &folder);
QByteArray ArcEventDaysRequest(int station);
QByteArray ArcEventDayRequest(int station, const QString &day);

// One block of one channel: `ArcCh` (16-bit) or `ArcChDW` (32-bit) over the window [start, end).
struct ArcBlockRequest {
    int station = 0;
    int word = 0;
    int interval = 1; // seconds
    qint64 start = 0;
    qint64 end = 0;
    bool dword = false;
    QByteArray text() const;
};

// --- Replies ------------------------------------------------------------------------------------------------

struct ArcLengthReply {
    ArcReplyStatus status = ArcReplyStatus::None;
    QString error;
    int station = 0;
    int interval = 0; // the archive's period, seconds
    qint64 first = 0; // first and last snapshot; 0 when the reply names none ("000000")
    qint64 last = 0;
};
ArcLengthReply DecodeArcLength(const QByteArray &text, int station);

struct ArcFolderReply {
    ArcReplyStatus status = ArcReplyStatus::None;
    QString error;
    int count = 0;           // as the reply announces it
    QStringList folders;     // day folder names YYMMDD
};
ArcFolderReply DecodeArcFolders(const QByteArray &text);

struct ArcFileCountReply {
    ArcReplyStatus status = ArcReplyStatus::None;
    QString error;
    int files = 0;
};
ArcFileCountReply DecodeArcFileCount(const QByteArray &text);

struct ArcBlockReply {
    ArcReplyStatus status = ArcReplyStatus::None;
    QString error;
    int interval = 0;
    qint64 start = 0;         // the start the reply echoes: the time of its first point
    int count = 0;            // points the reply announces
    std::vector<ArcPoint> points; // the points decoded, in order from the echoed start
    bool complete = false;    // every announced point decoded
};
ArcBlockReply DecodeArcBlock(const QByteArray &text, const ArcBlockRequest &request);

struct ArcEventDaysReply {
    ArcReplyStatus status = ArcReplyStatus::None;
    QString error;
    QStringList days; // day names YYMMDD, in the order of the reply
};
ArcEventDaysReply DecodeArcEventDays(const QByteArray &text);

struct ArcEventDayReply {
    ArcReplyStatus status = ArcReplyStatus::None;
    QString error;
    int declared = 0;            // the word count m the reply announces
    std::vector<uint16_t> words; // the words decoded, at most kArcEventWords
};
// stationCount: entries of the viewer's station box.
ArcEventDayReply DecodeArcEventDay(const QByteArray &text, int station, const QString &day, int stationCount);

// "Err: считано слов: " + n, the text of a count outside its range.
QString ArcCountError(int n);

} // namespace scada
