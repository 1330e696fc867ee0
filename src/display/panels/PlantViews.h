#pragma once
// What the plant panel and the two bypass panels show, computed from their records and the station image alone.
#include "display/panels/ElementViews.h"
#include "tags/Address_Unit.h"

#include <array>

namespace scada {

struct ALLView {
    QString Lab_State, Lab_Mode;
    bool Lab_Block = false; // shown while circuits 1 to 4 are blocked
    bool Led_Fire = false;  // shown while the fire alarm is on
    ShapeStyle ShapeFon;
    AnalogView iSet_T, iSet_dT, iGet_Tair, iGet_Tair_average;
    bool plantOn = false;   // the plant's enable command, for the on/off key
    bool operator==(const ALLView &) const = default;
};
// `plot` receives analog slots 0 and 1 and digital levels 1 and 3 (the plant alarm).
ALLView ComputeALL(const TSystemALL &rec, const ImageSource &img, PlotSample &plot);

struct ByPassView {
    std::array<AnalogView, 5> temperature;  // iGet_Ta_H2O .. iGet_Te_H2O
    std::array<DiscreteView, 5> sensorAlarm; // iFlg_Err_sTa_H2O .. iFlg_Err_sTe_H2O
    ShapeStyle ShapeFon;
    bool operator==(const ByPassView &) const = default;
};
// `plot` receives analog slots 0 to 4 and digital levels 1 (off) and 3 (any sensor alarm).
ByPassView ComputeByPass(const TByPass &rec, const ImageSource &img, PlotSample &plot);

struct ByPassMiniView {
    std::array<AnalogView, 5> temperature;
    bool ShapeFon = false; // the outline shows only while a sensor alarm is on
    bool operator==(const ByPassMiniView &) const = default;
};
ByPassMiniView ComputeByPassMini(const TByPass &rec, const ImageSource &img);

} // namespace scada
