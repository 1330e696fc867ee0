// The default site's plant project: generated from the tag tables, loaded in full by the monitor, one node per
// PLC signal with its address, kind, unit, scale and limits; every alarm named after its plant item.
#include "monitor/alarms/AlarmTable.h"
#include "monitor/channel/ItemChen.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/project/ViewTegCore.h"
#include "monitor_support.h"
#include "support/InstalledSite.h"
#include "support/OwnedProcess.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "plc/manager/NetConfig.h"
#include "plc/settings/PlcSettings.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QHash>
#include <QSet>

using namespace scada;
using namespace scada::test;

namespace {

class SiteProject : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(useSiteCopy());
    }
    ScriptedPromptsScope prompts;
};

} // namespace

TEST_F(SiteProject, LoadsInFull)
{
    ViewTegCore core;
    core.create(dir.path());
    EXPECT_TRUE(core.logLines().isEmpty()) << core.logLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(core.net().count(), 2);
    EXPECT_EQ(core.net().nodes[1]->Text, QStringLiteral("PLC_1"));
    core.ProjectPLCLoad(0);
    ASSERT_TRUE(ProjectLoaded);
    EXPECT_EQ(ProjectName, QStringLiteral("PLC_1"));
    EXPECT_TRUE(prompts->shown().empty());

    // Every channel of every table is a node with the table's address, kind, unit, scale and limits. A list
    // repeats its plant item's channels under other names: a signal is one node.
    auto key = [](const QString &kind, int id, int word, int bit) {
        return QStringLiteral("%1|%2|%3|%4").arg(kind).arg(id).arg(word).arg(bit);
    };
    QHash<QString, const TItemRec *> byKey;
    for (int i = 1; i < core.project().count(); ++i) {
        const TItemRec *r = core.project().record(i);
        ASSERT_NE(r, nullptr) << i;
        if (r->ChenOK)
            byKey.insert(key(r->TypeCh, r->Index, r->AdrWord, r->AdrBit), r);
    }
    QSet<QString> tagSignals;
    for (const TagTable &t : TagTables()) {
        const QString name = QString::fromLatin1(t.Name);
        for (const TChenRec &c : t.Chen) {
            tagSignals.insert(key(c.Kind, c.Id, c.Word, c.Bit));
            const TItemRec *found = byKey.value(key(c.Kind, c.Id, c.Word, c.Bit));
            ASSERT_NE(found, nullptr) << name.toStdString() << " " << c.Name.toStdString();
            TChenRec back;
            ItemRecToChenRec(*found, back);
            EXPECT_EQ(back.Unit, c.Unit) << c.Name.toStdString();
            EXPECT_EQ(back.Scale, c.Scale) << c.Name.toStdString();
            EXPECT_EQ(back.Max, c.Max) << c.Name.toStdString();
            EXPECT_EQ(back.Min, c.Min) << c.Name.toStdString();
            EXPECT_EQ(back.Format, c.Format) << c.Name.toStdString();
            EXPECT_EQ(back.Plc, c.Plc) << c.Name.toStdString();
        }
        if (HasFailure())
            return;
    }
    EXPECT_EQ(byKey.size(), tagSignals.size());
}

// Each example site, laid over the default one as its notes say, loads as the default site does: the monitor reads
// the station's structure at start-up and a double click on the station finds the station's script.
TEST_F(SiteProject, TheExampleSitesLoadTheirStructureAndScript)
{
    const struct {
        const char *example;
        const char *protocol;
    } cases[] = {{"", "NETPROTOCOL"}, {"site/examples/remote-archive", "REMOTE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.example);
        QTemporaryDir site;
        ASSERT_TRUE(CopySite(site.path()));
        if (*c.example) {
            ASSERT_TRUE(copyTree(sourcePath(QString::fromLatin1(c.example)), site.path()));
        }
        ResetStationTable();
        ResetProjectGlobals();
        SetPathGlobals(site.path());
        LoadNetConfig(findPath(PathProject, QStringLiteral("NETCONFIG.CFG")));
        ViewTegCore core;
        core.create(site.path());
        core.ProjectPLCLoad(0);
        ASSERT_TRUE(ProjectLoaded);
        EXPECT_GT(core.project().count(), 300);
        ProtocolName.clear();
        core.openStation(1);
        EXPECT_GT(core.project().count(), 300);
        EXPECT_EQ(ProtocolName, QString::fromLatin1(c.protocol));
        EXPECT_TRUE(core.logLines().filter(QStringLiteral("Нет файла")).isEmpty()) << core.logLines().join('\n').toStdString();
        EXPECT_TRUE(prompts->shown().empty());
    }
}

// With the site's own name options an alarm line, and so the alarm mail, says which plant item the alarm belongs
// to: no two alarm channels share a display name, and each name starts with its plant item.
TEST_F(SiteProject, EveryAlarmNamesItsPlantItem)
{
    OptionsSettings options;
    ReadOptionsIni(findPath(PathINI, QStringLiteral("Options.ini")), options);
    ViewTegCore core;
    core.create(dir.path());
    core.ProjectPLCLoad(0);
    ASSERT_TRUE(ProjectLoaded);

    AlarmProject project;
    project.nodes = core.project().nodes();
    const DisplayNameOptions names = core.displayNameOptions();
    project.displayName = [names](const TreeNode &n) { return NodeDisplayName(&n, names); };
    AlarmTable table;
    table.ADDListAllarms(project);
    EXPECT_TRUE(prompts->shown().empty());
    ASSERT_GT(table.AllarmCount(), 300);

    QHash<QString, QString> keyByName;
    for (const AlarmEntry &e : table.AllarmList()) {
        const QString name = e.chen.Description;
        EXPECT_FALSE(keyByName.contains(name))
            << name.toStdString() << ": " << keyByName.value(name).toStdString() << " and " << e.key.toStdString();
        keyByName.insert(name, e.key);
        const TreeNode *item = project.nodes[size_t(e.chen.Id2)]->parent()->parent();
        EXPECT_TRUE(name.startsWith(item->Text + QLatin1Char('\\'))) << name.toStdString();
    }
    // The chillers' warnings, one a circuit.
    for (const char *circuit : {"Контур №1", "Контур №2", "Контур №3", "Контур №4"})
        EXPECT_TRUE(keyByName.contains(QString::fromUtf8(circuit) + QStringLiteral("\\Предупреждение чиллера")))
            << circuit;
}

TEST_F(SiteProject, GeneratorWritesTheCommittedFiles)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    test::OwnedProcess p;
    p.start(QStringLiteral("python3"), {sourcePath(QStringLiteral("tools/site-project/make_site_project.py")),
                                         sourcePath(QStringLiteral("resources/tags/tag_tables.tsv")), out.path()});
    ASSERT_TRUE(p.waitForFinished(kHangMs)) << p.errorString().toStdString();
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const char *f : {"PLC_1.pro", "PLC_1.tre"})
        EXPECT_EQ(readFile(out.filePath(QString::fromLatin1(f))),
                  readFile(sourcePath(QStringLiteral("site/System/Project/") + QString::fromLatin1(f))))
            << f << ": run tools/site-project/make_site_project.py after changing the tag tables";
}
