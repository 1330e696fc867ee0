/*
 * Builds the setpoint editor's window at fixed geometry and wires each control to one MovParCore
 * call followed by applyView, which copies into the widgets only the view fields changed since the
 * last copy. ShowModal opens the core before the window appears and runs the auto-repeat timer as
 * long as the window is modal, stopping it on return. OK ends the dialog as Accepted only when the
 * core reports a written change; Cancel and reject cancel the core and end it as Rejected. Values
 * the operator types into the value field go back to the core, except while applyView itself is
 * writing into the widgets.
 */
#include "display/editors/MovPar_Form.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "platform/widgets/BgrColor.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/KeyPad.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/ShapeOutline.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace scada {

// A program-wide pointer to the editor, null until assigned.
TMovPar_Form *MovPar_Form = nullptr;

namespace {

// Names and places a widget in one expression and returns it with its own type, so each member is
// built on one line.
template <class T>
T *named(T *w, const char *name, const QRect &g)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(g);
    return w;
}

} // namespace

TMovPar_Form::TMovPar_Form(QWidget *parent) : QDialog(parent)
{
    using Step = MovParCore::Step;
    setObjectName(QStringLiteral("MovPar_Form"));
    setWindowTitle(QStringLiteral("Изменить параметр"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    // What the title says stands in the window too (the operator and his level, or why the channel cannot be
    // changed): a headless run has no window manager to show the title.
    LabCaption = named(new Label(this), "LabCaption", QRect(8, 2, 422, 18));
    LabCaption->setShrinkToFit(true);
    PanelEdit = named(new QWidget(this), "PanelEdit", QRect(0, 20, 440, 150));
    LabHint = named(new Label(PanelEdit), "LabHint", QRect(8, 2, 422, 20));
    LabHint->setShrinkToFit(true); // a long description must not cut the limits off
    Shape11 = named(new ShapeOutline(PanelEdit), "Shape11", QRect(8, 24, 70, 24));
    Shape8 = named(new ShapeOutline(PanelEdit), "Shape8", QRect(8, 24, 70, 24));
    ShapeMin = named(new ShapeOutline(PanelEdit), "ShapeMin", QRect(8, 24, 70, 24));
    IntMin = named(new AnalogOutput(PanelEdit), "IntMin", QRect(10, 26, 66, 20));
    Shape5 = named(new ShapeOutline(PanelEdit), "Shape5", QRect(82, 24, 70, 24));
    ShapeMax = named(new ShapeOutline(PanelEdit), "ShapeMax", QRect(82, 24, 70, 24));
    IntMax = named(new AnalogOutput(PanelEdit), "IntMax", QRect(84, 26, 66, 20));
    Shape6 = named(new ShapeOutline(PanelEdit), "Shape6", QRect(156, 24, 70, 24));
    StartVal_Display = named(new AnalogOutput(PanelEdit), "StartVal_Display", QRect(158, 26, 66, 20));
    ParVal_Display = named(new EditableNumber(PanelEdit), "ParVal_Display", QRect(8, 54, 218, 30));
    Gauge = named(new scada::Gauge(PanelEdit), "Gauge", QRect(8, 88, 218, 14));
    Mul = named(new AnalogOutput(PanelEdit), "Mul", QRect(8, 106, 70, 20));
    IntOutWord = named(new IntegerOutput(PanelEdit), "IntOutWord", QRect(82, 106, 70, 20));
    SpBut_Min1 = named(new QPushButton(QStringLiteral("-1"), PanelEdit), "SpBut_Min1", QRect(8, 128, 50, 20));
    SpBut_Min01 = named(new QPushButton(QStringLiteral("-"), PanelEdit), "SpBut_Min01", QRect(62, 128, 50, 20));
    SpBut_Plus01 = named(new QPushButton(QStringLiteral("+"), PanelEdit), "SpBut_Plus01", QRect(116, 128, 50, 20));
    SpBut_Plus1 = named(new QPushButton(QStringLiteral("+1"), PanelEdit), "SpBut_Plus1", QRect(170, 128, 56, 20));
    iPhonePad1 = named(new KeyPad(PanelEdit), "iPhonePad1", QRect(236, 24, 140, 124));
    // The two spare keys carry the captions of the sign and the decimal comma.
    iPhonePad1->setCaption(KeyPad::kLeftKey, QStringLiteral("±"));
    iPhonePad1->setCaption(KeyPad::kRightKey, QStringLiteral(","));
    BtnDel = named(new QPushButton(QStringLiteral("Del"), PanelEdit), "BtnDel", QRect(380, 24, 50, 30));
    // Both warnings may show at once (no operator in: no access and too low a level), one line each.
    cLabel_EditEnabled = named(new Label(QStringLiteral("  Допуск оператора ниже необходимого уровня"), this),
                               "cLabel_EditEnabled", QRect(8, 170, 420, 17));
    cLabel_ParolEnabled = named(new Label(QStringLiteral("  Допуск оператора отсутствует"), this),
                                "cLabel_ParolEnabled", QRect(8, 187, 420, 17));
    cLabel_EditEnabled->setTextColor(Qt::red);
    cLabel_ParolEnabled->setTextColor(Qt::red);
    Edit_F = ReadOnlyLine(this, "Edit_F", QRect(8, 206, 422, 22));
    BitBtnOK = named(new QPushButton(QStringLiteral("OK"), this), "BitBtnOK", QRect(8, 231, 100, 28));
    BitBtn5 = named(new QPushButton(QStringLiteral("Отмена"), this), "BitBtn5", QRect(114, 231, 100, 28));
    ServiceMode = named(new QCheckBox(QStringLiteral("режим отладки"), this), "ServiceMode", QRect(220, 231, 125, 28));
    SpButtonProper = named(new QPushButton(QStringLiteral("Свойства"), this), "SpButtonProper", QRect(348, 231, 82, 28));
    Props = BuildEditorProperties(this, kCollapsedHeight, 536);
    // Close shares SpButtonProper's handler: it toggles the window's height, it does not end the
    // dialog.
    BitBtnClose = named(new QPushButton(QStringLiteral("Закрыть"), this), "BitBtnClose", QRect(340, 540, 90, 30));
    TimerDown.setObjectName(QStringLiteral("TimerDown"));
    // Only the interval is given here; ShowModal starts the timer.
    TimerDown.setInterval(MovParCore::kRepeatMs);

    connect(iPhonePad1, &KeyPad::keyClicked, this, guarded(iPhonePad1, this, &TMovPar_Form::iPhonePad1KeyClick));
    connect(BtnDel, &QPushButton::clicked, this, guarded(BtnDel, this, &TMovPar_Form::BtnDelClick));
    // Each step key steps once on press and repeats while held; the step is copied out of the
    // structured binding because a lambda cannot capture a binding before C++20.
    const std::pair<QPushButton *, Step> steps[] = {
        {SpBut_Plus1, Step::Plus1}, {SpBut_Min1, Step::Min1}, {SpBut_Plus01, Step::PlusFine}, {SpBut_Min01, Step::MinFine}};
    for (const auto &[b, s] : steps) {
        const Step step = s;
        connect(b, &QPushButton::pressed, this, guarded(b, [this, step] { StepMouseDown(step); }));
        connect(b, &QPushButton::released, this, guarded(b, this, &TMovPar_Form::SpBut_MouseUp));
    }
    connect(&TimerDown, &QTimer::timeout, this, guarded(&TimerDown, this, &TMovPar_Form::TimerDownTimer));
    // A click on any of the minimum's stacked outlines or on its figure takes the lower limit, on
    // the maximum's the upper one, and on Shape6 the start value.
    for (Instrument *w : {static_cast<Instrument *>(Shape11), static_cast<Instrument *>(Shape8),
                          static_cast<Instrument *>(ShapeMin), static_cast<Instrument *>(IntMin)})
        connect(w, &Instrument::pressed, this, guarded(w, [this] { core_.pickMin(); applyView(); }));
    for (Instrument *w : {static_cast<Instrument *>(Shape5), static_cast<Instrument *>(ShapeMax),
                          static_cast<Instrument *>(IntMax)})
        connect(w, &Instrument::pressed, this, guarded(w, [this] { core_.pickMax(); applyView(); }));
    connect(Shape6, &Instrument::pressed, this, guarded(Shape6, [this] { core_.pickStart(); applyView(); }));
    // A single click only makes the next digit append; nothing shown changes, so no applyView
    // follows.
    connect(ParVal_Display, &Instrument::clicked, this,
            guarded(ParVal_Display, [this] { core_.continueEntry(); }));
    connect(ParVal_Display, &Instrument::doubleClicked, this, guarded(ParVal_Display, [this] {
                core_.restartEntry();
                ParVal_Display->setFocus();
            }));
    // syncing_ is set while applyView writes into the widgets, so a change the core made itself is
    // not fed back as if typed. A typed value also widens the gauge to the channel's raw limits.
    connect(ParVal_Display, &EditableNumber::changedByUser, this, guarded(ParVal_Display, [this](double v) {
                if (syncing_)
                    return;
                core_.setValue(v);
                core_.typedIntoField();
                applyView();
            }));
    connect(BitBtnOK, &QPushButton::clicked, this, guarded(BitBtnOK, this, &TMovPar_Form::BitBtnOKClick));
    connect(BitBtn5, &QPushButton::clicked, this, guarded(BitBtn5, this, &TMovPar_Form::BitBtn5Click));
    connect(SpButtonProper, &QPushButton::clicked, this,
            guarded(SpButtonProper, this, &TMovPar_Form::SpButtonProperClick));
    connect(BitBtnClose, &QPushButton::clicked, this, guarded(BitBtnClose, this, &TMovPar_Form::SpButtonProperClick));
    connect(ServiceMode, &QCheckBox::clicked, this, guarded(ServiceMode, this, &TMovPar_Form::ServiceModeClick));

    setFixedSize(440, kCollapsedHeight);
}

// FormShow runs before the window shows, so the first paint has this showing's values; the timer
// ticks throughout and idles while no step key is held.
int TMovPar_Form::ShowModal()
{
    FormShow();
    TimerDown.start();
    const int r = scada::RunModal(*this);
    TimerDown.stop();
    return r;
}

void TMovPar_Form::FormShow()
{
    core_.open();
    applyView();
}

void TMovPar_Form::applyView()
{
    const scada::MovParView &v = core_.view();
    // shown_ holds the last view copied; an equal view returns here, and changed compares one
    // field against that copy.
    if (!shown_.stale(v))
        return;
    auto changed = [&](auto part) { return shown_.changed(v, part); };
    using V = scada::MovParView;
    // While set, the value field's changedByUser handler ignores the widget's reactions to the
    // writes below.
    syncing_ = true;
    if (changed(&V::ServiceModeBox))
        ServiceMode->setChecked(v.ServiceModeBox);
    if (changed(&V::Access)) {
        BitBtnOK->setVisible(v.Access.OkVisible);
        cLabel_EditEnabled->setVisible(v.Access.LevelTooLow);
        cLabel_ParolEnabled->setVisible(v.Access.NoOperator);
    }
    if (changed(&V::DisplayPrecision)) {
        for (scada::AnalogOutput *o : {StartVal_Display, IntMin, IntMax, Mul})
            o->setPrecision(v.DisplayPrecision);
    }
    // A new precision also rewrites each of the four values, after setPrecision has given them
    // their new decimals.
    if (changed(&V::Factor) || changed(&V::DisplayPrecision))
        Mul->setValue(v.Factor);
    if (changed(&V::IntMin) || changed(&V::DisplayPrecision))
        IntMin->setValue(v.IntMin);
    if (changed(&V::IntMax) || changed(&V::DisplayPrecision))
        IntMax->setValue(v.IntMax);
    if (changed(&V::StartVal) || changed(&V::DisplayPrecision))
        StartVal_Display->setValue(v.StartVal);
    if (changed(&V::PanelEnabled)) {
        PanelEdit->setEnabled(v.PanelEnabled);
        // Red when it says why the channel cannot be changed here.
        LabCaption->setTextColor(v.PanelEnabled ? QColor(Qt::black) : QColor(Qt::red));
    }
    if (changed(&V::KeypadVisible)) {
        iPhonePad1->setVisible(v.KeypadVisible);
        for (QPushButton *b : {BtnDel, SpBut_Plus1, SpBut_Min1, SpBut_Plus01, SpBut_Min01})
            b->setVisible(v.KeypadVisible);
    }
    if (changed(&V::Caption)) {
        setWindowTitle(v.Caption);
        LabCaption->setText(v.Caption);
    }
    if (changed(&V::LabHint))
        LabHint->setText(v.LabHint);
    // The property rows are rebuilt when any of their four inputs changed.
    if (changed(&V::Chen) || changed(&V::Adr) || changed(&V::LabHint) || changed(&V::Properties))
        scada::FillEditorProperties(Props, v.Chen, v.Adr, v.LabHint, v.Properties, false);
    // ValueText is a trigger of its own because 0 and -0 compare equal as doubles: flipping the
    // sign of a zero changes only the text.
    if (changed(&V::Precision) || changed(&V::Value) || changed(&V::ValueText) || changed(&V::UnitText)) {
        ParVal_Display->setPrecision(v.Precision);
        ParVal_Display->setValue(v.Value);
        ParVal_Display->setUnitText(v.UnitText);
    }
    if (changed(&V::ValueBgr))
        ParVal_Display->setBackgroundColor(scada::colorFromBgr(v.ValueBgr));
    if (changed(&V::IntMinBgr))
        IntMin->setBackgroundColor(scada::colorFromBgr(v.IntMinBgr));
    if (changed(&V::IntMaxBgr))
        IntMax->setBackgroundColor(scada::colorFromBgr(v.IntMaxBgr));
    // The range is set before the position, and a new range sets the position again.
    if (changed(&V::GaugeMin) || changed(&V::GaugeMax))
        Gauge->setRange(v.GaugeMin, v.GaugeMax);
    if (changed(&V::GaugeMin) || changed(&V::GaugeMax) || changed(&V::GaugePos))
        Gauge->setProgress(v.GaugePos);
    if (changed(&V::IntOutWord))
        IntOutWord->setValue(v.IntOutWord);
    // OK needs the right to edit, a changeable channel and a value in range, all at once.
    if (changed(&V::CanEdit) || changed(&V::PanelEnabled) || changed(&V::OkEnabled))
        BitBtnOK->setEnabled(v.CanEdit && v.PanelEnabled && v.OkEnabled);
    if (changed(&V::FineEnabled)) {
        SpBut_Plus01->setEnabled(v.FineEnabled);
        SpBut_Min01->setEnabled(v.FineEnabled);
    }
    if (changed(&V::Edit_F))
        Edit_F->setText(v.Edit_F);
    shown_.remember(v);
    syncing_ = false;
}

void TMovPar_Form::iPhonePad1KeyClick(int key)
{
    core_.pressKey(key);
    applyView();
}

void TMovPar_Form::BtnDelClick()
{
    core_.deleteLast();
    applyView();
}

void TMovPar_Form::StepMouseDown(scada::MovParCore::Step s)
{
    core_.startStep(s);
    applyView();
}

// Release only ends the repeat; nothing shown changes, so no applyView follows.
void TMovPar_Form::SpBut_MouseUp() { core_.stopStep(); }

void TMovPar_Form::TimerDownTimer()
{
    core_.repeatTick();
    applyView();
}

void TMovPar_Form::BitBtnOKClick()
{
    SetLastAction(BitBtnOK);
    // confirm runs before applyView so the held value and its command line show even when no write
    // is made. A full queue is warned about, and the dialog closes either way: Accepted only when
    // the core reports a written change, so a refused OK ends as Rejected too.
    const auto outcome = core_.confirm();
    applyView();
    if (outcome == scada::MovParCore::Outcome::QueueFull)
        scada::Prompts::instance().warning(scada::kQueueFullText, windowTitle());
    done(core_.resultOk() ? QDialog::Accepted : QDialog::Rejected);
}

void TMovPar_Form::BitBtn5Click()
{
    // done does not pass through reject, so the core is cancelled here as well.
    core_.cancel();
    done(QDialog::Rejected);
}

void TMovPar_Form::reject()
{
    // Escape and closing the window come through here; cancelling clears the core's result and
    // preset.
    core_.cancel();
    QDialog::reject();
}

void TMovPar_Form::SpButtonProperClick()
{
    // Toggles between the two heights; 500 splits them, so any height from 500 up counts as
    // expanded.
    setFixedHeight(height() >= 500 ? kCollapsedHeight : kExpandedHeight);
}

void TMovPar_Form::ServiceModeClick()
{
    // The box switches the program's service mode at once; confirm reads it when OK is pressed,
    // while the panel's enabling stays as open set it.
    core_.setServiceMode(ServiceMode->isChecked());
    applyView();
}

} // namespace scada
