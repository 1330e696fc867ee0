// Every kind of file a site holds, damaged every way a site's files go wrong, read by the program's own reader: each
// reading says what it found, goes on with the program's default for that file, saves over nothing it could not
// read, and neither hangs nor grows with what the file holds.
#include "lists_support.h"
#include "monitor/graph/GraphCore.h"
#include "monitor/graph/GraphFiles.h"
#include "monitor/journal/OperJournal.h"
#include "monitor/lists/ObjectsCore.h"
#include "monitor/project/ProjectModel.h"
#include "monitor/project/TreeFile.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "plc/manager/NetConfig.h"
#include "plc/settings/PlcSettings.h"
#include "support/ChannelRows.h"
#include "support/DamagedFiles.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

using namespace scada;
using namespace scada::test;

namespace {

// Checked against the growth that finishesWithin reports for each reading, so a reader that keeps
// a huge damaged value, or keeps allocating on a file with no end, fails the case.
constexpr qint64 kMaxGrowthMiB = 128; // a 4 MiB value costs some tens of MiB to read and parse, never more

// What one reading gave.
struct Outcome {
    QStringList said;  // messages, warnings and errors, as the program shows them
    bool asMissing = false; // the program's default for a file it has not got
    QString value;     // the value of the file's telling key as read (empty when none was read)
};

// One kind of site file. writeDamaged builds each damaged copy from good, key and cap, and read
// and save are lambdas over the fixture, so a Kind is only used while its fixture lives.
struct Kind {
    const char *name;
    QString file;     // in the fixture's folder, or a full name
    QByteArray good;  // Windows-1251
    QByteArray key;   // the text after which a value is made long or the NUL tail begins
    QString value;    // the telling key's value in the good file
    // The size limit the reader applies. writeDamaged takes it for the over-cap copy, and
    // originalKept expects that copy to be exactly cap + 1 bytes.
    qint64 cap;
    bool text;        // a text file (read as UTF-8 when it is); else a binary one
    std::function<Outcome(const QString &path)> read;
    // The program's save over the file after reading it; empty when the program never writes it.
    std::function<void(const QString &path)> save;
};

// The good files are built as Windows-1251 bytes, so the UTF-8 and UTF-16 damages are real changes
// of encoding from the file's usual form.
QByteArray cp(QStringView text) { return toCp1251(text); }

// The fixture's core, chen, prompts and dir come from ListsFixture, and every read and save lambda
// works on them.
class DamagedSiteFiles : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        // The path globals must point into the fixture folder before PathObjects is used on the
        // next line and in kinds(). The trailing slash is part of the prefix passed in.
        SetPathGlobals(dir.path() + QLatin1Char('/'));
        QDir().mkpath(PathObjects);
        // The graph kind's file lives in this folder, and GraphCore is pointed at it.
        QDir().mkpath(dir.filePath(QStringLiteral("gGraph")));
        // The one row a graph is built from when its file cannot be taken. Its title "Ряд" is how
        // the graph read tells a fresh graph from one read from Plot.cfg.
        graphRows.add(graphChannelRow(QStringLiteral("Ряд"), QStringLiteral("0.10"),
                                      {.kind = QStringLiteral("Параметр"), .checked = false}));
    }

    // Built anew on each call because the lambdas capture this. It returns eight kinds.
    std::vector<Kind> kinds()
    {
        std::vector<Kind> k;
        // The key "DAT_INTERVAL=2" falls inside the good value 25, so a long value or NUL tail
        // lands on the telling key.
        k.push_back({"INI", QStringLiteral("Options.ini"),
                     cp(u"; Настройки системы\r\n[ARC]\r\nDAT_INTERVAL=25\r\n[PLOT]\r\nRINGBUF=1440\r\n"), "DAT_INTERVAL=2",
                     QStringLiteral("25"), kSettingsFileCap, true,
                     [](const QString &p) {
                         OptionsSettings o;
                         const SettingsReadResult r = ReadOptionsIni(p, o);
                         // Routine "Открыт: " notices are dropped, so only what the reader found
                         // about the file counts as said.
                         QStringList said = r.messages;
                         said.removeIf([](const QString &m) { return m.startsWith(QStringLiteral("Открыт: ")); });
                         // The reading counts as missing when the interval is still the settings
                         // default. The value is the interval as text, "25" for the good file.
                         return Outcome{said, o.datInterval == OptionsSettings{}.datInterval,
                                        QString::number(o.datInterval)};
                     },
                     [](const QString &p) { IniFile(p).save(); }});
        k.push_back({"configuration", QStringLiteral("NETCONFIG.CFG"),
                     cp(u"[Connection]\r\nName=Станция\r\nItemsCount=1\r\n[Item_1]\r\nnName=PLC_1\r\nnCount=2000\r\n"
                        u"nCaption=Контроллер\r\n"),
                     "nName=PLC", QStringLiteral("PLC_1"), kSettingsFileCap, true,
                     [this](const QString &p) {
                         // The controller tree is written before each load, so every case reads
                         // the configuration beside the same tree. The cleanup in the test removes
                         // only the configuration file and its .bad copies.
                         write(QStringLiteral("NETCONFIG.tre"), {QStringLiteral("Сеть"), QStringLiteral("\tPLC_1")});
                         // The global controller table is reset, so a controller left by an
                         // earlier case is not taken as read. PLCCount still 0 after the load
                         // means nothing was taken.
                         PLCCount = 0;
                         PLCNet[0] = TRecordNet{};
                         const NetConfigResult r = LoadNetConfig(p);
                         return Outcome{r.messages + r.warnings, PLCCount == 0,
                                        PLCCount > 0 ? PLCNet[0].Name : QString()};
                     },
                     {}});
        k.push_back({"tree", QStringLiteral("P2.tre"), cp(u"Установка\r\n\tКонтур №1\r\n\t\tНасос\r\n"), cp(u"\tКонтур"),
                     QStringLiteral("Контур №1"), kProjectFileCap, true,
                     [](const QString &p) {
                         // Read with the project file cap and node limit, as the project loader
                         // reads trees.
                         const TreeFileResult r = ReadTreeFile(p, kProjectFileCap, kMaxProjectNodes);
                         return Outcome{r.notes, r.lines.isEmpty(), r.lines.value(1).caption};
                     },
                     {}});
        // The good project has one channel item whose Hint is the telling value, matching
        // channelRow().
        k.push_back({"project", QStringLiteral("P3.pro"),
                     cp(u"[RootPro]\r\nName=P3\r\nItemsCount=1\r\n[Item_1]\r\nChenOK=1\r\nName=FL\r\nHint=Авария насоса\r\n"
                        u"TypeCh=Авария\r\nAdrDampPLC=25.00\r\n"),
                     cp(u"Hint=Авар"), QStringLiteral("Авария насоса"), kProjectFileCap, true,
                     [this](const QString &p) {
                         // The project's tree is written beside it so record 1 exists once the
                         // project loads.
                         write(QStringLiteral("P3.tre"), {QStringLiteral("P3"), QStringLiteral("\tFL")});
                         // Notes from the load and texts the loader put to the operator through
                         // prompts are both taken as said.
                         const ProjectLoadResult r = core.LoadProject(p);
                         const TItemRec *rec = core.project().record(1);
                         return Outcome{r.notes + prompts->texts(), r.status == ProjectLoadStatus::Missing,
                                        rec ? rec->Hint : QString()};
                     },
                     {}});
        // The list is not read from its path directly. An object with "P1" among its fields is
        // entered, added and selected, and the channel list that follows is what is checked.
        k.push_back({"list", PathObjects + QStringLiteral("/P1_list.lst"),
                     EncodeChenList(QStringLiteral("PLC_1"), 7, {channelRow()}), cp(u"   Hint=Авар"),
                     QStringLiteral("Авария насоса"), kListFileCap, true,
                     [this](const QString &) {
                         // Objects left by earlier cases are removed first, so the add and select
                         // below act on row 0.
                         clearObjects();
                         objects.enterFields({QStringLiteral("Насос"), QStringLiteral("Насос 1"), QString(),
                                              QStringLiteral("P1")});
                         objects.chooseIcon(0);
                         objects.addObject();
                         objects.ListObjetsSelect(0);
                         return Outcome{core.logLines() + prompts->texts(), chen.list().isEmpty(),
                                        chen.list().isEmpty() ? QString() : chen.list().item(0).Caption};
                     },
                     [this](const QString &p) {
                         // The save adds tree branch 1 to the list and writes it over the list
                         // file.
                         chen.addBranch(1);
                         chen.SaveList(p);
                     }});
        k.push_back({"object", PathObjects + QStringLiteral("/ObjList.ols"),
                     EncodeObjList(QStringLiteral("PLC_1"), 7, {{QStringLiteral("Насос"), QStringLiteral("Насос 1"),
                                                                 QStringLiteral("основной"), QStringLiteral("P1"), 3}}),
                     cp(u"   Capt=Насос"), QStringLiteral("Насос 1"), kListFileCap, true,
                     [this](const QString &p) {
                         // Rows left by the list kind, which adds an object, would otherwise make
                         // an unread file look read.
                         clearObjects();
                         objects.OpenListObj(p);
                         const ListModel &rows = objects.ListViewObjets();
                         return Outcome{core.logLines() + prompts->texts(), rows.isEmpty(),
                                        rows.isEmpty() ? QString() : rows.item(0).SubItems.value(ObjName)};
                     },
                     {}});
        k.push_back({"graph", QStringLiteral("gGraph/Plot.cfg"), graphConfig(), cp(u"Channel0.Title = Насос"),
                     QStringLiteral("Насос 1"), kSettingsFileCap, true,
                     [this](const QString &p) {
                         // A fresh model for each reading. It is kept in the fixture because the
                         // save lambda writes this same model.
                         graph = std::make_unique<PlotModel>();
                         GraphCore g(*graph);
                         QStringList errors;
                         // Errors from CreateGraph are the only things said for a graph.
                         g.CreateGraph(graphRows, QFileInfo(p).absolutePath(), false, false, &errors);
                         // A graph that could not take its file is a new one built from its rows.
                         const bool fresh = graph->channelCount() == 1 && graph->channel(0).title() == QStringLiteral("Ряд");
                         return Outcome{errors, fresh, graph->channelCount() ? graph->channel(0).title() : QString()};
                     },
                     [this](const QString &p) {
                         // The save writes the model read above into the file's folder under the
                         // name g.
                         GraphProps props;
                         props.set(graphkey::Name, QStringLiteral("g"));
                         props.set(graphkey::Place, QFileInfo(p).absolutePath());
                         GraphSaveRequest r;
                         r.plot = graph.get();
                         r.props = &props;
                         SaveGraphFolder(r, QDateTime(QDate(2024, 2, 2), QTime(8, 30)), nullptr);
                     }});
        // A binary file, so the CR-only and UTF-16 damages are skipped for it. The telling value
        // is sub-item 4 of the first row.
        k.push_back({"journal", QStringLiteral("LstOp.lst"), journalBytes(), cp(u"Пуск"), QStringLiteral("Пуск"),
                     kListViewFileCap, false,
                     [this](const QString &p) {
                         journal = std::make_unique<OperJournal>(p);
                         QStringList said;
                         // The journal reports through faultRaised. The lambda holds said by
                         // reference and is only fired during load below.
                         QObject::connect(journal.get(), &OperJournal::faultRaised,
                                          [&said](const QString &, const QString &m) { said << m; });
                         const LvfStatus st = journal->load();
                         // Any status other than Loaded counts as going on without the file.
                         return Outcome{said, st != LvfStatus::Loaded,
                                        journal->ListViewOperator().isEmpty()
                                            ? QString()
                                            : journal->ListViewOperator().item(0).SubItems.value(4)};
                     },
                     [this](const QString &) { journal->save(); }});
        return k;
    }

    static TItemRec channelRow()
    {
        TItemRec r;
        r.Name = QStringLiteral("FL");
        r.Hint = QStringLiteral("Авария насоса");
        r.ChenOK = true;
        r.TypeCh = QStringLiteral("Авария");
        r.AdrDampPLC = QStringLiteral("25.00");
        return r;
    }
    // Serialises a model with one channel and axis titled "Насос 1", the value the graph read
    // expects back.
    static QByteArray graphConfig()
    {
        PlotModel m;
        m.addChannel(QStringLiteral("Насос 1"), Qt::green, m.addYAxis(QStringLiteral("Насос 1")));
        return plotPropertiesBytes(m);
    }
    // One journal row encoded in the list-view format. Its fifth sub-item, "Пуск", is also the key
    // after which damage begins.
    static QByteArray journalBytes()
    {
        ListModel l;
        ListRow r;
        r.Caption = QStringLiteral("1");
        r.SubItems = {QStringLiteral("01.02.2024 08:30:00"), QStringLiteral("Команда"), QStringLiteral("1"),
                      QStringLiteral("Иванов"), QStringLiteral("Пуск")};
        l.add(r);
        QByteArray bytes;
        EncodeLVF(l.items(), bytes);
        return bytes;
    }

    // The object list emptied as the operator empties it, row by row.
    void clearObjects()
    {
        // Rows are deleted from the front one by one, the way the operator empties the list.
        while (!objects.ListViewObjets().isEmpty())
            objects.deleteObject(0);
    }

    // Built on the fixture's chen, so selecting an object loads that object's list into chen.
    ObjectsCore objects{chen};
    ListModel graphRows;
    std::unique_ptr<PlotModel> graph;
    std::unique_ptr<OperJournal> journal;
};

} // namespace

namespace {

// The three damages where the file cannot be read as an ordinary file within its cap. After any of
// these a save must leave the file as it is.
bool isRefusal(Damage d) { return d == Damage::LinkToDevZero || d == Damage::Fifo || d == Damage::OverCap; }

// The file as it was damaged is still there, at its name or kept beside it (".bad"): nothing was saved over it.
bool originalKept(const QString &path, Damage d, const QByteArray &good, qint64 cap)
{
    // The file's own name plus any name*.bad beside it. System and Hidden let the listing include
    // the FIFO and the link.
    const QFileInfo f(path);
    QStringList names{f.fileName()};
    names << QDir(f.absolutePath()).entryList({f.fileName() + QStringLiteral("*.bad")},
                                              QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &n : names) {
        const QString p = QDir(f.absolutePath()).filePath(n);
        const QFileInfo i(p);
        struct stat st {};
        // lstat looks at the link itself rather than /dev/zero behind it. Names that are gone are
        // skipped.
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0)
            continue;
        if (d == Damage::Fifo && S_ISFIFO(st.st_mode))
            return true;
        if (d == Damage::LinkToDevZero && i.isSymLink() && i.symLinkTarget() == QStringLiteral("/dev/zero"))
            return true;
        // The over-cap copy counts as kept only while it is a regular file of exactly cap + 1
        // bytes that still begins with the good content.
        if (d == Damage::OverCap && S_ISREG(st.st_mode) && st.st_size == cap + 1 && readFile(p).startsWith(good))
            return true;
    }
    return false;
}

} // namespace

TEST_F(DamagedSiteFiles, EveryKindSaysWhatItFoundGoesOnAndSavesOverNothing)
{
    // Ten damages in all. CR line ends and UTF-16 apply to text kinds only.
    const Damage damages[] = {Damage::LinkToDevZero, Damage::Fifo, Damage::OverCap, Damage::LongValue,
                              Damage::NulTail,       Damage::Utf8Bom, Damage::Utf8,  Damage::Empty,
                              Damage::CrOnly,        Damage::Utf16};
    for (const Kind &k : kinds()) {
        for (Damage d : damages) {
            // Line ends and encodings are forms of text only.
            if (!k.text && (d == Damage::CrOnly || d == Damage::Utf16))
                continue;
            SCOPED_TRACE(std::string(k.name) + ", " + damageName(d));
            // The list and object kinds carry full names under PathObjects. The others are
            // relative to the fixture folder.
            const QString path = QFileInfo(k.file).isAbsolute() ? k.file : dir.filePath(k.file);
            const QFileInfo fi(path);
            // Guards the removal below so it can only delete within the fixture folder.
            ASSERT_TRUE(fi.isAbsolute() && path.startsWith(dir.path() + QLatin1Char('/')) && !fi.fileName().isEmpty())
                << path.toStdString();
            // What the case before left: the file and what was kept beside it.
            for (const QString &n : QDir(fi.absolutePath()).entryList({fi.fileName(), fi.fileName() + QStringLiteral("*.bad")},
                                                                       QDir::AllEntries | QDir::System | QDir::Hidden))
                QFile::remove(QDir(fi.absolutePath()).filePath(n));
            // The cleanup has just removed the file and its .bad copies, so each damage starts
            // from a clean name.
            writeDamaged(path, k.good, d, k.key, k.cap);
            // Log and prompts are cleared so said holds only this reading.
            core.clearLog();
            prompts->clear();

            Outcome o;
            qint64 grewMiB = 0;
            // The reading runs under a time limit while growth in memory is measured. On a hang, o
            // stays default.
            EXPECT_TRUE(finishesWithin([&] { o = k.read(path); }, kHangMs, dir.path(), &grewMiB)) << "it hung";
            EXPECT_LT(grewMiB, kMaxGrowthMiB);
            // CR line ends are text read whole, with nothing to say.
            if (d != Damage::CrOnly) {
                ASSERT_FALSE(o.said.isEmpty()) << "nothing was said";
            }
            const QString said = o.said.join(QLatin1Char('\n'));
            // A damaged long value or NUL tail quoted whole would push the messages past this
            // size.
            EXPECT_LT(said.size(), 4000) << "a message never quotes what it could not take";
            switch (d) {
            // A file refused for its type or size must be treated as absent and named in the
            // message.
            case Damage::LinkToDevZero:
            case Damage::Fifo:
            case Damage::OverCap:
                EXPECT_TRUE(o.asMissing) << said.toStdString();
                EXPECT_TRUE(said.contains(fi.fileName())) << "the message names the file: " << said.toStdString();
                break;
            case Damage::LongValue:
                EXPECT_LE(o.value.size(), kMaxIniValueLength) << said.toStdString();
                break;
            case Damage::NulTail:
                EXPECT_FALSE(o.value.contains(QChar(0))) << said.toStdString();
                break;
            case Damage::Utf8Bom:
            case Damage::Utf8:
                // Binary kinds have no encoding to report, so only text kinds are held to the
                // value and the UTF-8 notice.
                if (k.text) {
                    EXPECT_EQ(o.value, k.value) << said.toStdString();
                    EXPECT_TRUE(said.contains(QStringLiteral("UTF-8"))) << said.toStdString();
                }
                break;
            case Damage::Empty:
                // An empty file may give an empty value, the good value, or the missing default.
                EXPECT_TRUE(o.value.isEmpty() || o.value == k.value || o.asMissing) << said.toStdString();
                break;
            case Damage::CrOnly:
            case Damage::Utf16:
                if (k.text) {
                    EXPECT_EQ(o.value, k.value) << said.toStdString();
                    // UTF-16 must be mentioned for UTF-16 input and only then. CR-only text reads
                    // back the good value with no such notice.
                    EXPECT_EQ(said.contains(QStringLiteral("UTF-16")), d == Damage::Utf16) << said.toStdString();
                }
                break;
            }
            // Text in another form than the system's own is read the same after the program saved over it.
            if (k.text && k.save && (d == Damage::CrOnly || d == Damage::Utf16)) {
                k.save(path);
                EXPECT_EQ(k.read(path).value, k.value) << "after the save";
            }
            // The save is tried after a refusal whether or not it throws, and the damaged file or
            // a .bad copy of it must still exist afterwards.
            if (k.save && isRefusal(d)) {
                try {
                    k.save(path);
                } catch (const std::exception &) {
                    // A save that refuses to replace what it could not read says so by its error.
                }
                EXPECT_TRUE(originalKept(path, d, k.good, k.cap)) << "the file was saved over";
            }
        }
    }
}
