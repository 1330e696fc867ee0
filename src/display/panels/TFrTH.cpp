/*
 * Builds one heat exchanger panel of the fifth circuit and refreshes it from its record.
 * SetSynxroDat passes the bound record and the current image to ComputeTH. Apply writes the
 * resulting THView to the flow lamp, the two temperatures, the state line, the outline and the
 * four gates.
 */
#include "display/panels/TFrTH.h"

#include "platform/Diagnostics.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

namespace scada {

using namespace panelui;

TFrTH::TFrTH(const TTH &record, QWidget *parent) : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    styleCaption(Label_Caption, QRect(8, 4, 200, 22), 11);
    iFlg_Feed_H20 = flowLamp(this, "iFlg_Feed_H20", QRect(kWidth - 28, 7, 16, 16), QStringLiteral("Проток воды"));
    Lab_State = stateLine(this, "Lab_State", QRect(8, 28, kWidth - 16, 18), 9);
    // The state line's red text colour is set once here; Apply changes only its text.
    Lab_State->setTextColor(QColor(190, 0, 0));
    label(this, "Label_Tout_H2O", QRect(8, 50, 120, 20), QStringLiteral("Т воды выход"), 9);
    iTout_H2O = readout(this, "iTout_H2O", QRect(130, 50, 92, 20), 9);
    label(this, "Label_Tout_glc", QRect(8, 73, 120, 20), QStringLiteral("Т гликоля выход"), 9);
    iTout_glc = readout(this, "iTout_glc", QRect(130, 73, 92, 20), 9);
    // The gates start at y 96, under the glycol readout that ends at y 93.
    damper = makeGateGrid(this, 6, 96, (kWidth - 16) / 2);
    bindClicks();
}

void TFrTH::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrTH.SetSynxroDat");
    Apply(ComputeTH(rec_, img));
}

void TFrTH::Apply(const THView &v)
{
    // The flow lamp is only shown or hidden by its flag.
    setShown(iFlg_Feed_H20, v.iFlg_Feed_H20);
    ApplyAnalog(iTout_H2O, v.iTout_H2O);
    ApplyAnalog(iTout_glc, v.iTout_glc);
    setText(Lab_State, v.Lab_State);
    ShapeRender(ShapeFon, v.ShapeFon);
    for (size_t k = 0; k < damper.size(); ++k)
        applyDamper(damper[k], v.damper[k]);
}

} // namespace scada
