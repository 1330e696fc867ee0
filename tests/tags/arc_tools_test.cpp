// Archive time codes, names, the block builder and the word-file reader.
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include "platform/Diagnostics.h"
#include "tags/ArcTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>
#include <vector>

using namespace scada;

namespace {

using scada::test::GlobalsFixture;
using scada::test::writeFile;

QDateTime dateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

struct BcdCase {
    QDateTime t;
    uint16_t w0, w1, w2;
};

TEST(ArcTimeCodes, DateTimeToBcdTable)
{
    const BcdCase cases[] = {
        {dateTime(2000, 1, 1), 0x0001, 0x0100, 0x0000},
        {dateTime(1999, 12, 31, 23, 59, 59), 0, 0, 0},
        {dateTime(2024, 12, 31, 23, 59, 58), 0x2412, 0x3123, 0x5958},
        {dateTime(2024, 12, 31, 23, 59, 58, 999), 0x2412, 0x3123, 0x5958}, // milliseconds dropped, never rounded up
        {dateTime(2099, 12, 31, 23, 59, 59), 0x9912, 0x3123, 0x5959},
        {dateTime(2100, 1, 1), 0, 0, 0}, // the year no longer fits two digits
        {QDateTime(), 0, 0, 0},
    };
    for (const BcdCase &c : cases) {
        uint16_t w0 = 0xFFFF, w1 = 0xFFFF, w2 = 0xFFFF;
        DateTimeToBCD(w0, w1, w2, c.t);
        EXPECT_EQ(w0, c.w0) << c.t.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(w1, c.w1) << c.t.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(w2, c.w2) << c.t.toString(Qt::ISODate).toStdString();
    }
}

TEST(ArcTimeCodes, BcdToDateTimeTable)
{
    EXPECT_EQ(BCDToDateTime(0x2412, 0x3123, 0x5958), dateTime(2024, 12, 31, 23, 59, 58));
    EXPECT_EQ(BCDToDateTime(0x0001, 0x0100, 0x0000), dateTime(2000, 1, 1));
    // A byte with a digit above 9 reads as 0: here the minute.
    EXPECT_EQ(BCDToDateTime(0x2403, 0x0712, 0x1A05), dateTime(2024, 3, 7, 12, 0, 5));
    // Days and times that do not exist give no time at all.
    EXPECT_FALSE(BCDToDateTime(0, 0, 0).isValid());             // month 0
    EXPECT_FALSE(BCDToDateTime(0x2402, 0x3000, 0).isValid());   // 30 February
    EXPECT_FALSE(BCDToDateTime(0x2403, 0x0725, 0).isValid());   // hour 25
    // The day byte 1A reads as day 0, so no valid date results even though hour 12 exists.
    EXPECT_FALSE(BCDToDateTime(0x2403, 0x1A12, 0).isValid());   // day byte 1A reads 0
    // 2024 is a leap year, so 29 February exists where 30 February does not.
    EXPECT_EQ(BCDToDateTime(0x2402, 0x2900, 0), dateTime(2024, 2, 29)); // leap day
}

TEST(ArcTimeCodes, BcdRoundTripOverTheCentury)
{
    // The walk covers the span the two-digit year can hold, ending at the last second of 2099.
    QDateTime t = dateTime(2000, 1, 1, 0, 0, 1);
    const QDateTime end = dateTime(2099, 12, 31, 23, 59, 59);
    int checked = 0;
    // Each step is three days plus 3671 seconds (1 h 1 min 11 s), so hour, minute and second all
    // shift from step to step. About 36524 days divided by 262871 seconds per step gives roughly
    // 12000 steps, which is why more than 10000 are expected below.
    for (; t <= end; t = t.addSecs(3 * 86400 + 3671)) {
        uint16_t w0, w1, w2;
        DateTimeToBCD(w0, w1, w2, t);
        // ASSERT stops at the first time that fails, so one broken field reports once rather than
        // thousands of times.
        ASSERT_EQ(BCDToDateTime(w0, w1, w2), t) << t.toString(Qt::ISODate).toStdString();
        QString folder, file;
        // The folder and file names must match yyMMdd and hhmmss of the same time, and must parse
        // back to exactly that time.
        TimePointToFileNameArc(folder, file, t);
        ASSERT_EQ(folder, t.toString(QStringLiteral("yyMMdd")));
        ASSERT_EQ(file, t.toString(QStringLiteral("hhmmss")));
        ASSERT_EQ(FileNameArcToTimePoint(folder, file), t);
        ++checked;
    }
    EXPECT_GT(checked, 10000);
}

TEST(ArcNames, NamesOfATime)
{
    QString folder, file;
    TimePointToFileNameArc(folder, file, dateTime(2024, 3, 7, 14, 5, 9));
    EXPECT_EQ(folder, QStringLiteral("240307"));
    EXPECT_EQ(file, QStringLiteral("140509"));
    // A time before 2000 gives all-zero names, just as it gives all-zero BCD words.
    TimePointToFileNameArc(folder, file, dateTime(1999, 12, 31, 23, 59, 59));
    EXPECT_EQ(folder, QStringLiteral("000000"));
    EXPECT_EQ(file, QStringLiteral("000000"));
}

TEST(ArcNames, TimeOfNames)
{
    EXPECT_EQ(FileNameArcToTimePoint(QStringLiteral("240229"), QStringLiteral("235959")),
              dateTime(2024, 2, 29, 23, 59, 59));
    // Each pair is a folder name then a file name; the parser should accept none of them except
    // the one singled out in the loop.
    const char *invalid[][2] = {
        {"240230", "000000"}, // 30 February
        {"000000", "000000"}, // the name of an empty archive
        {"24a307", "000000"}, // "a3" reads as month 0
        {"2403", "000000"},   // no day
        {"240307", "250000"}, // hour 25
        {"240307", "12x000"}, // "x0" reads as minute 0, which exists
    };
    for (const auto &c : invalid) {
        const QDateTime t = FileNameArcToTimePoint(QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
        // A non-digit reads as 0. Minute 0 exists, so this name parses to 12:00:00 on 7 March 2024
        // instead of failing.
        if (QByteArray(c[1]) == "12x000")
            EXPECT_EQ(t, dateTime(2024, 3, 7, 12, 0, 0));
        else
            EXPECT_FALSE(t.isValid()) << c[0] << " " << c[1];
    }
}

// The fixture holds one archive block and a 2000-word source image. It also holds the counters
// DumpCopy updates in place: used, R and F. t0 is the time stamped into each block header.
class DumpCopyTest : public GlobalsFixture {
protected:
    std::vector<uint16_t> block = std::vector<uint16_t>(ArcBlockWords, 0);
    std::vector<uint16_t> image = std::vector<uint16_t>(2000, 0);
    int used = 0, R = 0, F = 0;
    const QDateTime t0 = dateTime(2024, 3, 7, 14, 5, 9);

    // Copies image words first..last into the block as one snapshot. The literal 10 shows up as
    // header word 4 in the test below. The result is true only when the snapshot completes the
    // block.
    bool copy(int last, int first, int bw = ArcBlockUsableWords)
    {
        return DumpCopy(block, bw, used, last, first, R, F, image, 10, t0);
    }
};

TEST_F(DumpCopyTest, FillsABlockOf327SnapshotsOf100Words)
{
    // Each snapshot k stores k*1000+w in word w, so any word found later in the block tells which
    // snapshot and word it came from.
    for (int k = 0; k < 326; ++k) {
        for (int w = 0; w < 100; ++w)
            image[static_cast<size_t>(w)] = static_cast<uint16_t>(k * 1000 + w);
        ASSERT_FALSE(copy(99, 0)) << k;
        ASSERT_EQ(R, k + 1);
    }
    EXPECT_EQ(used, 32710);
    EXPECT_EQ(block[0], 0); // still filling
    image[0] = 0xBEEF;
    // The 327th snapshot completes the block. The call returns true, R wraps to 0 and F counts one
    // finished block.
    EXPECT_TRUE(copy(99, 0));
    EXPECT_EQ(R, 0);
    EXPECT_EQ(F, 1);
    const std::vector<uint16_t> header(block.begin(), block.begin() + 10);
    // Expected header: block number 1, first word 0, last word 99, 327 snapshots, the passed 10,
    // then t0 as BCD. 2024-03-07 14:05:09 gives 0x2403, 0x0714, 0x0509. The header ends with
    // 0xBBBB and 0.
    EXPECT_EQ(header, (std::vector<uint16_t>{1, 0, 99, 327, 10, 0x2403, 0x0714, 0x0509, 0xBBBB, 0}));
    // Snapshot k starts at 10 + k*100, so snapshot 5 word 7 holds 5*1000+7.
    EXPECT_EQ(block[10 + 5 * 100 + 7], 5007);       // snapshot 5, word 7
    // Snapshot 326 starts at 10 + 32600 = 32610, and its word 0 was set to 0xBEEF just before the
    // last copy.
    EXPECT_EQ(block[10 + 326 * 100], 0xBEEF);        // the last snapshot
    EXPECT_EQ(block[32710], 0);                      // nothing past the used length

    // The next block starts over with a new header and counts on.
    EXPECT_FALSE(copy(99, 0));
    // While the second block fills, its word 0 reads 0 again. It becomes 2 only when that block is
    // complete.
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(R, 1);
    for (int k = 1; k < 327; ++k)
        copy(99, 0);
    EXPECT_EQ(block[0], 2);
}

TEST_F(DumpCopyTest, RefusedRangesChangeNothing)
{
    // With 0x5555 everywhere in the image, any word a refused copy wrote would show in the block.
    image.assign(2000, 0x5555);
    struct Case {
        int last, first, bw;
    } cases[] = {
        {5, 6, ArcBlockUsableWords},    // Last < First
        {2000, 0, ArcBlockUsableWords}, // past the image
        {10, -1, ArcBlockUsableWords},  // before the image
        {99, 0, 109},                   // no room for one snapshot after the header
        {0, 0, 5},                      // no room for the header
    };
    // Every case must return false and leave R, F, used and every block word exactly as they were.
    for (const Case &c : cases) {
        R = 3;
        F = 4;
        used = 77;
        EXPECT_FALSE(copy(c.last, c.first, c.bw));
        EXPECT_EQ(R, 3);
        EXPECT_EQ(F, 4);
        EXPECT_EQ(used, 77);
        EXPECT_EQ(std::count(block.begin(), block.end(), 0), ArcBlockWords);
    }
}

TEST_F(DumpCopyTest, ARecordIndexOutsideTheBlockStartsANewBlock)
{
    // An R beyond the block's snapshot count is treated as a fresh start. The copy writes the
    // first snapshot, and word 3 of the new header gets the count.
    R = 400; // N is 327 for 100 words
    EXPECT_FALSE(copy(99, 0));
    EXPECT_EQ(R, 1);
    EXPECT_EQ(block[3], 327);
}

TEST_F(DumpCopyTest, BlockNumberWordNeverReadsAsFilling)
{
    // Block numbers wrap from 65535 to 1 and skip 0, because a 0 in word 0 marks a block still
    // filling. An input of 0 itself stays 0.
    EXPECT_EQ(ArcBlockNumberWord(1), 1);
    EXPECT_EQ(ArcBlockNumberWord(65535), 65535);
    EXPECT_EQ(ArcBlockNumberWord(65536), 1);
    EXPECT_EQ(ArcBlockNumberWord(0), 0);
}

// Each test gets its own temporary folder, and path joins a file name onto it.
class LoadArcFileTest : public GlobalsFixture {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

TEST_F(LoadArcFileTest, ResultsBySize)
{
    struct Case {
        int bytes;
        int result;
    } cases[] = {{0, 0}, {40, 0}, {48, 0}, {50, 0}, {56, 0}, {57, 4}, {48 + 11, 5}, {48 + 20, 10}};
    for (const Case &c : cases) {
        QByteArray bytes(c.bytes, '\0');
        // Each byte after the prefix holds its own offset, so word 0 comes from bytes 48 and 49,
        // which are 0x30 and 0x31.
        for (int i = 48; i < c.bytes; ++i)
            bytes[i] = static_cast<char>(i);
        writeFile(path(QStringLiteral("f.IOM")), bytes);
        // The 0xEEEE filler shows whether the read wrote anything.
        std::vector<uint16_t> w(16, 0xEEEE);
        EXPECT_EQ(LoadARCFile(path(QStringLiteral("f.IOM")), w), c.result) << c.bytes;
        if (c.result == 0)
            EXPECT_EQ(w[0], 0xEEEE) << "a short file leaves the words alone";
        else
            EXPECT_EQ(w[0], 0x3031) << "big-endian words"; // bytes 48, 49
    }
}

TEST_F(LoadArcFileTest, ReadsAtMostTheWordsGivenAndRecordsItsStep)
{
    std::vector<uint16_t> words(100);
    for (int i = 0; i < 100; ++i)
        words[static_cast<size_t>(i)] = static_cast<uint16_t>(0x0102 * i);
    writeFile(path(QStringLiteral("b.IOM")), ArcFileBytes(words));
    std::vector<uint16_t> w(40);
    // The file holds 100 words, but only the 40 slots of w are filled, and the result counts those
    // 40.
    EXPECT_EQ(LoadARCFile(path(QStringLiteral("b.IOM")), w), 40);
    EXPECT_EQ(w[39], 0x0102 * 39);
    EXPECT_STREQ(LastProc.load(), "LoadARCFileFor");
}

TEST_F(LoadArcFileTest, MissingUnopenableAndOtherCase)
{
    std::vector<uint16_t> w(10);
    // A missing path returns -1. A path that exists but cannot be opened for reading returns -2,
    // whether it is a directory or an unreadable file.
    EXPECT_EQ(LoadARCFile(path(QStringLiteral("none.IOM")), w), -1);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d.IOM")));
    EXPECT_EQ(LoadARCFile(path(QStringLiteral("d.IOM")), w), -2);
    scada::test::runUnprivileged([](const QString &folder) { // root opens anything
        const QString locked = folder + QStringLiteral("/locked.IOM");
        writeFile(locked, QByteArray(68, '\1'));
        // With only write permission for its owner, opening the file for reading fails.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        std::vector<uint16_t> words(10);
        EXPECT_EQ(LoadARCFile(locked, words), -2);
    });
    // An old installation's lower-case names are found.
    writeFile(path(QStringLiteral("EventLog/240101.iom")), QByteArray(68, '\1'));
    // The path asked for differs in case from the one written, in both the folder and the file
    // name. It still yields 10 words, each 0x0101 from the bytes of 1.
    EXPECT_EQ(LoadARCFile(path(QStringLiteral("EVENTLOG/240101.IOM")), w), 10);
    EXPECT_EQ(w[9], 0x0101);
}

TEST(ArcFileBytes, PrefixAndBigEndianWords)
{
    const std::vector<uint16_t> words{0x1234, 0xABCD};
    const QByteArray b = ArcFileBytes(words);
    // The result is 48 zero bytes and then two bytes per word: 48 + 2*2 = 52.
    EXPECT_EQ(b.size(), 52);
    EXPECT_EQ(b.left(48), QByteArray(48, '\0'));
    // Each word is written high byte first.
    EXPECT_EQ(b.mid(48).toHex(), QByteArray("1234abcd"));
}

} // namespace
