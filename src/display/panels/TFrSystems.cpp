/*
 * Gives the meter, fire alarm and water supply panels a common base that refreshes itself. The
 * constructor ties TimerSyn to the virtual TimerSynTimer, and the timer starts either at once or
 * only when SetArrasTyps binds Lists. Each derived constructor makes its controls and ends with
 * finish, which adds the background outline and caption. finish also routes every instrument's
 * press to Key_ListClick, as a left click on the panel is. Each tick returns early until Lists is
 * bound, then computes a view from the channels and the live image and hands it to Apply.
 */
#include "display/panels/TFrSystems.h"

#include "display/panels/PanelWidgets.h"
#include "platform/ExceptionLine.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QMouseEvent>

namespace scada {

using namespace panelui;

SelfTimedPanel::SelfTimedPanel(int periodMs, bool sorted, bool enabledBeforeBinding, QWidget *parent)
    : QWidget(parent), sorted_(sorted)
{
    TimerSyn.setInterval(periodMs);
    // The slot is guarded by the timer object. TimerSynTimer is virtual, so each tick reaches the
    // derived panel's override.
    connect(&TimerSyn, &QTimer::timeout, this, guarded(&TimerSyn, [this] { TimerSynTimer(); }));
    // The meter passes false and waits for its binding. The fire and water panels pass true, and
    // their ticks do nothing until Lists is bound.
    if (enabledBeforeBinding)
        TimerSyn.start();
}

void SelfTimedPanel::finish(const QString &caption, int width, int height)
{
    setFixedSize(width, height);
    ShapeFon = make<ShapeOutline>(this, "ShapeFon", rect());
    ShapeFon->setKind(ShapeOutline::Kind::RoundRect);
    // The outline is made after the derived panel's controls, so lower() puts it beneath them in
    // the stacking order instead of over them.
    ShapeFon->lower();
    Label_Caption = label(this, "Label_Caption", QRect(8, 4, width - 16, 22), caption);
    styleCaption(Label_Caption, Label_Caption->geometry(), 11);
    // Only instruments that exist at this moment are bound, which is why finish comes last in each
    // derived constructor.
    for (Instrument *w : findChildren<Instrument *>())
        connect(w, &Instrument::pressed, this, guarded(w, [this, w] { Key_ListClick(w); }));
}

bool SelfTimedPanel::SetArrasTyps(std::span<const TChenRec> list)
{
    // On a failed Bind the timer is left as it was and false is returned. A timer that is already
    // running, as in the fire and water panels, is restarted by start().
    if (!Lists.Bind(list, sorted_))
        return false;
    TimerSyn.start();
    return true;
}

void SelfTimedPanel::Key_ListClick(QObject *sender)
{
    // Nothing opens before the panel is bound, and the sender must be a widget; a left click on
    // the panel itself passes this.
    if (!qobject_cast<QWidget *>(sender) || !Lists.bound())
        return;
    SetLastAction(qobject_cast<QWidget *>(sender));
    if (tagList_)
        tagList_->openTagList(QRect(mapToGlobal(QPoint(0, 0)), size()), Label_Caption->text(), Lists.ArrChen,
                              TagListOpener::CaptionOrder::KeepEmptySuffix);
}

void SelfTimedPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Key_ListClick(this);
    // The base handler still runs after a left click, and clicks with other buttons reach only the
    // base handler.
    QWidget::mousePressEvent(event);
}

void SelfTimedPanel::makeStateLabels(const QRect &geo)
{
    const struct {
        Label **target;
        const char *name;
        const char16_t *text;
        QColor ground;
    } labels[] = {{&Lab_OK, "Lab_OK", u"в норме", QColor(60, 180, 75)},
                  {&Lab_Dang, "Lab_Dang", u"Внимание!", QColor(255, 210, 0)},
                  {&Lab_Err, "Lab_Err", u"Авария!", QColor(230, 40, 40)}};
    // One shows at a time, so they share their place.
    for (const auto &l : labels) {
        *l.target = label(this, l.name, geo, QString::fromUtf16(l.text), 11, true);
        (*l.target)->setAlignment(Qt::AlignCenter);
        (*l.target)->setBackgroundColor(l.ground);
        (*l.target)->setTextColor(l.ground == QColor(255, 210, 0) ? Qt::black : Qt::white);
        (*l.target)->hide();
    }
}

void SelfTimedPanel::applyState(const SystemState &s)
{
    setShown(Lab_OK, s.Lab_OK);
    setShown(Lab_Dang, s.Lab_Dang);
    setShown(Lab_Err, s.Lab_Err);
    ShapeRender(ShapeFon, s.ShapeFon);
}

// ---- The meter. ---------------------------------------------------------------------------------------------

TFrCT_M230::TFrCT_M230(const QString &caption, QWidget *parent) : SelfTimedPanel(kPeriodMs, true, false, parent)
{
    label(this, "Label_U", QRect(62, 30, 104, 18), QStringLiteral("Напряжение, В"), 8)->setAlignment(Qt::AlignCenter);
    label(this, "Label_I", QRect(170, 30, 100, 18), QStringLiteral("Ток, А"), 8)->setAlignment(Qt::AlignCenter);
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        // Rows for L1, L2 and L3 fall at y 50, 74 and 98, 24 px apart.
        const int y = 50 + k * 24;
        label(this, ("Label_L" + n).c_str(), QRect(12, y, 50, 20), QStringLiteral("L%1").arg(k + 1), 10, true);
        iGet_U[size_t(k)] = readout(this, ("iGet_U_L" + n).c_str(), QRect(70, y, 90, 20), 10);
        iGet_I[size_t(k)] = readout(this, ("iGet_I_L" + n).c_str(), QRect(170, y, 100, 20), 10);
    }
    label(this, "Label_S", QRect(12, 124, 150, 20), QStringLiteral("Мощность, кВт"), 9);
    iGet_S_S = readout(this, "iGet_S_S", QRect(170, 124, 100, 20), 10);
    label(this, "Label_kWh", QRect(12, 152, 96, 22), QStringLiteral("Энергия, кВт*ч"), 8);
    CT_P_kWh = make<Odometer>(this, "CT_P_kWh", QRect(110, 150, 200, 26));
    CT_P_kWh->setDigitCount(10);
    CheckBoxKff = new QCheckBox(QStringLiteral("с учетом коэфф. трансф."), this);
    CheckBoxKff->setObjectName(QStringLiteral("CheckBoxKff"));
    CheckBoxKff->setGeometry(12, 182, 260, 24);
    // The box starts checked. TimerSynTimer reads it on every tick, so a change shows at the next
    // tick, within 3000 ms.
    CheckBoxKff->setChecked(true);
    finish(caption, kWidth, kHeight);
}

void TFrCT_M230::TimerSynTimer()
{
    SetCurrent("TFrCT_M230", "TimerSynTimer");
    if (!Lists.bound())
        return;
    // ComputeMeter receives the whole Lists object and the check box state, while the fire and
    // water panels pass only Lists.ArrChen.
    Apply(ComputeMeter(Lists, LiveImage(), CheckBoxKff->isChecked()));
}

void TFrCT_M230::Apply(const MeterView &v)
{
    for (size_t k = 0; k < 3; ++k) {
        setText(iGet_U[k], v.U[k]);
        setText(iGet_I[k], v.I[k]);
    }
    setText(iGet_S_S, v.S);
    // The energy counter goes through WriteIfChanged with the odometer's own value() getter and
    // setValue() setter.
    WriteIfChanged(CT_P_kWh, v.kWh, &Odometer::value, &Odometer::setValue);
    ShapeRender(ShapeFon, v.ShapeFon);
}

// ---- The fire alarm system. ---------------------------------------------------------------------------------

TFrSysFire::TFrSysFire(QWidget *parent) : SelfTimedPanel(kPeriodMs, false, true, parent)
{
    iFire = label(this, "iFire", QRect(12, 34, kWidth - 24, 44), QStringLiteral("  ПОЖАР "), 20, true);
    iFire->setAlignment(Qt::AlignCenter);
    iFire->setBackgroundColor(QColor(230, 0, 0));
    iFire->setTextColor(Qt::white);
    iFire->hide();
    iRun = label(this, "iRun", QRect(12, 86, kWidth - 24, 26), QStringLiteral("Пожаротушение"), 11, true);
    iRun->setAlignment(Qt::AlignCenter);
    iRun->setBackgroundColor(QColor(255, 140, 0));
    iRun->hide();
    makeStateLabels(QRect(12, 124, kWidth - 24, 28));
    finish(QStringLiteral("Пожарная сигнализация"), kWidth, kHeight);
}

void TFrSysFire::TimerSynTimer()
{
    SetCurrent("TFrSysFire", "TimerSynTimer");
    if (!Lists.bound())
        return;
    Apply(ComputeFire(Lists.ArrChen, LiveImage()));
}

void TFrSysFire::Apply(const FireView &v)
{
    // The flag is stored before the labels are drawn, and Fire() returns it until the next Apply.
    fire_ = v.fire;
    // The fire and the extinguishing show their labels while their bits are set (a flag's label included).
    DiscreteRender(iFire, v.iFire);
    DiscreteRender(iRun, v.iRun);
    applyState(v.state);
}

// ---- The water supply. --------------------------------------------------------------------------------------

TFrSysH2O::TFrSysH2O(QWidget *parent) : SelfTimedPanel(kPeriodMs, false, true, parent)
{
    label(this, "Label_Pin", QRect(12, 34, 170, 22), QStringLiteral("Давление на вводе, бар"), 9);
    iPin = readout(this, "iPin", QRect(190, 34, 90, 22), 10);
    label(this, "Label_Sup", QRect(12, 66, 100, 24), QStringLiteral("Подача, м3"), 9);
    CT_Vol_Sup = make<Odometer>(this, "CT_Vol_Sup", QRect(114, 64, 200, 26));
    label(this, "Label_Drain", QRect(12, 98, 100, 24), QStringLiteral("Дренаж, м3"), 9);
    CT_Vol_Drain = make<Odometer>(this, "CT_Vol_Drain", QRect(114, 96, 200, 26));
    for (Odometer *o : {CT_Vol_Sup, CT_Vol_Drain})
        o->setDigitCount(10);
    // The state labels sit at y 134, below the drain counter, which ends at y 122.
    makeStateLabels(QRect(12, 134, kWidth - 24, 28));
    finish(QStringLiteral("Водоснабжение"), kWidth, kHeight);
}

void TFrSysH2O::TimerSynTimer()
{
    SetCurrent("TFrSysH2O", "TimerSynTimer");
    if (!Lists.bound())
        return;
    Apply(ComputeWater(Lists.ArrChen, LiveImage()));
}

void TFrSysH2O::Apply(const WaterView &v)
{
    AnalogRender(iPin, v.iPin);
    WriteIfChanged(CT_Vol_Sup, v.CT_Vol_Sup, &Odometer::value, &Odometer::setValue);
    WriteIfChanged(CT_Vol_Drain, v.CT_Vol_Drain, &Odometer::value, &Odometer::setValue);
    applyState(v.state);
}

} // namespace scada
