// The archive viewers' reply decoding, load plan and period rules, from tables of texts and numbers.
#include "support/TestSupport.h"

#include "monitor/archive/ArcPeriod.h"
#include "monitor/archive/ArcReplies.h"
#include "monitor/archive/ArcTable.h"
#include "tags/ArcTools.h"

namespace {

using namespace scada;

// Turns a local date and time into archive seconds through ArcSeconds; the time parts default to
// midnight, so at(2024, 3, 7) is the start of 7 March.
qint64 at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return ArcSeconds(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// Gives each status a name so that EXPECT_STREQ prints readable names on a mismatch instead of raw
// enum values; "?" covers a value outside the four cases.
const char *statusName(ArcReplyStatus s)
{
    switch (s) {
    case ArcReplyStatus::None:
        return "None";
    case ArcReplyStatus::Stale:
        return "Stale";
    case ArcReplyStatus::Rejected:
        return "Rejected";
    case ArcReplyStatus::Accepted:
        return "Accepted";
    }
    return "?";
}

// The reference request that the reply cases echo: station 0, word 5, 60 s interval, from 23:50:00
// to 23:53:00 on 7 March 2024, so three points.
ArcBlockRequest block16()
{
    ArcBlockRequest r;
    r.station = 0;
    r.word = 5;
    r.interval = 60;
    r.start = at(2024, 3, 7, 23, 50);
    r.end = r.start + 3 * 60;
    return r;
}

TEST(ArcRequests, TextsNameStationWordIntervalAndWindow)
{
    ArcBlockRequest r = block16();
    // The window is written as yymmdd hhmmss, and the text ends with a space; 23:50 gives
    // "235000".
    EXPECT_EQ(r.text(), QByteArray("ArcCh 0 5 60 240307 235000 240307 235300 "));
    r.dword = true;
    r.station = 1;
    r.word = 1008;
    r.end = at(2024, 3, 8, 0, 0, 10);
    EXPECT_EQ(r.text(), QByteArray("ArcChDW 1 1008 60 240307 235000 240308 000010 "));
    EXPECT_EQ(ArcLengRequest(2), QByteArray("ArcLeng 2"));
    EXPECT_EQ(ArcFoldersRequest(1), QByteArray("ArcF_D 1"));
    EXPECT_EQ(ArcFileCountRequest(1, QStringLiteral("240307")), QByteArray("ArcFileCount 1 240307"));
    EXPECT_EQ(ArcEventDaysRequest(0), QByteArray("ArcF_E 0"));
    EXPECT_EQ(ArcEventDayRequest(0, QStringLiteral("240307")), QByteArray("ArcEv 0 240307"));
}

// The order of checks shows in the cases. A reply with another prefix is None. A reply whose
// echoed station, word, interval, start or width differs is Stale. A reply for this request with a
// bad field is Rejected, with its message. Only then are the values decoded.
TEST(ArcReplies, BlockRepliesAreCheckedInOrder)
{
    struct Case {
        const char *reply;
        ArcReplyStatus status;
        const char *error;
        int points; // decoded
        bool complete;
    };
    // Interval 0 and 86501 are both refused. Counts 0 and 65536 are refused. 240231 is a date that
    // does not exist and fails like an all-zero date. A missing closing bar or a bad hex group
    // keeps the points before it but leaves complete false.
    const Case cases[] = {
        {"", ArcReplyStatus::None, "", 0, false},
        {"NOCOMAND", ArcReplyStatus::None, "", 0, false},
        {"ERR_P2|", ArcReplyStatus::None, "", 0, false},
        {"ARCH_0 5 60 3 240307 235000 0001----FFFF|", ArcReplyStatus::Accepted, "", 3, true},
        // Another channel, another station, another start or another interval: an answer to another request.
        {"ARCH_0 6 60 3 240307 235000 000100020003|", ArcReplyStatus::Stale, "", 0, false},
        {"ARCH_1 5 60 3 240307 235000 000100020003|", ArcReplyStatus::Stale, "", 0, false},
        {"ARCH_0 5 60 3 240307 234700 000100020003|", ArcReplyStatus::Stale, "", 0, false},
        {"ARCH_0 5 10 3 240307 235000 000100020003|", ArcReplyStatus::Stale, "", 0, false},
        {"ARCHDW_0 5 60 3 240307 235000 000000010000000200000003|", ArcReplyStatus::Stale, "", 0, false},
        // Answers to this request that fail a check.
        {"ARCH_ErrParams|", ArcReplyStatus::Rejected, "Err: ErrParams", 0, false},
        {"ARCH_0 5 0 3 240307 235000 000100020003|", ArcReplyStatus::Rejected, "Err: Интервал", 0, false},
        {"ARCH_0 5 86501 3 240307 235000 0001|", ArcReplyStatus::Rejected, "Err: Интервал", 0, false},
        {"ARCH_0 5 60 0 240307 235000 |", ArcReplyStatus::Rejected, "Err: считано слов: 0", 0, false},
        {"ARCH_0 5 60 65536 240307 235000 0001|", ArcReplyStatus::Rejected, "Err: считано слов: 65536", 0, false},
        {"ARCH_0 5 60 3 000000 000000 000100020003|", ArcReplyStatus::Rejected, "Err: StartRec <=0", 0, false},
        {"ARCH_0 5 60 3 240231 235000 000100020003|", ArcReplyStatus::Rejected, "Err: StartRec <=0", 0, false},
        // Short or damaged: the points before the cut stand.
        {"ARCH_0 5 60 3 240307 235000 00010002", ArcReplyStatus::Accepted, "", 2, false},
        {"ARCH_0 5 60 3 240307 235000 0001X0020003|", ArcReplyStatus::Accepted, "", 1, false},
        {"ARCH_0 5 60 3 240307 235000 ", ArcReplyStatus::Accepted, "", 0, false},
    };
    for (const Case &c : cases) {
        const ArcBlockReply r = DecodeArcBlock(QByteArray(c.reply), block16());
        EXPECT_STREQ(statusName(r.status), statusName(c.status)) << c.reply;
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.reply;
        EXPECT_EQ(static_cast<int>(r.points.size()), c.points) << c.reply;
        EXPECT_EQ(r.complete, c.complete) << c.reply;
    }
    // "----" decodes as no value, while FFFF stays the value 0xFFFF, so a gap is never confused
    // with an all-ones word.
    const ArcBlockReply r = DecodeArcBlock("ARCH_0 5 60 3 240307 235000 0001----FFFF|", block16());
    EXPECT_EQ(r.points, (std::vector<ArcPoint>{1u, std::nullopt, 0xFFFFu}));
}

// A word-pair request reads eight hex digits per point, and "--------" marks its gap. An ARCH_
// reply to it is Stale because the word width does not match.
TEST(ArcReplies, WordPairsKeepTheirWholePattern)
{
    ArcBlockRequest q = block16();
    q.dword = true;
    const ArcBlockReply r = DecodeArcBlock("ARCHDW_0 5 60 3 240307 235000 FFFE7960--------00010002|", q);
    ASSERT_EQ(r.status, ArcReplyStatus::Accepted);
    // The pattern of -100000 is a value like any other.
    EXPECT_EQ(r.points, (std::vector<ArcPoint>{0xFFFE7960u, std::nullopt, 0x00010002u}));
    EXPECT_EQ(DecodeArcBlock("ARCH_0 5 60 1 240307 235000 0001|", q).status, ArcReplyStatus::Stale);
}

TEST(ArcReplies, LengthFoldersFilesAndEventDays)
{
    // ARLG_ carries station, interval, first and last. All zeros is accepted with first and last
    // at 0, another station's answer is Stale, and an ERR_ reply is None.
    ArcLengthReply l = DecodeArcLength("ARLG_0 10 240307 220000 240310 010000|", 0);
    EXPECT_EQ(l.status, ArcReplyStatus::Accepted);
    EXPECT_EQ(l.interval, 10);
    EXPECT_EQ(l.first, at(2024, 3, 7, 22));
    EXPECT_EQ(l.last, at(2024, 3, 10, 1));
    l = DecodeArcLength("ARLG_0 10 000000 000000 000000 000000|", 0);
    EXPECT_EQ(l.status, ArcReplyStatus::Accepted);
    EXPECT_EQ(l.first, 0);
    EXPECT_EQ(l.last, 0);
    EXPECT_EQ(DecodeArcLength("ARLG_1 10 240307 220000 240310 010000|", 0).status, ArcReplyStatus::Stale);
    EXPECT_EQ(DecodeArcLength("ERR_P1|", 0).status, ArcReplyStatus::None);

    // The four-digit count in ARFD_ must match the folder list: "0003" with two names is Rejected.
    // An unreadable count "00X2" reports zero words read.
    ArcFolderReply f = DecodeArcFolders("ARFD_0002 240307*240308|");
    EXPECT_EQ(f.status, ArcReplyStatus::Accepted);
    EXPECT_EQ(f.folders, (QStringList{"240307", "240308"}));
    f = DecodeArcFolders("ARFD_0000 |");
    EXPECT_EQ(f.status, ArcReplyStatus::Accepted) << "no day folder: an archive of size 0";
    EXPECT_TRUE(f.folders.isEmpty());
    f = DecodeArcFolders("ARFD_0003 240307*240308|");
    EXPECT_EQ(f.status, ArcReplyStatus::Rejected);
    EXPECT_EQ(DecodeArcFolders("ARFD_00X2 240307|").error, QStringLiteral("Err: считано слов: 0"));

    // The file count is hex: FILC_0020 is 0x20, so 32 files.
    EXPECT_EQ(DecodeArcFileCount("FILC_0020|").files, 32);
    const ArcFileCountReply empty = DecodeArcFileCount("FILC_0000|");
    EXPECT_EQ(empty.status, ArcReplyStatus::Accepted) << "an empty day folder counts 0 files";
    EXPECT_EQ(DecodeArcFileCount("ERR_P2_NoFolder|").status, ArcReplyStatus::None);

    // Days are separated by '*'. A malformed day ends the list and keeps the days before it.
    EXPECT_EQ(DecodeArcEventDays("ARFE_240307*240308|").days, (QStringList{"240307", "240308"}));
    const ArcEventDaysReply none = DecodeArcEventDays("ARFE_|");
    EXPECT_EQ(none.status, ArcReplyStatus::Accepted);
    EXPECT_TRUE(none.days.isEmpty());
    EXPECT_EQ(DecodeArcEventDays("ARFE_240307*24X308|").days, QStringList{"240307"});
}

TEST(ArcReplies, EventDayEchoesStationAndDay)
{
    const QString day = QStringLiteral("240307");
    struct Case {
        const char *reply;
        ArcReplyStatus status;
        const char *error;
        int words;
    };
    const Case cases[] = {
        {"ARCE_0 3 240307 00010002AAAA|", ArcReplyStatus::Accepted, "", 3},
        {"ARCE_0 3 240307 0001|", ArcReplyStatus::Accepted, "", 1},           // short: what is there
        {"ARCE_0 3 240307 0001ZZZZAAAA|", ArcReplyStatus::Accepted, "", 1},   // up to the first bad group
        {"ARCE_1 3 240307 00010002AAAA|", ArcReplyStatus::Stale, "", 0},      // the other station
        {"ARCE_0 3 240308 00010002AAAA|", ArcReplyStatus::Stale, "", 0},      // another day
        {"ARCE_2 3 240307 00010002AAAA|", ArcReplyStatus::Rejected, "Err: номер дампа", 0},
        {"ARCE_0 0 240307 |", ArcReplyStatus::Rejected, "Err: число слов", 0},
        {"ARCE_0 3 000000 00010002AAAA|", ArcReplyStatus::Rejected, "Err: StartRec <=0", 0},
        {"ARFE_240307|", ArcReplyStatus::None, "", 0},
    };
    for (const Case &c : cases) {
        // The reply is checked against station 0 and day 240307, with 2 as the last argument.
        // Station 1 comes out Stale but station 2 is Rejected, and a zero word count or zero date
        // is Rejected before any word is read.
        const ArcEventDayReply r = DecodeArcEventDay(QByteArray(c.reply), 0, day, 2);
        EXPECT_STREQ(statusName(r.status), statusName(c.status)) << c.reply;
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.reply;
        EXPECT_EQ(static_cast<int>(r.words.size()), c.words) << c.reply;
    }
    // More words than the viewer keeps: the surplus is dropped.
    QByteArray big = "ARCE_0 40000 240307 ";
    // 40000 words is more than kArcEventWords, so the decoder keeps only the first kArcEventWords.
    big += QByteArray("0001").repeated(40000) + "|";
    EXPECT_EQ(static_cast<int>(DecodeArcEventDay(big, 0, day, 1).words.size()), kArcEventWords);
}

TEST(ArcPlanTest, BlocksAbutAndCoverEveryPoint)
{
    struct Case {
        qint64 span;
        int interval, blockSize;
        int points, blocks, last;
    };
    // The point count is span over interval, with halves going to the even number: 95 s at 10 s is
    // 9.5 and gives 10, while 85 s gives 8.5 and then 8. 1440 points in blocks of 200 make 7 full
    // blocks plus one of 40. An exact fit (200 in 200) reports lastBlockPoints 0. Seven days at 10
    // s is 60480 points, which is 6 blocks of 10000 plus 480.
    const Case cases[] = {
        {1440 * 60, 60, 200, 1440, 8, 40}, // eight blocks, the last of 40 points
        {200 * 60, 60, 200, 200, 1, 0},    // one block for the whole period
        {95, 10, 200, 10, 1, 10},          // 9.5 points: halves to even
        {85, 10, 200, 8, 1, 8},
        {0, 10, 200, 0, 0, 0},
        {86400 * 7, 10, 10000, 60480, 7, 480},
    };
    const qint64 start = at(2024, 3, 7);
    for (const Case &c : cases) {
        const ArcPlan p = MakeArcPlan(start, start + c.span, c.interval, c.blockSize);
        EXPECT_EQ(p.pointCount, c.points) << c.span;
        EXPECT_EQ(p.blockCount, c.blocks) << c.span;
        EXPECT_EQ(p.lastBlockPoints, c.last) << c.span;
        int covered = 0;
        // The loop walks blockPoints rather than lastBlockPoints, so it holds in the exact-fit
        // case too. Each block starts at start plus the points covered so far times the interval,
        // spans its own points, and shares its boundary with the previous block. Together the
        // blocks cover pointCount exactly.
        for (int b = 0; b < p.blockCount; ++b) {
            EXPECT_EQ(p.blockStart(b), start + static_cast<qint64>(covered) * c.interval) << "block " << b;
            EXPECT_EQ(p.blockEnd(b) - p.blockStart(b), static_cast<qint64>(p.blockPoints(b)) * c.interval);
            if (b > 0) {
                EXPECT_EQ(p.blockStart(b), p.blockEnd(b - 1)) << "windows abut";
            }
            covered += p.blockPoints(b);
        }
        EXPECT_EQ(covered, p.pointCount);
    }
}

TEST(ArcValueTableTest, ValuesGoToTheSlotOfTheirTime)
{
    ArcValueTable t;
    const qint64 origin = at(2024, 3, 7, 23, 50);
    // 2 channels of 6 slots on a 60 s grid from 23:50.
    t.reset(2, 6, origin, 60);
    // A reply that starts two points in: its points land from slot 2; the one past the end is dropped.
    EXPECT_EQ(t.place(0, origin + 120, {1u, std::nullopt, 3u, 4u, 5u}), 4);
    EXPECT_EQ(t.value(0, 0), std::nullopt);
    EXPECT_EQ(t.value(0, 2), ArcPoint(1u));
    EXPECT_EQ(t.value(0, 3), std::nullopt);
    EXPECT_EQ(t.value(0, 5), ArcPoint(4u));
    EXPECT_EQ(t.arcData(0, 3), kArcNoData);
    // Before the origin, and off the grid: nothing placed.
    EXPECT_EQ(t.place(1, origin - 60, {7u, 8u}), 1);
    EXPECT_EQ(t.value(1, 0), ArcPoint(8u));
    EXPECT_EQ(t.place(1, origin + 30, {9u}), 0);
    EXPECT_EQ(t.filled(1), 1);
    EXPECT_EQ(t.timeOf(5), origin + 300);
}

TEST(ArcPeriodTest, PresetsAndSpinsKeepThePeriodInsideTheArchive)
{
    // The archive runs from 1 to 10 March. The seven-day preset counts back from last, giving 3
    // March, and sets a 600 s interval.
    ArcPeriod p;
    p.first = at(2024, 3, 1);
    p.last = at(2024, 3, 10);
    p.start = p.first;
    p.end = p.last;
    EXPECT_TRUE(p.applyPreset(ArcPeriod::kSevenDays));
    EXPECT_EQ(p.start, at(2024, 3, 3));
    EXPECT_EQ(p.interval, 600);
    EXPECT_EQ(p.presetShown, ArcPeriod::kSevenDays);
    // 30 days reach before the archive: nothing changes, the indicator stays.
    EXPECT_FALSE(p.applyPreset(3));
    EXPECT_EQ(p.start, at(2024, 3, 3));
    EXPECT_EQ(p.presetShown, ArcPeriod::kSevenDays);

    using F = ArcPeriod::Field;
    using U = ArcPeriod::Unit;
    // Spins are clamped by the other bound and by the archive. With a 10 s interval, start and end
    // keep at least one interval apart. Two hour spins up add 7200. An end 5 s before last spun up
    // a minute stops at last.
    p.start = p.end - 30;
    p.interval = 10;
    p.spin(F::Start, U::Minute, true);
    EXPECT_EQ(p.start, p.end - 10) << "start up past the end: one interval before it";
    p.start = p.first + 5;
    p.spin(F::Start, U::Hour, false);
    EXPECT_EQ(p.start, p.first);
    p.end = p.start + 30;
    p.spin(F::End, U::Minute, false);
    EXPECT_EQ(p.end, p.start + 10) << "end down past the start: one interval after it";
    p.spin(F::End, U::Hour, true);
    p.spin(F::End, U::Hour, true);
    EXPECT_EQ(p.end, p.start + 10 + 7200);
    p.end = p.last - 5;
    p.spin(F::End, U::Minute, true);
    EXPECT_EQ(p.end, p.last);

    // The interval stays between 1 and 86400 s: 2 s down a minute stops at 1, and 86000 s up an
    // hour stops at 86400. raiseIntervalToMinute lifts 30 s to 60 s.
    p.interval = 2;
    p.spin(F::Interval, U::Minute, false);
    EXPECT_EQ(p.interval, 1);
    p.interval = 86000;
    p.spin(F::Interval, U::Hour, true);
    EXPECT_EQ(p.interval, 86400);
    p.interval = 0;
    p.spin(F::Interval, U::Second, true);
    EXPECT_EQ(p.interval, 1);
    p.interval = 30;
    p.raiseIntervalToMinute();
    EXPECT_EQ(p.interval, 60);

    p.start = at(2024, 3, 5);
    p.end = at(2024, 3, 6);
    // A calendar date before first snaps to first and clears presetShown to -1. A start after the
    // end becomes end minus one interval, an end past last becomes last, and an end before the
    // start becomes start plus one interval.
    p.calendarStart(at(2024, 2, 1), 3600);
    EXPECT_EQ(p.start, p.first);
    EXPECT_EQ(p.presetShown, -1);
    p.calendarStart(at(2024, 3, 7), 0);
    EXPECT_EQ(p.start, p.end - p.interval);
    p.calendarEnd(at(2024, 3, 20), 0);
    EXPECT_EQ(p.end, p.last);
    p.calendarEnd(at(2024, 3, 1), 0);
    EXPECT_EQ(p.end, p.start + p.interval);
}

} // namespace
