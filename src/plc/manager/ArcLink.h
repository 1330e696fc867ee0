#pragma once
// How the archive viewers of the real-time monitor reach the PLC manager: the command interpreter called in process
// (this workstation's own archive), the engine's queue for a line to another station, and the reply field the
// script leaves that station's answer in.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace scada {

class ArcListing;

// What the archive viewers' routes need of the PLC side: the PLC manager's interpreter and its engine's command
// queue (PlcArcLink), reached through the manager's ExchangeControl.
class ArcLink : public QObject {
    Q_OBJECT
public:
    ~ArcLink() override = default;
    // The interpreter called in process, as the program's own caller; the reply line. `listing`: the archive
    // folders as listed by the earlier requests of a load (none: listed afresh).
    virtual QByteArray translate(const QByteArray &line, ArcListing *listing) = 0;
    // `Add_ComandList`: false when the engine's queue refused the line.
    virtual bool queueLine(const QByteArray &line) = 0;
    // `TPLC_Form.TransReply`, and emptying it.
    virtual QByteArray transReply() const = 0;
    virtual void clearTransReply() = 0;
    // The first entry of the command server's client list `CheckListClients`; empty when the list is empty.
    virtual QString firstClient() const = 0;

signals:
    // An answer was stored in the reply field (on the GUI thread): a viewer that waits for one reads it now rather
    // than at its next tick.
    void replyArrived();
};

} // namespace scada
