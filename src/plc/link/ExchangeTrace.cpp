/*
 * Keeps the protocol exchange trace and formats a station's word image for a ten-words-to-a-row
 * grid. The trace stores a line only while recording() holds and its kind is admitted. It decodes
 * each line from code page 1251 and trims the oldest lines in blocks at the cap. Its counters let
 * a viewer tell what changed. The single trace pointer is set from outside by SetCurrentTrace, and
 * AddListRep writes through it. The grid helpers turn words into cell texts in four formats and
 * size columns by the widest text a font can produce.
 */
#include "plc/link/ExchangeTrace.h"

#include "platform/Codec1251.h"
#include "tags/TextTools.h"

#include <algorithm>
#include <cstring>

namespace scada {

namespace {
// Stays nullptr until SetCurrentTrace is called; CurrentTrace and AddListRep read it.
ExchangeTrace *g_trace = nullptr;
}

ExchangeTrace *CurrentTrace() { return g_trace; }
void SetCurrentTrace(ExchangeTrace *trace) { g_trace = trace; }

int ExchangeTrace::kindIndex(const char *kind)
{
    if (!kind)
        return -1;
    // Exact, case-sensitive match against the table, so "tx" gives -1 and add drops the line.
    for (int i = 0; i < KindCount; ++i)
        if (std::strcmp(kind, kKindNames[i]) == 0)
            return i;
    return -1;
}

void ExchangeTrace::add(const char *kind, const QByteArray &line)
{
    if (!recording())
        return;
    const int k = kindIndex(kind);
    if (k < 0 || !admits_[k])
        return;
    // At the cap of 100000 lines the first 10000 go at once, leaving 90000 before this line is
    // appended (90001). dropped_ grows by the same 10000 so a viewer can remove as many from its
    // front.
    if (lines_.size() >= kMaxLines) {
        lines_.remove(0, kTrimLines);
        dropped_ += kTrimLines;
    }
    lines_.append(fromCp1251(line));
    // added_ counts only lines that passed every check; serial_ moves on every add and clear.
    ++added_;
    ++serial_;
}

void ExchangeTrace::admit(Kind kind, bool on)
{
    // Out-of-range kinds are ignored, which keeps the index inside admits_.
    if (kind >= 0 && kind < KindCount)
        admits_[kind] = on;
}

void ExchangeTrace::clear()
{
    lines_.clear();
    // added_ and dropped_ stay as they are; only serial_ tells a viewer that the list was emptied.
    ++serial_;
}

// ---- Image grid -------------------------------------------------------------------------------------------

ImageGridCells::ImageGridCells() { setRowCount(kInitialRows); }

void ImageGridCells::setRowCount(int rows)
{
    // A negative count becomes 0; every row, new or kept, is sized to 11 columns without losing
    // existing cells.
    rowCount = std::max(rows, 0);
    cells.resize(size_t(rowCount));
    for (auto &r : cells)
        r.resize(kColumns);
}

QString GridCellText(uint16_t word, GridFormat format)
{
    switch (format) {
    case GridFormat::Hex:
        // Four zero-padded upper-case hex digits: 42 gives "002A".
        return QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper();
    case GridFormat::Dec:
        return QString::number(word);
    case GridFormat::Int:
        return QString::number(WordToInteger(word));
    case GridFormat::Char: {
        // A control byte shows as a blank, as the padding of a text usually is: as itself a line feed would break
        // the cell in two and a tab would widen it to the next tab stop. A click on the cell shows the word's value.
        const char bytes[2] = {char(word >> 8), char(word & 0xFF)};
        // The high byte comes first, so the left character of the cell is the word's upper byte.
        QString text = fromCp1251(QByteArray(bytes, 2));
        for (QChar &c : text)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char(' ');
        return text;
    }
    }
    return {};
}

namespace {

QChar widestOf(QStringView chars, const std::function<int(QChar)> &width)
{
    // chars must not be empty (front()); on equal widths the first candidate wins.
    QChar best = chars.front();
    for (QChar c : chars)
        if (width(c) > width(best))
            best = c;
    return best;
}

constexpr QStringView kDigits = u"0123456789";

} // namespace

QString WidestGridCellText(GridFormat format, const std::function<int(QChar)> &width)
{
    switch (format) {
    case GridFormat::Hex:
        return QString(4, widestOf(u"0123456789ABCDEF", width));
    case GridFormat::Dec: // up to 65535
        return QString(5, widestOf(kDigits, width));
    case GridFormat::Int: // -32768 .. 32767
        return QLatin1Char('-') + QString(5, widestOf(kDigits, width));
    case GridFormat::Char: {
        // Either byte can be any of the code page's characters.
        QString chars;
        // Each byte value goes in as the low byte of a word with a zero high byte, and back()
        // takes its character, already blanked if it is a control byte.
        for (int b = 0; b < 256; ++b)
            chars += GridCellText(uint16_t(b), GridFormat::Char).back();
        return QString(2, widestOf(chars, width));
    }
    }
    return {};
}

QString WidestGridRowHeading(int words, const std::function<int(QChar)> &width)
{
    // Heading of the last row: 25 words give 10 * (24 / 10) = 20, so a blank and two widest
    // digits; 0 words give "0", one digit.
    const int last = 10 * (std::max(words - 1, 0) / 10);
    return QLatin1Char(' ') + QString(QString::number(last).size(), widestOf(kDigits, width));
}

void StringGridLoad(ImageGridCells &grid, const uint16_t *image, int imageSize, int start, int first, int last,
                    GridFormat format)
{
    if ((first == 0 && last == 0 && start == 0) || start < 0 || last < first)
        return;
    const int n = last - first + 1;
    // Row 0 is the header row. Example: first 0, last 19, start 0 gives n = 20 and 3 rows, with
    // rows 1 and 2 headed " 0" and " 10".
    grid.setRowCount(n / 10 + start + 1);
    for (int r = 1; r < grid.rowCount; ++r)
        grid.cells[size_t(r)][0] = QStringLiteral(" ") + QString::number(10 * (r - 1));
    int word = first;
    // i numbers cells from 1 in reading order: i = 11 gives row 2, column 1, and i = 10 gives row
    // 1, column 10. start = 3 puts word `first` in row 1, column 4.
    for (int i = start + 1; i <= start + n; ++i, ++word) {
        const int row = (i - 1) / 10 + 1;
        const int col = i - 10 * ((i - 1) / 10);
        // Cells past the grid's rows and words outside the image stay as they were rather than
        // being cleared.
        if (row >= grid.rowCount || word < 0 || word >= imageSize)
            continue;
        grid.cells[size_t(row)][size_t(col)] = GridCellText(image[word], format);
    }
}

QString WordToBinStr(uint16_t word, const QString &separator)
{
    QString s;
    s.reserve(16 * (1 + separator.size()));
    for (int b = 15; b >= 0; --b) {
        s += (word >> b) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        s += separator;
    }
    return s;
}

QString Int64ToBinStr(int digits, int64_t value)
{
    QString s;
    // Negative values give no digits, only the padding: 6 with 5 digits gives "011" then "01100".
    uint64_t v = value < 0 ? 0 : uint64_t(value);
    while (v != 0) {
        s += (v & 1) ? QLatin1Char('1') : QLatin1Char('0');
        v >>= 1;
    }
    while (s.size() < digits)
        s += QLatin1Char('0');
    return s;
}


void AddListRep(const char *kind, const QByteArray &line)
{
    // Nothing happens while no trace is set.
    if (scada::ExchangeTrace *t = scada::CurrentTrace())
        t->add(kind, line);
}

} // namespace scada
