#pragma once
// What the cooling circuit panel shows, computed from its record and the station image alone: no widget is
// touched here. The panel applies a view to its controls, writing only what changed.
#include "display/panels/PanelRender.h"
#include "tags/Address_Unit.h"

struct TConturAFanView {
    TAnalogView power;  // speed bar, tenths of a percent
    QString powerHint;  // the speed in percent, e.g. "43,7%"
    TAnalogView ctRun;  // run hours
    int state = 0;      // picture state 0..3
    bool animate = false;
    bool operator==(const TConturAFanView &) const = default;
};

struct TConturAView {
    QString Lab_State;
    TAnalogView iGet_CT_CurWork_H, iGet_CT_CurWork_M;
    TShapeStyle ShapeFon;
    QString Lab_ChillerState;
    TShapeStyle ShapeCh;
    TDiscreteView iFlg_Evap_Flow_OK, iFlg_Cond_Flow_OK_2;
    TAnalogView iTout_H2O, iTout_H2O_Tower;
    TDiscreteView iFlg_Err_sTout_H2O_Tower, iFlg_Err_sTout_H2O;
    TAnalogView iGet_CTrun;
    std::array<TConturAFanView, 3> fan;
    int pumpEv = 0;
    bool iGet_Power_visible = false;
    TAnalogView iGet_Power; // shown only while the evaporator pump runs
    TAnalogView iGet_CTrun_Ev;
    int pumpCond = 0;
    TAnalogView iGet_CTrun_Cond;
    QString Lab_ModeDamper, St_ModeDamper;
    int damper = 1;
    bool feedVisible = false, feedFlowing = false;
    TAnalogView iGet_Level; // also drives the level gauge Val_Level_H20
    TDiscreteView iFlg_Err_High_Level, iFlg_Err_sP, iFlg_Err_Low_Level;
    bool operator==(const TConturAView &) const = default;
};

// Texts of a circuit or chiller status word; `chiller` adds 8 "***".
QString ConturStateText(int status, bool chiller);

struct TDamperView {
    QString text;
    int state = 1;
};
TDamperView DamperStatusView(int status);

// The view of one circuit. `plot` receives its trend slots (analog 0 and 1, digital 1 and 3); the others are
// left as they are.
TConturAView ComputeConturA(const TContur_A &rec, bool animation, TPlotPoint &plot);
