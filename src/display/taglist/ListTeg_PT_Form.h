#pragma once
// The setpoint tag list: a twin of the plant items' tag-list popup for setpoints shown in pressures or in
// temperatures, with an indicator of the units. A change of the setpoint view mode closes it, so that it is
// refilled in the new units; showing it hides the other popup, and the other popup hides it.
#include "display/taglist/ListTegPtCore.h"
#include "display/taglist/TagListWindow.h"

class QFrame;
class QLabel;

namespace scada {

class ShapeOutline;

class TListTeg_PT_Form : public TagListWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 436;
    static constexpr int kListWidth = 428;

    explicit TListTeg_PT_Form(QWidget *parent = nullptr);

    const scada::PtIndicator &indicator() const { return indicator_; }

    QFrame *Panel_P_T;
    scada::ShapeOutline *Shape1;
    QLabel *Label_P_T, *Label_P_T_Hint;

protected:
    void timerBeforeValues() override;

private:
    void showIndicator();
    scada::PtIndicator indicator_;
};

extern TListTeg_PT_Form *ListTeg_PT_Form;

} // namespace scada
