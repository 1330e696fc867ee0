/*
 * Builds the plant items' tag-list popup on the shared TagListWindow. It adds an "Обновить" button
 * at x 114, plus a chart button and an export button that are created at the same x and start
 * hidden. A hidden "Down" check box is set at the start of every Timer1 tick.
 */
#include "display/taglist/ListTegForm.h"

#include <QCheckBox>
#include <QPushButton>

namespace scada {

// Global pointer to the popup; it stays null until the program stores one here.
TListTegForm *ListTegForm = nullptr;

TListTegForm::TListTegForm(QWidget *parent) : TagListWindow("TListTegForm", "ListTegForm", kClientWidth, 0, parent)
{
    Key_NewListEv = addButton("Key_NewListEv", QStringLiteral("Обновить "), 114);
    Key_Plot_Crey = addButton("Key_Plot_Crey", QStringLiteral("График"), 114);
    Key_Plot_Crey->hide();
    ButExportList = addButton("ButExportList", QStringLiteral("Экспорт"), 114);
    ButExportList->hide();
    Check = new QCheckBox(QStringLiteral("Down"), this);
    Check->setObjectName(QStringLiteral("Check"));
    Check->hide();
}

// The hidden check box mirrors the drag state.
void TListTegForm::timerFirstStep() { Check->setChecked(core().view().Drag != ListDrag::None); }

} // namespace scada
