#pragma once
// Plant panels under test: the tag tables loaded, the Russian locale pinned, and words and bits of a record's
// channels set in the live image by their positions in the record.
#include "display/panels/PanelRender.h"
#include "display/panels/TagListOpener.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

namespace scada::test {

class PanelFixture : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
    }
    static void raw(const TChenRec &c, int v) { SetImageWord(c.Plc, c.Word, uint16_t(v)); }
    static void bit(const TChenRec &c, bool on) { SetImageBit(c.Plc, c.Word, c.Bit, on); }
    // Every word of station 0 to zero: all flags off, all statuses 0.
    static void clearImage()
    {
        for (int w = 0; w < MaxDumpWord; ++w)
            SetImageWord(0, w, 0);
    }
    RussianLocale ru;
};

// The tag-list popup as the panels open it: what it was asked to open last, and how often.
struct OpenedTagList : TagListOpener {
    QString caption;
    qsizetype rows = -1;
    CaptionOrder order{};
    int count = 0;
    void openTagList(const QRect &, const QString &c, std::span<const TChenRec> list, CaptionOrder o) override
    {
        caption = c;
        rows = qsizetype(list.size());
        order = o;
        ++count;
    }
};

// An outline as a table row writes it.
inline ShapeStyle Grey() { return {0xC0C0C0, 0x808080, 1}; }
inline ShapeStyle Black() { return {0xEAEAEA, 0x000000, 1}; }
inline ShapeStyle Pen(uint32_t pen, int width, bool enabled = true)
{
    return {enabled ? 0xEAEAEAu : 0xC0C0C0u, pen, width};
}
inline constexpr uint32_t kGreenPen = 0x00FF00, kYellowPen = 0x00FFFF, kRedPen = 0x0000FF;

} // namespace scada::test
