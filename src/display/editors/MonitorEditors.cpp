#include "display/editors/MonitorEditors.h"

#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"

namespace scada {

void MonitorEditors::editFlag(const TChenRec &chen)
{
    if (!MovFlag_Form)
        return;
    MovFlag_Form->setChannel(chen);
    MovFlag_Form->ShowModal();
}

void MonitorEditors::editSetpoint(const TChenRec &chen, const TChenRec *preset)
{
    if (!MovPar_Form)
        return;
    MovPar_Form->setChannel(chen);
    if (preset)
        MovPar_Form->presetFrom(*preset);
    MovPar_Form->ShowModal();
}

} // namespace scada
