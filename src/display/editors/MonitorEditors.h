#pragma once
// The flag and setpoint editors (their global window instances) as the real-time monitor opens them.
#include "monitor/lists/ChannelEditors.h"

namespace scada {

class MonitorEditors final : public ChannelEditors {
public:
    void editFlag(const TChenRec &chen) override;
    void editSetpoint(const TChenRec &chen, const TChenRec *preset) override;
};

} // namespace scada
