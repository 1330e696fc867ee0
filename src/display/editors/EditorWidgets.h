#pragma once
// The properties part both editors share: names, kind, station, address fields and the channel's property grid.
#include "display/editors/EditorCommon.h"

#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace scada {

class IntegerOutput;

struct EditorPropertyWidgets {
    QLineEdit *CBoxNode, *CBoxChen, *Edit_Type, *Edit_PLCName, *Edit_Node, *Edit_Reg, *EditHint;
    IntegerOutput *IntOut_DumpN, *Addr_W, *Addr_B, *Addr_Node;
    QLabel *Lab_AdrInDev;
    QCheckBox *CheckBoxDriver;
    QTableWidget *ValueListChenal;
};

// Builds the part inside `parent` from the vertical position `top` down to `bottom`, the property grid taking the
// rest. `top` is the dialog's collapsed height: collapsed, nothing of the part shows.
EditorPropertyWidgets BuildEditorProperties(QWidget *parent, int top, int bottom);
void FillEditorProperties(const EditorPropertyWidgets &w, const TChenRec &c, const DeviceAddress &adr,
                          const QString &hint, const QList<QPair<QString, QString>> &rows, bool withBit);

// A read-only line with a name.
QLineEdit *ReadOnlyLine(QWidget *parent, const char *name, const QRect &geometry);

} // namespace scada
