// The data archive over PLC outages and late ticks: every block holds snapshots one period apart, so that its
// header (first snapshot) and file name (last snapshot) are true, and ARCCH answers "no data" over an outage and
// never gives a value at a time before it was measured.
#include "archive_support.h"

#include "plc/archive/DataArchive.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"

#include <QDirIterator>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using namespace scada;

constexpr int kGapPeriod = 10;
constexpr int kGapStartAddr = 1000; // 1010 words a snapshot, 32 snapshots a full block
constexpr int kGapWords = kGapStartAddr + 10;
constexpr int kSerialWord = 5;      // holds the snapshot's serial number + 1: a value names its snapshot

// A block as it should lie on disk, in seconds after the case's start.
struct GapBlock {
    int first; // its first snapshot (the header's time)
    int count; // word 3
    int last;  // its last snapshot (the file's name)
};

// One tick of the schedule per character of `ticks`, kGapPeriod apart: 'x' the station brought new data, '.' it
// did not, '>' new data but the tick ran half a period late, '~' new data and the tick ran 2 s late.
struct GapCase {
    const char *name;
    QDateTime start;
    const char *ticks;
    std::vector<GapBlock> blocks;
    int lateBy = 0; // how long a snapshot tolerated in its block ('~') was taken after the time it stands for
};

const QDateTime kDay(QDate(2024, 3, 7), QTime(12, 0, 0));

void PrintTo(const GapCase &c, std::ostream *os) { *os << c.name; }

const GapCase kGapCases[] = {
    {"NoGap", kDay, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", {{0, 32, 310}, {320, 8, 390}}},
    {"OneMissingTick", kDay, "xxxxx.xxxxx", {{0, 5, 40}, {60, 5, 100}}},
    {"ThreeMissingTicks", kDay, "xxxxx...xxxxx", {{0, 5, 40}, {80, 5, 120}}},
    {"ManyMissingTicks", kDay, "xxxxx..............................xxxxx", {{0, 5, 40}, {350, 5, 390}}},
    {"GapAfterTheFirstSnapshot", kDay, "x...xxxx", {{0, 1, 0}, {40, 4, 70}}},
    {"GapAcrossMidnight", QDateTime(QDate(2024, 3, 7), QTime(23, 59, 0)), "xxxxxx......xxxx",
     {{0, 6, 50}, {120, 4, 150}}},
    {"LateTick", kDay, "xxx>xxx", {{0, 3, 20}, {35, 1, 35}, {40, 3, 60}}},
    {"SlightlyLateTick", kDay, "xxx~xxx", {{0, 7, 60}}, 2},
};

class ArchiveGapTest : public test::ArchiveFixture, public ::testing::WithParamInterface<GapCase> {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        clients.append(QStringLiteral("U1"), true);
        translator.setDatInterval(kGapPeriod);
        addStation(0, QStringLiteral("N1"), kGapStartAddr);
        data.setPeriod(kGapPeriod);
        data.resetBlocks();
    }

    // Runs the case's ticks and stops the program (the block in hand is written); takenAt[serial] = its time.
    void run(const GapCase &c)
    {
        const qint64 start = ArcSeconds(c.start);
        const int n = static_cast<int>(strlen(c.ticks));
        for (int i = 0; i < n; ++i) {
            const char t = c.ticks[i];
            const int late = t == '>' ? kGapPeriod / 2 : t == '~' ? c.lateBy : 0;
            clock.setNow(ArcSecondsToTime(start + i * kGapPeriod + late));
            if (t != '.') {
                std::vector<uint16_t> img(kGapWords);
                for (int w = 0; w < kGapWords; ++w)
                    img[static_cast<size_t>(w)] = test::pattern(static_cast<int>(takenAt.size()), w);
                img[kSerialWord] = static_cast<uint16_t>(takenAt.size() + 1);
                WriteImageWords(0, 0, kGapWords, img.data());
                PLCNet[0].DataReady = true;
                takenAt.push_back(ArcSeconds(clock.now()));
            }
            data.tickArchive();
        }
        data.writePartialBlocks();
    }

    // The block files of the station, oldest first (day folders and names sort as times).
    QStringList blockFiles() const
    {
        QStringList out;
        for (QDirIterator it(PLCNet[0].ArcName, {QStringLiteral("*.IOM")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            out << it.next();
        out.sort();
        return out;
    }

    // The points of an ARCCH reply of the serial word, one per second from `from`.
    std::vector<std::optional<int>> serials(qint64 from, qint64 to)
    {
        QString d1, f1, d2, f2;
        TimePointToFileNameArc(d1, f1, ArcSecondsToTime(from));
        TimePointToFileNameArc(d2, f2, ArcSecondsToTime(to));
        TranslatorCaller caller;
        caller.kind = TranslatorCaller::Kind::Socket;
        const QByteArray reply = translator.translate(
            QStringLiteral("U1 ArcCh 0 %1 1 %2 %3 %4 %5").arg(kSerialWord).arg(d1, f1, d2, f2).toLatin1(), caller);
        const QByteArray head = "ARCH_0 " + QByteArray::number(kSerialWord) + " 1 " + QByteArray::number(to - from) +
                                ' ' + d1.toLatin1() + ' ' + f1.toLatin1() + ' ';
        EXPECT_TRUE(reply.startsWith(head) && reply.endsWith('|')) << reply.left(80).constData();
        const QByteArray values = reply.mid(head.size()).chopped(1);
        EXPECT_EQ(values.size(), 4 * (to - from));
        std::vector<std::optional<int>> out;
        for (qsizetype i = 0; i + 4 <= values.size(); i += 4) {
            const QByteArray v = values.mid(i, 4);
            out.push_back(v == "----" ? std::nullopt : std::optional<int>(v.toInt(nullptr, 16) - 1));
        }
        return out;
    }

    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    DataArchive data;
    std::vector<qint64> takenAt; // by serial number
};

TEST_P(ArchiveGapTest, BlocksHoldRegularSnapshotsAndTheGapReadsAsNoData)
{
    const GapCase &c = GetParam();
    run(c);
    const qint64 start = ArcSeconds(c.start);

    const QStringList files = blockFiles();
    ASSERT_EQ(files.size(), static_cast<qsizetype>(c.blocks.size())) << files.join(QLatin1Char(' ')).toStdString();
    std::vector<uint16_t> w(ArcBlockWords);
    for (size_t b = 0; b < c.blocks.size(); ++b) {
        const GapBlock &want = c.blocks[b];
        SCOPED_TRACE(files[static_cast<qsizetype>(b)].toStdString());
        QString day, name;
        TimePointToFileNameArc(day, name, ArcSecondsToTime(start + want.last));
        EXPECT_TRUE(files[static_cast<qsizetype>(b)].endsWith(day + QLatin1Char('/') + name + QStringLiteral(".IOM")));
        ASSERT_EQ(LoadARCFile(files[static_cast<qsizetype>(b)], w), 10 + want.count * kGapWords);
        EXPECT_EQ(w[0], b + 1);
        EXPECT_EQ(w[3], want.count);
        EXPECT_EQ(w[4], kGapPeriod);
        EXPECT_EQ(ArcSeconds(BCDToDateTime(w[5], w[6], w[7])), start + want.first);
        // The name is true: the last snapshot lies count - 1 periods after the first, give or take a tolerated
        // late tick.
        EXPECT_LE(want.last - (want.first + (want.count - 1) * kGapPeriod), c.lateBy);
    }

    // One point a second from a period before the first tick to a period after the last: a value at T was taken
    // less than a period before T (a tolerated late snapshot up to lateBy after it); where nothing was taken in
    // the period before T, no data.
    const qint64 from = start - kGapPeriod;
    const qint64 to = start + static_cast<qint64>(strlen(c.ticks) + 1) * kGapPeriod;
    const std::vector<std::optional<int>> points = serials(from, to);
    ASSERT_EQ(points.size(), static_cast<size_t>(to - from));
    for (size_t i = 0; i < points.size(); ++i) {
        const qint64 t = from + static_cast<qint64>(i);
        const bool measured = std::any_of(takenAt.begin(), takenAt.end(),
                                          [&](qint64 s) { return s > t - kGapPeriod && s <= t; });
        const QString at = ArcSecondsToTime(t).toString(QStringLiteral("hh:mm:ss"));
        if (!points[i]) {
            EXPECT_FALSE(measured) << "no data at " << at.toStdString();
            continue;
        }
        ASSERT_GE(*points[i], 0);
        ASSERT_LT(static_cast<size_t>(*points[i]), takenAt.size());
        const qint64 taken = takenAt[static_cast<size_t>(*points[i])];
        EXPECT_GT(taken, t - kGapPeriod) << "the value at " << at.toStdString() << " is older than a period";
        EXPECT_LE(taken, t + c.lateBy) << "the value at " << at.toStdString() << " was taken after it";
    }
}

INSTANTIATE_TEST_SUITE_P(Outages, ArchiveGapTest, ::testing::ValuesIn(kGapCases),
                         [](const ::testing::TestParamInfo<GapCase> &info) { return std::string(info.param.name); });

} // namespace
