#pragma once
// The flag and setpoint editors as the real-time monitor and the tag-list popups open them.
#include "monitor/lists/ChannelEditors.h"

namespace scada {

class TMovFlag_Form;
class TMovPar_Form;

class MonitorEditors final : public ChannelEditors {
public:
    MonitorEditors(TMovFlag_Form &flag, TMovPar_Form &setpoint) : flag_(flag), setpoint_(setpoint) {}

    void editFlag(const TChenRec &chen) override;
    void editSetpoint(const TChenRec &chen, const TChenRec *preset) override;

private:
    TMovFlag_Form &flag_;
    TMovPar_Form &setpoint_;
};

} // namespace scada
