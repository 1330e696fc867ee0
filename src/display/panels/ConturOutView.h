#pragma once
// What the outer circuit's pump station panel shows, computed from its record and the station image alone.
#include "display/panels/ElementViews.h"
#include "tags/Address_Unit.h"

#include <array>

namespace scada {

struct PumpK0View {
    AnalogView power; // speed bar, tenths of a percent
    AnalogView ctRun; // run hours
    int state = 0;    // picture state 0..3
    bool operator==(const PumpK0View &) const = default;
};

struct ConturOutView {
    QString Lab_State;
    AnalogView iGet_Pin_pumps, iGet_Pout_pumps, iGet_Flow_in, iGet_Flow_out;
    // Alarm labels: the channel's description, shown while the alarm is on.
    DiscreteView iFlg_Err_sPin_pumps, iFlg_Err_sPout_pumps;
    DamperBlockView gate; // Lab_ModeDamper, St_ModeDamper, ImDamper
    std::array<PumpK0View, 6> pump;
    ShapeStyle ShapeFone;
    bool operator==(const ConturOutView &) const = default;
};

ConturOutView ComputeConturOut(const TContur_Out &rec, const ImageSource &img);

} // namespace scada
