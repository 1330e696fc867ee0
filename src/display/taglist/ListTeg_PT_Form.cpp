/*
 * Builds the setpoint tag list on TagListWindow with a units panel under the list: a rounded
 * outline holding a large bold letter, with a wrapped hint beside it. The panel's texts and
 * visibility come only from indicator_. ViewModeStep updates indicator_ on each timer tick before
 * the live values, and the window closes itself when the mode has changed.
 */
#include "display/taglist/ListTeg_PT_Form.h"

#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/StationTable.h"

#include <QFrame>
#include <QLabel>

namespace scada {

TListTeg_PT_Form *ListTeg_PT_Form = nullptr;

TListTeg_PT_Form::TListTeg_PT_Form(QWidget *parent)
    : TagListWindow("TListTeg_PT_Form", "ListTeg_PT_Form", kClientWidth, kClientWidth - kListWidth, parent)
{
    Panel_P_T = new QFrame(this);
    Panel_P_T->setObjectName(QStringLiteral("Panel_P_T"));
    // The panel's top is at kClientHeight - 74 = 582, in the button row; resizeEvent later moves
    // it under the list.
    Panel_P_T->setGeometry(114, kClientHeight - 74, 210, 48);
    Shape1 = new ShapeOutline(Panel_P_T);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setKind(ShapeOutline::Kind::RoundRect);
    Shape1->setGeometry(0, 0, 48, 48);
    Label_P_T = new QLabel(Panel_P_T);
    Label_P_T->setObjectName(QStringLiteral("Label_P_T"));
    Label_P_T->setGeometry(0, 0, 48, 48);
    Label_P_T->setAlignment(Qt::AlignCenter);
    QFont big = Label_P_T->font();
    big.setPointSize(22);
    big.setBold(true);
    Label_P_T->setFont(big);
    Label_P_T_Hint = new QLabel(Panel_P_T);
    Label_P_T_Hint->setObjectName(QStringLiteral("Label_P_T_Hint"));
    Label_P_T_Hint->setGeometry(54, 0, 156, 48);
    Label_P_T_Hint->setWordWrap(true);
    // Registering the panel as a bottom control makes resizeEvent keep it below the list as the
    // window's height changes.
    addBottomControl(Panel_P_T);
    // Shows the default indicator at once: "*" with the pressure hint, visible.
    showIndicator();
}

void TListTeg_PT_Form::showIndicator()
{
    setChangedText(Label_P_T, indicator_.Label);
    setChangedText(Label_P_T_Hint, indicator_.Hint);
    setChangedShown(Panel_P_T, indicator_.Visible);
}

void TListTeg_PT_Form::timerBeforeValues()
{
    const bool close = ViewModeStep(SetpointViewMode, indicator_);
    // The panel is refreshed before closing, so a reopened list already shows the new units.
    showIndicator();
    if (close)
        this->close();
}

} // namespace scada
