// The main window's trends: the panels' trend points on the page "Оператор" once per sampling period and not while
// trends are off, the circuit and chiller trends kept across a restart, a damaged file giving an empty trend, the
// saving timer and a folder that cannot be made.
#include "display/Monitor_Unit.h"
#include "display/refresh/MonitorRefresh.h"
#include "platform/ExceptionLine.h"
#include "platform/Clock.h"
#include "platform/OleDate.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotWidget.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

using namespace scada;

namespace {

using T = RefreshTrend;
constexpr T kKept[] = {T::Plot_Contur_K1, T::Plot_Contur_K2, T::Plot_Contur_K3, T::Plot_Contur_K4, T::Plot_Contur_K5};

class OperatorTrendsFixture : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        ASSERT_TRUE(dir.isValid());
        ScadaApplication::setExceptionSink([this](const QString &line) { exceptionLines << line; });
    }
    void TearDown() override
    {
        ScadaApplication::setExceptionSink(nullptr);
        GlobalsFixture::TearDown();
    }
    // The main window as the program creates it, on the temporary program folder.
    std::unique_ptr<TMonitor> created()
    {
        auto m = std::make_unique<TMonitor>();
        m->create(dir.path());
        return m;
    }
    QString plotFolder() const { return dir.filePath(QStringLiteral("System/Save/Plot")); }
    static PlotModel &model(TMonitor &m, T t) { return m.Plots[size_t(t)]->model(); }

    QTemporaryDir dir;
    QStringList exceptionLines;
};

void setWord(const TChenRec &c, uint16_t v) { SetImageWord(c.Plc, c.Word, v); }

TEST_F(OperatorTrendsFixture, SevenTrendsOnTheOperatorPage)
{
    TMonitor m;
    QWidget *page = m.page(TMonitor::PageOperator);
    for (const MainTrendLayout &s : MainTrendLayouts()) {
        auto *plot = page->findChild<PlotWidget *>(QString::fromLatin1(s.name));
        ASSERT_TRUE(plot) << s.name;
        EXPECT_EQ(plot, m.Plots[size_t(s.trend)]);
        EXPECT_EQ(plot->model().channelCount(), kMainTrendChannels);
        EXPECT_EQ(plot->model().title(), QString::fromUtf16(s.title));
    }
    EXPECT_EQ(model(m, T::Plot_Contur_K5).title(), QStringLiteral("Контур №5 (чиллер Smardt)"));
}

TEST_F(OperatorTrendsFixture, OnePointPerSamplingPeriodFromThePanelsNoneWhileOff)
{
    FakeClock clock;
    ClockScope scope(clock);
    PlotActive = true;
    PlotInterval = 10; // the sampling period the clock is moved by below
    PLCNet[0].LinkOK = 1; // the station answers
    TMonitor m;
    auto *refresh = new MonitorRefresh(m);
    const TContur_A &k1 = Contur_K1;
    setWord(k1[TContur_A::Ch + TCh::T_H2O_Cond_in], 215);
    setWord(k1[TContur_A::Ch + TCh::T_H2O_Evap_out], 72);
    PlotModel &plot = model(m, T::Plot_Contur_K1);

    refresh->TimerSynTimer();
    EXPECT_EQ(plot.channel(0).count(), 0) << "nothing is due before the first sampling tick";
    refresh->cycle().tickPlot();
    refresh->TimerSynTimer();
    refresh->TimerSynTimer(); // a second refresh within the period adds nothing
    ASSERT_EQ(plot.channel(0).count(), 1);
    EXPECT_DOUBLE_EQ(plot.channel(0).y(0), 21.5);
    EXPECT_DOUBLE_EQ(plot.channel(1).y(0), 7.2);
    EXPECT_EQ(plot.channel(0).x(0), toOleDate(clock.now()));
    ASSERT_EQ(plot.channel(7).count(), 1); // digital trace 1, circuit running: off, on its baseline
    EXPECT_EQ(plot.channel(7).y(0), 80);
    EXPECT_EQ(plot.channel(2).count(), 0) << "a channel no panel fills stays hidden and empty";
    EXPECT_EQ(model(m, T::Plot_ByPass).channel(0).count(), 1) << "the bypass panel feeds its trend too";

    PlotActive = false; // the sampling timer runs on, no point is taken
    refresh->cycle().tickPlot();
    refresh->TimerSynTimer();
    EXPECT_EQ(plot.channel(0).count(), 1);

    PlotActive = true;
    plot.channel(1).setVisible(false); // a hidden channel gets no points while hidden
    clock.advanceMs(10000);
    refresh->cycle().tickPlot();
    refresh->TimerSynTimer();
    EXPECT_EQ(plot.channel(0).count(), 2);
    EXPECT_EQ(plot.channel(1).count(), 1);
    EXPECT_EQ(plot.channel(0).x(1), toOleDate(clock.now()));
}

TEST_F(OperatorTrendsFixture, CircuitAndChillerTrendsComeBackAfterARestartOthersStartEmpty)
{
    PlotRingBuf = 1440;
    std::vector<std::vector<double>> saved;
    {
        auto m = created();
        PlotSample p{};
        for (int i = 0; i < 5; ++i) {
            p[0] = 20 + i * 0.25;
            p[1] = -3.5 + i;
            p[11] = 88;
            const QDateTime t = QDateTime(QDate(2024, 3, 1), QTime(10, 0, i));
            for (const MainTrendLayout &s : MainTrendLayouts())
                m->PlotDraw(s.trend, t, p);
        }
        for (T t : kKept)
            saved.push_back({model(*m, t).channel(0).y(4), model(*m, t).channel(1).x(2)});
        // Shutdown step 18 saves the trends.
        m->sequencer().skipShutdownTo(18);
        m->TimerCloseTimer();
    }
    for (T t : kKept)
        EXPECT_TRUE(QFileInfo::exists(plotFolder() + QLatin1Char('/') + QString::fromLatin1(MainTrendLayoutOf(t).name)
                                      + QStringLiteral(".dat")));
    EXPECT_FALSE(QFileInfo::exists(plotFolder() + QStringLiteral("/Plot_ByPass.dat")));

    {
        auto m = created();
        EXPECT_DOUBLE_EQ(model(*m, T::Plot_Contur_K1).channel(0).y(4), saved[0][0]);
        EXPECT_TRUE(exceptionLines.isEmpty()) << exceptionLines.join('\n').toStdString();
    }

    // A smaller ring keeps the newest points of each file; the older ones are said, and each file is kept aside
    // before a save can replace it.
    PlotRingBuf = 3;
    auto m = created();
    for (size_t k = 0; k < std::size(kKept); ++k) {
        const PlotChannel &ch = model(*m, kKept[k]).channel(0);
        ASSERT_EQ(ch.count(), 3) << k;
        EXPECT_EQ(ch.ringBufferSize(), 3);
        EXPECT_DOUBLE_EQ(ch.y(2), saved[k][0]);
        EXPECT_DOUBLE_EQ(model(*m, kKept[k]).channel(1).x(0), saved[k][1]);
        EXPECT_EQ(model(*m, kKept[k]).channel(7).y(1), 88);
        const QString file = plotFolder() + QLatin1Char('/') + QString::fromLatin1(MainTrendLayoutOf(kKept[k]).name)
                             + QStringLiteral(".dat");
        EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".bad"))) << k;
        EXPECT_EQ(exceptionLines.filter(file + QStringLiteral(": it holds 5 rows, the plot keeps 3")).size(), 1)
            << exceptionLines.join('\n').toStdString();
    }
    EXPECT_EQ(exceptionLines.size(), qsizetype(std::size(kKept)));
    EXPECT_EQ(model(*m, T::Plot_ByPass).channel(0).count(), 0);
    EXPECT_EQ(model(*m, T::Plot_ALL).channel(0).count(), 0);
}

// The program stopped for ten minutes: the kept trend shows a gap between the points of the last run and the new
// ones, and its file keeps the gap for the next start (and the plot viewer's copy has it too).
TEST_F(OperatorTrendsFixture, AStopOfTheProgramIsAGapInTheKeptTrends)
{
    PlotInterval = 10;
    const QDateTime t0(QDate(2024, 3, 1), QTime(10, 0));
    PlotSample p{};
    {
        auto m = created();
        for (int i = 0; i < 3; ++i) {
            p[0] = 20 + i;
            m->PlotDraw(T::Plot_Contur_K1, t0.addSecs(10 * i), p);
        }
        m->PlotsSave();
    }
    auto m = created();
    p[0] = 30;
    m->PlotDraw(T::Plot_Contur_K1, t0.addSecs(20 + 600), p);
    m->PlotDraw(T::Plot_Contur_K1, t0.addSecs(30 + 600), p);
    const auto kinds = [](const PlotChannel &ch) {
        std::string s;
        for (int i = 0; i < ch.count(); ++i)
            s += ch.kind(i) == PointKind::Normal ? 'N' : '0';
        return s;
    };
    EXPECT_EQ(kinds(model(*m, T::Plot_Contur_K1).channel(0)), "NNN0NN");
    EXPECT_EQ(kinds(model(*m, T::Plot_Contur_K1).channel(7)), "NNN0NN") << "the digital traces too";
    m->PlotsSave();
    EXPECT_TRUE(test::readFile(plotFolder() + QStringLiteral("/Plot_Contur_K1.dat")).contains("\tNull\t"));
    EXPECT_EQ(kinds(model(*created(), T::Plot_Contur_K1).channel(0)), "NNN0NN") << "read back with its gap";
}

// A damaged trend file loads what reads of it and gives one exception line that names it, says what did not load and
// quotes a short, printable piece of it; the file is kept aside before the next save replaces it.
TEST_F(OperatorTrendsFixture, ADamagedFileLoadsWhatReadsGivesOneLineAndIsKeptAside)
{
    ASSERT_TRUE(QDir().mkpath(plotFolder()));
    const QString damaged = plotFolder() + QStringLiteral("/Plot_Contur_K2.dat");
    QByteArray bytes = "A(X)\tA(Y)\r\n45000,5\t1,5\r\n45000,6\tx7";
    for (int i = 0; i < 300; ++i)
        bytes += char(i % 32 == 9 || i % 32 == 10 || i % 32 == 13 ? 1 : i % 32); // control bytes, no line end
    bytes += "end\r\n";
    test::writeFile(damaged, bytes);
    test::writeFile(plotFolder() + QStringLiteral("/Plot_Contur_K3.dat"), "A(X)\tA(Y)\r\n45000,5\t1,5\r\n");
    auto m = created();
    EXPECT_EQ(model(*m, T::Plot_Contur_K2).channel(0).count(), 1);
    EXPECT_EQ(model(*m, T::Plot_Contur_K3).channel(0).count(), 1);
    ASSERT_EQ(exceptionLines.size(), 1);
    const QString line = exceptionLines[0];
    EXPECT_TRUE(line.contains(QStringLiteral("Error Loading Data - ") + damaged
                              + QStringLiteral(": cells that do not read: 1, in rows: 1 (the first at line 3: "
                                               "\"x7??????????????????????...\"); they are gaps in the plot; kept as ")
                              + damaged + QStringLiteral(".bad")))
        << line.toStdString();
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20; }));

    m->sequencer().skipShutdownTo(18); // the shutdown's save of the trends
    m->TimerCloseTimer();
    EXPECT_NE(test::readFile(damaged), bytes) << "saved over";
    EXPECT_EQ(test::readFile(damaged + QStringLiteral(".bad")), bytes);
}

// A station that stops answering for three sampling periods keeps its last words in its image: the kept trends take
// no value from it, one null point at the first period it missed, and the file keeps the gap. A station that answers
// throughout gives a point every period.
TEST_F(OperatorTrendsFixture, AStationThatDoesNotAnswerIsAGapNotItsFrozenImage)
{
    const struct {
        const char *what;
        std::vector<int> answers; // the link's state at each sampling period
        std::string kinds;        // N a value, 0 a null point
    } cases[] = {
        {"answering throughout", {1, 1, 1, 1, 1, 1, 1}, "NNNNNNN"},
        {"three periods without an answer", {1, 1, 0, 0, 0, 1, 1}, "NN0NN"},
        {"no answer from the start of a run", {0, 0, 1, 1}, "NN"},
    };
    PlotActive = true;
    PlotInterval = 10;
    const QString file = plotFolder() + QStringLiteral("/Plot_Contur_K1.dat");
    const TChenRec &evapOut = Contur_K1[TContur_A::Ch + TCh::T_H2O_Evap_out];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(plotFolder()).removeRecursively(); // each case a first run
        FakeClock clock;
        ClockScope scope(clock);
        const double t0 = toOleDate(clock.now());
        std::vector<double> values, times;
        {
            auto m = created();
            auto *refresh = new MonitorRefresh(*m);
            for (size_t i = 0; i < c.answers.size(); ++i) {
                PLCNet[0].LinkOK = uint8_t(c.answers[i]);
                setWord(evapOut, uint16_t(70 + i));
                if (c.answers[i]) {
                    values.push_back(7.0 + 0.1 * double(i));
                    times.push_back(toOleDate(clock.now()));
                }
                refresh->cycle().tickPlot();
                refresh->TimerSynTimer();
                clock.advanceMs(10000);
            }
            m->PlotsSave();
        }
        // What the trend shows, and what its file gives back at the next start.
        auto m = created();
        for (int k : {1, 7}) {
            const PlotChannel &ch = model(*m, T::Plot_Contur_K1).channel(k);
            std::string kinds;
            std::vector<double> got, at;
            for (int i = 0; i < ch.count(); ++i) {
                kinds += ch.kind(i) == PointKind::Normal ? 'N' : '0';
                if (ch.kind(i) == PointKind::Null) {
                    EXPECT_NEAR(ch.x(i), t0 + 2 * 10 / 86400.0, 1e-9) << "the first period missed";
                    continue;
                }
                at.push_back(ch.x(i));
                if (k == 1)
                    got.push_back(ch.y(i));
            }
            EXPECT_EQ(kinds, c.kinds) << k;
            ASSERT_EQ(at.size(), times.size());
            for (size_t i = 0; i < at.size(); ++i)
                EXPECT_NEAR(at[i], times[i], 1e-9) << k << " " << i;
            if (k == 1) {
                ASSERT_EQ(got.size(), values.size());
                for (size_t i = 0; i < got.size(); ++i)
                    EXPECT_NEAR(got[i], values[i], 1e-9) << i;
            }
        }
        EXPECT_EQ(test::readFile(file).count("Null"), std::count(c.kinds.begin(), c.kinds.end(), '0') * 4)
            << "one row of null points in the file, one in each channel a panel fills";
        EXPECT_TRUE(exceptionLines.isEmpty()) << exceptionLines.join('\n').toStdString();
    }
}

TEST_F(OperatorTrendsFixture, SavingTimerFollowsTheSettings)
{
    PlotSaveActive = true;
    PlotSaveInterval = 5;
    auto m = created();
    EXPECT_TRUE(m->TimerPlotSave.isActive());
    EXPECT_EQ(m->TimerPlotSave.interval(), 5 * 60000);
    m->PlotDraw(T::Plot_Contur_K4, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), PlotSample{});
    m->TimerPlotSaveTimer();
    EXPECT_TRUE(m->TimerPlotSave.isActive()) << "the timer is on again after the save";
    EXPECT_TRUE(test::readFile(plotFolder() + QStringLiteral("/Plot_Contur_K4.dat")).contains("\t0\t"));

    PlotSaveActive = false;
    EXPECT_FALSE(created()->TimerPlotSave.isActive());
}

TEST_F(OperatorTrendsFixture, AFolderThatCannotBeMadeWarnsOnceAndSavingStaysOff)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("System"))));
    test::writeFile(dir.filePath(QStringLiteral("System/Save")), "a file where the folder should be");
    ScriptedPromptsScope prompts;
    PlotSaveActive = true;
    auto m = created();
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].kind, PromptKind::Warning);
    EXPECT_EQ(prompts->shown()[0].text, OperatorTrends::FolderWarning(plotFolder() + QLatin1Char('/')));
    EXPECT_FALSE(m->TimerPlotSave.isActive());
    m->PlotsSave();
    EXPECT_TRUE(exceptionLines.isEmpty()) << "the warning was given; saving says nothing more";
}

} // namespace
