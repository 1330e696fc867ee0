#pragma once
// The plant on/off confirmation window "Управление установкой": asks to confirm switching the plant on or off, or
// says that the operator has no access for it.
#include "display/panels/OnOffCore.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace scada {

class TForm_On_Off : public QWidget {
    Q_OBJECT
public:
    explicit TForm_On_Off(QWidget *parent = nullptr);

    // Shows the window with the panel the core chose for the plant's enable channel.
    void Ask(const TChenRec &enable);

    void Key_ON_OKClick();
    void Key_OFF_OKClick();
    void Key_CancelClick();

    scada::OnOffCore &core() { return core_; }

    QWidget *Panel_ON, *Panel_OFF, *Panel_Pass;
    QPushButton *Key_ON_OK, *Key_OFF_OK;

private:
    void showPanel(OnOffCore::Panel p);
    void sent(MovFlagCore::Outcome outcome);
    scada::OnOffCore core_;
};

extern TForm_On_Off *Form_On_Off;

} // namespace scada
