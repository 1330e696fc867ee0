/*
 * Computes the cooling circuit panel's view from one TContur_A record: the circuit and its
 * chiller, three tower fans, the evaporator and condenser pumps, the evaporator gate and the water
 * tank. Channels are read by offsets from the circuit and chiller blocks, and fan channels by
 * offsets from each fan's first position. Besides returning the view, it writes the circuit's run
 * and alarm levels and two water temperatures into the caller's plot sample.
 */
#include "display/panels/ConturAView.h"

#include "tags/StationTable.h"

#include <QLocale>

namespace scada {

namespace {

// Offsets of the circuit block and the chiller block inside the record.
constexpr int A = TContur_A::ConturALL, C = TContur_A::Ch;

ConturAFanView fanView(const TContur_A &rec, const ImageSource &img, int first, bool animation)
{
    ConturAFanView f;
    f.power = AnalogViewOf(rec[first + TTower::Fan_Get_Power], img);
    // The raw value is in tenths of a percent and printed in the shortest form the current locale
    // allows: a raw 437 becomes "43.7%", or "43,7%" under a locale with a decimal comma.
    f.powerHint = QLocale().toString(f.power.raw / 10.0, 'g', QLocale::FloatingPointShortest) + QLatin1Char('%');
    f.ctRun = AnalogViewOf(rec[first + TTower::Fan_Get_CTrun], img);
    const bool alarm = FlagEnabled(rec[first + TTower::Fan_Flg_Err_QF], img) ||
                       FlagEnabled(rec[first + TTower::Fan_Flg_Err_TK], img) ||
                       FlagEnabled(rec[first + TTower::Fan_Flg_Err_UZ], img);
    f.state = FunState(FlagEnabled(rec[first + TTower::Fan_Com_En], img), FlagEnabled(rec[first + TTower::Fan_Flg_Run], img),
                       alarm);
    // A fan animates only when the caller allows animation and its picture state is 2.
    f.animate = animation && f.state == 2;
    return f;
}

bool anyOn(const TContur_A &rec, const ImageSource &img, std::initializer_list<int> positions)
{
    return AnyOn(rec.span(), img, positions);
}

} // namespace

ConturAView ComputeConturA(const TContur_A &rec, const ImageSource &img, bool animation, PlotSample &plot)
{
    ConturAView v;
    // The circuit.
    const ConturState circuit = ConturStateOf(PLCtoInt(rec[A + TConturALL::Get_Status], img), false);
    DigitPointBool(plot, 1, circuit == ConturState::Running);
    v.iGet_CT_CurWork_H = AnalogViewOf(rec[A + TConturALL::Get_CT_CurWork_H], img);
    v.iGet_CT_CurWork_M = AnalogViewOf(rec[A + TConturALL::Get_CT_CurWork_M], img);
    // An alarm stands in place of the state, and the outline then shows the circuit neither ready nor running.
    const bool err = FlagEnabled(rec[A + TConturALL::Flg_Err], img);
    v.Lab_State = err ? QStringLiteral("Авария") : ConturStateText(circuit);
    const bool enabled = FlagEnabled(rec[A + TConturALL::Com_En], img);
    // An alarm hides a Ready or Running state from the outline, though the command flag alone
    // still marks it enabled.
    v.ShapeFon = ShapeStyleOf(enabled || (!err && circuit == ConturState::Ready),
                              !err && circuit == ConturState::Running, false, err, false, ShapeVariant::ConturA);
    DigitPointBool(plot, 3, err);

    // The chiller.
    const ConturState chiller = ConturStateOf(PLCtoInt(rec[C + TCh::Get_Status], img), true);
    v.iFlg_Evap_Flow_OK = DiscreteViewOf(rec[C + TCh::Flg_FS_Evap], img);
    v.iFlg_Cond_Flow_OK_2 = DiscreteViewOf(rec[C + TCh::Flg_FS_Cond], img);
    v.iTout_H2O = AnalogViewOf(rec[C + TCh::T_H2O_Evap_out], img);
    // Evaporator outlet goes to analog slot 1 and condenser inlet to slot 0, both scaled from
    // tenths.
    AnalogPoint(plot, 1, v.iTout_H2O.raw * 0.1);
    v.iTout_H2O_Tower = AnalogViewOf(rec[C + TCh::T_H2O_Cond_in], img);
    AnalogPoint(plot, 0, v.iTout_H2O_Tower.raw * 0.1);
    v.iFlg_Err_sTout_H2O_Tower = DiscreteViewOf(rec[C + TCh::Flg_Err_sT_H2O_Cond_in], img);
    v.iGet_CTrun = AnalogViewOf(rec[C + TCh::Get_CTrun], img);
    v.iFlg_Err_sTout_H2O = DiscreteViewOf(rec[C + TCh::Flg_Err_sT_H2O_Evap_out], img);
    const bool alarmStop = FlagEnabled(rec[C + TCh::Flg_Alarm_Stop], img);
    v.Lab_ChillerState = alarmStop ? QStringLiteral("Авар.останов") : ConturStateText(chiller);
    // The chiller's enabled input uses the circuit's command flag, not one of its own.
    v.ShapeCh = ShapeStyleOf(enabled || (!alarmStop && chiller == ConturState::Ready),
                             !alarmStop && chiller == ConturState::Running,
                             FlagEnabled(rec[C + TCh::Flg_Warning], img), alarmStop, false, ShapeVariant::ConturA);

    // The tower fans.
    for (size_t k = 0; k < 3; ++k)
        v.fan[k] = fanView(rec, img, TContur_A::Fan[k], animation);

    // The pumps.
    constexpr int E = TContur_A::Pump_Ev, P = TContur_A::Pump_Cond;
    const bool evRun = FlagEnabled(rec[E + TPump_Ev::Flg_Run], img);
    // Here 2 is the running picture and 0 the stopped one.
    v.pumpEv = evRun ? 2 : 0;
    v.iGet_Power_visible = evRun;
    // The speed set value is read only while the pump runs; otherwise `iGet_Power` keeps its
    // default.
    if (evRun)
        v.iGet_Power = AnalogViewOf(rec[E + TPump_Ev::Set_Power_UZ], img);
    v.iGet_CTrun_Ev = AnalogViewOf(rec[E + TPump_Ev::Get_CTrun], img);
    // An error sets picture 3 whether or not the pump runs, overriding the 2 or 0 set above.
    if (anyOn(rec, img, {E + TPump_Ev::Flg_Err_QF, E + TPump_Ev::Flg_Err_UZ, E + TPump_Ev::Flg_Err_TK}))
        v.pumpEv = 3;
    v.pumpCond = FlagEnabled(rec[P + TPump_Cond::Flg_Run], img) ? 2 : 0;
    v.iGet_CTrun_Cond = AnalogViewOf(rec[P + TPump_Cond::Get_CTrun], img);
    if (anyOn(rec, img, {P + TPump_Cond::Flg_Err_QF, P + TPump_Cond::Flg_Err_SoftSt, P + TPump_Cond::Flg_Err_TK}))
        v.pumpCond = 3;

    // The evaporator gate.
    const DamperBlockView d = DamperBlockOf(rec.part(TContur_A::Damper, TDamper::Count), img);
    v.Lab_ModeDamper = d.mode;
    v.St_ModeDamper = d.control;
    v.damper = d.state;

    // The circulating-water tank.
    constexpr int T = TContur_A::Tank_H2O;
    v.feedVisible = FlagEnabled(rec[T + TTank_H2O::Flg_Feed_H20], img);
    // The feed's flow animation follows only the animation switch; its visibility follows the feed
    // flag.
    v.feedFlowing = animation;
    v.iGet_Level = AnalogViewOf(rec[T + TTank_H2O::Get_Level], img);
    v.iFlg_Err_High_Level = DiscreteViewOf(rec[T + TTank_H2O::Flg_Err_High_Level], img);
    v.iFlg_Err_sP = DiscreteViewOf(rec[T + TTank_H2O::Flg_Err_sP], img);
    v.iFlg_Err_Low_Level = DiscreteViewOf(rec[T + TTank_H2O::Flg_Err_Low_Level], img);
    return v;
}

} // namespace scada
