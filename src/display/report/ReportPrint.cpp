#include "display/report/ReportPrint.h"

#include "platform/Format.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPagedPaintDevice>
#include <map>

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

namespace {

constexpr double kGapPt = 6;

// Fonts and sizes of one printing, in the device's pixels.
class PageGeometry {
public:
    PageGeometry(QPagedPaintDevice &device, const ReportDocument &doc) : device_(device)
    {
        dpi_ = device.logicalDpiY();
        const QRectF r = device.pageLayout().paintRectPixels(int(dpi_));
        width_ = r.width();
        height_ = r.height();
        fixedFamily_ = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        title_ = band(12, true);
        band_ = band(11, false);
        double widest = 0;
        for (const ReportLine &l : doc)
            widest = std::max(widest, QFontMetricsF(body(l.Style), &device_).horizontalAdvance(ExpandTabs(l.Text, l.Tabs)));
        scale_ = widest > width_ ? width_ / widest : 1.0;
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
        f.setPointSizeF(s.Size * scale_);
        f.setBold(s.Bold);
        return f;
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
    double dpi_ = 72, width_ = 0, height_ = 0, scale_ = 1;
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
    const PageGeometry g(device, doc);
    std::vector<QFont> fonts;
    std::vector<double> heights;
    fonts.reserve(doc.size());
    heights.reserve(doc.size());
    for (const ReportLine &l : doc) {
        fonts.push_back(g.body(l.Style));
        heights.push_back(g.lineHeight(fonts.back()));
    }
    const std::vector<int> starts = PaginateReport(heights, g.bodyHeight(), g.bodyHeight());
    for (size_t page = 0; page < starts.size(); ++page) {
        if (page > 0)
            device.newPage();
        paintHeader(p, g, text, int(page) + 1);
        double y = g.headerHeight() + g.bandHeight();
        const size_t end = page + 1 < starts.size() ? size_t(starts[page + 1]) : doc.size();
        for (size_t i = size_t(starts[page]); i < end; ++i) {
            const uint32_t c = doc[i].Style.Rgb;
            p.setPen(QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF));
            p.setFont(fonts[i]);
            p.drawText(QPointF(0, y + g.ascent(fonts[i])), ExpandTabs(doc[i].Text, doc[i].Tabs));
            y += heights[i];
        }
    }
    p.end();
    return int(starts.size());
}

} // namespace scada
