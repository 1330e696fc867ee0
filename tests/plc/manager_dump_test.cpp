/*
 * Covers saving and loading station dumps. A dump is a [RootDump] header with Type, Caption,
 * NetConfig, DumpN and WordCount, followed by one key=value line per image word under [Dump], each
 * a four-digit hex pair. SaveDump writes a slot's image words to a file with a backup,
 * ReadDumpFile parses a file into header and words, and DumpRefusal turns the parse's findings
 * into refusal text, empty when the file loads. LoadDemoDumps loads every dump in the folder in
 * demonstration mode, while LoadDumpInteractive asks the operator before writing one file into the
 * image.
 */
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "plc/manager/MessagePane.h"
#include "plc/manager/ValueDump.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace scada;
using scada::test::readFile;
using scada::test::writeFile;

namespace {

class DumpTest : public scada::test::GlobalsFixture {
protected:
    QTemporaryDir dir;
    ScriptedPromptsScope prompts;

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // The dump folder follows the path globals, so save() builds paths inside the temporary
        // site.
        SetPathGlobals(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("System/Save"));
    }
    QString save(const QString &name) const { return DumpFolder() + QLatin1Char('/') + name; }
    // Builds a dump as the loader reads it. A default-constructed QByteArray for slot or count
    // leaves that header line out.
    static QByteArray dump(const QByteArray &type, const QByteArray &slot, const QByteArray &count,
                           const QByteArray &words)
    {
        QByteArray b = "[RootDump]\r\n  Type=" + type + "\r\n  Caption=K1\r\n  NetConfig=NET.CFG\r\n";
        if (!slot.isNull())
            b += "  DumpN=" + slot + "\r\n";
        if (!count.isNull())
            b += "  WordCount=" + count + "\r\n";
        return b + "[Dump]\r\n" + words;
    }
    static std::vector<uint16_t> image(int p, int n)
    {
        std::vector<uint16_t> w(static_cast<size_t>(n));
        // Reads n words of slot p straight from the image for comparison.
        ReadImageWords(p, 0, n, w.data());
        return w;
    }
};

TEST_F(DumpTest, SaveWritesHeaderAndOneLinePerWordAndRoundTrips)
{
    // Word w holds w*131 truncated to 16 bits. Word 0x1A3 is then set to 0x00FF so that one line
    // can be checked exactly.
    PLCNet[3].Count = 500;
    for (int w = 0; w < 500; ++w)
        SetImageWord(3, w, static_cast<uint16_t>(w * 131));
    SetImageWord(3, 0x1A3, 0x00FF);
    const QString path = save(QStringLiteral("Станция_3.txt"));
    QString error;
    ASSERT_TRUE(SaveDump(path, QStringLiteral("Станция"), QStringLiteral("NET.CFG"), 3, &error)) << error.toStdString();
    // The .txt name given to SaveDump is written with the extension .dmp.
    const QString written = save(QStringLiteral("Станция_3.dmp"));
    ASSERT_TRUE(QFileInfo::exists(written)) << "the extension is forced to .dmp";
    const QList<QByteArray> lines = readFile(written).split('\n');
    // Seven header lines, 500 word lines and the empty piece after the last line break, with every
    // line ending in CR LF.
    ASSERT_EQ(lines.size(), 7 + 500 + 1);
    EXPECT_EQ(lines[0], "[RootDump]\r");
    EXPECT_EQ(lines[1], "  Type=Dump\r");
    EXPECT_EQ(lines[2], toCp1251(QStringLiteral("  Caption=Станция\r")));
    EXPECT_EQ(lines[3], "  NetConfig=NET.CFG\r");
    EXPECT_EQ(lines[4], "  DumpN=3\r");
    EXPECT_EQ(lines[5], "  WordCount=500\r");
    EXPECT_EQ(lines[6], "[Dump]\r");
    EXPECT_EQ(lines[7 + 0x1A3], "01A3=00FF\r");
    // Index 506 is 7 + 499, the line of the last word, 0x1F3.
    EXPECT_TRUE(lines[506].startsWith("01F3=")) << "the last line is word 01F3";

    const std::vector<uint16_t> before = image(3, 500);
    // Reading the file back gives the same 500 words the image held.
    const DumpFile f = ReadDumpFile(written);
    EXPECT_TRUE(DumpRefusal(f).isEmpty());
    EXPECT_EQ(f.header.Caption, QStringLiteral("Станция"));
    EXPECT_EQ(f.words, before);
}

TEST_F(DumpTest, SaveKeepsTheFirstBackupAndFailureLeavesIt)
{
    PLCNet[0].Count = 2;
    const QString path = save(QStringLiteral("K1_0.dmp"));
    writeFile(path, "old");
    // The first save moves the existing dump to the .~mp backup.
    ASSERT_TRUE(SaveDump(path, QStringLiteral("K1"), QStringLiteral("N"), 0, nullptr));
    EXPECT_EQ(readFile(save(QStringLiteral("K1_0.~mp"))), "old");
    SetImageWord(0, 1, 7);
    // Once a backup exists, later saves leave it with the oldest content, while the dump itself
    // takes the new word 1 = 7.
    ASSERT_TRUE(SaveDump(path, QStringLiteral("K1"), QStringLiteral("N"), 0, nullptr));
    EXPECT_EQ(readFile(save(QStringLiteral("K1_0.~mp"))), "old") << "an existing backup is left as it is";
    EXPECT_TRUE(readFile(path).contains("0001=0007"));

    QString error;
    // A folder that does not exist fails with an error text, and slot 5 fails as well.
    EXPECT_FALSE(SaveDump(dir.filePath(QStringLiteral("no/such/folder/x.dmp")), QStringLiteral("K1"), QString(), 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(SaveDump(path, QStringLiteral("K1"), QString(), 5, &error)) << "slot outside 0..4 saves nothing";
}

// A dump saved through a link keeps the link: the file it leads to is backed up and replaced in its own folder.
TEST_F(DumpTest, ASaveThroughALinkKeepsTheLinkAndBacksUpTheFileItLeadsTo)
{
    PLCNet[0].Count = 2;
    SetImageWord(0, 1, 7);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeFile(elsewhere + QStringLiteral("/K1_0.dmp"), "old");
    const QString path = save(QStringLiteral("K1_0.dmp"));
    // The dump path is a symbolic link into another folder; after the save both the backup and the
    // new content sit beside the target.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/K1_0.dmp"), path));
    ASSERT_TRUE(SaveDump(path, QStringLiteral("K1"), QStringLiteral("N"), 0, nullptr));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(readFile(elsewhere + QStringLiteral("/K1_0.dmp")).contains("0001=0007"));
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/K1_0.~mp")), "old");
}

TEST_F(DumpTest, MalformedDumps)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString refusal; // empty: loads
        std::vector<uint16_t> words;
    };
    // Words not listed read as 0, as do values that are empty or not hexadecimal. Keys match
    // without regard to case, and the first of two equal keys counts. Refusals join with ", " in a
    // fixed order (not a dump, slot, size), so the empty file and the junk get all three. A
    // missing DumpN is refused like slot 5, a count of 2001 is too big, and a value above FFFF is
    // refused with its line.
    const Case cases[] = {
        {"missing words read as 0", dump("Dump", "4", "3", "0000=0001\r\n0002=beef\r\n"), {}, {1, 0, 0xBEEF}},
        {"not hexadecimal reads as 0", dump("Dump", "1", "2", "0000=xyz\r\n0001=\r\n"), {}, {0, 0}},
        {"keys without regard to case, first one counts", dump("Dump", "1", "2", "0000=1\r\n0000=2\r\n0001=A\r\n"), {}, {1, 10}},
        {"no DumpN", dump("Dump", QByteArray(), "2", ""), QStringLiteral(", номер дампа превышает разрешенный"), {}},
        {"slot 5", dump("Dump", "5", "2", ""), QStringLiteral(", номер дампа превышает разрешенный"), {}},
        {"not a dump", dump("Trend", "0", "2", ""), QStringLiteral("не является дампом"), {}},
        {"too big", dump("Dump", "0", "2001", ""), QStringLiteral(", данные превышают допустимый размер дампа"), {}},
        {"no word count", dump("Dump", "0", QByteArray(), ""), QStringLiteral(", размер дампа не указан"), {}},
        {"value above FFFF", dump("Dump", "0", "2", "0001=10000\r\n"), QStringLiteral(", значение вне слова: 0001=10000"), {}},
        {"empty file", QByteArray(), QStringLiteral("не является дампом, номер дампа превышает разрешенный, размер дампа не указан"), {}},
        {"binary junk", QByteArray("\x00\xff[\x01=\n\n", 8), QStringLiteral("не является дампом, номер дампа превышает разрешенный, размер дампа не указан"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = save(QStringLiteral("case.dmp"));
        writeFile(path, c.bytes);
        const DumpFile f = ReadDumpFile(path);
        EXPECT_EQ(DumpRefusal(f), c.refusal);
        // Words are compared only for files that load.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(f.words, c.words);
        }
    }
}

TEST_F(DumpTest, DemonstrationLoadFillsSlotsInNameOrder)
{
    MessagePane pane;
    DemoMode = false;
    writeFile(save(QStringLiteral("a.dmp")), dump("Dump", "2", "2", "0000=0011\r\n0001=0022\r\n"));
    // Outside demonstration mode nothing is loaded and the pane gets no line.
    EXPECT_EQ(LoadDemoDumps(pane), 0) << "nothing outside demonstration mode";
    EXPECT_EQ(pane.count(), 0);

    DemoMode = true;
    // b.DMP counts despite its upper-case extension, c.dmp has no slot and is refused, and
    // notes.txt is ignored, so three of the four dumps load.
    writeFile(save(QStringLiteral("b.DMP")), dump("Dump", "2", "1", "0000=0033\r\n"));
    writeFile(save(QStringLiteral("c.dmp")), dump("Dump", QByteArray(), "2", "0000=0044\r\n"));
    writeFile(save(QStringLiteral("d.dmp")), dump("Dump", "4", "2", "0001=0055\r\n"));
    writeFile(save(QStringLiteral("notes.txt")), "x");
    // Slot 0 is marked so that the refused file can be shown to change nothing.
    SetImageWord(0, 0, 0x9999);
    EXPECT_EQ(LoadDemoDumps(pane), 3);
    // Files load in name order, so b's single word overwrites word 0 of slot 2 while word 1 keeps
    // a's value.
    EXPECT_EQ(ImageWord(2, 0), 0x33) << "the later name wins";
    EXPECT_EQ(ImageWord(2, 1), 0x22);
    EXPECT_EQ(ImageWord(4, 1), 0x55) << "slot 4 is loaded";
    EXPECT_EQ(ImageWord(0, 0), 0x9999) << "a refused file changes nothing";
    const QStringList &l = pane.lines();
    // The folder line comes first, then one line per dump file. Loaded files show name, caption,
    // slot and word range; refused files show the refusal text.
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[0], QStringLiteral("Загрузка файлов дампов: ") + DumpFolder() + QLatin1Char('/'));
    EXPECT_EQ(l[1], QStringLiteral("a.dmp  K1 Dump:2 [0..1] : загружен"));
    EXPECT_EQ(l[3], QStringLiteral("c.dmp  K1: не загружен! , номер дампа превышает разрешенный"));

    QDir(DumpFolder()).removeRecursively();
    pane.clear();
    // With the folder gone nothing loads and the pane ends with a no-files line.
    EXPECT_EQ(LoadDemoDumps(pane), 0);
    EXPECT_EQ(pane.lines().last(), QStringLiteral("Нет файлов ") + DumpFolder() + QStringLiteral("/*.dmp"));
}

TEST_F(DumpTest, OperatorLoadAsksAndWritesTheFilesOwnSlot)
{
    const QString path = save(QStringLiteral("x.dmp"));
    writeFile(path, dump("Dump", "2", "2", "0000=0001\r\n0001=0002\r\n"));
    // The page shows K9 at slot 0, so both name and slot differ from the file's K1 and 2.
    const DumpPageState page{QStringLiteral("K9"), QStringLiteral("NET.CFG"), 0};
    // Name differs, slot differs, then the replace question: Yes to all.
    prompts->answer(Yes);
    prompts->answer(Yes);
    prompts->answer(Yes);
    EXPECT_TRUE(LoadDumpInteractive(path, page));
    EXPECT_EQ(prompts->texts(),
              (QStringList{QStringLiteral("  Имя дампа ( K1 ) не соответствует текущему ( K9 ). Продолжить? "),
                           QStringLiteral("  Номер дампа ( 2 ) не соответствует текущему ( 0 ). Продолжить? "),
                           QStringLiteral("  Заменить текущие данные дампа?  ")}));
    // The words go to the file's own slot 2, not to the page's slot 0.
    EXPECT_EQ(ImageWord(2, 1), 2);
    EXPECT_EQ(ImageWord(0, 1), 0) << "slot 2 only";

    // No to the last question: nothing changes.
    prompts->clear();
    SetImageWord(2, 1, 9);
    // Name and slot match, so only the replace question is asked, and No leaves word 1 at 9.
    prompts->answer(No);
    EXPECT_FALSE(LoadDumpInteractive(path, DumpPageState{QStringLiteral("K1"), QStringLiteral("NET.CFG"), 2}));
    EXPECT_EQ(ImageWord(2, 1), 9);

    // A file without a slot: the slot question, then the refusal.
    writeFile(path, dump("Dump", QByteArray(), "2", ""));
    prompts->clear();
    prompts->answer(Yes);
    EXPECT_FALSE(LoadDumpInteractive(path, DumpPageState{QStringLiteral("K1"), QStringLiteral("NET.CFG"), 2}));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("  Номер дампа ( -1 ) не допустим.  "));

    writeFile(path, "garbage");
    prompts->clear();
    // A file with no dump structure gets one prompt and no questions.
    EXPECT_FALSE(LoadDumpInteractive(path, page));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("  Структура файла не соответствует образу дампа.  ")});
}

TEST_F(DumpTest, DefaultSiteShipsAPlantState)
{
    // Every dump shipped with the default site must load and name NETCONFIG.CFG as its network
    // file.
    const QString shipped = scada::test::sourcePath(QStringLiteral("site/System/Save"));
    const QStringList files = QDir(shipped).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &f : files) {
        SCOPED_TRACE(f.toStdString());
        const DumpFile d = ReadDumpFile(QDir(shipped).filePath(f));
        EXPECT_TRUE(DumpRefusal(d).isEmpty()) << DumpRefusal(d).toStdString();
        EXPECT_EQ(d.header.NetConfig, QStringLiteral("NETCONFIG.CFG"));
    }
}

} // namespace
