#include "display/editors/MovFlagCore.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "tags/ChenKinds.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

namespace scada {

void MovFlagCore::open()
{
    SetCurrent("TMovFlag_Form", "FormShow");
    resultOk_ = false;
    MovFlagView &v = view_;
    const TChenRec &c = v.Chen;
    v.ServiceModeBox = ServiceMode;

    v.Access = CheckEditorAccess(c);
    v.CanEdit = v.Access.CanEdit;

    v.PrevOn = FlagEnabled(c);
    v.NewOn = v.PrevOn;
    v.Modify = false;

    v.PanelEnabled = WritableCommandKind(c.Kind) || v.ServiceModeBox;
    v.Caption = v.PanelEnabled ? OperatorCaption() : kCannotChangeCaption;

    v.EditHint = c.Description + QStringLiteral(" [") + c.Kind + QLatin1Char(']');
    v.Properties = ChannelPropertyRows(c, false);

    v.Adr = ConvertAdrInDev(c, false);
    v.Edit_F = v.Adr.CmdPrefix + CommandBitEnd(v.PrevOn);
}

void MovFlagCore::choose(bool on)
{
    view_.NewOn = on;
    view_.Modify = on != view_.PrevOn;
    view_.Edit_F = view_.Adr.CmdPrefix + CommandBitEnd(on);
}

void MovFlagCore::setServiceMode(bool on)
{
    view_.ServiceModeBox = on;
    ServiceMode = on;
}

MovFlagCore::Outcome MovFlagCore::confirm()
{
    SetCurrent("TMovFlag_Form", "BitBtnOKClick");
    const MovFlagView &v = view_;
    // The button is disabled without the right to edit, and for a channel whose caption says it cannot be
    // changed; a forced click changes nothing either.
    if (!OperatorAccess || !v.CanEdit || !v.PanelEnabled)
        return Outcome::Closed;
    const bool on = v.NewOn;
    Outcome outcome = Outcome::ServiceWritten;
    if (ServiceMode) {
        if (on)
            SetBitChenPC(v.Chen);
        else
            ClrBitChenPC(v.Chen);
    } else if (AppendListComand(toCp1251(v.Edit_F), kListComandEditorLimit)) {
        AddListAction(on ? 52 : 19, QStringLiteral("Команда"),
                      v.Chen.Description
                          + (v.PrevOn ? QStringLiteral(" (пред.:ВКЛ.)") : QStringLiteral(" (пред.:Откл.)")),
                      on ? QStringLiteral("ВКЛ.") : QStringLiteral("Откл."));
        outcome = Outcome::Sent;
    } else {
        // Nothing went to the PLC: no action is logged and the caller is not told it was done.
        resultOk_ = false;
        return Outcome::QueueFull;
    }
    newStateText_ = on ? QStringLiteral("1") : QStringLiteral("0");
    resultOk_ = true;
    return outcome;
}

} // namespace scada
