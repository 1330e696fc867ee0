#pragma once
// The bypass: the five water temperatures around it with their sensor alarms (page "Оператор"), and the small
// panel of the plant page with the five temperatures and an outline shown only while a sensor alarm is on.
#include "display/panels/PanelBase.h"
#include "display/panels/PlantViews.h"

#include <array>

namespace scada {

class Label;
class ShapeOutline;

class TFrByPass : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 300, kHeight = 190;

    TFrByPass(const TByPass &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    const PlotSample *PlotPoint() const override { return &PlotPoint_; }
    void Apply(const ByPassView &v);

    PlotSample PlotPoint_{};
    std::array<scada::Label *, 5> iGet_T;      // iGet_Ta_H2O .. iGet_Te_H2O
    std::array<scada::Label *, 5> iFlg_Err_sT; // iFlg_Err_sTa_H2O .. iFlg_Err_sTe_H2O
    scada::ShapeOutline *ShapeFon;

private:
    const TByPass &rec_;
};

class TFrByPassMini : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 300, kHeight = 168;

    TFrByPassMini(const TByPass &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    void Apply(const ByPassMiniView &v);

    std::array<scada::Label *, 5> iGet_T; // iGet_Ta_H2O .. iGet_Te_H2O
    scada::ShapeOutline *ShapeFon;

private:
    const TByPass &rec_;
};

} // namespace scada
