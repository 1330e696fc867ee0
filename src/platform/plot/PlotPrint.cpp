#include "platform/plot/PlotPrint.h"

#include "platform/Format.h"
#include "platform/OleDate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <numeric>

namespace scada {

namespace {

constexpr qreal kPrintGap = 6;        // between the title, the plot and the key
constexpr qreal kKeySample = 24;      // a channel's line in the key
constexpr qreal kKeySampleGap = 4;
constexpr qreal kKeyColumnGap = 16;
constexpr qreal kKeyRowGap = 2;
constexpr double kKeyShare = 0.4;     // of the room under the title the key may take beside the plot
constexpr int kNamePoints = 12;
constexpr int kDetailPoints = 9;
constexpr int kWrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

qreal wrappedHeight(const QFontMetricsF &fm, qreal width, const QString &s)
{
    return std::max(fm.height(), fm.boundingRect(QRectF(0, 0, width, 1e6), kWrap, s).height());
}

// The key: the channels named in the legend, left to right in rows of equal columns; a name longer than its column
// wraps within it.
struct PrintKey {
    QFont font;
    QStringList names; // by channel
    int columns = 1;
    qreal columnWidth = 0;
    std::vector<std::vector<int>> rows; // channel indices
    std::vector<qreal> heights;

    qreal textWidth() const { return columnWidth - kKeySample - kKeySampleGap; }
    qreal height(size_t from, size_t to) const
    {
        return std::accumulate(heights.begin() + qsizetype(from), heights.begin() + qsizetype(to), qreal(0));
    }
};

PrintKey layoutKey(const PlotModel &m, const QStringList &wholeNames, const QFont &font, qreal width)
{
    PrintKey k;
    k.font = font;
    if (!m.legend().visible)
        return k;
    const QFontMetricsF fm(font);
    std::vector<int> named;
    qreal widest = 0;
    for (int i = 0; i < m.channelCount(); ++i) {
        const QString whole = wholeNames.value(i);
        k.names << (whole.isEmpty() ? m.channel(i).title() : whole);
        if (!m.channel(i).visibleInLegend())
            continue;
        named.push_back(i);
        widest = std::max(widest, fm.horizontalAdvance(k.names.back()));
    }
    if (named.empty())
        return k;
    const qreal natural = std::min(width, kKeySample + kKeySampleGap + widest + 2);
    k.columns = std::clamp(int((width + kKeyColumnGap) / (natural + kKeyColumnGap)), 1, int(named.size()));
    k.columnWidth = (width - (k.columns - 1) * kKeyColumnGap) / k.columns;
    for (size_t i = 0; i < named.size(); i += size_t(k.columns)) {
        std::vector<int> row(named.begin() + qsizetype(i),
                             named.begin() + qsizetype(std::min(named.size(), i + size_t(k.columns))));
        qreal h = 0;
        for (int c : row)
            h = std::max(h, wrappedHeight(fm, k.textWidth(), k.names[c]));
        k.rows.push_back(std::move(row));
        k.heights.push_back(h + kKeyRowGap);
    }
    return k;
}

void drawKeyRows(QPainter &p, const PlotModel &m, const PrintKey &k, size_t from, size_t to, QPointF at)
{
    const QFontMetricsF fm(k.font);
    p.setFont(k.font);
    const QColor paper = m.background().gradient ? m.background().gradientStop : m.background().color;
    for (size_t r = from; r < to; ++r) {
        for (size_t c = 0; c < k.rows[r].size(); ++c) {
            const PlotChannel &ch = m.channel(k.rows[r][c]);
            const qreal x = at.x() + qreal(c) * (k.columnWidth + kKeyColumnGap);
            // The line on the plot's own background, so that a light colour shows on paper as it does in the plot.
            const QRectF sample(x, at.y() + 1, kKeySample, fm.height() - 2);
            p.fillRect(sample, paper);
            p.setPen(QPen(ch.color(), std::max(2, ch.lineWidth()), ch.visible() ? Qt::SolidLine : Qt::DotLine));
            p.drawLine(QPointF(sample.left() + 3, sample.center().y()), QPointF(sample.right() - 3, sample.center().y()));
            p.setPen(ch.visible() ? QColor(Qt::black) : QColor(Qt::gray));
            p.drawText(QRectF(x + kKeySample + kKeySampleGap, at.y(), k.textWidth(), k.heights[r]),
                       kWrap | Qt::TextDontClip, k.names[k.rows[r][c]]);
        }
        at.ry() += k.heights[r];
    }
}

// The title's lines from the top of `page`; returns where the room under them begins.
qreal drawTitle(QPainter &p, const QRectF &page, const QStringList &lines, const PlotText &text, bool named)
{
    qreal y = page.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool name = named && i == 0;
        const QFont f = text.font(PlotFont{Qt::black, name ? kNamePoints : kDetailPoints, name, false});
        const qreal h = wrappedHeight(QFontMetricsF(f), page.width(), lines[i]);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(page.left(), y, page.width(), h), kWrap | Qt::TextDontClip, lines[i]);
        y += h;
    }
    return lines.isEmpty() ? y : y + kPrintGap;
}

} // namespace

QStringList PlotPrintTitle(const PlotPrintHeading &heading, const PlotRange &x)
{
    QStringList lines;
    if (!heading.name.trimmed().isEmpty())
        lines << heading.name.trimmed();
    if (!heading.station.trimmed().isEmpty())
        lines << QStringLiteral("Станция: ") + heading.station.trimmed();
    lines << QStringLiteral("Период: ") + formatDateTime(fromOleDate(x.min)) + QStringLiteral(" — ")
                 + formatDateTime(fromOleDate(x.max));
    return lines;
}

bool PrintPlot(QPrinter &printer, const PlotModel &m, const PlotPrintOptions &o)
{
    printer.setPageMargins(QMarginsF(o.marginInches, o.marginInches, o.marginInches, o.marginInches), QPageLayout::Inch);
    // Laid out in the screen's dots, in which the layout measures its text: a font in points then takes on paper
    // the size it has in points, and the printer's vector output keeps the lines sharp. The printer gets its
    // resolution back for its next use.
    const int resolution = printer.resolution();
    printer.setResolution(o.dpi);
    QPainter p;
    bool ok = p.begin(&printer);
    if (ok) {
        const QRectF page(QPointF(0, 0), QSizeF(printer.pageLayout().paintRectPixels(o.dpi).size()));
        const PlotText text(o.base, kPrintMinPoints, kPrintMaxPoints, o.dpi);
        const QStringList title = PlotPrintTitle(o.heading, plotXRange(m));
        const bool named = !o.heading.name.trimmed().isEmpty();
        const qreal top = drawTitle(p, page, title, text, named);
        const PrintKey key = layoutKey(m, o.heading.channels, text.font(m.legend().font), page.width());
        const qreal keyHeight = key.height(0, key.rows.size());
        const qreal room = page.bottom() - top;
        const bool keyBeside = keyHeight <= kKeyShare * room;
        QRectF plot(page.left(), top, page.width(), room);
        if (keyBeside && keyHeight > 0)
            plot.setBottom(page.bottom() - keyHeight - kPrintGap);
        PlotViewState v;
        v.showToolbar = false;
        v.showTitle = false;
        v.showLegend = false;
        v.foldedAxis = o.foldedAxis;
        v.timeStepSec = o.timeStepSec;
        renderPlot(p, plot, m, v, text);
        if (keyBeside) {
            drawKeyRows(p, m, key, 0, key.rows.size(), QPointF(page.left(), plot.bottom() + kPrintGap));
        } else {
            // A key taller than the room beside the plot goes on pages of its own, each under the same title.
            for (size_t row = 0; row < key.rows.size() && ok;) {
                ok = printer.newPage();
                if (!ok)
                    break;
                const qreal y = drawTitle(p, page, title, text, named);
                size_t end = row + 1; // at least one row a page, however tall
                while (end < key.rows.size() && y + key.height(row, end + 1) <= page.bottom())
                    ++end;
                drawKeyRows(p, m, key, row, end, QPointF(page.left(), y));
                row = end;
            }
        }
        ok = p.end() && ok;
    }
    printer.setResolution(resolution);
    return ok;
}

} // namespace scada
