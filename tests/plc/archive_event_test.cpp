// The event log: the day files, their layout and replacement, the timer and the stations without an archive.
#include "archive_support.h"

#include "platform/SaveReport.h"
#include "plc/archive/EventArchive.h"
#include "tags/ArcTools.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <stdexcept>

using namespace scada;

namespace {

using scada::EventArchive;
using scada::test::ArchiveFixture;
using scada::test::ExpectedFile;
using scada::test::readFile;
using scada::test::writeFile;

// Each test gets a new EventArchive over the fixture's stations, with the clock starting on
// 2024-03-07, so day files are named 240307 until the clock passes midnight.
class EventArchiveTest : public ArchiveFixture {
protected:
    EventArchive ev;

    // An event area as a PLC fills it: header with the record count and signature, then records.
    void fillArea(int p, uint16_t salt, uint16_t signature = ArcEventSignature)
    {
        // Every image word starts as 0xA000 + 3w + salt, so two calls with different salts leave
        // different contents in every word.
        std::vector<uint16_t> img(MaxDumpWord);
        for (int w = 0; w < MaxDumpWord; ++w)
            img[static_cast<size_t>(w)] = static_cast<uint16_t>(0xA000 + w * 3 + salt);
        // The header words are set relative to the station's StartAddr, so they land on area words
        // 0, 3 and 8 wherever the area begins.
        const int s = PLCNet[static_cast<size_t>(p)].StartAddr;
        img[static_cast<size_t>(s)] = 0x1234; // index of the last event
        img[static_cast<size_t>(s + 3)] = 2;
        img[static_cast<size_t>(s + 8)] = signature;
        // The whole image is written from word 0, including the words before the area, which must
        // not reach the day file.
        WriteImageWords(p, 0, MaxDumpWord, img.data());
    }

    // Builds the upper-case folder and extension that a new day file gets; an older lower-case
    // file keeps its own name, as the later test shows.
    QString dayFile(int p, const QString &day) const
    {
        return PLCNet[static_cast<size_t>(p)].ArcName + QStringLiteral("/EVENTLOG/") + day + QStringLiteral(".IOM");
    }

    // Builds the bytes the day file should hold: the image words from StartAddr up to min(Count,
    // MaxDumpWord), exclusive, after ExpectedFile's 48-byte lead, high byte first.
    QByteArray expectedBytes(int p) const
    {
        ExpectedFile e;
        const TRecordNet &st = PLCNet[static_cast<size_t>(p)];
        // With start 1990 and count 2500, the loop stops at the image end of 2000 and takes 10
        // words, 20 bytes. With a count at or below the start, it takes none.
        for (int w = st.StartAddr; w < std::min(st.Count, MaxDumpWord); ++w)
            e.word(ImageWord(p, w));
        return e.bytes();
    }
};

TEST_F(EventArchiveTest, DayFileHoldsTheAreaToTheEndOfTheWordCount)
{
    addStation(0, QStringLiteral("N1"), 1500, 2000);
    fillArea(0, 1);
    QSignalSpy written(&ev, &EventArchive::written);
    // writeNow returns the number of day files written, here the single station's.
    EXPECT_EQ(ev.writeNow(), 1);
    const QString path = dayFile(0, QStringLiteral("240307"));
    const QByteArray bytes = readFile(path);
    // Start 1500 and count 2000 give 500 words, 1000 bytes after the 48-byte lead.
    ASSERT_EQ(bytes.size(), 48 + 1000);
    EXPECT_EQ(bytes.mid(48, 2).toHex(), QByteArray("1234")); // area word 0, high byte first
    // Area word 8, where fillArea put the signature, lies 16 bytes past the lead.
    EXPECT_EQ(bytes.mid(48 + 16, 2).toHex(), QByteArray("aaaa"));
    EXPECT_TRUE(bytes == expectedBytes(0));
    EXPECT_EQ(ev.lastFile(), path);
    EXPECT_EQ(written.size(), 1);
    // Only the final name is left, so the temporary file the write goes through was renamed away.
    EXPECT_EQ(files(), QStringList{QStringLiteral("ARC/0_N1/EVENTLOG/240307.IOM")}) << "no temporary file left";
}

TEST_F(EventArchiveTest, ASecondCopyOfTheDayReplacesTheFirstAndANewDayGetsItsOwnFile)
{
    addStation(0, QStringLiteral("N1"), 1000, 1200);
    fillArea(0, 1);
    ev.writeNow();
    fillArea(0, 2);
    // One hour stays within the same day, so the timer's copy must overwrite 240307.IOM with the
    // salt-2 area rather than add a file.
    clock.advanceMs(3600 * 1000);
    ev.tickEvents(); // the timer's copy after the button's
    EXPECT_TRUE(readFile(dayFile(0, QStringLiteral("240307"))) == expectedBytes(0));
    // Twenty-four hours moves the clock to the next day, so the button's copy gets a second file.
    clock.advanceMs(24 * 3600 * 1000);
    ev.writeNow();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("ARC/0_N1/EVENTLOG/240307.IOM"),
                                    QStringLiteral("ARC/0_N1/EVENTLOG/240308.IOM")}));
}

TEST_F(EventArchiveTest, EdgesOfTheWordRange)
{
    struct Case {
        int start, count, bytes;
    } cases[] = {
        {1000, 1000, 48},        // count equal to the start: zeros only
        {1000, 900, 48},         // count below the start
        {0, 2000, 48 + 4000},    // the whole image
        {1990, 2500, 48 + 20},   // a count past the image stops at its end
    };
    // Each case gets its own station number, and the day files are checked back by that index.
    int p = 0;
    for (const Case &c : cases) {
        addStation(p, QStringLiteral("S%1").arg(p), c.start, c.count);
        fillArea(p, static_cast<uint16_t>(p));
        ++p;
    }
    // Every station gets a file, even those whose range holds no words.
    EXPECT_EQ(ev.writeNow(), p);
    for (int i = 0; i < p; ++i) {
        const QByteArray bytes = readFile(dayFile(i, QStringLiteral("240307")));
        EXPECT_EQ(bytes.size(), cases[i].bytes) << i;
        EXPECT_TRUE(bytes == expectedBytes(i)) << i;
    }
    // Station 0's range is empty, so its file is the lead alone.
    EXPECT_EQ(readFile(dayFile(0, QStringLiteral("240307"))), QByteArray(48, '\0'));
}

TEST_F(EventArchiveTest, AnAreaWithoutItsSignatureIsStoredAllTheSame)
{
    addStation(0, QStringLiteral("N1"), 100, 300);
    // A zero signature still gives a full copy, so the signature never decides whether an area is
    // written.
    fillArea(0, 0, 0x0000);
    ev.writeNow();
    EXPECT_TRUE(readFile(dayFile(0, QStringLiteral("240307"))) == expectedBytes(0));
}

TEST_F(EventArchiveTest, StationsWithoutAnArchiveAreSkippedTheOthersWritten)
{
    // The trailing false in addStation leaves the station's folder unmade, so station 1 gets a
    // message naming 1_Gone while the nameless station 0 passes without one.
    addStation(0, QString(), 100, 300);                               // no name: no archive, no message
    addStation(1, QStringLiteral("Gone"), 100, 300, false);           // folder vanished
    addStation(2, QStringLiteral("N3"), 100, 300);
    QSignalSpy messages(&ev, &EventArchive::message);
    EXPECT_EQ(ev.writeNow(), 1);
    EXPECT_EQ(files(), QStringList{QStringLiteral("ARC/2_N3/EVENTLOG/240307.IOM")});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][0].toString().contains(QStringLiteral("1_Gone")));
}

TEST_F(EventArchiveTest, AnOldInstallationsFileIsReplacedUnderItsOwnName)
{
    addStation(0, QStringLiteral("N1"), 100, 300);
    // The file sits under mixed-case EventLog with a lower-case extension; the copy must overwrite
    // it there rather than make a second, upper-case file.
    writeFile(PLCNet[0].ArcName + QStringLiteral("/EventLog/240307.iom"), "old copy");
    fillArea(0, 5);
    ev.writeNow();
    EXPECT_EQ(files(), QStringList{QStringLiteral("ARC/0_N1/EventLog/240307.iom")});
    EXPECT_TRUE(readFile(PLCNet[0].ArcName + QStringLiteral("/EventLog/240307.iom")) == expectedBytes(0));
}

TEST_F(EventArchiveTest, AFailedCopyKeepsTheOldFileAndTheTimer)
{
    addStation(0, QStringLiteral("N1"), 100, 300);
    addStation(1, QStringLiteral("N2"), 100, 300);
    writeFile(dayFile(0, QStringLiteral("240307")), "earlier copy");
    ev.setTimerOn(true);
    // The hook sees the temporary file's path before its rename. Throwing for station 0 alone
    // shows that one station's failure does not stop station 1's write.
    ev.setBeforeRename([](const QString &tmp) -> bool {
        if (tmp.contains(QStringLiteral("0_N1")))
            throw std::runtime_error("disk gone");
        return true;
    });
    QSignalSpy messages(&ev, &EventArchive::message);
    // The exception must end inside tickEvents and not reach the timer's caller.
    EXPECT_NO_THROW(ev.tickEvents());
    EXPECT_TRUE(ev.timerOn());
    EXPECT_EQ(readFile(dayFile(0, QStringLiteral("240307"))), QByteArray("earlier copy"));
    EXPECT_TRUE(QFileInfo::exists(dayFile(1, QStringLiteral("240307"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][0].toString().contains(QStringLiteral("disk gone")));
}

// After a restart the image holds nothing of the station until it answers (or with it off): a copy of that area never
// replaces a day's file that holds events, at the button's copy or the timer's. It is refused and said, naming the
// file; the PLC manager is told of no file written, and no write failure is shown. An area the station gave, or a day
// file without events, is stored as always.
TEST_F(EventArchiveTest, AnAreaNotReadFromTheStationNeverReplacesADayFileThatHoldsEvents)
{
    enum class Stored { Events, NoRecords, NoSignature, None };
    struct Case {
        const char *name;
        bool areaRead; // the station gave its area since the start
        Stored stored;
        bool byTimer;
        bool replaced;
    } cases[] = {
        {"AreaReadReplacesTheEvents", true, Stored::Events, false, true}, // control
        {"NothingReadKeepsTheEvents", false, Stored::Events, false, false},
        {"NothingReadKeepsTheEventsAtTheTimersCopy", false, Stored::Events, true, false},
        {"NothingReadReplacesAFileWithoutRecords", false, Stored::NoRecords, false, true},
        {"NothingReadReplacesAFileWithoutSignature", false, Stored::NoSignature, false, true},
        {"NothingReadWritesTheDaysFirstCopy", false, Stored::None, false, true},
    };
    // Any non-zero count marks the stored file as holding events.
    constexpr int kStoredEvents = 23;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With the station table reset, the image holds no word from the station until fillArea
        // runs.
        ResetStationTable(); // a restart: no word of any station given yet
        addStation(0, QStringLiteral("N1"), 1000, 2000);
        const QString path = dayFile(0, QStringLiteral("240307"));
        QFile::remove(path);
        if (c.stored != Stored::None) {
            ExpectedFile stored;
            // The stored file has the 1000 words of the area from 1000 to 2000, with the count and
            // signature words set per case.
            for (int w = 0; w < 1000; ++w) {
                uint16_t v = static_cast<uint16_t>(0x2400 + w);
                if (w == ArcEventCountWord)
                    v = c.stored == Stored::NoRecords ? 0 : kStoredEvents;
                if (w == ArcEventSignatureWord)
                    v = c.stored == Stored::NoSignature ? 0 : ArcEventSignature;
                stored.word(v);
            }
            writeFile(path, stored.bytes());
        }
        // When nothing was stored, `before` is empty.
        const QByteArray before = readFile(path);
        if (c.areaRead)
            fillArea(0, 9);
        // A new archive per case has no lastFile and no memory of earlier writes, as after a
        // restart.
        EventArchive restarted;
        QSignalSpy days(&restarted, &EventArchive::dayWritten);
        QSignalSpy messages(&restarted, &EventArchive::message);
        if (c.byTimer)
            restarted.tickEvents();
        else
            EXPECT_EQ(restarted.writeNow(), c.replaced ? 1 : 0);
        EXPECT_FALSE(SaveAreas::instance().failing(SaveArea::Archive)) << "a refusal is no write failure";
        if (c.replaced) {
            EXPECT_TRUE(readFile(path) == expectedBytes(0));
            EXPECT_EQ(days.size(), 1);
            EXPECT_EQ(restarted.lastFile(), path);
            EXPECT_EQ(messages.size(), 0);
            continue;
        }
        EXPECT_TRUE(readFile(path) == before) << "the day's events stay as stored";
        EXPECT_EQ(days.size(), 0) << "no file shown as written";
        EXPECT_TRUE(restarted.lastFile().isEmpty());
        ASSERT_EQ(messages.size(), 1);
        const QString said = messages[0][0].toString();
        EXPECT_TRUE(said.contains(path) && said.contains(QStringLiteral("не заменён"))) << said.toStdString();
        // A refused copy must also remove its temporary file, whose name contains ".~".
        EXPECT_EQ(files().filter(QStringLiteral(".~")), QStringList()) << "no temporary file left";
    }
}

TEST_F(EventArchiveTest, IntervalIsLimitedAndInHours)
{
    struct Case {
        int in, hours;
    } cases[] = {{24, 24}, {0, 1}, {1, 1}, {100, 100}, {500, 100}};
    for (const Case &c : cases) {
        // The third field is the interval in hours and the fourth switches the event timer on; the
        // first two belong to the data archive.
        ev.applySettings({10, false, c.in, true});
        EXPECT_EQ(ev.intervalHours(), c.hours);
        // The timer's interval in ms follows the clamped hours, so 500 gives 100 h, 360,000,000
        // ms.
        EXPECT_EQ(ev.timer().interval(), c.hours * 3'600'000);
        EXPECT_TRUE(ev.timerOn());
    }
    // Default settings give 24 h, 86,400,000 ms, with the timer off.
    ev.applySettings({});
    EXPECT_EQ(ev.timer().interval(), 86'400'000);
    EXPECT_FALSE(ev.timerOn());
    EXPECT_EQ(ev.timer().objectName(), QStringLiteral("TimerARC_Ev"));
}

TEST_F(EventArchiveTest, IndexOfTheLastEventOfTheChosenStation)
{
    addStation(0, QStringLiteral("N1"), 100, 300);
    addStation(1, QStringLiteral("N2"), 500, 700);
    // Word 500 is station 1's StartAddr, so the value read is area word 0, the slot fillArea fills
    // with the index of the last event.
    SetImageWord(1, 500, 77);
    ev.setChosenStation(1);
    EXPECT_EQ(ev.lastEventIndex(), 77);
}

} // namespace
