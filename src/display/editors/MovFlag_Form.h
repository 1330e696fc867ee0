#pragma once
// The flag editor window "Изменить бит": an operator switches one discrete channel on or off.
#include "display/editors/EditorWidgets.h"
#include "display/editors/MovFlagCore.h"
#include "platform/widgets/ApplyChanged.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace scada {

class Label;
class LedRectangle;
class IntegerOutput;

class TMovFlag_Form : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCollapsedHeight = 210;
    static constexpr int kExpandedHeight = 529;

    explicit TMovFlag_Form(QWidget *parent = nullptr);

    const scada::MovFlagCore &core() const { return core_; }
    // The channel the next showing changes; callers set it before showing the window.
    void setChannel(const TChenRec &chen) { core_.setChannel(chen); }
    const TChenRec &channel() const { return core_.view().Chen; }
    bool ResultOK() const { return core_.resultOk(); }
    // Prepares and shows the window modally (through the replaceable runner).
    int ShowModal();

    // Handlers, public for the tests.
    void FormShow();
    void SpBut_ONClick();
    void SpBut_OffClick();
    void Led_NewOnDblClick();
    void Led_NewOffDblClick();
    void BitBtnOKClick();
    void BitBtn5Click();
    void SpButtonProperClick();
    void ServiceModeClick();

    scada::Label *LabHint;    // the channel: its description and kind
    scada::Label *LabCaption; // the window's caption: the operator and his level, or why the channel cannot change
    QWidget *PanelEdit;
    scada::LedRectangle *Led_On, *Led_Off, *Led_NewOn, *Led_NewOff, *Led_Modify;
    QPushButton *SpBut_ON, *SpBut_Off;
    scada::Label *cLabel_EditEnabled, *cLabel_ParolEnabled;
    QLineEdit *Edit_F;
    QPushButton *BitBtnOK, *BitBtn5;
    QCheckBox *ServiceMode;
    QPushButton *SpButtonProper, *BitBtnClose;
    scada::EditorPropertyWidgets Props; // CBoxNode, CBoxChen, Edit_Type, ... ValueListChenal

protected:
    void reject() override;

private:
    // Writes what changed in the core's view since the last one shown.
    void applyView();
    scada::MovFlagCore core_;
    scada::ShownView<scada::MovFlagView> shown_;
};

extern TMovFlag_Form *MovFlag_Form;

} // namespace scada
