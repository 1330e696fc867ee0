/*
 * Builds and refreshes one dry-cooler panel. Each of its two fan groups has a static picture and,
 * above it, an animated overlay with the same rectangle holding the rotor frames; both overlays
 * start hidden. SetSynxroDat passes the panel's Animation flag into ComputeDrycooler together with
 * the record and image. Apply then sets the group pictures and readouts, and decides whether each
 * overlay is shown and animated.
 */
#include "display/panels/TFrDrycooler.h"

#include "display/panels/PanelArt.h"
#include "display/panels/PanelWidgets.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

namespace scada {

using namespace panelui;

namespace {
// Size of one fan-group picture. The groups sit at y 28 and 64, so there are 3 pixels between the
// two 33-pixel rows.
constexpr int kGroupW = 132, kGroupH = 33;
}

TFrDrycooler::TFrDrycooler(const TContur_5_Drycooler &record, QWidget *parent)
    : RecordPanel(CaptionOrder::KeepEmptySuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFone = make<ShapeOutline>(this, "ShapeFone", rect());
    ShapeFone->setKind(ShapeOutline::Kind::RoundRect);
    styleCaption(Label_Caption, QRect(8, 4, 164, 22), 11);

    const PictureSet &group = panelart::FanGroup(kGroupW, kGroupH);
    const QList<QPixmap> rotor = panelart::FanGroupRotor(kGroupW, kGroupH);
    label(this, "Label_Fan1", QRect(6, 28, 38, kGroupH), QStringLiteral("1-10"), 8);
    ImFan_1 = picture(this, "ImFan_1", QRect(42, 28, kGroupW, kGroupH), group);
    label(this, "Label_Fan2", QRect(6, 64, 38, kGroupH), QStringLiteral("11-20"), 8);
    ImFan_2 = picture(this, "ImFan_2", QRect(42, 64, kGroupW, kGroupH), group);
    // The overlays are created after the group pictures, so as later Qt siblings they stack on top
    // of them within the same rectangle.
    FunDisplay_1 = make<ImageDisplay>(this, "FunDisplay_1", ImFan_1->geometry());
    FunDisplay_2 = make<ImageDisplay>(this, "FunDisplay_2", ImFan_2->geometry());
    for (ImageDisplay *d : {FunDisplay_1, FunDisplay_2}) {
        d->setFrames(rotor);
        // While animated, the overlay advances one rotor frame every 80 ms.
        d->setFrameInterval(80);
        d->hide();
    }

    label(this, "Label_Power", QRect(6, 101, 70, 16), QStringLiteral("Скорость"), 8);
    iGet_Fan_Power = percentBar(this, "iGet_Fan_Power", QRect(76, 104, 98, 11), QColor(40, 170, 60));
    label(this, "Label_K1", QRect(6, 121, 76, 20), QStringLiteral("Т гл. К1"), 9);
    iGet_Tout_glc_K1 = readout(this, "iGet_Tout_glc_K1", QRect(82, 121, 92, 20), 9);
    label(this, "Label_K2", QRect(6, 144, 76, 20), QStringLiteral("Т гл. К2"), 9);
    iGet_Tout_glc_K2 = readout(this, "iGet_Tout_glc_K2", QRect(82, 144, 92, 20), 9);
    bindClicks();
}

void TFrDrycooler::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrDrycooler.SetSynxroDat");
    Apply(ComputeDrycooler(rec_, img, Animation));
}

void TFrDrycooler::Apply(const DrycoolerView &v)
{
    const PictureSet &group = panelart::FanGroup(kGroupW, kGroupH);
    // Each group draws through its own cache, Fan1Cache or Fan2Cache, so the two pictures follow
    // their states independently.
    ImageRender(ImFan_1, v.fan1, Fan1Cache, group);
    ImageRender(ImFan_2, v.fan2, Fan2Cache, group);
    ShapeRender(ShapeFone, v.ShapeFone);
    ApplyAnalog(iGet_Fan_Power, v.iGet_Fan_Power);
    ApplyAnalog(iGet_Tout_glc_K1, v.iGet_Tout_glc_K1);
    ApplyAnalog(iGet_Tout_glc_K2, v.iGet_Tout_glc_K2);
    // Visibility and animation take the same view flag, so each overlay is shown exactly in the
    // refreshes where it is also set animated.
    setShown(FunDisplay_1, v.animate1);
    setAnimated(FunDisplay_1, v.animate1);
    setShown(FunDisplay_2, v.animate2);
    setAnimated(FunDisplay_2, v.animate2);
}

} // namespace scada
