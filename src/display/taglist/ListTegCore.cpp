/*
 * Keeps the tag-list popup's state apart from its window. ShowList filters and orders the channel
 * rows and their value texts, RefreshValues later updates only those texts, and RowColor and Place
 * answer the window's drawing and positioning questions. Rows and Values stay the same length and
 * in the same order, because RefreshValues indexes both with one counter. The drag methods follow
 * a press, its moves and its release through dragX_, dragY_ and dragDY_, and turn vertical travel
 * into scroll amounts.
 */
#include "display/taglist/ListTegCore.h"

#include "monitor/lists/ChannelEditors.h"
#include "platform/Diagnostics.h"
#include "tags/StationTable.h"

#include <algorithm>

namespace scada {

namespace {

// ChenToString also fills two out-parameters; only its returned text is kept.
QString valueText(const TChenRec &c)
{
    QString text, unit;
    return ChenToString(c, text, unit);
}

} // namespace

bool ListTegCore::RowVisible(const TChenRec &c)
{
    // Service mode lists every channel. Otherwise error and danger channels, and flag channels
    // whose lower-cased name contains flg_warning, are hidden while FlagEnabled is false.
    if (ServiceMode)
        return true;
    if ((TypeErrChen(c) || TypeDangChen(c)) && !FlagEnabled(c))
        return false;
    if (TypeFlgChen(c) && c.Name.toLower().contains(QLatin1String("flg_warning")) && !FlagEnabled(c))
        return false;
    return true;
}

QString ListTegCore::RowCaption(const QString &description)
{
    const qsizetype semi = description.indexOf(QLatin1Char(';'));
    // The part before the first semicolon is kept unless the semicolon is the last character:
    // "Pump;1,2" gives "   Pump", while "Pump;" stays "   Pump;".
    if (semi >= 0 && semi != description.size() - 1)
        return QStringLiteral("   ") + description.left(semi);
    return QStringLiteral("   ") + description;
}

bool ListTegCore::ShowList(std::span<const TChenRec> list)
{
    SetCurrent("TListTegForm", "ShowList");
    std::vector<ListTegRow> &rows = view_.Rows;
    QStringList &values = view_.Values;
    rows.clear();
    values.clear();
    for (const TChenRec &c : list) {
        if (!RowVisible(c))
            continue;
        ListTegRow r;
        r.Chen = c;
        r.Caption = RowCaption(c.Description);
        if (ServiceMode)
            r.Address = QStringLiteral("PLC[ %1 ].%2.%3").arg(c.Plc).arg(c.Word).arg(c.Bit);
        // When IconMode is above 0 the icon is computed from the channel; otherwise the channel's
        // stored ImageIndex is used.
        r.Icon = IconMode > 0 ? ImIndexChen(c) : c.ImageIndex;
        if (TypeErrChen(c) || TypeDangChen(c)) {
            // Each error or danger row is put at the front, ahead of those already there, so among
            // themselves they end up in reverse list order. Its value text is prepended at the
            // same time to keep Values aligned with Rows.
            rows.insert(rows.begin(), std::move(r));
            values.prepend(valueText(c));
        } else {
            rows.push_back(std::move(r));
            values.append(valueText(c));
        }
    }
    return !rows.empty();
}

bool ListTegCore::RefreshValues()
{
    bool changed = false;
    for (size_t i = 0; i < view_.Rows.size(); ++i) {
        const QString v = valueText(view_.Rows[i].Chen);
        QString &shown = view_.Values[qsizetype(i)];
        // A text is replaced only when it differs, so the result tells the window whether anything
        // needs redrawing.
        if (v != shown) {
            shown = v;
            changed = true;
        }
    }
    return changed;
}

uint32_t ListTegCore::RowColor(int row) const
{
    if (row >= 0 && row < static_cast<int>(view_.Rows.size())) {
        const TChenRec &c = view_.Rows[static_cast<size_t>(row)].Chen;
        if (TypeErrChen(c))
            return 0x9797FF;
        if (TypeDangChen(c))
            return 0x80FFFF;
    }
    // Error and danger rows get fixed colours. Other rows, and any row index out of range,
    // alternate by parity: row 0 is 0xEAEAEA and row 1 is white.
    return row % 2 == 0 ? 0xEAEAEA : 0xFFFFFF;
}

ListTegPlacement ListTegCore::Place(int W, int H, const QRect &R, int LW, int rowCount, int currentLeft,
                                    int currentTop)
{
    ListTegPlacement p;
    // The list may hold as many rows as fit in the screen height less 200, plus 45. For example,
    // H=1080 gives n=26 and a maximum of 903; 10 rows then give a list of 375 and a window of 455.
    int n = (H - 200) / kRowHeight;
    if (n < 0)
        n = 1;
    const int maxList = n * kRowHeight + 45;
    p.ListHeight = std::min(rowCount * kRowHeight + 45, maxList);
    p.WindowHeight = p.ListHeight + 80;
    const int LH = p.ListHeight;
    // QRect's right and bottom are one short of the edge; the panels' rectangles are edges.
    const int left = R.left(), top = R.top(), right = R.left() + R.width(), bottom = R.top() + R.height();
    p.Left = currentLeft;
    p.Top = currentTop;
    bool placed = false;
    // The window goes beside the element first, to its right and then to its left. If neither
    // fits, it goes above the element when that clears the top 115 pixels, then below it, centred
    // on the element either way. Otherwise it goes at the right screen edge and keeps the current
    // top.
    if (right + LW + 10 < W) {
        p.Left = right + 5;
        placed = true;
    } else if (left - LW - 5 > 0) {
        p.Left = left - 5 - LW;
        placed = true;
    }
    if (placed) {
        // Beside the element, the list starts level with the element's top, moved up just enough
        // to end 115 pixels above the screen bottom. For example, H=1080, top=800 and LH=375 give
        // 800+min(0,965-1175)=590.
        p.Top = top + std::min(0, (H - 115) - (LH + top));
    } else if (top - LH - 10 > 115) {
        p.Top = top - LH - 10;
        p.Left = left + (right - left) / 2 - LW / 2;
    } else if (H > bottom + LH - 10) {
        p.Top = bottom - 5;
        p.Left = left + (right - left) / 2 - LW / 2;
    } else {
        p.Left = W - 10 - LW;
    }
    return p;
}

ListTegCore::Editor ListTegCore::EditorFor(const TChenRec &c)
{
    if (DiscretChen(c))
        return Editor::Flag;
    if (AnalogChen(c))
        return Editor::Setpoint;
    return Editor::None;
}

TChenRec ListTegCore::EditorCopy(const TChenRec &c)
{
    // The setpoint editor takes a channel without limits up to 1000, as the monitor's channel list does.
    return EditorFor(c) == Editor::Setpoint ? EditorLimits(c) : c;
}

bool ListTegCore::CanSet(const TChenRec &c) { return TypeSetChen(c) || TypeComChen(c); }

void ListTegCore::restAt(ListDrag drag, int x, int y)
{
    view_.Drag = drag;
    dragDY_ = 0;
    dragX_ = x;
    dragY_ = y;
}

void ListTegCore::press(int x, int y) { restAt(ListDrag::Held, x, y); }

int ListTegCore::dragTo(int x, int y)
{
    if (view_.Drag == ListDrag::None)
        return 0;
    // Any move turns a press into Moving. Sideways travel is judged per move, while vertical
    // travel adds up until it passes 25 pixels either way, then is returned negated and reset.
    // Moves of 10, 10 and 10 down, for example, return 0, 0 and -30.
    view_.Drag = ListDrag::Moving;
    const int dx = x - dragX_;
    dragDY_ += y - dragY_;
    dragX_ = x;
    dragY_ = y;
    if (dx > 20 || dx < -20) {
        view_.Drag = ListDrag::None;
        return 0;
    }
    if (dragDY_ > 25 || dragDY_ < -25) {
        const int scroll = -dragDY_;
        dragDY_ = 0;
        return scroll;
    }
    return 0;
}

void ListTegCore::release(int x, int y) { restAt(ListDrag::None, x, y); }

void ListTegCore::endDragOutside(bool cursorInList, bool popupVisible)
{
    // The drag ends when the cursor has left the list or the popup is hidden.
    if (!cursorInList || !popupVisible)
        endDrag();
}

} // namespace scada
