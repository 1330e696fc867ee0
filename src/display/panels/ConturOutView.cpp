/*
 * Computes the outer circuit pump station's view from one TContur_Out record: station state,
 * pressures and flows, sensor alarms, the gate and six pumps. The pump helper ORs each pump's
 * command, run and error flags into the caller's totals, which then colour the station's outline.
 */
#include "display/panels/ConturOutView.h"

#include "tags/StationTable.h"

namespace scada {

namespace {

constexpr int K = TContur_Out::Contur_K0;

// `alarm`, `enabled` and `running` are only ever set, never cleared, so the caller must initialise
// them before the first pump.
PumpK0View pumpView(const TContur_Out &rec, const ImageSource &img, int first, bool &alarm, bool &enabled,
                    bool &running)
{
    PumpK0View p;
    p.power = AnalogViewOf(rec[first + TPumpK0::Get_Power], img);
    p.ctRun = AnalogViewOf(rec[first + TPumpK0::Get_CTrun], img);
    const bool en = FlagEnabled(rec[first + TPumpK0::Com_En], img);
    const bool run = FlagEnabled(rec[first + TPumpK0::Flg_Run], img);
    const bool err = AnyOn(rec.span(), img, {first + TPumpK0::Flg_Err_QF, first + TPumpK0::Flg_Err_UZ,
                                             first + TPumpK0::Flg_Err_FS, first + TPumpK0::Flg_Err_TK});
    p.state = ImIndexBool(en, run, err);
    alarm = alarm || err;
    enabled = enabled || en;
    running = running || run;
    return p;
}

} // namespace

ConturOutView ComputeConturOut(const TContur_Out &rec, const ImageSource &img)
{
    ConturOutView v;
    // Read as a station state, so a status of Pause shows an empty label.
    v.Lab_State = ConturStateText(StationStateOf(PLCtoInt(rec[K + TContur_K0::Get_Status], img)));
    v.iGet_Pin_pumps = AnalogViewOf(rec[K + TContur_K0::Get_Pin_pumps], img);
    v.iGet_Pout_pumps = AnalogViewOf(rec[K + TContur_K0::Get_Pout_pumps], img);
    v.iGet_Flow_in = AnalogViewOf(rec[K + TContur_K0::Flowmeter1_Get_Flow_rate], img);
    v.iGet_Flow_out = AnalogViewOf(rec[K + TContur_K0::Flowmeter2_Get_Flow_rate], img);
    v.iFlg_Err_sPin_pumps = DiscreteViewOf(rec[K + TContur_K0::Flg_Err_sPin_pumps], img);
    v.iFlg_Err_sPout_pumps = DiscreteViewOf(rec[K + TContur_K0::Flg_Err_sPout_pumps], img);
    // The gate's alarms colour only its picture, not the station.
    bool alarm = v.iFlg_Err_sPin_pumps.state || v.iFlg_Err_sPout_pumps.state ||
                 FlagEnabled(rec[K + TContur_K0::Flg_Err], img);
    v.gate = DamperBlockOf(rec.part(TContur_Out::Damper, TDamper::Count), img);
    bool enabled = false, running = false;
    for (size_t p = 0; p < v.pump.size(); ++p)
        v.pump[p] = pumpView(rec, img, TContur_Out::Pump[p], alarm, enabled, running);
    // The station is enabled by its own command flag or by any pump's, and the alarm goes in as
    // the fifth argument with the fourth left false.
    v.ShapeFone = ShapeStyleOf(FlagEnabled(rec[K + TContur_K0::Com_En], img) || enabled, running, false, false, alarm);
    return v;
}

} // namespace scada
