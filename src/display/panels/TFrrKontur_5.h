#pragma once
// The summary of the fifth circuit: its state (chiller or heat exchanger mode), its continuous run time and the
// glycol pressure before the pumps.
#include "display/panels/Circuit5Views.h"
#include "display/panels/PanelBase.h"

namespace scada {

class Label;
class ShapeOutline;

class TFrrKontur_5 : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 190, kHeight = 170;

    TFrrKontur_5(const TContur_5_ALL &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    void Apply(const Kontur5View &v);

    scada::Label *Lab_State, *iGet_CT_CurWork_H, *iGet_CT_CurWork_M, *iGet_Pglc_in_Pumps;
    scada::ShapeOutline *ShapeFon;

private:
    const TContur_5_ALL &rec_;
};

} // namespace scada
