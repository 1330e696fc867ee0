#include "plc/engine/ReplyMatcher.h"

#include <algorithm>
#include <climits>

namespace scada {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;

bool isEolMask(const QByteArray &mask) { return mask.startsWith("EO"); }

// Mask characters that stand for any reply character (fields, checksums, "?").
bool isFieldChar(char m)
{
    return m == '-' || m == '#' || m == '$' || m == '&' || m == '{' || m == '@' || m == '}' || m == '?';
}

// A chunk that is two or more copies of one reply of `mask`'s length is cut to one.
bool cutCopies(QByteArray &text, const QByteArray &mask)
{
    const qsizetype n = mask.size();
    if (n == 0 || isEolMask(mask) || text.size() < 2 * n || text.size() % n != 0)
        return false;
    const QByteArrayView first(text.constData(), n);
    for (qsizetype k = n; k < text.size(); k += n)
        if (QByteArrayView(text.constData() + k, n) != first)
            return false;
    text.truncate(n);
    return true;
}

int toMs(int64_t ns) { return int(std::clamp<int64_t>(ns / kNsPerMs, 0, INT_MAX)); }

} // namespace

bool FitsReplyMask(const QByteArray &text, const QByteArray &mask, qsizetype offset)
{
    if (mask.isEmpty() || isEolMask(mask))
        return true;
    if (offset < 0 || offset + text.size() > mask.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char m = mask[offset + i];
        if (!isFieldChar(m) && m != text[i])
            return false;
    }
    return true;
}

int ReplyMatcher::holdMsFor(int lateMs)
{
    if (lateMs <= 0)
        return 0;
    return int(std::min<int64_t>(kHoldMaxMs, int64_t(lateMs) * 3 / 2 + kHoldSlackMs));
}

ReplyMatcher::Station *ReplyMatcher::at(int station)
{
    return station >= 0 && station < kStations ? &st_[size_t(station)] : nullptr;
}

const ReplyMatcher::Station *ReplyMatcher::at(int station) const
{
    return station >= 0 && station < kStations ? &st_[size_t(station)] : nullptr;
}

int ReplyMatcher::lateMs(int station) const
{
    const Station *s = at(station);
    return s ? toMs(s->lateNs) : 0;
}

int ReplyMatcher::quietMs(int station) const
{
    const Station *s = at(station);
    return s ? toMs(s->quietNs) : 0;
}

int ReplyMatcher::owed(int station) const
{
    const Station *s = at(station);
    return s ? int(s->owed.size()) : 0;
}

bool ReplyMatcher::inDoubt(int station) const
{
    const Station *s = at(station);
    return s && s->doubt;
}

int ReplyMatcher::earliestMs(int station, const QByteArray &mask) const
{
    const Station *s = at(station);
    return s ? toMs(shortestNs(*s, mask) * kEarlyPart / kEarlyWhole) : 0;
}

QByteArray ReplyMatcher::kindOf(const QByteArray &mask)
{
    return mask.isEmpty() ? QByteArray() : QByteArray::number(mask.size()) + ':' + mask.left(4);
}

// The shortest delay in time the station has shown for replies of `mask`'s kind, or, for a kind not seen yet, of
// any kind; 0 when none is known or it is too short to judge by.
int64_t ReplyMatcher::shortestNs(const Station &s, const QByteArray &mask) const
{
    const QByteArray kind = kindOf(mask);
    int64_t shortest = -1;
    for (const Station::Speed &sp : s.speeds) {
        if (!kind.isEmpty() && sp.kind == kind) {
            shortest = sp.shortestNs;
            break;
        }
        shortest = shortest < 0 ? sp.shortestNs : std::min(shortest, sp.shortestNs);
    }
    return shortest < int64_t(kEarlyFloorMs) * kNsPerMs ? 0 : shortest;
}

// The delay of the station's last reply of `mask`'s kind (of any kind, for a kind not seen yet).
int64_t ReplyMatcher::lastNs(const Station &s, const QByteArray &mask) const
{
    const QByteArray kind = kindOf(mask);
    for (const Station::Speed &sp : s.speeds)
        if (sp.kind == kind)
            return sp.lastNs;
    return s.speeds.empty() ? 0 : s.speeds.back().lastNs;
}

void ReplyMatcher::noteSpeed(Station &s, const QByteArray &mask, int64_t delayNs, bool replace)
{
    const QByteArray kind = kindOf(mask);
    for (auto it = s.speeds.begin(); it != s.speeds.end(); ++it) {
        if (it->kind == kind) {
            Station::Speed sp = *it;
            sp.shortestNs = replace ? delayNs : std::min(sp.shortestNs, delayNs);
            sp.lastNs = delayNs;
            s.speeds.erase(it); // the newest kind stands last
            s.speeds.push_back(sp);
            return;
        }
    }
    if (int(s.speeds.size()) >= kKinds)
        s.speeds.erase(s.speeds.begin());
    s.speeds.push_back({kind, delayNs, delayNs});
}

bool ReplyMatcher::early(const Station &s, const QByteArray &mask, int64_t sinceNs, int part, int whole) const
{
    return sinceNs < shortestNs(s, mask) * part / whole;
}

// The station whose last good reply `text` repeats; -1 for none.
int ReplyMatcher::copyOf(const QByteArray &text) const
{
    for (int p = 0; p < kStations; ++p)
        if (!st_[size_t(p)].goodTexts[0].isEmpty() && st_[size_t(p)].goodTexts[0] == text)
            return p;
    return -1;
}

// How long a request that timed out is awaited: a station that has been late, for its hold; one that never was, for
// kOwedTimeOuts of its time-outs, since nothing yet says how late it may be.
int64_t ReplyMatcher::horizonNs(const Station &s, int timeOutMs) const
{
    if (s.lateNs > 0)
        return int64_t(holdMsFor(toMs(s.lateNs))) * kNsPerMs;
    return (int64_t(kOwedTimeOuts) * std::max(timeOutMs, 0) + kHoldSlackMs) * kNsPerMs;
}

void ReplyMatcher::emitNote(Note n, int station, int64_t ns)
{
    if (note_)
        note_(n, station, toMs(ns));
}

void ReplyMatcher::setDoubt(int station, int ms)
{
    Station *s = at(station);
    if (!s)
        return;
    s->trustPending = false;
    if (s->doubt)
        return;
    s->doubt = true;
    if (note_)
        note_(Note::Doubt, station, ms);
}

// What is owed past its time is thought lost, and its station is in doubt. A station that said nothing through all
// of it was silent rather than late: what it learned of its delays counts half.
void ReplyMatcher::expire(int64_t nowNs)
{
    for (int p = 0; p < kStations; ++p) {
        Station &s = st_[size_t(p)];
        if (s.owed.empty() || s.owed.front().untilNs > nowNs)
            continue;
        const Owed first = s.owed.front();
        while (!s.owed.empty() && s.owed.front().untilNs <= nowNs)
            s.owed.pop_front();
        if (s.lastLateNs < first.sentNs && s.lateNs > 0) {
            s.lateNs /= 2;
            if (s.lateNs < int64_t(first.timeOutMs) * kNsPerMs)
                s.lateNs = 0;
        }
        setDoubt(p, toMs(nowNs - first.sentNs));
    }
}

void ReplyMatcher::requestLeft(int station, int64_t nowNs, int timeOutMs)
{
    expire(nowNs);
    if (Station *s = at(station); s && s->trustPending && s->owed.empty()) {
        s->trustPending = false;
        s->doubt = false;
        emitNote(Note::Trusted, station, 0);
    }
    window_ = Window();
    window_.open = true;
    window_.station = station;
    window_.sentNs = nowNs;
    window_.timeOutMs = timeOutMs;
    afterGood_ = false;
}

void ReplyMatcher::requestDropped() { window_.open = false; }

// The owing station whose reply `text` can be, the one whose request left first; -1 for none.
int ReplyMatcher::owingFor(const QByteArray &text) const
{
    int best = -1;
    for (int p = 0; p < kStations; ++p) {
        const Station &s = st_[size_t(p)];
        if (s.owed.empty() || !FitsReplyMask(text, s.owed.front().mask, s.owed.front().got))
            continue;
        if (best < 0 || s.owed.front().sentNs < st_[size_t(best)].owed.front().sentNs)
            best = p;
    }
    return best;
}

ReplyMatcher::Verdict ReplyMatcher::late(int station, const QByteArray &text, int64_t nowNs)
{
    Station &s = st_[size_t(station)];
    Owed &o = s.owed.front();
    Verdict v;
    v.kind = Kind::Late;
    v.station = station;
    v.delayNs = nowNs - o.sentNs;
    const bool first = s.lateNs == 0;
    s.lateNs = std::max(s.lateNs, v.delayNs);
    s.inTimeRun = 0;
    o.got += text.size();
    if (o.need <= 0 || o.got >= o.need)
        s.owed.pop_front();
    s.lastReplyNs = s.lastLateNs = nowNs;
    s.trustPending = false;
    if (window_.open && window_.station == station)
        window_.discarded = true;
    if (first)
        emitNote(Note::FirstLate, station, v.delayNs);
    return v;
}

// A copy or a frame nobody asked for, after the replies of `station`: from now on the line is quiet after each of
// its replies for as long as this came after the reply it copies, or, for other text, after the earliest of its
// replies within kQuietMaxMs (it may follow any of them).
ReplyMatcher::Verdict ReplyMatcher::stray(int station, int64_t nowNs, const QByteArray &text)
{
    Verdict v;
    v.kind = Kind::Stray;
    v.station = station;
    Station *s = at(station);
    if (!s)
        return v;
    s->trustPending = false;
    if (s->lastReplyNs >= 0)
        v.delayNs = nowNs - s->lastReplyNs;
    int64_t after = -1;
    for (size_t i = 0; i < s->goodEnds.size(); ++i) {
        const int64_t end = s->goodEnds[i];
        if (end <= 0 || nowNs - end > int64_t(kQuietMaxMs) * kNsPerMs)
            continue;
        if (s->goodTexts[i] == text) {
            after = nowNs - end;
            break;
        }
        after = std::max(after, nowNs - end);
    }
    if (after >= 0) {
        s->quietNs = std::min<int64_t>(int64_t(kQuietMaxMs) * kNsPerMs,
                                       std::max(s->quietNs, after + int64_t(kQuietSlackMs) * kNsPerMs));
        s->quietRun = 0;
    }
    return v;
}

ReplyMatcher::Verdict ReplyMatcher::arrival(QByteArray &text, int64_t nowNs, const QByteArray &mask, qsizetype held)
{
    expire(nowNs);
    if (!window_.open) {
        // Between requests: what a station owes, or a copy of the reply just taken.
        int q = owingFor(text);
        for (int p = 0; q < 0 && p < kStations; ++p)
            if (!st_[size_t(p)].owed.empty())
                q = p;
        if (q >= 0) {
            const bool copies = st_[size_t(q)].owed.front().got == 0 && cutCopies(text, st_[size_t(q)].owed.front().mask);
            Verdict v = late(q, text, nowNs);
            v.copies = copies;
            return v;
        }
        if (afterGood_) {
            // A copy between requests is plainly one: the station's copies are told by their text again.
            if (Station *g = at(afterGoodStation_); g && copyOf(text) == afterGoodStation_)
                g->repeatsReplies = false;
            return stray(afterGoodStation_, nowNs, text);
        }
        return {};
    }
    const int p = window_.station;
    Station *s = at(p);
    const int q = owingFor(text);
    if (s && !s->owed.empty()) {
        const bool ownFits = FitsReplyMask(text, s->owed.front().mask, s->owed.front().got);
        return late(q >= 0 && q != p && !ownFits ? q : p, text, nowNs);
    }
    // Another station's late reply: it cannot be this window's reply and fits what that station owes.
    if (q >= 0 && (mask.isEmpty() || !FitsReplyMask(text, mask, held)))
        return late(q, text, nowNs);
    if (s) {
        // A copy of a reply already taken, or text sooner than this station answers.
        const int64_t since = nowNs - window_.sentNs;
        const int copy = held == 0 ? copyOf(text) : -1;
        const int64_t copyBound = std::max(shortestNs(*s, mask), lastNs(*s, mask));
        const bool ownCopy = copy == p && !s->repeatsReplies && copyBound >= int64_t(kEarlyFloorMs) * kNsPerMs &&
                             since < copyBound * kCopyEarlyPart / kCopyEarlyWhole;
        const bool othersCopy = copy >= 0 && copy != p && !mask.isEmpty() && !FitsReplyMask(text, mask, held);
        if (ownCopy || othersCopy || early(*s, mask, since, kEarlyPart, kEarlyWhole)) {
            window_.discarded = true;
            if (!window_.candidate && !window_.early) {
                window_.early = true;
                window_.earlyNs = since;
                window_.earlyCopy = ownCopy;
                window_.mask = mask;
            }
            return stray(othersCopy ? copy : p, nowNs, text);
        }
    }
    Verdict v;
    v.kind = Kind::Candidate;
    v.station = p;
    v.copies = held == 0 && cutCopies(text, mask);
    window_.candidate = true;
    return v;
}

bool ReplyMatcher::goodReply(int64_t nowNs, const QByteArray &text, const QByteArray &mask)
{
    // Only the reply to a request closes a window: a script that only listens takes every frame that comes.
    afterGood_ = window_.open;
    afterGoodStation_ = window_.open ? window_.station : -1;
    Station *s = window_.open ? at(window_.station) : nullptr;
    const Window w = window_;
    window_.open = false;
    if (!s)
        return true;
    noteSpeed(*s, mask, nowNs - w.sentNs, false);
    if (++s->sinceProbe >= kProbeReplies) {
        s->sinceProbe = 0;
        probeUntilNs_ = nowNs + std::min<int64_t>((nowNs - w.sentNs) * 3 / 2, int64_t(kQuietMaxMs) * kNsPerMs);
    }
    if (++s->inTimeRun >= kAgeReplies)
        s->lateNs = 0;
    if (++s->quietRun >= kAgeReplies)
        s->quietNs = 0;
    s->lastReplyNs = nowNs;
    std::copy_backward(s->goodEnds.begin(), s->goodEnds.end() - 1, s->goodEnds.end());
    std::move_backward(s->goodTexts.begin(), s->goodTexts.end() - 1, s->goodTexts.end());
    s->goodEnds[0] = nowNs;
    s->goodTexts[0] = text;
    lastGoodNs_ = nowNs;
    lastGoodStation_ = w.station;
    if (!s->doubt)
        return true;
    if (!w.discarded && s->owed.empty())
        s->trustPending = true;
    return false;
}

void ReplyMatcher::timedOut(int64_t nowNs, qsizetype held, const QByteArray &mask)
{
    if (!window_.open)
        return;
    const Window w = window_;
    window_.open = false;
    afterGood_ = false;
    Station *s = at(w.station);
    if (!s)
        return;
    const bool eol = isEolMask(mask);
    if (held > 0 && (eol || mask.isEmpty() || held >= mask.size()))
        return; // it answered, though not well: nothing more is owed
    if (w.early && held == 0) {
        // What came too early may have been the reply itself, from a station that has become quicker (or a kind of
        // reply it answers sooner): nothing is thought owed, that delay becomes the kind's shortest, and its replies
        // wait for a clean one.
        if (w.earlyCopy)
            s->repeatsReplies = true;
        else
            noteSpeed(*s, w.mask, w.earlyNs, true);
        setDoubt(w.station, toMs(nowNs - w.sentNs));
        return;
    }
    if (int(s->owed.size()) >= kOwedMax) {
        s->owed.pop_front();
        setDoubt(w.station, toMs(nowNs - w.sentNs));
    }
    Owed o;
    o.sentNs = w.sentNs;
    o.untilNs = w.sentNs + horizonNs(*s, w.timeOutMs);
    o.timeOutMs = w.timeOutMs;
    o.need = eol ? 0 : mask.size();
    o.got = held;
    o.mask = mask;
    s->owed.push_back(o);
}

bool ReplyMatcher::mayLeave(int station, int64_t nowNs)
{
    expire(nowNs);
    Station *s = at(station);
    if (s && !s->owed.empty() && s->lateNs > 0) {
        const Owed &last = s->owed.back();
        if (nowNs < last.sentNs + int64_t(holdMsFor(toMs(s->lateNs))) * kNsPerMs)
            return false;
        // The hold ran out while something is still owed: it is thought lost.
        const int64_t since = nowNs - s->owed.front().sentNs;
        for (Owed &o : s->owed)
            o.untilNs = nowNs;
        expire(nowNs);
        setDoubt(station, toMs(since));
    }
    // The pieces, or a copy, of what was owed may follow it closely.
    if (s && s->lateNs > 0 && s->lastLateNs >= 0 && nowNs - s->lastLateNs < int64_t(kLateQuietMs) * kNsPerMs)
        return false;
    // Copies or frames nobody asked for were seen after a station's replies: the line is quiet that long after them.
    if (const Station *g = at(lastGoodStation_); g && g->quietNs > 0 && nowNs - lastGoodNs_ < g->quietNs)
        return false;
    return nowNs >= probeUntilNs_;
}

} // namespace scada
