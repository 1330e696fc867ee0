// Saved graphs: the property list, folder names kept inside the graph folder, a graph saved and reopened with the
// same data, "Plot.ini" holding the annotations and the window sections, reloading with files missing, the graph
// list, and the five files of an archive graph.
#include "monitor/graph/GraphCore.h"
#include "monitor/graph/GraphFiles.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotWidget.h"
#include "support/ChannelRows.h"
#include "support/DamagedFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

using namespace scada;

namespace {

// Returns a channel row with coefficient "10" and the tick as given.
ListRow fileChenRow(const QString &caption, const QString &address, bool checked = true)
{
    return test::graphChannelRow(caption, address, {.coef = QStringLiteral("10"), .checked = checked});
}

// Each test gets a temporary directory holding an empty graph folder "Chart/gTest", a property
// list pointing at it, and two rows, the second unticked. QTemporaryDir removes everything when
// the fixture ends.
class GraphFilesTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // If the temporary directory could not be made, the test stops here, before any path is
        // built from it.
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("Chart/gTest"));
        ASSERT_TRUE(QDir().mkpath(folder));
        props.set(graphkey::Name, QStringLiteral("Test"));
        props.set(graphkey::Created, QStringLiteral("2024г. янв. 15 - 12:00:00"));
        // Changed starts empty, so the save test can see the save fill it.
        props.set(graphkey::Changed, QString());
        props.set(graphkey::Channels, QStringLiteral("2"));
        props.set(graphkey::Place, folder);
        // Checkable rows let a reload read and set their ticks.
        rows.setCheckable(true);
        rows.add(fileChenRow(QStringLiteral("Температура"), QStringLiteral("0.10")));
        rows.add(fileChenRow(QStringLiteral("Давление"), QStringLiteral("0.11"), false));
    }
    QString file(const char *name) const { return QDir(folder).filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString folder;
    GraphProps props;
    ListModel rows;
};

TEST_F(GraphFilesTest, PropertyListLinesInTheOrderFirstSet)
{
    GraphProps p;
    // Setting "Название" twice keeps its first place but takes the last value, and the CR LF
    // inside a value becomes two spaces. The bytes are in code page 1251.
    p.set(QStringLiteral("Название"), QStringLiteral("a=b"));
    p.set(QStringLiteral("Создан"), QStringLiteral("x\r\ny"));
    p.set(QStringLiteral("Название"), QStringLiteral("c=d"));
    EXPECT_EQ(p.toBytes(), toCp1251(QStringLiteral("Название=c=d\r\nСоздан=x  y\r\n")));
    // Read back, each line splits at its first "=", so the value "c=d" survives whole.
    const GraphProps back = GraphProps::fromBytes(p.toBytes());
    EXPECT_EQ(back.value(QStringLiteral("Название")), QStringLiteral("c=d")) << "split at the first \"=\"";
    EXPECT_EQ(back.items().front().first, QStringLiteral("Название"));
    // A line ending in LF alone is taken, "B=" gives a key with an empty value, and the blank line
    // adds nothing, so there are two keys.
    EXPECT_EQ(GraphProps::fromBytes("A=1\nB=\r\n\r\n").count(), 2);
    // A name of megabytes (a damaged file) is taken up to a caption's length: the graph list shows it.
    EXPECT_EQ(GraphProps::fromBytes("A=" + QByteArray(4 << 20, 'x')).value(QStringLiteral("A")).size(),
              kMaxCaptionLength);
}

TEST_F(GraphFilesTest, FolderNamesStayInsideTheGraphFolder)
{
    // Each name maps to "g" plus the name with '.', '/', '\\', ':' and '"' each turned into '_'.
    // So "../../etc" gives six underscores, and "a.b" and "a_b" map to the same folder. A tab or a
    // line break refuses the name with an empty result.
    const struct {
        QString name;
        QString folder; // empty: refused
    } cases[] = {
        {QStringLiteral("a.b"), QStringLiteral("ga_b")},
        {QStringLiteral("a_b"), QStringLiteral("ga_b")},
        {QStringLiteral("../../etc"), QStringLiteral("g______etc")},
        {QStringLiteral("C:\\x"), QStringLiteral("gC__x")},
        {QStringLiteral(".."), QStringLiteral("g__")},
        {QStringLiteral("Насос №1 \"основной\""), QStringLiteral("gНасос №1 _основной_")},
        {QStringLiteral("a\tb"), QString()},
        {QStringLiteral("a\nb"), QString()},
    };
    for (const auto &c : cases) {
        QString why;
        EXPECT_EQ(GraphFolderName(c.name, &why), c.folder) << c.name.toStdString();
        // A reason is written exactly when the name is refused.
        EXPECT_EQ(why.isEmpty(), !c.folder.isEmpty()) << c.name.toStdString();
    }
}

TEST_F(GraphFilesTest, SavedGraphReopensWithTheSameData)
{
    // A widget holds the model here so that the picture can be drawn and saved as a JPEG.
    PlotWidget widget;
    PlotModel &plot = widget.model();
    GraphCore core(plot);
    ASSERT_EQ(core.CreateGraph(rows, folder, false, false), GraphCore::Build::Built);
    for (int i = 0; i < 4; ++i) {
        // Points are one second, 1/86400 of a day, apart, and channel 1 gets only the first two.
        plot.channel(0).addXY(45306.5 + i / 86400.0, 21.5 + i);
        if (i < 2)
            plot.channel(1).addXY(45306.5 + i / 86400.0, -1.25 * i);
    }
    plot.channel(0).setColor(QColor(0x12, 0x34, 0x56));
    plot.addAnnotation(PlotAnnotation{PlotAnnotation::Kind::Text, 45306.5, 22, 0, 0, 0, QStringLiteral("пуск")});
    GraphSaveRequest r;
    r.plot = &plot;
    r.props = &props;
    // Window settings given here must come back unchanged from the ini file.
    r.window = GraphWindowSettings{10, 20, 600, 800, false, true, true, 7};
    r.savePicture = [&widget](const QString &path, QString *error) {
        return widget.saveImage(path, "JPEG", 100, true, error);
    };
    QStringList errors;
    // The save time is passed in rather than read from a clock.
    ASSERT_TRUE(SaveGraphFolder(r, QDateTime(QDate(2024, 2, 1), QTime(8, 30)), &errors)) << errors.join('\n').toStdString();
    EXPECT_FALSE(props.value(graphkey::Changed).isEmpty());
    // The save writes five files: properties, points, ini, configuration and picture.
    for (const char *f : {graphfile::kProps, graphfile::kData, graphfile::kIni, graphfile::kConfig, graphfile::kPicture})
        EXPECT_TRUE(QFileInfo::exists(file(f))) << f;
    // A JPEG file begins with the bytes FF D8.
    EXPECT_TRUE(test::readFile(file(graphfile::kPicture)).startsWith("\xFF\xD8")) << "a JPEG picture";
    const QStringList ini = fromCp1251(test::readFile(file(graphfile::kIni))).split(QStringLiteral("\r\n"));
    // The ini file starts with the annotation count, and its [SCREEN] section comes before [PLOT].
    EXPECT_EQ(ini.value(0), QStringLiteral("AnnotationCount = 1")) << "the annotations come first";
    EXPECT_LT(ini.indexOf(QStringLiteral("[SCREEN]")), ini.indexOf(QStringLiteral("[PLOT]")));
    EXPECT_EQ(ReadGraphWindowSettings(IniFile(file(graphfile::kIni)), {}), r.window);
    EXPECT_EQ(GraphProps::fromBytes(test::readFile(file(graphfile::kProps))), props);

    // A new window on the same rows builds the saved plot: the same points, look and annotation.
    ListModel again;
    // These ticks are the opposite of the saved visibility, so the checks below prove that the
    // load resets them.
    again.add(fileChenRow(QStringLiteral("Температура"), QStringLiteral("0.10"), false));
    again.add(fileChenRow(QStringLiteral("Давление"), QStringLiteral("0.11"), true));
    PlotModel back;
    GraphCore reopened(back);
    ASSERT_EQ(reopened.CreateGraph(again, folder, false, false), GraphCore::Build::Built);
    ASSERT_EQ(back.channelCount(), 2);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(back.channel(c).count(), plot.channel(c).count()) << c;
        for (int i = 0; i < plot.channel(c).count(); ++i) {
            // The file keeps 15 significant digits: a date-time to about 10 microseconds.
            EXPECT_NEAR(back.channel(c).x(i), plot.channel(c).x(i), 1e-9);
            EXPECT_DOUBLE_EQ(back.channel(c).y(i), plot.channel(c).y(i));
        }
    }
    EXPECT_EQ(back.channel(0).color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(back.annotationCount(), 1);
    EXPECT_TRUE(again.item(0).Checked) << "the ticks follow the saved channels' visibility";
    EXPECT_FALSE(again.item(1).Checked);
    // The channel addresses still come from the rows: word 11 from the address "0.11".
    EXPECT_EQ(reopened.chen(1).Wrd, 11);

    // A third row against a graph of two saved channels makes the build return CountMismatch.
    again.add(fileChenRow(QStringLiteral("X"), QStringLiteral("0.12"))); // another number of rows: the build stops
    EXPECT_EQ(reopened.CreateGraph(again, folder, false, false), GraphCore::Build::CountMismatch);
}

namespace {

// A graph of two channels with points, saved into the fixture's folder.
void saveGraphWithPoints(ListModel &rows, const QString &folder, GraphProps &props)
{
    PlotModel plot;
    GraphCore core(plot);
    ASSERT_EQ(core.CreateGraph(rows, folder, true, false), GraphCore::Build::Built);
    // Five points a second apart, 20 + i in channel 0 and -i in channel 1, so each value shows its
    // index.
    for (int i = 0; i < 5; ++i) {
        plot.channel(0).addXY(45306.5 + i / 86400.0, 20 + i);
        plot.channel(1).addXY(45306.5 + i / 86400.0, -i);
    }
    GraphSaveRequest r;
    r.plot = &plot;
    r.props = &props;
    QStringList errors;
    ASSERT_TRUE(SaveGraphFolder(r, QDateTime(QDate(2024, 2, 1), QTime(8, 30)), &errors))
        << errors.join('\n').toStdString();
}

} // namespace

// One bad value in "Plot.cfg", of each kind a value can be, keeps its default with one message naming the file and
// the key; the rest of the graph loads, its points included, and the next save keeps them.
TEST_F(GraphFilesTest, OneBadValueOfEachKindLoadsTheRestOfTheGraph)
{
    // Each case below starts from this saved configuration and these points.
    saveGraphWithPoints(rows, folder, props);
    const QByteArray cfg = test::readFile(file(graphfile::kConfig));
    const QByteArray dat = test::readFile(file(graphfile::kData));
    const char *cases[][2] = {
        {"Channel0.MarkersSize", "NaN"},       // an integer
        {"Channel0.TraceLineWidth", "1e9"},    // an integer out of its range
        {"YAxis1.Min", "NaN"},                 // a floating value
        {"YAxis1.Span", "-5"},                 // a range that is none
        {"Channel1.Visible", "yes"},           // a switch
        {"Channel0.Color", "#FF0000"},         // a colour
        {"Channel0.MarkersStyle", "99"},       // an enumeration
        {"YAxis0.TitleFont.Size", "0"},        // a font's size
        {"ChannelCount", "two"},               // a count
    };
    for (const auto &c : cases) {
        QByteArray bad = cfg;
        // The key is matched at a line start, as "\nKey = ", so a longer key ending in the same
        // text is not hit.
        const QByteArray key = QByteArray("\n") + c[0] + " = ";
        const qsizetype at = bad.indexOf(key);
        ASSERT_GE(at, 0) << c[0];
        // Replaces the value, from just after "= " up to the line's '\r', with the bad text.
        bad.replace(at + key.size(), bad.indexOf('\r', at) - at - key.size(), c[1]);
        test::writeFile(file(graphfile::kConfig), bad);
        // The points are written back each time because the previous case's save rewrote them.
        test::writeFile(file(graphfile::kData), dat);

        PlotModel plot;
        GraphCore core(plot);
        QStringList errors;
        ASSERT_EQ(core.CreateGraph(rows, folder, false, false, &errors), GraphCore::Build::Built) << c[0];
        ASSERT_EQ(errors.size(), 1) << c[0] << ": " << errors.join('|').toStdString();
        // The message names both the key and the configuration file.
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c[0])) && errors[0].contains(file(graphfile::kConfig)))
            << errors[0].toStdString();
        ASSERT_EQ(plot.channelCount(), 2) << c[0];
        EXPECT_EQ(plot.channel(0).count(), 5) << c[0] << ": the points load";
        EXPECT_EQ(plot.channel(1).y(4), -4) << c[0];

        GraphSaveRequest r;
        r.plot = &plot;
        r.props = &props;
        // The graph, loaded with one value at its default, is saved and reopened, and its five
        // points must survive.
        ASSERT_TRUE(SaveGraphFolder(r, QDateTime(QDate(2024, 2, 2), QTime(8, 30)), &errors)) << c[0];
        PlotModel back;
        GraphCore reopened(back);
        ASSERT_EQ(reopened.CreateGraph(rows, folder, false, false), GraphCore::Build::Built) << c[0];
        EXPECT_EQ(back.channel(0).count(), 5) << c[0] << ": the save kept the points";
    }
    // A bad value keeps the rest of the file in use, so no copy of the configuration is set aside.
    EXPECT_FALSE(QFileInfo::exists(file(graphfile::kConfig) + QStringLiteral(".bad"))) << "nothing was damaged whole";
}

// One bad cell in "Plot.dat" loses that point alone: the graph opens with every other point and a gap there, the load
// says once which file and how many cells it skipped, and the next save writes every point loaded, the file as it was
// kept aside.
TEST_F(GraphFilesTest, OneBadCellOfThePointsLosesThatPointAlone)
{
    saveGraphWithPoints(rows, folder, props);
    const QByteArray dat = test::readFile(file(graphfile::kData));
    QList<QByteArray> lines = dat.split('\n');
    QList<QByteArray> cells = lines[3].split('\t');
    cells[1] = "12x4"; // channel 0's value of its third point
    lines[3] = cells.join('\t');
    const QByteArray damaged = lines.join('\n');
    test::writeFile(file(graphfile::kData), damaged);

    PlotModel plot;
    GraphCore core(plot);
    QStringList errors;
    // The load goes on, and one message gives the file and the counts of bad cells and rows.
    ASSERT_EQ(core.CreateGraph(rows, folder, false, false, &errors), GraphCore::Build::Built);
    ASSERT_EQ(errors.size(), 1) << errors.join('|').toStdString();
    EXPECT_TRUE(errors[0].contains(file(graphfile::kData) + QStringLiteral(": cells that do not read: 1, in rows: 1")))
        << errors[0].toStdString();
    const PlotChannel &a = plot.channel(0);
    ASSERT_EQ(a.count(), 5);
    // Only the bad cell becomes a null point. Channel 0 keeps its other four values, and channel 1
    // keeps its value on the same row.
    EXPECT_EQ(a.kind(2), PointKind::Null) << "a gap where the cell was";
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(a.y(i), 20 + i);
    EXPECT_EQ(plot.channel(1).count(), 5);
    EXPECT_EQ(plot.channel(1).y(2), -2);

    GraphSaveRequest r;
    r.plot = &plot;
    r.props = &props;
    ASSERT_TRUE(SaveGraphFolder(r, QDateTime(QDate(2024, 2, 2), QTime(8, 30)), &errors));
    const QByteArray saved = test::readFile(file(graphfile::kData));
    // The save writes the gap as "Null", which is two bytes longer than "22", hence the size plus
    // 2.
    EXPECT_EQ(saved.split('\n')[3].split('\t')[1], "Null");
    EXPECT_EQ(saved.size(), dat.size() + 2) << "every point, the bad one's \"22\" now \"Null\"";
    // The damaged file is kept aside as ".bad", byte for byte.
    EXPECT_EQ(test::readFile(file(graphfile::kData) + QStringLiteral(".bad")), damaged);
}

// A "Plot.cfg" that cannot be taken at all (another file type, a pipe, a device, one over its cap) is copied or moved
// aside with the points of "Plot.dat", the graph opens as a new one from its rows, and a save replaces neither.
TEST_F(GraphFilesTest, AGraphFileThatCouldNotBeReadIsNeverSavedOver)
{
    saveGraphWithPoints(rows, folder, props);
    const QByteArray dat = test::readFile(file(graphfile::kData));
    const QString cfg = file(graphfile::kConfig);
    // A file with another "File Type" is copied aside and left in place. A FIFO and a link to the
    // device /dev/zero are moved aside.
    const struct {
        const char *what;
        std::function<void()> damage;
        bool copied; // kept as a copy (read but not taken), else moved
    } cases[] = {
        {"another file type", [&] { test::writeFile(cfg, "File Type = Something Else\r\n"); }, true},
        {"a named pipe", [&] { ::mkfifo(QFile::encodeName(cfg).constData(), 0644); }, false},
        {"a link to /dev/zero", [&] { QFile::link(QStringLiteral("/dev/zero"), cfg); }, false},
    };
    for (const auto &c : cases) {
        // Clears the ".bad" entries left by the previous case. QDir::System also lists FIFOs and
        // device files, which AllEntries alone would skip.
        for (const QString &f : QDir(folder).entryList({QStringLiteral("*.bad")}, QDir::AllEntries | QDir::System))
            QFile::remove(QDir(folder).filePath(f));
        // The configuration is removed first because mkfifo and QFile::link do not replace an
        // existing path.
        QFile::remove(cfg);
        c.damage();
        test::writeFile(file(graphfile::kData), dat);

        PlotModel plot;
        GraphCore core(plot);
        QStringList errors;
        ASSERT_EQ(core.CreateGraph(rows, folder, false, false, &errors), GraphCore::Build::Built) << c.what;
        EXPECT_EQ(errors.size(), 2) << c.what << ": " << errors.join('|').toStdString();
        // The graph is built new from the two rows rather than from the files.
        EXPECT_EQ(plot.channelCount(), 2) << c.what << ": a new graph from the rows";
        EXPECT_EQ(test::readFile(file(graphfile::kData) + QStringLiteral(".bad")), dat) << c.what;
        EXPECT_EQ(QFileInfo::exists(cfg + QStringLiteral(".bad")), true) << c.what;
        EXPECT_EQ(QFileInfo::exists(cfg), c.copied) << c.what;

        GraphSaveRequest r;
        r.plot = &plot;
        r.props = &props;
        // This save's result is not checked. What matters is that the files set aside are not
        // replaced.
        SaveGraphFolder(r, QDateTime(QDate(2024, 2, 2), QTime(8, 30)), &errors);
        EXPECT_EQ(test::readFile(file(graphfile::kData) + QStringLiteral(".bad")), dat) << c.what;
        if (c.copied) {
            EXPECT_EQ(test::readFile(cfg + QStringLiteral(".bad")), QByteArray("File Type = Something Else\r\n"));
        }
    }
}

TEST_F(GraphFilesTest, SavingIntoAFolderThatIsGoneDoesNothing)
{
    PlotModel plot;
    // Place now points at a folder that does not exist.
    props.set(graphkey::Place, dir.filePath(QStringLiteral("Chart/gGone")));
    GraphSaveRequest r;
    r.plot = &plot;
    r.props = &props;
    QStringList errors;
    // The save returns false with no message and does not create the folder.
    EXPECT_FALSE(SaveGraphFolder(r, QDateTime::currentDateTime(), &errors));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Chart/gGone"))));
    // A property list with no Place at all is refused too.
    GraphProps empty;
    r.props = &empty;
    EXPECT_FALSE(SaveGraphFolder(r, QDateTime::currentDateTime(), &errors));
}

TEST_F(GraphFilesTest, ReloadSaysWhichFilesAreMissing)
{
    PlotModel plot;
    QStringList missing, errors;
    // In an empty folder each missing file is listed with "Нет файла: ", configuration before
    // points, and neither counts as an error.
    ReloadGraphFolder(plot, folder, &missing, &errors);
    EXPECT_EQ(missing, (QStringList{QStringLiteral("Нет файла: ") + file(graphfile::kConfig),
                                    QStringLiteral("Нет файла: ") + file(graphfile::kData)}));
    EXPECT_TRUE(errors.isEmpty());
    // A configuration of another file type is an error, not a missing file.
    test::writeFile(file(graphfile::kConfig), "File Type = Something Else\r\n");
    missing.clear();
    ReloadGraphFolder(plot, folder, &missing, &errors);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Incompatible Plot Configuration File Type")));
}

TEST_F(GraphFilesTest, WindowSectionsDefaults)
{
    // This ini holds only the annotation count, so every window key is missing.
    const GraphWindowSettings d = ReadGraphWindowSettings(IniFile::fromBytes("AnnotationCount = 0\r\n"),
                                                          GraphWindowSettings{1, 2, 3, 4, false, true, true, 9});
    EXPECT_EQ(d, (GraphWindowSettings{100, 63, 932, 1279, true, true, true, 3}))
        << "missing keys take their defaults; HintsCh and Markers keep the current values";
    // A [SCREEN] section with Bord=0 turns the border off.
    EXPECT_FALSE(ReadGraphWindowSettings(IniFile::fromBytes("[SCREEN]\r\nBord=0\r\n"), {}).border);
}

TEST_F(GraphFilesTest, GraphListTakesOnlyGraphFoldersAndTheirNames)
{
    const QString chart = dir.filePath(QStringLiteral("Chart"));
    // Saving the properties into gTest gives that folder the name "Test".
    props.save(file(graphfile::kProps));
    ASSERT_TRUE(QDir().mkpath(chart + QStringLiteral("/gNoProps")));
    // "other" lacks the "g" prefix, and "gLink" is a symbolic link to a folder outside "Chart";
    // neither is listed.
    ASSERT_TRUE(QDir().mkpath(chart + QStringLiteral("/other")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), chart + QStringLiteral("/gLink")));
    std::vector<GraphFolderInfo> list;
    ASSERT_TRUE(ListGraphFolders(chart, &list));
    // gNoProps is listed first, with an empty name, and gTest second.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(QFileInfo(list[0].folder).fileName(), QStringLiteral("gNoProps"));
    EXPECT_TRUE(list[0].name.isEmpty());
    EXPECT_EQ(list[1].name, QStringLiteral("Test"));
    // A chart folder that does not exist makes the call return false.
    EXPECT_FALSE(ListGraphFolders(dir.filePath(QStringLiteral("none")), &list));
}

// A property list takes no more lines and keys than a graph's list holds, whatever its file holds under the cap:
// the rest is refused, said naming the file, and the file kept aside byte for byte before a save can replace it.
// Each row is checked by what it holds, the note and how far the memory grew.
TEST_F(GraphFilesTest, APropertyListTakesWhatAGraphsListHolds)
{
    // The head holds two keys, the name and the channel count, in code page 1251.
    const QByteArray head = toCp1251(u"Название=Test\r\nКаналов=2\r\n");
    QByteArray manyKeys, oneKey;
    for (int i = 0; i < 200000; ++i) {
        // Builds 200,000 distinct keys "K000000" to "K199999", and 200,000 lines of the one key
        // "K".
        manyKeys += "K" + QByteArray::number(i).rightJustified(6, '0') + "=" + QByteArray::number(i % 100000) + "\r\n";
        oneKey += "K=" + QByteArray::number(i) + "\r\n";
    }
    const struct {
        const char *name;
        QByteArray bytes;
        int count;      // keys read
        bool refused;   // said, and kept aside
    } cases[] = {
        {"control", head, 2, false},
        {"200,000 keys (2.9 MB)", head + manyKeys, kMaxGraphProps, true},
        {"one key 200,000 times", head + oneKey, 3, true},
        {"padded with CR to 8 MB", head + QByteArray((8 << 20) - head.size(), '\r'), 2, false},
    };
    for (const auto &c : cases) {
        const QString path = file(graphfile::kProps);
        // A ".bad" from the previous case is removed so the existence check below sees only this
        // case's.
        QFile::remove(path + QStringLiteral(".bad"));
        test::writeFile(path, c.bytes);
        GraphProps p;
        QStringList notes;
        qint64 grewMiB = 0;
        // The load must end within test::kHangMs, and the memory must grow by less than 64 MiB.
        ASSERT_TRUE(test::finishesWithin([&] { EXPECT_TRUE(p.load(path, &notes)); }, test::kHangMs, dir.path(),
                                         &grewMiB))
            << c.name;
        EXPECT_LT(grewMiB, 64) << c.name;
        EXPECT_EQ(p.count(), c.count) << c.name;
        EXPECT_EQ(p.value(graphkey::Name), QStringLiteral("Test")) << c.name;
        ASSERT_EQ(notes.size(), c.refused ? 1 : 0) << c.name << ": " << notes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral(".bad")), c.refused) << c.name;
        if (c.refused) {
            // The note names both the file and where it was kept.
            EXPECT_TRUE(notes[0].contains(path) && notes[0].contains(path + QStringLiteral(".bad"))) << c.name;
            EXPECT_EQ(test::readFile(path + QStringLiteral(".bad")), c.bytes) << c.name;
        }
        // The graph list still shows the name "Test" and carries the same note.
        std::vector<GraphFolderInfo> list;
        ASSERT_TRUE(ListGraphFolders(dir.filePath(QStringLiteral("Chart")), &list));
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0].name, QStringLiteral("Test")) << c.name;
        EXPECT_EQ(list[0].notes.size(), c.refused ? 1 : 0) << c.name;
    }
}

TEST_F(GraphFilesTest, ArchiveGraphFiveFilesWithACommonName)
{
    PlotModel plot;
    GraphCore core(plot);
    // No folder is given, so the graph is built from the rows alone.
    ASSERT_EQ(core.CreateGraph(rows, QString(), false, false), GraphCore::Build::Built);
    plot.channel(0).addXY(45306.5, 1);
    const QString base = dir.filePath(QStringLiteral("arc"));
    QStringList errors;
    // Writes the base name plus ".dat", ".ini", ".cfg", ".lst" and ".prm".
    ASSERT_TRUE(SaveArchiveGraph(base, plot, props, rows, QDateTime(QDate(2024, 2, 1), QTime(8, 30)), &errors));
    for (const char *ext : {".dat", ".ini", ".cfg", ".lst", ".prm"})
        EXPECT_TRUE(QFileInfo::exists(base + QString::fromLatin1(ext))) << ext;
    GraphProps saved;
    ASSERT_TRUE(saved.load(base + QStringLiteral(".prm")));
    // The ".prm" file holds the property list, with Changed filled in by the save.
    EXPECT_EQ(saved.value(graphkey::Channels), QStringLiteral("2"));
    EXPECT_FALSE(saved.value(graphkey::Changed).isEmpty());
    ListModel lst;
    // The ".lst" file holds the channel rows, both of them.
    EXPECT_EQ(LoadListViewLVF(lst, base + QStringLiteral(".lst")), LvfStatus::Loaded);
    EXPECT_EQ(lst.count(), 2);
}

} // namespace
