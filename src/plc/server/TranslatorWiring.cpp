/*
 * Connects Translator and ProtocolEngine. Each object's current hooks are copied, one entry is
 * replaced and the set is stored back, so the other hooks survive. EngineInterpreter then forwards
 * in-process requests and reply-field access straight to the two objects.
 */
#include "plc/server/TranslatorWiring.h"

#include "plc/engine/ProtocolEngine.h"
#include "plc/server/Translator.h"

namespace scada {

void WireTranslatorToEngine(Translator &translator, ProtocolEngine &engine)
{
    ProtocolEngineHooks engineHooks = engine.hooks();
    // Text from the engine is interpreted as Internal or PlcLink according to its origin, and the
    // reply is discarded.
    engineHooks.interpret = [&translator](const QByteArray &line, RequestOrigin origin) {
        TranslatorCaller caller;
        caller.kind = origin == RequestOrigin::Internal ? TranslatorCaller::Kind::Internal
                                                        : TranslatorCaller::Kind::PlcLink;
        caller.peer = origin == RequestOrigin::Internal ? QString() : QStringLiteral("канал связи");
        translator.translate(line, caller);
    };
    engine.setHooks(std::move(engineHooks));
    Translator::Hooks hooks = translator.hooks();
    hooks.addComandList = [&engine](const QByteArray &line) { return engine.offerComandLine(line); };
    translator.setHooks(std::move(hooks));
}

QByteArray EngineInterpreter::translate(const QByteArray &line, ArcListing *listing)
{
    TranslatorCaller caller;
    caller.arcListing = listing;
    return translator_.translate(line, caller);
}

bool EngineInterpreter::queueLine(const QByteArray &line) { return engine_.Add_ComandList(line); }

QByteArray EngineInterpreter::transReply() const { return engine_.view().TransReply; }

void EngineInterpreter::clearTransReply() { engine_.ClearTransReply(); }

QString EngineInterpreter::firstClient() const { return translator_.firstClient(); }

void EngineInterpreter::onTransReply(std::function<void()> stored)
{
    ProtocolEngineHooks hooks = engine_.hooks();
    // The hook ignores the stored bytes; the callback reads them through transReply(). An empty
    // function clears the hook instead of installing one that does nothing.
    if (stored)
        hooks.transReply = [stored = std::move(stored)](const QByteArray &) { stored(); };
    else
        hooks.transReply = nullptr;
    engine_.setHooks(std::move(hooks));
}

} // namespace scada
