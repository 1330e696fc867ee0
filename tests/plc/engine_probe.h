#pragma once
// Tests only: reaches the engine's state where a test seeds what only a long run would otherwise produce (counters,
// a parse position, the queue), and reads what its reply matching holds of each station. Production code goes
// through the engine's named operations.
#include "plc/engine/ProtocolEngine.h"

namespace scada {

class ProtocolEngineProbe {
public:
    static ProtocolView &controls(ProtocolEngine &e) { return e.c_; }
    static ProtocolState &state(ProtocolEngine &e) { return e.s_; }
    static QList<QByteArray> &queue(ProtocolEngine &e) { return e.queue_; }
    static const ReplyMatcher &replies(const ProtocolEngine &e) { return e.matcher_; }
};

} // namespace scada
