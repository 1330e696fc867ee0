/*
 * Constructs a top-level window that hides itself at once, and defines the global pointer that
 * holds it.
 */
#include "monitor/view/TARC_View_Plot_Form.h"

namespace scada {

TARC_View_Plot_Form *ARC_View_Plot_Form = nullptr;

TARC_View_Plot_Form::TARC_View_Plot_Form(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ARC_View_Plot_Form"));
    hide();
}

} // namespace scada
