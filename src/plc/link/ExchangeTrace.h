#pragma once
// The exchange trace and the image grid: what the protocol engine writes while it builds frames, sends, checks
// replies and moves data, kept on request for the commissioning engineer; and a station's word image laid out ten
// words to a row. GUI-free cores; TFormList and the image page show them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace scada {

class ExchangeTrace {
public:
    // The pane keeps at most this many lines, dropping the oldest: a trace left recording must not eat memory.
    // They are dropped kTrimLines at a time, so that a trace at its cap does not pay for every new line with the
    // removal of an old one (in the window's pane, the removal of its first paragraph).
    static constexpr int kMaxLines = 100000;
    static constexpr int kTrimLines = kMaxLines / 10;

    // Kinds and the check boxes that admit them, in the window's order.
    enum Kind { TX, RX, StX, Com, Err, KindCount };
    static constexpr const char *kKindNames[KindCount] = {"TX", "RX", "StX", "Com", "Err"};
    static int kindIndex(const char *kind); // -1 for a kind not in the table

    // What the window sets: lines are recorded while it shows and its box "Запись" (CheckRec) is checked, of the
    // kinds its boxes CheckSend, CheckResive, CheckOperand, CheckComand and CheckErr admit.
    void setWindowShown(bool on) { windowShown_ = on; }
    void setRecordChecked(bool on) { recordChecked_ = on; }
    void admit(Kind kind, bool on);
    bool recordChecked() const { return recordChecked_; }
    bool admits(Kind kind) const { return admits_[kind]; }

    // Whether any line can be recorded now; the engine skips building trace lines otherwise.
    bool recording() const { return windowShown_ && recordChecked_; }
    void add(const char *kind, const QByteArray &line);
    // Every line dropped (the window's key KeyMemoErrClear).
    void clear();

    const QStringList &lines() const { return lines_; }
    // Counts every change, so that the window redraws only what moved.
    uint64_t serial() const { return serial_; }
    // Lines added since the given count of added lines (the window appends only those).
    uint64_t addedTotal() const { return added_; }
    // Lines dropped from the front to keep the cap, ever (the window drops as many from its pane).
    uint64_t droppedTotal() const { return dropped_; }

private:
    bool windowShown_ = false;
    bool recordChecked_ = false;
    bool admits_[KindCount] = {true, true, true, true, true};
    QStringList lines_;
    uint64_t serial_ = 0;
    uint64_t added_ = 0;
    uint64_t dropped_ = 0;
};

// The process-wide trace the engine writes to; nullptr while no trace window exists.
ExchangeTrace *CurrentTrace();
void SetCurrentTrace(ExchangeTrace *trace);

// --- Image grid -------------------------------------------------------------------------------------------------

enum class GridFormat { Hex, Dec, Int, Char };

// The grid's cells: cells[r][c], row 0 and column 0 included; 11 columns.
struct ImageGridCells {
    static constexpr int kColumns = 11;
    static constexpr int kInitialRows = 100;
    int rowCount = kInitialRows;
    std::vector<std::vector<QString>> cells;
    ImageGridCells();
    void setRowCount(int rows);
};

// Fills the grid from image words first..last starting at cell start+1; nothing when first, last and start are
// all 0, when start is negative or when last is below first. Words past the end of `image` are not shown.
void StringGridLoad(ImageGridCells &grid, const uint16_t *image, int imageSize, int start, int first, int last,
                    GridFormat format);
QString GridCellText(uint16_t word, GridFormat format);
// The widest texts the grid can show, for a font whose character widths `width` gives: each place of the longest
// text holds the widest character that can stand there, so that no text of the kind is wider. A word's text in the
// format, and a row's heading (its first word's number) for a grid of up to `words` words.
QString WidestGridCellText(GridFormat format, const std::function<int(QChar)> &width);
QString WidestGridRowHeading(int words, const std::function<int(QChar)> &width);

// The 16 bits of the word from bit 15 down to bit 0, each "1" or "0" followed by the separator.
QString WordToBinStr(uint16_t word, const QString &separator);
// Binary digits of a non-negative value, least significant first, padded on the right with zeros to `digits`.
QString Int64ToBinStr(int digits, int64_t value);


// Appends a trace line of the given kind when the trace window records it.
void AddListRep(const char *kind, const QByteArray &line);

} // namespace scada
