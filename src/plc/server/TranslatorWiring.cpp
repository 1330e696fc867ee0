#include "plc/server/TranslatorWiring.h"

#include "plc/engine/ProtocolEngine.h"
#include "plc/server/Translator.h"

namespace scada {

void WireTranslatorToEngine(Translator &translator, ProtocolEngine &engine)
{
    engine.hooks.interpret = [&translator](const QByteArray &line, RequestOrigin origin) {
        TranslatorCaller caller;
        caller.kind = origin == RequestOrigin::Internal ? TranslatorCaller::Kind::Internal
                                                        : TranslatorCaller::Kind::PlcLink;
        caller.peer = origin == RequestOrigin::Internal ? QString() : QStringLiteral("канал связи");
        translator.translate(line, caller);
    };
    Translator::Hooks hooks = translator.hooks();
    hooks.addComandList = [&engine](const QByteArray &line) { return engine.offerComandLine(line); };
    translator.setHooks(std::move(hooks));
}

} // namespace scada
