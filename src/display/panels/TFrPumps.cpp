/*
 * Builds and refreshes the panel of two pumps, each with a picture, a speed bar and a run-hours
 * readout. SetSynxroDat computes a PumpsEvView from the record and image, and Apply writes it.
 * Apply shows each speed bar only when the view marks it visible.
 */
#include "display/panels/TFrPumps.h"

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
// The two 84-pixel columns start at x 6 and 90. Each 44-pixel pump picture sits (84 - 44) / 2 = 20
// pixels in from its column edge.
constexpr int kPumpsSide = 44, kPumpsColumn = 84;
}

TFrPumps::TFrPumps(const TPumps_Ev &record, QWidget *parent)
    : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    styleCaption(Label_Caption, QRect(8, 4, 166, 22), 10);
    const PictureSet &pumps = panelart::Pump(true, kPumpsSide);
    for (int k = 0; k < 2; ++k) {
        const std::string n = std::to_string(k + 1);
        const int x = 6 + k * kPumpsColumn;
        label(this, ("Label_Pump" + n).c_str(), QRect(x, 30, kPumpsColumn, 16), QStringLiteral("Насос %1").arg(k + 1),
              8, true)
            ->setAlignment(Qt::AlignCenter);
        ImagePump[size_t(k)] = picture(this, ("ImagePump_" + n).c_str(),
                                       QRect(x + (kPumpsColumn - kPumpsSide) / 2, 48, kPumpsSide, kPumpsSide), pumps);
        iGet_Power[size_t(k)] = percentBar(this, ("iGet_Power_" + n).c_str(), QRect(x + 8, 98, kPumpsColumn - 16, 11),
                                           QColor(40, 170, 60));
        iGet_Power[size_t(k)]->setToolTip(QStringLiteral("Задание скорости ПЧ"));
        // Starts hidden. Only Apply shows it, in refreshes where that pump's powerVisible is set.
        iGet_Power[size_t(k)]->hide();
        iGet_CTrun[size_t(k)] = readout(this, ("iGet_CTrun_" + n).c_str(), QRect(x + 4, 114, kPumpsColumn - 8, 18), 8);
    }
    bindClicks();
}

void TFrPumps::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrPumps.SetSynxroDat");
    Apply(ComputePumpsEv(rec_, img));
}

void TFrPumps::Apply(const PumpsEvView &v)
{
    const PictureSet &pumps = panelart::Pump(true, kPumpsSide);
    for (size_t k = 0; k < 2; ++k) {
        const PumpEvK5View &p = v.pump[k];
        // Each pump's picture is drawn through its own PumpCache entry.
        ImageRender(ImagePump[k], p.state, PumpCache[k], pumps);
        setShown(iGet_Power[k], p.powerVisible);
        // The speed value is written only while the bar is visible, so a hidden bar keeps whatever
        // value it last showed.
        if (p.powerVisible)
            ApplyAnalog(iGet_Power[k], p.power);
        ApplyAnalog(iGet_CTrun[k], p.ctRun);
    }
    ShapeRender(ShapeFon, v.ShapeFon);
}

} // namespace scada
