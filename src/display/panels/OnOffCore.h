#pragma once
// The plant's on/off confirmation without its window: which question the window asks, and the command that the
// confirmation sends (the flag editor's command for the plant's enable channel, with its access check and its
// operator-action entry).
#include "display/editors/MovFlagCore.h"

namespace scada {

class OnOffCore {
public:
    // The window's three panels; at most one is shown.
    enum class Panel { None, On, Off, Pass };

    // The operator pressed the plant's on/off key: the window asks to switch on a plant that is off, to switch
    // off one that is on, or says that the operator may not.
    Panel Ask(const TChenRec &enable);
    // The question answered yes (the window's keys Key_ON_OK, Key_OFF_OK): the command goes to the PLC, when that
    // was the question asked; the window closes.
    MovFlagCore::Outcome confirmOn() { return confirm(Panel::On); }
    MovFlagCore::Outcome confirmOff() { return confirm(Panel::Off); }
    // The question answered no: nothing is sent.
    void cancel() { shown_ = Panel::None; }

    // The panel the window shows.
    Panel shown() const { return shown_; }

private:
    MovFlagCore::Outcome confirm(Panel asked);
    MovFlagCore flag_;
    Panel shown_ = Panel::None;
};

} // namespace scada
