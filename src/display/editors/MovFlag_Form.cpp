/*
 * The flag editor's dialog: lamps for the held and the chosen state, ON and Off keys, OK and
 * cancel, the service-mode box and a fold-out properties part. MovFlagCore does all the deciding.
 * Each handler first calls the core, then applyView, which compares the core's view with the last
 * one shown and updates only the widgets whose part changed. ShowModal opens the core before
 * running the dialog. OK ends the dialog as accepted only when the core reports the channel
 * changed, and warns first when the command queue refused the line.
 */
#include "display/editors/MovFlag_Form.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace scada {

// The global editor instance starts null.
TMovFlag_Form *MovFlag_Form = nullptr;

namespace {

// The lamp lights in `on` when active. Its text is set once here.
scada::LedRectangle *led(QWidget *parent, const char *name, const QString &text, const QColor &on, const QRect &g)
{
    auto *l = new scada::LedRectangle(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setText(text);
    l->setActiveColor(on);
    l->setGeometry(g);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &g)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(g);
    return b;
}

// The warning is red and starts hidden. applyView shows it from the access checks.
scada::Label *warning(QWidget *parent, const char *name, const QString &text, const QRect &g)
{
    auto *l = new scada::Label(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextColor(Qt::red);
    l->setGeometry(g);
    l->hide();
    return l;
}

} // namespace

TMovFlag_Form::TMovFlag_Form(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MovFlag_Form"));
    setWindowTitle(QStringLiteral("Изменить бит"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    // The channel and what the operator may do with it stand in the window itself: a headless run has no window
    // manager to show the title.
    LabHint = new scada::Label(this);
    LabHint->setObjectName(QStringLiteral("LabHint"));
    LabHint->setGeometry(8, 2, 422, 20);
    LabHint->setShrinkToFit(true);
    LabCaption = new scada::Label(this);
    LabCaption->setObjectName(QStringLiteral("LabCaption"));
    LabCaption->setGeometry(8, 22, 422, 18);
    LabCaption->setShrinkToFit(true);
    PanelEdit = new QWidget(this);
    PanelEdit->setObjectName(QStringLiteral("PanelEdit"));
    PanelEdit->setGeometry(0, 40, 440, 88);
    // Led_On and Led_Off share one rectangle and both stay active. Only one is visible at a time,
    // chosen by PrevOn in applyView, and the new-state pair works the same way with NewOn.
    Led_On = led(PanelEdit, "Led_On", QStringLiteral("Включен (1)"), QColor(0, 220, 0), QRect(8, 8, 120, 26));
    Led_Off = led(PanelEdit, "Led_Off", QStringLiteral("Отключен (0)"), QColor(200, 200, 200), QRect(8, 8, 120, 26));
    Led_On->setActive(true);
    Led_Off->setActive(true);
    Led_NewOn = led(PanelEdit, "Led_NewOn", QStringLiteral("ВКЛ. (1)"), QColor(0, 220, 0), QRect(160, 8, 120, 26));
    Led_NewOff = led(PanelEdit, "Led_NewOff", QStringLiteral("Откл. (0)"), QColor(200, 200, 200), QRect(160, 8, 120, 26));
    Led_NewOn->setActive(true);
    Led_NewOff->setActive(true);
    // Led_Modify has no text. It is lit while the chosen state differs from the held one.
    Led_Modify = led(PanelEdit, "Led_Modify", QString(), QColor(255, 200, 0), QRect(290, 8, 26, 26));
    SpBut_ON = button(PanelEdit, "SpBut_ON", QStringLiteral("ВКЛ."), QRect(330, 8, 100, 26));
    SpBut_Off = button(PanelEdit, "SpBut_Off", QStringLiteral("Откл."), QRect(330, 40, 100, 26));
    cLabel_EditEnabled = warning(PanelEdit, "cLabel_EditEnabled",
                                 QStringLiteral("  Допуск оператора ниже необходимого уровня"), QRect(8, 44, 310, 20));
    cLabel_ParolEnabled = warning(PanelEdit, "cLabel_ParolEnabled", QStringLiteral("  Допуск оператора отсутствует"),
                                  QRect(8, 66, 310, 20));
    Edit_F = scada::ReadOnlyLine(this, "Edit_F", QRect(8, 132, 422, 22));
    BitBtnOK = button(this, "BitBtnOK", QStringLiteral("OK"), QRect(8, 162, 100, 30));
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("Отмена"), QRect(114, 162, 100, 30));
    ServiceMode = new QCheckBox(QStringLiteral("режим отладки"), this);
    ServiceMode->setObjectName(QStringLiteral("ServiceMode"));
    ServiceMode->setGeometry(220, 162, 125, 30);
    SpButtonProper = button(this, "SpButtonProper", QStringLiteral("Свойства"), QRect(348, 162, 82, 30));
    // The properties part starts at the collapsed height, so the collapsed window hides all of it.
    Props = scada::BuildEditorProperties(this, kCollapsedHeight, 490);
    BitBtnClose = button(this, "BitBtnClose", QStringLiteral("Закрыть"), QRect(340, 494, 90, 30));

    connect(SpBut_ON, &QPushButton::clicked, this, guarded(SpBut_ON, this, &TMovFlag_Form::SpBut_ONClick));
    connect(SpBut_Off, &QPushButton::clicked, this, guarded(SpBut_Off, this, &TMovFlag_Form::SpBut_OffClick));
    connect(Led_NewOn, &scada::Instrument::doubleClicked, this,
            guarded(Led_NewOn, this, &TMovFlag_Form::Led_NewOnDblClick));
    connect(Led_NewOff, &scada::Instrument::doubleClicked, this,
            guarded(Led_NewOff, this, &TMovFlag_Form::Led_NewOffDblClick));
    connect(BitBtnOK, &QPushButton::clicked, this, guarded(BitBtnOK, this, &TMovFlag_Form::BitBtnOKClick));
    connect(BitBtn5, &QPushButton::clicked, this, guarded(BitBtn5, this, &TMovFlag_Form::BitBtn5Click));
    connect(SpButtonProper, &QPushButton::clicked, this,
            guarded(SpButtonProper, this, &TMovFlag_Form::SpButtonProperClick));
    // The close key runs the same toggle as "Свойства". Pressed from the expanded window, it folds
    // the part away again.
    connect(BitBtnClose, &QPushButton::clicked, this, guarded(BitBtnClose, this, &TMovFlag_Form::SpButtonProperClick));
    connect(ServiceMode, &QCheckBox::clicked, this, guarded(ServiceMode, this, &TMovFlag_Form::ServiceModeClick));

    setFixedSize(440, kCollapsedHeight);
}

int TMovFlag_Form::ShowModal()
{
    // FormShow must come first. It makes the core re-check access and re-read the held state for
    // the channel set just before, so the modal run starts with a current view.
    FormShow();
    return scada::RunModal(*this);
}

void TMovFlag_Form::FormShow()
{
    core_.open();
    applyView();
}

void TMovFlag_Form::applyView()
{
    const scada::MovFlagView &v = core_.view();
    // When no part of the view changed since the last remember, nothing is touched.
    if (!shown_.stale(v))
        return;
    auto changed = [&](auto part) { return shown_.changed(v, part); };
    using V = scada::MovFlagView;
    if (changed(&V::ServiceModeBox))
        ServiceMode->setChecked(v.ServiceModeBox);
    if (changed(&V::Access)) {
        BitBtnOK->setVisible(v.Access.OkVisible);
        cLabel_EditEnabled->setVisible(v.Access.LevelTooLow);
        cLabel_ParolEnabled->setVisible(v.Access.NoOperator);
    }
    // OK is enabled only with both the right to edit and a changeable channel, matching the checks
    // confirm() makes.
    if (changed(&V::CanEdit) || changed(&V::PanelEnabled))
        BitBtnOK->setEnabled(v.CanEdit && v.PanelEnabled);
    if (changed(&V::PrevOn)) {
        Led_On->setVisible(v.PrevOn);
        Led_Off->setVisible(!v.PrevOn);
    }
    if (changed(&V::PanelEnabled)) {
        PanelEdit->setEnabled(v.PanelEnabled);
        // Red when it says why the channel cannot be changed here.
        LabCaption->setTextColor(v.PanelEnabled ? QColor(Qt::black) : QColor(Qt::red));
    }
    if (changed(&V::Caption)) {
        setWindowTitle(v.Caption);
        LabCaption->setText(v.Caption);
    }
    if (changed(&V::EditHint))
        LabHint->setText(v.EditHint);
    if (changed(&V::Chen) || changed(&V::Adr) || changed(&V::EditHint) || changed(&V::Properties))
        scada::FillEditorProperties(Props, v.Chen, v.Adr, v.EditHint, v.Properties, true);
    if (changed(&V::NewOn)) {
        Led_NewOn->setVisible(v.NewOn);
        Led_NewOff->setVisible(!v.NewOn);
    }
    if (changed(&V::Modify))
        Led_Modify->setActive(v.Modify);
    if (changed(&V::Edit_F))
        Edit_F->setText(v.Edit_F);
    // Remembering after the updates makes the next call compare against what is now on screen.
    shown_.remember(v);
}

void TMovFlag_Form::SpBut_ONClick()
{
    SetLastAction(SpBut_ON);
    core_.chooseOn();
    applyView();
}

void TMovFlag_Form::SpBut_OffClick()
{
    SetLastAction(SpBut_Off);
    core_.chooseOff();
    applyView();
}

void TMovFlag_Form::Led_NewOnDblClick()
{
    // Both lamps toggle, so a double click on whichever new-state lamp is visible turns the
    // choice.
    core_.toggleChoice();
    applyView();
}

void TMovFlag_Form::Led_NewOffDblClick()
{
    core_.toggleChoice();
    applyView();
}

void TMovFlag_Form::BitBtnOKClick()
{
    SetLastAction(BitBtnOK);
    const auto outcome = core_.confirm();
    // The view is applied before the warning and the close, so the window shows the core's state
    // after OK.
    applyView();
    if (outcome == scada::MovFlagCore::Outcome::QueueFull)
        scada::Prompts::instance().warning(scada::kQueueFullText, windowTitle());
    // Accepted only when the core reports the channel changed. QueueFull ends Rejected, and Closed
    // leaves the false that open() set.
    done(core_.resultOk() ? QDialog::Accepted : QDialog::Rejected);
}

void TMovFlag_Form::BitBtn5Click()
{
    core_.cancel();
    done(QDialog::Rejected);
}

void TMovFlag_Form::reject()
{
    // Escape and the window's close button also go through cancel, so they never leave a stale
    // result.
    core_.cancel();
    QDialog::reject();
}

void TMovFlag_Form::SpButtonProperClick()
{
    // A height of 500 or more counts as expanded, so each call switches between the two fixed
    // heights.
    setFixedHeight(height() >= 500 ? kCollapsedHeight : kExpandedHeight);
}

void TMovFlag_Form::ServiceModeClick()
{
    // The box switches the program-wide service mode, which confirm() reads to decide between the
    // local image and the PLC.
    core_.setServiceMode(ServiceMode->isChecked());
    applyView();
}

} // namespace scada
