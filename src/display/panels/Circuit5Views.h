#pragma once
// What the panels of the fifth circuit show, computed from their records and the station image alone: the dry
// coolers and heat exchangers, the chiller, the glycol station, the evaporator pumps and the circuit summary.
#include "display/panels/ElementViews.h"
#include "tags/Address_Unit.h"

#include <array>

namespace scada {

struct DrycoolerView {
    int fan1 = 0, fan2 = 0; // picture states of the fan groups 1-10 and 11-20
    ShapeStyle ShapeFone;
    AnalogView iGet_Fan_Power, iGet_Tout_glc_K1, iGet_Tout_glc_K2;
    bool animate1 = false, animate2 = false; // FunDisplay_1, FunDisplay_2
    bool operator==(const DrycoolerView &) const = default;
};
DrycoolerView ComputeDrycooler(const TContur_5_Drycooler &rec, const ImageSource &img, bool animation);

struct THView {
    bool iFlg_Feed_H20 = false; // the water flow picture
    AnalogView iTout_H2O, iTout_glc;
    QString Lab_State;
    ShapeStyle ShapeFon;
    std::array<DamperBlockView, 4> damper; // glycol in, glycol out, water in, water out
    bool operator==(const THView &) const = default;
};
THView ComputeTH(const TTH &rec, const ImageSource &img);

struct SmardtView {
    QString Lab_State;
    DiscreteView iFlg_Evap_Flow_OK;
    AnalogView iGet_CTrun, iTout_H2O;
    ShapeStyle ShapeCh, ShapeFon;
    std::array<DamperBlockView, 4> damper; // glycol in, glycol out, water in, water out
    bool operator==(const SmardtView &) const = default;
};
// `plot` receives analog slot 1 and digital levels 1 and 3.
SmardtView ComputeSmardt(const TSmardt &rec, const ImageSource &img, PlotSample &plot);

struct GlikPumpView {
    int state = 0;
    AnalogView ctRun;
    bool operator==(const GlikPumpView &) const = default;
};
struct GlikView {
    AnalogView iGet_Pos, iSet_Pos;
    DiscreteView iFlg_Err_Pos;
    std::array<GlikPumpView, 3> pump;
    DamperBlockView v3w, bypass; // the three-way valve's gate and its bypass gate
    ShapeStyle ShapeFon;
    bool operator==(const GlikView &) const = default;
};
GlikView ComputeGlik(const TGlikolStancion &rec, const ImageSource &img);

struct PumpEvK5View {
    int state = 0;
    bool powerVisible = false; // the converter's set value shows while the pump runs
    AnalogView power, ctRun;
    bool operator==(const PumpEvK5View &) const = default;
};
struct PumpsEvView {
    std::array<PumpEvK5View, 2> pump;
    ShapeStyle ShapeFon;
    bool operator==(const PumpsEvView &) const = default;
};
PumpsEvView ComputePumpsEv(const TPumps_Ev &rec, const ImageSource &img);

struct Kontur5View {
    QString Lab_State;
    AnalogView iGet_CT_CurWork_H, iGet_CT_CurWork_M, iGet_Pglc_in_Pumps;
    ShapeStyle ShapeFon;
    bool operator==(const Kontur5View &) const = default;
};
Kontur5View ComputeKontur5(const TContur_5_ALL &rec, const ImageSource &img);

// The fifth circuit's status word (0..12): which of its machines works and how. Panels decide on the state; its
// text is only shown.
enum class Kontur5State {
    NotReady, ChillerReady, FreeCoolingReady, Ready, ChillerStarting, ChillerRunning, ChillerStopped,
    TH1Starting, TH1Running, TH1EmergencyStop, TH2Starting, TH2Running, TH2EmergencyStop,
    Blank, // a word the circuit does not define, shown as nothing
};
Kontur5State Kontur5StateOf(int status);
QString Kontur5StateText(Kontur5State state);
// A machine starts or works.
bool Kontur5Running(Kontur5State state);

} // namespace scada
