#pragma once
// The shared tag-list popup of the plant panels: the channels of one plant item with live values, opened next to
// the panel that asked for it; a double click opens the flag or setpoint editor on a copy of the chosen channel.
#include "display/taglist/TagListWindow.h"

class QCheckBox;

namespace scada {

class TListTegForm : public TagListWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 430;

    explicit TListTegForm(QWidget *parent = nullptr);

    QPushButton *Key_NewListEv, *Key_Plot_Crey, *ButExportList;
    QCheckBox *Check;

protected:
    void timerFirstStep() override;
};

extern TListTegForm *ListTegForm;

} // namespace scada
