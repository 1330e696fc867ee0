#pragma once
// The flag editor without its window: switches one discrete channel on or off, by a set-bit or clear-bit command
// line for the PLC, or, in service mode, in the local image only.
#include "display/editors/EditorCommon.h"
#include "tags/ChenRec.h"

#include <QList>
#include <QPair>
#include <QString>

namespace scada {

class MovFlagCore {
public:
    // The outcome of OK, for the window (a refused command is said so to the operator).
    enum class Outcome { Closed, Sent, ServiceWritten, QueueFull };

    MovFlagCore() { FormCreate(); }

    void FormCreate();
    void FormShow();
    void SpBut_ONClick() { choose(true); }
    void SpBut_OffClick() { choose(false); }
    void Led_NewOnDblClick() { choose(!NewOn); }
    void Led_NewOffDblClick() { choose(!NewOn); }
    Outcome BitBtnOKClick();
    void Cancel() { ResultOK = false; }
    void ServiceModeClick(bool checked);

    // Fields callers and handlers use.
    TChenRec Chen;
    bool ResultOK = false;
    int CmdWord = 0;
    int CmdBit = 0;
    QString CmdPrefix;
    QString NewStateText;
    uint8_t NewState = 0;
    bool PrevState = false;
    bool CanEdit = false;

    // What the window shows.
    QString Caption;
    bool PanelEnabled = false;
    bool NewOn = false;          // Led_NewOn shown (Led_NewOff otherwise)
    bool Modify = false;         // Led_Modify
    QString Edit_F;
    bool ServiceModeBox = false;
    EditorAccess Access;
    QString EditHint;
    DeviceAddress Adr;
    QList<QPair<QString, QString>> Properties;

private:
    void choose(bool on);
};

} // namespace scada
