#pragma once
// The busy flag of the monitor's timer handlers (the timer's tag): a tick that finds it set returns at once;
// otherwise the flag is set while the handler runs and cleared however it ends, so that a failing tick never
// stops the later ones.
namespace scada {

class TickGuard {
public:
    explicit TickGuard(int &tag) : tag_(tag), entered_(tag == 0)
    {
        if (entered_)
            tag_ = 1;
    }
    ~TickGuard()
    {
        if (entered_)
            tag_ = 0;
    }
    TickGuard(const TickGuard &) = delete;
    TickGuard &operator=(const TickGuard &) = delete;
    // False when a tick was already running: return at once.
    bool entered() const { return entered_; }

private:
    int &tag_;
    bool entered_;
};

} // namespace scada
