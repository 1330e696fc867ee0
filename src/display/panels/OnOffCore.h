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
    // Key_ON_OKClick, Key_OFF_OKClick: the command goes to the PLC; the window closes.
    MovFlagCore::Outcome Key_ON_OKClick() { return confirm(Panel::On); }
    MovFlagCore::Outcome Key_OFF_OKClick() { return confirm(Panel::Off); }
    // Key_CancelClick: nothing is sent.
    void Key_CancelClick() { shown = Panel::None; }

    Panel shown = Panel::None;

private:
    MovFlagCore::Outcome confirm(Panel asked);
    MovFlagCore flag_;
};

} // namespace scada
