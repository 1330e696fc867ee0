#pragma once
// The flag and setpoint editors as the real-time monitor and the tag-list popups open them.
#include "monitor/lists/ChannelEditors.h"

namespace scada {

class TMovFlag_Form;
class TMovPar_Form;

class MonitorEditors final : public ChannelEditors {
public:
    // The two editor windows, handed over once by the program; an editor not there opens nothing.
    void attachFlagEditor(TMovFlag_Form *flag) { flag_ = flag; }
    void attachSetpointEditor(TMovPar_Form *setpoint) { setpoint_ = setpoint; }

    void editFlag(const TChenRec &chen) override;
    void editSetpoint(const TChenRec &chen, const TChenRec *preset) override;

private:
    TMovFlag_Form *flag_ = nullptr;
    TMovPar_Form *setpoint_ = nullptr;
};

} // namespace scada
