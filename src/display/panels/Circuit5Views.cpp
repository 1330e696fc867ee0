/*
 * Computes, from a record's channels and the station image alone, what each fifth-circuit panel
 * shows: the dry cooler, the heat exchanger, the chiller, the glycol station, the evaporator pumps
 * and the circuit summary. Each Compute function reads flags and values by fixed offsets into its
 * record, folds per-unit errors into an alarm that colours the panel's outline, and returns a
 * comparable view value. The chiller is the only one that also writes trend points into a caller's
 * plot sample. The circuit's status word is decoded through one table whose order must follow
 * Kontur5State.
 */
#include "display/panels/Circuit5Views.h"

#include "tags/StationTable.h"

namespace scada {

namespace {

bool on(const TChenRec &c, const ImageSource &img) { return FlagEnabled(c, img); }

// Builds the four gate blocks, each a slice of TDamper::Count channels starting at the offset
// Rec::Damper[k], in the order of that array.
template <class Rec>
std::array<DamperBlockView, 4> dampers(const Rec &rec, const ImageSource &img, bool showsPosition)
{
    std::array<DamperBlockView, 4> d;
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = DamperBlockOf(rec.part(Rec::Damper[k], TDamper::Count), img, showsPosition);
    return d;
}

// The frequency converter of a dry cooler turns its fans visibly only above this speed (tenths of a percent).
constexpr int kFanTurnsAbove = 50;

} // namespace

DrycoolerView ComputeDrycooler(const TContur_5_Drycooler &rec, const ImageSource &img, bool animation)
{
    using R = TContur_5_Drycooler;
    DrycoolerView v;
    // `a1` is true when any of the first group's three error flags is on.
    const bool en = on(rec[R::Com_En], img), run1 = on(rec[R::Fan1_10_Flg_Run], img);
    const bool a1 = AnyOn(rec.span(), img, {R::Fan1_10_Flg_Err_UZ, R::Fan1_10_Flg_Err_QF, R::Fan1_10_Flg_Err_TK});
    v.fan1 = FunState(en, run1, a1);
    // The second group's picture counts as running while either group runs.
    const bool run = run1 || on(rec[R::Fan11_20_Flg_Run], img);
    const bool a2 = AnyOn(rec.span(), img, {R::Fan11_20_Flg_Err_UZ, R::Fan11_20_Flg_Err_QF, R::Fan11_20_Flg_Err_TK});
    v.fan2 = FunState(en, run, a2);
    // The fourth argument takes an error of either group; the fifth needs both groups in error or
    // the record's general error flag.
    v.ShapeFone = ShapeStyleOf(en, run, false, a1 || a2, (a1 && a2) || on(rec[R::Flg_Err_Any], img));
    v.iGet_Fan_Power = AnalogViewOf(rec[R::Mdb_Get_Fan_Power], img);
    v.iGet_Tout_glc_K1 = AnalogViewOf(rec[R::Mdb_K1_Get_Tout_glc], img);
    v.iGet_Tout_glc_K2 = AnalogViewOf(rec[R::Mdb_K2_Get_Tout_glc], img);
    // The speed must be strictly above the threshold: a raw 51 (5.1%) turns the fans, a raw 50
    // does not. Even then only a group whose picture state is 2 animates.
    const bool turning = animation && v.iGet_Fan_Power.raw > kFanTurnsAbove;
    v.animate1 = turning && v.fan1 == 2;
    v.animate2 = turning && v.fan2 == 2;
    return v;
}

THView ComputeTH(const TTH &rec, const ImageSource &img)
{
    // Every channel of the exchanger sits at an offset from TH_ALL, so each position below is
    // added to `A`.
    constexpr int A = TTH::TH_ALL;
    THView v;
    v.iFlg_Feed_H20 = on(rec[A + TTH_ALL::Flg_FS], img);
    v.iTout_H2O = AnalogViewOf(rec[A + TTH_ALL::T_H2O_out], img);
    v.iTout_glc = AnalogViewOf(rec[A + TTH_ALL::TH_Tglc_out], img);
    // Later lines override earlier ones.
    bool alarm = false;
    const struct {
        int pos;
        const char16_t *text;
    } lines[] = {{TTH_ALL::Flg_Err_sTout_H2O, u"Авария датчика Твых_вода"},
                 {TTH_ALL::TH_Flg_Err_sTout_glc, u"Авария датчика Твых_гликоль"},
                 {TTH_ALL::Flg_Err_Freeze, u"Авария замерзания"}};
    // The order of `lines` decides the text: with the water sensor fault and the freeze alarm both
    // on, the label reads the freeze text.
    for (const auto &l : lines) {
        if (on(rec[A + l.pos], img)) {
            alarm = true;
            v.Lab_State = QString::fromUtf16(l.text);
        }
    }
    // The freeze flag goes in as the third argument and any of the three faults as the fourth, so
    // a freeze shows in both.
    v.ShapeFon = ShapeStyleOf(on(rec[A + TTH_ALL::Com_En], img), on(rec[A + TTH_ALL::Flg_Run], img),
                              on(rec[A + TTH_ALL::Flg_Err_Freeze], img), alarm, false);
    v.damper = dampers(rec, img, true);
    return v;
}

SmardtView ComputeSmardt(const TSmardt &rec, const ImageSource &img, PlotSample &plot)
{
    using C = TContur_5_Ch;
    SmardtView v;
    // Reading it as a chiller makes status 8 the Unknown state instead of Blank.
    const ConturState state = ConturStateOf(PLCtoInt(rec[C::Get_Status], img), true);
    const bool run = state == ConturState::Running;
    DigitPointBool(plot, 1, run);
    // The chiller counts as enabled when its command flag is on or its status reports Ready.
    const bool en = on(rec[C::Com_En], img) || state == ConturState::Ready;
    v.iFlg_Evap_Flow_OK = DiscreteViewOf(rec[C::Flg_FS_Evap], img);
    v.iGet_CTrun = AnalogViewOf(rec[C::Get_CTrun], img);
    v.iTout_H2O = AnalogViewOf(rec[C::T_H2O_out], img);
    // The raw value is in tenths: a raw 72 plots as 7.2.
    AnalogPoint(plot, 1, v.iTout_H2O.raw * 0.1);
    const bool warning = on(rec[C::Flg_Err], img);
    bool alarm = AnyOn(rec.span(), img, {C::Flg_Critic_Err, C::Flg_Err_No_Link, C::Flg_Err_sT_H2O_out,
                                         C::Flg_Err_sTglc_in, C::Flg_Err_sTglc_out, C::Flg_Err_FS_Evap});
    // The trend records only the chiller's own faults; gate alarms merged below never reach
    // digital level 3.
    DigitPointBool(plot, 3, alarm);
    v.Lab_State = ConturStateText(state);
    // `ShapeCh` is styled before the gates are folded in, so it shows the chiller alone.
    v.ShapeCh = ShapeStyleOf(en, run, warning, alarm, alarm);
    // This panel's gate pictures show no position, only an alarm; a gate alarm colours the unit, not the chiller.
    v.damper = dampers(rec, img, false);
    for (const DamperBlockView &d : v.damper)
        alarm = alarm || d.alarm;
    // The unit's outline repeats the chiller's style with the gate alarms added.
    v.ShapeFon = ShapeStyleOf(en, run, warning, alarm, alarm);
    return v;
}

GlikView ComputeGlik(const TGlikolStancion &rec, const ImageSource &img)
{
    using R = TGlikolStancion;
    // The valve's channels sit at offset `v3w`; its position error starts the station alarm.
    constexpr int V = R::v3w;
    GlikView v;
    v.iGet_Pos = AnalogViewOf(rec[V + Tv3w::Get_Pos], img);
    v.iSet_Pos = AnalogViewOf(rec[V + Tv3w::Set_Pos], img);
    v.iFlg_Err_Pos = DiscreteViewOf(rec[V + Tv3w::Flg_Err_Pos], img);
    bool alarm = v.iFlg_Err_Pos.state, enabled = false, running = false;
    // Each pump adds its error, command and run flags, so the station is enabled or running when
    // any one pump is.
    for (size_t k = 0; k < v.pump.size(); ++k) {
        const int p = R::Pump[k];
        const bool en = on(rec[p + TPumps_Glc::Com_En], img), run = on(rec[p + TPumps_Glc::Flg_Run], img);
        const bool err = AnyOn(rec.span(), img, {p + TPumps_Glc::Flg_Err_QF, p + TPumps_Glc::Flg_Err_SoftSt,
                                                 p + TPumps_Glc::Flg_Err_FS, p + TPumps_Glc::Flg_Err_TK});
        v.pump[k] = {FunState(en, run, err), AnalogViewOf(rec[p + TPumps_Glc::Get_CTrun], img)};
        alarm = alarm || err;
        enabled = enabled || en;
        running = running || run;
    }
    // These gates use DamperBlockOf's default for showing the position.
    v.v3w = DamperBlockOf(rec.part(R::Damper_v3w, TDamper::Count), img);
    v.bypass = DamperBlockOf(rec.part(R::Damper_Bypass_v3w, TDamper::Count), img);
    alarm = alarm || v.v3w.alarm || v.bypass.alarm;
    v.ShapeFon = ShapeStyleOf(enabled, running, false, alarm, alarm);
    return v;
}

PumpsEvView ComputePumpsEv(const TPumps_Ev &rec, const ImageSource &img)
{
    PumpsEvView v;
    bool enabled = false, running = false, alarm = false;
    for (size_t k = 0; k < v.pump.size(); ++k) {
        const int p = TPumps_Ev::Pump[k];
        const bool en = on(rec[p + TPump_Ev_K5::Com_En], img), run = on(rec[p + TPump_Ev_K5::Flg_Run], img);
        const bool err = AnyOn(rec.span(), img, {p + TPump_Ev_K5::Flg_Err_QF, p + TPump_Ev_K5::Flg_Err_UZ,
                                                 p + TPump_Ev_K5::Flg_Err_TK});
        PumpEvK5View &pv = v.pump[k];
        pv.state = FunState(en, run, err);
        pv.powerVisible = run;
        // The set value is read only while the pump runs; otherwise `power` keeps its default.
        if (run)
            pv.power = AnalogViewOf(rec[p + TPump_Ev_K5::Set_Power_UZ], img);
        pv.ctRun = AnalogViewOf(rec[p + TPump_Ev_K5::Get_CTrun], img);
        enabled = enabled || en;
        running = running || run;
        alarm = alarm || err;
    }
    v.ShapeFon = ShapeStyleOf(enabled, running, false, alarm, alarm);
    return v;
}

namespace {
// One row per status word, indexed by Kontur5State; `running` says whether a machine starts or
// works in that state.
const struct {
    const char16_t *text;
    bool running;
} kKontur5States[] = {{u"не готов", false},         {u"Чиллер: готов", false},  {u"Фрикулинг: готов", false},
                      {u"Готов", false},            {u"Чиллер: пуск", true},    {u"Чиллер: работа", true},
                      {u"Чиллер: стоп", false},     {u"TH1: пуск", true},       {u"TH1: работа", true},
                      {u"TH1: аварийный стоп", false}, {u"TH2: пуск", true},    {u"TH2: работа", true},
                      {u"TH2: аварийный стоп", false}};
// Keeps the table exactly as long as the states before Blank, so indexing by any state other than
// Blank stays inside it.
static_assert(std::size(kKontur5States) == size_t(Kontur5State::Blank));
} // namespace

Kontur5State Kontur5StateOf(int status)
{
    // Any word outside 0..12, such as -1 or 13, becomes Blank.
    return status >= 0 && status < int(Kontur5State::Blank) ? Kontur5State(status) : Kontur5State::Blank;
}

QString Kontur5StateText(Kontur5State state)
{
    return state == Kontur5State::Blank ? QString() : QString::fromUtf16(kKontur5States[size_t(state)].text);
}

bool Kontur5Running(Kontur5State state)
{
    return state != Kontur5State::Blank && kKontur5States[size_t(state)].running;
}

namespace {
// The summary shows its run time as bare numbers beside their own captions.
AnalogView bareNumber(AnalogView v, const TChenRec &c)
{
    // Only these hour and minute spellings are cut; any other unit stays in the text.
    static const QStringList kDropped = {QStringLiteral("ч"), QStringLiteral("час"), QStringLiteral("мин"),
                                         QStringLiteral("мин.")};
    const QString &unit = c.Unit;
    // Invalid views keep their text. Exactly the unit's length is cut from the end, so any space
    // before the unit remains.
    if (v.valid && kDropped.contains(unit) && v.text.endsWith(unit))
        v.text.chop(unit.size());
    return v;
}
} // namespace

Kontur5View ComputeKontur5(const TContur_5_ALL &rec, const ImageSource &img)
{
    using R = TContur_5_ALL;
    Kontur5View v;
    const Kontur5State s = Kontur5StateOf(PLCtoInt(rec[R::Get_Status], img));
    v.iGet_CT_CurWork_H = bareNumber(AnalogViewOf(rec[R::Get_CT_CurWork_H], img), rec[R::Get_CT_CurWork_H]);
    v.iGet_CT_CurWork_M = bareNumber(AnalogViewOf(rec[R::Get_CT_CurWork_M], img), rec[R::Get_CT_CurWork_M]);
    // The pressure also passes through, but is changed only when its unit is one of the listed
    // ones.
    v.iGet_Pglc_in_Pumps = bareNumber(AnalogViewOf(rec[R::Get_Pglc_in_Pumps], img), rec[R::Get_Pglc_in_Pumps]);
    const bool alarm = AnyOn(rec.span(), img, {R::Flg_Err_sPglc_in_Pumps, R::Flg_Err_Pglc_High, R::Flg_Err_Pglc_Low,
                                               R::Flg_Err_Time_Frc_Start, R::Flg_Err_Any});
    v.Lab_State = Kontur5StateText(s);
    // Enabled means any state but NotReady, so a Blank word also counts as enabled; running comes
    // from the state table.
    v.ShapeFon = ShapeStyleOf(s != Kontur5State::NotReady, Kontur5Running(s), on(rec[R::Flg_Warning], img), alarm,
                              alarm);
    return v;
}

} // namespace scada
