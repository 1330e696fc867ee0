/*
 * Opens the flag or setpoint editor window for a channel. When no window was attached, the call
 * does nothing.
 */
#include "display/editors/MonitorEditors.h"

#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"

namespace scada {

void MonitorEditors::editFlag(const TChenRec &chen)
{
    if (!flag_)
        return;
    flag_->setChannel(chen);
    flag_->ShowModal();
}

void MonitorEditors::editSetpoint(const TChenRec &chen, const TChenRec *preset)
{
    if (!setpoint_)
        return;
    setpoint_->setChannel(chen);
    // The preset is applied after setChannel, so it adds to the new channel's record rather than
    // being overwritten by it.
    if (preset)
        setpoint_->presetFrom(*preset);
    setpoint_->ShowModal();
}

} // namespace scada
