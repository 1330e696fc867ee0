#pragma once
// One dry cooler of the fifth circuit: its two fan groups (fans 1 to 10 and 11 to 20) with pictures and rotation
// animations, the fan speed, and the glycol outlet temperatures of circuits K1 and K2 as its controller reports them.
#include "display/panels/Circuit5Views.h"
#include "display/panels/PanelBase.h"

namespace scada {

class Gauge;
class ImageDisplay;
class Label;
class ShapeOutline;

class TFrDrycooler : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 180, kHeight = 170;

    TFrDrycooler(const TContur_5_Drycooler &record, QWidget *parent = nullptr);

    bool HasAnimation() const override { return true; }
    void SetAnimation(bool on) override { Animation = on; }
    void SetSynxroDat(const ImageSource &img) override;
    void Apply(const DrycoolerView &v);

    bool Animation = false;
    scada::ImageDisplay *ImFan_1, *ImFan_2, *FunDisplay_1, *FunDisplay_2;
    scada::ShapeOutline *ShapeFone;
    scada::Gauge *iGet_Fan_Power;
    scada::Label *iGet_Tout_glc_K1, *iGet_Tout_glc_K2;
    int Fan1Cache = 0, Fan2Cache = 0;

private:
    const TContur_5_Drycooler &rec_;
};

} // namespace scada
