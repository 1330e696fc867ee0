// The default site's demo plant, as plcsim plays it, read through the program's own tag tables: a quarter of an hour
// of plant steps must look like a plant. Setpoints and ranged values stay inside their limits, counters only grow,
// a machine has speed only while it runs, states last long enough to read, values an operator can check against
// each other agree, and every plant item (and every self-timed system) has an alarm that comes and goes.
#include "tools/plcsim_process.h"

#include "tags/Address_Unit.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>

using namespace scada;
using namespace scada::test;

namespace {

constexpr int kSteps = 1600;   // longer than the longest alarm period of the plant file
constexpr int kWordsRead = 500; // every word the plant's channels use
constexpr int kShortestHold = 10;

// One plant step's words of station PLC_1.
using Words = std::vector<uint16_t>;

bool isDWord(const TChenRec &c) { return QStringView(c.Format).trimmed().compare(u"DWORD", Qt::CaseInsensitive) == 0; }

// The channel's value as the program reads it: signed for Int, a double word high half first.
int64_t valueOf(const TChenRec &c, const Words &w)
{
    const uint16_t first = w[size_t(c.Word)];
    if (isDWord(c))
        return (int64_t(first) << 16) | w[size_t(c.Word) + 1];
    if (QStringView(c.Format).trimmed().compare(u"INT", Qt::CaseInsensitive) == 0)
        return int16_t(first);
    return first;
}

bool bitOf(const TChenRec &c, const Words &w) { return (w[size_t(c.Word)] >> c.Bit) & 1; }

// The steps are read once for all the checks below.
class PlantSite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        steps.clear();
        if (!LoadTagTables(nullptr))
            return;
        PlcSimProcess sim;
        if (!sim.start({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--plant-file"),
                        sourcePath(QStringLiteral("tools/plcsim/plant-site.txt")), QStringLiteral("--plant-period"),
                        QStringLiteral("100000")}))
            return;
        for (int s = 0; s < kSteps; ++s) {
            if (sim.command(QStringLiteral("plant tick")) != QLatin1String("ok"))
                return;
            const QStringList f = sim.command(QStringLiteral("dump 1 0 %1").arg(kWordsRead)).split(QLatin1Char(' '));
            if (f.size() != kWordsRead + 1)
                return;
            Words w(kWordsRead);
            for (int i = 0; i < kWordsRead; ++i)
                w[size_t(i)] = uint16_t(f[i + 1].toUInt());
            steps.push_back(std::move(w));
        }
    }
    void SetUp() override { ASSERT_EQ(steps.size(), size_t(kSteps)) << "plcsim did not play the site's plant"; }
    static std::vector<Words> steps;
};

std::vector<Words> PlantSite::steps;

TEST_F(PlantSite, SetpointsAndRangedValuesStayInsideTheirLimits)
{
    QSet<QString> reported;
    for (const TagTable &t : TagTables()) {
        for (const TChenRec &c : t.Chen) {
            if (!AnalogChen(c) || c.Min >= c.Max || c.Word + (isDWord(c) ? 1 : 0) >= kWordsRead)
                continue;
            for (size_t s = 0; s < steps.size(); ++s) {
                const int64_t v = valueOf(c, steps[s]);
                const QString key = QStringLiteral("%1.%2").arg(c.Word).arg(c.Name);
                if ((v < c.Min || v > c.Max) && !reported.contains(key)) {
                    reported.insert(key);
                    ADD_FAILURE() << t.Name << " " << c.Name.toStdString() << " at word " << c.Word << " reads " << v
                                  << " at step " << s << ", outside " << c.Min << ".." << c.Max;
                }
            }
        }
    }
}

TEST_F(PlantSite, CountersOnlyGrow)
{
    int counters = 0;
    for (const TagTable &t : TagTables()) {
        for (const TChenRec &c : t.Chen) {
            const bool counter = c.Name.contains(QLatin1String("CTrun")) || c.Name.endsWith(QLatin1String("Get_Run")) ||
                                 c.Name == u"Get_A_kWh" || c.Name.startsWith(QLatin1String("Get_Vol_"));
            if (!counter || !AnalogChen(c))
                continue;
            ++counters;
            for (size_t s = 1; s < steps.size(); ++s)
                ASSERT_GE(valueOf(c, steps[s]), valueOf(c, steps[s - 1])) << t.Name << " " << c.Name.toStdString();
        }
    }
    EXPECT_GT(counters, 40);
}

TEST_F(PlantSite, AMachineHasSpeedOnlyWhileItRuns)
{
    struct Pair {
        const TChenRec *speed, *run;
    };
    std::vector<Pair> pairs;
    for (const TContur_A *k : {&Contur_K1, &Contur_K2, &Contur_K3, &Contur_K4})
        for (int f : TContur_A::Fan)
            pairs.push_back({&(*k)[f + TTower::Fan_Get_Power], &(*k)[f + TTower::Fan_Flg_Run]});
    for (int p : TContur_Out::Pump)
        pairs.push_back({&Contur_K0[p + TPumpK0::Get_Power], &Contur_K0[p + TPumpK0::Flg_Run]});
    for (const TContur_5_Drycooler *d : {&Drycooler_1, &Drycooler_2, &Drycooler_3, &Drycooler_4})
        pairs.push_back({&(*d)[TContur_5_Drycooler::Mdb_Get_Fan_Power], &(*d)[TContur_5_Drycooler::Fan1_10_Flg_Run]});
    size_t ran = 0;
    for (const Pair &p : pairs) {
        bool runs = false;
        for (size_t s = 0; s < steps.size(); ++s) {
            const bool run = bitOf(*p.run, steps[s]);
            runs = runs || run;
            ASSERT_EQ(valueOf(*p.speed, steps[s]) > 0, run)
                << p.speed->Name.toStdString() << " at word " << p.speed->Word << ", step " << s;
        }
        ran += runs ? 1 : 0;
    }
    EXPECT_EQ(ran, pairs.size() - 1) << "every machine runs now and then, but the outer circuit's reserve pump";
}

TEST_F(PlantSite, StatesFollowInReadableSteps)
{
    for (const TagTable &t : TagTables()) {
        for (const TChenRec &c : t.Chen) {
            if (!c.Name.endsWith(QLatin1String("Get_Status")) || c.Word >= kWordsRead)
                continue;
            int held = 0;
            QSet<int64_t> seen;
            for (size_t s = 0; s < steps.size(); ++s) {
                const int64_t v = valueOf(c, steps[s]);
                seen.insert(v);
                if (s > 0 && v != valueOf(c, steps[s - 1])) {
                    // The value before the change was held long enough (the first one may have started earlier).
                    EXPECT_TRUE(held >= kShortestHold || held == int(s))
                        << t.Name << " " << c.Name.toStdString() << " at word " << c.Word << " held "
                        << valueOf(c, steps[s - 1]) << " for " << held << " steps";
                    held = 0;
                }
                ++held;
            }
            EXPECT_GE(seen.size(), 2) << t.Name << " " << c.Name.toStdString() << " never changes";
        }
    }
}

// A meter's active power is what its voltages, currents and power factor make, phase by phase.
TEST_F(PlantSite, AMetersPowerFollowsItsVoltagesAndCurrents)
{
    for (const char *name : {"CT_M230_1_List", "CT_M230_2_List"}) {
        const TagTable *t = FindTagTable(QLatin1String(name));
        ASSERT_TRUE(t) << name;
        QHash<QString, const TChenRec *> c;
        for (const TChenRec &r : t->Chen)
            c.insert(r.Name, &r);
        for (const char *n : {"Get_U_L1", "Get_U_L2", "Get_U_L3", "Get_I_L1", "Get_I_L2", "Get_I_L3", "Get_P_S",
                              "Get_KP_S"})
            ASSERT_TRUE(c.contains(QLatin1String(n))) << name << " " << n;
        // Volts, hundredths of an ampere, thousandths and hundredths of a kilowatt, all before the transformer ratio.
        for (size_t s = 0; s < steps.size(); ++s) {
            const Words &w = steps[s];
            const double cosPhi = double(valueOf(*c[QStringLiteral("Get_KP_S")], w)) / 1000;
            double kW = 0;
            for (const char *phase : {"1", "2", "3"})
                kW += double(valueOf(*c[QStringLiteral("Get_U_L") + QLatin1String(phase)], w)) *
                      double(valueOf(*c[QStringLiteral("Get_I_L") + QLatin1String(phase)], w)) / 100 * cosPhi / 1000;
            ASSERT_NEAR(double(valueOf(*c[QStringLiteral("Get_P_S")], w)) / 100, kW, 0.01) << name << " step " << s;
            ASSERT_GT(kW, 0) << name;
        }
    }
}

// A tank's level alarms stand only while its level is beyond their limits.
TEST_F(PlantSite, ATanksLevelAlarmsFollowItsLevel)
{
    for (const TContur_A *k : {&Contur_K1, &Contur_K2, &Contur_K3, &Contur_K4}) {
        constexpr int T = TContur_A::Tank_H2O;
        const TChenRec &level = (*k)[T + TTank_H2O::Get_Level];
        for (size_t s = 0; s < steps.size(); ++s) {
            const Words &w = steps[s];
            const int64_t v = valueOf(level, w);
            ASSERT_EQ(bitOf((*k)[T + TTank_H2O::Flg_Err_High_Level], w),
                      v > valueOf((*k)[T + TTank_H2O::Set_High_Level_Err], w))
                << level.Word << " step " << s << " level " << v;
            ASSERT_EQ(bitOf((*k)[T + TTank_H2O::Flg_Err_Low_Level], w),
                      v < valueOf((*k)[T + TTank_H2O::Set_Low_Level_Err], w))
                << level.Word << " step " << s << " level " << v;
        }
    }
}

// A cooling tower cannot bring its water down to the outdoor air, and in air cold enough it holds the water near
// its setpoint, or near the air plus the set difference where that is warmer.
TEST_F(PlantSite, ATowersReturnFitsTheOutdoorAir)
{
    const TChenRec &air = SystemALL[TSystemALL::Get_Tair];
    for (const TContur_A *k : {&Contur_K1, &Contur_K2, &Contur_K3, &Contur_K4}) {
        const TChenRec &back = (*k)[TContur_A::Ch + TCh::T_H2O_Cond_in];
        const TChenRec &setpoint = (*k)[TContur_A::Tower + TTower::Set_T_H2O_Cond_in];
        const TChenRec &difference = (*k)[TContur_A::Tower + TTower::Set_Delta_T_H2O_Tair];
        for (size_t s = 0; s < steps.size(); ++s) {
            const Words &w = steps[s];
            // Tenths of a degree.
            const int64_t t = valueOf(back, w), a = valueOf(air, w);
            const int64_t aim = std::max(valueOf(setpoint, w), a + valueOf(difference, w));
            ASSERT_GE(t, a + 30) << back.Word << " step " << s << ": " << t << " at " << a << " outdoors";
            ASSERT_LE(std::abs(t - aim), 20) << back.Word << " step " << s << ": " << t << " aiming at " << aim;
        }
    }
}

TEST_F(PlantSite, EveryItemHasAnAlarmThatComesAndGoes)
{
    const char *lists[] = {"SystemALL_List", "ByPass_List", "Contur_K0_List", "Contur_K1_List", "Contur_K2_List",
                           "Contur_K3_List", "Contur_K4_List", "Contur_5_ALL_List", "Drycooler_1_List",
                           "Drycooler_2_List", "Drycooler_3_List", "Drycooler_4_List", "TH_1_List", "TH_2_List",
                           "Smardt_List", "GlikolStancion_List", "Pumps_Ev_List", "CT_M230_1_List", "CT_M230_2_List",
                           "Sys_Fire_List", "Sys_H2O_List"};
    for (const char *name : lists) {
        const TagTable *t = FindTagTable(QLatin1String(name));
        ASSERT_TRUE(t) << name;
        bool comesAndGoes = false;
        for (const TChenRec &c : t->Chen) {
            if (!TypeErrChen(c) || c.Word >= kWordsRead)
                continue;
            bool on = false, off = false;
            for (const Words &w : steps)
                (bitOf(c, w) ? on : off) = true;
            comesAndGoes = comesAndGoes || (on && off);
        }
        EXPECT_TRUE(comesAndGoes) << name;
    }
}

} // namespace
