#pragma once
// The plant, described once: for each plant item a record of channels in a fixed order, and beside most records
// the flat list of the same channels in the order in which the tag-list popup shows them.
//
// Panels bind their controls to record positions. A record type names the positions its panels use; a composite
// record names where each of its parts starts, and a part type names the positions inside the part, so that a
// panel writes rec[TContur_A::Damper + TDamper::Flg_Err_Pos]. Repeated blocks (fans, pumps, dampers) are also
// given as arrays of their starting positions.
//
// The channels themselves come from one data file compiled into the program (resources/tags/tag_tables.tsv),
// loaded by LoadTagTables() before any window or server thread exists. Until then every channel is a default
// TChenRec; afterwards the tables do not change, so every thread may read them without a lock.
#include "tags/ChenRec.h"

#include <QString>
#include <QAnyStringView>
#include <array>
#include <span>

namespace scada {

// Raises the system's range error for a channel index outside a record of count channels.
[[noreturn]] void ThrowTagIndexError(int index, int count);

// A fixed sequence of channels. Indexing outside the sequence raises the system's range error.
template <int N>
struct ChenSeq {
    static constexpr int Count = N;
    std::array<TChenRec, N> Chen;

    const TChenRec &operator[](int i) const { return Chen[checkedIndex(i)]; }
    TChenRec &operator[](int i) { return Chen[checkedIndex(i)]; }
    auto begin() const { return Chen.begin(); }
    auto end() const { return Chen.end(); }
    static constexpr int size() { return N; }
    static constexpr int High() { return N - 1; }
    std::span<const TChenRec> span() const { return Chen; }
    // The channels of one part or block of the record.
    std::span<const TChenRec> part(int first, int count) const
    {
        if (first < 0 || count < 0 || count > N - first)
            ThrowTagIndexError(first < 0 ? first : first + count, N);
        return std::span<const TChenRec>(Chen).subspan(first, count);
    }

private:
    static int checkedIndex(int i);
};

template <int N>
int ChenSeq<N>::checkedIndex(int i)
{
    if (i < 0 || i >= N)
        ThrowTagIndexError(i, N);
    return i;
}

// A flat tag list: the channels in the order the tag-list popup shows them.
template <int N>
using ChenList = ChenSeq<N>;

// ---- Part types: positions inside a part. -------------------------------------------------------------------

struct TDamper {
    static constexpr int Get_Status = 0, Flg_Man_Mode = 1, Flg_Err_Pos = 2, Flg_Err_Auma = 3, Count = 4;
};

struct TConturALL {
    static constexpr int Get_Status = 0, Get_CT_CurWork_H = 1, Get_CT_CurWork_M = 2, Com_En = 3, Com_RstErr = 4,
        Set_Del_Ev_Pump_Off = 5, Flg_Err = 6, Flg_Warning = 7, Count = 8;
};

struct TCh {
    static constexpr int Get_Status = 0, T_H2O_Evap_out = 1, T_H2O_Cond_in = 2, Flg_FS_Evap = 3, Flg_FS_Cond = 4,
        Flg_Err_sT_H2O_Evap_out = 5, Flg_Err_sT_H2O_Cond_in = 6, Flg_Err_FS_Evap = 7, Flg_Err_FS_Cond = 8,
        Flg_Warning = 9, Flg_Alarm_Stop = 10, Flg_Err_No_Link = 11, Get_CTrun = 12, Com_Rst_CTrun = 13, Count = 14;
};

// The cooling tower: three settings, then three fans of eight channels each.
struct TTower {
    static constexpr int Com_Adaptive_Control = 0, Set_T_H2O_Cond_in = 1, Set_Delta_T_H2O_Tair = 2, Fan1 = 3,
        Fan2 = Fan1 + 8, Fan3 = Fan2 + 8, Count = Fan3 + 8;
    // Inside one fan block.
    static constexpr int Fan_Com_En = 0, Fan_Flg_Run = 1, Fan_Get_Power = 2, Fan_Get_CTrun = 3,
        Fan_Com_Rst_CTrun = 4, Fan_Flg_Err_QF = 5, Fan_Flg_Err_TK = 6, Fan_Flg_Err_UZ = 7, FanCount = 8;
};

struct TRegT_H2O {
    static constexpr int Reg_T_H2O_Set = 0, Reg_T_H2O_Set_Ki = 1, Reg_T_H2O_Set_Kd = 2, Reg_T_H2O_Out = 3,
        Count = 4;
};

struct TPump_Ev {
    static constexpr int Flg_Run = 0, Set_Power_UZ = 1, Get_CTrun = 2, Com_Rst_CTrun = 3, Flg_Err_QF = 4,
        Flg_Err_UZ = 5, Flg_Err_TK = 6, Count = 7;
};

struct TPump_Cond {
    static constexpr int Flg_Run = 0, Get_CTrun = 1, Com_Rst_CTrun = 2, Flg_Err_QF = 3, Flg_Err_SoftSt = 4,
        Flg_Err_TK = 5, Count = 6;
};

struct TTank_H2O {
    static constexpr int Get_Level = 0, Get_Height = 1, Com_En_Feed_H2O = 2, Flg_Feed_H20 = 3,
        Set_Level_Feed_On = 4, Set_Level_Feed_Off = 5, Set_High_Level_Err = 6, Set_Low_Level_Err = 7,
        Flg_Err_High_Level = 8, Flg_Err_Low_Level = 9, Flg_Err_sP = 10, Count = 11;
};

struct TContur_K0 {
    static constexpr int Get_Status = 0, Get_CT_CurWork_H = 1, Get_CT_CurWork_M = 2, Flg_Warning = 3, Flg_Err = 4,
        Com_RstErr = 5, Flowmeter1_Get_Flow_rate = 6, Flowmeter1_Get_Volume_M_Word = 7,
        Flowmeter1_Get_Volume_L_Word = 8, Flowmeter1_Flg_Err_Link = 9, Flowmeter2_Get_Flow_rate = 10,
        Flowmeter2_Get_Volume_M_Word = 11, Flowmeter2_Get_Volume_L_Word = 12, Flowmeter2_Flg_Err_Link = 13,
        Com_En = 14, Get_Pin_pumps = 15, Get_Pout_pumps = 16, Get_dP = 17, Set_Time_Rotation = 18,
        Flg_Err_sPin_pumps = 19, Flg_Err_sPout_pumps = 20, Reg_P_H2O_Set_dP = 21, Reg_P_H2O_Set_N_Zone = 22,
        Reg_P_H2O_Set_Ki = 23, Reg_P_H2O_Set_Kd = 24, Reg_P_H2O_Out = 25, Count = 26;
};

struct TPumpK0 {
    static constexpr int Com_En = 0, Flg_Run = 1, Flg_FS = 2, Get_Power = 3, Get_CTrun = 4, Com_Rst_CTrun = 5,
        Flg_Err_QF = 6, Flg_Err_UZ = 7, Flg_Err_FS = 8, Flg_Err_TK = 9, Count = 10;
};

struct TTH_ALL {
    static constexpr int TH_Tglc_in = 0, TH_Tglc_out = 1, TH_Flg_Err_sTin_glc = 2, TH_Flg_Err_sTout_glc = 3,
        Com_En = 4, T_H2O_out = 5, Flg_Run = 6, Flg_FS = 7, Flg_Err_sTout_H2O = 8, Flg_Err_Freeze = 9,
        Flg_Err_FS = 10, Count = 11;
};

struct TContur_5_Ch {
    static constexpr int Get_Status = 0, T_H2O_out = 1, Tglc_in = 2, Tglc_out = 3, Com_En = 4, Com_RstCTrun = 5,
        Get_CTrun = 6, Flg_FS_Evap = 7, Flg_Err = 8, Flg_Critic_Err = 9, Flg_Err_No_Link = 10,
        Flg_Err_sT_H2O_out = 11, Flg_Err_sTglc_in = 12, Flg_Err_sTglc_out = 13, Flg_Err_FS_Evap = 14, Count = 15;
};

// The chiller's own data, taken over by the PLC over Modbus; no panel control shows it.
struct TContur_5_Ch_Mdb {
    static constexpr int Set_Tout_H2O = 0, Count = 104;
};

struct TPumps_ALL {
    static constexpr int Pumps_Glc_Set_TimeRot = 0, Pumps_Glc_Set_Count_Need = 1, Count = 2;
};

struct TPumps_Glc {
    static constexpr int Com_En = 0, Flg_Run = 1, Flg_FS = 2, Get_CTrun = 3, Com_Rst_CTrun = 4, Flg_Err_QF = 5,
        Flg_Err_SoftSt = 6, Flg_Err_FS = 7, Flg_Err_TK = 8, Count = 9;
};

struct TRegT {
    static constexpr int Set_Ki = 0, Set_Kd = 1, Count = 2;
};

struct Tv3w {
    static constexpr int Get_Pos = 0, Set_Pos = 1, Flg_Err_Pos = 2, Flg_Err_Feedback = 3, Count = 4;
};

struct TPumps_Ev_ALL {
    static constexpr int Pumps_H2O_Set_TimeRot = 0, Count = 1;
};

struct TPump_Ev_K5 {
    static constexpr int Com_En = 0, Flg_Run = 1, Set_Power_UZ = 2, Get_CTrun = 3, Com_Rst_CTrun = 4,
        Flg_Err_QF = 5, Flg_Err_UZ = 6, Flg_Err_TK = 7, Count = 8;
};

// ---- Record types. ------------------------------------------------------------------------------------------

// PLC system words (clock, power interruptions, running time) used by the PLC service commands.
struct TCJ : ChenSeq<22> {
    static constexpr int Kod_Comand_Sys = 0, Addres_Sys = 1, DataWord_Sys = 2, Comand_On_Sys = 3, CRC_Sys = 4,
        Password_Sys = 5, PLC_N_Sys = 6, ClockPLC_SecMin = 7, ClockPLC_HorDate = 8, ClockPLC_MonYear = 9,
        Set_ClockPLC_SecMin = 10, Set_ClockPLC_HorDate = 11, Set_ClockPLC_MonYear = 12, Com_SetPLC = 13,
        PoverPLC_SecMin = 14, PoverPLC_HorDate = 15, PoverPLC_MonYear = 16, BreakPLC = 17, Com_ResBreakPLC = 18,
        FL_AlarmPLC = 19, RessursPLC = 20, Com_ResRessursPLC = 21;
};

// The whole plant.
struct TSystemALL : ChenSeq<40> {
    static constexpr int Sys_Get_Status = 0, Get_K_Number_NextON = 1, Get_K_Number_NextOff = 2,
        Get_Time_To_NextON_m = 3, Get_Time_To_NextON_s = 4, Get_Time_To_NextOff_m = 5, Get_Time_To_NextOff_s = 6,
        Sys_Com_En = 7, Sys_Com_RstErr = 8, Com_Man_Summer_Winter = 9, Com_Winter_Mode = 10,
        Flg_Timer_Power_Up_Run = 11, Flg_Timer_Power_Down_Run = 12, Flg_Block_K1_K4 = 13, Get_Tair = 14,
        Get_Tair_average = 15, Set_T = 16, Set_dT = 17, Set_Delay_PowerUp = 18, Set_Delay_PowerDown = 19,
        Set_T_H2O_Err_High = 20, Set_Del_T_H2O_Err_High = 21, Set_Tair_To_Winter_Mode = 22,
        Set_Diff_T_H2O_To_Summer_Mode = 23, Set_Delay_To_Summer_Mode_T_H2O = 24, Set_Tair_block_K1_K4 = 25,
        Set_Diff_Tair_En_K1_K4 = 26, Flg_Err_Fire = 27, Flg_AlarmStop = 28, Flg_Err_Stop_Button = 29,
        Flg_Err_RNPP_Box1_1 = 30, Flg_Err_RNPP_Box1_2 = 31, Flg_Err_RNPP_Box2_1 = 32, Flg_Err_RNPP_Box2_2 = 33,
        Flg_Err_RNPP_Box3_1 = 34, Flg_Err_RNPP_Box3_2 = 35, Flg_Err_RNPP_Box4_1 = 36, Flg_Err_RNPP_Box4_2 = 37,
        Flg_Err_sTair = 38, Flg_Err_T_H2O_High = 39;
};

// The bypass: five water temperatures and their sensor alarms.
struct TByPass : ChenSeq<10> {
    static constexpr int Get_Ta_H2O = 0, Get_Tb_H2O = 1, Get_Tc_H2O = 2, Get_Td_H2O = 3, Get_Te_H2O = 4,
        Flg_Err_sTa_H2O = 5, Flg_Err_sTb_H2O = 6, Flg_Err_sTc_H2O = 7, Flg_Err_sTd_H2O = 8, Flg_Err_sTe_H2O = 9;
};

// One cooling circuit (1 to 4).
struct TContur_A : ChenSeq<81> {
    static constexpr int ConturALL = 0, Ch = ConturALL + TConturALL::Count, Tower = Ch + TCh::Count,
        RegT_H2O = Tower + TTower::Count, Pump_Ev = RegT_H2O + TRegT_H2O::Count,
        Pump_Cond = Pump_Ev + TPump_Ev::Count, Damper = Pump_Cond + TPump_Cond::Count,
        Tank_H2O = Damper + TDamper::Count, PartsEnd = Tank_H2O + TTank_H2O::Count;
    // The three tower fans, each a block of TTower::FanCount channels.
    static constexpr std::array<int, 3> Fan{Tower + TTower::Fan1, Tower + TTower::Fan2, Tower + TTower::Fan3};
};
static_assert(TContur_A::PartsEnd == TContur_A::Count);

// The outer circuit: the pump station, its gate and six pumps.
struct TContur_Out : ChenSeq<90> {
    static constexpr int Contur_K0 = 0, Damper = Contur_K0 + TContur_K0::Count, Pumps = Damper + TDamper::Count,
        PartsEnd = Pumps + 6 * TPumpK0::Count;
    static constexpr std::array<int, 6> Pump{Pumps,
                                             Pumps + TPumpK0::Count,
                                             Pumps + 2 * TPumpK0::Count,
                                             Pumps + 3 * TPumpK0::Count,
                                             Pumps + 4 * TPumpK0::Count,
                                             Pumps + 5 * TPumpK0::Count};
};
static_assert(TContur_Out::PartsEnd == TContur_Out::Count);

// Circuit 5 common channels.
struct TContur_5_ALL : ChenSeq<13> {
    static constexpr int Get_Status = 0, Get_CT_CurWork_H = 1, Get_CT_CurWork_M = 2, Get_Pglc_in_Pumps = 3,
        Set_Pglc_Err_High = 4, Set_Pglc_Err_Low = 5, Com_RstErr = 6, Flg_Err_sPglc_in_Pumps = 7,
        Flg_Err_Pglc_High = 8, Flg_Err_Pglc_Low = 9, Flg_Err_Time_Frc_Start = 10, Flg_Err_Any = 11,
        Flg_Warning = 12;
};

// One dry cooler of circuit 5.
struct TContur_5_Drycooler : ChenSeq<18> {
    static constexpr int Com_En = 0, Fan1_10_Flg_Run = 1, Fan11_20_Flg_Run = 2, Fan1_10_Flg_Err_UZ = 3,
        Fan11_20_Flg_Err_UZ = 4, Fan1_10_Flg_Err_QF = 5, Fan11_20_Flg_Err_QF = 6, Fan1_10_Flg_Err_TK = 7,
        Fan11_20_Flg_Err_TK = 8, Flg_Err_Any = 9, Flg_Err_NoLink = 10, Mdb_Set_Tout_Mode1 = 11,
        Mdb_Set_Tout_Mode2 = 12, Mdb_Get_Fan_Power = 13, Mdb_Get_Adiabatic_level = 14, Mdb_K1_Get_Tout_glc = 15,
        Mdb_K2_Get_Tout_glc = 16, Mdb_Flg_Err_Unicon = 17;
};

// One heat exchanger: its own channels, then four dampers.
struct TTH : ChenSeq<27> {
    static constexpr int TH_ALL = 0, Damper_InGlc = TH_ALL + TTH_ALL::Count,
        Damper_OutGlc = Damper_InGlc + TDamper::Count, Damper_InH2O = Damper_OutGlc + TDamper::Count,
        Damper_OutH2O = Damper_InH2O + TDamper::Count, PartsEnd = Damper_OutH2O + TDamper::Count;
    static constexpr std::array<int, 4> Damper{Damper_InGlc, Damper_OutGlc, Damper_InH2O, Damper_OutH2O};
};
static_assert(TTH::PartsEnd == TTH::Count);

// The circuit 5 chiller: its PLC channels, its Modbus data, then four dampers.
struct TSmardt : ChenSeq<135> {
    static constexpr int Ch = 0, Mdb = Ch + TContur_5_Ch::Count, Damper_InGlc = Mdb + TContur_5_Ch_Mdb::Count,
        Damper_OutGlc = Damper_InGlc + TDamper::Count, Damper_InH2O = Damper_OutGlc + TDamper::Count,
        Damper_OutH2O = Damper_InH2O + TDamper::Count, PartsEnd = Damper_OutH2O + TDamper::Count;
    static constexpr std::array<int, 4> Damper{Damper_InGlc, Damper_OutGlc, Damper_InH2O, Damper_OutH2O};
};
static_assert(TSmardt::PartsEnd == TSmardt::Count);

// The glycol station: three pumps, the three-way valve's two dampers, its regulator and the valve itself.
struct TGlikolStancion : ChenSeq<43> {
    static constexpr int Pumps_ALL = 0, Pumps = Pumps_ALL + TPumps_ALL::Count,
        Damper_v3w = Pumps + 3 * TPumps_Glc::Count, Damper_Bypass_v3w = Damper_v3w + TDamper::Count,
        RegT = Damper_Bypass_v3w + TDamper::Count, v3w = RegT + TRegT::Count, PartsEnd = v3w + Tv3w::Count;
    static constexpr std::array<int, 3> Pump{Pumps, Pumps + TPumps_Glc::Count, Pumps + 2 * TPumps_Glc::Count};
};
static_assert(TGlikolStancion::PartsEnd == TGlikolStancion::Count);

// The evaporator pump group of circuit 5.
struct TPumps_Ev : ChenSeq<17> {
    static constexpr int Pumps_Ev_ALL = 0, Pumps = Pumps_Ev_ALL + TPumps_Ev_ALL::Count,
        PartsEnd = Pumps + 2 * TPump_Ev_K5::Count;
    static constexpr std::array<int, 2> Pump{Pumps, Pumps + TPump_Ev_K5::Count};
};
static_assert(TPumps_Ev::PartsEnd == TPumps_Ev::Count);

// ---- The tables. --------------------------------------------------------------------------------------------
// Read-only views of the loaded tables; LoadTagTables() fills them.

extern const TCJ &CJ;
extern const TSystemALL &SystemALL;
extern const ChenList<42> &SystemALL_List;
extern const TByPass &ByPass;
extern const ChenList<10> &ByPass_List;
extern const TContur_A &Contur_K1;
extern const ChenList<81> &Contur_K1_List;
extern const TContur_A &Contur_K2;
extern const ChenList<81> &Contur_K2_List;
extern const TContur_A &Contur_K3;
extern const ChenList<81> &Contur_K3_List;
extern const TContur_A &Contur_K4;
extern const ChenList<81> &Contur_K4_List;
extern const TContur_Out &Contur_K0;
extern const ChenList<90> &Contur_K0_List;
extern const TContur_5_ALL &Contur_5_ALL;
extern const ChenList<13> &Contur_5_ALL_List;
extern const TContur_5_Drycooler &Drycooler_1;
extern const ChenList<18> &Drycooler_1_List;
extern const TContur_5_Drycooler &Drycooler_2;
extern const ChenList<18> &Drycooler_2_List;
extern const TContur_5_Drycooler &Drycooler_3;
extern const ChenList<18> &Drycooler_3_List;
extern const TContur_5_Drycooler &Drycooler_4;
extern const ChenList<18> &Drycooler_4_List;
extern const TTH &TH_1;
extern const ChenList<27> &TH_1_List;
extern const TTH &TH_2;
extern const ChenList<27> &TH_2_List;
extern const TSmardt &Smardt;
extern const ChenList<135> &Smardt_List;
extern const ChenList<104> &Smardt_Mdb_List;
extern const TGlikolStancion &GlikolStancion;
extern const ChenList<57> &GlikolStancion_List;
extern const TPumps_Ev &Pumps_Ev;
extern const ChenList<17> &Pumps_Ev_List;
extern const ChenList<13> &CT_M230_1_List;
extern const ChenList<13> &CT_M230_2_List;
extern const ChenList<4> &UPS_List;
extern const ChenList<5> &Sys_Fire_List;
extern const ChenList<6> &Sys_H2O_List;

// One table as a whole, for code that walks every table (loading, checks, the tag-list popup).
struct TagTable {
    const char *Name;
    bool IsList;
    std::span<const TChenRec> Chen;
};

inline constexpr int TagTableCount = 41;
inline constexpr int TagChannelCount = 1779;

// The 41 tables in the order of the data file.
std::span<const TagTable> TagTables();
// The table of that name, or nullptr.
const TagTable *FindTagTable(QAnyStringView name);

// The built-in data file (a Qt resource).
QString TagTablesResourcePath();

// Loads every table from the built-in data file. On any fault nothing changes, *error (when given) says what
// and where, and the result is false.
bool LoadTagTables(QString *error);
// The same from a file of that path.
bool LoadTagTablesFrom(const QString &path, QString *error);
// Whether a load has succeeded.
bool TagTablesLoaded();

} // namespace scada
