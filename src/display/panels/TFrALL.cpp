/*
 * Shows the whole plant in a fixed 300×206 panel. The constructor places every control at fixed
 * coordinates. SetSynxroDat computes an ALLView from the bound record, filling the trend point on
 * the way, and Apply writes it. The on/off key only emits OnOffRequested, leaving the confirmation
 * to whoever listens.
 */
#include "display/panels/TFrALL.h"

#include "display/panels/PanelWidgets.h"
#include "platform/ExceptionLine.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"

#include <QPushButton>

namespace scada {

using namespace panelui;

TFrALL::TFrALL(const TSystemALL &record, QWidget *parent)
    : RecordPanel(CaptionOrder::OverwriteSuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    // The outline covers the whole panel and is created first, so later siblings are drawn over
    // it.
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    styleCaption(Label_Caption, QRect(8, 4, kWidth - 16, 22), 10);
    Lab_State = stateLine(this, "Lab_State", QRect(8, 30, 190, 22), 12);
    Lab_Mode = stateLine(this, "Lab_Mode", QRect(200, 30, 92, 22), 12);
    Lab_Mode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Lab_Block = label(this, "Lab_Block", QRect(8, 55, kWidth - 16, 18), QStringLiteral("Контуры 1-4 заблокированы"), 9,
                      true);
    Lab_Block->setBackgroundColor(QColor(255, 230, 80));
    Lab_Block->setAlignment(Qt::AlignCenter);
    // Hidden at start. Apply shows it while circuits 1 to 4 are blocked.
    Lab_Block->hide();
    Led_Fire = make<LedRectangle>(this, "Led_Fire", QRect(8, 77, 168, 24));
    Led_Fire->setText(QStringLiteral("Пожарная тревога"));
    Led_Fire->setActiveColor(QColor(255, 40, 40));
    Led_Fire->setTextColor(Qt::white);
    // The lamp is always active; its visibility alone carries the fire alarm.
    Led_Fire->setActive(true);
    Led_Fire->hide();
    Key_On_Off = new QPushButton(QStringLiteral("Вкл. / Откл."), this);
    Key_On_Off->setObjectName(QStringLiteral("Key_On_Off"));
    Key_On_Off->setToolTip(QStringLiteral("Включение и отключение установки"));
    Key_On_Off->setGeometry(184, 76, 108, 26);
    connect(Key_On_Off, &QPushButton::clicked, this, guarded(Key_On_Off, [this] {
                SetLastAction(Key_On_Off);
                emit OnOffRequested();
            }));

    const struct {
        const char *name, *caption;
        const char16_t *text;
        int y;
    } rows[] = {{"iGet_Tair", "Label_Tair", u"Т наружного воздуха", 108},
                {"iGet_Tair_average", "Label_Tair_average", u"Т воздуха средняя", 131},
                {"iSet_T", "Label_Set_T", u"Уставка Т воды", 154},
                {"iSet_dT", "Label_Set_dT", u"Гистерезис Т воды", 177}};
    // Indexed like rows: entry k receives the readout of rows[k], so adding a row needs a matching
    // target.
    Label **targets[] = {&iGet_Tair, &iGet_Tair_average, &iSet_T, &iSet_dT};
    for (size_t k = 0; k < std::size(rows); ++k) {
        // Captions are not kept; only the readouts are stored.
        label(this, rows[k].caption, QRect(8, rows[k].y, 170, 20), QString::fromUtf16(rows[k].text), 9);
        *targets[k] = readout(this, rows[k].name, QRect(184, rows[k].y, 108, 20), 9);
    }
    bindClicks();
}

void TFrALL::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrALL.SetSynxroDat");
    // PlotPoint_ is filled while the view is computed, before any control is written.
    Apply(ComputeALL(rec_, img, PlotPoint_));
}

void TFrALL::Apply(const ALLView &v)
{
    setText(Lab_State, v.Lab_State);
    setText(Lab_Mode, v.Lab_Mode);
    setShown(Lab_Block, v.Lab_Block);
    setShown(Led_Fire, v.Led_Fire);
    ShapeRender(ShapeFon, v.ShapeFon);
    ApplyAnalog(iSet_T, v.iSet_T);
    ApplyAnalog(iSet_dT, v.iSet_dT);
    ApplyAnalog(iGet_Tair, v.iGet_Tair);
    ApplyAnalog(iGet_Tair_average, v.iGet_Tair_average);
}

} // namespace scada
