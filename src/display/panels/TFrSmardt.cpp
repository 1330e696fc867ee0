/*
 * Builds the fifth circuit's chiller panel and refreshes it from its record. SetSynxroDat hands
 * the bound record, the current image and PlotPoint_ to ComputeSmardt. Apply then writes the
 * resulting SmardtView to the controls, one view field per control.
 */
#include "display/panels/TFrSmardt.h"

#include "platform/Diagnostics.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

namespace scada {

using namespace panelui;

TFrSmardt::TFrSmardt(const TSmardt &record, QWidget *parent)
    : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    // The inner outline frames the state line, the outlet temperature and the run hours. With
    // kWidth 240 it spans x 5 to 235 and y 28 to 102.
    ShapeCh = make<ShapeOutline>(this, "ShapeCh", QRect(5, 28, kWidth - 10, 74));
    ShapeCh->setKind(ShapeOutline::Kind::RoundRect);
    styleCaption(Label_Caption, QRect(8, 4, 200, 22), 11);
    Lab_State = stateLine(this, "Lab_State", QRect(12, 32, kWidth - 24, 20), 10);
    iFlg_Evap_Flow_OK = flowLamp(this, "iFlg_Evap_Flow_OK", QRect(kWidth - 30, 34, 16, 16),
                                 QStringLiteral("Проток через испаритель"));
    label(this, "Label_Tout", QRect(12, 54, 112, 20), QStringLiteral("Т воды выход"), 9);
    iTout_H2O = readout(this, "iTout_H2O", QRect(126, 54, 100, 20), 9);
    label(this, "Label_CTrun", QRect(12, 77, 112, 20), QStringLiteral("Наработка"), 9);
    iGet_CTrun = readout(this, "iGet_CTrun", QRect(126, 77, 100, 20), 9);
    // The gate grid starts at y 106, just under the inner outline, and is given (240 − 16) / 2 =
    // 112.
    damper = makeGateGrid(this, 6, 106, (kWidth - 16) / 2, true);
    bindClicks();
}

void TFrSmardt::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrSmardt.SetSynxroDat");
    Apply(ComputeSmardt(rec_, img, PlotPoint_));
}

void TFrSmardt::Apply(const SmardtView &v)
{
    ApplyDiscrete(iFlg_Evap_Flow_OK, v.iFlg_Evap_Flow_OK);
    ApplyAnalog(iGet_CTrun, v.iGet_CTrun);
    ApplyAnalog(iTout_H2O, v.iTout_H2O);
    setText(Lab_State, v.Lab_State);
    ShapeRender(ShapeCh, v.ShapeCh);
    // v.damper is indexed up to damper's size of 4, so the view must carry at least four gate
    // entries in the same order.
    for (size_t k = 0; k < damper.size(); ++k)
        applyDamper(damper[k], v.damper[k]);
    ShapeRender(ShapeFon, v.ShapeFon);
}

} // namespace scada
