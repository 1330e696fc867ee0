// The archive page's channel choice and the outputs of a load: the table (its grid in both views, on demand),
// its exports, and the plot data with its note on missing points.
#include "platform/Format.h"
#include "arc_support.h"

#include "monitor/archive/ArcPage.h"
#include "platform/Codec1251.h"
#include "platform/OleDate.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotRenderer.h"
#include "plc/server/ArcExtentDisplay.h"
#include "support/ChannelRows.h"

namespace {

using namespace scada;
using scada::test::arcAt;

// A row of the user channel list for word w of station 0.
ListRow outputsUserRow(int w, bool checked, const QString &format = QStringLiteral("Word"))
{
    // The caption is "Слово w" and the unit "бар". Offset 0 and coefficient 1 leave values
    // unscaled.
    return test::userChannelRow(QStringLiteral("Слово %1").arg(w), {},
                                {.value = QStringLiteral("0"), .format = format, .unit = QStringLiteral("бар"),
                                 .min = QStringLiteral("0"), .max = QStringLiteral("100"),
                                 .offset = QStringLiteral("0"), .coef = QStringLiteral("1"), .word = w,
                                 .name = QStringLiteral("W%1").arg(w), .checked = checked});
}

class ArcOutputsTest : public test::ArcFixture {
protected:
    void SetUp() override
    {
        ArcFixture::SetUp();
        // Station 0 is PLC_1, which shows in addresses as "PLC[ 0 ]".
        page.setStations({QStringLiteral("PLC_1")});
        // The list is checkable so that chooseChannels can take only the ticked rows.
        user.setCheckable(true);
    }

    void runClient(int limit = 100000)
    {
        // The bound of 100000 ticks turns a job that never ends into a failed assert.
        for (int i = 0; i < limit && page.client().timerOn(); ++i)
            page.tick();
        ASSERT_FALSE(page.client().timerOn());
    }

    ArcPage page{link};
    ListModel user;
    test::RussianLocale ru;
};

TEST_F(ArcOutputsTest, ChannelChoiceTakesTheTickedRowsAndAsksForTheArchiveLength)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 360);
    ScriptedPromptsScope prompts;
    user.add(outputsUserRow(5, false));
    page.chooseChannels(user);
    // A list with no ticked row only raises a prompt, and no length job starts.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral(" Список не содержит отмеченных каналов  ")});
    EXPECT_FALSE(page.client().timerOn());

    prompts->clear();
    // Fifty-one ticked rows exceed the limit of 50. The prompt appears and no channel is taken.
    for (int i = 0; i < 51; ++i)
        user.add(outputsUserRow(i, true));
    page.chooseChannels(user);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral(" Список должен содержать не более 50 каналов  ")});
    EXPECT_EQ(page.client().ArcChenCount(), 0);

    user.clear();
    user.add(outputsUserRow(5, true));
    user.add(outputsUserRow(6, false));
    // Only the ticked rows 5 and 108 are taken; row 6 is unticked. DWORD is kept as the channel
    // format.
    user.add(outputsUserRow(108, true, QStringLiteral("DWORD")));
    page.chooseChannels(user);
    ASSERT_EQ(page.client().ArcChenCount(), 2);
    EXPECT_EQ(page.client().channels()[1].Word, 108);
    EXPECT_EQ(page.client().channels()[1].Format, QStringLiteral("DWORD"));
    ASSERT_EQ(page.channelList().count(), 2);
    EXPECT_EQ(page.channelList().item(1).SubItems,
              (QStringList{"PLC[ 0 ].108", "Word (DWORD)", "бар", "0", "100", "0", "1"}));
    EXPECT_EQ(page.view().Lab_CountChen, QStringLiteral("2"));
    EXPECT_TRUE(page.view().PanelARC);
    EXPECT_FALSE(page.view().But_ChARC);
    // An interval below one minute is raised to 60 s when channels are chosen.
    EXPECT_EQ(page.client().period().interval, 60) << "raised to one minute";
    EXPECT_TRUE(page.client().timerOn()) << "the length job";
    runClient();
    // The length job finds the archive's first record at 22:00 on the 7th.
    EXPECT_EQ(page.client().period().first, arcAt(2024, 3, 7, 22));
    EXPECT_TRUE(page.client().view().SpButtARCLoad);

    // Dropping channels clears them, hides the panel and sizes the channel panel to the given
    // height less a fixed margin.
    page.dropChannels(600);
    EXPECT_EQ(page.client().ArcChenCount(), 0);
    EXPECT_FALSE(page.view().PanelARC);
    EXPECT_EQ(page.client().view().Label_StartArc, QStringLiteral("Отсутствует"));
    EXPECT_EQ(page.view().channelPanelHeight, 600 - ArcPage::kPanelHeightMargin);
}

TEST_F(ArcOutputsTest, TableServesEveryCellOnDemandInBothViewsAndExports)
{
    archive(QDateTime(QDate(2024, 3, 7), QTime(22, 0)), 30);
    stopProgram();
    user.add(outputsUserRow(5, true));
    user.add(outputsUserRow(108, true, QStringLiteral("DWORD")));
    page.chooseChannels(user);
    runClient();
    // With the period from 21:59 to 22:05 at 60 s, (22:05 - 21:59) / 60 gives 6 points, 21:59
    // through 22:04.
    page.setPeriod(arcAt(2024, 3, 7, 21, 59, 0), arcAt(2024, 3, 7, 22, 5, 0), 60);
    ASSERT_TRUE(page.startLoadJob());
    runClient();

    // The caption names the project of the station whose archive it shows, whether or not the station tree has a
    // station selected.
    PLCNet[0].Project = QStringLiteral("PLC_1");
    const auto out = page.tableOutput();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->points, 6);
    EXPECT_EQ(out->LabelCaptionForm, QStringLiteral("Локальный (на диске) ( PLC_1 )  c ") +
                                         formatMonthDateTime(QDateTime(QDate(2024, 3, 7), QTime(21, 59))) +
                                         QStringLiteral(", интервал: 60 сек."));
    // Total points are channels × points: 2 × 6 = 12.
    EXPECT_EQ(out->LabelParForm, QStringLiteral("Каналов : 2, точек : 6, всего точек: 12"));

    ArcTableModel m;
    m.setData(*out);
    // The grid has a date row, a time row and one row per channel. Its columns are name, unit and
    // 6 points.
    EXPECT_EQ(m.gridRows(), 4);
    EXPECT_EQ(m.gridColumns(), 8);
    EXPECT_EQ(m.gridCell(0, 2), QStringLiteral("07.03.2024"));
    EXPECT_EQ(m.gridCell(1, 2), QStringLiteral("21:59:00"));
    EXPECT_EQ(m.gridCell(1, 3), QStringLiteral("22:00:00"));
    EXPECT_EQ(m.gridCell(2, 0), QStringLiteral("Слово 5"));
    EXPECT_EQ(m.gridCell(2, 1), QStringLiteral("бар"));
    // 21:59 comes before the first record at 22:00, so the cell shows "-".
    EXPECT_EQ(m.gridCell(2, 2), QStringLiteral("-")) << "before the archive";
    EXPECT_EQ(m.gridCell(2, 3), QString::number(pattern(0, 5)));
    // The pattern index grows by 6 per minute column here: 22:01 is 6, and 22:04 is 24.
    EXPECT_EQ(m.gridCell(2, 7), QString::number(pattern(24, 5)));
    // A DWORD joins word 108 as the high half with word 109 as the low half.
    EXPECT_EQ(m.gridCell(3, 4), QString::number((uint32_t(pattern(6, 108)) << 16) | pattern(6, 109)));
    // The item model drops the grid's two heading rows and puts date and time into its column
    // headers. Model row 0 is therefore grid row 2.
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 8);
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), m.gridCell(2, 3));
    EXPECT_EQ(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("07.03.2024\n22:00:00"));

    const QString horizontal = root.filePath(QStringLiteral("TabARC_1.txt"));
    ASSERT_TRUE(m.exportText(horizontal, 3)); // "Таб.* 2"
    QStringList lines = fromCp1251(test::readFile(horizontal)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], out->LabelCaptionForm);
    EXPECT_EQ(lines[1], out->LabelParForm);
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("Канал: Слово 5 [ бар ] :"));
    // The value lines start with the date and time joined by "_", then " : " and two tabs.
    EXPECT_EQ(lines[5], QStringLiteral("07.03.2024_22:00:00 : \t\t") + QString::number(pattern(0, 5)));

    m.setView(ArcTableModel::View::Vertical);
    EXPECT_EQ(m.gridRows(), 8);
    EXPECT_EQ(m.gridColumns(), 4);
    // All cells are compared with their transposed place, except the top-left 2×2 corner.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            if (r >= 2 || c >= 2) {
                m.setView(ArcTableModel::View::Horizontal);
                const QString h = m.gridCell(r, c);
                m.setView(ArcTableModel::View::Vertical);
                ASSERT_EQ(m.gridCell(c, r), h) << r << "," << c;
            }
    const QString vertical = root.filePath(QStringLiteral("TabARC_2.txt"));
    ASSERT_TRUE(m.exportText(vertical, 2)); // ";"
    lines = fromCp1251(test::readFile(vertical)).split(QStringLiteral("\r\n"));
    // The vertical header joins each channel name to its unit with no space between them.
    EXPECT_EQ(lines[3], QStringLiteral("Дата;Время;Слово 5бар;Слово 108бар"));
    EXPECT_EQ(lines[5], QStringLiteral("07.03.2024;22:00:00;") + QString::number(pattern(0, 5)) + QLatin1Char(';') +
                            QString::number((uint32_t(pattern(0, 108)) << 16) | pattern(0, 109)));
    const QString html = root.filePath(QStringLiteral("TabARC_3.htm"));
    ASSERT_TRUE(m.exportHtml(html));
    EXPECT_TRUE(fromCp1251(test::readFile(html)).contains(QStringLiteral("<center>") + QString::number(pattern(0, 5))));
}

TEST_F(ArcOutputsTest, AModelOfMillionsOfCellsBuildsNone)
{
    // 50 channels of 100 000 points: the model answers its size and any cell without making the others.
    auto table = std::make_shared<ArcValueTable>();
    // The table covers 50 channels of 100000 points each, starting at the 7th, 10 s apart.
    table->reset(50, 100000, arcAt(2024, 3, 7), 10);
    // The last point's time is start + 10 × 99999. It lands in model column 2 + 99999 = 100001.
    table->place(49, arcAt(2024, 3, 7) + 10 * 99999, {42u});
    ArcTableData d;
    d.table = table;
    for (int k = 0; k < 50; ++k)
        d.channels.push_back(channel(k));
    d.points = 100000;
    ArcTableModel m;
    m.setData(d);
    EXPECT_EQ(m.rowCount(), 50);
    // Columns are the two leading columns plus 100000 points.
    EXPECT_EQ(m.columnCount(), 100002);
    EXPECT_EQ(m.data(m.index(49, 100001), Qt::DisplayRole).toString(), QStringLiteral("42"));
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("-"));
}

TEST_F(ArcOutputsTest, PlotPointsAndTheNoteOnMissingOnes)
{
    auto table = std::make_shared<ArcValueTable>();
    const qint64 t0 = arcAt(2024, 3, 7, 12);
    // The table has 3 channels of 4 points, 60 s apart.
    table->reset(3, 4, t0, 60);
    table->place(0, t0, {1u, 2u, std::nullopt, 4u});
    table->place(1, t0 + 60, {5u, 6u, 7u}); // lacks its first point
    // The fields give the table, its channels and 4 points; the remaining fields are left empty.
    ArcTableData d{table, {channel(5), channel(6), channel(7)}, 4, {}, {}};
    const ArcPlotData p = BuildArcPlot(d, QStringLiteral("Локальный (на диске)"), QStringLiteral("P"), 60);
    ASSERT_EQ(p.channels.size(), 3u);
    const double x0 = toOleDate(QDateTime(QDate(2024, 3, 7), QTime(12, 0)));
    // OLE dates count in days, so one 60 s step is 60 / 86400 of a day.
    const double dx = 60.0 / 86400;
    // A point without data is a gap: the plot never draws a line across it.
    ASSERT_EQ(p.channels[0].points.size(), 4u);
    EXPECT_EQ(p.channels[0].points[2], (ArcPlotPoint{x0 + 2 * dx, 0.0, true}));
    EXPECT_DOUBLE_EQ(p.channels[0].points[3].x, x0 + 3 * dx);
    EXPECT_EQ(p.channels[0].points[3].y, 4.0);
    EXPECT_FALSE(p.channels[0].points[3].noData);
    // The lacking first point is drawn at y 0 and is not marked noData, so the line starts there.
    EXPECT_EQ(p.channels[1].points.front(), (ArcPlotPoint{x0, 0.0, false})) << "a first point without data stands at 0";
    EXPECT_TRUE(p.channels[1].lacksFirst);
    // A channel without any data: only the point (start, 0), gaps after it.
    ASSERT_EQ(p.channels[2].points.size(), 4u);
    EXPECT_EQ(p.channels[2].points[0], (ArcPlotPoint{x0, 0.0, false}));
    for (size_t j = 1; j < 4; ++j)
        EXPECT_TRUE(p.channels[2].points[j].noData) << j;
    // On the plot the point without data is a null point, which no line crosses.
    PlotModel plot;
    PlotChannel &c0 = plot.channel(plot.addChannel());
    AddArcPlotPoints(c0, p.channels[0]);
    ASSERT_EQ(c0.count(), 4);
    EXPECT_EQ(c0.kind(2), PointKind::Null);
    // Three non-null points, at 0, 1 and 3, give three runs across 30 columns. The null point
    // between them breaks the line.
    const auto runs = reduceToColumns(c0.points(), x0, x0 + 3 * dx, 30);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_FALSE(runs[1].breakBefore);
    EXPECT_TRUE(runs[2].breakBefore) << "the value after the gap starts a new line";
    // Missing points add up as 1 gap in channel 0, 1 lacking first point in channel 1 and all 4 of
    // channel 2: 1 + 1 + 4 = 6.
    EXPECT_EQ(p.missing, 1 + 1 + 4);
    EXPECT_EQ(p.Label_Err, QStringLiteral("Внимание!  Данные в архиве фрагментированы! Пропущено 2 точки. "
                                          "Значение первых точек показано условно."));
    // Entry 4 of the value list gives the channel's point count.
    EXPECT_EQ(p.ValueGraphList.value(4), (QPair<QString, QString>{QStringLiteral("Точек в канале"), "4"}));
}

} // namespace
