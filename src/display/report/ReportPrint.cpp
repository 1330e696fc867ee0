#include "display/report/ReportPrint.h"

#include "platform/Format.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPagedPaintDevice>
#include <algorithm>
#include <limits>

namespace scada {

std::vector<int> PaginateReport(const std::vector<double> &heights, double first, double next)
{
    std::vector<int> starts{0};
    double room = first;
    double used = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        if (used > 0 && used + heights[i] > room) {
            starts.push_back(int(i));
            room = next;
            used = 0;
        }
        used += heights[i];
    }
    return starts;
}

// ---- Layout on paper ----------------------------------------------------------------------------------------

namespace {

constexpr int kMinWrapColumns = 16;    // the least a wrapping cell keeps beside the whole ones: a few words
constexpr int kContinuationIndent = 4; // where the parts of a row after its first line begin
constexpr int kCellGap = 2;            // blanks between a narrowed cell and the next one

QString blanks(qsizetype n) { return QString(std::max<qsizetype>(n, 0), QLatin1Char(' ')); }

QString rightTrimmed(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QString padded(const QString &s, qsizetype to) { return s.size() >= to ? s : s + blanks(to - s.size()); }

// `text` in lines of at most `first` characters for the first line and `next` for the others, broken at blanks;
// a word longer than a line is cut. The blanks at a break are dropped, those inside a line kept.
QStringList wrapText(const QString &text, int first, int next)
{
    QStringList out;
    QString rest = rightTrimmed(text);
    while (true) {
        const qsizetype width = std::max(out.isEmpty() ? first : next, 1);
        if (rest.size() <= width) {
            out << rest;
            return out;
        }
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
        if (cut <= 0 || rest.left(cut).trimmed().isEmpty())
            cut = width;
        out << rightTrimmed(rest.left(cut));
        qsizetype from = cut;
        while (from < rest.size() && rest[from] == QLatin1Char(' '))
            ++from;
        rest = rest.mid(from);
        if (rest.isEmpty())
            return out;
    }
}

// A line that is no table row and no leader row: wrapped at its blanks, the following lines indented as the text
// of its first (at most half the page).
QStringList wrapPlain(const QString &expanded, int columns)
{
    qsizetype lead = 0;
    while (lead < expanded.size() && expanded[lead] == QLatin1Char(' '))
        ++lead;
    const int indent = int(std::min<qsizetype>(lead, columns / 2));
    QStringList lines = wrapText(expanded, columns, columns - indent);
    for (qsizetype i = 1; i < lines.size(); ++i)
        lines[i] = blanks(indent) + lines[i];
    return lines;
}

// The cells of a table row between its TABs, each with the column its text starts at.
struct Cell {
    QString text;
    int at = 0;
};

std::vector<Cell> cellsOf(const ReportLine &l)
{
    std::vector<Cell> cells(1);
    for (qsizetype i = 0; i < l.Text.size(); ++i) {
        if (l.Text[i] != QLatin1Char('\t')) {
            cells.back().text.append(l.Text[i]);
            continue;
        }
        cells.push_back({QString(), int(ExpandTabs(l.Text.left(i + 1), l.Tabs).size())});
    }
    return cells;
}

// The cells [from, to) placed at their columns moved left by `shift`.
QString placeCells(const std::vector<Cell> &cells, size_t from, size_t to, int shift)
{
    QString out;
    for (size_t i = from; i < to && i < cells.size(); ++i) {
        if (cells[i].text.isEmpty())
            continue;
        const qsizetype at = std::max<qsizetype>(cells[i].at - shift, out.isEmpty() ? 0 : out.size() + 1);
        out = padded(out, at) + cells[i].text;
    }
    return out;
}

// How a table's rows share the page: where the wrapping cell starts, where the cells after it start and how wide
// they are together.
struct TableColumns {
    int start = 0;
    int tailAt = 0;
    int tail = 0; // 0: nothing after the wrapping cell
};

TableColumns tableColumns(const std::vector<std::vector<Cell>> &rows, size_t wrap)
{
    TableColumns t;
    t.tailAt = std::numeric_limits<int>::max();
    for (const auto &cells : rows) {
        if (wrap >= cells.size())
            continue;
        t.start = std::max(t.start, cells[wrap].at);
        size_t last = cells.size();
        while (last > wrap + 1 && cells[last - 1].text.isEmpty())
            --last;
        if (last <= wrap + 1)
            continue;
        t.tailAt = std::min(t.tailAt, cells[wrap + 1].at);
        t.tail = std::max(t.tail, cells[last - 1].at + int(cells[last - 1].text.size()) - cells[wrap + 1].at);
    }
    if (t.tail == 0)
        t.tailAt = 0;
    return t;
}

// The wrapping cell narrowed beside the others: the cells after it moved left so that the widest row ends at the
// page's edge.
QStringList narrowedRow(const std::vector<Cell> &cells, size_t wrap, const TableColumns &t, int room)
{
    const int tailStart = t.start + room + kCellGap;
    const QStringList chunks = wrapText(cells[wrap].text, room, room);
    QString first = padded(placeCells(cells, 0, wrap, 0), t.start) + chunks[0];
    if (t.tail > 0)
        first = padded(first, tailStart) + placeCells(cells, wrap + 1, cells.size(), t.tailAt);
    QStringList lines{rightTrimmed(first)};
    for (qsizetype i = 1; i < chunks.size(); ++i)
        lines << blanks(t.start) + chunks[i];
    return lines;
}

// The row's parts one below the other: the cells before the wrapping one, the wrapping cell, and the cells after
// it on a line of their own (each on one of its own when even they are wider than the page).
QStringList stackedRow(const std::vector<Cell> &cells, size_t wrap, const TableColumns &t, int columns)
{
    QStringList lines;
    auto addPart = [&](const QString &text) {
        const int indent = lines.isEmpty() ? 0 : kContinuationIndent;
        for (const QString &l : wrapText(text, columns - indent, columns - indent))
            lines << blanks(indent) + l;
    };
    if (const QString before = rightTrimmed(placeCells(cells, 0, wrap, 0)); !before.isEmpty())
        addPart(before);
    addPart(cells[wrap].text);
    if (placeCells(cells, wrap + 1, cells.size(), t.tailAt).isEmpty())
        return lines;
    if (t.tail <= columns) {
        const int indent = std::min(kContinuationIndent, columns - t.tail);
        lines << rightTrimmed(placeCells(cells, wrap + 1, cells.size(), t.tailAt - indent));
        return lines;
    }
    for (size_t i = wrap + 1; i < cells.size(); ++i)
        if (!cells[i].text.isEmpty())
            addPart(cells[i].text);
    return lines;
}

void layoutTable(const ReportLine *first, size_t count, int columns, std::vector<PrintedRow> &out)
{
    size_t widest = 0;
    for (size_t i = 0; i < count; ++i)
        widest = std::max(widest, size_t(rightTrimmed(ExpandTabs(first[i].Text, first[i].Tabs)).size()));
    if (widest <= size_t(columns)) {
        for (size_t i = 0; i < count; ++i)
            out.push_back({first[i].Style, {rightTrimmed(ExpandTabs(first[i].Text, first[i].Tabs))}});
        return;
    }
    const size_t wrap = size_t(std::max(first->WrapCell, 0));
    std::vector<std::vector<Cell>> rows;
    for (size_t i = 0; i < count; ++i)
        rows.push_back(cellsOf(first[i]));
    const TableColumns t = tableColumns(rows, wrap);
    const int room = t.tail > 0 ? columns - t.start - kCellGap - t.tail : columns - t.start;
    for (size_t i = 0; i < count; ++i) {
        const std::vector<Cell> &cells = rows[i];
        QStringList lines;
        if (wrap >= cells.size())
            lines = wrapPlain(ExpandTabs(first[i].Text, first[i].Tabs), columns);
        else if (room >= kMinWrapColumns)
            lines = narrowedRow(cells, wrap, t, room);
        else
            lines = stackedRow(cells, wrap, t, columns);
        out.push_back({first[i].Style, lines});
    }
}

// Leader rows: one column of values for the run, as far left as the widest value needs; a name too long for it
// wraps and the value follows its last line.
void layoutLeaders(const ReportLine *first, size_t count, int columns, std::vector<PrintedRow> &out)
{
    int widest = 0, value = 0;
    for (size_t i = 0; i < count; ++i) {
        widest = std::max(widest, int(rightTrimmed(first[i].Text).size()));
        value = std::max(value, int(first[i].Text.size()) - first[i].LeaderTo);
    }
    if (widest <= columns) {
        for (size_t i = 0; i < count; ++i)
            out.push_back({first[i].Style, {rightTrimmed(first[i].Text)}});
        return;
    }
    const int valueAt = std::max(std::min(first->LeaderTo, columns - value), columns / 2);
    for (size_t i = 0; i < count; ++i) {
        const ReportLine &l = first[i];
        const QStringList values = wrapText(l.Text.mid(l.LeaderTo), columns - valueAt, columns - valueAt);
        const QString name = l.Text.left(l.LeaderFrom);
        QStringList lines{name};
        if (name.size() >= valueAt) {
            lines = wrapText(name, columns, columns - kContinuationIndent);
            for (qsizetype k = 1; k < lines.size(); ++k)
                lines[k] = blanks(kContinuationIndent) + lines[k];
            // The dots begin a blank after the name, on its last line when there is room for them.
            if (lines.back().size() + 1 < valueAt)
                lines.back() += QLatin1Char(' ');
            else
                lines << blanks(kContinuationIndent);
        }
        lines.back() = rightTrimmed(lines.back() + LeaderDots(int(lines.back().size()), valueAt) + values[0]);
        for (qsizetype k = 1; k < values.size(); ++k)
            lines << blanks(valueAt) + values[k];
        out.push_back({l.Style, lines});
    }
}

// Whether two lines lay out together: rows of one table, or leader rows of one section.
bool sameRun(const ReportLine &a, const ReportLine &b)
{
    if (a.Style != b.Style)
        return false;
    if (a.LeaderTo > 0 || b.LeaderTo > 0)
        return a.LeaderTo == b.LeaderTo;
    return !a.Tabs.empty() && a.Tabs == b.Tabs && a.WrapCell == b.WrapCell;
}

} // namespace

std::vector<PrintedRow> LayoutReport(const ReportDocument &doc, const std::function<int(const ReportStyle &)> &columns)
{
    std::vector<PrintedRow> out;
    out.reserve(doc.size());
    for (size_t i = 0; i < doc.size();) {
        size_t end = i + 1;
        while (end < doc.size() && sameRun(doc[i], doc[end]))
            ++end;
        const int width = std::max(columns(doc[i].Style), 1);
        if (doc[i].LeaderTo > 0)
            layoutLeaders(&doc[i], end - i, width, out);
        else if (!doc[i].Tabs.empty())
            layoutTable(&doc[i], end - i, width, out);
        else
            for (size_t k = i; k < end; ++k)
                out.push_back({doc[k].Style, wrapPlain(ExpandTabs(doc[k].Text, doc[k].Tabs), width)});
        i = end;
    }
    return out;
}

// ---- Painting ---------------------------------------------------------------------------------------------------

namespace {

constexpr double kGapPt = 6;

// Fonts and sizes of one printing, in the device's pixels.
class PageGeometry {
public:
    explicit PageGeometry(QPagedPaintDevice &device) : device_(device)
    {
        dpi_ = device.logicalDpiY();
        const QRectF r = device.pageLayout().paintRectPixels(int(dpi_));
        width_ = r.width();
        height_ = r.height();
        fixedFamily_ = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        title_ = band(12, true);
        band_ = band(11, false);
    }

    double pt(double points) const { return points * dpi_ / 72.0; }
    double width() const { return width_; }
    double height() const { return height_; }
    double headerHeight() const { return lineHeight(title_) + pt(kGapPt); }
    double bandHeight() const { return lineHeight(band_) + pt(kGapPt); }
    double footerHeight() const { return lineHeight(band_) + pt(kGapPt); }
    double bodyHeight() const { return height_ - headerHeight() - bandHeight() - footerHeight(); }
    const QFont &title() const { return title_; }
    const QFont &bandFont() const { return band_; }
    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &device_).lineSpacing(); }
    double ascent(const QFont &f) const { return QFontMetricsF(f, &device_).ascent(); }

    QFont body(const ReportStyle &s) const
    {
        QFont f(fixedFamily_);
        f.setStyleHint(QFont::Monospace);
        f.setPointSizeF(s.Size);
        f.setBold(s.Bold);
        return f;
    }

    // How many characters of the style's font a line of the page holds: the widest of the letters the report
    // writes decides, in case a font lacks one and another font stands in for it.
    int columns(const ReportStyle &s) const
    {
        const QFontMetricsF m(body(s), &device_);
        double advance = 0;
        for (QChar c : QStringLiteral("M0.Жш№"))
            advance = std::max(advance, m.horizontalAdvance(c));
        return advance > 0 ? int(width_ / advance) : 1;
    }

private:
    QFont band(double size, bool bold) const
    {
        QFont f;
        f.setPointSizeF(size);
        f.setBold(bold);
        return f;
    }

    QPagedPaintDevice &device_;
    double dpi_ = 72, width_ = 0, height_ = 0;
    QString fixedFamily_;
    QFont title_, band_;
};

void paintHeader(QPainter &p, const PageGeometry &g, const ReportPageText &text, int page)
{
    p.setPen(Qt::black);
    p.setFont(g.title());
    const double base = g.ascent(g.title());
    const QString left = QStringLiteral("Отчет:  ") + text.SystemName;
    p.drawText(QPointF(0, base), left);
    const QString printed = formatDateTime(text.Printed);
    p.drawText(QPointF(g.width() - QFontMetricsF(g.title(), p.device()).horizontalAdvance(printed), base), printed);
    const double rule = g.lineHeight(g.title()) + g.pt(2);
    p.drawLine(QPointF(0, rule), QPointF(g.width(), rule));

    p.setFont(g.bandFont());
    const double bandBase = g.headerHeight() + g.ascent(g.bandFont());
    p.drawText(QPointF(0, bandBase), page == 1 ? QStringLiteral("Оператор:  ") + text.Operator
                                               : QStringLiteral("продолжение отчета:"));
    const QString number = QString::number(page);
    p.drawText(QPointF((g.width() - QFontMetricsF(g.bandFont(), p.device()).horizontalAdvance(number)) / 2,
                       g.height() - g.footerHeight() + g.pt(kGapPt) + g.ascent(g.bandFont())),
               number);
}

} // namespace

int PaintReport(QPagedPaintDevice &device, const ReportDocument &doc, const ReportPageText &text)
{
    QPainter p;
    if (!p.begin(&device))
        return 0;
    const PageGeometry g(device);
    const std::vector<PrintedRow> rows = LayoutReport(doc, [&g](const ReportStyle &s) { return g.columns(s); });
    // The lines of one report line go onto one page; one longer than a page is cut into pages.
    struct Block {
        const PrintedRow *row;
        qsizetype first, count;
        QFont font;
        double lineHeight;
    };
    std::vector<Block> blocks;
    std::vector<double> heights;
    for (const PrintedRow &r : rows) {
        const QFont font = g.body(r.Style);
        const double line = g.lineHeight(font);
        const qsizetype perPage = std::max<qsizetype>(1, qsizetype(g.bodyHeight() / line));
        for (qsizetype first = 0; first < r.Lines.size(); first += perPage) {
            blocks.push_back({&r, first, std::min(perPage, r.Lines.size() - first), font, line});
            heights.push_back(line * double(blocks.back().count));
        }
    }
    const std::vector<int> starts = PaginateReport(heights, g.bodyHeight(), g.bodyHeight());
    for (size_t page = 0; page < starts.size(); ++page) {
        if (page > 0)
            device.newPage();
        paintHeader(p, g, text, int(page) + 1);
        double y = g.headerHeight() + g.bandHeight();
        const size_t end = page + 1 < starts.size() ? size_t(starts[page + 1]) : blocks.size();
        for (size_t i = size_t(starts[page]); i < end; ++i) {
            const Block &b = blocks[i];
            const uint32_t c = b.row->Style.Rgb;
            p.setPen(QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF));
            p.setFont(b.font);
            for (qsizetype k = b.first; k < b.first + b.count; ++k) {
                p.drawText(QPointF(0, y + g.ascent(b.font)), b.row->Lines[k]);
                y += b.lineHeight;
            }
        }
    }
    p.end();
    return int(starts.size());
}

} // namespace scada
