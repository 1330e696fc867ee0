#pragma once
// The tag-list popup without its window: which channels of a plant item are listed and how, the live values,
// row colours, where the window goes next to the panel that asked, touch-style scrolling and which editor a row
// opens. The window shows one ListTegView.
#include "tags/ChenRec.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace scada {

struct ListTegRow {
    TChenRec Chen;        // the row's own copy
    QString Caption;      // "   " and the description without its enumeration
    QString Address;      // "PLC[ p ].word.bit" in service mode
    int Icon = 0;

    bool operator==(const ListTegRow &) const = default;
};

// A finger (or the mouse) on the list: none, held where it went down, or moving, when every 25 pixels of vertical
// travel scroll the list.
enum class ListDrag { None, Held, Moving };

// What the popup shows.
struct ListTegView {
    std::vector<ListTegRow> Rows; // error and warning rows first
    QStringList Values;           // each row's value text and unit
    ListDrag Drag = ListDrag::None; // the hidden check box "Down" is ticked while a drag is on

    bool operator==(const ListTegView &) const = default;
};

struct ListTegPlacement {
    int ListHeight = 0;
    int WindowHeight = 0;
    int Left = 0;
    int Top = 0;
};

class ListTegCore {
public:
    static constexpr int kRowHeight = 33;
    static constexpr int kTimerMs = 1000;
    static constexpr const char *kEmptySuffix = " [список пуст]";

    enum class Editor { None, Flag, Setpoint };

    const ListTegView &view() const { return view_; }

    // Refills the rows from a channel list; false when no channel is listed.
    bool ShowList(std::span<const TChenRec> list);
    // The value texts of the rows, from the images now; true when any changed.
    bool RefreshValues();

    // Blue-green-red background of a row.
    uint32_t RowColor(int row) const;
    static bool RowVisible(const TChenRec &c);
    static QString RowCaption(const QString &description);

    // The window's size and place next to `elemRect` (screen coordinates) on a screen of `screenW` x `screenH`.
    static ListTegPlacement Place(int screenW, int screenH, const QRect &elemRect, int listWidth, int rowCount,
                                  int currentLeft, int currentTop);

    // Which editor a channel opens, and the copy the editor gets (a setpoint without limits gets 1000 at most).
    static Editor EditorFor(const TChenRec &c);
    static TChenRec EditorCopy(const TChenRec &c);
    // SpBut_Set is shown exactly for a setpoint or a command.
    static bool CanSet(const TChenRec &c);

    // Touch-style scrolling, in the list's own coordinates. dragTo returns the pixels to scroll the list by
    // vertically (0 for none); a sideways move of more than 20 pixels ends the drag.
    void press(int x, int y);
    int dragTo(int x, int y);
    void release(int x, int y);
    // The timer's part of the drag: it ends when the cursor left the list or the popup is hidden.
    void endDragOutside(bool cursorInList, bool popupVisible);
    void endDrag() { view_.Drag = ListDrag::None; }
    // The vertical travel gathered since the drag last scrolled.
    int heldScroll() const { return dragDY_; }

private:
    // The drag in that state with the finger at (x, y) and no travel gathered.
    void restAt(ListDrag drag, int x, int y);

    ListTegView view_;
    int dragDY_ = 0;
    int dragX_ = 0;
    int dragY_ = 0;
};

} // namespace scada
