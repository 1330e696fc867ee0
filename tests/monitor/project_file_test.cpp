// The project loader on one fixture and its variants: real ".pro" and ".tre" files in a temporary folder.
#include "monitor/project/MonitorText.h"
#include "monitor/project/ProjectFile.h"
#include "monitor/project/ProjectModel.h"
#include "monitor/project/NetTree.h"
#include "monitor_support.h"
#include "support/DamagedFiles.h"
#include "platform/Codec1251.h"
#include "platform/Prompts.h"
#include "tags/ChenKinds.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <iterator>
#include <limits>

using namespace scada;
using namespace scada::test;

namespace {

const QStringList kTree{QStringLiteral("Установка"), QStringLiteral("\tКонтур №1"),
                        QStringLiteral("\t\tT1 node"), QStringLiteral("\t\tFL node"), QStringLiteral("\tBR 2")};

QStringList rootPro(int itemsCount)
{
    return {QStringLiteral("[RootPro]"),       QStringLiteral("Name=PLC_1"),
            QStringLiteral("Caption=Плант"),   QStringLiteral("Protect=1"),
            QStringLiteral("IPRO=7"),          QStringLiteral("ServerCount=2"),
            QStringLiteral("ItemsCount=%1").arg(itemsCount), QStringLiteral("IndxDumpSCADA=3"),
            QStringLiteral("ImageIndex=4"),    QStringLiteral("StateIndex=x")};
}

QStringList item1() { return {QStringLiteral("[Item_1]"), QStringLiteral("ChenOK=0"), QStringLiteral("Protect=1"),
                              QStringLiteral("Name=K1"), QStringLiteral("ImagIndex=1")}; }
QStringList item2()
{
    return {QStringLiteral("[Item_2]"),         QStringLiteral("  Name=T1  "),       QStringLiteral("Hint=Температура T1"),
            QStringLiteral("ChenOK=1"),         QStringLiteral("TypeCh=Параметр"),   QStringLiteral("Format=Int"),
            QStringLiteral("ValType=°C"),       QStringLiteral("Mul=10"),            QStringLiteral("AdrDampPLC=407.03"),
            QStringLiteral("Index=$1F"),        QStringLiteral("IndexTree="),        QStringLiteral("ImagIndex=9"),
            QStringLiteral("VisiOK=True"),      QStringLiteral("SaveOK=01"),         QStringLiteral("ComparOK=1"),
            QStringLiteral("Prior=2"),          QStringLiteral("CompMax=300")};
}
QStringList item3()
{
    return {QStringLiteral("[Item_3]"), QStringLiteral("Name = FL"), QStringLiteral("hint=Авария насоса"),
            QStringLiteral("CHENOK=1"), QStringLiteral("TypeCh=Авария"), QStringLiteral(""),
            QStringLiteral("AdrDampPLC=12.05"), QStringLiteral("Name=second")};
}
QStringList item4() { return {QStringLiteral("[Item_4]"), QStringLiteral("ChenOK=0"), QStringLiteral("Name=B2")}; }

class ProjectLoader : public MonitorFixture {
protected:
    ProjectLoadResult load(const QStringList &pro, const QStringList &tre = kTree, bool iconsByKind = false)
    {
        const QString file = write(QStringLiteral("P.pro"), pro);
        write(QStringLiteral("P.tre"), tre);
        return model.load(file, iconsByKind);
    }
    ProjectModel model;
    ScriptedPromptsScope prompts;
};

} // namespace

TEST_F(ProjectLoader, LoadsTheFixture)
{
    QSignalSpy rebuilt(&model, &ProjectModel::treeRebuilt);
    const auto r = load(rootPro(4) + item1() + item2() + item3() + item4());
    ASSERT_EQ(r.status, ProjectLoadStatus::Loaded);
    EXPECT_EQ(rebuilt.size(), 1);
    EXPECT_TRUE(ProjectLoaded);
    EXPECT_EQ(ProjectName, QStringLiteral("PLC_1"));
    EXPECT_EQ(ProjectRec.Caption, QStringLiteral("Плант"));
    EXPECT_TRUE(ProjectRec.Protect);
    EXPECT_EQ(ProjectIPRO, 7);
    EXPECT_EQ(ServerCount, 2);
    EXPECT_EQ(IndxDumpSCADA, 3);
    ASSERT_EQ(model.count(), 5);
    EXPECT_EQ(model.node(0)->ImageIndex, 4);
    EXPECT_EQ(model.node(0)->StateIndex, -1); // malformed: the default
    EXPECT_FALSE(model.record(0)->ChenOK);

    const TItemRec &t1 = *model.record(2);
    EXPECT_EQ(t1.Name, QStringLiteral("T1"));
    EXPECT_EQ(t1.Index, 31);      // hexadecimal
    EXPECT_EQ(t1.IndexTree, -1);  // empty
    EXPECT_TRUE(t1.ChenOK);
    EXPECT_FALSE(t1.VisiOK);      // "True" is not "1"
    EXPECT_FALSE(t1.SaveOK);      // nor is "01"
    EXPECT_TRUE(t1.ComparOK);
    EXPECT_EQ(t1.AdrWord, 407);
    EXPECT_EQ(t1.AdrBit, 3);
    EXPECT_EQ(t1.PLCN, 3);
    EXPECT_FALSE(t1.DiscretOK);
    EXPECT_EQ(t1.ImagIndex, 9);
    EXPECT_EQ(t1.StatIndex, 9);
    EXPECT_EQ(t1.SelIndex, 9);
    EXPECT_EQ(t1.Prior, 2);
    EXPECT_EQ(t1.Ins, QString());
    EXPECT_EQ(model.node(2)->Text, QStringLiteral("Температура T1")); // a channel node shows its Hint
    EXPECT_EQ(model.node(2)->ImageIndex, 9);

    const TItemRec &fl = *model.record(3);
    EXPECT_EQ(fl.Name, QStringLiteral("second")); // "Name = FL" has the key "Name ", not "Name"
    EXPECT_EQ(fl.Hint, QStringLiteral("Авария насоса"));
    EXPECT_TRUE(fl.ChenOK);        // keys without regard to case
    EXPECT_TRUE(fl.DiscretOK);
    EXPECT_EQ(fl.AdrBit, 5);       // read past the empty line: it does not end the section
    EXPECT_EQ(fl.ImagIndex, -1);   // missing integer

    EXPECT_EQ(model.node(1)->Text, QStringLiteral("Контур №1")); // no address: the tree file's caption
    EXPECT_EQ(model.record(4)->Name, QStringLiteral("B2")); // the file's last line is a key of the last section
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(ProjectLoader, Variants)
{
    struct Case {
        const char *name;
        QStringList pro;
        ProjectLoadStatus status;
        bool warned;
    };
    const Case cases[] = {
        {"sections out of order", rootPro(4) + item4() + item3() + item2() + item1(), ProjectLoadStatus::Loaded, false},
        {"ItemsCount too small", rootPro(3) + item1() + item2() + item3() + item4(), ProjectLoadStatus::Refused, true},
        {"ItemsCount too large", rootPro(5) + item1() + item2() + item3() + item4(), ProjectLoadStatus::Refused, true},
        {"header in another case", QStringList{QStringLiteral("[rootpro]"), QStringLiteral("itemscount = 4")} + item1()
                                       + item2() + item3() + item4(),
         ProjectLoadStatus::Loaded, false},
        {"a missing section gives an empty record", rootPro(4) + item1() + item2() + item4(), ProjectLoadStatus::Loaded, false},
        {"an item header with blanks is no header", rootPro(4) + item1() + item2() + item4()
                                                        + QStringList{QStringLiteral("[Item_3] "), QStringLiteral("Name=x")},
         ProjectLoadStatus::Loaded, false},
    };
    for (const Case &c : cases) {
        prompts->clear();
        const auto r = load(c.pro);
        EXPECT_EQ(r.status, c.status) << c.name;
        const bool warned = !prompts->shown().empty();
        EXPECT_EQ(warned, c.warned) << c.name;
        if (c.warned) {
            // The project-data error's own text, then the files and counts that do not match.
            const QString said = prompts->texts().first();
            EXPECT_TRUE(said.startsWith(QString::fromUtf8(kProjectDataError))) << c.name;
            EXPECT_TRUE(said.contains(QStringLiteral(".pro: ItemsCount=")) && said.contains(QStringLiteral(".tre: 4")))
                << c.name << ": " << said.toStdString();
        }
        ASSERT_EQ(model.count(), 5) << c.name;
        for (int i = 0; i < model.count(); ++i)
            EXPECT_EQ(model.record(i) != nullptr, c.status == ProjectLoadStatus::Loaded) << c.name << " node " << i;
        if (c.status == ProjectLoadStatus::Loaded) {
            EXPECT_EQ(model.record(2)->AdrWord, 407) << c.name;
            const bool hasItem3 = c.pro.contains(QStringLiteral("[Item_3]"));
            EXPECT_EQ(model.record(3)->ChenOK, hasItem3) << c.name;
        }
    }
}

// The file is read in one pass over its bytes: line ends, a missing last line end, repeated keys and sections,
// and brackets where no section begins must give what the line-by-line rules give.
TEST_F(ProjectLoader, OnePassEdgeCases)
{
    const QString tree = dir.filePath(QStringLiteral("P.tre"));
    writeFile(tree, toCp1251(kTree.join(QStringLiteral("\n"))));
    const auto loadBytes = [&](const QByteArray &bytes) {
        writeFile(dir.filePath(QStringLiteral("P.pro")), bytes);
        return model.load(dir.filePath(QStringLiteral("P.pro")), false);
    };
    const QByteArray root = "[RootPro]\r\nName=PLC_1\r\nItemsCount=4\r\nIndxDumpSCADA=3\r\n";
    const QByteArray items = "[Item_1]\r\nName=K1\r\n[Item_2]\r\nName=T1\r\nAdrDampPLC=407.03\r\n"
                             "[Item_3]\r\nName=FL\r\n[Item_4]\r\nName=B2";
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *names[4]; // Name of items 1..4 as loaded
        const char *hint2;    // Hint of item 2
    };
    const Case cases[] = {
        {"CR LF, no line end after the last line", root + items, {"K1", "T1", "FL", "B2"}, ""},
        {"LF only", QByteArray(root + items).replace("\r\n", "\n"), {"K1", "T1", "FL", "B2"}, ""},
        {"CR alone", QByteArray(root + items).replace("\r\n", "\r"), {"K1", "T1", "FL", "B2"}, ""},
        {"mixed line ends, a stray CR before a line end", "[RootPro]\nItemsCount=4\r\n[Item_1]\r\nName=K1\r\r\n"
                                                          "[Item_2]\nName=T1\r\n[Item_3]\r\nName=FL\n[Item_4]\nName=B2\r\n",
         {"K1", "T1", "FL", "B2"}, ""},
        {"the first of two equal keys counts, in any case", root + "[Item_1]\r\nName=K1\r\nNAME=K2\r\nname=K3\r\n"
                                                                  "[Item_2]\r\nHint=first\r\nhint=second\r\nName=T1\r\n"
                                                                  "[Item_3]\r\nName=FL\r\n[Item_4]\r\nName=B2\r\n",
         {"K1", "T1", "FL", "B2"}, "first"},
        {"the first of two equal sections counts", root + items + "\r\n[Item_2]\r\nName=again\r\nHint=again\r\n",
         {"K1", "T1", "FL", "B2"}, ""},
        {"sections out of order, the header last",
         "[Item_4]\r\nName=B2\r\n[Item_2]\r\nName=T1\r\n[Item_1]\r\nName=K1\r\n[Item_3]\r\nName=FL\r\n" + root,
         {"K1", "T1", "FL", "B2"}, ""},
        {"a bracket inside a value begins nothing", root + "[Item_1]\r\nName=K1\r\n[Item_2]\r\nHint=Насос [резерв]\r\n"
                                                           " Name = x\r\nName=T1\r\n[Item_3]\r\nName=FL\r\n[Item_4]\r\nName=B2",
         {"K1", "T1", "FL", "B2"}, "Насос [резерв]"},
        {"an indented bracket ends the section but is no header", root + "[Item_1]\r\nName=K1\r\n  [Item_2]\r\nName=T1\r\n"
                                                                        "[Item_3]\r\nName=FL\r\n[Item_4]\r\nName=B2",
         {"K1", "", "FL", "B2"}, ""},
        {"a header with a leading zero or a blank is no header", root + "[Item_1]\r\nName=K1\r\n[Item_02]\r\nName=T1\r\n"
                                                                     "[Item_3 ]\r\nName=FL\r\n[Item_4]\r\nName=B2",
         {"K1", "", "", "B2"}, ""},
        {"an empty last section", root + "[Item_1]\r\nName=K1\r\n[Item_2]\r\nName=T1\r\n[Item_3]\r\nName=FL\r\n[Item_4]",
         {"K1", "T1", "FL", ""}, ""},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = toCp1251(QString::fromUtf8(c.bytes));
        const auto r = loadBytes(bytes);
        ASSERT_EQ(r.status, ProjectLoadStatus::Loaded) << c.name;
        EXPECT_EQ(r.header.ItemsCount, 4) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(model.record(i + 1)->Name, QString::fromUtf8(c.names[i])) << c.name << " item " << i + 1;
        EXPECT_EQ(model.record(2)->Hint, QString::fromUtf8(c.hint2)) << c.name;
        // The line-by-line routine finds the same lines in the same text (CR alone ends a line too).
        const QStringList source = fromCp1251(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        const ProjectSections sections(bytes);
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("Item_%1").arg(i);
            SectionCursor = 0;
            QStringList expected;
            LoadSectionValues(name, source, expected);
            // Empty lines at a section's end carry nothing (the empty rest after the file's last line end, the
            // empty line a stray CR ends).
            QStringList got = sections.section(name);
            for (QStringList *l : {&expected, &got})
                while (!l->isEmpty() && l->back().isEmpty())
                    l->removeLast();
            EXPECT_EQ(got, expected) << c.name << " " << name.toStdString();
        }
    }
}

TEST_F(ProjectLoader, RefusedLoadKeepsTheHeaderAndTheCaptions)
{
    load(rootPro(4) + item1() + item2() + item3() + item4());
    auto r = load(rootPro(9) + item1());
    EXPECT_EQ(r.status, ProjectLoadStatus::Refused);
    EXPECT_EQ(IndxDumpSCADA, 3);          // the header of the refused file is in place
    EXPECT_TRUE(ProjectLoaded);           // set by the first load, never cleared
    EXPECT_EQ(model.node(2)->Text, QStringLiteral("T1 node"));
    EXPECT_EQ(model.selectedChannel(), nullptr);
}

TEST_F(ProjectLoader, ItemsCountZeroLoadsNoRecord)
{
    const auto r = load(rootPro(0), {QStringLiteral("Only root")});
    EXPECT_EQ(r.status, ProjectLoadStatus::Empty);
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.record(0), nullptr);
    EXPECT_FALSE(ProjectLoaded);
}

TEST_F(ProjectLoader, TreeFileJumpStopsTheLoad)
{
    const auto r = load(rootPro(4) + item1() + item2() + item3() + item4(),
                        {QStringLiteral("R"), QStringLiteral("\tA"), QStringLiteral("\t\t\tB"), QStringLiteral("\tC")});
    EXPECT_EQ(r.status, ProjectLoadStatus::TreeError);
    EXPECT_FALSE(r.treeError.isEmpty());
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.record(1), nullptr);
    EXPECT_FALSE(ProjectLoaded);
}

// A tree file of more lines than a project holds stops the load at the bound, as a level jump does, and says so
// with the file and its count; ItemsCount does not matter then.
TEST_F(ProjectLoader, ATreeBeyondWhatAProjectHoldsStopsTheLoad)
{
    QStringList tre{QStringLiteral("R")};
    for (qsizetype n = 0; n < kMaxProjectNodes + 4; ++n)
        tre << QStringLiteral("\tA");
    const auto r = load(rootPro(int(kMaxProjectNodes + 4)), tre);
    EXPECT_EQ(r.status, ProjectLoadStatus::TreeError);
    EXPECT_TRUE(r.treeError.contains(dir.filePath(QStringLiteral("P.tre"))) && r.treeError.contains(QStringLiteral("(100005)")))
        << r.treeError.toStdString();
    EXPECT_EQ(model.count(), kMaxProjectNodes);
    EXPECT_EQ(model.record(1), nullptr);
    EXPECT_TRUE(prompts->shown().empty());
    EXPECT_FALSE(ProjectLoaded);
}

TEST_F(ProjectLoader, MissingFileChangesNothing)
{
    load(rootPro(4) + item1() + item2() + item3() + item4());
    QSignalSpy rebuilt(&model, &ProjectModel::treeRebuilt);
    EXPECT_EQ(model.load(dir.filePath(QStringLiteral("none.pro")), false).status, ProjectLoadStatus::Missing);
    EXPECT_EQ(model.count(), 5);
    EXPECT_EQ(rebuilt.size(), 0);
}

TEST_F(ProjectLoader, IconsByKindAndUnit)
{
    load(rootPro(4) + item1() + item2() + item3() + item4(), kTree, true);
    EXPECT_EQ(model.record(2)->ImagIndex, 140); // parameter in °C
    EXPECT_EQ(model.node(2)->SelectedIndex, 140);
    EXPECT_EQ(model.record(1)->ImagIndex, 1);   // a branch keeps its icon
}

// Channels whose kinds, units and stored icons repeat, change and come back: each record's discrete flag and icon
// are those its own kind, unit and icon give.
TEST_F(ProjectLoader, RepeatedKindsGiveEachRecordItsOwnFlagAndIcon)
{
    struct Channel {
        const char *kind, *unit;
        int icon;
    };
    const Channel channels[] = {{"Параметр", "°C", 9},  {"Параметр", "°C", 9},  {"Параметр", "°C", 3},
                                {"Параметр", "бар", 3}, {"Флаг", "", 3},        {"Флаг", "", 3},
                                {" команда ", "", 3},   {"Параметр", "°C", 9},  {"Уставка", "мин", 7},
                                {"Уставка", "мин", 7},  {"", "", 5},            {"Параметр", "", 5},
                                {"D_In", "°C", 9},      {"Параметр", "°C", 9},  {"Параметр", "x", 3},
                                {"Параметр", "x", 4}};
    const int n = int(std::size(channels));
    for (bool iconsByKind : {false, true}) {
        QStringList pro = rootPro(n);
        QStringList tre{QStringLiteral("Установка")};
        for (int i = 0; i < n; ++i) {
            pro << QStringLiteral("[Item_%1]").arg(i + 1) << QStringLiteral("ChenOK=1")
                << QStringLiteral("TypeCh=") + QString::fromUtf8(channels[i].kind)
                << QStringLiteral("ValType=") + QString::fromUtf8(channels[i].unit)
                << QStringLiteral("ImagIndex=%1").arg(channels[i].icon);
            tre << QStringLiteral("\tК%1").arg(i + 1);
        }
        ASSERT_EQ(load(pro, tre, iconsByKind).status, ProjectLoadStatus::Loaded);
        for (int i = 0; i < n; ++i) {
            const TItemRec &r = *model.record(i + 1);
            const QString kind = QString::fromUtf8(channels[i].kind).trimmed();
            const QString unit = QString::fromUtf8(channels[i].unit);
            EXPECT_EQ(r.DiscretOK, D_Chen(kind)) << i;
            const int icon = iconsByKind ? ImIndexChenTree(kind, unit, channels[i].icon) : channels[i].icon;
            EXPECT_EQ(r.ImagIndex, icon) << i << " " << iconsByKind;
            EXPECT_EQ(model.node(i + 1)->SelectedIndex, icon) << i << " " << iconsByKind;
        }
    }
}

// A section is found by its number wherever it stands: numbers far beyond the file's count of sections, the first
// of two equal headers in either range, numbers no header has. Numbers past what a project holds are never kept.
TEST(ProjectSectionsTest, ItemsFoundByNumber)
{
    const QByteArray bytes = "[RootPro]\r\nItemsCount=3\r\n[Item_2]\r\na=2\r\n[Item_1]\r\na=1\r\n"
                             "[Item_99999]\r\na=far\r\n[Item_2]\r\na=again\r\n[Item_99999]\r\na=far again\r\n"
                             "[Item_123456789]\r\na=past\r\n[Item_7]\r\na=7\r\nb=7\r\n";
    const ProjectSections s(bytes);
    std::vector<QByteArrayView> lines;
    const auto itemLines = [&](int i) {
        s.item(i, lines);
        QStringList out;
        for (QByteArrayView l : lines)
            out << fromCp1251(l);
        return out;
    };
    EXPECT_EQ(itemLines(1), QStringList{QStringLiteral("a=1")});
    EXPECT_EQ(itemLines(2), QStringList{QStringLiteral("a=2")});
    EXPECT_EQ(itemLines(99999), QStringList{QStringLiteral("a=far")});
    EXPECT_EQ(itemLines(7), (QStringList{QStringLiteral("a=7"), QStringLiteral("b=7")}));
    for (int none : {0, 3, 6, 8, 100, 99998, kMaxProjectNodes, 123456789, -1, std::numeric_limits<int>::max()}) {
        lines.assign(1, QByteArrayView("stale"));
        EXPECT_TRUE(itemLines(none).isEmpty()) << none;
    }
}

// A project file of millions of section lines keeps no more of them than a project can ask for, and still finds
// its header and items, each ending where the next section line begins.
TEST(ProjectSectionsTest, MillionsOfSectionLinesCostNoMoreThanTheirBytes)
{
    QByteArray bytes = "[RootPro]\r\nItemsCount=2\r\n[Item_1]\r\na=1\r\n";
    bytes += QByteArray("[x]\n").repeated(2000000) + "[Item_2]\r\na=2\r\n" + QByteArray("[Item_2]\n").repeated(1000000);
    const ProjectSections s(bytes);
    std::vector<QByteArrayView> lines;
    s.item(1, lines);
    EXPECT_EQ(lines, std::vector<QByteArrayView>{QByteArrayView("a=1")});
    s.item(2, lines);
    EXPECT_EQ(lines, std::vector<QByteArrayView>{QByteArrayView("a=2")});
    EXPECT_EQ(ReadRootPro(s).ItemsCount, 2);
    EXPECT_EQ(s.section(QStringLiteral("x")), QStringList{});
}

// Whatever a project file holds under its cap, loading it costs no more than its bytes and never holds a stop up:
// line ends are found in one pass whichever they are, a section gives no more lines than a project's sections use
// (the rest not read, said naming the file), and blank lines cost nothing. Each row pads the last item section of
// the fixture with 10 MB; the control row pads nothing. Checked by what loads and how far the memory grew.
TEST_F(ProjectLoader, PaddedProjectsLoadInOnePassAndKeepTheirSectionsBounded)
{
    writeFile(dir.filePath(QStringLiteral("P.tre")), toCp1251(kTree.join(QStringLiteral("\r\n"))));
    const QByteArray fixture = toCp1251((rootPro(4) + item1() + item2() + item3() + item4()).join(QStringLiteral("\n")));
    constexpr qsizetype kPad = 10 << 20;
    const auto lines = [](const char *line, const char *end) {
        const QByteArray one = QByteArray(line) + end;
        return one.repeated(kPad / one.size());
    };
    const struct {
        const char *name;
        const char *end;  // the line end of the whole file
        QByteArray pad;   // after the last item's lines
        bool cut;         // its section said to hold more than a project's sections use
    } cases[] = {
        {"control", "\r\n", {}, false},
        {"CR alone, short lines", "\r", lines("Pad=x", "\r"), true},
        {"LF alone, short lines", "\n", lines("Pad=x", "\n"), true},
        {"CR LF, short lines", "\r\n", lines("Pad=x", "\r\n"), true},
        {"CR alone, blank lines", "\r", QByteArray(kPad, '\r'), false},
        {"LF alone, blanks", "\n", lines("   ", "\n"), false},
    };
    for (const auto &c : cases) {
        QByteArray bytes = fixture;
        bytes.replace("\n", c.end);
        bytes += c.end + c.pad;
        const QString pro = dir.filePath(QStringLiteral("P.pro"));
        writeFile(pro, bytes);
        ProjectLoadResult r;
        qint64 grewMiB = 0;
        ASSERT_TRUE(finishesWithin([&] { r = model.load(pro, false); }, kHangMs, dir.path(), &grewMiB)) << c.name;
        EXPECT_LT(grewMiB, 64) << c.name;
        ASSERT_EQ(r.status, ProjectLoadStatus::Loaded) << c.name;
        EXPECT_EQ(model.record(2)->AdrWord, 407) << c.name;
        EXPECT_EQ(model.record(4)->Name, QStringLiteral("B2")) << c.name;
        const QStringList cut = r.notes.filter(QStringLiteral("разделов длиннее"));
        EXPECT_EQ(cut.size(), c.cut ? 1 : 0) << c.name << ": " << r.notes.join(QLatin1Char('|')).toStdString();
        if (c.cut) {
            EXPECT_TRUE(cut[0].contains(pro)) << c.name;
        }
        const ProjectSections sections(bytes);
        std::vector<QByteArrayView> itemLines;
        sections.item(4, itemLines);
        EXPECT_EQ(itemLines.size(), c.cut ? ProjectSections::kMaxSectionLines : 2) << c.name;
    }
}

TEST_F(ProjectLoader, SelectionFollowsChannelsOnly)
{
    load(rootPro(4) + item1() + item2() + item3() + item4());
    QSignalSpy changed(&model, &ProjectModel::selectionChanged);
    model.select(model.node(2));
    EXPECT_EQ(model.selectedChannel(), model.node(2));
    EXPECT_EQ(model.selectedRecord()->Name, QStringLiteral("T1"));
    model.select(model.node(1)); // not a channel
    EXPECT_EQ(model.selectedChannel(), nullptr);
    model.select(model.node(2));
    load(rootPro(4) + item1() + item2() + item3() + item4()); // a reload drops the selection with the old nodes
    EXPECT_EQ(SelectedProjectNode, nullptr);
    EXPECT_EQ(changed.size(), 4);
}

TEST_F(ProjectLoader, LoadSectionValuesFollowsTheCursor)
{
    const QStringList src{QStringLiteral("[A]"), QStringLiteral(" x=1 "), QStringLiteral("[B]"), QStringLiteral("y=2"),
                          QStringLiteral("  [C]"), QStringLiteral("[A]"), QStringLiteral("x=3")};
    QStringList out;
    SectionCursor = 0;
    LoadSectionValues(QStringLiteral("A"), src, out);
    EXPECT_EQ(out, QStringList{QStringLiteral("x=1")});
    EXPECT_EQ(SectionCursor, 2);
    LoadSectionValues(QStringLiteral("A"), src, out); // from the cursor on: the second [A]
    EXPECT_EQ(out, QStringList{QStringLiteral("x=3")});
    SectionCursor = 0;
    LoadSectionValues(QStringLiteral("B"), src, out); // ends at a line that begins with "[" once trimmed
    EXPECT_EQ(out, QStringList{QStringLiteral("y=2")});
    LoadSectionValues(QStringLiteral("Z"), src, out);
    EXPECT_TRUE(out.isEmpty());
    // The one-pass index gives the same lines.
    const ProjectSections s(toCp1251(src.join(QStringLiteral("\r\n"))));
    EXPECT_EQ(s.section(QStringLiteral("A")), QStringList{QStringLiteral("x=1")});
    EXPECT_EQ(s.section(QStringLiteral("B")), QStringList{QStringLiteral("y=2")});
    EXPECT_TRUE(s.section(QStringLiteral("a")).isEmpty());
}
