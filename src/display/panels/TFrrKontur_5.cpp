/*
 * Builds the fifth circuit's summary panel and refreshes it from its record. SetSynxroDat passes
 * the bound record and the current image to ComputeKontur5. Apply writes the state line, the
 * continuous run time and the glycol pressure, then redraws the outline.
 */
#include "display/panels/TFrrKontur_5.h"

#include "display/panels/PanelWidgets.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

namespace scada {

using namespace panelui;

TFrrKontur_5::TFrrKontur_5(const TContur_5_ALL &record, QWidget *parent)
    : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    // The caption is 174 px wide, which leaves 8 px at each edge of the 190 px panel.
    styleCaption(Label_Caption, QRect(8, 4, 174, 22), 12);
    Lab_State = stateLine(this, "Lab_State", QRect(8, 30, kWidth - 16, 22), 10);
    label(this, "Label_Work", QRect(8, 58, kWidth - 16, 16), QStringLiteral("Непрерывная работа"), 8);
    // The continuous run time is split over two readouts, hours and minutes. Each has its unit
    // label beside it and is written on its own in Apply.
    iGet_CT_CurWork_H = readout(this, "iGet_CT_CurWork_H", QRect(8, 76, 58, 20), 9);
    label(this, "Label_H", QRect(68, 76, 18, 20), QStringLiteral("ч"), 9);
    iGet_CT_CurWork_M = readout(this, "iGet_CT_CurWork_M", QRect(88, 76, 50, 20), 9);
    label(this, "Label_M", QRect(140, 76, 40, 20), QStringLiteral("мин"), 9);
    label(this, "Label_Pglc", QRect(8, 104, kWidth - 16, 16), QStringLiteral("Давление гликоля на входе"), 8);
    iGet_Pglc_in_Pumps = readout(this, "iGet_Pglc_in_Pumps", QRect(8, 122, 96, 20), 9);
    // This panel has no gate grid, and bindClicks is called once all its controls exist.
    bindClicks();
}

void TFrrKontur_5::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrrKontur_5.SetSynxroDat");
    Apply(ComputeKontur5(rec_, img));
}

void TFrrKontur_5::Apply(const Kontur5View &v)
{
    setText(Lab_State, v.Lab_State);
    ApplyAnalog(iGet_CT_CurWork_H, v.iGet_CT_CurWork_H);
    ApplyAnalog(iGet_CT_CurWork_M, v.iGet_CT_CurWork_M);
    ApplyAnalog(iGet_Pglc_in_Pumps, v.iGet_Pglc_in_Pumps);
    ShapeRender(ShapeFon, v.ShapeFon);
}

} // namespace scada
