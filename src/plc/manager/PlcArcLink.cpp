#include "plc/manager/PlcArcLink.h"

#include "plc/server/TranslatorWiring.h"

namespace scada {

PlcArcLink::PlcArcLink(EngineInterpreter &interpreter) : interpreter_(interpreter)
{
    // The script's RXTOBUFFER stores the answer while the engine steps; the viewers take it once the step is over.
    interpreter_.onTransReply([this] { QMetaObject::invokeMethod(this, &ArcLink::replyArrived, Qt::QueuedConnection); });
}

PlcArcLink::~PlcArcLink() { interpreter_.onTransReply(nullptr); }

QByteArray PlcArcLink::translate(const QByteArray &line, ArcListing *listing)
{
    return interpreter_.translate(line, listing);
}

bool PlcArcLink::queueLine(const QByteArray &line) { return interpreter_.queueLine(line); }

QByteArray PlcArcLink::transReply() const { return interpreter_.transReply(); }

void PlcArcLink::clearTransReply() { interpreter_.clearTransReply(); }

QString PlcArcLink::firstClient() const { return interpreter_.firstClient(); }

} // namespace scada
