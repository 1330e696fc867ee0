#pragma once
// A window that reacts to events of a control it does not own (another window's tree or picture) takes them through
// filters of its own, never through itself as the control's event filter. Each filter is a child of the control it
// watches, so it goes with the control; the window holds the filters in a member, so they are removed when the window
// begins to go, before any part of it. A handler is handed only events of the type it asked for, which a control
// being destroyed does not receive (it still sends hide and focus events through its filters then), and it reaches
// the control through the pointer taken at install, never through the other window, whose own parts may already be
// gone while the control is being destroyed.
#include <QEvent>
#include <QPointer>
#include <functional>
#include <vector>

namespace scada {

class EventFilters {
public:
    EventFilters() = default;
    ~EventFilters();
    EventFilters(const EventFilters &) = delete;
    EventFilters &operator=(const EventFilters &) = delete;

    // Hands each event of `type` sent to `watched` to `handler`; true from the handler stops the event. The handler
    // runs guarded, with `watched` as the sender that the exception line names.
    void watch(QObject *watched, QEvent::Type type, std::function<bool(QEvent *)> handler);
    // Removes every filter (the window's destructor, when it must go before the window's own parts).
    void clear();

private:
    std::vector<QPointer<QObject>> filters_;
};

} // namespace scada
