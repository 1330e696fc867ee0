#pragma once
// A window that a page shows but does not make: the program makes every window once, in its fixed order, and hands
// it to the page that shows it. A page built alone (a test, a tool) makes its own at first need.
#include <QPointer>
#include <memory>

namespace scada {

template <class W>
class HandedWindow {
public:
    void hand(W *window)
    {
        handed_ = window;
        own_.reset();
    }
    template <class Make>
    W &get(Make make)
    {
        if (handed_)
            return *handed_;
        if (!own_)
            own_ = make();
        return *own_;
    }
    W *peek() const { return handed_ ? handed_.data() : own_.get(); }

private:
    QPointer<W> handed_; // the program's instance; it may go first at exit
    std::unique_ptr<W> own_;
};

} // namespace scada
