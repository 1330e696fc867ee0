#pragma once
// A printed plot read back from its PDF by an independent reader (poppler's pdftotext): the size in points of every
// word, where it stands, on which page, and the text as drawn, so that a test sees what the paper shows.
#include "support/TestSupport.h"

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace scada::test {

struct PrintedWord {
    QRectF box; // points from the page's top left corner
    QString text;
    int page = 0; // from 0
    double points = 0; // the size of its font
    bool upright = false; // on a line read from the bottom up (a Y axis's title)
};

struct PrintedPlot {
    QSizeF page; // of the first page, in points
    int pages = 0;
    std::vector<PrintedWord> words;
    QString text; // as drawn, each run of text whole, blanks and line ends made single blanks

    // Whether the text was drawn whole: its words one after another, also when wrapped over lines.
    bool has(const QString &phrase) const;
};

// Reads a PDF written in `font` (its family: the share of a font's size that poppler's word boxes take is measured
// once on a PDF written here in that family).
PrintedPlot ReadPrintedPlot(const QString &pdf, const QFont &font);

// What a printed plot must be, whatever window it came from: every word 7-12 pt and within the margins (points),
// each title line, each name of the key and the newest time label drawn whole. `context` names the case in
// failures.
void ExpectReadablePlot(const PrintedPlot &printed, const QStringList &title, const QStringList &key,
                        const QString &newestTimeLabel, const std::string &context, double marginPoints = 72);

} // namespace scada::test
