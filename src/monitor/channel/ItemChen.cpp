/*
 * Copies a channel item record into the TChenRec form used by the archive views. The record can
 * come directly, from a tree node or from a list row. A node or row without a record leaves the
 * target unchanged. MOVChenGr copies one list row into another list, rebuilding its subitems from
 * the record.
 */
#include "monitor/channel/ItemChen.h"

#include "platform/Diagnostics.h"
#include "tags/ListEvents.h"
#include "tags/TextTools.h"

namespace scada {

void ItemRecToChenRec(const TItemRec &r, TChenRec &c)
{
    c.Id = r.Index;
    c.Id2 = r.IndexTree;
    c.Kind = r.TypeCh;
    c.Format = r.Format;
    c.Name = r.Name;
    c.Description = r.Hint;
    c.Unit = r.ValType;
    // Offset, scale, max and min pass 0, 1, 100 and 0 as the fallback values to IntOr.
    c.Offset = IntOr(r.Ins, 0);
    c.Scale = IntOr(r.Mul, 1);
    c.Func = r.Funct;
    c.Flags.Control = r.ComparOK;
    c.Max = IntOr(r.CompMax, 100);
    c.Min = IntOr(r.CompMin, 0);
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
    // A row without a record is refused. The copy keeps the source's second subitem, then adds
    // type (format), unit, min, max, offset and multiplier text.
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
