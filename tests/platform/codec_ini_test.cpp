#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/DamagedFiles.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace scada;
using scada::test::readFile;
using scada::test::utf16WithMark;
using scada::test::writeFile;

TEST(Codec1251, RoundTripsEveryMappedByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x98) // the one unassigned byte of the code page
            all += static_cast<char>(b);
    bool ok = false;
    EXPECT_EQ(toCp1251(fromCp1251(all), &ok), all);
    EXPECT_TRUE(ok);
}

TEST(Codec1251, KnownLettersAndUnmappable)
{
    EXPECT_EQ(toCp1251(u"Авария ё №"), QByteArray("\xC0\xE2\xE0\xF0\xE8\xFF \xB8 \xB9"));
    EXPECT_EQ(fromCp1251("\xCD\xE5\xF2 \xF1\xE2\xFF\xE7\xE8"), QStringLiteral("Нет связи"));
    bool ok = true;
    EXPECT_EQ(toCp1251(u"a€b✓", &ok), QByteArray("a\x88" "b?"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(fitsCp1251(u"°C м3/ч"));
    EXPECT_FALSE(fitsCp1251(u"漢"));
}

// Text fed in pieces, split anywhere (inside a byte-order mark, inside a character), is found to be in the
// encoding the whole text is in.
TEST(Codec1251, AnEncodingFoundInPiecesIsTheOneOfTheWholeText)
{
    const struct {
        const char *name;
        QByteArray bytes;
        TextEncoding encoding;
    } cases[] = {
        {"Windows-1251", toCp1251(u"[Окна]\r\nЛево=1\r\n"), TextEncoding::Cp1251},
        {"ASCII", "[A]\r\nLeft=1\r\n", TextEncoding::Cp1251},
        {"UTF-8", QStringLiteral("[Окна]\r\nЛево=1 😀\r\n").toUtf8(), TextEncoding::Utf8},
        {"UTF-8 with its mark, ASCII after it", "\xEF\xBB\xBF[A]\r\n", TextEncoding::Utf8},
        {"UTF-8 cut inside its last letter", QStringLiteral("Лево").toUtf8().chopped(1), TextEncoding::Cp1251},
        {"an overlong form", "A=\xC0\xAF", TextEncoding::Cp1251},
        {"a surrogate", "A=\xED\xA0\x80", TextEncoding::Cp1251},
        {"past U+10FFFF", "A=\xF4\x90\x80\x80", TextEncoding::Cp1251},
        {"UTF-16 little-endian", utf16WithMark(u"[Окна]", false), TextEncoding::Utf16LE},
        {"UTF-16 big-endian", utf16WithMark(u"[Окна]", true), TextEncoding::Utf16BE},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(detectTextEncoding(c.bytes), c.encoding) << c.name;
        for (qsizetype at = 0; at <= c.bytes.size(); ++at) {
            TextEncodingProbe probe;
            probe.feed(QByteArrayView(c.bytes).first(at));
            probe.feed(QByteArrayView(c.bytes).sliced(at));
            EXPECT_EQ(probe.result(), c.encoding) << c.name << ", split at " << at;
        }
    }
}

TEST(IniFile, CyrillicKeysAndValuesRoundTripByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Options.ini"));
    const QByteArray original = toCp1251(u"; заголовок\r\n[SYSTEM]\r\nDEMO=1\r\nИмя=Градирня №1\r\n\r\n[Секция]\r\n"
                                         u"странная строка\r\nКлюч = значение с пробелами  \r\n");
    writeFile(path, original);
    IniFile ini(path);
    ASSERT_TRUE(ini.loaded());
    EXPECT_EQ(ini.readString(QStringLiteral("system"), QStringLiteral("имя")), QStringLiteral("Градирня №1"));
    EXPECT_EQ(ini.readString(QStringLiteral("СЕКЦИЯ"), QStringLiteral("ключ")), QStringLiteral("значение с пробелами"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readFile(path), original) << "an unchanged document is rewritten byte for byte";

    ini.writeString(QStringLiteral("Секция"), QStringLiteral("Новый"), QStringLiteral("Ё"));
    ini.writeInteger(QStringLiteral("system"), QStringLiteral("demo"), 0);
    ASSERT_TRUE(ini.save());
    const IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("Секция"), QStringLiteral("Новый")), QStringLiteral("Ё"));
    EXPECT_EQ(again.readInteger(QStringLiteral("SYSTEM"), QStringLiteral("DEMO"), 7), 0);
    EXPECT_TRUE(readFile(path).contains(toCp1251(u"странная строка")));
    EXPECT_TRUE(readFile(path).startsWith(toCp1251(u"; заголовок\r\n[SYSTEM]\r\nDEMO=0\r\n"))) << "key keeps its place";
}

TEST(IniFile, KeyDifferingOnlyInCaseIsTheSameKey)
{
    IniFile ini = IniFile::fromBytes("[Main]\r\nNetEnabled=1\r\n");
    EXPECT_TRUE(ini.readBool(QStringLiteral("MAIN"), QStringLiteral("netenabled"), false));
    ini.writeString(QStringLiteral("main"), QStringLiteral("NETENABLED"), QStringLiteral("0"));
    EXPECT_EQ(ini.keys(QStringLiteral("Main")), QStringList{QStringLiteral("NetEnabled")});
    EXPECT_EQ(ini.toBytes(), QByteArray("[Main]\r\nNetEnabled=0\r\n"));
}

TEST(IniFile, NumbersAndDefaults)
{
    const IniFile ini = IniFile::fromBytes("[A]\nx=12\nh=$1F\nh2=0x10\nbad=12a\nf=1,5\ng=2.25\nempty=\n");
    struct Case {
        const char *key;
        int expected;
    } cases[] = {{"x", 12}, {"h", 31}, {"h2", 16}, {"bad", -1}, {"empty", -1}, {"missing", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QString::fromLatin1(c.key), -1), c.expected) << c.key;
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("A"), QStringLiteral("f"), 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("A"), QStringLiteral("g"), 0), 2.25);
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\nx=12\nh=$1F\nh2=0x10\nbad=12a\nf=1,5\ng=2.25\nempty=\n"))
        << "a file with LF line ends keeps them";
}

TEST(IniFile, MixedAndMissingLineEndsSurviveARewrite)
{
    const QByteArray odd("[A]\r\nx=1\n[B]\ry=2");
    IniFile ini = IniFile::fromBytes(odd);
    EXPECT_EQ(ini.toBytes(), odd);
    ini.writeString(QStringLiteral("C"), QStringLiteral("z"), QStringLiteral("3"));
    EXPECT_EQ(ini.toBytes(), odd + "\r\n[C]\r\nz=3\r\n");
}

TEST(IniFile, NewSectionsKeysEraseAndMissingFile)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("new.ini")));
    EXPECT_FALSE(ini.loaded());
    ini.writeString(QStringLiteral("B"), QStringLiteral("k"), QStringLiteral("v"));
    ini.writeString(QStringLiteral("C"), QStringLiteral("k"), QStringLiteral("w"));
    ini.writeString(QStringLiteral("B"), QStringLiteral("k2"), QStringLiteral("v2"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[B]\r\nk=v\r\nk2=v2\r\n[C]\r\nk=w\r\n"));
    ini.eraseSection(QStringLiteral("b"));
    ini.deleteKey(QStringLiteral("C"), QStringLiteral("K"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[C]\r\n"));
    EXPECT_TRUE(ini.save());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("new.ini"))));
}

// A line the program does not change keeps its bytes through a rewrite, whatever they are: every byte but CR and LF,
// 0x98 (which Windows-1251 leaves unassigned) included, in a comment, an unknown line and a value.
TEST(IniFile, AnUntouchedLineKeepsEveryByte)
{
    QByteArray every;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            every += char(b);
    const struct {
        const char *name;
        QByteArray line;
    } cases[] = {{"comment", "; " + every}, {"unknown line", every}, {"value", "K=" + every},
                 {"a byte Windows-1251 leaves unassigned", "%\x98\xEF\x89\xA9"}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Window.ini"));
    for (const auto &c : cases) {
        const QByteArray original = "[TPLC_Form]\r\n" + c.line + "\r\nLeft=1\r\n";
        writeFile(path, original);
        IniFile ini(path);
        ini.writeInteger(QStringLiteral("TPLC_Form"), QStringLiteral("Left"), 720);
        ini.writeInteger(QStringLiteral("TPLC_Form"), QStringLiteral("Top"), 90);
        ASSERT_TRUE(ini.save()) << c.name;
        EXPECT_EQ(readFile(path), "[TPLC_Form]\r\n" + c.line + "\r\nLeft=720\r\nTop=90\r\n") << c.name;
        EXPECT_TRUE(IniFile(path).notes().isEmpty()) << c.name;
    }
}

// CR alone ends a line as CR LF and LF do; UTF-16 with its byte-order mark is read as UTF-16 and said. Each file
// is rewritten in its own form: its lines as they were, the program's lines with the file's line end and encoding.
TEST(IniFile, LineEndsAndEncodingsAreReadAndKeptOnARewrite)
{
    const QString before = QStringLiteral("; Окна\r\n[TPLC_Form]\r\nLeft=1\r\n");
    const QString after = QStringLiteral("; Окна\r\n[TPLC_Form]\r\nLeft=720\r\nCaption=Менеджер\r\n");
    const struct {
        const char *name;
        QByteArray original;
        QByteArray rewritten;
        const char *note; // a word of the one note, empty when none
    } cases[] = {
        {"CR alone", toCp1251(QString(before).replace(QStringLiteral("\r\n"), QStringLiteral("\r"))),
         toCp1251(QString(after).replace(QStringLiteral("\r\n"), QStringLiteral("\r"))), ""},
        {"LF", toCp1251(QString(before).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
         toCp1251(QString(after).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))), ""},
        {"UTF-16 little-endian", utf16WithMark(before, false), utf16WithMark(after, false), "UTF-16"},
        {"UTF-16 big-endian", utf16WithMark(before, true), utf16WithMark(after, true), "UTF-16"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Window.ini"));
    for (const auto &c : cases) {
        writeFile(path, c.original);
        IniFile ini(path);
        EXPECT_EQ(ini.readInteger(QStringLiteral("tplc_form"), QStringLiteral("left"), 0), 1) << c.name;
        const QStringList notes = ini.notes();
        EXPECT_EQ(notes.size(), *c.note ? 1 : 0) << c.name << ": " << notes.join(QLatin1Char('|')).toStdString();
        if (*c.note) {
            EXPECT_TRUE(notes.value(0).contains(QLatin1String(c.note)) && notes.value(0).contains(path)) << c.name;
        }
        EXPECT_EQ(ini.toBytes(), c.original) << c.name;
        ini.writeInteger(QStringLiteral("TPLC_Form"), QStringLiteral("Left"), 720);
        ini.writeString(QStringLiteral("TPLC_Form"), QStringLiteral("Caption"), QStringLiteral("Менеджер"));
        ASSERT_TRUE(ini.save()) << c.name;
        EXPECT_EQ(readFile(path), c.rewritten) << c.name;
        EXPECT_FALSE(ini.damaged()) << c.name;
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.bad")}).isEmpty()) << c.name;
    }
}

// A file read as damaged is copied aside, byte for byte, before the first save over it, and the save writes what
// was read of it: no NUL and no half character is carried into the new file, and nothing is appended to the old.
TEST(IniFile, ADamagedFileIsCopiedAsideByteForByteBeforeItsFirstSave)
{
    const struct {
        const char *name;
        QByteArray original;
        QByteArray saved; // after Left=720
    } cases[] = {
        {"a NUL inside a line", QByteArray("[A]\r\nName=PLC\0junk\r\nLeft=1\r\n", 28), "[A]\r\nName=PLC\r\nLeft=720\r\n"},
        {"a NUL tail", "[A]\r\nLeft=1\r\n" + QByteArray(4096, '\0'), "[A]\r\nLeft=720\r\n"},
        {"a NUL tail inside the last line", "[A]\r\nLeft=1" + QByteArray(4096, '\0'), "[A]\r\nLeft=720"},
        {"UTF-16 of an odd length", utf16WithMark(u"[A]\r\nLeft=1\r\n", false) + 'x', utf16WithMark(u"[A]\r\nLeft=720\r\n", false)},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Window.ini"));
        writeFile(path, c.original);
        IniFile ini(path);
        EXPECT_TRUE(ini.damaged()) << c.name;
        const QStringList said = ini.notes().filter(QStringLiteral("поврежден"));
        ASSERT_EQ(said.size(), 1) << c.name;
        EXPECT_TRUE(said[0].contains(path) && said[0].contains(QStringLiteral(".bad"))) << c.name;
        ini.writeInteger(QStringLiteral("A"), QStringLiteral("Left"), 720);
        ASSERT_TRUE(ini.save()) << c.name;
        EXPECT_EQ(ini.keptAside(), path + QStringLiteral(".bad")) << c.name;
        EXPECT_EQ(readFile(path + QStringLiteral(".bad")), c.original) << c.name;
        EXPECT_EQ(readFile(path), c.saved) << c.name;
        ASSERT_TRUE(ini.save()) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.bad")}).size(), 1) << c.name << ": one copy";
        EXPECT_FALSE(IniFile(path).damaged()) << c.name;
    }
}

// Whatever an INI file holds under its cap costs no more than its bytes: a file padded with line ends is read as
// the file it pads, with its keys before and after the padding; a file of a million short lines takes the lines its
// kind can use and says, naming the file, that it left the rest, which a save keeps as it was, after the lines the
// program writes. Each row is checked by what it holds and how far the memory grew.
TEST(IniFile, AFileUnderItsCapIsReadInOnePassAndTakesTheLinesItsKindCanUse)
{
    const QByteArray head = "; PLC\r\n[MAIN]\r\nLEFT=720\r\n[PLOT]\r\nRINGBUF=1440\r\n";
    QByteArray shortLines;
    for (int i = 0; i < 1000000; ++i)
        shortLines += "k" + QByteArray::number(i % 10) + "=1\n";
    const struct {
        const char *name;
        QByteArray bytes;
        bool cut;           // said to hold more lines than its kind can use
        bool tailKeyRead;   // [TAIL] X after the body is read
    } cases[] = {
        {"control", head + "[TAIL]\r\nX=5\r\n", false, true},
        {"padded with CR to 8,000,000 bytes", head + QByteArray(8000000 - head.size() - 12, '\r') + "[TAIL]\rX=5\r",
         false, true},
        {"padded with LF to 8,000,000 bytes", head + QByteArray(8000000 - head.size() - 12, '\n') + "[TAIL]\nX=5\n",
         false, true},
        {"padded with blanks and CR LF", head + QByteArray(2000000, ' ').replace("    ", "  \r\n") + "[TAIL]\r\nX=5\r\n",
         false, true},
        {"1,000,000 short lines", head + shortLines + "[TAIL]\r\nX=5\r\n", true, false},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Options.ini"));
        writeFile(path, c.bytes);
        qint64 grewMiB = 0;
        std::unique_ptr<IniFile> ini;
        ASSERT_TRUE(scada::test::finishesWithin([&] { ini = std::make_unique<IniFile>(path); }, scada::test::kHangMs,
                                                dir.path(), &grewMiB))
            << c.name;
        EXPECT_LT(grewMiB, 64) << c.name;
        EXPECT_EQ(ini->readInteger(QStringLiteral("MAIN"), QStringLiteral("LEFT"), 0), 720) << c.name;
        EXPECT_EQ(ini->readInteger(QStringLiteral("plot"), QStringLiteral("ringbuf"), 0), 1440) << c.name;
        EXPECT_EQ(ini->readInteger(QStringLiteral("TAIL"), QStringLiteral("X"), 0), c.tailKeyRead ? 5 : 0) << c.name;
        EXPECT_EQ(ini->cut(), c.cut) << c.name;
        const QStringList said = ini->notes();
        if (c.cut) {
            ASSERT_EQ(said.size(), 1) << c.name;
            EXPECT_TRUE(said[0].contains(path) && said[0].contains(QString::number(kIniMaxLines))) << c.name;
            EXPECT_EQ(ini->keys(QStringLiteral("PLOT")).size(), kIniMaxLines - 4) << c.name << ": the lines its kind can use";
        } else {
            EXPECT_TRUE(said.isEmpty()) << c.name << ": " << said.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(ini->toBytes(), c.bytes) << c.name << ": every line kept as it was";
        // What the program writes goes among the lines it read, so that the next reading finds it.
        ini->writeInteger(QStringLiteral("MAIN"), QStringLiteral("TOP"), 90);
        ini->writeInteger(QStringLiteral("NEW"), QStringLiteral("Y"), 7);
        ASSERT_TRUE(ini->save()) << c.name;
        const IniFile again(path);
        EXPECT_EQ(again.readInteger(QStringLiteral("MAIN"), QStringLiteral("TOP"), 0), 90) << c.name;
        // A file still over its kind's lines keeps a new section past what the next reading takes.
        EXPECT_EQ(again.readInteger(QStringLiteral("NEW"), QStringLiteral("Y"), 0), c.cut ? 0 : 7) << c.name;
        EXPECT_EQ(again.readInteger(QStringLiteral("TAIL"), QStringLiteral("X"), 0), c.tailKeyRead ? 5 : 0) << c.name;
        if (c.cut) {
            EXPECT_TRUE(readFile(path).endsWith(shortLines.right(1000) + "[TAIL]\r\nX=5\r\n")) << c.name;
        }
    }
}

namespace {

// Every key line as a reader of keys gets it: "[section] key=value".
QStringList keyLines(const std::function<QStringList(const IniFile::KeyLine &)> &scan, QStringList *notes)
{
    QStringList keys;
    *notes = scan([&keys](QStringView s, QStringView k, QStringView v) {
        keys << QStringLiteral("[%1] %2=%3").arg(s, k, v);
    });
    return keys;
}

// A file whose second piece begins `shift` bytes into `after`: a comment line of filling before `before`.
QByteArray acrossPieces(const std::function<QByteArray(const QString &)> &encode, const QString &before,
                        const QString &after, qsizetype shift)
{
    const qsizetype unit = encode(QStringLiteral("x")).size() - encode(QString()).size();
    const qsizetype head = encode(QStringLiteral(";\r\n") + before).size();
    const qsizetype fill = (kFilePieceSize - head - shift) / unit;
    const QByteArray bytes = encode(QLatin1Char(';') + QString(fill, QLatin1Char('x')) + QStringLiteral("\r\n") + before + after);
    EXPECT_EQ(encode(QLatin1Char(';') + QString(fill, QLatin1Char('x')) + QStringLiteral("\r\n") + before).size() + shift,
              kFilePieceSize);
    return bytes;
}

} // namespace

// A file read in pieces, never held whole, gives the keys and says the notes that the whole of it gives, whatever
// falls where one piece ends: a line end of two characters, a letter of two bytes, a line of several pieces, a NUL
// tail, the most lines a kind can use.
TEST(IniFile, AFileReadInPiecesGivesWhatTheWholeFileGives)
{
    const auto cp = [](const QString &t) { return toCp1251(t); };
    const auto utf8 = [](const QString &t) { return t.toUtf8(); };
    const auto utf8Marked = [](const QString &t) { return "\xEF\xBB\xBF" + t.toUtf8(); };
    const auto le = [](const QString &t) { return utf16WithMark(t, false); };
    const auto be = [](const QString &t) { return utf16WithMark(t, true); };
    const QString longValue(7 * kFilePieceSize / 2, QLatin1Char('v'));
    const struct {
        const char *name;
        QByteArray bytes;
        qsizetype maxLines = kIniMaxLines;
    } cases[] = {
        {"control", cp(QStringLiteral("[Окна]\r\nЛево=1\r\n"))},
        // The NUL's line, said, counts the lines before it.
        {"CR LF across the pieces", acrossPieces(cp, QStringLiteral("[Окна]\r\nЛево=1\r"), QStringLiteral("\nВерх=2\r\nX=\u0000\r\n"), 0)},
        {"CR alone at the end of a piece", acrossPieces(cp, QStringLiteral("[A]\rLeft=1\r"), QStringLiteral("Top=2\r"), 0)},
        {"a UTF-8 letter across the pieces", acrossPieces(utf8, QStringLiteral("[Окна]\r\nИмя="), QStringLiteral("Жук\r\nВерх=2"), 1)},
        {"UTF-8 with its mark", acrossPieces(utf8Marked, QStringLiteral("[A]\r\nName="), QStringLiteral("Жук\r\n"), 1)},
        {"UTF-16 little-endian", acrossPieces(le, QStringLiteral("[Окна]\r\nЛево=1\r"), QStringLiteral("\nВерх=2\r\n"), 0)},
        {"UTF-16 big-endian", acrossPieces(be, QStringLiteral("[Окна]\r\nЛево=1\r"), QStringLiteral("\nВерх=2\r\n"), 0)},
        {"UTF-16 of an odd length", le(QStringLiteral("[A]\r\nLeft=1\r\n")) + 'x'},
        {"a line of several pieces", cp(QStringLiteral("[A]\r\nName=") + longValue + QStringLiteral("\r\nTop=2\r\n"))},
        {"a NUL tail from the second piece on",
         acrossPieces(cp, QStringLiteral("[A]\r\nLeft=1\r\nTop=2"), QString(), 0) + QByteArray(kFilePieceSize, '\0')},
        {"lines past the most the kind can use",
         acrossPieces(cp, QStringLiteral("[A]\r\nk1=1\r\nk2=2\r\n"), QStringLiteral("k3=3\r\nk4=4\r\nk5=5\r\n"), 2), 4},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ChenList.lst"));
    for (const auto &c : cases) {
        writeFile(path, c.bytes);
        QStringList wholeNotes, pieceNotes;
        const QStringList whole = keyLines(
            [&](const IniFile::KeyLine &k) { return IniFile::scanKeys(c.bytes, path, c.maxLines, k); }, &wholeNotes);
        FileBytes read;
        const QStringList pieces = keyLines(
            [&](const IniFile::KeyLine &k) { return IniFile::scanFile(path, 8 * kFilePieceSize, c.maxLines, k, &read); },
            &pieceNotes);
        ASSERT_TRUE(read.read()) << c.name;
        EXPECT_FALSE(whole.isEmpty()) << c.name;
        EXPECT_EQ(pieces, whole) << c.name;
        EXPECT_EQ(pieceNotes, wholeNotes) << c.name;
        // What the document of the same bytes reads; it also cuts the values it keeps, which a reader of keys gets
        // whole.
        const IniFile ini = IniFile::fromBytes(c.bytes, path, c.maxLines);
        QStringList said = ini.notes();
        said.removeIf([](const QString &n) { return n.contains(QStringLiteral("длиннее")); });
        EXPECT_EQ(said, wholeNotes) << c.name;
        EXPECT_EQ(whole.size(), ini.keys(ini.sections().value(0)).size()) << c.name;
    }
    // A file not read gives no keys, and says nothing but why.
    FileBytes read;
    QStringList notes;
    EXPECT_TRUE(keyLines([&](const IniFile::KeyLine &k) { return IniFile::scanFile(dir.path(), kFilePieceSize, 10, k, &read); },
                         &notes)
                    .isEmpty());
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(read.status, ReadStatus::NotAFile);
}

// Sections and keys are found by name without regard to case, the first of equal ones, and stay found as lines are
// added and removed around them.
TEST(IniFile, KeysAreFoundThroughEditsAndTheFirstOfEqualOnesCounts)
{
    IniFile ini = IniFile::fromBytes("[A]\r\nk=1\r\nK=2\r\n[b]\r\nx=3\r\n[a]\r\nk=4\r\nz=5\r\n");
    EXPECT_EQ(ini.readInteger(QStringLiteral("a"), QStringLiteral("K"), 0), 1);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("A"), QStringLiteral("z"))) << "only the first [A] is looked in";
    EXPECT_EQ(ini.keys(QStringLiteral("A")), (QStringList{QStringLiteral("k"), QStringLiteral("K")}));
    ini.writeInteger(QStringLiteral("B"), QStringLiteral("y"), 6);
    ini.writeInteger(QStringLiteral("A"), QStringLiteral("new"), 7);
    EXPECT_EQ(ini.readInteger(QStringLiteral("b"), QStringLiteral("x"), 0), 3);
    EXPECT_EQ(ini.readInteger(QStringLiteral("b"), QStringLiteral("Y"), 0), 6);
    EXPECT_EQ(ini.readInteger(QStringLiteral("a"), QStringLiteral("NEW"), 0), 7);
    ini.deleteKey(QStringLiteral("A"), QStringLiteral("k"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 0), 2);
    ini.eraseSection(QStringLiteral("B"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("b")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("a"), QStringLiteral("new"), 0), 7);
    EXPECT_EQ(ini.toBytes(), "[A]\r\nK=2\r\nnew=7\r\n[a]\r\nk=4\r\nz=5\r\n");
}

// A save through a symbolic link replaces the file the link leads to, in that file's own folder, whole: the link
// stays a link, the file keeps its mode, and until the rename the file holds its old bytes. A loop of links is
// refused and said. The control row is a plain file.
TEST(AtomicFile, ASaveThroughALinkReplacesTheFileItLeadsToAndKeepsTheLink)
{
    const struct {
        const char *name;
        // Makes what `named` is in `here`, the file it leads to in `there` holding "old"; returns that file's path
        // (empty: nothing is to be saved).
        std::function<QString(const QString &here, const QString &there, const QString &named)> make;
        bool refused;
    } cases[] = {
        {"control: a plain file",
         [](const QString &, const QString &, const QString &named) { writeFile(named, "old"); return named; }, false},
        {"a link to a file in another folder",
         [](const QString &, const QString &there, const QString &named) {
             writeFile(there + "/Window.ini", "old");
             QFile::link(there + "/Window.ini", named);
             return there + "/Window.ini";
         },
         false},
        {"a relative link",
         [](const QString &, const QString &there, const QString &named) {
             writeFile(there + "/Window.ini", "old");
             ::symlink(("../" + QFileInfo(there).fileName() + "/Window.ini").toLocal8Bit().constData(),
                       named.toLocal8Bit().constData());
             return there + "/Window.ini";
         },
         false},
        {"a link to a link",
         [](const QString &here, const QString &there, const QString &named) {
             writeFile(there + "/Window.ini", "old");
             QFile::link(there + "/Window.ini", here + "/middle.ini");
             QFile::link(here + "/middle.ini", named);
             return there + "/Window.ini";
         },
         false},
        {"a link through a linked folder and ..",
         [](const QString &here, const QString &there, const QString &named) {
             QDir().mkpath(there + "/deep/er");
             writeFile(there + "/deep/Window.ini", "old");
             QFile::link(there + "/deep/er", here + "/er");
             ::symlink("er/../Window.ini", named.toLocal8Bit().constData());
             return there + "/deep/Window.ini";
         },
         false},
        {"a link to a file not made yet",
         [](const QString &, const QString &there, const QString &named) {
             QFile::link(there + "/Window.ini", named);
             return there + "/Window.ini";
         },
         false},
        {"a loop of links",
         [](const QString &here, const QString &, const QString &named) {
             QFile::link(here + "/b.ini", named);
             QFile::link(named, here + "/b.ini");
             return QString();
         },
         true},
    };
    for (const auto &c : cases) {
        QTemporaryDir root;
        const QString here = root.filePath(QStringLiteral("INI")), there = root.filePath(QStringLiteral("etc"));
        QDir().mkpath(here);
        QDir().mkpath(there);
        const QString named = here + QStringLiteral("/Window.ini");
        const QString file = c.make(here, there, named);
        const bool wasLink = QFileInfo(named).isSymLink();
        const bool existed = QFileInfo::exists(file);
        if (existed) {
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner)) << c.name;
        }
        AtomicWriteOptions options;
        QString tempFolder;
        options.beforeRename = [&](const QString &temp) {
            tempFolder = QFileInfo(temp).absolutePath();
            // Until the rename the file holds its old bytes.
            if (QFileInfo::exists(file)) {
                EXPECT_EQ(readFile(file), "old") << c.name;
            }
            return true;
        };
        QString error;
        EXPECT_EQ(writeFileAtomic(named, "new", &error, options), !c.refused) << c.name << ": " << error.toStdString();
        EXPECT_EQ(QFileInfo(named).isSymLink(), wasLink) << c.name << ": the link stays a link";
        if (c.refused) {
            EXPECT_TRUE(error.contains(named) && error.contains(QStringLiteral("ссылки"))) << c.name << ": "
                                                                                            << error.toStdString();
            continue;
        }
        EXPECT_EQ(readFile(file), "new") << c.name;
        EXPECT_EQ(readFile(named), "new") << c.name;
        EXPECT_EQ(QFileInfo(tempFolder).canonicalFilePath(), QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath())
            << c.name << ": the temporary file beside the file itself";
        if (existed) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << c.name;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
        }
        for (const QString &folder : {here, there}) {
            EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".~*")}, QDir::Hidden | QDir::Files).isEmpty()) << c.name;
        }
    }
}

// A file that cannot be read is moved aside, through a link in the file's own folder, so that the link stays for the
// save that follows; a link to a device moves itself, never the device.
TEST(AtomicFile, AnUnreadableFileBehindALinkIsMovedAsideInItsOwnFolder)
{
    QTemporaryDir root;
    const QString here = root.filePath(QStringLiteral("INI")), there = root.filePath(QStringLiteral("etc"));
    QDir().mkpath(here);
    QDir().mkpath(there);
    writeFile(there + "/Plot.ini", QByteArray(64, 'x'));
    ASSERT_TRUE(QFile::link(there + "/Plot.ini", here + "/Plot.ini"));
    ASSERT_EQ(MoveAsideOverCap(here + "/Plot.ini", 16), there + "/Plot.ini.bad");
    EXPECT_TRUE(QFileInfo(here + "/Plot.ini").isSymLink());
    ASSERT_TRUE(writeFileAtomic(here + "/Plot.ini", "new"));
    EXPECT_EQ(readFile(there + "/Plot.ini"), "new");
    EXPECT_EQ(readFile(there + "/Plot.ini.bad"), QByteArray(64, 'x'));

    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), here + "/Zero.ini"));
    EXPECT_EQ(MoveUnreadableAside(here + "/Zero.ini"), here + "/Zero.ini.bad");
    EXPECT_TRUE(QFileInfo(here + "/Zero.ini.bad").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/zero")));
}

TEST(AtomicFile, InterruptedBeforeRenameLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Admin.sys"));
    writeFile(path, "old contents");
    AtomicWriteOptions opts;
    QString seenTemp;
    opts.beforeRename = [&](const QString &temp) {
        seenTemp = temp;
        EXPECT_EQ(readFile(temp), QByteArray("new contents")) << "the temporary file is complete before the rename";
        return false;
    };
    QString error;
    EXPECT_FALSE(writeFileAtomic(path, "new contents", &error, opts));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("old contents"));
    EXPECT_TRUE(QFileInfo(seenTemp).fileName().startsWith(atomicTempPrefix()));
    EXPECT_FALSE(QFileInfo::exists(seenTemp)) << "an abandoned temporary file is removed";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AtomicFile, ReplacesWithModeAndReportsUnwritableFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret"));
    AtomicWriteOptions opts;
    opts.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(writeFileAtomic(path, "x", nullptr, opts));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(writeFileAtomic(path, "yy", nullptr, opts));
    EXPECT_EQ(readFile(path), QByteArray("yy"));

    QString error;
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("no/such/folder/f")), "z", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A file written in pieces: complete at the commit, never seen before it; a writer dropped without a commit or
// one whose folder is missing leaves nothing behind and says why.
TEST(AtomicFile, WrittenInPieces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plot_ALL.dat"));
    writeFile(path, "old");
    {
        AtomicFileWriter w(path);
        EXPECT_TRUE(w.write("ab", 2));
        EXPECT_TRUE(w.write("", 0));
        EXPECT_TRUE(w.write("cde", 3));
        EXPECT_EQ(readFile(path), QByteArray("old")) << "the target changes only at the commit";
        QString error;
        EXPECT_TRUE(w.commit(&error)) << error.toStdString();
    }
    EXPECT_EQ(readFile(path), QByteArray("abcde"));
    {
        AtomicFileWriter dropped(path);
        dropped.write("torn", 4);
    }
    EXPECT_EQ(readFile(path), QByteArray("abcde"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Plot_ALL.dat")});

    AtomicFileWriter nowhere(dir.filePath(QStringLiteral("no/such/folder/f")));
    EXPECT_FALSE(nowhere.write("x", 1));
    QString error;
    EXPECT_FALSE(nowhere.commit(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/folder/f"))) << error.toStdString();
}

// A save keeps the mode an administrator gave the file, unless the caller asks for its own.
TEST(AtomicFile, AReplacedFileKeepsItsModeUnlessOneIsAskedFor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Options.ini"));
    auto modeOf = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    const mode_t umaskWas = ::umask(022);
    ASSERT_TRUE(writeFileAtomic(path, "new"));
    EXPECT_EQ(modeOf(), 0644u) << "a new file: the default mode under the umask";
    for (mode_t m : {0600u, 0640u, 0444u, 0660u}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0);
        ASSERT_TRUE(writeFileAtomic(path, "again"));
        EXPECT_EQ(modeOf(), m) << std::oct << m;
    }
    AtomicWriteOptions asked;
    asked.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(writeFileAtomic(path, "private", nullptr, asked));
    EXPECT_EQ(modeOf(), 0600u);
    ::umask(umaskWas);
}

// What the program could not read is never written over: a folder of the file's name, and a file the program may
// not read (as a user that modes stop: root reads anything).
TEST(AtomicFile, AFileThatCannotBeReadIsNotReplaced)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("LstOp.lst"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/inside"), "kept");
    QString error;
    EXPECT_FALSE(writeFileAtomic(folder, "rows", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("не заменяется"))) << error.toStdString();
    EXPECT_EQ(readFile(folder + QStringLiteral("/inside")), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";

    scada::test::runUnprivileged([](const QString &folder) {
        const QString closed = folder + QStringLiteral("/Closed.ini");
        writeFile(closed, "theirs");
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
        QString why;
        EXPECT_FALSE(writeFileAtomic(closed, "ours", &why));
        EXPECT_TRUE(why.contains(QStringLiteral("не заменяется"))) << why.toStdString();
        ::chmod(QFile::encodeName(closed).constData(), 0600);
        EXPECT_EQ(readFile(closed), QByteArray("theirs"));
    });
}

// Kept aside before a save: a damaged file as a copy (the same bytes kept once), an unreadable one moved; the
// names never replace what an earlier one kept.
TEST(AtomicFile, DamagedFilesAreCopiedAndUnreadableOnesMovedAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Plot.dat"));
    writeFile(path, "garbage 1");
    EXPECT_EQ(KeepDamagedCopy(path), path + QStringLiteral(".bad"));
    const QByteArray same = "garbage 1";
    EXPECT_EQ(KeepDamagedCopy(path, &same), path + QStringLiteral(".bad")) << "the same bytes are kept once";
    writeFile(path, "garbage 2");
    EXPECT_EQ(KeepDamagedCopy(path), dir.filePath(QStringLiteral("Plot.dat_1.bad")));
    EXPECT_EQ(readFile(path + QStringLiteral(".bad")), QByteArray("garbage 1"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("Plot.dat_1.bad"))), QByteArray("garbage 2"));
    EXPECT_EQ(readFile(path), QByteArray("garbage 2")) << "a copy: the file stays until it is saved over";

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(MoveUnreadableAside(path), dir.filePath(QStringLiteral("Plot.dat_2.bad")));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Plot.dat_2.bad"))).isDir());
    QString error;
    EXPECT_TRUE(MoveUnreadableAside(path, &error).isEmpty()) << "nothing there any more";
    EXPECT_FALSE(error.isEmpty());
}

// Only the names the writer gives its temporary files count as leftovers of an interrupted write.
TEST(AtomicFile, TemporaryNamesTable)
{
    const struct {
        QString name;
        bool temp;
    } cases[] = {
        {QFileInfo(atomicTempPath(QStringLiteral("/a/120000.IOM"))).fileName(), true},
        {QFileInfo(atomicTempPath(QStringLiteral("/a/LstOp.lst"))).fileName(), true},
        {QStringLiteral(".~120000.IOM.3fa2c1d0.tmp"), true},
        {QStringLiteral(".~Window.ini.0.tmp"), true},
        {QStringLiteral(".~120000.IOM.tmp"), false},           // no random part
        {QStringLiteral(".~120000.IOM.3fa2c1d01.tmp"), false}, // nine digits
        {QStringLiteral(".~120000.IOM.3FA2C1D0.tmp"), false},  // the writer's digits are lower case
        {QStringLiteral(".~.3fa2c1d0.tmp"), false},            // no target name
        {QStringLiteral("120000.IOM.3fa2c1d0.tmp"), false},
        {QStringLiteral(".~notes.tmp"), false},
        {QStringLiteral("K1_0.~mp"), false},
        {QStringLiteral("list.~st"), false},
        {QStringLiteral(".~120000.IOM.3fa2c1d0.tmp.bak"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAtomicTempName(c.name), c.temp) << c.name.toStdString();
}

TEST(AtomicFile, InterruptedWritesAreRemovedFromTheWholeTreeOnly)
{
    QTemporaryDir dir, outside;
    const QString leftover[] = {QStringLiteral("System/INI/.~Window.ini.1a2b.tmp"),
                                QStringLiteral("ARC/0_PLC_1/260101/.~120000.IOM.3fa2c1d0.tmp"),
                                QStringLiteral(".~Admin.sys.ffffffff.tmp")};
    const QString kept[] = {QStringLiteral("System/INI/Window.ini"), QStringLiteral("ARC/0_PLC_1/260101/120000.IOM"),
                            QStringLiteral("ARC/0_PLC_1/260101/.~notes.tmp"), QStringLiteral("System/Save/K1_0.~mp")};
    for (const QString &f : leftover)
        writeFile(dir.filePath(f), "torn");
    for (const QString &f : kept)
        writeFile(dir.filePath(f), "whole");
    // A folder linked from inside the tree belongs to someone else: it is not walked.
    writeFile(outside.filePath(QStringLiteral(".~other.ini.12.tmp")), "not ours");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("ARC/linked"))));

    QStringList removed = removeInterruptedWrites(dir.path());
    removed.sort();
    QStringList expected;
    for (const QString &f : leftover)
        expected << dir.filePath(f);
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString &f : kept)
        EXPECT_EQ(readFile(dir.filePath(f)), QByteArray("whole")) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral(".~other.ini.12.tmp"))));
    EXPECT_TRUE(removeInterruptedWrites(dir.path()).isEmpty());
}

// The sweep runs while the program writes: it leaves alone what a write of this process has under way and what
// was changed since the program started, and stops when asked.
TEST(AtomicFile, TheSweepLeavesWritesUnderWayAndNewerFilesAlone)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("ARC/0_PLC_1/260101/.~120000.IOM.1.tmp"));
    const QString recent = dir.filePath(QStringLiteral("System/INI/.~Options.ini.2.tmp"));
    writeFile(old, "torn");
    writeFile(recent, "another program's write");
    const QDateTime started = QDateTime::currentDateTime();
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(started.addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    QFile r(recent);
    ASSERT_TRUE(r.open(QIODevice::ReadWrite));
    ASSERT_TRUE(r.setFileTime(started.addSecs(5), QFileDevice::FileModificationTime));
    r.close();

    // A write of this process paused before its rename, with a temporary file as old as the leftover.
    const QString target = dir.filePath(QStringLiteral("ARC/0_PLC_1/260101/120010.IOM"));
    QStringList duringWrite;
    AtomicWriteOptions paused;
    paused.beforeRename = [&](const QString &temp) {
        QFile t(temp);
        EXPECT_TRUE(t.open(QIODevice::ReadWrite) && t.setFileTime(started.addSecs(-60), QFileDevice::FileModificationTime));
        duringWrite = removeInterruptedWrites(dir.path(), started);
        EXPECT_TRUE(QFileInfo::exists(temp));
        return true;
    };
    ASSERT_TRUE(writeFileAtomic(target, "block", nullptr, paused));
    EXPECT_EQ(duringWrite, QStringList{old});
    EXPECT_EQ(readFile(target), QByteArray("block"));
    EXPECT_TRUE(QFileInfo::exists(recent));

    // Asked to stop, it walks no further.
    writeFile(old, "torn");
    std::atomic<bool> stop{true};
    EXPECT_TRUE(removeInterruptedWrites(dir.path(), {}, &stop).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(old));

    // On a thread of its own, reporting once what it removed.
    QStringList reported;
    int reports = 0;
    {
        InterruptedWriteSweep sweep(dir.path(), QDateTime());
        QObject::connect(&sweep, &InterruptedWriteSweep::removed, [&](const QStringList &removed) {
            reported = removed;
            ++reports;
        });
        sweep.start();
        sweep.join();
    }
    reported.sort();
    QStringList both{old, recent};
    both.sort();
    EXPECT_EQ(reported, both);
    EXPECT_EQ(reports, 1);
}

// The one check every name taken from configuration, files or operators passes before it names a file or a folder.
TEST(Paths, OnlyPlainFileNamesNameAFileInTheirFolder)
{
    const struct {
        const char16_t *name;
        bool plain;
    } cases[] = {
        {u"NETCONFIG.CFG", true},
        {u"ПЛК 1.pro", true},
        {u"a..b", true},
        {u".hidden", true},
        {u"0_..", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"a/../b", false},
        {u"../NETCONFIG.CFG", false},
        {u"PLC_1/../../../../elsewhere", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"..\\..\\x", false},
        {u"c:x", false},
        {u"C:\\Windows", false},
        {u"/etc/passwd", false},
        {u"/", false},
        {u"\\\\server\\share", false},
        {u"a\tb", false},
        {u"a\nb", false},
        {u"a\x7f", false},
        {u"\x01", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPlainFileName(QString::fromUtf16(c.name)), c.plain) << QString::fromUtf16(c.name).toStdString();
    EXPECT_FALSE(isPlainFileName(QString(QChar(0)) + QStringLiteral("x")));
    EXPECT_EQ(refusedFileNameText(QStringLiteral("протокола"), QStringLiteral("../P.PRT")),
              QStringLiteral("Имя файла протокола \"../P.PRT\" отвергнуто: оно выводит за пределы папки проекта."));
}

TEST(Paths, FindsFilesOfAnOldInstallationWhateverTheirCase)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("SYSTEM/ini/OPTIONS.INI")), "x");
    EXPECT_EQ(findPath(dir.path(), QStringLiteral("System\\INI\\Options.ini")),
              dir.filePath(QStringLiteral("SYSTEM/ini/OPTIONS.INI")));
    EXPECT_EQ(findPath(dir.path(), QStringLiteral("System\\Project\\NETCONFIG.CFG")),
              dir.filePath(QStringLiteral("SYSTEM/Project/NETCONFIG.CFG")))
        << "missing parts keep the asked name under the found folders";
    EXPECT_EQ(nativeRelative(QStringLiteral("System\\Save\\Plot")), QStringLiteral("System/Save/Plot"));
    EXPECT_TRUE(isPlainFileName(QStringLiteral("230101.IOM")));
    for (const char *bad : {"", ".", "..", "a/b", "a\\b"})
        EXPECT_FALSE(isPlainFileName(QString::fromLatin1(bad))) << bad;
}
