#pragma once
// One heat exchanger of the fifth circuit: water and glycol outlet temperatures, the water flow, the state line
// with its freeze and sensor alarms, and four gates (glycol in and out, water in and out).
#include "display/panels/Circuit5Views.h"
#include "display/panels/PanelBase.h"
#include "display/panels/PanelWidgets.h"

#include <array>

namespace scada {

class ImageDisplay;
class Label;
class ShapeOutline;

class TFrTH : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 240, kHeight = 200;

    TFrTH(const TTH &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    void Apply(const THView &v);

    scada::ImageDisplay *iFlg_Feed_H20;
    scada::Label *iTout_H2O, *iTout_glc, *Lab_State;
    scada::ShapeOutline *ShapeFon;
    // _InGlk, _OutGlk, _InH2O, _OutH2O: Lab_Mode_*, St_Mode_*, ImDamper_* and their picture caches.
    std::array<panelui::DamperControls, 4> damper;

private:
    const TTH &rec_;
};

} // namespace scada
