// Renderers of a channel on the instrument widgets, trend points, report lines, plot preparation and the file
// and folder helpers.
#include "display/render/Render.h"
#include "editors_support.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/Valve.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace scada;
using namespace scada::test;

namespace {
// Controls created in the tests take `parent` as their parent. The Russian locale gives the comma
// decimals the expected texts use.
class RenderTest : public EditorFixture {
protected:
    RussianLocale ru;
    QWidget parent;
};
} // namespace

// DiscreteRender returns the channel's bit and shows the control only while the bit is set. On a
// LED it also sets the text to the description. A null control returns false, and a channel of the
// other kind returns false and leaves the control untouched.
TEST_F(RenderTest, DiscreteOnEachControl)
{
    auto *rect = new LedRectangle(&parent);
    auto *round = new LedRound(&parent);
    auto *valve = new Valve(&parent);
    auto *label = new Label(&parent);
    TChenRec alarm = channel("Авария", 10, 2);
    alarm.Description = QStringLiteral("Авария насоса");
    TChenRec cmd = channel("Команда", 10, 3);

    EXPECT_FALSE(DiscreteRender(rect, alarm));
    EXPECT_EQ(rect->text(), QStringLiteral("Авария насоса"));
    EXPECT_TRUE(rect->isHidden());
    // 0x000C sets bits 2 and 3, so both the alarm (bit 2) and the command (bit 3) are on.
    SetImageWord(0, 10, 0x000C);
    EXPECT_TRUE(DiscreteRender(rect, alarm));
    EXPECT_FALSE(rect->isHidden()) << "shown only while the bit is set";
    EXPECT_TRUE(DiscreteRender(round, cmd));
    EXPECT_TRUE(round->active());
    EXPECT_FALSE(round->isHidden());
    EXPECT_TRUE(DiscreteRender(valve, cmd));
    EXPECT_TRUE(valve->opened());
    label->hide();
    EXPECT_TRUE(DiscreteRender(label, alarm));
    EXPECT_FALSE(label->isHidden());

    EXPECT_FALSE(DiscreteRender(nullptr, cmd));
    rect->setActive(false);
    EXPECT_FALSE(DiscreteRender(rect, channel("Параметр", 10)));
    EXPECT_FALSE(rect->active()) << "a channel of the other kind touches nothing";
}

// AnalogRender reads the word as signed and returns the raw value: 0xFFF6 is -10, which with a
// scale of 10 shows as "-1,0°C", the unit following with no space. A gauge takes the raw 250 as
// its progress. A null control or a channel of the other kind still returns the value but changes
// no text.
TEST_F(RenderTest, AnalogOnLabelAndGauge)
{
    auto *label = new Label(&parent);
    auto *gauge = new Gauge(&parent);
    gauge->setRange(0, 1000);
    label->hide();
    TChenRec t = channel("Параметр", 30, 0, 10);
    t.Unit = QStringLiteral("°C");
    SetImageWord(0, 30, 0xFFF6); // -10 -> -1,0
    EXPECT_EQ(AnalogRender(label, t), -10);
    EXPECT_EQ(label->text(), QStringLiteral("-1,0°C"));
    EXPECT_FALSE(label->isHidden());
    SetImageWord(0, 30, 250);
    EXPECT_EQ(AnalogRender(gauge, t), 250);
    EXPECT_EQ(gauge->progress(), 250);
    EXPECT_EQ(AnalogRender(nullptr, t), 250);
    EXPECT_EQ(AnalogRender(label, channel("Команда", 30)), 250);
    EXPECT_EQ(label->text(), QStringLiteral("-1,0°C"));

    AnalogOutput out(&parent);
    SetImageWord(0, 31, 0xFFEC);
    // 0xFFEC is -20, and with the 0.1 factor the output shows -2.0.
    EXPECT_TRUE(AnalogShow(&out, channel("Параметр", 31), 0.1));
    EXPECT_DOUBLE_EQ(out.value(), -2.0);
}

TEST_F(RenderTest, PointsReportsAndIcons)
{
    PlotSample p{};
    // DigitPointBool writes its result into slot n+10, as p[12] and p[17] show, and returns it.
    EXPECT_EQ(DigitPointBool(p, 2, true), 78);
    EXPECT_EQ(p[12], 78);
    EXPECT_EQ(DigitPointBool(p, 7, false), 0);
    EXPECT_EQ(p[17], 0);
    EXPECT_EQ(DigitPointBool(p, 0, false), 90);
    EXPECT_EQ(DigitPointBool(p, 5, true), 48);
    EXPECT_EQ(AnalogPoint(p, 9, 3.5), 3.5);
    EXPECT_EQ(p[9], 3.5);
    // The n=0 call above left 90 in p[10], and the 90 still there shows that AnalogPoint does not
    // write slot 10.
    AnalogPoint(p, 10, 1.0); // outside the analog slots: left alone
    EXPECT_EQ(p[10], 90);

    QStringList report;
    // frReportBool writes " name \t: " and then the first text when the flag is true, the second
    // when it is false. frADDReport appends its line unchanged.
    frReportBool(report, false, QStringLiteral("Насос"), QStringLiteral("работа"), QStringLiteral("стоп"));
    frReportBool(report, true, QStringLiteral("Насос"), QStringLiteral("работа"), QStringLiteral("стоп"));
    frADDReport(report, QStringLiteral("строка"));
    EXPECT_EQ(report, (QStringList{QStringLiteral(" Насос \t: стоп"), QStringLiteral(" Насос \t: работа"),
                                   QStringLiteral("строка")}));

    // Priority runs c, then b, then a: c alone decides icon 3, b gives 2, a alone gives 1, and
    // none gives 0.
    struct {
        bool a, b, c;
        int icon;
    } icons[] = {{false, false, false, 0}, {true, false, false, 1}, {true, true, false, 2},
                 {false, true, false, 2},  {false, false, true, 3}, {true, true, true, 3}};
    for (const auto &i : icons)
        EXPECT_EQ(ImIndexBool(i.a, i.b, i.c), i.icon);
}

TEST_F(RenderTest, FileNamesAndFolders)
{
    QString r;
    CorrectFileName(QStringLiteral("a.b:c"), QLatin1Char('_'), r);
    EXPECT_EQ(r, QStringLiteral("a_b_c"));
    CorrectFileName(QStringLiteral("\\/:*.?\"<>|x"), QLatin1Char('-'), r);
    EXPECT_EQ(r, QStringLiteral("----------x"));

    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/data");
    QDir().mkpath(root + QStringLiteral("/sub/deeper"));
    writeFile(root + QStringLiteral("/a.txt"), "a");
    writeFile(root + QStringLiteral("/sub/b.txt"), "b");
    writeFile(root + QStringLiteral("/sub/deeper/c.txt"), "c");
    // A read-only file must still be removed by the clean-up below.
    QFile::setPermissions(root + QStringLiteral("/sub/b.txt"), QFileDevice::ReadOwner);
    // A link to a folder outside is removed, never followed.
    QDir().mkpath(tmp.path() + QStringLiteral("/outside"));
    writeFile(tmp.path() + QStringLiteral("/outside/keep.txt"), "k");
    QFile::link(tmp.path() + QStringLiteral("/outside"), root + QStringLiteral("/link"));

    // The trailing backslash is accepted. The folder itself stays but is emptied, the read-only
    // file and the link included, while the file behind the link survives.
    AllDelDir(root + QStringLiteral("\\"));
    EXPECT_TRUE(QDir(root).exists());
    EXPECT_TRUE(QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("/outside/keep.txt")));

    // DelDir removes the folder itself and returns false when it is already gone.
    EXPECT_TRUE(DelDir(root));
    EXPECT_FALSE(QDir(root).exists());
    EXPECT_FALSE(DelDir(root)) << "a missing folder";
}

// InicialPlot returns -1 when the plot has no channels. Otherwise it loads the file named after
// the plot's object name plus ".dat" from the folder, with or without a trailing slash. It returns
// the number of points, 5 here, and sizes each channel's ring buffer to the given count.
TEST_F(RenderTest, InicialPlotLoadsItsSavedData)
{
    QTemporaryDir tmp;
    PlotWidget plot;
    plot.setObjectName(QStringLiteral("Plot_ALL"));
    EXPECT_EQ(InicialPlot(&plot, 100, tmp.path()), -1) << "no channels";

    PlotWidget saved;
    saved.model().addChannel();
    for (int i = 0; i < 5; ++i)
        saved.model().channel(0).addXY(i, i * 2);
    ASSERT_TRUE(saveTrendData(saved.model(), tmp.path() + QStringLiteral("/Plot_ALL.dat")));

    plot.model().addChannel();
    EXPECT_EQ(InicialPlot(&plot, 300, tmp.path() + QLatin1Char('/')), 5);
    EXPECT_EQ(plot.model().channel(0).ringBufferSize(), 300);

    // Rows that do not read load nothing and are said; a file that is no trend data file is a failed load.
    writeFile(tmp.path() + QStringLiteral("/Plot_ALL.dat"), "X,Y\nabc,def\n");
    QString error;
    QStringList notes;
    // With unreadable rows the result stays 5 and exactly one note is added.
    EXPECT_EQ(InicialPlot(plot.model(), plot.objectName(), 300, tmp.path(), &error, &notes), 5);
    EXPECT_EQ(notes.size(), 1);
    writeFile(tmp.path() + QStringLiteral("/Plot_ALL.dat"), "Compact Interval\n1\n");
    EXPECT_EQ(InicialPlot(&plot, 300, tmp.path()), -1);

    // A loop of links is said, naming the file, not taken for a missing file.
    const QString loop = tmp.path() + QStringLiteral("/Plot_ALL.dat");
    QFile::remove(loop);
    ASSERT_TRUE(QFile::link(loop, loop));
    error.clear();
    // A link pointing to itself fails with -1, and the error names the file.
    EXPECT_EQ(InicialPlot(plot.model(), plot.objectName(), 300, tmp.path(), &error), -1);
    EXPECT_TRUE(error.contains(loop)) << error.toStdString();
}
