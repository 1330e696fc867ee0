/*
 * Implements the bypass panel and its small plant page version. Both build five rows of controls
 * whose names come from the sensor letters a to e. Each tick computes a view from the bound record
 * and writes it. The small panel adds a fixed drawing of the loop and an outline shown only while
 * a sensor alarm is on.
 */
#include "display/panels/TFrByPass.h"

#include "display/panels/PanelWidgets.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/BgrColor.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

#include <QPainter>

namespace scada {

using namespace panelui;

namespace {

// Sensor index k, from 0 to 4, picks its letter here, so k must stay in that range.
const char *const kLetters[] = {"a", "b", "c", "d", "e"};

// For example, k = 2 gives "iGet_Tc_H2O".
std::string tempName(int k) { return std::string("iGet_T") + kLetters[k] + "_H2O"; }
QString tempCaption(int k) { return QStringLiteral("T") + QLatin1String(kLetters[k]); }

// The bypass line between the supply and the return header, with the five sensors along it.
void drawLoop(QPainter &p, int width, int top, int bottom)
{
    // Cold supply line on top, hot return below, and the grey bypass down the middle between them.
    const QColor hot(200, 70, 40), cold(30, 110, 210);
    pipe(p, QPolygon({QPoint(14, top), QPoint(width - 14, top)}), cold, 5);
    pipe(p, QPolygon({QPoint(14, bottom), QPoint(width - 14, bottom)}), hot, 5);
    pipe(p, QPolygon({QPoint(width / 2, top), QPoint(width / 2, bottom)}), QColor(120, 120, 120), 4);
}

} // namespace

TFrByPass::TFrByPass(const TByPass &record, QWidget *parent)
    : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    styleCaption(Label_Caption, QRect(8, 4, 200, 22), 11);
    for (int k = 0; k < 5; ++k) {
        // Rows are 30 pixels apart: y = 32, 62, 92, 122, 152.
        const int y = 32 + k * 30;
        // The temporary string lives until the end of the full expression, so c_str stays valid
        // for the call.
        label(this, ("Label_T" + std::string(kLetters[k])).c_str(), QRect(12, y, 40, 22), tempCaption(k), 10, true);
        iGet_T[size_t(k)] = readout(this, tempName(k).c_str(), QRect(54, y, 100, 22), 10);
        iFlg_Err_sT[size_t(k)] = alarmLabel(this, (std::string("iFlg_Err_sT") + kLetters[k] + "_H2O").c_str(),
                                            QRect(162, y + 2, 128, 18), QStringLiteral("Авария датчика"), 8);
    }
    bindClicks();
}

void TFrByPass::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrByPass.SetSynxroDat");
    // The trend point is filled while the view is computed, before Apply writes the controls.
    Apply(ComputeByPass(rec_, img, PlotPoint_));
}

void TFrByPass::Apply(const ByPassView &v)
{
    for (size_t k = 0; k < 5; ++k) {
        ApplyAnalog(iGet_T[k], v.temperature[k]);
        ApplyDiscrete(iFlg_Err_sT[k], v.sensorAlarm[k]);
    }
    ShapeRender(ShapeFon, v.ShapeFon);
}

TFrByPassMini::TFrByPassMini(const TByPass &record, QWidget *parent)
    : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    // Drawn as the outline of a sensor alarm, and shown only while one is on.
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    ShapeFon->setBrushColor(QColor());
    ShapeFon->setPenColor(colorFromBgr(bgr::kRed));
    ShapeFon->setPenWidth(3);
    ShapeFon->hide();
    // Inset 3 pixels and lowered below every sibling, so the loop drawing and the alarm outline
    // lie over it.
    auto *frame = make<ShapeOutline>(this, "ShapeFrame", rect().adjusted(3, 3, -3, -3));
    frame->setKind(ShapeOutline::Kind::RoundRect);
    frame->lower();
    // Supply line at y = 60 and return at y = 128, across the panel's full width.
    staticDrawing(this, "Loop", [](QPainter &p) { drawLoop(p, kWidth, 60, 128); });
    styleCaption(Label_Caption, QRect(10, 6, 200, 22), 11);
    // Ta, Tb, Tc along the supply line, Td, Te along the return line.
    const QPoint at[] = {{12, 36}, {106, 36}, {200, 36}, {12, 104}, {200, 104}};
    for (int k = 0; k < 5; ++k) {
        label(this, ("Label_T" + std::string(kLetters[k])).c_str(), QRect(at[k].x(), at[k].y() - 2, 26, 20),
              tempCaption(k), 9, true);
        iGet_T[size_t(k)] = readout(this, tempName(k).c_str(), QRect(at[k].x() + 26, at[k].y() - 2, 62, 20), 9);
    }
    bindClicks();
}

void TFrByPassMini::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrByPassMini.SetSynxroDat");
    Apply(ComputeByPassMini(rec_, img));
}

void TFrByPassMini::Apply(const ByPassMiniView &v)
{
    for (size_t k = 0; k < 5; ++k)
        ApplyAnalog(iGet_T[k], v.temperature[k]);
    // The red outline is shown while any sensor alarm is on and hidden otherwise.
    setShown(ShapeFon, v.ShapeFon);
}

} // namespace scada
