#pragma once
// A plot on paper: laid out at the page's size, whatever the size of the window it is shown in, with its text at
// the sizes it reads at on paper. Above the plot a title says what it is (name, station, period); below it a key
// names every channel whole, on pages of its own when it does not fit beside the plot. Every plot prints here.
#include "platform/plot/PlotRenderer.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QPrinter;

namespace scada {

// Text on a printed plot stays within these sizes, whatever the plot's settings ask.
inline constexpr int kPrintMinPoints = 7;
inline constexpr int kPrintMaxPoints = 12;

// What a printed plot says besides the plot's own texts; the period is the plot's own.
struct PlotPrintHeading {
    QString name{};    // the graph's or the trend's name
    QString station{}; // the station or stations whose values it shows; empty: not said
    // Each channel's whole name for the key (by channel), where its title is cut to fit the screen's legend; a
    // missing or empty one: the channel's title.
    QStringList channels{};
};

struct PlotPrintOptions {
    PlotPrintHeading heading;
    QFont base;      // the font of the screen's plot
    int dpi = 96;    // the screen's dots per inch, in which the page is laid out so that text measures as it prints
    qreal marginInches = 1.0;
    int foldedAxis = -1;     // the folded Y-axis column shows the scale the screen shows
    double timeStepSec = 0;  // the screen's time labels (PlotViewState::timeStepSec)
};

// The title's lines: the name, then the station (when known) and the period shown.
QStringList PlotPrintTitle(const PlotPrintHeading &heading, const PlotRange &x);

// Prints the plot on the printer as it was set up, within the margins: one page, or more when the key needs them.
// The printer keeps its resolution. False when the printer cannot start.
bool PrintPlot(QPrinter &printer, const PlotModel &model, const PlotPrintOptions &options);

} // namespace scada
