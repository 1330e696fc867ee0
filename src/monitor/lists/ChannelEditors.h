#pragma once
// The flag and setpoint editors as the real-time monitor opens them. The editors live in the display part; the
// program hands the monitor this interface once (AppWindows). Both calls show the editor modally; the editor
// itself queues the command and logs the operator action.
#include "tags/ChenRec.h"

namespace scada {

class ChannelEditors {
public:
    virtual ~ChannelEditors() = default;
    // TMovFlag_Form with a copy of the channel.
    virtual void editFlag(const TChenRec &chen) = 0;
    // TMovPar_Form with a copy of the channel; with `preset`, the editor's value starts from that channel's
    // current value (ChenSrc, PresetFromSrc).
    virtual void editSetpoint(const TChenRec &chen, const TChenRec *preset = nullptr) = 0;
};

// The channel as an editor receives it: a setpoint without any limits (Min and Max both 0) is edited up to 1000.
TChenRec EditorLimits(TChenRec c);

} // namespace scada
