#include "display/editors/MonitorEditors.h"

#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"

namespace scada {

void MonitorEditors::editFlag(const TChenRec &chen)
{
    if (!MovFlag_Form)
        return;
    MovFlag_Form->Chen() = chen;
    MovFlag_Form->ShowModal();
}

void MonitorEditors::editSetpoint(const TChenRec &chen, const TChenRec *preset)
{
    if (!MovPar_Form)
        return;
    MovPar_Form->Chen() = chen;
    if (preset) {
        MovPar_Form->ChenSrc() = *preset;
        MovPar_Form->PresetFromSrc() = true;
    }
    MovPar_Form->ShowModal();
}

} // namespace scada
