// The refresh cycle: one tick's order of work, the alarm lines and counts, the "Нет связи" banner, the trend
// point once per sampling period, the report's item sections.
#include "display/refresh/RefreshCycle.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <algorithm>

using namespace scada;

namespace {

// Logs each call as "name.what" into a shared list, so one log gives the order of calls across all
// panels. The flags decide whether the panel counts as animated and whether it offers a trend
// point.
class RecordingPanel : public IRefreshPanel {
public:
    RecordingPanel(QString name, QStringList &log, bool animated = false, bool trend = false)
        : name_(std::move(name)), log_(log), animated_(animated), trend_(trend)
    {
    }
    bool HasAnimation() const override { return animated_; }
    void SetAnimation(bool on) override { log_ << name_ + (on ? ".anim on" : ".anim off"); }
    void SetCaption(const QString &c) override { log_ << name_ + ".caption " + c; }
    void SetArrayDat(std::span<const TChenRec> l) override { log_ << name_ + ".list " + QString::number(l.size()); }
    // Each refresh adds 1 to point[0], so a plot line's value counts this panel's refreshes. It
    // records word 5 as seen in the image it was handed. With writesLive set, it writes 777 into
    // the live image during the tick.
    void SetSynxroDat(const ImageSource &img) override
    {
        log_ << name_ + ".synxro";
        point[0] += 1;
        seen = img.word(0, 5);
        if (writesLive)
            SetImageWord(0, 5, 777);
    }
    uint16_t seen = 0;
    bool writesLive = false;
    // Panels without a trend return null, so the cycle draws no point for them.
    const PlotSample *PlotPoint() const override { return trend_ ? &point : nullptr; }
    PlotSample point{};

private:
    QString name_;
    QStringList &log_;
    bool animated_, trend_;
};

// Every window the cycle drives besides the panels, recording what it was asked in one log.
class RecordingParts : public RefreshIndicators, public AlarmList, public MessageReport, public MainTrends,
                       public FireSource {
public:
    explicit RecordingParts(QStringList &log) : log_(log) {}
    void syncAccessCaption() override { log_ << "access"; }
    void showNoLinkBanner(bool on) override
    {
        banner = on;
        log_ << QStringLiteral("banner %1").arg(on);
    }
    // Returns the flag the tests set, so the cycle's choice to switch panel animation off can be
    // driven from a test.
    bool animation() const override { return animated; }
    void showAlarmLamp(bool on) override
    {
        lamp = on;
        log_ << QStringLiteral("lamp %1").arg(on);
    }
    void showFireLamp(bool on) override { log_ << QStringLiteral("fire %1").arg(on); }
    void setErrCount(const QString &t) override
    {
        count = t;
        log_ << "count " + t;
    }
    void SynListErrors(const QStringList &l) override { log_ << QStringLiteral("alarmlist %1").arg(l.size()); }
    // The report counts a section as checked when its caption is in `checked`.
    bool ReportListChek(const QString &c) const override { return checked.contains(c); }
    void ReportDraw(const QString &c, std::span<const TChenRec>, const ImageSource &) override { log_ << "report " + c; }
    void scrollToTop() override { log_ << "scrolltop"; }
    void ReportOut() override { log_ << "reportout"; }
    void SynListEvents() override { log_ << "events"; }
    void PlotDraw(RefreshTrend t, const QDateTime &, const PlotSample &p) override
    {
        log_ << QStringLiteral("plot %1 %2").arg(int(t)).arg(p[0]);
    }
    void PlotGap(RefreshTrend t, const QDateTime &) override { log_ << QStringLiteral("gap %1").arg(int(t)); }
    void PlotsSave() override { log_ << "plotsave"; }
    // There is never a fire here, so each tick logs "fire 0".
    bool Fire() const override { return false; }

    QStringList checked;
    bool animated = true, banner = false, lamp = false;
    QString count;

private:
    QStringList &log_;
};

// Station 0's link is up and sampling is on, so by default no banner shows. The single
// RecordingParts serves every role the cycle attaches.
class RefreshFixture : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        PlotActive = true;
        PLCNet[0].LinkOK = 1;
        cycle.attachMain(&parts);
        cycle.attachTrends(&parts);
        cycle.attachFire(&parts);
        cycle.attachAlarms(&parts);
        cycle.attachReport(&parts);
    }
    void setBit(const TChenRec &c, bool on) { SetImageBit(c.Plc, c.Word, c.Bit, on); }
    // Clears the log first, so the result holds only this one tick's calls.
    QStringList ticked()
    {
        log.clear();
        cycle.tick();
        return log;
    }

    RefreshCycle cycle;
    QStringList log;
    RecordingParts parts{log};
    QStringList &checked = parts.checked;
    // These references alias the parts' fields, letting tests set animation or read the banner,
    // lamp and count directly.
    bool &animation = parts.animated, &banner = parts.banner, &lamp = parts.lamp;
    QString &count = parts.count;
};

// Panels are added as K4, ALL, ALL_2, K1 but served in item order, with two panels of the same
// item in the order they were added. Each gets caption, list (42 or 81 channels) and refresh in
// turn. Animation off reaches only the animated panels. A due sample plots each trend panel right
// after its refresh: K1 on trend 2 and K4 on trend 5, with value 1 after one refresh. After the
// panels come the alarm list, lamp, fire lamp and events.
TEST_F(RefreshFixture, OneTickInOrder)
{
    RecordingPanel k1(QStringLiteral("K1"), log, true, true), all(QStringLiteral("ALL"), log),
        all2(QStringLiteral("ALL_2"), log), k4(QStringLiteral("K4"), log, true, true);
    cycle.addPanel(RefreshCycle::ItemContur_K4, &k4, true);
    cycle.addPanel(RefreshCycle::ItemALL, &all);
    cycle.addPanel(RefreshCycle::ItemALL, &all2);
    cycle.addPanel(RefreshCycle::ItemContur_K1, &k1, true);
    cycle.tickPlot();
    animation = false;
    EXPECT_EQ(ticked(), (QStringList{"access", "banner 0",
                                     "ALL.caption Общее (управление установкой)", "ALL.list 42", "ALL.synxro",
                                     "ALL_2.caption Общее (управление установкой)", "ALL_2.list 42", "ALL_2.synxro",
                                     "K1.anim off", "K1.caption Контур №1", "K1.list 81", "K1.synxro", "plot 2 1",
                                     "K4.anim off", "K4.caption Контур №4", "K4.list 81", "K4.synxro", "plot 5 1",
                                     "alarmlist 0", "lamp 0", "fire 0", "events"}));
    // Drawing the points uses up the sample that tickPlot made due.
    EXPECT_FALSE(cycle.view().PlotSampleDue);
}

// Every panel of a tick computes from one copy of the images taken at its start: a word that changes while the
// tick runs shows on the next tick, in every panel at once.
TEST_F(RefreshFixture, EveryPanelOfATickSeesTheSameImage)
{
    RecordingPanel all(QStringLiteral("ALL"), log), k1(QStringLiteral("K1"), log), k4(QStringLiteral("K4"), log);
    cycle.addPanel(RefreshCycle::ItemALL, &all);
    cycle.addPanel(RefreshCycle::ItemContur_K1, &k1);
    cycle.addPanel(RefreshCycle::ItemContur_K4, &k4);
    SetImageWord(0, 5, 111);
    k1.writesLive = true; // a server thread writing the image in the middle of the tick
    cycle.tick();
    // All three panels saw 111 even though K1 wrote 777 during the tick. This shows each panel
    // reads a copy taken at the tick's start.
    EXPECT_EQ(all.seen, 111);
    EXPECT_EQ(k1.seen, 111);
    EXPECT_EQ(k4.seen, 111);
    k1.writesLive = false;
    cycle.tick();
    EXPECT_EQ(all.seen, 777);
    EXPECT_EQ(k4.seen, 777);
}

// In "plot 3 2", 3 is K2's trend. The 2 comes from the refresh before sampling plus the sampling
// tick's own refresh. Two further ticks raise point[0] to 4, so the next sample plots 5.
TEST_F(RefreshFixture, TrendPointOncePerSamplingPeriod)
{
    RecordingPanel k2(QStringLiteral("K2"), log, true, true);
    cycle.addPanel(RefreshCycle::ItemContur_K2, &k2, true);
    FakeClock clock;
    ClockScope scope(clock);
    const auto plots = [this] { return ticked().filter(QStringLiteral("plot")); };
    EXPECT_TRUE(plots().isEmpty()); // nothing is due before the first sampling tick
    cycle.tickPlot();
    EXPECT_EQ(cycle.view().PlotSampleTime, clock.now());
    EXPECT_EQ(plots(), QStringList{"plot 3 2"});
    EXPECT_TRUE(plots().isEmpty()); // a second refresh in the same period adds nothing
    EXPECT_TRUE(plots().isEmpty());
    cycle.tickPlot();
    EXPECT_EQ(plots(), QStringList{"plot 3 5"});
    // tickPlot still runs, but with sampling off no later tick plots.
    PlotActive = false; // sampling switched off: the timer runs, no point is taken
    cycle.tickPlot();
    EXPECT_TRUE(plots().isEmpty());
}

// Only station 0's link decides the banner: station 1 being down or up changes nothing.
TEST_F(RefreshFixture, BannerFollowsStationZeroOnly)
{
    PLCNet[0].LinkOK = 0;
    PLCNet[1].LinkOK = 1;
    cycle.tick();
    EXPECT_TRUE(banner);
    PLCNet[0].LinkOK = 1;
    PLCNet[1].LinkOK = 0;
    cycle.tick();
    EXPECT_FALSE(banner);
}

// The count is written only when it changes, so with no alarm at start it is never set. Setting
// K3's summary error adds a line prefixed with the circuit caption, sets the count and requests
// report output in that same tick. The lamp follows the count of the previous change, so it
// lights, and later goes out, one tick late.
TEST_F(RefreshFixture, AlarmLinesCountAndLampOneTickLater)
{
    cycle.tick();
    EXPECT_TRUE(count.isEmpty()) << "with no alarm at start the count never changed";
    // ConturALL plus Flg_Err is the position of the circuit's summary error flag in the K3 table.
    const TChenRec &err = Contur_K3[TContur_A::ConturALL + TConturALL::Flg_Err];
    ASSERT_TRUE(TypeErrChen(err));
    setBit(err, true);
    QStringList l = ticked();
    EXPECT_EQ(cycle.view().MemoALLErrors, QStringList{QStringLiteral("Контур №3: ") + err.Description});
    EXPECT_EQ(count, QStringLiteral("Всего активных аварий: 1"));
    EXPECT_TRUE(l.contains("reportout"));
    EXPECT_FALSE(lamp) << "the lamp follows the count of the previous change";
    l = ticked();
    EXPECT_TRUE(lamp);
    EXPECT_FALSE(l.contains("reportout"));

    // Alarms of the self-timed systems come after the plant items, under their own captions.
    const auto f = std::find_if(Sys_Fire_List.begin(), Sys_Fire_List.end(), TypeErrChen);
    ASSERT_NE(f, Sys_Fire_List.end());
    setBit(*f, true);
    cycle.tick();
    // A system alarm follows the plant lines under the caption "Пожар.сигнализация", and it counts
    // toward the total.
    EXPECT_EQ(cycle.view().MemoALLErrors.last(), QStringLiteral("Пожар.сигнализация: ") + f->Description);
    EXPECT_EQ(count, QStringLiteral("Всего активных аварий: 2"));
    setBit(*f, false);
    setBit(err, false);
    cycle.tick();
    EXPECT_EQ(count, QStringLiteral("нет активных аварий"));
    EXPECT_TRUE(lamp);
    cycle.tick();
    EXPECT_FALSE(lamp);
}

// Sections are drawn only in the tick after requestReportSections. Only checked captions that name
// an item are drawn, so "Аварии" gets no section. That same tick scrolls to the top and clears
// ReportRefresh, so the next tick draws none.
TEST_F(RefreshFixture, ReportSectionsOfCheckedItemsInTheRebuildTickOnly)
{
    checked = {QStringLiteral("Контур №1"), QStringLiteral("Аварии")};
    EXPECT_TRUE(ticked().filter(QStringLiteral("report")).isEmpty());
    cycle.requestReportSections();
    const QStringList l = ticked();
    EXPECT_EQ(l.filter(QStringLiteral("report ")), QStringList{"report Контур №1"});
    EXPECT_TRUE(l.contains("scrolltop"));
    EXPECT_FALSE(cycle.view().ReportRefresh);
    EXPECT_TRUE(ticked().filter(QStringLiteral("report ")).isEmpty());
}

TEST_F(RefreshFixture, ChillerTrendTakesTheBypassWaterTemperature)
{
    RecordingPanel bypass(QStringLiteral("BP"), log, false, true), smardt(QStringLiteral("SM"), log, false, true);
    bypass.point[4] = 17.5;
    smardt.point[0] = 99;
    cycle.addPanel(RefreshCycle::ItemByPass, &bypass, true);
    cycle.addPanel(RefreshCycle::ItemSmardt, &smardt, true);
    cycle.tickPlot();
    // Bypass plots its own trend 1 with its refresh count of 1. Trend 6 takes bypass's point[4] =
    // 17.5, and the Smardt panel's own value of 100 is not drawn.
    EXPECT_EQ(ticked().filter(QStringLiteral("plot")), (QStringList{"plot 1 1", "plot 6 17.5"}));
}

} // namespace
