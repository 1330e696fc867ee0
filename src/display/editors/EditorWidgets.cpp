/*
 * Builds and fills the read-only properties part shared by the flag and setpoint editors.
 * BuildEditorProperties creates every control as a child of the dialog, laid out in fixed rows
 * below a given top, and returns the pointers the dialog keeps. FillEditorProperties later writes
 * one channel, its device address, the hint and the property rows into those same controls, each
 * time the editor's view changes.
 */
#include "display/editors/EditorWidgets.h"

#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/NumberDisplays.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace scada {

// The object name is read as Latin-1, so names passed here are plain ASCII.
QLineEdit *ReadOnlyLine(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setGeometry(geometry);
    return e;
}

namespace {
IntegerOutput *number(QWidget *parent, const char *name, const QRect &g)
{
    auto *n = new IntegerOutput(parent);
    n->setObjectName(QString::fromLatin1(name));
    n->setGeometry(g);
    return n;
}
QLabel *caption(QWidget *parent, const QString &text, const QRect &g)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(g);
    return l;
}
} // namespace

EditorPropertyWidgets BuildEditorProperties(QWidget *parent, int top, int bottom)
{
    EditorPropertyWidgets w{};
    // Rows are placed 26 pixels apart from `top`: description, name and kind, station, word/bit
    // with node/register, device address with the driver box, then the hint. The grid starts 156
    // pixels below `top`.
    caption(parent, QStringLiteral("Описание"), QRect(8, top, 90, 22));
    w.CBoxNode = ReadOnlyLine(parent, "CBoxNode", QRect(100, top, 330, 22));
    caption(parent, QStringLiteral("Имя"), QRect(8, top + 26, 90, 22));
    w.CBoxChen = ReadOnlyLine(parent, "CBoxChen", QRect(100, top + 26, 200, 22));
    w.Edit_Type = ReadOnlyLine(parent, "Edit_Type", QRect(305, top + 26, 125, 22));
    caption(parent, QStringLiteral("Станция"), QRect(8, top + 52, 90, 22));
    w.Edit_PLCName = ReadOnlyLine(parent, "Edit_PLCName", QRect(100, top + 52, 150, 22));
    w.IntOut_DumpN = number(parent, "IntOut_DumpN", QRect(255, top + 52, 40, 22));
    caption(parent, QStringLiteral("Слово/бит"), QRect(8, top + 78, 90, 22));
    w.Addr_W = number(parent, "Addr_W", QRect(100, top + 78, 60, 22));
    w.Addr_B = number(parent, "Addr_B", QRect(165, top + 78, 40, 22));
    caption(parent, QStringLiteral("Узел/рег."), QRect(215, top + 78, 70, 22));
    w.Edit_Node = ReadOnlyLine(parent, "Edit_Node", QRect(285, top + 78, 50, 22));
    w.Edit_Reg = ReadOnlyLine(parent, "Edit_Reg", QRect(340, top + 78, 50, 22));
    w.Addr_Node = number(parent, "Addr_Node", QRect(395, top + 78, 35, 22));
    // The device address label has no text until FillEditorProperties sets it.
    w.Lab_AdrInDev = caption(parent, QString(), QRect(8, top + 104, 280, 22));
    w.Lab_AdrInDev->setObjectName(QStringLiteral("Lab_AdrInDev"));
    w.CheckBoxDriver = new QCheckBox(QStringLiteral("драйвер"), parent);
    w.CheckBoxDriver->setObjectName(QStringLiteral("CheckBoxDriver"));
    // The driver box only reports what ConvertAdrInDev found and cannot be clicked.
    w.CheckBoxDriver->setEnabled(false);
    w.CheckBoxDriver->setGeometry(300, top + 104, 130, 22);
    w.EditHint = ReadOnlyLine(parent, "EditHint", QRect(8, top + 130, 422, 22));
    w.ValueListChenal = new QTableWidget(0, 2, parent);
    w.ValueListChenal->setObjectName(QStringLiteral("ValueListChenal"));
    w.ValueListChenal->setHorizontalHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение")});
    w.ValueListChenal->verticalHeader()->hide();
    // The grid is for reading only. Its rows come from FillEditorProperties.
    w.ValueListChenal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FitColumnsToContents(w.ValueListChenal);
    // The grid takes whatever height is left between its top and `bottom`.
    w.ValueListChenal->setGeometry(8, top + 156, 422, bottom - (top + 156));
    return w;
}

void FillEditorProperties(const EditorPropertyWidgets &w, const TChenRec &c, const DeviceAddress &adr,
                          const QString &hint, const QList<QPair<QString, QString>> &rows, bool withBit)
{
    w.CBoxNode->setText(c.Description);
    w.CBoxChen->setText(c.Name);
    w.Edit_Type->setText(c.Kind);
    w.Edit_PLCName->setText(c.PlcName);
    w.IntOut_DumpN->setValue(c.Plc);
    w.Addr_W->setValue(adr.CmdWord);
    // Without the bit, the bit field is set to 0 and hidden.
    w.Addr_B->setValue(withBit ? adr.CmdBit : 0);
    w.Addr_B->setVisible(withBit);
    w.Addr_Node->setValue(adr.AddrNode);
    // For literal parameters the node and register fields are emptied, because the command uses no
    // node or word of its own.
    w.Edit_Node->setText(adr.Literal ? QString() : adr.NodeText);
    // The light red marks node text that is not a number. The empty style on every other fill
    // clears the mark from an earlier channel.
    w.Edit_Node->setStyleSheet(adr.NodeInvalid ? QStringLiteral("background-color: #FFC0C0;") : QString());
    w.Edit_Reg->setText(adr.Literal ? QString() : QString::number(adr.CmdWord));
    w.Edit_Node->setEnabled(adr.NodeFieldsEnabled);
    w.Edit_Reg->setEnabled(adr.NodeFieldsEnabled);
    w.Lab_AdrInDev->setText(adr.Shown);
    w.CheckBoxDriver->setChecked(adr.Driver);
    w.EditHint->setText(hint);
    // Setting the row count first drops rows left from a longer list. setItem then replaces each
    // cell, and the table deletes the item it held before.
    w.ValueListChenal->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        w.ValueListChenal->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        w.ValueListChenal->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
}

} // namespace scada
