#pragma once
// The chiller of the fifth circuit: its state, water outlet temperature, run hours and evaporator flow switch, an
// outline for the chiller and one for the whole unit, and four gates (glycol in and out, water in and out). The
// chiller's own data taken over by the PLC appear only in its tag list.
#include "display/panels/Circuit5Views.h"
#include "display/panels/PanelBase.h"
#include "display/panels/PanelWidgets.h"

#include <array>

namespace scada {

class ImageDisplay;
class Label;
class ShapeOutline;

class TFrSmardt : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 240, kHeight = 208;

    TFrSmardt(const TSmardt &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    const PlotSample *PlotPoint() const override { return &PlotPoint_; }
    void Apply(const SmardtView &v);

    PlotSample PlotPoint_{};
    scada::Label *Lab_State, *iGet_CTrun, *iTout_H2O;
    scada::ShapeOutline *ShapeCh, *ShapeFon;
    scada::ImageDisplay *iFlg_Evap_Flow_OK;
    std::array<panelui::DamperControls, 4> damper; // _InGlk, _OutGlk, _InH2O, _OutH2O

private:
    const TSmardt &rec_;
};

} // namespace scada
