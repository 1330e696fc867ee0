#pragma once

namespace scada {

// Joins the interpreter and the protocol engine: the engine hands received text (RXTOTRANS) and driver calls
// (CALLDRIVER) to the interpreter, and LISTCOM queues its lines into the engine's queue. Both live on the GUI
// thread; the server's connection threads reach the queue through their GuiCall.
class ProtocolEngine;


class Translator;

// Keeps the translator's message hook; both objects must outlive the wiring.
void WireTranslatorToEngine(Translator &translator, ProtocolEngine &engine);

} // namespace scada
