// The plant tag tables as loaded from the built-in data file: counts, the patterns the data repeats (circuit
// offsets, instance columns, list rows inheriting from their record), and the irregularities kept on purpose.
#include "tags/Address_Unit.h"

#include "platform/Codec1251.h"
#include "platform/Errors.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QSet>
#include <map>
#include <set>
#include <vector>

using namespace scada;

namespace {

class TagTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(LoadTagTables(&error)) << error.toStdString();
    }
};

std::string str(const QString &s) { return s.toStdString(); }

std::string where(const char *table, int pos) { return std::string(table) + "[" + std::to_string(pos) + "]"; }

// Every field but the name.
void expectSameButName(const TChenRec &a, const TChenRec &b, const std::string &what)
{
    TChenRec x = a;
    x.Name = b.Name;
    EXPECT_EQ(x, b) << what << " (" << str(a.Name) << " / " << str(b.Name) << ")";
}

TChenRec shifted(TChenRec c, int words)
{
    c.Word += words;
    return c;
}

} // namespace

TEST_F(TagTablesTest, EveryTableHasItsCount)
{
    const std::map<std::string, int> counts{
        {"CJ", 22}, {"SystemALL", 40}, {"SystemALL_List", 42}, {"ByPass", 10}, {"ByPass_List", 10},
        {"Contur_K1", 81}, {"Contur_K1_List", 81}, {"Contur_K2", 81}, {"Contur_K2_List", 81},
        {"Contur_K3", 81}, {"Contur_K3_List", 81}, {"Contur_K4", 81}, {"Contur_K4_List", 81},
        {"Contur_K0", 90}, {"Contur_K0_List", 90}, {"Contur_5_ALL", 13}, {"Contur_5_ALL_List", 13},
        {"Drycooler_1", 18}, {"Drycooler_1_List", 18}, {"Drycooler_2", 18}, {"Drycooler_2_List", 18},
        {"Drycooler_3", 18}, {"Drycooler_3_List", 18}, {"Drycooler_4", 18}, {"Drycooler_4_List", 18},
        {"TH_1", 27}, {"TH_1_List", 27}, {"TH_2", 27}, {"TH_2_List", 27}, {"Smardt", 135},
        {"Smardt_List", 135}, {"Smardt_Mdb_List", 104}, {"GlikolStancion", 43}, {"GlikolStancion_List", 57},
        {"Pumps_Ev", 17}, {"Pumps_Ev_List", 17}, {"CT_M230_1_List", 13}, {"CT_M230_2_List", 13},
        {"UPS_List", 4}, {"Sys_Fire_List", 5}, {"Sys_H2O_List", 6},
    };
    ASSERT_EQ(TagTables().size(), counts.size());
    int total = 0;
    for (const TagTable &t : TagTables()) {
        ASSERT_TRUE(counts.count(t.Name)) << t.Name;
        EXPECT_EQ(int(t.Chen.size()), counts.at(t.Name)) << t.Name;
        EXPECT_EQ(FindTagTable(QLatin1String(t.Name)), &t);
        total += int(t.Chen.size());
    }
    EXPECT_EQ(total, TagChannelCount);
    EXPECT_EQ(FindTagTable(u"Contur_K5"), nullptr);
    EXPECT_TRUE(TagTablesLoaded());

    // The named globals are the tables the registry walks.
    EXPECT_EQ(FindTagTable(u"Smardt_Mdb_List")->Chen.data(), Smardt_Mdb_List.span().data());
    EXPECT_EQ(FindTagTable(u"Contur_K3")->Chen.data(), Contur_K3.span().data());
}

TEST_F(TagTablesTest, ValuesCommonToEveryChannel)
{
    for (const TagTable &t : TagTables())
        for (int i = 0; i < int(t.Chen.size()); ++i) {
            const TChenRec &c = t.Chen[i];
            const std::string w = where(t.Name, i);
            EXPECT_EQ(c.PlcName, QStringLiteral("PLC_1")) << w;
            EXPECT_EQ(c.Plc, 0) << w;
            EXPECT_TRUE(c.ExtAddr.isEmpty()) << w;
            EXPECT_EQ(c.Reserved, -1) << w;
            EXPECT_EQ(c.Offset, 0) << w;
            EXPECT_EQ(c.PollMin, 1) << w;
            EXPECT_EQ(c.PollMax, 1) << w;
            EXPECT_EQ(c.Func, QStringLiteral("-")) << w;
            EXPECT_TRUE(c.Flags.Visual) << w;
            EXPECT_FALSE(c.Flags.Spare) << w;
            EXPECT_GE(c.Word, 1) << w;
            EXPECT_LE(c.Word, 467) << w;
            EXPECT_LE(c.Bit, 15) << w;
            EXPECT_TRUE(c.Scale == 1 || c.Scale == 10 || c.Scale == 100 || c.Scale == 1000) << w;
            EXPECT_TRUE(c.Access >= 0 && c.Access <= 2) << w;
            EXPECT_LE(c.Min, c.Max) << w;
            // A discrete channel is a bit; every other channel is a whole word.
            if (c.Format == QLatin1String("Bit")) {
                EXPECT_TRUE(DiscretChen(c)) << w;
            } else {
                EXPECT_EQ(c.Bit, 0) << w;
            }
        }
}

TEST_F(TagTablesTest, ServerNamesTheSourceOfEachList)
{
    const std::set<std::string> plc12{"CT_M230_1_List", "CT_M230_2_List", "UPS_List", "Sys_Fire_List"};
    for (const TagTable &t : TagTables()) {
        const QString want = plc12.count(t.Name)                ? QStringLiteral("PLC_12")
                             : std::string(t.Name) == "Sys_H2O_List" ? QStringLiteral("PLC_13")
                                                                       : QStringLiteral("PLC_1");
        for (const TChenRec &c : t.Chen)
            EXPECT_EQ(c.Server, want) << t.Name << " " << str(c.Name);
    }
}

TEST_F(TagTablesTest, CircuitsTwoToFourAreCircuitOneShifted)
{
    struct Circuit {
        const TContur_A *record;
        const ChenList<81> *list;
        int words;
    };
    const Circuit circuits[] = {{&Contur_K2, &Contur_K2_List, 40}, {&Contur_K3, &Contur_K3_List, 80},
                                {&Contur_K4, &Contur_K4_List, 120}};
    for (const Circuit &k : circuits) {
        for (int i = 0; i < TContur_A::Count; ++i) {
            TChenRec want = shifted(Contur_K1[i], k.words);
            // Every circuit's channel is a channel of its own in the plant project.
            want.Id = (*k.record)[i].Id;
            want.Id2 = (*k.record)[i].Id2;
            // The one difference: the evaporator pump's frequency converter starts at 80 % on circuits 2 to 4.
            if (i == TContur_A::Pump_Ev + TPump_Ev::Set_Power_UZ)
                want.Min = 800;
            EXPECT_EQ((*k.record)[i], want) << "+" << k.words << " at " << i;
            EXPECT_NE((*k.record)[i].Id, Contur_K1[i].Id) << i;
        }
        for (int i = 0; i < k.list->size(); ++i) {
            EXPECT_EQ((*k.list)[i].Name, Contur_K1_List[i].Name) << i;
            EXPECT_EQ((*k.list)[i].Word, Contur_K1_List[i].Word + k.words) << i;
            EXPECT_EQ((*k.list)[i].Bit, Contur_K1_List[i].Bit) << i;
        }
    }
}

TEST_F(TagTablesTest, EvaporatorPumpSetValueLimitsDifferOnCircuitOne)
{
    const int p = TContur_A::Pump_Ev + TPump_Ev::Set_Power_UZ;
    ASSERT_EQ(p, 54);
    EXPECT_EQ(Contur_K1[p].Name, QStringLiteral("Set_Power_UZ"));
    EXPECT_EQ(Contur_K1[p].Min, 700);
    EXPECT_EQ(Contur_K1[p].Max, 1000);
    for (const TContur_A *k : {&Contur_K2, &Contur_K3, &Contur_K4}) {
        EXPECT_EQ((*k)[p].Min, 800);
        EXPECT_EQ((*k)[p].Max, 1000);
    }
}

TEST_F(TagTablesTest, CircuitThreeLiesExactlyEightyWordsAboveCircuitOne)
{
    for (int i = 0; i < TContur_A::Count; ++i) {
        EXPECT_EQ(Contur_K3[i].Word - Contur_K1[i].Word, 80) << i;
        EXPECT_EQ(Contur_K3[i].Bit, Contur_K1[i].Bit) << i;
    }
    EXPECT_EQ(Contur_K1[0].Word, 30);
    EXPECT_EQ(Contur_K3[0].Word, 110);
}

// A list row is the record channel at its address under its own name; rows without such a channel are listed
// by position.
TEST_F(TagTablesTest, ListRowsRepeatTheRecordChannelAtTheirAddress)
{
    struct Pair {
        const char *list;
        const char *record;
        std::set<int> ownRows;
    };
    const std::vector<Pair> pairs{
        {"SystemALL_List", "SystemALL", {27, 28}},
        {"ByPass_List", "ByPass", {}},
        {"Contur_K1_List", "Contur_K1", {}},
        {"Contur_K2_List", "Contur_K2", {}},
        {"Contur_K3_List", "Contur_K3", {}},
        {"Contur_K4_List", "Contur_K4", {}},
        {"Contur_K0_List", "Contur_K0", {}},
        {"Contur_5_ALL_List", "Contur_5_ALL", {}},
        {"Drycooler_1_List", "Drycooler_1", {}},
        {"Drycooler_2_List", "Drycooler_2", {}},
        {"Drycooler_3_List", "Drycooler_3", {}},
        {"Drycooler_4_List", "Drycooler_4", {}},
        {"TH_1_List", "TH_1", {}},
        {"TH_2_List", "TH_2", {}},
        {"Smardt_List", "Smardt", {}},
        {"Smardt_Mdb_List", "Smardt", {}},
        {"GlikolStancion_List", "GlikolStancion", {43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56}},
        {"Pumps_Ev_List", "Pumps_Ev", {}},
    };
    for (const Pair &p : pairs) {
        const auto list = FindTagTable(QLatin1String(p.list))->Chen;
        const auto record = FindTagTable(QLatin1String(p.record))->Chen;
        std::multiset<int> used;
        for (int i = 0; i < int(list.size()); ++i) {
            int found = -1;
            for (int r = 0; r < int(record.size()); ++r)
                if (record[r].Word == list[i].Word && record[r].Bit == list[i].Bit) {
                    EXPECT_EQ(found, -1) << p.record << " holds " << list[i].Word << "." << list[i].Bit << " twice";
                    found = r;
                }
            if (p.ownRows.count(i)) {
                EXPECT_EQ(found, -1) << where(p.list, i);
                continue;
            }
            ASSERT_GE(found, 0) << where(p.list, i) << " " << str(list[i].Name);
            used.insert(found);
            expectSameButName(record[found], list[i], where(p.list, i));
        }
        // No record channel is listed twice.
        EXPECT_EQ(std::set<int>(used.begin(), used.end()).size(), used.size()) << p.list;
    }
}

TEST_F(TagTablesTest, ListsHoldTheirRecordsWhole)
{
    // Each of these lists shows every channel of its record once (the glycol station and plant lists add rows).
    const std::vector<std::pair<const char *, const char *>> whole{
        {"SystemALL_List", "SystemALL"}, {"ByPass_List", "ByPass"}, {"Contur_K1_List", "Contur_K1"},
        {"Contur_K0_List", "Contur_K0"}, {"Contur_5_ALL_List", "Contur_5_ALL"}, {"Drycooler_4_List", "Drycooler_4"},
        {"TH_2_List", "TH_2"}, {"Smardt_List", "Smardt"}, {"GlikolStancion_List", "GlikolStancion"},
        {"Pumps_Ev_List", "Pumps_Ev"}};
    for (const auto &[l, r] : whole) {
        QSet<int> addresses;
        for (const TChenRec &c : FindTagTable(QLatin1String(l))->Chen)
            addresses.insert(c.Word * 16 + c.Bit);
        for (const TChenRec &c : FindTagTable(QLatin1String(r))->Chen)
            EXPECT_TRUE(addresses.contains(c.Word * 16 + c.Bit)) << l << " lacks " << str(c.Name);
    }
    // The Modbus list is the chiller record's Modbus part, in the same order, each name with "Mdb_" before it.
    ASSERT_EQ(Smardt_Mdb_List.size(), TContur_5_Ch_Mdb::Count);
    for (int i = 0; i < Smardt_Mdb_List.size(); ++i) {
        const TChenRec &c = Smardt[TSmardt::Mdb + i];
        EXPECT_EQ(Smardt_Mdb_List[i].Name, QStringLiteral("Mdb_") + c.Name) << i;
        expectSameButName(c, Smardt_Mdb_List[i], where("Smardt_Mdb_List", i));
    }
}

TEST_F(TagTablesTest, PlantListHasTwoSetpointsTheRecordLacks)
{
    EXPECT_EQ(SystemALL_List[27].Name, QStringLiteral("Set_Td_Off"));
    EXPECT_EQ(SystemALL_List[28].Name, QStringLiteral("Set_diff_Td_Off"));
    for (const TChenRec &c : SystemALL) {
        EXPECT_NE(c.Name, QStringLiteral("Set_Td_Off"));
        EXPECT_NE(c.Name, QStringLiteral("Set_diff_Td_Off"));
    }
    for (int i : {27, 28}) {
        const TChenRec &c = SystemALL_List[i];
        EXPECT_EQ(c.Kind, QStringLiteral("Уставка"));
        EXPECT_EQ(c.Unit, QStringLiteral("°C"));
        EXPECT_EQ(c.Scale, 10);
        EXPECT_EQ(c.Min, 80);
        EXPECT_EQ(c.Max, 200);
        EXPECT_EQ(c.Access, 0);
        EXPECT_TRUE(c.Flags.Register);
    }
    EXPECT_EQ(SystemALL_List[27].Word, 421);
    EXPECT_EQ(SystemALL_List[28].Word, 423);
    // The rows around them keep the record's order: the setpoints first, then the alarms.
    EXPECT_EQ(SystemALL_List[26].Name, SystemALL[TSystemALL::Set_Diff_Tair_En_K1_K4].Name);
    EXPECT_EQ(SystemALL_List[29].Name, SystemALL[TSystemALL::Flg_Err_Fire].Name);
}

TEST_F(TagTablesTest, InstanceColumnsShareNamesAndAttributes)
{
    auto sameButAddress = [](std::span<const TChenRec> a, std::span<const TChenRec> b, const char *what) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            TChenRec x = a[i];
            x.Word = b[i].Word;
            x.Bit = b[i].Bit;
            x.Id = b[i].Id;
            x.Id2 = b[i].Id2;
            EXPECT_EQ(x, b[i]) << what << " " << i;
        }
    };
    sameButAddress(Drycooler_1.span(), Drycooler_2.span(), "Drycooler_2");
    sameButAddress(Drycooler_1.span(), Drycooler_3.span(), "Drycooler_3");
    sameButAddress(Drycooler_1.span(), Drycooler_4.span(), "Drycooler_4");
    sameButAddress(TH_1.span(), TH_2.span(), "TH_2");
    sameButAddress(CT_M230_1_List.span(), CT_M230_2_List.span(), "CT_M230_2_List");
    // Spot checks of the instance columns.
    EXPECT_EQ(Drycooler_3[TContur_5_Drycooler::Fan1_10_Flg_Err_UZ].Word, 207);
    EXPECT_EQ(Drycooler_3[TContur_5_Drycooler::Fan1_10_Flg_Err_UZ].Bit, 0);
    EXPECT_EQ(Drycooler_4[TContur_5_Drycooler::Flg_Err_Any].Word, 208);
    EXPECT_EQ(TH_2[TTH::Damper_OutGlc + TDamper::Flg_Man_Mode].Word, 234);
    EXPECT_EQ(CT_M230_2_List[11].Word, 430);
    EXPECT_EQ(CT_M230_2_List[11].Bit, 5);
}

// Apart from the list rows that repeat their record, exactly one group of channels is held twice: the common
// glycol channels of the two heat exchangers.
TEST_F(TagTablesTest, OnlyTheHeatExchangersShareAddresses)
{
    struct Holder {
        std::string table;
        int pos;
    };
    std::map<std::tuple<QString, int, int>, std::vector<Holder>> byAddress;
    const std::set<std::string> inheriting{"SystemALL_List", "ByPass_List", "Contur_K1_List", "Contur_K2_List",
                                           "Contur_K3_List", "Contur_K4_List", "Contur_K0_List",
                                           "Contur_5_ALL_List", "Drycooler_1_List", "Drycooler_2_List",
                                           "Drycooler_3_List", "Drycooler_4_List", "TH_1_List", "TH_2_List",
                                           "Smardt_List", "Smardt_Mdb_List", "GlikolStancion_List", "Pumps_Ev_List"};
    for (const TagTable &t : TagTables()) {
        if (inheriting.count(t.Name))
            continue;
        for (int i = 0; i < int(t.Chen.size()); ++i)
            byAddress[{t.Chen[i].Server, t.Chen[i].Word, t.Chen[i].Bit}].push_back({t.Name, i});
    }
    std::vector<std::string> shared;
    for (const auto &[address, holders] : byAddress)
        if (holders.size() > 1) {
            ASSERT_EQ(holders.size(), 2u);
            EXPECT_EQ(holders[0].table, "TH_1");
            EXPECT_EQ(holders[1].table, "TH_2");
            EXPECT_EQ(holders[0].pos, holders[1].pos);
            EXPECT_EQ(TH_1[holders[0].pos], TH_2[holders[1].pos]) << "one channel, one Id";
            shared.push_back(str(TH_1[holders[0].pos].Name));
        }
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, (std::vector<std::string>{"TH_Flg_Err_sTin_glc", "TH_Flg_Err_sTout_glc", "TH_Tglc_in",
                                                "TH_Tglc_out"}));
    // A word is either one channel or a set of bits, never both.
    std::map<int, std::set<bool>> wordUse;
    for (const auto &[address, holders] : byAddress) {
        const TChenRec &c = FindTagTable(QString::fromStdString(holders[0].table))->Chen[holders[0].pos];
        if (std::get<0>(address) == QLatin1String("PLC_1"))
            wordUse[c.Word].insert(c.Format == QLatin1String("Bit"));
    }
    for (const auto &[word, kinds] : wordUse)
        EXPECT_EQ(kinds.size(), 1u) << "word " << word;
}

TEST_F(TagTablesTest, IdAndId2DifferOnlyOnThreeCopiedRows)
{
    std::vector<std::string> differing;
    for (const TagTable &t : TagTables())
        for (int i = 0; i < int(t.Chen.size()); ++i) {
            EXPECT_GT(t.Chen[i].Id, 0) << where(t.Name, i);
            if (t.Chen[i].Id != t.Chen[i].Id2)
                differing.push_back(where(t.Name, i));
        }
    EXPECT_EQ(differing, (std::vector<std::string>{"SystemALL_List[27]", "SystemALL_List[28]", "UPS_List[3]"}));
    // Those rows still carry the number of the channel they were made from.
    EXPECT_EQ(SystemALL_List[27].Id2, SystemALL[TSystemALL::Set_Diff_Tair_En_K1_K4].Id);
    EXPECT_EQ(UPS_List[3].Id2, CT_M230_1_List[12].Id);

    // Distinct plant channels have distinct numbers.
    std::map<int, std::tuple<QString, int, int>> channelOfId;
    for (const TagTable &t : TagTables())
        for (const TChenRec &c : t.Chen) {
            const auto address = std::make_tuple(c.Server, c.Word, c.Bit);
            const auto [it, inserted] = channelOfId.emplace(c.Id, address);
            EXPECT_TRUE(inserted || it->second == address) << t.Name << " " << str(c.Name) << " Id " << c.Id;
        }
}

TEST_F(TagTablesTest, ListOrderDiffersFromRecordOrder)
{
    // Circuit lists show the tower's regulator before its fans; the record holds the fans first.
    EXPECT_EQ(Contur_K1_List[25].Name, QStringLiteral("Tower_Reg_T_H2O_Set"));
    EXPECT_EQ(Contur_K1[25].Name, QStringLiteral("Fan1_Com_En"));
    EXPECT_EQ(Contur_K1_List[29].Name, QStringLiteral("Tower_Fan1_Com_En"));
    // The outer circuit lists its gate last.
    EXPECT_EQ(Contur_K0_List[86].Name, QStringLiteral("Gate_Get_Status"));
    EXPECT_EQ(Contur_K0[TContur_Out::Damper].Name, QStringLiteral("Gate_Get_Status"));
    EXPECT_EQ(TContur_Out::Damper, 26);
    // The chiller list shows its dampers right after the chiller, in the order of their words.
    const int listWords[] = {201, 203, 204, 205};
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(Smardt_List[15 + 4 * d].Word, listWords[d]) << d;
    const int recordWords[] = {204, 205, 201, 203};
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(Smardt[TSmardt::Damper[d]].Word, recordWords[d]) << d;
    // Dry coolers 2 to 4 list the controller alarm before the two outlet temperatures; cooler 1 keeps record order.
    EXPECT_EQ(Drycooler_1_List[15].Name, QStringLiteral("Mdb_K1_Get_Tout_glc"));
    for (const auto *l : {&Drycooler_2_List, &Drycooler_3_List, &Drycooler_4_List}) {
        EXPECT_EQ((*l)[15].Name, QStringLiteral("Mdb_Flg_Err_Unicon"));
        EXPECT_EQ((*l)[16].Name, QStringLiteral("Mdb_K1_Get_Tout_glc"));
    }
    // The glycol list puts the three-way valve before the dampers.
    EXPECT_EQ(GlikolStancion_List[29].Name, QStringLiteral("v3w_Get_Pos"));
    EXPECT_EQ(GlikolStancion[29].Name, QStringLiteral("Get_Status"));
    // Circuit 5 holds its start-time alarm (bit 5) before the common alarm (bit 4).
    EXPECT_EQ(Contur_5_ALL[TContur_5_ALL::Flg_Err_Time_Frc_Start].Bit, 5);
    EXPECT_EQ(Contur_5_ALL[TContur_5_ALL::Flg_Err_Any].Bit, 4);
}

TEST_F(TagTablesTest, LookAlikeCharactersAndOddNamesAreKept)
{
    // The first meter current has a Latin "A", the other two a Cyrillic "А"; the chiller's currents are Cyrillic.
    EXPECT_EQ(CT_M230_1_List[3].Unit, QStringLiteral("A"));
    EXPECT_EQ(CT_M230_1_List[3].Unit.at(0).unicode(), 0x41);
    EXPECT_EQ(CT_M230_1_List[4].Unit.at(0).unicode(), 0x410);
    EXPECT_EQ(CT_M230_2_List[5].Unit.at(0).unicode(), 0x410);
    EXPECT_EQ(Smardt[TSmardt::Mdb + 18].Unit.at(0).unicode(), 0x410);
    // Degrees Celsius with a Latin C; seconds with a Cyrillic "с".
    EXPECT_EQ(SystemALL[TSystemALL::Set_T].Unit, QString(QChar(0xB0)) + QLatin1Char('C'));
    EXPECT_EQ(SystemALL[TSystemALL::Get_Time_To_NextON_s].Unit, QString(QChar(0x441)));
    // Run hours are written "x10ч" in some places and "x10 ч" in others.
    EXPECT_EQ(Contur_K1[TContur_A::Ch + TCh::Get_CTrun].Unit, QStringLiteral("x10ч"));
    EXPECT_EQ(Contur_K1[TContur_A::Pump_Ev + TPump_Ev::Get_CTrun].Unit, QStringLiteral("x10 ч"));
    // Latin "Bar" and "kW" in the chiller's data, Cyrillic "бар" and "кВт" elsewhere.
    EXPECT_EQ(Smardt[TSmardt::Mdb + 2].Unit, QStringLiteral("Bar"));
    EXPECT_EQ(Smardt[TSmardt::Mdb + 17].Unit, QStringLiteral("kW"));
    EXPECT_EQ(Contur_K0[TContur_Out::Contur_K0 + TContur_K0::Get_Pin_pumps].Unit, QStringLiteral("бар"));
    EXPECT_EQ(CT_M230_1_List[6].Unit, QStringLiteral("кВт"));
    // Units on channels that do not use them: a percent on PLC clock words, a flag and a link alarm.
    EXPECT_EQ(CJ[TCJ::ClockPLC_SecMin].Unit, QStringLiteral("%"));
    EXPECT_EQ(CJ[TCJ::FL_AlarmPLC].Unit, QStringLiteral("%"));
    EXPECT_EQ(CT_M230_1_List[11].Unit, QStringLiteral("%"));
    // Names as the plant has them: a zero for an O, a doubled part name, old spellings.
    EXPECT_EQ(Contur_K1[TContur_A::Tank_H2O + TTank_H2O::Flg_Feed_H20].Name, QStringLiteral("Flg_Feed_H20"));
    EXPECT_EQ(Smardt[TSmardt::Mdb + 78].Name, QStringLiteral("Compr6_Compr6_Flg_En"));
    EXPECT_EQ(Smardt_List[122].Name, QStringLiteral("Mdb_Compr7_Compr7_Flg_En"));
    EXPECT_EQ(CJ[TCJ::PoverPLC_SecMin].Name, QStringLiteral("PoverPLC_SecMin"));
    EXPECT_EQ(CJ[TCJ::Addres_Sys].Name, QStringLiteral("Addres_Sys"));
    EXPECT_EQ(Contur_K0[TContur_Out::Damper + TDamper::Flg_Err_Auma].Name, QStringLiteral("Gate_Flg_Err_Auma"));
    // The chiller's warning flag is an alarm channel in the circuits, a plain flag in the circuit itself.
    EXPECT_EQ(Contur_K1[TContur_A::Ch + TCh::Flg_Warning].Kind, QStringLiteral("Авария"));
    EXPECT_EQ(Contur_K1[TContur_A::ConturALL + TConturALL::Flg_Warning].Kind, QStringLiteral("Флаг"));
    // The chiller status runs to 10, the others to 9; the first compressor's run hours stop at 32500.
    EXPECT_EQ(Smardt[TSmardt::Ch + TContur_5_Ch::Get_Status].Max, 10);
    EXPECT_EQ(Smardt[TSmardt::Mdb + 15].Max, 32500);
    EXPECT_EQ(Smardt[TSmardt::Mdb + 28].Max, 100000);
}

TEST_F(TagTablesTest, IconsAreTheKindsUnlessGiven)
{
    const std::map<QString, int> usual{{QStringLiteral("Авария"), 56}, {QStringLiteral("Параметр"), 95},
                                       {QStringLiteral("Флаг"), 59},   {QStringLiteral("Команда"), 69},
                                       {QStringLiteral("Уставка"), 93}, {QStringLiteral("T_In"), 8}};
    std::vector<std::string> own;
    for (const TagTable &t : TagTables())
        for (int i = 0; i < int(t.Chen.size()); ++i) {
            const TChenRec &c = t.Chen[i];
            const auto it = usual.find(c.Kind);
            if (it == usual.end() || it->second != c.ImageIndex)
                own.push_back(std::string(t.Name) + ":" + str(c.Name) + "=" + std::to_string(c.ImageIndex));
        }
    // The system words, the dry coolers' outlet temperatures and the meters' electrical values, water pressure.
    EXPECT_EQ(own.size(), 18u + 8u * 2 + 2u * 9 + 1u) << testing::PrintToString(own);
    EXPECT_EQ(CJ[TCJ::Password_Sys].ImageIndex, 62);
    EXPECT_EQ(Drycooler_2[TContur_5_Drycooler::Mdb_K2_Get_Tout_glc].ImageIndex, 8);
    EXPECT_EQ(CT_M230_1_List[9].ImageIndex, 154);
    EXPECT_EQ(Sys_H2O_List[0].ImageIndex, 144);
}

TEST_F(TagTablesTest, DescriptionsTellChannelsApart)
{
    const std::map<std::pair<std::string, int>, QString> enumerations{
        {{"CT_M230_1_List", 12}, QStringLiteral("Статус вводного автомата; (0:включен; 1:отключен)")},
        {{"CT_M230_2_List", 12}, QStringLiteral("Статус вводного автомата; (0:включен; 1:отключен)")},
        {{"UPS_List", 3}, QStringLiteral("АВР: Статус секционного автомата; (0:включен; 1:отключен)")},
        {{"Sys_Fire_List", 1}, QStringLiteral("Положение пожарной заслонки; (0:закрыта; 1:открыта)")},
        {{"Sys_Fire_List", 0}, QStringLiteral("Статус; (0:отключена; 1:включена)")},
    };
    for (const TagTable &t : TagTables()) {
        QSet<QString> seen;
        QSet<QString> alarms;
        for (int i = 0; i < int(t.Chen.size()); ++i) {
            const TChenRec &c = t.Chen[i];
            const auto e = enumerations.find({t.Name, i});
            if (e != enumerations.end()) {
                EXPECT_EQ(c.Description, e->second) << where(t.Name, i);
            } else { // only the enumerations steer the conversion
                EXPECT_FALSE(c.Description.contains(QLatin1Char(';'))) << where(t.Name, i);
            }
            EXPECT_EQ(c.Description, c.Description.trimmed()) << where(t.Name, i);
            EXPECT_FALSE(c.Description.isEmpty()) << where(t.Name, i);
            // The alarm list tells alarms apart by item caption and description.
            if (TypeErrChen(c)) {
                EXPECT_FALSE(alarms.contains(c.Description)) << where(t.Name, i) << " " << str(c.Description);
                alarms.insert(c.Description);
            }
            EXPECT_FALSE(seen.contains(c.Description)) << where(t.Name, i) << " " << str(c.Description);
            seen.insert(c.Description);
        }
    }
}

TEST_F(TagTablesTest, EnumeratedDescriptionsGiveTheirTexts)
{
    ResetStationTable();
    const TChenRec &qf = CT_M230_1_List[12];
    const TChenRec &fire = Sys_Fire_List[0];
    QString text, unit;
    EXPECT_EQ(ChenToString(qf, text, unit), QStringLiteral("включен"));
    EXPECT_EQ(ChenToString(fire, text, unit), QStringLiteral("отключена"));
    SetImageBit(0, qf.Word, qf.Bit, true);
    SetImageBit(0, fire.Word, fire.Bit, true);
    EXPECT_EQ(ChenToString(qf, text, unit), QStringLiteral("отключен"));
    EXPECT_EQ(ChenToString(fire, text, unit), QStringLiteral("включена"));
    EXPECT_EQ(ChenToString(UPS_List[3], text, unit), QStringLiteral("включен"));
    EXPECT_TRUE(unit.isEmpty());
    // A status word shows its number: no description turns a parameter into an enumeration.
    SetImageWord(0, Contur_K1[0].Word, 3);
    EXPECT_EQ(ChenToString(Contur_K1[0], text, unit), QStringLiteral("3"));
    ResetStationTable();
}

TEST_F(TagTablesTest, EveryTextConvertsToWindows1251)
{
    for (const TagTable &t : TagTables())
        for (int i = 0; i < int(t.Chen.size()); ++i) {
            const TChenRec &c = t.Chen[i];
            for (const QString *s : {&c.PlcName, &c.Name, &c.ExtAddr, &c.Description, &c.Kind, &c.Format, &c.Unit,
                                     &c.Server, &c.Func})
                EXPECT_TRUE(scada::fitsCp1251(*s)) << where(t.Name, i) << " " << str(*s);
        }
}

TEST_F(TagTablesTest, IndexOutsideARecordIsARangeError)
{
    EXPECT_THROW(static_cast<void>(Contur_K1[81]), scada::RangeError);
    EXPECT_THROW(static_cast<void>(UPS_List[-1]), scada::RangeError);
    EXPECT_THROW(static_cast<void>(Smardt.part(TSmardt::Damper_OutH2O, 5)), scada::RangeError);
    EXPECT_THROW(static_cast<void>(Smardt.part(-1, 2)), scada::RangeError);
    EXPECT_EQ(Smardt.part(TSmardt::Count, 0).size(), 0u);
    EXPECT_EQ(Smardt.part(TSmardt::Damper_OutH2O, TDamper::Count).size(), 4u);
    EXPECT_EQ(Smardt.part(TSmardt::Damper_OutH2O, TDamper::Count)[TDamper::Flg_Err_Auma].Word, 202);
}
