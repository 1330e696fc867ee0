#include "monitor/channel/ItemChen.h"

#include "platform/Diagnostics.h"
#include "tags/ListEvents.h"

namespace scada {

namespace {

int intOr(const QString &text, int dash, int other)
{
    if (text == QLatin1String("-"))
        return dash;
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : other;
}

} // namespace

void ItemRecToChenRec(const TItemRec &r, TChenRec &c)
{
    c.Id = r.Index;
    c.Id2 = r.IndexTree;
    c.Kind = r.TypeCh;
    c.Format = r.Format;
    c.Name = r.Name;
    c.Description = r.Hint;
    c.Unit = r.ValType;
    c.Offset = intOr(r.Ins, 0, 0);
    c.Scale = intOr(r.Mul, 1, 1);
    c.Func = r.Funct;
    c.Flags.Control = r.ComparOK;
    c.Max = intOr(r.CompMax, 100, 100);
    c.Min = intOr(r.CompMin, 0, 0);
    c.Plc = r.PLCN;
    c.ImageIndex = r.ImagIndex;
    c.Word = r.AdrWord;
    c.Bit = r.AdrBit;
    c.ExtAddr = r.AdrInDev;
    c.Access = r.Prior;
}

void NodeToChenRec(const TreeNode *node, TChenRec &c)
{
    if (node && node->Data)
        ItemRecToChenRec(*node->Data, c);
}

void ListItemToChenRec(const ListRow &row, TChenRec &c)
{
    if (row.Data)
        ItemRecToChenRec(*row.Data, c);
}

bool MOVChenGr(ListModel &dest, const ListModel &src, int index)
{
    SetLastProc("MOVChenGr");
    if (index < 0 || index >= src.count() || !src.item(index).Data)
        return false;
    const ListRow &s = src.item(index);
    ListRow r;
    r.Caption = s.Caption;
    r.ImageIndex = s.ImageIndex;
    r.Checked = s.Checked;
    r.SubItems.append(s.SubItems.value(1));
    const TItemRec rec = s.Data ? *s.Data : TItemRec{};
    r.SubItems << rec.TypeCh + QStringLiteral(" (") + rec.Format + QLatin1Char(')') << rec.ValType << rec.CompMin
               << rec.CompMax << rec.Ins << rec.Mul;
    if (s.Data)
        r.Data = std::make_shared<TItemRec>(*s.Data);
    dest.add(std::move(r));
    return true;
}

} // namespace scada
