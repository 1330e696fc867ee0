/*
 * Turns a plant or bypass record and the tick's station image into the values its panel shows,
 * with no widget touched. Each function fills one plain view struct. ComputeALL and ComputeByPass
 * also write the tick's trend point into `plot` while they read; ComputeByPassMini feeds no trend.
 */
#include "display/panels/PlantViews.h"

#include "tags/StationTable.h"

namespace scada {

ALLView ComputeALL(const TSystemALL &rec, const ImageSource &img, PlotSample &plot)
{
    using R = TSystemALL;
    ALLView v;
    // The contour state comes from the integer in Sys_Get_Status. Digital level 1 of the trend is
    // high only while that state is Running.
    const ConturState state = PlantStateOf(PLCtoInt(rec[R::Sys_Get_Status], img));
    v.Lab_State = ConturStateText(state);
    DigitPointBool(plot, 1, state == ConturState::Running);
    // Winter mode on shows "Зима" (winter); off shows "Лето" (summer).
    v.Lab_Mode = FlagEnabled(rec[R::Com_Winter_Mode], img) ? QStringLiteral("Зима") : QStringLiteral("Лето");
    v.Lab_Block = FlagEnabled(rec[R::Flg_Block_K1_K4], img);
    v.Led_Fire = FlagEnabled(rec[R::Flg_Err_Fire], img);
    // The plant alarm is the fire flag, or any one of the twelve listed stop, RNPP box, air sensor
    // and high water temperature flags.
    const bool alarm = v.Led_Fire ||
                       AnyOn(rec.span(), img, {R::Flg_AlarmStop, R::Flg_Err_Stop_Button, R::Flg_Err_RNPP_Box1_1,
                                               R::Flg_Err_RNPP_Box1_2, R::Flg_Err_RNPP_Box2_1, R::Flg_Err_RNPP_Box2_2,
                                               R::Flg_Err_RNPP_Box3_1, R::Flg_Err_RNPP_Box3_2, R::Flg_Err_RNPP_Box4_1,
                                               R::Flg_Err_RNPP_Box4_2, R::Flg_Err_sTair, R::Flg_Err_T_H2O_High});
    // The plant's alarm trace follows the plant alarm.
    DigitPointBool(plot, 3, alarm);
    v.plantOn = FlagEnabled(rec[R::Sys_Com_En], img);
    // The outline counts as enabled while the enable command is on or the state is Ready. The
    // circuit block takes the third (warning) argument.
    v.ShapeFon = ShapeStyleOf(v.plantOn || state == ConturState::Ready, state == ConturState::Running, v.Lab_Block,
                              alarm, false);
    v.iSet_T = AnalogViewOf(rec[R::Set_T], img);
    v.iSet_dT = AnalogViewOf(rec[R::Set_dT], img);
    v.iGet_Tair = AnalogViewOf(rec[R::Get_Tair], img);
    // Raw values are tenths of a degree: 215 gives 21.5 on the trend.
    AnalogPoint(plot, 0, v.iGet_Tair.raw * 0.1);
    v.iGet_Tair_average = AnalogViewOf(rec[R::Get_Tair_average], img);
    AnalogPoint(plot, 1, v.iGet_Tair_average.raw * 0.1);
    return v;
}

ByPassView ComputeByPass(const TByPass &rec, const ImageSource &img, PlotSample &plot)
{
    ByPassView v;
    bool alarm = false;
    // The five sensors sit on consecutive channels from Get_Ta_H2O and from Flg_Err_sTa_H2O, so
    // sensor p is read at offset p from each of them.
    for (int p = 0; p < 5; ++p) {
        v.temperature[size_t(p)] = AnalogViewOf(rec[TByPass::Get_Ta_H2O + p], img);
        AnalogPoint(plot, p, v.temperature[size_t(p)].raw * 0.1);
        v.sensorAlarm[size_t(p)] = DiscreteViewOf(rec[TByPass::Flg_Err_sTa_H2O + p], img);
        alarm = alarm || v.sensorAlarm[size_t(p)].state;
    }
    // Digital level 1 is always low for the bypass.
    DigitPointBool(plot, 1, false);
    DigitPointBool(plot, 3, alarm);
    // With no sensor alarm the outline is both enabled and running; one alarm turns both off and
    // sets the alarm.
    v.ShapeFon = ShapeStyleOf(!alarm, !alarm, false, alarm, false, ShapeVariant::ByPass);
    return v;
}

ByPassMiniView ComputeByPassMini(const TByPass &rec, const ImageSource &img)
{
    ByPassMiniView v;
    for (int p = 0; p < 5; ++p) {
        v.temperature[size_t(p)] = AnalogViewOf(rec[TByPass::Get_Ta_H2O + p], img);
        // Once any of the five error flags is on, the outline flag stays true for the rest of the
        // loop.
        v.ShapeFon = v.ShapeFon || FlagEnabled(rec[TByPass::Flg_Err_sTa_H2O + p], img);
    }
    return v;
}

} // namespace scada
