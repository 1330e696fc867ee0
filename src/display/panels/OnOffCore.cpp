/*
 * Asks the plant's on/off question from the enable flag's editor and, on a matching yes, sends
 * that editor's command; Ask must run before confirmOn or confirmOff.
 */
#include "display/panels/OnOffCore.h"

#include "platform/Diagnostics.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

namespace scada {

OnOffCore::Panel OnOffCore::Ask(const TChenRec &enable)
{
    SetCurrent("TForm_On_Off", "Ask");
    flag_.setChannel(enable);
    flag_.open();
    if (!OperatorAccess || !flag_.view().CanEdit)
        return shown_ = Panel::Pass;
    return shown_ = flag_.view().PrevOn ? Panel::Off : Panel::On;
}

MovFlagCore::Outcome OnOffCore::confirm(Panel asked)
{
    SetCurrent("TForm_On_Off", asked == Panel::On ? "Key_ON_OKClick" : "Key_OFF_OKClick");
    // A yes to a question that is not shown, or one repeated after the reset below, sends nothing.
    if (shown_ != asked)
        return MovFlagCore::Outcome::Closed;
    shown_ = Panel::None;
    if (asked == Panel::On)
        flag_.chooseOn();
    else
        flag_.chooseOff();
    return flag_.confirm();
}

} // namespace scada
