#pragma once
// One cooling circuit on the plant page: circuit state and run time, chiller, cooling tower with three fans,
// evaporator and condenser pumps, evaporator gate and circulating-water tank.
#include "display/panels/ConturAView.h"
#include "display/panels/PanelBase.h"

#include <array>

namespace scada {

class Gauge;
class ImageDisplay;
class Label;
class Pipe;
class ShapeOutline;

class TFrContur_A : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 472, kHeight = 590;

    TFrContur_A(const TContur_A &record, QWidget *parent = nullptr);

    bool HasAnimation() const override { return true; }
    void SetAnimation(bool on) override { Animation = on; }
    void SetSynxroDat(const ImageSource &img) override;
    const PlotSample *PlotPoint() const override { return &PlotPoint_; }

    // Writes the controls that differ from the view.
    void Apply(const ConturAView &v);

    bool Animation = false;
    PlotSample PlotPoint_{};

    scada::Label *Lab_State, *iGet_CT_CurWork_H, *iGet_CT_CurWork_M, *Lab_ChillerState;
    scada::ShapeOutline *ShapeFon, *ShapeCh;
    scada::Label *iTout_H2O, *iTout_H2O_Tower, *iGet_CTrun;
    scada::ImageDisplay *iFlg_Evap_Flow_OK, *iFlg_Cond_Flow_OK_2;
    scada::Label *iFlg_Err_sTout_H2O, *iFlg_Err_sTout_H2O_Tower;
    std::array<scada::Gauge *, 3> iFan_Get_Power;
    std::array<scada::Label *, 3> iFan_Get_CTrun;
    std::array<scada::ImageDisplay *, 3> ImFan, FunDisplay;
    scada::ImageDisplay *ImagePump_Ev, *ImagePump_Cond, *ImDamper;
    scada::Gauge *iGet_Power, *Val_Level_H20;
    scada::Label *iGet_CTrun_Ev, *iGet_CTrun_Cond, *Lab_ModeDamper, *St_ModeDamper, *iGet_Level;
    scada::Pipe *iFlg_Feed_H20;
    scada::Label *iFlg_Err_High_Level, *iFlg_Err_Low_Level, *iFlg_Err_sP;

    // Picture-state caches: the state each picture last took.
    std::array<int, 3> FanCache{};
    int PumpEvCache = 0, PumpCondCache = 0, DamperCache = 0;

private:
    const TContur_A &rec_;
};

} // namespace scada
