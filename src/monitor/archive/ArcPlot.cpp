/*
 * Builds the plot output from a loaded archive table. BuildArcPlot walks each channel's points and
 * places them on an OLE-date axis from the table's origin and interval. It converts present values
 * through the channel's record, marks missing ones, and composes the property list and a note on
 * missing points. AddArcPlotPoints later copies one such channel into a plot channel, turning the
 * noData flag into null point kinds.
 */
#include "monitor/archive/ArcPlot.h"

#include "platform/Diagnostics.h"
#include "platform/OleDate.h"
#include "platform/Format.h"
#include "platform/plot/PlotModel.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"

namespace scada {

namespace {

// The value of a point as the plot draws it: the channel's converted value.
double plotValue(const TChenRec &c, uint32_t raw)
{
    QString text, unit;
    // Only the format DWORD (any case, blanks trimmed) takes the 32-bit conversion; every other
    // format uses the low 16 bits of the raw word. The text and unit are discarded.
    if (c.Format.trimmed().toUpper() == QLatin1String("DWORD"))
        return static_cast<double>(ChenRecDWordToVal(raw, c, text, unit));
    return static_cast<double>(ChenRecToVal(static_cast<uint16_t>(raw), c, text, unit));
}

} // namespace

void AddArcPlotPoints(PlotChannel &to, const ArcPlotChannel &from)
{
    // Three parallel arrays, one entry per point, handed to the plot channel in a single addPoints
    // call.
    std::vector<double> xs, ys;
    std::vector<uint8_t> kinds;
    xs.reserve(from.points.size());
    ys.reserve(from.points.size());
    kinds.reserve(from.points.size());
    for (const ArcPlotPoint &pt : from.points) {
        xs.push_back(pt.x);
        ys.push_back(pt.y);
        kinds.push_back(uint8_t(pt.noData ? PointKind::Null : PointKind::Normal));
    }
    to.addPoints(std::move(xs), std::move(ys), std::move(kinds));
}

ArcPlotData BuildArcPlot(const ArcTableData &data, const QString &routeText, const QString &projectName,
                         int intervalSec)
{
    SetLastProc("Key_ARC_PlotClick");
    ArcPlotData out;
    const int channels = static_cast<int>(data.channels.size());
    out.Edit_NameGrapf = routeText + QStringLiteral(" ( ") + projectName + QStringLiteral(" ) ");
    out.ValueGraphList = {{QStringLiteral("Название"), routeText},
                          {QStringLiteral("Начало"), formatMonthDateTime(ArcSecondsToTime(data.table->origin()))},
                          {QStringLiteral("Интервал"), QString::number(intervalSec) + QStringLiteral(" сек.")},
                          {QStringLiteral("Каналов"), QString::number(channels)},
                          {QStringLiteral("Точек в канале"), QString::number(data.points)},
                          {QStringLiteral("Всего точек"), QString::number(static_cast<qint64>(data.points) * channels)}};
    for (int k = 0; k < channels; ++k) {
        ArcPlotChannel ch;
        const TChenRec &c = data.channels[static_cast<size_t>(k)];
        ch.points.reserve(static_cast<size_t>(data.points));
        // OLE dates are linear in archive seconds: one day is 1.
        const double x0 = toOleDate(ArcSecondsToTime(data.table->origin()));
        // The step in days: point j sits j intervals after the origin, so at a 600 s interval
        // point 3 is 1800 / ArcSecondsPerDay days later.
        const double dx = static_cast<double>(data.table->interval()) / ArcSecondsPerDay;
        for (int j = 0; j < data.points; ++j) {
            const double x = x0 + j * dx;
            const ArcPoint v = data.table->value(k, j);
            if (!v) {
                ++out.missing;
                // A missing first point is a real value of 0, so the line starts at the origin;
                // every later missing point is a gap.
                if (j == 0) {
                    ch.points.push_back({x, 0.0, false});
                    ch.lacksFirst = true;
                    ++out.lackingFirst;
                } else {
                    ch.points.push_back({x, 0.0, true});
                }
                continue;
            }
            ch.points.push_back({x, plotValue(c, *v), false});
        }
        out.channels.push_back(std::move(ch));
    }
    // channels > 0 guards the division below.
    if (out.missing > 0 && channels > 0) {
        // The note gives missing points per channel by integer division: 7 missing over 3 channels
        // reports 2.
        const int missing = out.missing / channels;
        out.Label_Err = QStringLiteral("Внимание!  Данные в архиве фрагментированы! ") +
                        RussianPlural(missing, u"Пропущена ", u"Пропущено ", u"Пропущено ") +
                        CountText(missing, u"точка", u"точки", u"точек") + QLatin1Char('.');
        // The remark on the first points is added only when more than one channel lacks its first
        // point.
        if (out.lackingFirst > 1)
            out.Label_Err += QStringLiteral(" Значение первых точек показано условно.");
    }
    return out;
}

} // namespace scada
