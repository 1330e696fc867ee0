// The interpreter's archive commands over fixture archives written by the archive writers with a fake clock:
// replies byte for byte, the word round trip across midnight, exactly N points, damaged files, and request
// tokens that must never reach a file outside the station folder.
#include "archive_support.h"

#include "platform/Codec1251.h"
#include "plc/archive/DataArchive.h"
#include "plc/archive/EventArchive.h"
#include "plc/server/ArcExtentDisplay.h"
#include "plc/server/ArcQueries.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"

#include <QFile>

// Replies compare as text, so that a failure prints them readably.
#define EXPECT_REPLY(a, b) EXPECT_EQ(QByteArray(a).toStdString(), QByteArray(b).toStdString())

namespace {

using namespace scada;
using scada::test::pattern;
using scada::test::readFile;
using scada::test::writeFile;

QByteArray hex4(uint16_t v) { return QByteArray::number(v, 16).toUpper().rightJustified(4, '0'); }

class ArcQueryTest : public test::ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        clients.append(QStringLiteral("U1"), true);
        translator.setHooks({{}, [this](const QString &m) { messages.append(m); }});
        translator.setDatInterval(10);
    }

    QByteArray ask(const QByteArray &request)
    {
        TranslatorCaller caller;
        caller.kind = TranslatorCaller::Kind::Socket;
        return translator.translate("U1 " + request, caller);
    }

    // Snapshots of station 0, one every `seconds` from the clock's time; image word w holds pattern(k, w).
    void archive(int ticks, int seconds = 10)
    {
        for (int i = 0; i < ticks; ++i) {
            std::vector<uint16_t> img(MaxDumpWord);
            for (int w = 0; w < MaxDumpWord; ++w)
                img[static_cast<size_t>(w)] = pattern(snapshots, w);
            WriteImageWords(0, 0, MaxDumpWord, img.data());
            PLCNet[0].DataReady = true;
            data.tickArchive();
            ++snapshots;
            clock.advanceMs(seconds * 1000);
        }
    }

    // Two blocks of 32 snapshots from 2024-03-07 23:50:00; the second spans midnight and lies in 240308.
    void twoBlocksAcrossMidnight()
    {
        clock.setNow(QDateTime(QDate(2024, 3, 7), QTime(23, 50, 0)));
        addStation(0, QStringLiteral("N1"), 1000);
        data.resetBlocks();
        archive(64);
        ASSERT_EQ(files(), (QStringList{"ARC/0_N1/240307/235510.IOM", "ARC/0_N1/240308/000030.IOM"}));
    }

    QString station() const { return PLCNet[0].ArcName; }

    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    DataArchive data;
    QStringList messages;
    int snapshots = 0;
};

TEST_F(ArcQueryTest, ChannelReadsBackEveryWrittenSnapshotAcrossMidnight)
{
    twoBlocksAcrossMidnight();
    QByteArray expected = "ARCH_0 5 10 64 240307 235000 ";
    QByteArray expectedDw = "ARCHDW_0 1008 10 64 240307 235000 ";
    for (int k = 0; k < 64; ++k) {
        expected += hex4(pattern(k, 5));
        expectedDw += hex4(pattern(k, 1008)) + hex4(pattern(k, 1009));
    }
    EXPECT_REPLY(ask("ArcCh 0 5 10 240307 235000 240308 000040 "), expected + "|");
    EXPECT_REPLY(ask("ArcChDW 0 1008 10 240307 235000 240308 000040 "), expectedDw + "|");
    // Every second point at a 20 s step; the walk runs forward even when the end comes first.
    QByteArray every2 = "ARCH_0 7 20 32 240307 235000 ";
    for (int k = 0; k < 64; k += 2)
        every2 += hex4(pattern(k, 7));
    EXPECT_REPLY(ask("ArcCh 0 7 20 240307 235000 240308 000040"), every2 + "|");
    EXPECT_REPLY(ask("ArcCh 0 7 20 240308 000040 240307 235000"),
              "ARCH_0 7 20 32 240308 000040 " + QByteArray(32 * 4, '-') + "|");
    // Points between snapshots take the last one before them, also where the next block lies in the next day's
    // folder.
    EXPECT_REPLY(ask("ArcCh 0 5 10 240307 235515 240307 235535"),
                 "ARCH_0 5 10 2 240307 235515 " + hex4(pattern(31, 5)) + hex4(pattern(32, 5)) + "|");
    QByteArray halves = "ARCH_0 5 5 6 240307 235500 ";
    for (int k : {30, 30, 31, 31, 32, 32})
        halves += hex4(pattern(k, 5));
    EXPECT_REPLY(ask("ArcCh 0 5 5 240307 235500 240307 235530"), halves + "|");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ArcQueryTest, ChannelHoldsExactlyNPointsWithNoDataOutsideTheArchive)
{
    twoBlocksAcrossMidnight();
    // 23:49:00 .. 23:49:50 lie before the first snapshot.
    QByteArray reply = ask("ArcCh 0 5 10 240307 234900 240307 235010");
    EXPECT_REPLY(reply, "ARCH_0 5 10 7 240307 234900 " + QByteArray(6 * 4, '-') + hex4(pattern(0, 5)) + "|");
    // Past the last snapshot (00:00:30): no data up to the end.
    reply = ask("ArcCh 0 5 10 240308 000020 240308 000100");
    EXPECT_REPLY(reply, "ARCH_0 5 10 4 240308 000020 " + hex4(pattern(62, 5)) + hex4(pattern(63, 5)) + "--------|");
    // A day without a folder: every point is "no data" and the message names the folder.
    messages.clear();
    EXPECT_REPLY(ask("ArcCh 0 5 10 240101 000000 240101 000100"), "ARCH_0 5 10 6 240101 000000 ------------------------|");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ArcCh_Error: "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("папки суток нет: ") + station() + QStringLiteral("/240101")));
    messages.clear();
    EXPECT_REPLY(ask("ArcChDW 0 5 10 240101 000000 240101 000020"), "ARCHDW_0 5 10 2 240101 000000 ----------------|");
    EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("ArcChDW_Error: ")));
    // A word above the archived ones (StartAddr + 9 = 1009) has no data.
    EXPECT_REPLY(ask("ArcCh 0 1010 10 240307 235000 240307 235020"), "ARCH_0 1010 10 2 240307 235000 --------|");
    EXPECT_REPLY(ask("ArcChDW 0 1009 10 240307 235000 240307 235010"), "ARCHDW_0 1009 10 1 240307 235000 --------|");
}

// A snapshot stands for the period after it, never for the time before it. From 23:50:00 a full block of 32
// snapshots (to 23:55:10) and, at a stop, a partly filled one of 5 (23:55:20 .. 23:56:00); after a gap the program
// takes 4 more from 23:57:50 (to 23:58:20) and stops again.
TEST_F(ArcQueryTest, ChannelGivesNoValueBeforeABlocksFirstSnapshot)
{
    clock.setNow(QDateTime(QDate(2024, 3, 7), QTime(23, 50, 0)));
    addStation(0, QStringLiteral("N1"), 1000);
    data.resetBlocks();
    archive(37);
    data.writePartialBlocks();
    data.resetBlocks();
    clock.setNow(QDateTime(QDate(2024, 3, 7), QTime(23, 57, 50)));
    archive(4);
    data.writePartialBlocks();
    ASSERT_EQ(files(), (QStringList{"ARC/0_N1/240307/235510.IOM", "ARC/0_N1/240307/235600.IOM",
                                    "ARC/0_N1/240307/235820.IOM"}));
    const struct {
        const char *name;
        const char *time;
        int snapshot; // -1: no value
    } cases[] = {
        {"long before the archive", "234800", -1},
        {"one period before the first snapshot", "234950", -1},
        {"a second before it", "234959", -1},
        {"at the first snapshot", "235000", 0},
        {"within its period", "235009", 0},
        {"at a later snapshot", "235100", 6},
        {"past a full block's last snapshot: it stands until the next block's first", "235515", 31},
        {"at the next block's first snapshot", "235520", 32},
        {"at the last snapshot before the stop", "235600", 36},
        {"within its period", "235609", 36},
        {"one period after it: the gap", "235610", -1},
        {"in the gap", "235700", -1},
        {"one period before the first snapshot after the gap", "235740", -1},
        {"a second before it", "235749", -1},
        {"at the first snapshot after the gap", "235750", 37},
        {"within the period of the archive's last snapshot", "235825", 40},
        {"past it", "235830", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray time = c.time;
        const QByteArray end = QTime::fromString(QString::fromLatin1(time), QStringLiteral("HHmmss"))
                                   .addSecs(10)
                                   .toString(QStringLiteral("HHmmss"))
                                   .toLatin1();
        const QByteArray one = c.snapshot < 0 ? "----" : hex4(pattern(c.snapshot, 5));
        const QByteArray two =
            c.snapshot < 0 ? "--------" : hex4(pattern(c.snapshot, 1008)) + hex4(pattern(c.snapshot, 1009));
        EXPECT_REPLY(ask("ArcCh 0 5 10 240307 " + time + " 240307 " + end),
                     "ARCH_0 5 10 1 240307 " + time + " " + one + "|");
        EXPECT_REPLY(ask("ArcChDW 0 1008 10 240307 " + time + " 240307 " + end),
                     "ARCHDW_0 1008 10 1 240307 " + time + " " + two + "|");
    }
}

TEST_F(ArcQueryTest, ChannelParameterErrors)
{
    addStation(0, QStringLiteral("N1"), 1000, 100);
    struct Case {
        const char *request;
        const char *reply;
    };
    const Case cases[] = {
        {"ArcCh 1 5 10 240101 000000 240101 000100", "ERR_P1|"}, // only one station is loaded
        {"ArcCh X 5 10 240101 000000 240101 000100", "ERR_P1|"},
        {"ArcCh 0 2000 10 240101 000000 240101 000100", "ERR_P2|"},
        {"ArcCh 0 -1 10 240101 000000 240101 000100", "ERR_P2|"},
        {"ArcCh 0 5 0 240101 000000 240101 000100", "ERR_P3|"},
        {"ArcCh 0 5 10 240101 000000 240101 000000", "ERR_P4..P7|"},
        {"ArcCh 0 5 10 240101 000000 24010A 000100", "ERR_P4..P7|"},
        {"ArcCh 0 5 10 240231 000000 240301 000000", "ERR_P4..P7|"}, // no such day
        {"ArcCh 0 5 10 2401011 000000 240101 000100", "ERR_P4..P7|"},
        {"ArcCh 0 5 10 240101 000000 240101 000005", "ARCH_ErrParams|"}, // shorter than one step
        {"ArcCh 0 101 10 240101 000000 240101 000100", "ARCH_ErrParams|"}, // above the station's word count
        {"ArcChDW 0 101 10 240101 000000 240101 000100", "ARCHDW_ErrParams|"},
    };
    for (const Case &c : cases)
        EXPECT_REPLY(ask(c.request), QByteArray(c.reply)) << c.request;
}

TEST_F(ArcQueryTest, PointCountIsCapped)
{
    addStation(0, QStringLiteral("N1"), 1000);
    const QByteArray reply = ask("ArcCh 0 5 1 240101 000000 250101 000000");
    const QByteArray head = "ARCH_0 5 1 65535 240101 000000 ";
    ASSERT_TRUE(reply.startsWith(head));
    EXPECT_EQ(reply.size(), head.size() + 4 * kMaxArcPoints + 1);
    EXPECT_TRUE(reply.endsWith("----|"));
}

TEST_F(ArcQueryTest, DamagedBlocksGiveNoDataAndTheReplyIsFinished)
{
    twoBlocksAcrossMidnight();
    const QString first = station() + QStringLiteral("/240307/235510.IOM");
    const QString second = station() + QStringLiteral("/240308/000030.IOM");
    const QByteArray original = readFile(first);

    // Truncated inside snapshot 10 before word 5: snapshots 0..9 still read.
    writeFile(first, original.left(48 + 2 * (10 + 10 * 1010 + 3)));
    QByteArray expected = "ARCH_0 5 10 12 240307 235000 ";
    for (int k = 0; k < 10; ++k)
        expected += hex4(pattern(k, 5));
    EXPECT_REPLY(ask("ArcCh 0 5 10 240307 235000 240307 235200"), expected + "--------|");

    // A header that fails its checks (period 0), a file too short to hold words, and noise.
    QByteArray badHeader = original;
    badHeader[48 + 2 * 4] = 0;
    badHeader[48 + 2 * 4 + 1] = 0;
    const QByteArray damaged[] = {badHeader, QByteArray(50, '\0'), QByteArray(3000, '\x5A')};
    for (const QByteArray &bytes : damaged) {
        messages.clear();
        writeFile(first, bytes);
        const QByteArray reply = ask("ArcCh 0 5 10 240307 235000 240308 000040");
        QByteArray tail;
        for (int k = 32; k < 64; ++k)
            tail += hex4(pattern(k, 5));
        EXPECT_REPLY(reply, "ARCH_0 5 10 64 240307 235000 " + QByteArray(32 * 4, '-') + tail + "|");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("235510.IOM"))) << messages[0].toStdString();
    }
    // An unreadable newest block: the points it covers are no data, the reply still ends in "|".
    QFile::remove(second);
    QDir().mkpath(second); // a folder where the block should be: not a block file
    const QByteArray reply = ask("ArcCh 0 5 10 240307 235500 240308 000040");
    EXPECT_TRUE(reply.endsWith(QByteArray(32 * 4, '-') + "|")) << reply.constData();
}

TEST_F(ArcQueryTest, ListsAndExtent)
{
    addStation(1, QStringLiteral("N2"), 1000); // no archive written
    twoBlocksAcrossMidnight();
    QDir().mkpath(station() + QStringLiteral("/240309")); // an empty day folder
    QDir().mkpath(station() + QStringLiteral("/EVENTLOG"));
    QDir().mkpath(station() + QStringLiteral("/2403"));
    writeFile(station() + QStringLiteral("/240307/notes.txt"), "x");
    writeFile(station() + QStringLiteral("/240307/.235520.IOM.tmp"), "x");
    writeFile(station() + QStringLiteral("/240307/235510_1.IOM"), "x"); // a block kept aside is not counted

    struct Case {
        const char *request;
        const char *reply;
    };
    const Case cases[] = {
        {"ArcF_PLC", "ARFP_0_N1*1_N2|"},
        {"ArcF_D 0", "ARFD_0003 240307*240308*240309|"},
        {"ArcF_D 1", "ARFD_0000 |"},
        {"ArcF_D 2", "ERR_P1|"},
        {"ArcFldCount 0", "FLDC_0003|"},
        {"ArcFldCount 1", "FLDC_0000|"},
        {"ArcFileCount 0 240307", "FILC_0001|"},
        {"ArcFileCount 0 240309", "FILC_0000|"},
        {"ArcFileCount 0 240310", "ERR_P2_NoFolder|"},
        {"ArcFileList 0 240308", "ARFL_000030|"},
        {"ArcFileList 0 240309", "ARFL_|"},
        {"ArcFileList 1 240308", "ERR_P2_NoFolder|"},
        // the empty newest day does not hide the end of the archive
        {"ArcLeng 0", "ARLG_0 10 240307 235000 240308 000030|"},
        {"ArcLeng 1", "ARLG_1 10 000000 000000 000000 000000|"},
        {"ArcLeng 5", "ERR_P1|"},
        {"ArcF_E 0", "ARFE_|"},
    };
    for (const Case &c : cases)
        EXPECT_REPLY(ask(c.request), QByteArray(c.reply)) << c.request;

    translator.setDatInterval(25);
    EXPECT_REPLY(translator.translate("SYS457306.ArcLeng  0"), "ARLG_0 25 240307 235000 240308 000030|");

    PLCNetCount = 0;
    EXPECT_REPLY(ask("ArcF_PLC"), "ARFP_|");
}

TEST_F(ArcQueryTest, StationWithoutArchiveFolderAnswersAsEmpty)
{
    addStation(0, QString(), 1000); // no name, no ArcName
    EXPECT_REPLY(ask("ArcF_PLC"), "ARFP_0_|");
    EXPECT_REPLY(ask("ArcF_D 0"), "ARFD_0000 |");
    EXPECT_REPLY(ask("ArcLeng 0"), "ARLG_0 10 000000 000000 000000 000000|");
    EXPECT_REPLY(ask("ArcFileCount 0 240307"), "ERR_P2_NoFolder|");
    EXPECT_REPLY(ask("ArcF_E 0"), "ARFE_|");
    EXPECT_REPLY(ask("ArcEv 0 240307"), "ARCE_0 0 240307 |");
    EXPECT_REPLY(ask("ArcCh 0 5 10 240101 000000 240101 000020"), "ARCH_0 5 10 2 240101 000000 --------|");
}

TEST_F(ArcQueryTest, EventDaysReadBack)
{
    addStation(0, QStringLiteral("N1"), 1000, 1020);
    std::vector<uint16_t> area(20);
    for (int i = 0; i < 20; ++i)
        area[static_cast<size_t>(i)] = static_cast<uint16_t>(0xA000 + i * 0x0101);
    WriteImageWords(0, 1000, 20, area.data());
    EventArchive ev;
    ev.writeNow();
    clock.setNow(clock.now().addDays(1));
    ev.writeNow();

    EXPECT_REPLY(ask("ArcF_E 0"), "ARFE_240307*240308|");
    QByteArray words;
    for (uint16_t w : area)
        words += hex4(w);
    EXPECT_REPLY(ask("ArcEv 0 240308"), "ARCE_0 20 240308 " + words + "|");
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_REPLY(ask("ArcEv 0 240101"), "ARCE_0 0 240101 |");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ArcCh_Error:  Файл : "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" не существует")));

    messages.clear();
    writeFile(station() + QStringLiteral("/EVENTLOG/240309.IOM"), QByteArray(52, '\0'));
    EXPECT_REPLY(ask("ArcEv 0 240309"), "ARCE_0 0 240309 |");
    EXPECT_EQ(messages.value(0), QStringLiteral("ArcCh_Error: Ошибка размера файла! считано: 52b"));

    EXPECT_REPLY(ask("ArcEv 0 X"), "ERR_P2|");
    EXPECT_REPLY(ask("ArcEv 1 240308"), "ERR_P1|");
}

TEST_F(ArcQueryTest, RequestTokensNeverLeaveTheStationFolder)
{
    twoBlocksAcrossMidnight();
    // Bait outside the station folder: another station's days, a folder named like a day, an event log.
    const QString outside = root.path() + QStringLiteral("/ARC");
    QDir().mkpath(outside + QStringLiteral("/240307"));
    writeFile(outside + QStringLiteral("/240307/120000.IOM"), readFile(station() + "/240307/235510.IOM"));
    writeFile(outside + QStringLiteral("/EVENTLOG/240307.IOM"), QByteArray(48 + 20, '\x11'));
    writeFile(station() + QStringLiteral("/EVENTLOG/240307.IOM"), QByteArray(48 + 20, '\x22'));
    // A link inside the station folder that leads out of it.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/240307"), station() + QStringLiteral("/240306")));

    const char *names[] = {"..", "../240307", "..\\240307", "EVENTLOG", "2403071", "/etc", "240306", "*", "24030"};
    for (const char *n : names) {
        const QByteArray name(n);
        EXPECT_REPLY(ask("ArcFileCount 0 " + name), "ERR_P2_NoFolder|") << n;
        EXPECT_REPLY(ask("ArcFileList 0 " + name), "ERR_P2_NoFolder|") << n;
        const QByteArray ev = ask("ArcEv 0 " + name);
        EXPECT_TRUE(ev == "ERR_P2|" || ev.startsWith("ARCE_0 0 ")) << n << " -> " << ev.constData();
    }
    EXPECT_REPLY(ask("ArcF_D 0"), "ARFD_0002 240307*240308|"); // the link is not listed
    EXPECT_REPLY(ask("ArcEv 0 240307"), "ARCE_0 10 240307 2222222222222222222222222222222222222222|");
    EXPECT_REPLY(ask("ArcCh 0 5 10 240306 120000 240306 120010"), "ARCH_0 5 10 1 240306 120000 ----|");
}

// Ticks the display until its timer stops; the number of ticks it took.
int runDisplay(ArcExtentDisplay &d)
{
    int ticks = 0;
    while (d.timerOn() && ticks < 100) {
        d.tickInfoArc();
        ++ticks;
    }
    return ticks;
}

TEST_F(ArcQueryTest, ExtentDisplayShowsFirstAndLastSnapshot)
{
    test::RussianLocale locale;
    twoBlocksAcrossMidnight();
    addStation(1, QStringLiteral("N2"), 1000);
    clients.setEntries({{QStringLiteral("MONITOR1"), true}});
    log.setEnabled(true);
    ArcExtentDisplay d(translator);
    d.askExtent(0, QStringLiteral("0_N1"));
    EXPECT_FALSE(d.view().But_Info_ARC);
    EXPECT_EQ(d.view().Label_Info_ARC, QStringLiteral("Состояние архива данных для 0_N1"));
    EXPECT_EQ(runDisplay(d), 11);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("MONITOR1.ArcLeng  0")));
    EXPECT_EQ(d.view().Label_StartArc, QStringLiteral("2024г. Март 07 - 23:50:00"));
    EXPECT_EQ(d.view().Label_EndArc, QStringLiteral("2024г. Март 08 - 00:00:30"));
    EXPECT_EQ(d.view().Edit_Info_ARC, "240308, 000030");
    EXPECT_EQ(d.view().plotPoints.size(), 2);
    EXPECT_TRUE(d.view().But_Info_ARC);
    EXPECT_FALSE(d.view().Progress_Info_ARC_visible);

    d.askExtent(1, QStringLiteral("1_N2"));
    runDisplay(d);
    EXPECT_EQ(d.view().Label_StartArc, QStringLiteral("Архив не найден"));
    EXPECT_EQ(d.view().Label_EndArc, QStringLiteral("nil"));
}

TEST_F(ArcQueryTest, ExtentDisplayGivesUpWhenItsClientIsNotAdmitted)
{
    test::RussianLocale locale;
    twoBlocksAcrossMidnight();
    const QString before = QStringLiteral("2024г. Март 07 - 23:50:00");
    for (const QList<ClientEntry> &list : {QList<ClientEntry>{{QStringLiteral("MONITOR1"), false}}, QList<ClientEntry>{}}) {
        // An extent shown before stays shown.
        clients.setEntries({{QStringLiteral("MONITOR1"), true}});
        ArcExtentDisplay d(translator);
        d.askExtent(0, QStringLiteral("0_N1"));
        runDisplay(d);
        ASSERT_EQ(d.view().Label_StartArc, before);
        clients.setEntries(list);
        d.askExtent(0, QStringLiteral("0_N1"));
        EXPECT_EQ(runDisplay(d), 13); // two ticks to ask, then more than ten waits
        EXPECT_EQ(d.view().Edit_Info_ARC, "NOCOMAND");
        EXPECT_EQ(d.view().Label_StartArc, before);
        EXPECT_TRUE(d.view().But_Info_ARC);
        EXPECT_FALSE(d.view().Progress_Info_ARC_visible);
    }
}

} // namespace

#undef EXPECT_REPLY
