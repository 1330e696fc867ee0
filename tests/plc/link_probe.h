#pragma once
// Tests only: reaches the modem machines of a channel, so that a test runs them tick by tick and reads where each
// stands. Production code goes through the channel's commands and its view.
#include "plc/link/ConnectCore.h"
#include "plc/link/ModemCore.h"

namespace scada {

class ConnectCoreProbe {
public:
    static ModemCore &modem(ConnectCore &c) { return *c.modem_; }
};

} // namespace scada
