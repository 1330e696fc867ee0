/*
 * Builds the rows the monitor's lists hold, so tests can fill a list without the monitor. A
 * user-channel row carries a TItemRec made from the channel's fields; a graph-channel row holds
 * text columns only, with no record.
 */
#include "support/ChannelRows.h"

#include "monitor/lists/ChenListCore.h"

#include <memory>

namespace scada::test {

ListRow userChannelRow(const QString &caption, const QString &address, const UserChannel &c)
{
    auto r = std::make_shared<TItemRec>();
    r->Name = c.name;
    r->Hint = caption;
    r->TypeCh = c.kind;
    r->Format = c.format;
    r->ValType = c.unit;
    r->CompMin = c.min;
    r->CompMax = c.max;
    r->Ins = c.offset;
    r->Mul = c.coef;
    r->PLCN = 0;
    r->AdrWord = c.word;
    ListRow row;
    row.Caption = caption;
    row.ImageIndex = c.image;
    // An empty address falls back to ChenListAddress for station 0 and the record's word, matching
    // the PLCN and AdrWord set above.
    row.SubItems = {c.value, address.isEmpty() ? ChenListAddress(0, c.word, 0, false) : address};
    row.Data = std::move(r);
    row.Checked = c.checked;
    return row;
}

ListRow graphChannelRow(const QString &caption, const QString &address, const GraphChannel &c)
{
    ListRow row;
    row.Caption = caption;
    row.SubItems = {address, c.kind, c.unit, c.min, c.max, c.offset, c.coef};
    row.Checked = c.checked;
    return row;
}

} // namespace scada::test
