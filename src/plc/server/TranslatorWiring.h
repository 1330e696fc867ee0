#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

namespace scada {

// Joins the interpreter and the protocol engine: the engine hands received text (RXTOTRANS) and driver calls
// (CALLDRIVER) to the interpreter, and LISTCOM queues its lines into the engine's queue. Both live on the GUI
// thread; the server's connection threads reach the queue through their GuiCall.
class ArcListing;
class ProtocolEngine;
class Translator;

// Keeps the translator's message hook; both objects must outlive the wiring.
void WireTranslatorToEngine(Translator &translator, ProtocolEngine &engine);

// The interpreter and the engine's command queue as a caller inside the program reaches them (the monitor's archive
// viewers): a request interpreted in process as the program's own caller, or a line queued for the protocol script,
// which carries it to another station and leaves the answer in its reply field. GUI thread only; the interpreter
// and the engine outlive it.
class EngineInterpreter {
public:
    EngineInterpreter(Translator &translator, ProtocolEngine &engine) : translator_(translator), engine_(engine) {}
    EngineInterpreter(const EngineInterpreter &) = delete;
    EngineInterpreter &operator=(const EngineInterpreter &) = delete;

    // The reply line. `listing`: the archive folders as listed by the earlier requests of a load (none: listed
    // afresh).
    QByteArray translate(const QByteArray &line, ArcListing *listing);
    // `Add_ComandList`: false when the engine's queue refused the line.
    bool queueLine(const QByteArray &line);
    // The script's reply field (`TPLC_Form.TransReply`), and emptying it.
    QByteArray transReply() const;
    void clearTransReply();
    // The first entry of the command server's client list `CheckListClients`; empty when the list is empty.
    QString firstClient() const;
    // `stored` runs each time the script stores an answer in the reply field, while the engine steps; an empty
    // function: nothing runs.
    void onTransReply(std::function<void()> stored);

private:
    Translator &translator_;
    ProtocolEngine &engine_;
};

} // namespace scada
