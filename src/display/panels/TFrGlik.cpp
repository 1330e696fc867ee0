/*
 * Builds and refreshes the glycol-station panel. The constructor draws the static headers and lays
 * out three pump columns in one loop. On the right it places the three-way valve's position and
 * set-position bars, its position alarm and two gate blocks. SetSynxroDat computes a GlikView from
 * the record and image and Apply writes it, drawing each pump picture through its own PumpCache
 * entry.
 */
#include "display/panels/TFrGlik.h"

#include "display/panels/PanelArt.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

#include <QPainter>

namespace scada {

using namespace panelui;

namespace {

// The three columns are 62 pixels wide and start at x 8, 70 and 132, with centres at 39, 101 and
// 163. The 44-pixel pumps span y 48 to 92.
constexpr int kGlikPumpSide = 44, kGlikColumn = 62, kGlikFirstColumn = 8, kGlikPumpTop = 48;
const QColor kGlycol(120, 60, 170);

int glikColumnX(int k) { return kGlikFirstColumn + k * kGlikColumn; }

// The pumps' common suction and discharge headers.
void drawGlikHeaders(QPainter &p)
{
    // left and right are the first and last column centres, 39 and 163. The upper header at y 38
    // runs on to 187, and the lower one at y 140 starts at 19. Each column then gets a stub from y
    // 38 to the pump top, and another from the pump bottom at 92 to y 140.
    const int left = glikColumnX(0) + kGlikColumn / 2, right = glikColumnX(2) + kGlikColumn / 2;
    pipe(p, QPolygon({QPoint(left, 38), QPoint(right + 24, 38)}), kGlycol, 4);
    pipe(p, QPolygon({QPoint(left - 20, 140), QPoint(right, 140)}), kGlycol, 4);
    for (int k = 0; k < 3; ++k) {
        const int x = glikColumnX(k) + kGlikColumn / 2;
        pipe(p, QPolygon({QPoint(x, 38), QPoint(x, kGlikPumpTop)}), kGlycol, 3);
        pipe(p, QPolygon({QPoint(x, kGlikPumpTop + kGlikPumpSide), QPoint(x, 140)}), kGlycol, 3);
    }
}

} // namespace

TFrGlik::TFrGlik(const TGlikolStancion &record, QWidget *parent)
    : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    staticDrawing(this, "Headers", drawGlikHeaders);
    styleCaption(Label_Caption, QRect(8, 4, 200, 22), 11);

    // Here the pump pictures are requested with false as the first argument, unlike the other pump
    // panels. Apply fetches the same set for refreshes.
    const PictureSet &pumps = panelart::Pump(false, kGlikPumpSide);
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        const int x = glikColumnX(k);
        label(this, ("Label_Pump" + n).c_str(), QRect(x + 2, 150, kGlikColumn - 4, 16),
              QStringLiteral("Н%1").arg(k + 1), 8, true)
            ->setAlignment(Qt::AlignCenter);
        // Centred in its column at x + (62 - 44) / 2 = x + 9.
        ImagePump[size_t(k)] =
            picture(this, ("ImagePump_" + n).c_str(),
                    QRect(x + (kGlikColumn - kGlikPumpSide) / 2, kGlikPumpTop, kGlikPumpSide, kGlikPumpSide), pumps);
        iGet_CTrun[size_t(k)] = readout(this, ("iGet_CTrun_" + n).c_str(), QRect(x, 168, kGlikColumn, 18), 8);
    }

    // The valve block starts at x 202 and takes the remaining width, 384 - 202 - 6 = 176, leaving
    // a 6-pixel margin. Its bars start 76 pixels in and are 100 pixels wide.
    constexpr int x = 202, w = kWidth - x - 6;
    label(this, "Label_v3w", QRect(x, 26, w, 16), QStringLiteral("Трехходовой клапан"), 8, true);
    label(this, "Label_Pos", QRect(x, 42, 74, 16), QStringLiteral("положение"), 8);
    iGet_Pos = percentBar(this, "iGet_Pos", QRect(x + 76, 45, w - 76, 11), QColor(120, 60, 170));
    label(this, "Label_SetPos", QRect(x, 58, 74, 16), QStringLiteral("задание"), 8);
    iSet_Pos = percentBar(this, "iSet_Pos", QRect(x + 76, 61, w - 76, 11), QColor(40, 110, 200));
    iFlg_Err_Pos = alarmLabel(this, "iFlg_Err_Pos", QRect(x, 76, w, 16), QStringLiteral("Авария положения"), 8);
    // The valve's gate block sits at y 106 and the bypass gate block 50 pixels lower, at y 156.
    v3W = makeDamper(this, QStringLiteral("Lab_ModeDamper_v3W"), QStringLiteral("St_ModeDamper_v3W"),
                     QStringLiteral("ImDamper_v3W"), QPoint(x, 106), w, QStringLiteral("Заслонка клапана"));
    Bp_v3W = makeDamper(this, QStringLiteral("Lab_ModeDamper_Bp_v3W"), QStringLiteral("St_ModeDamper_Bp_v3W"),
                        QStringLiteral("ImDamper_Bp_v3W"), QPoint(x, 156), w, QStringLiteral("Заслонка байпаса"));
    bindClicks();
}

void TFrGlik::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrGlik.SetSynxroDat");
    Apply(ComputeGlik(rec_, img));
}

void TFrGlik::Apply(const GlikView &v)
{
    ApplyAnalog(iGet_Pos, v.iGet_Pos);
    ApplyAnalog(iSet_Pos, v.iSet_Pos);
    // The position alarm is written with ApplyDiscrete from its own view field, while the two bars
    // go through ApplyAnalog.
    ApplyDiscrete(iFlg_Err_Pos, v.iFlg_Err_Pos);
    const PictureSet &pumps = panelart::Pump(false, kGlikPumpSide);
    for (size_t k = 0; k < 3; ++k) {
        ImageRender(ImagePump[k], v.pump[k].state, PumpCache[k], pumps);
        ApplyAnalog(iGet_CTrun[k], v.pump[k].ctRun);
    }
    // The view's v3w field drives the valve gate and its bypass field drives the bypass gate.
    applyDamper(v3W, v.v3w);
    applyDamper(Bp_v3W, v.bypass);
    ShapeRender(ShapeFon, v.ShapeFon);
}

} // namespace scada
