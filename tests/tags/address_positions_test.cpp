// The position constants the panels bind to, each against the name of the channel that stands there.
#include "tags/Address_Unit.h"

#include "support/TestSupport.h"

#include <vector>

using namespace scada;

namespace {

// The tag tables are loaded once for the whole suite, since every test here only reads them. If
// the load fails, the ASSERT marks the suite failed.
class TagPositionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(LoadTagTables(&error)) << error.toStdString();
    }
};

// One expectation: a position in a record and the channel name that must stand at it.
struct Expect {
    int pos;
    const char *name;
};

// A constant named after its channel.
#define AT(Type, c) Expect{Type::c, #c}
// A position inside a part: the part's start plus the part's own constant, the channel named as in the part.
#define IN(start, Part, c) Expect{(start) + Part::c, #c}

// The range checks come first and are ASSERTs, so an out-of-range position stops this check before
// record[e.pos] could read outside the span. The ASSERT returns only from check. Name mismatches
// are only EXPECTed, so every wrong position in the list is reported, each with the record and the
// index.
void check(std::span<const TChenRec> record, const char *what, const std::vector<Expect> &expects)
{
    for (const Expect &e : expects) {
        ASSERT_GE(e.pos, 0) << what << " " << e.name;
        ASSERT_LT(e.pos, int(record.size())) << what << " " << e.name;
        EXPECT_EQ(record[e.pos].Name, QLatin1String(e.name)) << what << "[" << e.pos << "]";
    }
}

// A damper's four channels from a given start. The same TDamper offsets are used wherever a damper
// part sits: in the cooling circuit, the heat exchangers, the chiller and the glycol station.
std::vector<Expect> damperAt(int start)
{
    return {IN(start, TDamper, Get_Status), IN(start, TDamper, Flg_Man_Mode), IN(start, TDamper, Flg_Err_Pos),
            IN(start, TDamper, Flg_Err_Auma)};
}

} // namespace

// Every CJ constant must name its own channel; for example, CJ[TCJ::CRC_Sys].Name must be
// "CRC_Sys".
TEST_F(TagPositionsTest, SystemWords)
{
    check(CJ.span(), "CJ",
          {AT(TCJ, Kod_Comand_Sys), AT(TCJ, Addres_Sys), AT(TCJ, DataWord_Sys), AT(TCJ, Comand_On_Sys),
           AT(TCJ, CRC_Sys), AT(TCJ, Password_Sys), AT(TCJ, PLC_N_Sys), AT(TCJ, ClockPLC_SecMin),
           AT(TCJ, ClockPLC_HorDate), AT(TCJ, ClockPLC_MonYear), AT(TCJ, Set_ClockPLC_SecMin),
           AT(TCJ, Set_ClockPLC_HorDate), AT(TCJ, Set_ClockPLC_MonYear), AT(TCJ, Com_SetPLC),
           AT(TCJ, PoverPLC_SecMin), AT(TCJ, PoverPLC_HorDate), AT(TCJ, PoverPLC_MonYear), AT(TCJ, BreakPLC),
           AT(TCJ, Com_ResBreakPLC), AT(TCJ, FL_AlarmPLC), AT(TCJ, RessursPLC), AT(TCJ, Com_ResRessursPLC)});
    // The service commands write these words and bits.
    EXPECT_EQ(CJ[TCJ::Set_ClockPLC_SecMin].Word, 8);
    // The words and bits are checked against the table as loaded. A data file that moves these
    // channels fails here even when every name still matches.
    EXPECT_EQ(CJ[TCJ::Set_ClockPLC_MonYear].Word, 10);
    EXPECT_EQ(CJ[TCJ::Com_SetPLC].Word, 11);
    EXPECT_EQ(CJ[TCJ::Com_SetPLC].Bit, 1);
    EXPECT_EQ(CJ[TCJ::Com_ResBreakPLC].Bit, 2);
    EXPECT_EQ(CJ[TCJ::Com_ResRessursPLC].Bit, 4);
}

// Each plant constant must reach its own channel in SystemALL, and each bypass constant its own
// channel in ByPass.
TEST_F(TagPositionsTest, PlantAndBypass)
{
    check(SystemALL.span(), "SystemALL",
          {AT(TSystemALL, Sys_Get_Status), AT(TSystemALL, Get_K_Number_NextON), AT(TSystemALL, Get_K_Number_NextOff),
           AT(TSystemALL, Get_Time_To_NextON_m), AT(TSystemALL, Get_Time_To_NextON_s),
           AT(TSystemALL, Get_Time_To_NextOff_m), AT(TSystemALL, Get_Time_To_NextOff_s), AT(TSystemALL, Sys_Com_En),
           AT(TSystemALL, Sys_Com_RstErr), AT(TSystemALL, Com_Man_Summer_Winter), AT(TSystemALL, Com_Winter_Mode),
           AT(TSystemALL, Flg_Timer_Power_Up_Run), AT(TSystemALL, Flg_Timer_Power_Down_Run),
           AT(TSystemALL, Flg_Block_K1_K4), AT(TSystemALL, Get_Tair), AT(TSystemALL, Get_Tair_average),
           AT(TSystemALL, Set_T), AT(TSystemALL, Set_dT), AT(TSystemALL, Set_Delay_PowerUp),
           AT(TSystemALL, Set_Delay_PowerDown), AT(TSystemALL, Set_T_H2O_Err_High),
           AT(TSystemALL, Set_Del_T_H2O_Err_High), AT(TSystemALL, Set_Tair_To_Winter_Mode),
           AT(TSystemALL, Set_Diff_T_H2O_To_Summer_Mode), AT(TSystemALL, Set_Delay_To_Summer_Mode_T_H2O),
           AT(TSystemALL, Set_Tair_block_K1_K4), AT(TSystemALL, Set_Diff_Tair_En_K1_K4),
           AT(TSystemALL, Flg_Err_Fire), AT(TSystemALL, Flg_AlarmStop), AT(TSystemALL, Flg_Err_Stop_Button),
           AT(TSystemALL, Flg_Err_RNPP_Box1_1), AT(TSystemALL, Flg_Err_RNPP_Box1_2),
           AT(TSystemALL, Flg_Err_RNPP_Box2_1), AT(TSystemALL, Flg_Err_RNPP_Box2_2),
           AT(TSystemALL, Flg_Err_RNPP_Box3_1), AT(TSystemALL, Flg_Err_RNPP_Box3_2),
           AT(TSystemALL, Flg_Err_RNPP_Box4_1), AT(TSystemALL, Flg_Err_RNPP_Box4_2), AT(TSystemALL, Flg_Err_sTair),
           AT(TSystemALL, Flg_Err_T_H2O_High)});
    // The plant panel's fixed positions.
    EXPECT_EQ(TSystemALL::Com_Winter_Mode, 10);
    // Fixed numbers are checked as well as names. A constant renumbered together with its data
    // line would pass the name check but would move a position that the plant panel binds to.
    EXPECT_EQ(TSystemALL::Flg_Block_K1_K4, 13);
    EXPECT_EQ(TSystemALL::Flg_Err_Fire, 27);
    EXPECT_EQ(TSystemALL::Flg_Err_T_H2O_High, 39);

    // The bypass record keeps its five water temperatures first and then their five sensor faults,
    // each named after its constant.
    check(ByPass.span(), "ByPass",
          {AT(TByPass, Get_Ta_H2O), AT(TByPass, Get_Tb_H2O), AT(TByPass, Get_Tc_H2O), AT(TByPass, Get_Td_H2O),
           AT(TByPass, Get_Te_H2O), AT(TByPass, Flg_Err_sTa_H2O), AT(TByPass, Flg_Err_sTb_H2O),
           AT(TByPass, Flg_Err_sTc_H2O), AT(TByPass, Flg_Err_sTd_H2O), AT(TByPass, Flg_Err_sTe_H2O)});
}

// The circuit record is built from parts, each starting at a constant of TContur_A. One list of
// expectations is checked against all four circuits, K1 to K4.
TEST_F(TagPositionsTest, CoolingCircuit)
{
    using R = TContur_A;
    // Each entry adds a part's start to its own offset; for example, IN(R::Pump_Ev, TPump_Ev,
    // Flg_Run) expects position 53 + TPump_Ev::Flg_Run to be named "Flg_Run".
    std::vector<Expect> e{
        IN(R::ConturALL, TConturALL, Get_Status), IN(R::ConturALL, TConturALL, Get_CT_CurWork_H),
        IN(R::ConturALL, TConturALL, Get_CT_CurWork_M), IN(R::ConturALL, TConturALL, Com_En),
        IN(R::ConturALL, TConturALL, Com_RstErr), IN(R::ConturALL, TConturALL, Set_Del_Ev_Pump_Off),
        IN(R::ConturALL, TConturALL, Flg_Err), IN(R::ConturALL, TConturALL, Flg_Warning),
        IN(R::Ch, TCh, Get_Status), IN(R::Ch, TCh, T_H2O_Evap_out), IN(R::Ch, TCh, T_H2O_Cond_in),
        IN(R::Ch, TCh, Flg_FS_Evap), IN(R::Ch, TCh, Flg_FS_Cond), IN(R::Ch, TCh, Flg_Err_sT_H2O_Evap_out),
        IN(R::Ch, TCh, Flg_Err_sT_H2O_Cond_in), IN(R::Ch, TCh, Flg_Err_FS_Evap), IN(R::Ch, TCh, Flg_Err_FS_Cond),
        IN(R::Ch, TCh, Flg_Warning), IN(R::Ch, TCh, Flg_Alarm_Stop), IN(R::Ch, TCh, Flg_Err_No_Link),
        IN(R::Ch, TCh, Get_CTrun), IN(R::Ch, TCh, Com_Rst_CTrun),
        IN(R::Tower, TTower, Com_Adaptive_Control), IN(R::Tower, TTower, Set_T_H2O_Cond_in),
        IN(R::Tower, TTower, Set_Delta_T_H2O_Tair),
        IN(R::RegT_H2O, TRegT_H2O, Reg_T_H2O_Set), IN(R::RegT_H2O, TRegT_H2O, Reg_T_H2O_Set_Ki),
        IN(R::RegT_H2O, TRegT_H2O, Reg_T_H2O_Set_Kd), IN(R::RegT_H2O, TRegT_H2O, Reg_T_H2O_Out),
        IN(R::Pump_Ev, TPump_Ev, Flg_Run), IN(R::Pump_Ev, TPump_Ev, Set_Power_UZ), IN(R::Pump_Ev, TPump_Ev, Get_CTrun),
        IN(R::Pump_Ev, TPump_Ev, Com_Rst_CTrun), IN(R::Pump_Ev, TPump_Ev, Flg_Err_QF),
        IN(R::Pump_Ev, TPump_Ev, Flg_Err_UZ), IN(R::Pump_Ev, TPump_Ev, Flg_Err_TK),
        IN(R::Pump_Cond, TPump_Cond, Flg_Run), IN(R::Pump_Cond, TPump_Cond, Get_CTrun),
        IN(R::Pump_Cond, TPump_Cond, Com_Rst_CTrun), IN(R::Pump_Cond, TPump_Cond, Flg_Err_QF),
        IN(R::Pump_Cond, TPump_Cond, Flg_Err_SoftSt), IN(R::Pump_Cond, TPump_Cond, Flg_Err_TK),
        IN(R::Tank_H2O, TTank_H2O, Get_Level), IN(R::Tank_H2O, TTank_H2O, Get_Height),
        IN(R::Tank_H2O, TTank_H2O, Com_En_Feed_H2O), IN(R::Tank_H2O, TTank_H2O, Flg_Feed_H20),
        IN(R::Tank_H2O, TTank_H2O, Set_Level_Feed_On), IN(R::Tank_H2O, TTank_H2O, Set_Level_Feed_Off),
        IN(R::Tank_H2O, TTank_H2O, Set_High_Level_Err), IN(R::Tank_H2O, TTank_H2O, Set_Low_Level_Err),
        IN(R::Tank_H2O, TTank_H2O, Flg_Err_High_Level), IN(R::Tank_H2O, TTank_H2O, Flg_Err_Low_Level),
        IN(R::Tank_H2O, TTank_H2O, Flg_Err_sP)};
    // The circuit's single damper part, starting at R::Damper (66).
    for (const Expect &d : damperAt(R::Damper))
        e.push_back(d);
    // The fans: Fan<k>_ before the block's own names.
    static const char *const fanNames[] = {"Com_En",        "Flg_Run",        "Get_Power",      "Get_CTrun",
                                           "Com_Rst_CTrun", "Flg_Err_QF",     "Flg_Err_TK",     "Flg_Err_UZ"};
    // The two arrays pair up by index: fanOffsets[o] is the offset whose channel name ends in
    // fanNames[o]. TTower::FanCount must not exceed their eight entries.
    const int fanOffsets[] = {TTower::Fan_Com_En,        TTower::Fan_Flg_Run,    TTower::Fan_Get_Power,
                              TTower::Fan_Get_CTrun,     TTower::Fan_Com_Rst_CTrun, TTower::Fan_Flg_Err_QF,
                              TTower::Fan_Flg_Err_TK,    TTower::Fan_Flg_Err_UZ};
    for (const TContur_A *k : {&Contur_K1, &Contur_K2, &Contur_K3, &Contur_K4}) {
        check(k->span(), "TContur_A", e);
        // There are three fans, each with TTower::FanCount channels from R::Fan[f], named with the
        // fan's number. For f = 1 and o = 2, position 33 + TTower::Fan_Get_Power must be
        // "Fan2_Get_Power".
        for (int f = 0; f < 3; ++f)
            for (int o = 0; o < TTower::FanCount; ++o)
                EXPECT_EQ((*k)[R::Fan[f] + fanOffsets[o]].Name,
                          QStringLiteral("Fan%1_%2").arg(f + 1).arg(QLatin1String(fanNames[o])));
    }
    // The panel's positions as its documents give them.
    EXPECT_EQ(R::Fan, (std::array<int, 3>{25, 33, 41}));
    // The part starts are fixed numbers. With Tank_H2O at 70, Flg_Err_sP must be offset 10 to land
    // on 80, the position of the last channel of the circuit checked here.
    EXPECT_EQ(R::Pump_Ev, 53);
    EXPECT_EQ(R::Pump_Cond, 60);
    EXPECT_EQ(R::Damper, 66);
    EXPECT_EQ(R::Tank_H2O, 70);
    EXPECT_EQ(R::Tank_H2O + TTank_H2O::Flg_Err_sP, 80);
}

TEST_F(TagPositionsTest, OuterCircuit)
{
    using R = TContur_Out;
    // The outer circuit's own part comes first. The gate's channels are written out by hand
    // because their names carry the "Gate_" prefix, which damperAt does not give.
    std::vector<Expect> e{
        IN(R::Contur_K0, TContur_K0, Get_Status), IN(R::Contur_K0, TContur_K0, Get_CT_CurWork_H),
        IN(R::Contur_K0, TContur_K0, Get_CT_CurWork_M), IN(R::Contur_K0, TContur_K0, Flg_Warning),
        IN(R::Contur_K0, TContur_K0, Flg_Err), IN(R::Contur_K0, TContur_K0, Com_RstErr),
        IN(R::Contur_K0, TContur_K0, Flowmeter1_Get_Flow_rate), IN(R::Contur_K0, TContur_K0, Flowmeter1_Get_Volume_M_Word),
        IN(R::Contur_K0, TContur_K0, Flowmeter1_Get_Volume_L_Word), IN(R::Contur_K0, TContur_K0, Flowmeter1_Flg_Err_Link),
        IN(R::Contur_K0, TContur_K0, Flowmeter2_Get_Flow_rate), IN(R::Contur_K0, TContur_K0, Flowmeter2_Get_Volume_M_Word),
        IN(R::Contur_K0, TContur_K0, Flowmeter2_Get_Volume_L_Word), IN(R::Contur_K0, TContur_K0, Flowmeter2_Flg_Err_Link),
        IN(R::Contur_K0, TContur_K0, Com_En), IN(R::Contur_K0, TContur_K0, Get_Pin_pumps),
        IN(R::Contur_K0, TContur_K0, Get_Pout_pumps), IN(R::Contur_K0, TContur_K0, Get_dP),
        IN(R::Contur_K0, TContur_K0, Set_Time_Rotation), IN(R::Contur_K0, TContur_K0, Flg_Err_sPin_pumps),
        IN(R::Contur_K0, TContur_K0, Flg_Err_sPout_pumps), IN(R::Contur_K0, TContur_K0, Reg_P_H2O_Set_dP),
        IN(R::Contur_K0, TContur_K0, Reg_P_H2O_Set_N_Zone), IN(R::Contur_K0, TContur_K0, Reg_P_H2O_Set_Ki),
        IN(R::Contur_K0, TContur_K0, Reg_P_H2O_Set_Kd), IN(R::Contur_K0, TContur_K0, Reg_P_H2O_Out),
        // The gate's channels carry the part name.
        {R::Damper + TDamper::Get_Status, "Gate_Get_Status"}, {R::Damper + TDamper::Flg_Man_Mode, "Gate_Flg_Man_Mode"},
        {R::Damper + TDamper::Flg_Err_Pos, "Gate_Flg_Err_Pos"}, {R::Damper + TDamper::Flg_Err_Auma, "Gate_Flg_Err_Auma"}};
    // There are six pumps, ten positions apart, each with the same TPumpK0 offsets. The third
    // pump's Flg_Run must stand at 50 + TPumpK0::Flg_Run.
    for (int p : R::Pump)
        for (const Expect &x : std::vector<Expect>{
                 IN(p, TPumpK0, Com_En), IN(p, TPumpK0, Flg_Run), IN(p, TPumpK0, Flg_FS), IN(p, TPumpK0, Get_Power),
                 IN(p, TPumpK0, Get_CTrun), IN(p, TPumpK0, Com_Rst_CTrun), IN(p, TPumpK0, Flg_Err_QF),
                 IN(p, TPumpK0, Flg_Err_UZ), IN(p, TPumpK0, Flg_Err_FS), IN(p, TPumpK0, Flg_Err_TK)})
            e.push_back(x);
    check(Contur_K0.span(), "Contur_K0", e);
    EXPECT_EQ(R::Pump, (std::array<int, 6>{30, 40, 50, 60, 70, 80}));
    // The K0 part plus the offset of Flg_Err_sPout_pumps must land on position 20.
    EXPECT_EQ(R::Contur_K0 + TContur_K0::Flg_Err_sPout_pumps, 20);
}

TEST_F(TagPositionsTest, CircuitFiveItems)
{
    // Every constant of the circuit's common part must reach its own channel in Contur_5_ALL.
    check(Contur_5_ALL.span(), "Contur_5_ALL",
          {AT(TContur_5_ALL, Get_Status), AT(TContur_5_ALL, Get_CT_CurWork_H), AT(TContur_5_ALL, Get_CT_CurWork_M),
           AT(TContur_5_ALL, Get_Pglc_in_Pumps), AT(TContur_5_ALL, Set_Pglc_Err_High),
           AT(TContur_5_ALL, Set_Pglc_Err_Low), AT(TContur_5_ALL, Com_RstErr),
           AT(TContur_5_ALL, Flg_Err_sPglc_in_Pumps), AT(TContur_5_ALL, Flg_Err_Pglc_High),
           AT(TContur_5_ALL, Flg_Err_Pglc_Low), AT(TContur_5_ALL, Flg_Err_Time_Frc_Start),
           AT(TContur_5_ALL, Flg_Err_Any), AT(TContur_5_ALL, Flg_Warning)});

    using D = TContur_5_Drycooler;
    // The four drycoolers share one layout, so one list is checked against each of them.
    for (const D *d : {&Drycooler_1, &Drycooler_2, &Drycooler_3, &Drycooler_4})
        check(d->span(), "Drycooler",
              {AT(D, Com_En), AT(D, Fan1_10_Flg_Run), AT(D, Fan11_20_Flg_Run), AT(D, Fan1_10_Flg_Err_UZ),
               AT(D, Fan11_20_Flg_Err_UZ), AT(D, Fan1_10_Flg_Err_QF), AT(D, Fan11_20_Flg_Err_QF),
               AT(D, Fan1_10_Flg_Err_TK), AT(D, Fan11_20_Flg_Err_TK), AT(D, Flg_Err_Any), AT(D, Flg_Err_NoLink),
               AT(D, Mdb_Set_Tout_Mode1), AT(D, Mdb_Set_Tout_Mode2), AT(D, Mdb_Get_Fan_Power),
               AT(D, Mdb_Get_Adiabatic_level), AT(D, Mdb_K1_Get_Tout_glc), AT(D, Mdb_K2_Get_Tout_glc),
               AT(D, Mdb_Flg_Err_Unicon)});

    using H = TTH;
    std::vector<Expect> th{
        IN(H::TH_ALL, TTH_ALL, TH_Tglc_in), IN(H::TH_ALL, TTH_ALL, TH_Tglc_out),
        IN(H::TH_ALL, TTH_ALL, TH_Flg_Err_sTin_glc), IN(H::TH_ALL, TTH_ALL, TH_Flg_Err_sTout_glc),
        IN(H::TH_ALL, TTH_ALL, Com_En), IN(H::TH_ALL, TTH_ALL, T_H2O_out), IN(H::TH_ALL, TTH_ALL, Flg_Run),
        IN(H::TH_ALL, TTH_ALL, Flg_FS), IN(H::TH_ALL, TTH_ALL, Flg_Err_sTout_H2O),
        IN(H::TH_ALL, TTH_ALL, Flg_Err_Freeze), IN(H::TH_ALL, TTH_ALL, Flg_Err_FS)};
    // There are four dampers, four positions apart from 11, each adding its four channels. The
    // same list then serves TH_1 and TH_2.
    for (int d : H::Damper)
        for (const Expect &x : damperAt(d))
            th.push_back(x);
    check(TH_1.span(), "TH_1", th);
    check(TH_2.span(), "TH_2", th);
    EXPECT_EQ(H::Damper, (std::array<int, 4>{11, 15, 19, 23}));
    // The heat exchanger's dampers, as their list names them: glycol in, glycol out, water in, water out.
    EXPECT_EQ(TH_1_List[H::Damper_InGlc].Name, QStringLiteral("Gate_inGlc_Get_Status"));
    EXPECT_EQ(TH_1_List[H::Damper_OutGlc].Name, QStringLiteral("Gate_outGlc_Get_Status"));
    EXPECT_EQ(TH_1_List[H::Damper_InH2O].Name, QStringLiteral("Gate_inH2O_Get_Status"));
    EXPECT_EQ(TH_1_List[H::Damper_OutH2O].Name, QStringLiteral("Gate_outH2O_Get_Status"));
}

TEST_F(TagPositionsTest, Chiller)
{
    using R = TSmardt;
    // The chiller's own part starts at R::Ch, and its Mdb part contributes only Set_Tout_H2O to
    // this name check.
    std::vector<Expect> e{
        IN(R::Ch, TContur_5_Ch, Get_Status), IN(R::Ch, TContur_5_Ch, T_H2O_out), IN(R::Ch, TContur_5_Ch, Tglc_in),
        IN(R::Ch, TContur_5_Ch, Tglc_out), IN(R::Ch, TContur_5_Ch, Com_En), IN(R::Ch, TContur_5_Ch, Com_RstCTrun),
        IN(R::Ch, TContur_5_Ch, Get_CTrun), IN(R::Ch, TContur_5_Ch, Flg_FS_Evap), IN(R::Ch, TContur_5_Ch, Flg_Err),
        IN(R::Ch, TContur_5_Ch, Flg_Critic_Err), IN(R::Ch, TContur_5_Ch, Flg_Err_No_Link),
        IN(R::Ch, TContur_5_Ch, Flg_Err_sT_H2O_out), IN(R::Ch, TContur_5_Ch, Flg_Err_sTglc_in),
        IN(R::Ch, TContur_5_Ch, Flg_Err_sTglc_out), IN(R::Ch, TContur_5_Ch, Flg_Err_FS_Evap),
        IN(R::Mdb, TContur_5_Ch_Mdb, Set_Tout_H2O)};
    // The chiller has four dampers, four positions apart from 119, each adding its four channels.
    for (int d : R::Damper)
        for (const Expect &x : damperAt(d))
            e.push_back(x);
    check(Smardt.span(), "Smardt", e);
    // The Mdb part starts at 15, and the entry at R::Mdb + Count - 1, its last, must be
    // "Compr7_Flg_Err_SC".
    EXPECT_EQ(R::Mdb, 15);
    EXPECT_EQ(R::Damper, (std::array<int, 4>{119, 123, 127, 131}));
    // Glycol in and out, water in and out, by their words.
    EXPECT_EQ(Smardt[R::Damper_InGlc].Word, 204);
    EXPECT_EQ(Smardt[R::Damper_OutGlc].Word, 205);
    EXPECT_EQ(Smardt[R::Damper_InH2O].Word, 201);
    EXPECT_EQ(Smardt[R::Damper_OutH2O].Word, 203);
    EXPECT_EQ(Smardt[R::Mdb + TContur_5_Ch_Mdb::Count - 1].Name, QStringLiteral("Compr7_Flg_Err_SC"));
}

TEST_F(TagPositionsTest, GlycolStationAndEvaporatorPumps)
{
    using R = TGlikolStancion;
    // Each part starts at its constant in TGlikolStancion, and the pump and damper entries are
    // appended below.
    std::vector<Expect> e{
        IN(R::Pumps_ALL, TPumps_ALL, Pumps_Glc_Set_TimeRot), IN(R::Pumps_ALL, TPumps_ALL, Pumps_Glc_Set_Count_Need),
        IN(R::RegT, TRegT, Set_Ki), IN(R::RegT, TRegT, Set_Kd), IN(R::v3w, Tv3w, Get_Pos), IN(R::v3w, Tv3w, Set_Pos),
        IN(R::v3w, Tv3w, Flg_Err_Pos), IN(R::v3w, Tv3w, Flg_Err_Feedback)};
    // There are three glycol pumps, nine positions apart from 2, each with the same TPumps_Glc
    // offsets.
    for (int p : R::Pump)
        for (const Expect &x : std::vector<Expect>{
                 IN(p, TPumps_Glc, Com_En), IN(p, TPumps_Glc, Flg_Run), IN(p, TPumps_Glc, Flg_FS),
                 IN(p, TPumps_Glc, Get_CTrun), IN(p, TPumps_Glc, Com_Rst_CTrun), IN(p, TPumps_Glc, Flg_Err_QF),
                 IN(p, TPumps_Glc, Flg_Err_SoftSt), IN(p, TPumps_Glc, Flg_Err_FS), IN(p, TPumps_Glc, Flg_Err_TK)})
            e.push_back(x);
    // The station's two dampers, at 29 and 33.
    for (int d : {R::Damper_v3w, R::Damper_Bypass_v3w})
        for (const Expect &x : damperAt(d))
            e.push_back(x);
    check(GlikolStancion.span(), "GlikolStancion", e);
    EXPECT_EQ(R::Pump, (std::array<int, 3>{2, 11, 20}));
    EXPECT_EQ(R::Damper_v3w, 29);
    EXPECT_EQ(R::Damper_Bypass_v3w, 33);
    EXPECT_EQ(R::v3w + Tv3w::Flg_Err_Feedback, 42);
    // The list and the record number their channels differently. Entries 33 and 37 of the list
    // hold the gates that the record has at 29 and 33, and equal words show they are the same
    // channels.
    EXPECT_EQ(GlikolStancion_List[33].Name, QStringLiteral("Gate_v3w_Get_Status"));
    EXPECT_EQ(GlikolStancion_List[37].Name, QStringLiteral("Gate_bypass_v3w_Get_Status"));
    EXPECT_EQ(GlikolStancion[R::Damper_v3w].Word, GlikolStancion_List[33].Word);
    EXPECT_EQ(GlikolStancion[R::Damper_Bypass_v3w].Word, GlikolStancion_List[37].Word);

    using P = TPumps_Ev;
    // The evaporator pumps' common part contributes only its rotation time.
    std::vector<Expect> pe{IN(P::Pumps_Ev_ALL, TPumps_Ev_ALL, Pumps_H2O_Set_TimeRot)};
    // There are two evaporator pumps, at 1 and 9, each with the same TPump_Ev_K5 offsets.
    for (int p : P::Pump)
        for (const Expect &x : std::vector<Expect>{
                 IN(p, TPump_Ev_K5, Com_En), IN(p, TPump_Ev_K5, Flg_Run), IN(p, TPump_Ev_K5, Set_Power_UZ),
                 IN(p, TPump_Ev_K5, Get_CTrun), IN(p, TPump_Ev_K5, Com_Rst_CTrun), IN(p, TPump_Ev_K5, Flg_Err_QF),
                 IN(p, TPump_Ev_K5, Flg_Err_UZ), IN(p, TPump_Ev_K5, Flg_Err_TK)})
            pe.push_back(x);
    check(Pumps_Ev.span(), "Pumps_Ev", pe);
    EXPECT_EQ(P::Pump, (std::array<int, 2>{1, 9}));
}

// The shorthands end with the tests that use them (the test files of a folder are compiled together).
#undef AT
#undef IN

// The circuit lists name a channel by its part; each such name stands at the address of the record channel that
// the position constants reach.
TEST_F(TagPositionsTest, PrefixedListNamesMatchThePositions)
{
    // Each row pairs a name from the circuit list with the record position that the constants
    // reach.
    struct Row {
        const char *listName;
        int pos;
    };
    using R = TContur_A;
    // For example, Tower_Fan2_Get_Power pairs with R::Fan[1] + TTower::Fan_Get_Power, which is 33
    // plus that offset, and Gate_evap_in_Flg_Err_Auma with the damper part at 66.
    const Row rows[] = {{"Ch_Get_Status", R::Ch + TCh::Get_Status},
                        {"Ch_Flg_Alarm_Stop", R::Ch + TCh::Flg_Alarm_Stop},
                        {"Tower_Fan2_Get_Power", R::Fan[1] + TTower::Fan_Get_Power},
                        {"Tower_Fan3_Flg_Err_UZ", R::Fan[2] + TTower::Fan_Flg_Err_UZ},
                        {"Tower_Reg_T_H2O_Set_Kd", R::RegT_H2O + TRegT_H2O::Reg_T_H2O_Set_Kd},
                        {"Pump_Evap_Set_Power_UZ", R::Pump_Ev + TPump_Ev::Set_Power_UZ},
                        {"Pump_Cond_Flg_Err_SoftSt", R::Pump_Cond + TPump_Cond::Flg_Err_SoftSt},
                        {"Gate_evap_in_Flg_Err_Auma", R::Damper + TDamper::Flg_Err_Auma},
                        {"Tank_H2O_Flg_Feed_H20", R::Tank_H2O + TTank_H2O::Flg_Feed_H20}};
    // A linear search of the whole list; if a name occurs twice, the last match is used.
    for (const Row &r : rows) {
        const TChenRec *row = nullptr;
        for (const TChenRec &c : Contur_K2_List)
            if (c.Name == QLatin1String(r.listName))
                row = &c;
        ASSERT_NE(row, nullptr) << r.listName;
        // The word and the bit must both agree, so the list entry and the record entry address the
        // same place in the PLC's memory.
        EXPECT_EQ(row->Word, Contur_K2[r.pos].Word) << r.listName;
        EXPECT_EQ(row->Bit, Contur_K2[r.pos].Bit) << r.listName;
    }
}
