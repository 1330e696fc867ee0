#pragma once
// The pump station of the outer circuit: its state, the pressures before and after the pumps, the flows to and
// from the consumers, the gate with its mode, and six pumps with speed bars, run hours and pictures.
#include "display/panels/ConturOutView.h"
#include "display/panels/PanelBase.h"
#include "display/panels/PanelWidgets.h"

#include <array>

class QPushButton;

namespace scada {

class Gauge;
class ImageDisplay;
class IntegerOutput;
class Label;
class ShapeOutline;

class TFrContur_Out : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 466, kHeight = 380;

    TFrContur_Out(const TContur_Out &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    void Apply(const ConturOutView &v);
    // The test handler: steps pump 1's picture through its states; the next refresh sets it back.
    void Button1Click();

    scada::Label *LabCaption; // the caption label (Label_Caption of the other panels)
    scada::Label *Lab_State, *iGet_Pin_pumps, *iGet_Pout_pumps, *iGet_Flow_in, *iGet_Flow_out;
    scada::Label *iFlg_Err_sPin_pumps, *iFlg_Err_sPout_pumps;
    panelui::DamperControls gate; // Lab_ModeDamper, St_ModeDamper, ImDamper
    std::array<scada::Gauge *, 6> iPump_Get_Power;
    std::array<scada::Label *, 6> iPump_Get_CTrun;
    std::array<scada::ImageDisplay *, 6> ImagePump;
    scada::ShapeOutline *ShapeFone;
    QPushButton *Button1;
    scada::IntegerOutput *iIntegerOutput1;

    // Picture-state caches of the six pumps (the gate's is in `gate`), and the test handler's counter.
    std::array<int, 6> PumpImState{};
    int TestState = 0;

private:
    const TContur_Out &rec_;
};

} // namespace scada
