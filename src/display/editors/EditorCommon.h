#pragma once
// What the flag and setpoint editors share: the operator's right to change a channel, the window caption, the
// channel's property rows, and the address of the device behind the channel (its extra address).
#include "tags/ChenRec.h"
#include "tags/TextTools.h"

#include <QList>
#include <QPair>
#include <QString>

namespace scada {

// The access checks made each time an editor is shown.
struct EditorAccess {
    bool CanEdit = false;           // the operator may change this channel
    bool LevelTooLow = false;       // cLabel_EditEnabled: the operator's level is below the channel's
    bool NoOperator = false;        // cLabel_ParolEnabled: nobody is logged in
    bool OkVisible = false;         // BitBtnOK is shown only under manual control

    bool operator==(const EditorAccess &) const = default;
};
EditorAccess CheckEditorAccess(const TChenRec &c);

// The window caption when the channel may be changed: the operator and his level.
QString OperatorCaption();
inline const QString kCannotChangeCaption = QStringLiteral(" Канал этого типа не может быть изменен.");

// The rows of ValueListChenal (caption, value). `wordOnly` shows the dump address as the word alone.
QList<QPair<QString, QString>> ChannelPropertyRows(const TChenRec &c, bool wordOnly);

// How the command line reaches the device: the script procedure, and the node, word and bit it is given.
struct DeviceAddress {
    QString Shown;                  // Lab_AdrInDev: the extra address as used ("" when none)
    QString Procedure;
    int NetAddr = 0;
    int Node = 0;
    int CmdWord = 0;
    int CmdBit = 0;
    bool Driver = false;            // CheckBoxDriver: a driver procedure named in the extra address
    bool Literal = false;           // the parameters are taken literally after "@"
    QString LiteralText;
    int AddrNode = -1;              // Addr_Node: the node read from the extra address, -1 when none
    QString NodeText;               // Edit_Node
    bool NodeInvalid = false;       // Edit_Node shown light red: the node text is not a number
    bool NodeFieldsEnabled = true;  // Edit_Node, Edit_Reg greyed for literal parameters
    QString CmdPrefix;              // the command line without its value field(s)

    bool operator==(const DeviceAddress &) const = default;
};

// Builds the command prefix of a channel. `wordCommand` is the setpoint form (SetWordDump, no bit field).
DeviceAddress ConvertAdrInDev(const TChenRec &c, bool wordCommand);

// The message shown when the command list refused an editor's line.
inline const QString kQueueFullText =
    QStringLiteral("Очередь команд заполнена: команда не передана в контроллер. Повторите позже.");

} // namespace scada
