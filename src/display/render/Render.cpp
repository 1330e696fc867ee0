/*
 * Turns channel records into what mimic controls show. kindOf and the View functions read a
 * channel's bit, kind and text from an image source, and the Render overloads apply such a view to
 * whichever control type the QObject turns out to be, writing through the setChanged helpers. Also
 * fills the slots of trend samples, appends report lines, and prepares a trend plot by sizing its
 * channels and loading its saved file. Most functions record their name with SetLastProc on entry.
 */
#include "display/render/Render.h"

#include "platform/Diagnostics.h"
#include "platform/FileRead.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/ShapeOutline.h"
#include "platform/widgets/Valve.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace scada {

namespace {

// Tested in the order alarm, warning, command, flag, so a channel matching several kinds takes the
// first.
DiscreteView::Kind kindOf(const TChenRec &c)
{
    if (TypeErrChen(c))
        return DiscreteView::Alarm;
    if (TypeDangChen(c))
        return DiscreteView::Warning;
    if (TypeComChen(c))
        return DiscreteView::Command;
    if (TypeFlgChen(c))
        return DiscreteView::Flag;
    return DiscreteView::Other;
}

} // namespace

DiscreteView DiscreteViewOf(const TChenRec &c, const ImageSource &img)
{
    DiscreteView v;
    // A channel that is not discrete returns the default view, with valid false and every other
    // field at its default.
    if (!DiscretChen(c))
        return v;
    v.valid = true;
    v.state = FlagEnabled(c, img);
    v.kind = kindOf(c);
    // Only command and flag channels get a caption with their value text, and only alarms get a
    // description; warnings and other kinds get neither.
    if (v.kind == DiscreteView::Command || v.kind == DiscreteView::Flag) {
        QString text, unit;
        ChenToString(c, img, text, unit);
        v.caption = c.Description + QStringLiteral(": ") + text;
    }
    if (v.kind == DiscreteView::Alarm)
        v.description = c.Description;
    return v;
}

AnalogView AnalogViewOf(const TChenRec &c, const ImageSource &img)
{
    AnalogView v;
    // The word is read before the analog check, so a non-analog channel still carries raw but has
    // valid false.
    v.raw = PLCtoInt(c, img);
    if (!AnalogChen(c))
        return v;
    v.valid = true;
    QString text, unit;
    // The view keeps ChenToString's return value; the text and unit it writes out are not used.
    v.text = ChenToString(c, img, text, unit);
    return v;
}

bool DiscreteRender(QObject *control, const TChenRec &c)
{
    SetLastProc("DiscreteRender");
    if (!control || !DiscretChen(c))
        return false;
    // Reads the live image rather than a tick's copy.
    const DiscreteView v = DiscreteViewOf(c, LiveImage());
    SetLastProc("DiscreteRender");
    DiscreteRender(control, v);
    // The bit is returned even when the control is of no type the view overload handles.
    return v.state;
}

void DiscreteRender(QObject *control, const DiscreteView &v)
{
    if (!control || !v.valid)
        return;
    const bool alarm = v.kind == DiscreteView::Alarm;
    const bool commandOrFlag = v.kind == DiscreteView::Command || v.kind == DiscreteView::Flag;
    if (auto *led = qobject_cast<scada::LedRectangle *>(control)) {
        if (alarm) {
            // A rectangular LED shows an alarm by its text and visibility, and a command or flag
            // by its active state; warnings and other kinds leave it untouched.
            setChangedText(led, v.description);
            setChangedShown(led, v.state);
        } else if (commandOrFlag) {
            setChanged(led, v.state, &scada::Led::active, &scada::Led::setActive);
        }
    } else if (auto *round = qobject_cast<scada::LedRound *>(control)) {
        if (alarm)
            setChangedShown(round, v.state);
        else if (commandOrFlag)
            setChanged(round, v.state, &scada::Led::active, &scada::Led::setActive);
    } else if (auto *valve = qobject_cast<scada::Valve *>(control)) {
        // A valve opens with the bit whatever the channel's kind.
        setChanged(valve, v.state, &scada::Valve::opened, &scada::Valve::setOpened);
    } else if (qobject_cast<scada::Label *>(control) || qobject_cast<QLabel *>(control)
               || qobject_cast<scada::ShapeOutline *>(control) || qobject_cast<scada::ImageDisplay *>(control)) {
        setChangedShown(static_cast<QWidget *>(control), v.state);
    }
}

int AnalogRender(QObject *control, const TChenRec &c)
{
    SetLastProc("AnalogRender");
    // Reads the live image; the word is returned even for a null control or a non-analog channel.
    const int v = PLCtoInt(c);
    if (!control || !AnalogChen(c))
        return v;
    SetLastProc("AnalogRender");
    QString text, unit;
    AnalogRender(control, AnalogView{true, v, ChenToString(c, text, unit)});
    return v;
}

void AnalogRender(QObject *control, const AnalogView &v)
{
    if (!control || !v.valid)
        return;
    if (auto *gauge = qobject_cast<scada::Gauge *>(control)) {
        // A gauge takes the raw word, not the formatted text.
        setChanged(gauge, v.raw, &scada::Gauge::progress, &scada::Gauge::setProgress);
        setChangedShown(gauge, true);
    } else if (auto *label = qobject_cast<scada::Label *>(control)) {
        setChangedText(label, v.text);
        setChangedShown(label, true);
    } else if (auto *qlabel = qobject_cast<QLabel *>(control)) {
        setChangedText(qlabel, v.text);
        setChangedShown(qlabel, true);
    }
}

bool AnalogShow(scada::AnalogOutput *output, const TChenRec &c, double factor)
{
    SetLastProc("AnalogShow");
    // The word is read as signed, so 0xFFFF with factor 0.1 shows -0.1; the result is true whether
    // or not an output is given.
    const double v = static_cast<int16_t>(ImageWord(c.Plc, c.Word)) * factor;
    if (output)
        output->setValue(v);
    return true;
}

double AnalogPoint(PlotSample &points, int i, double x)
{
    SetLastProc("AnalogPoint");
    // An index outside 0..9 writes nothing, but x is still returned.
    if (i >= 0 && i <= 9)
        points[static_cast<size_t>(i)] = x;
    return x;
}

double DigitPointBool(PlotSample &points, int i, bool on)
{
    SetLastProc("DigitPointBool");
    // Trace i sits at 90 - 10·i for i 0..5, plus 8 when on: trace 2 on gives 78 in slot 12. Traces
    // 6..9 sit at 0, or at 8 when on.
    static constexpr double kBase[] = {90, 80, 70, 60, 50, 40};
    // An index outside 0..9 writes nothing and returns 0.
    if (i < 0 || i > 9)
        return 0;
    const double level = (i <= 5 ? kBase[i] : 0) + (on ? 8 : 0);
    points[static_cast<size_t>(10 + i)] = level;
    return level;
}

void frADDReport(QStringList &report, const QString &line)
{
    SetLastProc("frADDReport");
    report.append(line);
}

void frReportBool(QStringList &report, bool on, const QString &name, const QString &onText, const QString &offText)
{
    SetLastProc("frReportBool");
    // For example, name "Pump" with on gives " Pump \t: " followed by onText.
    report.append(QLatin1Char(' ') + name + QStringLiteral(" \t: ") + (on ? onText : offText));
}

int ImIndexBool(bool a, bool b, bool c)
{
    SetLastProc("ImIndexBool");
    // The last true argument wins: (true, false, true) gives 3, (true, true, false) gives 2, and
    // all false gives 0.
    return c ? 3 : b ? 2 : a ? 1 : 0;
}

int InicialPlot(scada::PlotWidget *plot, int ringSize, const QString &folder)
{
    if (!plot)
        return -1;
    return InicialPlot(plot->model(), plot->objectName(), ringSize, folder);
}

int InicialPlot(scada::PlotModel &m, const QString &name, int ringSize, const QString &folder, QString *error,
                QStringList *notes)
{
    SetLastProc("InicialPlot");
    // A plot with no channels returns -1 before any ring size is set.
    if (m.channelCount() == 0)
        return -1;
    // Ring sizes are set before the load and stay set even if the load fails.
    for (int i = 0; i < m.channelCount(); ++i)
        m.channel(i).setRingBufferSize(ringSize);
    QString dir = folder;
    // A separator is added only to a non-empty folder that lacks one; an empty folder leaves just
    // name + ".dat".
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    const QString path = dir + name + QStringLiteral(".dat");
    // A name that is there and cannot be read (a loop of links) is said, not taken for a missing file.
    if (PathTaken(path) && !scada::loadTrendData(m, path, error, notes))
        return -1;
    // A missing file is not an error: the result is whatever channel 0 already holds.
    return m.channel(0).count();
}

} // namespace scada
