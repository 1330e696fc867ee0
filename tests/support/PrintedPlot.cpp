#include "support/PrintedPlot.h"

#include "platform/plot/PlotPrint.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

namespace scada::test {

namespace {

// poppler makes a word's box as high as its font's ascent and descent at the font's size: their share of the size,
// read from one word written at 100 pt.
double boxPerPoint(const QFont &font)
{
    static std::map<QString, double> known;
    if (const auto it = known.find(font.family()); it != known.end())
        return it->second;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("size.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(72); // a dot is a point
        QPainter p(&writer);
        QFont f = font;
        f.setPixelSize(100);
        p.setFont(f);
        p.drawText(QPointF(50, 200), QStringLiteral("Размер"));
    }
    const std::vector<PdfWord> words = pdfWords(pdf);
    const double share = words.empty() ? 0 : words.front().box.height() / 100;
    if (share > 0)
        known[font.family()] = share;
    return share;
}

} // namespace

bool PrintedPlot::has(const QString &phrase) const { return text.contains(phrase.simplified()); }

PrintedPlot ReadPrintedPlot(const QString &pdf, const QFont &font)
{
    PrintedPlot out;
    const double share = boxPerPoint(font);
    EXPECT_GT(share, 0) << "the size of a word in a PDF could not be measured";
    // Pages, lines and words in the order pdftotext gives them; a line is read upwards when it stands taller than
    // wide with more than one word in it (or one too long for an upright box to be its height), and then each of
    // its words has a box as wide as its text is high.
    const QString layout = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    static const QRegularExpression item(QStringLiteral(
        "<(page) width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<(line|word) xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)"));
    const auto box = [](const QRegularExpressionMatch &m) {
        return QRectF(QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()),
                      QPointF(m.captured(7).toDouble(), m.captured(8).toDouble()));
    };
    std::vector<PrintedWord> line;
    QRectF lineBox;
    const auto endLine = [&] {
        const bool upright = lineBox.height() > lineBox.width()
                             && (line.size() > 1 || (line.size() == 1 && line.front().text.size() >= 3));
        for (PrintedWord &w : line) {
            w.upright = upright;
            w.points = share > 0 ? (upright ? w.box.width() : w.box.height()) / share : 0;
            out.words.push_back(std::move(w));
        }
        line.clear();
    };
    for (const QRegularExpressionMatch &m : item.globalMatch(layout)) {
        if (m.captured(1) == QLatin1String("page")) {
            endLine();
            if (out.pages++ == 0)
                out.page = QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
        } else if (m.captured(4) == QLatin1String("line")) {
            endLine();
            lineBox = box(m);
        } else {
            line.push_back({box(m),
                            m.captured(9)
                                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                                .replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                            out.pages - 1});
        }
    }
    endLine();
    // In the order drawn, so that each label and each wrapped name reads whole.
    out.text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}).simplified();
    return out;
}

void ExpectReadablePlot(const PrintedPlot &printed, const QStringList &title, const QStringList &key,
                        const QString &newestTimeLabel, const std::string &context, double marginPoints)
{
    SCOPED_TRACE(context);
    EXPECT_GT(printed.words.size(), 10u);
    const QRectF inside = QRectF(QPointF(), printed.page)
                              .marginsRemoved(QMarginsF(marginPoints, marginPoints, marginPoints, marginPoints))
                              .adjusted(-1, -1, 1, 1);
    constexpr double kSlack = 0.1;
    for (const PrintedWord &w : printed.words) {
        EXPECT_GE(w.points, kPrintMinPoints - kSlack) << w.text.toStdString();
        EXPECT_LE(w.points, kPrintMaxPoints + kSlack) << w.text.toStdString();
        EXPECT_TRUE(inside.contains(w.box)) << w.text.toStdString() << " on page " << w.page;
    }
    for (const QString &line : title)
        EXPECT_TRUE(printed.has(line)) << "title: " << line.toStdString() << "\nprinted: " << printed.text.toStdString();
    for (const QString &name : key)
        EXPECT_TRUE(printed.has(name)) << "key: " << name.toStdString() << "\nprinted: " << printed.text.toStdString();
    EXPECT_FALSE(newestTimeLabel.isEmpty()) << "the screen shows no time label";
    EXPECT_TRUE(printed.has(newestTimeLabel)) << "newest time label: " << newestTimeLabel.toStdString()
                                              << "\nprinted: " << printed.text.toStdString();
}

} // namespace scada::test
