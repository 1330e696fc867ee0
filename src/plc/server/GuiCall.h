#pragma once
// Hands work from a connection thread to the GUI thread. run() waits for the result; close() drops every call
// the GUI thread has not started yet and refuses new ones, so that a GUI thread stopping the server never waits
// for a connection thread that is itself waiting for the GUI thread.
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

class QObject;

namespace scada {

class GuiCall {
public:
    // `context` lives on the GUI thread and outlives every call.
    explicit GuiCall(QObject *context);
    ~GuiCall();
    GuiCall(const GuiCall &) = delete;
    GuiCall &operator=(const GuiCall &) = delete;

    bool onGuiThread() const;

    // Runs `fn` on the GUI thread and waits until it has run; at once when called on the GUI thread. False when
    // the call was dropped or refused by close() (then `fn` never runs). What `fn` throws is rethrown here, on
    // the waiting thread.
    bool run(const std::function<void()> &fn);
    // Runs `fn` on the GUI thread later without waiting (at once on the GUI thread). Dropped after close(). What
    // `fn` throws there goes to the exception line, named after the context's class.
    void post(std::function<void()> fn);

    void close();
    void open();
    bool isClosed() const;
    // Calls waiting for the GUI thread right now (tests).
    int waitingCount() const;

private:
    struct Call;
    struct Core;
    QPointer<QObject> context_;
    QString senderClass_;
    std::shared_ptr<Core> core_;
};

} // namespace scada
