#pragma once
// The glycol station of the fifth circuit: three glycol pumps with run hours, the three-way valve's position and
// set position with its position alarm, and the valve's two gates.
#include "display/panels/Circuit5Views.h"
#include "display/panels/PanelBase.h"
#include "display/panels/PanelWidgets.h"

#include <array>

namespace scada {

class Gauge;
class ImageDisplay;
class Label;
class ShapeOutline;

class TFrGlik : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 384, kHeight = 208;

    TFrGlik(const TGlikolStancion &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    void Apply(const GlikView &v);

    scada::Gauge *iGet_Pos, *iSet_Pos;
    scada::Label *iFlg_Err_Pos;
    std::array<scada::ImageDisplay *, 3> ImagePump;
    std::array<scada::Label *, 3> iGet_CTrun;
    panelui::DamperControls v3W;   // Lab_ModeDamper_v3W, St_ModeDamper_v3W, ImDamper_v3W
    panelui::DamperControls Bp_v3W; // Lab_ModeDamper_Bp_v3W, St_ModeDamper_Bp_v3W, ImDamper_Bp_v3W
    scada::ShapeOutline *ShapeFon;
    std::array<int, 3> PumpCache{};

private:
    const TGlikolStancion &rec_;
};

} // namespace scada
