#include "display/editors/MovFlagCore.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

namespace scada {

void MovFlagCore::FormCreate()
{
    Chen = NilChen;
    ResultOK = false;
    CmdPrefix.clear();
}

void MovFlagCore::FormShow()
{
    SetCurrent("TMovFlag_Form", "FormShow");
    ResultOK = false;
    CmdWord = 0;
    CmdBit = 0;
    ServiceModeBox = ServiceMode;

    Access = CheckEditorAccess(Chen);
    CanEdit = Access.CanEdit;

    PrevState = FlagEnabled(Chen);
    NewOn = PrevState;
    Modify = false;

    PanelEnabled = Chen.Kind == QStringLiteral("Команда") || ServiceModeBox;
    Caption = PanelEnabled ? OperatorCaption() : kCannotChangeCaption;

    EditHint = Chen.Description + QStringLiteral(" [") + Chen.Kind + QLatin1Char(']');
    Properties = ChannelPropertyRows(Chen, false);

    Adr = ConvertAdrInDev(Chen, false);
    CmdPrefix = Adr.CmdPrefix;
    CmdWord = Adr.CmdWord;
    CmdBit = Adr.CmdBit;
    Edit_F = CmdPrefix + CommandBitEnd(PrevState);
}

void MovFlagCore::choose(bool on)
{
    NewOn = on;
    Modify = NewOn != PrevState;
    Edit_F = CmdPrefix + CommandBitEnd(on);
}

void MovFlagCore::ServiceModeClick(bool checked)
{
    ServiceModeBox = checked;
    ServiceMode = checked;
}

MovFlagCore::Outcome MovFlagCore::BitBtnOKClick()
{
    SetCurrent("TMovFlag_Form", "BitBtnOKClick");
    // The button is disabled without the right to edit, and for a channel whose caption says it cannot be
    // changed; a forced click changes nothing either.
    if (!OperatorAccess || !CanEdit || !PanelEnabled)
        return Outcome::Closed;
    CmdWord = Adr.CmdWord;
    CmdBit = Adr.CmdBit;
    const bool on = NewOn;
    Outcome outcome = Outcome::ServiceWritten;
    if (ServiceMode) {
        if (on)
            SetBitChenPC(Chen);
        else
            ClrBitChenPC(Chen);
    } else if (AppendListComand(toCp1251(Edit_F), kListComandEditorLimit)) {
        AddListAction(on ? 52 : 19, QStringLiteral("Команда"),
                      Chen.Description + (PrevState ? QStringLiteral(" (пред.:ВКЛ.)") : QStringLiteral(" (пред.:Откл.)")),
                      on ? QStringLiteral("ВКЛ.") : QStringLiteral("Откл."));
        outcome = Outcome::Sent;
    } else {
        // Nothing went to the PLC: no action is logged and the caller is not told it was done.
        ResultOK = false;
        return Outcome::QueueFull;
    }
    NewStateText = on ? QStringLiteral("1") : QStringLiteral("0");
    NewState = on ? 1 : 0;
    ResultOK = true;
    return outcome;
}

} // namespace scada
