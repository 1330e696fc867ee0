#pragma once
// The archive routes of the monitor's viewers over the PLC manager's interpreter and command queue: the manager
// owns one and hands it out as its ExchangeControl's archive link; the monitor sees only ArcLink.
#include "plc/manager/ArcLink.h"

namespace scada {

class EngineInterpreter;

class PlcArcLink final : public ArcLink {
public:
    explicit PlcArcLink(EngineInterpreter &interpreter);
    ~PlcArcLink() override;
    QByteArray translate(const QByteArray &line, ArcListing *listing) override;
    bool queueLine(const QByteArray &line) override;
    QByteArray transReply() const override;
    void clearTransReply() override;
    QString firstClient() const override;

private:
    EngineInterpreter &interpreter_;
};

} // namespace scada
