/*
 * Builds and refreshes the outer-circuit pump-station panel. The constructor lays out the fixed
 * controls once: a static header drawing, pressure and flow readouts, the gate block, and six pump
 * columns built in one loop. It also adds hidden test controls. Each refresh goes through
 * SetSynxroDat, which turns the record and image into a ConturOutView and hands it to Apply, and
 * Apply writes the live controls. The pump picture caches in PumpImState are shared by Apply and
 * the test handler Button1Click.
 */
#include "display/panels/TFrContur_Out.h"

#include "display/panels/PanelArt.h"
#include "platform/ExceptionLine.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

#include <QPainter>
#include <QPushButton>

namespace scada {

using namespace panelui;

namespace {

// Column k starts at 20 + 64k, so the six columns cover x 20 to 404, and a 44-pixel pump sits (64
// - 44) / 2 = 10 pixels in from its column edge.
constexpr int kPumpSide = 44, kColumn = 64, kFirstColumn = 20, kPumpTop = 152;
constexpr int kGateX = 346, kGateY = 84;
const QColor kWater(30, 110, 210);

// For example columnX(5) is 20 + 5 * 64 = 340, and that column's centre at 372 is where the
// suction header ends.
int columnX(int p) { return kFirstColumn + p * kColumn; }

// Suction header below the pumps, discharge header above them, leading to the gate.
void drawHeaders(QPainter &p)
{
    // left and right are the centres of the first and last columns, 52 and 372. The suction line
    // runs at y 262 from x 6 to 372, and the discharge line runs at y 132 from 52 to kGateX + 20 =
    // 366.
    const int left = columnX(0) + kColumn / 2, right = columnX(5) + kColumn / 2;
    pipe(p, QPolygon({QPoint(6, 262), QPoint(right, 262)}), kWater, 6);
    pipe(p, QPolygon({QPoint(left, 132), QPoint(kGateX + 20, 132)}), kWater, 6);
    for (int k = 0; k < 6; ++k) {
        const int x = columnX(k) + kColumn / 2;
        // Each column gets a drop from the suction header up to the pump's bottom edge (152 + 44 =
        // 196), and a rise from its top edge at 152 to the discharge header.
        pipe(p, QPolygon({QPoint(x, 262), QPoint(x, kPumpTop + kPumpSide)}), kWater, 4);
        pipe(p, QPolygon({QPoint(x, kPumpTop), QPoint(x, 132)}), kWater, 4);
    }
}

} // namespace

TFrContur_Out::TFrContur_Out(const TContur_Out &record, QWidget *parent)
    : RecordPanel(CaptionOrder::KeepEmptySuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFone = make<ShapeOutline>(this, "ShapeFone", rect());
    ShapeFone->setKind(ShapeOutline::Kind::RoundRect);
    staticDrawing(this, "Headers", drawHeaders);

    // Reuses the base class's caption label under this panel's own object name instead of creating
    // a second caption.
    LabCaption = Label_Caption;
    LabCaption->setObjectName(QStringLiteral("LabCaption"));
    styleCaption(LabCaption, QRect(10, 6, 200, 24));
    // Spans x 210 to 456 and is right-aligned, so the state text ends 10 pixels from the panel's
    // right edge, opposite the caption.
    Lab_State = stateLine(this, "Lab_State", QRect(210, 6, 246, 24));
    Lab_State->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    label(this, "Label_P", QRect(10, 36, 108, 20), QStringLiteral("Давление: вход"), 9);
    iGet_Pin_pumps = readout(this, "iGet_Pin_pumps", QRect(118, 36, 92, 20), 9);
    label(this, "Label_Pout", QRect(218, 36, 64, 20), QStringLiteral("выход"), 9)->setAlignment(Qt::AlignRight |
                                                                                                Qt::AlignVCenter);
    iGet_Pout_pumps = readout(this, "iGet_Pout_pumps", QRect(286, 36, 92, 20), 9);
    label(this, "Label_Flow", QRect(10, 60, 108, 20), QStringLiteral("Расход: прямой"), 9);
    iGet_Flow_in = readout(this, "iGet_Flow_in", QRect(118, 60, 92, 20), 9);
    label(this, "Label_Flow_out", QRect(214, 60, 68, 20), QStringLiteral("обратный"), 9)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    iGet_Flow_out = readout(this, "iGet_Flow_out", QRect(286, 60, 92, 20), 9);

    // The gate block starts at (346, 84) and is 466 - 346 - 8 = 112 pixels wide, so it stops 8
    // pixels short of the right edge.
    gate = makeDamper(this, QStringLiteral("Lab_ModeDamper"), QStringLiteral("St_ModeDamper"),
                      QStringLiteral("ImDamper"), QPoint(kGateX, kGateY), kWidth - kGateX - 8, QStringLiteral("Задвижка"));

    // Apply fetches the picture set again with the same arguments, so construction and refresh
    // draw the pumps from matching pictures.
    const PictureSet &pumps = panelart::Pump(true, kPumpSide);
    for (int k = 0; k < 6; ++k) {
        const std::string n = std::to_string(k + 1);
        const int x = columnX(k);
        label(this, ("Label_Pump" + n).c_str(), QRect(x, 134, kColumn, 16), QStringLiteral("Н%1").arg(k + 1), 8, true)
            ->setAlignment(Qt::AlignCenter);
        ImagePump[size_t(k)] = picture(this, ("ImagePump_" + n).c_str(),
                                       QRect(x + (kColumn - kPumpSide) / 2, kPumpTop, kPumpSide, kPumpSide), pumps);
        iPump_Get_Power[size_t(k)] = percentBar(this, ("iPump" + n + "_Get_Power").c_str(), QRect(x + 5, 200, kColumn - 10, 10),
                                                QColor(40, 170, 60));
        iPump_Get_CTrun[size_t(k)] = readout(this, ("iPump" + n + "_Get_CTrun").c_str(), QRect(x, 214, kColumn, 18), 8);
    }

    // Created with empty text because Apply writes each channel's description into it on every
    // refresh.
    iFlg_Err_sPin_pumps = alarmLabel(this, "iFlg_Err_sPin_pumps", QRect(8, 300, 450, 18), {}, 8);
    iFlg_Err_sPout_pumps = alarmLabel(this, "iFlg_Err_sPout_pumps", QRect(8, 322, 450, 18), {}, 8);

    // The test controls lie outside the visible area of the panel.
    Button1 = new QPushButton(QStringLiteral("Test"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    iIntegerOutput1 = make<IntegerOutput>(this, "iIntegerOutput1", QRect(0, 0, 40, 20));
    iIntegerOutput1->hide();
    connect(Button1, &QPushButton::clicked, this, guarded(Button1, [this] { Button1Click(); }));
    bindClicks();
}

void TFrContur_Out::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrContur_Out.SetSynxroDat");
    Apply(ComputeConturOut(rec_, img));
}

void TFrContur_Out::Apply(const ConturOutView &v)
{
    setText(Lab_State, v.Lab_State);
    ApplyAnalog(iGet_Pin_pumps, v.iGet_Pin_pumps);
    ApplyAnalog(iGet_Pout_pumps, v.iGet_Pout_pumps);
    ApplyAnalog(iGet_Flow_in, v.iGet_Flow_in);
    ApplyAnalog(iGet_Flow_out, v.iGet_Flow_out);
    // This panel's alarm labels carry the channel's description.
    for (auto [l, d] : {std::pair{iFlg_Err_sPin_pumps, &v.iFlg_Err_sPin_pumps},
                        std::pair{iFlg_Err_sPout_pumps, &v.iFlg_Err_sPout_pumps}}) {
        // The text is rewritten on every refresh, whether or not the alarm is currently shown.
        setText(l, d->description);
        setShown(l, d->state);
    }
    applyDamper(gate, v.gate);
    const PictureSet &pumps = panelart::Pump(true, kPumpSide);
    for (size_t k = 0; k < 6; ++k) {
        ApplyAnalog(iPump_Get_Power[k], v.pump[k].power);
        ApplyAnalog(iPump_Get_CTrun[k], v.pump[k].ctRun);
        // Button1Click also draws pump 1 through PumpImState[0], so a test step and the next
        // refresh both go through that one cache entry.
        ImageRender(ImagePump[k], v.pump[k].state, PumpImState[k], pumps);
    }
    ShapeRender(ShapeFone, v.ShapeFone);
}

void TFrContur_Out::Button1Click()
{
    // Wraps the counter to 0 once it passes 3, or if it is ever negative, so successive clicks
    // draw states 0, 1, 2, 3, 0 and so on.
    if (TestState < 0 || TestState > 3)
        TestState = 0;
    ImageRender(ImagePump[0], TestState, PumpImState[0], panelart::Pump(true, kPumpSide));
    // Shows the state just drawn. The counter advances only afterwards, so the next click draws
    // the following state.
    iIntegerOutput1->setValue(TestState);
    ++TestState;
}

} // namespace scada
