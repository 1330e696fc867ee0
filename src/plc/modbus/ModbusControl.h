#pragma once
// The Modbus TCP server as the main window's shutdown drives it: its window (TMdbForm) implements it, and the
// program entry hands it over.

namespace scada {

class ModbusControl {
public:
    virtual ~ModbusControl() = default;
    // The server takes no more requests; every write it acknowledged is in the operator-action list when this
    // returns. Nothing when it does not run.
    virtual void stopServer() = 0;
};

} // namespace scada
