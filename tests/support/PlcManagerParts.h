/*
 * Collects the cores that PlcManager hands its pages into plain pointers, so that a test reaches
 * each one through an accessor.
 */
#pragma once
// The PLC manager's cores as its window's pages are handed them: a test that drives a core binds to it the same way.
#include "plc/manager/PlcManager.h"

namespace scada::test {

class PlcManagerParts final : public PlcManagerPages {
public:
    // bindPages runs in the constructor, so the pointers are set before any accessor can be
    // called.
    explicit PlcManagerParts(PlcManager &manager) { manager.bindPages(*this); }

    ProtocolEngine &engine() const { return *engine_; }
    CommandServer &server() const { return *server_; }
    DataArchive &datArchive() const { return *datArchive_; }
    EventArchive &evArchive() const { return *evArchive_; }
    AccessSession &access() const { return *access_; }
    MessagePane &messages() const { return *messages_; }

private:
    void bindEngine(ProtocolEngine &engine) override { engine_ = &engine; }
    // The client list and the server log are not kept; only the command server is.
    void bindServer(CommandServer &server, ClientList &, ServerLog &) override { server_ = &server; }
    void bindArchives(DataArchive &data, EventArchive &events) override
    {
        datArchive_ = &data;
        evArchive_ = &events;
    }
    void bindAccess(AccessSession &access) override { access_ = &access; }
    void bindMessages(MessagePane &pane) override { messages_ = &pane; }

    ProtocolEngine *engine_ = nullptr;
    CommandServer *server_ = nullptr;
    DataArchive *datArchive_ = nullptr;
    EventArchive *evArchive_ = nullptr;
    AccessSession *access_ = nullptr;
    MessagePane *messages_ = nullptr;
};

} // namespace scada::test
