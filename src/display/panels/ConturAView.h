#pragma once
// What the cooling circuit panel shows, computed from its record and the station image alone: no widget is
// touched here. The panel applies a view to its controls, writing only what changed.
#include "display/panels/ElementViews.h"
#include "tags/Address_Unit.h"

namespace scada {

struct ConturAFanView {
    AnalogView power;  // speed bar, tenths of a percent
    QString powerHint;  // the speed in percent, e.g. "43,7%"
    AnalogView ctRun;  // run hours
    int state = 0;      // picture state 0..3
    bool animate = false;
    bool operator==(const ConturAFanView &) const = default;
};

struct ConturAView {
    QString Lab_State;
    AnalogView iGet_CT_CurWork_H, iGet_CT_CurWork_M;
    ShapeStyle ShapeFon;
    QString Lab_ChillerState;
    ShapeStyle ShapeCh;
    DiscreteView iFlg_Evap_Flow_OK, iFlg_Cond_Flow_OK_2;
    AnalogView iTout_H2O, iTout_H2O_Tower;
    DiscreteView iFlg_Err_sTout_H2O_Tower, iFlg_Err_sTout_H2O;
    AnalogView iGet_CTrun;
    std::array<ConturAFanView, 3> fan;
    int pumpEv = 0;
    bool iGet_Power_visible = false;
    AnalogView iGet_Power; // shown only while the evaporator pump runs
    AnalogView iGet_CTrun_Ev;
    int pumpCond = 0;
    AnalogView iGet_CTrun_Cond;
    QString Lab_ModeDamper, St_ModeDamper;
    int damper = 1;
    bool feedVisible = false, feedFlowing = false;
    AnalogView iGet_Level; // also drives the level gauge Val_Level_H20
    DiscreteView iFlg_Err_High_Level, iFlg_Err_sP, iFlg_Err_Low_Level;
    bool operator==(const ConturAView &) const = default;
};

// The view of one circuit read from `img`. `plot` receives its trend slots (analog 0 and 1, digital 1 and 3); the others are
// left as they are.
ConturAView ComputeConturA(const TContur_A &rec, const ImageSource &img, bool animation, PlotSample &plot);

} // namespace scada
