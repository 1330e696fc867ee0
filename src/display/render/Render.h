#pragma once
// Putting a channel's state on a mimic control, the trend point arrays, report lines, a trend plot prepared
// from its saved file, and file and folder name helpers.
#include "tags/ChenRec.h"
#include "tags/FileTools.h"
#include "tags/StationTable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QObject;
class QWidget;

namespace scada {

class AnalogOutput;
class PlotModel;
class PlotWidget;

// One trend sample: slots 0..9 analog values, slots 10..19 the levels of up to ten digital traces.
using PlotSample = std::array<double, 20>;

// A discrete channel as a control would show it.
struct DiscreteView {
    bool valid = false; // the channel is discrete
    bool state = false; // FlagEnabled
    enum Kind : uint8_t { Alarm, Warning, Command, Flag, Other } kind = Other;
    QString caption;     // description + ": " + value text (labels of command and flag channels)
    QString description; // centre text of a rectangular LED showing an alarm
    bool operator==(const DiscreteView &) const = default;
};

// An analog channel as a control would show it.
struct AnalogView {
    bool valid = false; // the channel is analog
    int raw = 0;        // signed image word
    QString text;       // value text + unit text, tens of hours shown in hours
    bool operator==(const AnalogView &) const = default;
};

// Views read from an image source: the refresh tick passes its one copy of the images.
DiscreteView DiscreteViewOf(const TChenRec &c, const ImageSource &img);
AnalogView AnalogViewOf(const TChenRec &c, const ImageSource &img);

// Shows a discrete channel on a label, shape, picture, rectangular or round LED or valve. Returns the channel's
// bit; false (and nothing touched) for a null control or a channel that is not discrete.
bool DiscreteRender(QObject *control, const TChenRec &c);
// The same rules for a view read beforehand from an image source: a label, shape or picture shows while the bit is
// set, whatever the channel's kind. Nothing for a null control or an invalid view.
void DiscreteRender(QObject *control, const DiscreteView &v);
// Shows an analog channel on a label (value and unit) or gauge (raw word). Returns the signed image word.
int AnalogRender(QObject *control, const TChenRec &c);
// The same rules for a view read beforehand: the label takes the view's text, the gauge its word, and either is
// made visible.
void AnalogRender(QObject *control, const AnalogView &v);
// The output shows the channel's image word, read as signed 16-bit, times `factor`.
bool AnalogShow(scada::AnalogOutput *output, const TChenRec &c, double factor);

double AnalogPoint(PlotSample &points, int i, double x);
double DigitPointBool(PlotSample &points, int i, bool on);

// The message report's lines (the report window hands its list).
void frADDReport(QStringList &report, const QString &line);
void frReportBool(QStringList &report, bool on, const QString &name, const QString &onText, const QString &offText);

int ImIndexBool(bool a, bool b, bool c);

// Sets every channel's ring size and loads folder/<plot's object name>.dat when it exists. The number of points of
// channel 0; -1 when the plot has no channels or the load failed.
int InicialPlot(scada::PlotWidget *plot, int ringSize, const QString &folder);
// The same for a plot model named `name`; *error says why a file could not be loaded, *notes what of a file that
// loaded did not (loadTrendData).
int InicialPlot(scada::PlotModel &plot, const QString &name, int ringSize, const QString &folder,
                QString *error = nullptr, QStringList *notes = nullptr);

} // namespace scada
