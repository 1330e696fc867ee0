#pragma once
// What the self-timed panels of the engineering systems show: the electricity meters, the fire alarm system and the
// water supply. Unlike the plant items they are bound once to a flat channel list and find their channels by name.
#include "display/panels/PanelRender.h"

#include <array>
#include <span>
#include <vector>

namespace scada {

// The channel lists a self-timed panel holds. Only the meter sorts its channels by kind.
struct TFrameChenLists {
    std::vector<TChenRec> ArrChen;   // every bound channel, in list order
    std::vector<TChenRec> ArrErr;    // alarm channels
    std::vector<TChenRec> ArrDang;   // warning channels
    std::vector<TChenRec> ArrComSet; // command and setpoint channels
    std::vector<TChenRec> ArrOther;  // all others, in list order

    // Binds the lists; false (and nothing changed) for an empty list. `sorted` fills the four kind lists too.
    bool Bind(std::span<const TChenRec> list, bool sorted);
    bool bound() const { return !ArrChen.empty(); }
};

// The first channel of `list` whose name equals `name` exactly, or nullptr.
const TChenRec *FindChenByName(const std::vector<TChenRec> &list, const QString &name);

struct MeterView {
    std::array<QString, 3> U, I; // iGet_U_L1 .. iGet_U_L3, iGet_I_L1 .. iGet_I_L3
    QString S;                   // iGet_S_S, the active power
    double kWh = 0;              // CT_P_kWh
    bool alarm = false;
    ShapeStyle ShapeFon;
    bool operator==(const MeterView &) const = default;
};
// `kff`: CheckBoxKff is checked, so currents, power and energy take the current transformer ratio.
MeterView ComputeMeter(const TFrameChenLists &l, const ImageSource &img, bool kff);

// The three state labels and the outline of the fire and water panels.
struct SystemState {
    bool Lab_OK = false, Lab_Dang = false, Lab_Err = false;
    ShapeStyle ShapeFon;
    bool operator==(const SystemState &) const = default;
};

struct FireView {
    bool fire = false;  // what TFrSysFire.Fire reports
    DiscreteView iFire, iRun;
    SystemState state;
    bool operator==(const FireView &) const = default;
};
FireView ComputeFire(const std::vector<TChenRec> &chen, const ImageSource &img);

struct WaterView {
    AnalogView iPin;           // the inlet pressure, without its unit
    double CT_Vol_Sup = 0, CT_Vol_Drain = 0;
    SystemState state;
    bool operator==(const WaterView &) const = default;
};
WaterView ComputeWater(const std::vector<TChenRec> &chen, const ImageSource &img);

} // namespace scada
