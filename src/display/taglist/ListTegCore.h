#pragma once
// The tag-list popup without its window: which channels of a plant item are listed and how, the live values,
// row colours, where the window goes next to the panel that asked, touch-style scrolling and which editor a row
// opens.
#include "tags/ChenRec.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace scada {

struct ListTegRow {
    TChenRec Chen;        // the row's own copy
    QString Caption;      // "   " and the description without its enumeration
    QString Value;        // value text and unit
    QString Address;      // "PLC[ p ].word.bit" in service mode
    int Icon = 0;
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

    // Touch-style scrolling. Each returns the pixels to scroll the list by vertically (0 for none).
    void MouseDown(int x, int y);
    int MouseMove(int x, int y);
    void MouseUp(int x, int y);
    // The timer's part of the drag: the cursor left the list, or the popup is hidden.
    void CursorCheck(bool cursorInList, bool popupVisible);
    void EndDrag() { ListDrag = false; ListDragMoved = false; }

    std::vector<ListTegRow> Rows;
    bool ListDrag = false;
    bool ListDragMoved = false;
    int DragDX = 0;
    int DragDY = 0;
    int DragX = 0;
    int DragY = 0;
};

} // namespace scada
