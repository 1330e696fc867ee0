// The one reader of site files: only a regular file within its cap is read, never a pipe or a device, whatever a
// link points at; text written in UTF-8 is read as UTF-8 and said; an INI file read so, or not read at all, says why
// once and is never saved over; a file kept aside keeps its mode.
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "support/DamagedFiles.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace scada;
using scada::test::Damage;
using scada::test::finishesWithin;
using scada::test::kHangMs;
using scada::test::readFile;
using scada::test::writeFile;

namespace {

constexpr qint64 kSmallCap = 64;

struct ReadCase {
    const char *what;
    std::function<void(const QString &path, const QString &folder)> make;
    ReadStatus status;
    QByteArray bytes; // when read
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(FileRead, OnlyARegularFileWithinItsCapIsRead)
{
    const QByteArray text = "[A]\r\nx=1\r\n";
    const ReadCase cases[] = {
        {"a regular file", [&](const QString &p, const QString &) { writeFile(p, text); }, ReadStatus::Read, text},
        {"0 bytes", [](const QString &p, const QString &) { writeFile(p, {}); }, ReadStatus::Read, {}},
        {"exactly the cap", [](const QString &p, const QString &) { writeFile(p, QByteArray(kSmallCap, 'x')); },
         ReadStatus::Read, QByteArray(kSmallCap, 'x')},
        {"a link to a regular file",
         [&](const QString &p, const QString &f) {
             writeFile(f + QStringLiteral("/target"), text);
             QFile::link(f + QStringLiteral("/target"), p);
         },
         ReadStatus::Read, text},
        {"nothing", [](const QString &, const QString &) {}, ReadStatus::Missing, {}},
        {"a link to nothing",
         [](const QString &p, const QString &f) { QFile::link(f + QStringLiteral("/none"), p); }, ReadStatus::Missing,
         {}},
        {"one byte over the cap",
         [](const QString &p, const QString &) { writeFile(p, QByteArray(kSmallCap + 1, 'x')); },
         ReadStatus::TooLarge, {}},
        {"a file of the system that says 0 bytes and holds more",
         [](const QString &p, const QString &) { QFile::link(QStringLiteral("/proc/self/status"), p); },
         ReadStatus::TooLarge, {}},
        {"a link to /dev/zero",
         [](const QString &p, const QString &) { QFile::link(QStringLiteral("/dev/zero"), p); }, ReadStatus::NotAFile,
         {}},
        {"a named pipe nobody writes",
         [](const QString &p, const QString &) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
         ReadStatus::NotAFile, {}},
        {"a link to a named pipe",
         [](const QString &p, const QString &f) {
             ::mkfifo(QFile::encodeName(f + QStringLiteral("/pipe")).constData(), 0644);
             QFile::link(f + QStringLiteral("/pipe"), p);
         },
         ReadStatus::NotAFile, {}},
        {"a folder", [](const QString &p, const QString &) { QDir().mkpath(p); }, ReadStatus::NotAFile, {}},
        {"a socket",
         [](const QString &p, const QString &) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             std::strncpy(a.sun_path, QFile::encodeName(p).constData(), sizeof a.sun_path - 1);
             ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
             ::close(s);
         },
         ReadStatus::NotAFile, {}},
    };
    for (const ReadCase &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Options.ini"));
        c.make(path, dir.path());
        FileBytes r;
        EXPECT_TRUE(finishesWithin([&] { r = ReadFileBytes(path, kSmallCap); }, kHangMs, dir.path())) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.bytes, c.bytes) << c.what;
        EXPECT_EQ(r.refused(), !r.error.isEmpty()) << c.what;
        if (r.refused()) {
            EXPECT_TRUE(r.error.contains(path)) << c.what << ": the message names the file: " << r.error.toStdString();
        }
        // Read in pieces, the same file gives the same bytes, or is refused the same way.
        QByteArray pieces;
        FileBytes inPieces;
        EXPECT_TRUE(finishesWithin(
            [&] {
                inPieces = ReadFileInPieces(path, kSmallCap, [&pieces](QByteArrayView p) {
                    pieces += p;
                    return true;
                });
            },
            kHangMs, dir.path()))
            << c.what;
        EXPECT_EQ(inPieces.status, c.status) << c.what << ", in pieces";
        EXPECT_EQ(inPieces.error, r.error) << c.what << ", in pieces";
        EXPECT_TRUE(inPieces.bytes.isEmpty()) << c.what << ", in pieces";
        if (c.status == ReadStatus::Read) {
            EXPECT_EQ(pieces, c.bytes) << c.what << ", in pieces";
        }
    }
}

// A file of several pieces comes in pieces of at most kFilePieceSize bytes, in order, and the reading stops where
// its reader has what it wants.
TEST(FileRead, AFileReadInPiecesIsNeverHeldWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ChenList.lst"));
    QByteArray text;
    for (int i = 0; text.size() < 5 * kFilePieceSize / 2; ++i)
        text += "Name=K" + QByteArray::number(i) + "\r\n";
    writeFile(path, text);
    QList<QByteArray> pieces;
    const FileBytes r = ReadFileInPieces(path, 8 * kFilePieceSize, [&pieces](QByteArrayView p) {
        pieces << p.toByteArray();
        return true;
    });
    ASSERT_TRUE(r.read()) << r.error.toStdString();
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].size(), kFilePieceSize);
    EXPECT_EQ(pieces.join(), text);
    int taken = 0;
    EXPECT_TRUE(ReadFileInPieces(path, 8 * kFilePieceSize, [&taken](QByteArrayView) { return ++taken < 2; }).read());
    EXPECT_EQ(taken, 2);
}

TEST(FileRead, AFileItsOwnerMayNotReadIsRefused)
{
    scada::test::runUnprivileged([](const QString &folder) {
        const QString path = folder + QStringLiteral("/PLCM.ini");
        writeFile(path, "[A]");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
        const FileBytes r = ReadFileBytes(path, kSettingsFileCap);
        EXPECT_EQ(r.status, ReadStatus::Unreadable);
        EXPECT_TRUE(r.error.contains(path));
    });
}

// Text meant to be Windows-1251 that an editor of today wrote in UTF-8 is read as UTF-8; Windows-1251 text, plain
// ASCII and bytes that are not UTF-8 stay Windows-1251.
TEST(FileRead, TextInUtf8IsReadAsUtf8)
{
    const QString russian = QStringLiteral("Авария насоса №1; ёмкость");
    const struct {
        const char *what;
        QByteArray bytes;
        QString text;
        bool utf8;
    } cases[] = {
        {"Windows-1251", toCp1251(russian), russian, false},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + russian.toUtf8(), russian, true},
        {"UTF-8 without one", russian.toUtf8(), russian, true},
        {"a byte-order mark before ASCII", "\xEF\xBB\xBF[A]", QStringLiteral("[A]"), true},
        {"ASCII", "[A]\r\nx=1", QStringLiteral("[A]\r\nx=1"), false},
        {"nothing", {}, {}, false},
        {"one Windows-1251 letter pair that happens to be UTF-8 in a word that is not",
         toCp1251(u"Рё и ещё"), QString::fromUtf16(u"Рё и ещё"), false},
        {"a UTF-8 form cut at the end", QByteArray("x\xD0"), fromCp1251("x\xD0"), false},
        {"an overlong form", QByteArray("\xC0\xAF"), fromCp1251("\xC0\xAF"), false},
        {"a surrogate", QByteArray("\xED\xA0\x80"), fromCp1251("\xED\xA0\x80"), false},
    };
    for (const auto &c : cases) {
        bool utf8 = !c.utf8;
        EXPECT_EQ(decodeFileText(c.bytes, &utf8), c.text) << c.what;
        EXPECT_EQ(utf8, c.utf8) << c.what;
        bool again = !c.utf8;
        EXPECT_EQ(fileTextAsCp1251(c.bytes, &again), c.utf8 ? toCp1251(c.text) : c.bytes) << c.what;
        EXPECT_EQ(again, c.utf8) << c.what;
    }
}

// An INI file that is there but was not read gives the defaults, says why and is never saved over; one read with a
// NUL tail, a value past every reader's bound or in UTF-8 gives what it holds and says that once.
TEST(FileRead, IniFilesSayWhatTheyCouldNotReadAsWrittenAndAreNotSavedOverUnread)
{
    const QByteArray good = toCp1251(u"; Станции\r\n[Item_1]\r\nnName=PLC_1\r\nnCaption=Контроллер\r\n");
    struct Expect {
        Damage damage;
        QString name;        // nName as read
        QString caption;     // nCaption as read
        const char *note;    // a word of the one note, empty when none
        bool saveRefused;
    };
    const Expect cases[] = {
        {Damage::LinkToDevZero, {}, {}, "устройство", true},
        {Damage::Fifo, {}, {}, "именованный канал", true},
        {Damage::OverCap, {}, {}, "допустимо", true},
        {Damage::LongValue, QStringLiteral("PLC") + QString(kMaxIniValueLength - 3, QLatin1Char('A')),
         QStringLiteral("Контроллер"), "длиннее", false},
        {Damage::NulTail, QStringLiteral("PLC"), {}, "нулевые байты", false},
        {Damage::Utf8Bom, QStringLiteral("PLC_1"), QStringLiteral("Контроллер"), "UTF-8", false},
        {Damage::Utf8, QStringLiteral("PLC_1"), QStringLiteral("Контроллер"), "UTF-8", false},
        {Damage::Empty, {}, {}, "пуст", false},
        {Damage::CrOnly, QStringLiteral("PLC_1"), QStringLiteral("Контроллер"), "", false},
        {Damage::Utf16, QStringLiteral("PLC_1"), QStringLiteral("Контроллер"), "UTF-16", false},
    };
    for (const Expect &c : cases) {
        const char *what = scada::test::damageName(c.damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NETCONFIG.CFG"));
        scada::test::writeDamaged(path, good, c.damage, "nName=PLC", kSettingsFileCap);
        const QByteArray before = c.damage == Damage::Fifo || c.damage == Damage::LinkToDevZero ? QByteArray()
                                                                                                  : readFile(path);
        qint64 grewMiB = 0;
        std::unique_ptr<IniFile> ini;
        EXPECT_TRUE(finishesWithin([&] { ini = std::make_unique<IniFile>(path); }, kHangMs, dir.path(), &grewMiB))
            << what;
        EXPECT_LT(grewMiB, 64) << what;
        EXPECT_EQ(ini->readString(QStringLiteral("Item_1"), QStringLiteral("nName")), c.name) << what;
        EXPECT_EQ(ini->readString(QStringLiteral("Item_1"), QStringLiteral("nCaption")), c.caption) << what;
        const QStringList notes = ini->notes();
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1) << what << ": " << notes.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(notes[0].contains(QString::fromUtf8(c.note))) << what << ": " << notes[0].toStdString();
            EXPECT_TRUE(notes[0].contains(path)) << what;
            EXPECT_LT(notes[0].size(), 400) << what << ": a note never quotes what it could not take";
        } else {
            EXPECT_TRUE(notes.isEmpty()) << what;
        }
        ini->writeString(QStringLiteral("Item_1"), QStringLiteral("nEnebl"), QStringLiteral("1"));
        QString error;
        EXPECT_EQ(ini->save(&error), !c.saveRefused) << what << ": " << error.toStdString();
        if (c.saveRefused) {
            EXPECT_TRUE(error.contains(QStringLiteral("не заменяется"))) << what;
            if (!before.isEmpty()) {
                EXPECT_EQ(readFile(path), before) << what;
            }
            EXPECT_EQ(QFileInfo(path).isSymLink(), c.damage == Damage::LinkToDevZero) << what;
        }
    }
}

// A file read as UTF-8 stays UTF-8, with or without its mark: the lines the program leaves keep their bytes and a
// line it writes is written in UTF-8 too, so that no line of it changes its encoding and no character is lost.
TEST(FileRead, AnIniFileReadAsUtf8IsRewrittenInUtf8)
{
    for (const QByteArray &mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        const QByteArray original = mark + QStringLiteral("[Email]\r\nSubject=Авария ✓\r\n").toUtf8();
        IniFile ini = IniFile::fromBytes(original);
        EXPECT_TRUE(ini.readAsUtf8());
        EXPECT_EQ(ini.toBytes(), original);
        ini.writeString(QStringLiteral("Email"), QStringLiteral("FromName"), QStringLiteral("Диспетчер"));
        EXPECT_EQ(ini.toBytes(), mark + QStringLiteral("[Email]\r\nSubject=Авария ✓\r\nFromName=Диспетчер\r\n").toUtf8());
        const IniFile again = IniFile::fromBytes(ini.toBytes());
        EXPECT_EQ(again.readString(QStringLiteral("Email"), QStringLiteral("Subject")), QStringLiteral("Авария ✓"));
        EXPECT_EQ(again.readString(QStringLiteral("Email"), QStringLiteral("FromName")), QStringLiteral("Диспетчер"));
    }
}

// A name read bounded is cut once, and said once, with its file, section, key and length as written: a value the
// file's parsing already cut to the INI bound is not said twice.
TEST(FileRead, BoundedValuesAreCutAndSaidOnceWithTheirFileAndKey)
{
    const QString huge(100000, QLatin1Char('A'));
    const IniFile ini = IniFile::fromBytes("[Item_1]\r\nnName=" + huge.toLatin1() + "\r\nnCaption=" + QByteArray(300, 'C')
                                               + "\r\nnProject=PLC_1\r\nOther=" + huge.toLatin1() + "\r\n",
                                           QStringLiteral("NETCONFIG.CFG"));
    const QString s = QStringLiteral("Item_1");
    ASSERT_EQ(ini.notes().size(), 2) << "two values past the INI bound";
    QStringList notes;
    EXPECT_EQ(ini.readBounded(s, QStringLiteral("nProject"), {}, kMaxNameLength, &notes), QStringLiteral("PLC_1"));
    EXPECT_EQ(ini.readBounded(s, QStringLiteral("nMissing"), QStringLiteral("x"), kMaxNameLength, &notes),
              QStringLiteral("x"));
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(ini.readBounded(s, QStringLiteral("nName"), {}, kMaxNameLength, &notes), huge.left(kMaxNameLength));
    EXPECT_EQ(ini.readBounded(s, QStringLiteral("nCaption"), {}, kMaxNameLength, &notes),
              QString(kMaxNameLength, QLatin1Char('C')));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0], QStringLiteral("Файл NETCONFIG.CFG: значение [Item_1] nName длиннее 255 символов (100000), "
                                       "взяты первые 255."));
    EXPECT_TRUE(notes[1].contains(QStringLiteral("nCaption")) && notes[1].contains(QStringLiteral("(300)")));
    const QStringList left = ini.notes();
    ASSERT_EQ(left.size(), 1) << "nName is said by its reader only";
    EXPECT_TRUE(left[0].contains(QStringLiteral("Other")) && left[0].contains(QStringLiteral("4096"))) << left[0].toStdString();
    EXPECT_EQ(QuotedForMessage(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_EQ(QuotedForMessage(huge, 4), QStringLiteral("AAAA… (всего 100000 символов)"));
}

// A damaged file copied aside is as private as the file it keeps.
TEST(FileRead, ACopyKeptAsideKeepsTheModeOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LstOp.lst"));
    for (mode_t m : {0640u, 0600u, 0644u}) {
        writeFile(path, "damaged " + QByteArray::number(m));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0);
        const QString kept = KeepDamagedCopy(path);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(modeOf(kept), m) << std::oct << m;
        EXPECT_EQ(readFile(kept), readFile(path));
    }
    // A pipe of a kept copy's name is no copy, and is not waited on.
    ::mkfifo(QFile::encodeName(path + QStringLiteral("_3.bad")).constData(), 0644);
    writeFile(path, "");
    QString kept;
    EXPECT_TRUE(finishesWithin([&] { kept = KeepDamagedCopy(path); }, kHangMs, dir.path()));
    EXPECT_EQ(kept, dir.filePath(QStringLiteral("LstOp.lst_4.bad")));
}
