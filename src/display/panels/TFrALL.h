#pragma once
// The whole plant: its state, summer or winter mode, the block of circuits 1 to 4, the fire lamp, the outdoor air
// temperature and its average, the water temperature setpoint and its hysteresis, and the plant's on/off key.
#include "display/panels/PanelBase.h"
#include "display/panels/PlantViews.h"

class QPushButton;

namespace scada {

class Label;
class LedRectangle;
class ShapeOutline;

class TFrALL : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 300, kHeight = 206;

    TFrALL(const TSystemALL &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    const PlotSample *PlotPoint() const override { return &PlotPoint_; }
    void Apply(const ALLView &v);

    PlotSample PlotPoint_{};
    scada::Label *Lab_State, *Lab_Mode, *Lab_Block, *iSet_T, *iSet_dT, *iGet_Tair, *iGet_Tair_average;
    scada::LedRectangle *Led_Fire;
    scada::ShapeOutline *ShapeFon;
    // Switches the plant on or off through the confirmation window.
    QPushButton *Key_On_Off;

signals:
    void OnOffRequested();

private:
    const TSystemALL &rec_;
};

} // namespace scada
