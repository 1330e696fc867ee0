#pragma once
// The plot output of an archive load (Key_ARC_PlotClick): the points of each archive channel at their times, the
// properties and the note on missing points that the archive plot's trend window shows. The trend window builds
// its channels and axes from the archive channel rows as it does for a saved graph.
#include "monitor/archive/ArcTableModel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <vector>

namespace scada {

struct ArcPlotPoint {
    double x = 0; // OLE date
    double y = 0;
    bool noData = false; // the archive holds no value at x: the plot shows a gap there, never a line across it
    friend bool operator==(const ArcPlotPoint &, const ArcPlotPoint &) = default;
};

struct ArcPlotChannel {
    // One point per archive point, in time order. The first point of a channel without data stands at 0, so that
    // the channel is drawn from the start; every other point without data is a gap.
    std::vector<ArcPlotPoint> points;
    bool lacksFirst = false;
};

struct ArcPlotData {
    QString Edit_NameGrapf;
    QList<QPair<QString, QString>> ValueGraphList; // name, value
    std::vector<ArcPlotChannel> channels;
    int missing = 0; // points without data, all channels
    int lackingFirst = 0;
    QString Label_Err; // empty: hidden
    QString station;   // whose archive it is, for the printed page
};

class PlotChannel;
// Appends the points of an archive channel to a plot channel, those without data as null points (gaps).
void AddArcPlotPoints(PlotChannel &to, const ArcPlotChannel &from);

ArcPlotData BuildArcPlot(const ArcTableData &data, const QString &routeText, const QString &projectName,
                         int intervalSec);

} // namespace scada
