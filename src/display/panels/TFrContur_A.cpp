/*
 * Shows circuit A: the cooling tower with three fans, the chiller's condenser and evaporator,
 * their two pumps, the evaporator gate and the water tank, over a fixed piping picture. The
 * constructor builds the controls at fixed coordinates in stacking order: the outlines, then the
 * drawing, then the controls, with the alarm lines raised last. Each tick, SetSynxroDat computes a
 * ConturAView from the record, the image and the Animation state, and Apply writes it. The picture
 * controls each keep their own cache, which is passed to ImageRender.
 */
#include "display/panels/TFrContur_A.h"

#include "display/panels/PanelArt.h"
#include "display/panels/PanelWidgets.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Pipe.h"
#include "platform/widgets/ShapeOutline.h"

#include <QPainter>
#include <QPainterPath>

namespace scada {

using namespace panelui;

namespace {

// Pixel sizes of the fan, pump and gate pictures. The same sizes are used when the picture sets
// are fetched in Apply.
constexpr int kFanSide = 76, kCircuitPumpSide = 64, kCircuitDamperW = 48, kCircuitDamperH = 40;
const QColor kWaterHot(200, 70, 40), kWaterCold(30, 110, 210), kSteel(110, 120, 130);

// The fixed drawing of the circuit: the tower, the chiller's two shells, the tank and the pipes between them.
void drawPiping(QPainter &p)
{
    // Cooling tower: casing under the fans, louvres, basin.
    QPainterPath tower;
    // The casing narrows from x 24–448 at the top (y 150) to x 42–430 at the bottom (y 228). The
    // basin rectangle under it spans that bottom width.
    tower.moveTo(24, 150);
    tower.lineTo(448, 150);
    tower.lineTo(430, 228);
    tower.lineTo(42, 228);
    tower.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(205, 215, 225));
    p.drawPath(tower);
    p.setPen(QPen(QColor(150, 160, 170), 1));
    // The louvres are five lines, at y = 196, 202, 208, 214 and 220.
    for (int y = 196; y < 226; y += 6)
        p.drawLine(60, y, 412, y);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(170, 200, 235));
    p.drawRect(42, 228, 388, 12);
    // Water: tower -> condenser pump -> chiller condenser -> back to the tower top.
    pipe(p, QPolygon({QPoint(60, 240), QPoint(60, 290)}), kWaterCold);
    pipe(p, QPolygon({QPoint(60, 354), QPoint(60, 366), QPoint(180, 366), QPoint(180, 344)}), kWaterCold);
    // Leaves the condenser's right end (x 440) and climbs back to the tower side.
    pipe(p, QPolygon({QPoint(440, 300), QPoint(458, 300), QPoint(458, 250), QPoint(448, 244)}), kWaterHot);
    // Chiller shells: condenser above, evaporator below.
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(235, 200, 190));
    // Both shells span x 180–440: the condenser at y 288–318 and the evaporator at y 376–406. The
    // two steel lines join them from 318 to 376.
    p.drawRoundedRect(QRect(180, 288, 260, 30), 14, 14);
    p.setBrush(QColor(190, 215, 245));
    p.drawRoundedRect(QRect(180, 376, 260, 30), 14, 14);
    p.setPen(QPen(kSteel, 3));
    p.drawLine(230, 318, 230, 376);
    p.drawLine(390, 318, 390, 376);
    // Evaporator loop: tank -> gate -> evaporator pump -> evaporator -> consumers.
    pipe(p, QPolygon({QPoint(360, 470), QPoint(360, 448), QPoint(266, 448)}), kWaterHot);
    pipe(p, QPolygon({QPoint(218, 448), QPoint(100, 448)}), kWaterHot);
    pipe(p, QPolygon({QPoint(36, 448), QPoint(14, 448), QPoint(14, 392), QPoint(180, 392)}), kWaterHot);
    // The evaporator outlet runs down the right edge toward the consumers, to y 530.
    pipe(p, QPolygon({QPoint(440, 392), QPoint(462, 392), QPoint(462, 530)}), kWaterCold);
    // Tank.
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(225, 232, 240));
    // The tank spans x 330–440 and y 470–562; its caption sits just below it at y 564.
    p.drawRoundedRect(QRect(330, 470, 110, 92), 6, 6);
}

} // namespace

TFrContur_A::TFrContur_A(const TContur_A &record, QWidget *parent)
    : RecordPanel(CaptionOrder::KeepEmptySuffix, parent), rec_(record)
{
    setFixedSize(kWidth, kHeight);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    // This outline encloses both chiller shells (x 172–448, y 256–416) and takes the chiller's own
    // style.
    ShapeCh = make<ShapeOutline>(this, "ShapeCh", QRect(172, 256, 276, 160));
    ShapeCh->setKind(ShapeOutline::Kind::RoundRect);
    // Created after the two outlines, so the drawing lies over them and under every control made
    // afterwards.
    staticDrawing(this, "Piping", drawPiping);

    // The caption is raised so the drawing and the outlines do not cover it.
    Label_Caption->raise();
    Label_Caption->setGeometry(10, 6, 190, 26);
    QFont cf = Label_Caption->font();
    cf.setPointSize(14);
    cf.setBold(true);
    Label_Caption->setFont(cf);
    Lab_State = label(this, "Lab_State", QRect(200, 6, 262, 26), {}, 13, true);
    Lab_State->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Lab_State->setTextColor(QColor(0, 0, 128));
    label(this, "Label_Work", QRect(10, 34, 150, 20), QStringLiteral("Непрерывная работа:"), 9);
    iGet_CT_CurWork_H = readout(this, "iGet_CT_CurWork_H", QRect(164, 34, 70, 20), 9);
    iGet_CT_CurWork_M = readout(this, "iGet_CT_CurWork_M", QRect(238, 34, 80, 20), 9);

    // Tower fans.
    for (int k = 0; k < 3; ++k) {
        // Fans sit 142 pixels apart (x = 38, 180, 322), each picture set 22 pixels in.
        const int x = 38 + k * 142;
        const std::string n = std::to_string(k + 1);
        ImFan[size_t(k)] = make<ImageDisplay>(this, ("ImFan_" + n).c_str(), QRect(x + 22, 60, kFanSide, kFanSide));
        ImFan[size_t(k)]->setPixmap(panelart::Fan(kFanSide)[0]);
        // The rotor animation has the fan picture's exact geometry and is created after it, so it
        // covers the fan while shown. It stays hidden until a fan animates.
        FunDisplay[size_t(k)] = make<ImageDisplay>(this, ("FunDisplay_" + n).c_str(), ImFan[size_t(k)]->geometry());
        FunDisplay[size_t(k)]->setFrames(panelart::FanRotor(kFanSide));
        FunDisplay[size_t(k)]->setFrameInterval(80);
        FunDisplay[size_t(k)]->hide();
        iFan_Get_Power[size_t(k)] = make<Gauge>(this, ("iFan" + n + "_Get_Power").c_str(), QRect(x + 6, 156, 108, 14));
        // Uses the same 0–1000 range as percentBar.
        iFan_Get_Power[size_t(k)]->setRange(0, 1000);
        iFan_Get_Power[size_t(k)]->setForeColor(QColor(40, 170, 60));
        iFan_Get_CTrun[size_t(k)] = readout(this, ("iFan" + n + "_Get_CTrun").c_str(), QRect(x + 10, 174, 100, 18), 9);
    }
    label(this, "Label_Tower", QRect(186, 204, 100, 18), QStringLiteral("Градирня"), 9, true)
        ->setAlignment(Qt::AlignCenter);
    iTout_H2O_Tower = readout(this, "iTout_H2O_Tower", QRect(70, 250, 90, 24), 12);
    iFlg_Err_sTout_H2O_Tower = alarmLabel(this, "iFlg_Err_sTout_H2O_Tower", QRect(62, 276, 116, 16),
                                          QStringLiteral("Обрыв датчика"));

    // Chiller.
    label(this, "Label_Chiller", QRect(182, 260, 80, 22), QStringLiteral("Чиллер"), 11, true);
    Lab_ChillerState = label(this, "Lab_ChillerState", QRect(262, 260, 180, 22), {}, 11, true);
    Lab_ChillerState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Lab_ChillerState->setTextColor(QColor(0, 0, 128));
    iFlg_Cond_Flow_OK_2 = make<ImageDisplay>(this, "iFlg_Cond_Flow_OK_2", QRect(196, 294, 18, 18));
    iFlg_Evap_Flow_OK = make<ImageDisplay>(this, "iFlg_Evap_Flow_OK", QRect(196, 382, 18, 18));
    // Both flow lamps get the same drawn 18×18 green circle and stay hidden until their flow
    // switch is on.
    for (ImageDisplay *fs : {iFlg_Cond_Flow_OK_2, iFlg_Evap_Flow_OK}) {
        QPixmap pm(18, 18);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(40, 190, 60));
        p.drawEllipse(QRectF(1, 1, 16, 16));
        fs->setPixmap(pm);
        fs->setToolTip(QStringLiteral("Реле протока"));
        fs->hide();
    }
    label(this, "Label_Cond", QRect(240, 294, 120, 18), QStringLiteral("конденсатор"), 9);
    label(this, "Label_Evap", QRect(240, 382, 120, 18), QStringLiteral("испаритель"), 9);
    label(this, "Label_CTrun", QRect(232, 324, 74, 20), QStringLiteral("Наработка"), 9);
    iGet_CTrun = readout(this, "iGet_CTrun", QRect(306, 324, 80, 20), 9);
    label(this, "Label_Tout", QRect(236, 348, 70, 20), QStringLiteral("Т вых."), 9);
    iTout_H2O = readout(this, "iTout_H2O", QRect(306, 346, 80, 24), 12);
    iFlg_Err_sTout_H2O = alarmLabel(this, "iFlg_Err_sTout_H2O", QRect(306, 420, 134, 16),
                                    QStringLiteral("Обрыв датчика Т"));

    // Condenser pump between the tower basin and the condenser.
    ImagePump_Cond = make<ImageDisplay>(this, "ImagePump_Cond", QRect(28, 290, kCircuitPumpSide, kCircuitPumpSide));
    // Pump(true) is the condenser set and Pump(false) the evaporator set. Picture 0 shows until
    // the first Apply.
    ImagePump_Cond->setPixmap(panelart::Pump(true, kCircuitPumpSide)[0]);
    iGet_CTrun_Cond = readout(this, "iGet_CTrun_Cond", QRect(96, 322, 72, 18), 9);

    // Evaporator pump with its converter's set value.
    ImagePump_Ev = make<ImageDisplay>(this, "ImagePump_Ev", QRect(36, 416, kCircuitPumpSide, kCircuitPumpSide));
    ImagePump_Ev->setPixmap(panelart::Pump(false, kCircuitPumpSide)[0]);
    iGet_Power = make<Gauge>(this, "iGet_Power", QRect(104, 470, 100, 14));
    iGet_Power->setRange(0, 1000);
    iGet_Power->setForeColor(QColor(40, 170, 60));
    // Hidden at start; Apply shows it only while iGet_Power_visible is set.
    iGet_Power->hide();
    iGet_CTrun_Ev = readout(this, "iGet_CTrun_Ev", QRect(30, 484, 72, 18), 9);

    // Evaporator gate.
    ImDamper = make<ImageDisplay>(this, "ImDamper", QRect(218, 426, kCircuitDamperW, kCircuitDamperH));
    ImDamper->setPixmap(panelart::Damper(kCircuitDamperW, kCircuitDamperH)[0]);
    Lab_ModeDamper = label(this, "Lab_ModeDamper", QRect(200, 470, 90, 18), {}, 9, true);
    Lab_ModeDamper->setAlignment(Qt::AlignCenter);
    St_ModeDamper = label(this, "St_ModeDamper", QRect(200, 488, 90, 18), {}, 9);
    St_ModeDamper->setAlignment(Qt::AlignCenter);

    // Tank.
    label(this, "Label_Tank", QRect(330, 564, 110, 18), QStringLiteral("Бак воды"), 9, true)
        ->setAlignment(Qt::AlignCenter);
    // This vertical bar and the iGet_Level readout are both driven by the same iGet_Level view.
    Val_Level_H20 = make<Gauge>(this, "Val_Level_H20", QRect(340, 478, 26, 78));
    Val_Level_H20->setKind(Gauge::Kind::VerticalBar);
    Val_Level_H20->setRange(0, 1000);
    Val_Level_H20->setForeColor(QColor(30, 110, 210));
    iGet_Level = readout(this, "iGet_Level", QRect(372, 506, 62, 20), 10);
    iFlg_Feed_H20 = make<Pipe>(this, "iFlg_Feed_H20", QRect(380, 452, 60, 10));
    iFlg_Feed_H20->setToolTip(QStringLiteral("Подпитка"));
    // The feed pipe starts hidden. Apply sets its visibility and its flow separately.
    iFlg_Feed_H20->hide();
    iFlg_Err_High_Level = alarmLabel(this, "iFlg_Err_High_Level", QRect(10, 516, 150, 16), QStringLiteral("Верхний уровень"));
    iFlg_Err_Low_Level = alarmLabel(this, "iFlg_Err_Low_Level", QRect(10, 536, 150, 16), QStringLiteral("Нижний уровень"));
    iFlg_Err_sP = alarmLabel(this, "iFlg_Err_sP", QRect(10, 556, 172, 16), QStringLiteral("Обрыв датчика уровня"));

    // Alarm lines stay on top of the drawing.
    for (Label *l : {iFlg_Err_High_Level, iFlg_Err_Low_Level, iFlg_Err_sP, iFlg_Err_sTout_H2O, iFlg_Err_sTout_H2O_Tower})
        l->raise();
    bindClicks();
}

void TFrContur_A::SetSynxroDat(const ImageSource &img)
{
    SetLastProc("TFrContur_A.SetSynxroDat");
    // Animation carries the main window's animation state into the fan views.
    Apply(ComputeConturA(rec_, img, Animation, PlotPoint_));
}

void TFrContur_A::Apply(const ConturAView &v)
{
    setText(Lab_State, v.Lab_State);
    ApplyAnalog(iGet_CT_CurWork_H, v.iGet_CT_CurWork_H);
    ApplyAnalog(iGet_CT_CurWork_M, v.iGet_CT_CurWork_M);
    ShapeRender(ShapeFon, v.ShapeFon);
    ApplyDiscrete(iFlg_Evap_Flow_OK, v.iFlg_Evap_Flow_OK);
    ApplyDiscrete(iFlg_Cond_Flow_OK_2, v.iFlg_Cond_Flow_OK_2);
    ApplyAnalog(iTout_H2O, v.iTout_H2O);
    ApplyAnalog(iTout_H2O_Tower, v.iTout_H2O_Tower);
    ApplyDiscrete(iFlg_Err_sTout_H2O_Tower, v.iFlg_Err_sTout_H2O_Tower);
    ApplyAnalog(iGet_CTrun, v.iGet_CTrun);
    ApplyDiscrete(iFlg_Err_sTout_H2O, v.iFlg_Err_sTout_H2O);
    setText(Lab_ChillerState, v.Lab_ChillerState);
    ShapeRender(ShapeCh, v.ShapeCh);

    // The fan picture set is fetched once and shared by all three fans.
    const PictureSet &fans = panelart::Fan(kFanSide);
    for (size_t k = 0; k < 3; ++k) {
        const ConturAFanView &f = v.fan[k];
        ApplyAnalog(iFan_Get_Power[k], f.power);
        setHint(iFan_Get_Power[k], f.powerHint);
        ApplyAnalog(iFan_Get_CTrun[k], f.ctRun);
        // The fan picture follows the fan state, with its own FanCache entry per fan.
        ImageRender(ImFan[k], f.state, FanCache[k], fans);
    }
    for (size_t k = 0; k < 3; ++k) {
        // The rotor overlay is shown and animated together, only while the fan's view asks for
        // animation.
        setShown(FunDisplay[k], v.fan[k].animate);
        setAnimated(FunDisplay[k], v.fan[k].animate);
    }

    setShown(iGet_Power, v.iGet_Power_visible);
    // The value is written only while the gauge is visible, so a hidden gauge keeps its last
    // value.
    if (v.iGet_Power_visible)
        ApplyAnalog(iGet_Power, v.iGet_Power);
    ApplyAnalog(iGet_CTrun_Ev, v.iGet_CTrun_Ev);
    ImageRender(ImagePump_Ev, v.pumpEv, PumpEvCache, panelart::Pump(false, kCircuitPumpSide));
    ApplyAnalog(iGet_CTrun_Cond, v.iGet_CTrun_Cond);
    ImageRender(ImagePump_Cond, v.pumpCond, PumpCondCache, panelart::Pump(true, kCircuitPumpSide));

    setText(Lab_ModeDamper, v.Lab_ModeDamper);
    setText(St_ModeDamper, v.St_ModeDamper);
    ImageRender(ImDamper, v.damper, DamperCache, panelart::Damper(kCircuitDamperW, kCircuitDamperH));

    setShown(iFlg_Feed_H20, v.feedVisible);
    setFlowing(iFlg_Feed_H20, v.feedFlowing);
    ApplyAnalog(iGet_Level, v.iGet_Level);
    // The same view drives the bar and the readout above it.
    ApplyAnalog(Val_Level_H20, v.iGet_Level);
    ApplyDiscrete(iFlg_Err_High_Level, v.iFlg_Err_High_Level);
    ApplyDiscrete(iFlg_Err_sP, v.iFlg_Err_sP);
    ApplyDiscrete(iFlg_Err_Low_Level, v.iFlg_Err_Low_Level);
}

} // namespace scada
