#pragma once
// The setpoint editor window "Изменить параметр": an operator enters a new value for one analog channel.
#include "display/editors/EditorWidgets.h"
#include "display/editors/MovParCore.h"
#include "platform/widgets/ApplyChanged.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace scada {

class AnalogOutput;
class EditableNumber;
class Gauge;
class IntegerOutput;
class KeyPad;
class Label;
class ShapeOutline;

class TMovPar_Form : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCollapsedHeight = 260;
    static constexpr int kExpandedHeight = 575;

    explicit TMovPar_Form(QWidget *parent = nullptr);

    const scada::MovParCore &core() const { return core_; }
    // The channel the next showing changes; callers set it before showing the window.
    void setChannel(const TChenRec &chen) { core_.setChannel(chen); }
    const TChenRec &channel() const { return core_.view().Chen; }
    // The next showing starts from the value `source` holds.
    void presetFrom(const TChenRec &source) { core_.presetFrom(source); }
    bool ResultOK() const { return core_.resultOk(); }
    int ShowModal();

    // Handlers, public for the tests.
    void FormShow();
    void iPhonePad1KeyClick(int key);
    void BtnDelClick();
    void StepMouseDown(scada::MovParCore::Step s);
    void SpBut_MouseUp();
    void TimerDownTimer();
    void BitBtnOKClick();
    void BitBtn5Click();
    void SpButtonProperClick();
    void ServiceModeClick();

    scada::EditableNumber *ParVal_Display;
    scada::AnalogOutput *StartVal_Display, *IntMin, *IntMax, *Mul;
    scada::Gauge *Gauge;
    scada::IntegerOutput *IntOutWord;
    scada::KeyPad *iPhonePad1;
    QPushButton *BtnDel, *SpBut_Plus1, *SpBut_Min1, *SpBut_Plus01, *SpBut_Min01;
    scada::ShapeOutline *Shape11, *Shape8, *ShapeMin, *Shape5, *ShapeMax, *Shape6;
    scada::Label *LabHint;
    scada::Label *LabCaption; // the window's caption: the operator and his level, or why the channel cannot change
    QTimer TimerDown;
    QWidget *PanelEdit;
    QLineEdit *Edit_F;
    QPushButton *BitBtnOK, *BitBtn5;
    QCheckBox *ServiceMode;
    scada::Label *cLabel_EditEnabled, *cLabel_ParolEnabled;
    QPushButton *SpButtonProper, *BitBtnClose;
    scada::EditorPropertyWidgets Props;

protected:
    void reject() override;

private:
    // Writes what changed in the core's view since the last one shown.
    void applyView();
    scada::MovParCore core_;
    scada::ShownView<scada::MovParView> shown_;
    bool syncing_ = false;
};

extern TMovPar_Form *MovPar_Form;

} // namespace scada
