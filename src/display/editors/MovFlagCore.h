#pragma once
// The flag editor without its window: switches one discrete channel on or off, by a set-bit or clear-bit command
// line for the PLC, or, in service mode, in the local image only.
#include "display/editors/EditorCommon.h"
#include "tags/ChenRec.h"

#include <QList>
#include <QPair>
#include <QString>

namespace scada {

// What the flag editor's window shows, named after its controls.
struct MovFlagView {
    TChenRec Chen;               // the channel being changed (its property part)
    QString Caption;             // the window title and LabCaption
    bool PanelEnabled = false;   // PanelEdit: the channel's kind may be changed (or service mode is on)
    EditorAccess Access;
    bool CanEdit = false;        // BitBtnOK enabled with PanelEnabled
    bool PrevOn = false;         // Led_On shown (Led_Off otherwise): the state the PLC holds
    bool NewOn = false;          // Led_NewOn shown (Led_NewOff otherwise)
    bool Modify = false;         // Led_Modify
    QString Edit_F;              // the command line OK sends
    bool ServiceModeBox = false;
    QString EditHint;            // LabHint
    DeviceAddress Adr;
    QList<QPair<QString, QString>> Properties;

    bool operator==(const MovFlagView &) const = default;
};

class MovFlagCore {
public:
    // The outcome of OK, for the window (a refused command is said so to the operator).
    enum class Outcome { Closed, Sent, ServiceWritten, QueueFull };

    MovFlagCore() { view_.Chen = NilChen; }

    // The channel the next showing changes (a copy: the caller's record is never written).
    void setChannel(const TChenRec &chen) { view_.Chen = chen; }
    // A new showing: the access checks, the state the PLC holds, the command line for leaving it as it is.
    void open();
    // The operator's choice of the new state (the ON and Off keys; a double click on the new-state lamp turns it).
    void chooseOn() { choose(true); }
    void chooseOff() { choose(false); }
    void toggleChoice() { choose(!view_.NewOn); }
    // OK: the command goes to the PLC (or, in service mode, into the local image).
    Outcome confirm();
    void cancel() { resultOk_ = false; }
    // The service-mode box: it switches the program's service mode, not only this editor's.
    void setServiceMode(bool on);

    const MovFlagView &view() const { return view_; }
    // The last OK changed the channel.
    bool resultOk() const { return resultOk_; }
    // The state the last OK sent: "1" or "0".
    const QString &newStateText() const { return newStateText_; }

private:
    void choose(bool on);

    MovFlagView view_;
    bool resultOk_ = false;
    QString newStateText_;
};

} // namespace scada
