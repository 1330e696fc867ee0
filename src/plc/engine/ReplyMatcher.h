#pragma once
// Which request a piece of received text answers, told by its timing. RTU and ASCII replies carry no transaction
// id, and blocks of equal length have replies of equal length: a reply stored for a request it does not answer puts
// one block's values at another block's addresses, and nothing on the screen shows it. So every piece of text is
// placed before it reaches the reply check:
//   - a station whose request timed out owes that reply: text that comes while it owes one is that late reply (the
//     literals of the reply mask tell stations apart), discarded, and its delay is learned against the request that
//     timed out; a reply that began in time and ended late owes its rest;
//   - text that comes sooner after a request left than the station has recently answered, and text that comes
//     after a good reply before the next request, is a copy or a frame nobody asked for: discarded (a station that
//     has become much quicker loses one reply to this, and is in doubt until it answers cleanly); a reply and its
//     copies in one chunk count once;
//   - everything else is a candidate for the reply the engine waits for.
// A station that has been late gets a hold before its next request: until what it owes has come (and the line has
// been quiet for a moment), at most its longest delay with margin. A station that never was late gets none: a
// silent station costs its time-out per request and no more. A station whose hold ran out while it still owed a
// reply, or whose only text in a window was discarded, is in doubt: its replies are checked but not stored until it
// has answered once in time with nothing else in or after that window up to its next request. What it has learned
// ages out after in-time replies.
//
// GUI-free and clock-free: the engine passes the monotonic time with every call.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace scada {

class ReplyMatcher {
public:
    static constexpr int kStations = 5;
    // A station that never was late: what it owes is awaited for this many of its time-outs before it is thought
    // lost (a PLC answering 20 time-outs late from the start is still placed right).
    static constexpr int kOwedTimeOuts = 25;
    // The hold: the longest late delay shown, half as much again, and this much for the pump, the ticks and the
    // station's own timers; at most kHoldMaxMs.
    // A held request waits at most for its own time-out, and is then not sent at all: a station in its hold costs
    // the others no more than a silent one.
    static constexpr int kHoldSlackMs = 200;
    static constexpr int kHoldMaxMs = 60000;
    // After what was owed has come, the line is quiet this long before the held request leaves (the pieces or a
    // copy of the late reply).
    static constexpr int kLateQuietMs = 100;
    // In-time replies after which a learned late delay or quiet time is forgotten.
    static constexpr int kAgeReplies = 10;
    // Text that comes sooner after a request than half the shortest delay the station has shown for this kind of
    // reply (its mask's length and first characters: the function and the size, which set how long a PLC takes) is
    // not its reply; a copy of its last reply, sooner than three quarters of the last delay of its kind (so that a
    // station that has just become slower has its copies told too). A kind not seen yet is judged by the station's
    // quickest kind. A shortest delay under kEarlyFloorMs is too short to judge by. When such text was the only text
    // of a request that then timed out, it may have been the reply itself: its delay is taken as the shortest for
    // its kind, or, for a copy, the station is taken to repeat replies (until a copy shows between requests).
    static constexpr int kEarlyPart = 1, kEarlyWhole = 2;
    static constexpr int kCopyEarlyPart = 3, kCopyEarlyWhole = 4;
    static constexpr int kEarlyFloorMs = 20;
    static constexpr int kKinds = 16;
    // A quiet time learned from a copy or stray frame: its distance from the reply, this much more, at most
    // kQuietMaxMs.
    static constexpr int kQuietSlackMs = 40;
    static constexpr int kQuietMaxMs = 300;
    // Requests a station may owe at once (a silent station's pile).
    static constexpr int kOwedMax = 64;
    // After every kProbeReplies-th good reply of a station the line is left quiet, before the next request, for
    // half as long again as that reply took (at most kQuietMaxMs): text that comes then is surplus (copies, frames
    // nobody asked for, or replies running one request behind since such a frame was taken for a reply), and the
    // station gets its quiet time from then on.
    static constexpr int kProbeReplies = 32;

    enum class Kind {
        Candidate, // for the reply the engine waits for
        Late,      // the late reply (or a piece of it) of a request that timed out: discard
        Stray,     // a copy, or a frame nobody asked for: discard
        Unclaimed, // no request out and nothing owed: the engine keeps it as it always did
    };
    struct Verdict {
        Kind kind = Kind::Unclaimed;
        int station = -1;     // Late: whose; Stray: whose reply it followed (-1: none known)
        int64_t delayNs = 0;  // Late: since the request that timed out left; Stray: since that reply ended
        bool copies = false;  // a reply and its copies in one chunk: `text` was cut to one
    };
    // What the engine says about a station when it happens.
    enum class Note {
        FirstLate, // a station that was not late answered late: ms = the delay
        Doubt,     // a station's hold ran out while it still owed, or its only text was discarded: ms = the wait
        Trusted,   // a station in doubt answered cleanly: its replies are stored again
    };
    using NoteFn = std::function<void(Note, int station, int ms)>;

    // `note` hears what happens to a station (may be empty).
    explicit ReplyMatcher(NoteFn note = {}) : note_(std::move(note)) {}

    // A request to `station` has left; `timeOutMs` is its time-out (0 when none runs).
    void requestLeft(int station, int64_t nowNs, int timeOutMs);
    // The last request did not leave after all (the link was down): nothing is awaited for it.
    void requestDropped();
    // Text has arrived. `mask` is the reply mask the engine checks against (empty while unknown), `held` the
    // characters it already holds for this reply. A verdict of several copies cuts `text` to one.
    Verdict arrival(QByteArray &text, int64_t nowNs, const QByteArray &mask, qsizetype held);
    // The reply in the window, `text`, passed its check against `mask`; false when its words must not be stored (the
    // station is in doubt).
    bool goodReply(int64_t nowNs, const QByteArray &text, const QByteArray &mask);
    // The request's time-out ran out with `held` characters of candidate text for a reply of `mask`.
    void timedOut(int64_t nowNs, qsizetype held, const QByteArray &mask);
    // Whether a request to `station` may leave now, or must be held.
    bool mayLeave(int station, int64_t nowNs);

    // The hold for a station whose longest late delay is `lateMs` (0: it gets none), counted from when the request
    // that timed out left.
    static int holdMsFor(int lateMs);

    bool windowOpen() const { return window_.open; }
    int windowStation() const { return window_.station; }
    int64_t windowSentNs() const { return window_.sentNs; }
    // The longest late delay a station has shown and not yet forgotten, ms (0: none).
    int lateMs(int station) const;
    int quietMs(int station) const;
    int owed(int station) const;
    bool inDoubt(int station) const;
    // The soonest a reply of `mask` may come from `station` after its request (0: any time).
    int earliestMs(int station, const QByteArray &mask) const;

private:
    struct Owed {
        int64_t sentNs = 0;
        int64_t untilNs = 0;  // after this it is thought lost
        int timeOutMs = 0;
        qsizetype need = 0;   // characters of the reply; 0: unknown (its first piece completes it)
        qsizetype got = 0;
        QByteArray mask;
    };
    struct Station {
        std::deque<Owed> owed;
        int64_t lateNs = 0;
        int inTimeRun = 0;
        struct Speed {
            QByteArray kind;
            int64_t shortestNs = 0;
            int64_t lastNs = 0;
        };
        std::vector<Speed> speeds; // the shortest delay in time of each kind of reply, at most kKinds
        int64_t quietNs = 0;
        int quietRun = 0;
        int64_t lastReplyNs = -1; // when its last reply, good or late, ended
        // Its last good replies, newest first: when each ended (0: none) and its text.
        std::array<int64_t, 4> goodEnds{};
        std::array<QByteArray, 4> goodTexts;
        int64_t lastLateNs = -1;
        bool doubt = false;
        // Its replies do repeat the last one (two blocks that hold the same words): a copy is not told by that alone.
        bool repeatsReplies = false;
        bool trustPending = false; // answered cleanly in doubt; trusted when nothing comes before its next request
        int sinceProbe = 0;
    };
    struct Window {
        bool open = false;
        int station = -1;
        int64_t sentNs = 0;
        int timeOutMs = 0;
        bool discarded = false; // text in it was discarded (early, a copy, a stray, another's late reply)
        bool early = false;     // the only text in it so far was discarded as too early
        int64_t earlyNs = 0;    // after how long that text came
        bool earlyCopy = false; // and it repeated the station's last reply
        QByteArray mask;        // the mask it was judged against
        bool candidate = false; // candidate text came
    };

    Station *at(int station);
    const Station *at(int station) const;
    static QByteArray kindOf(const QByteArray &mask);
    int64_t shortestNs(const Station &s, const QByteArray &mask) const;
    int64_t lastNs(const Station &s, const QByteArray &mask) const;
    void noteSpeed(Station &s, const QByteArray &mask, int64_t delayNs, bool replace);
    bool early(const Station &s, const QByteArray &mask, int64_t sinceNs, int part, int whole) const;
    int copyOf(const QByteArray &text) const;
    int64_t horizonNs(const Station &s, int timeOutMs) const;
    void expire(int64_t nowNs);
    void setDoubt(int station, int ms);
    int owingFor(const QByteArray &text) const;
    Verdict late(int station, const QByteArray &text, int64_t nowNs);
    Verdict stray(int station, int64_t nowNs, const QByteArray &text);
    void emitNote(Note n, int station, int64_t ns);

    NoteFn note_;
    std::array<Station, kStations> st_{};
    Window window_;
    bool afterGood_ = false; // a good reply ended the last window and no request has left since
    int afterGoodStation_ = -1;
    int64_t lastGoodNs_ = 0; // the last good reply on the line, and its station
    int lastGoodStation_ = -1;
    int64_t probeUntilNs_ = 0; // no request leaves before this
};

// Whether `text`, standing at `offset` of a reply, can be part of a reply to `mask`: its characters match the
// mask's literals and it does not run past the mask's end. An empty or EOL mask fits anything.
bool FitsReplyMask(const QByteArray &text, const QByteArray &mask, qsizetype offset);

} // namespace scada
