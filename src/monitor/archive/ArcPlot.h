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

struct ArcPlotChannel {
    // (OLE date, value) in time order; a point without data adds none, except the first point of a channel,
    // which stands at 0 so that the channel is drawn from the start.
    std::vector<std::pair<double, double>> points;
    bool lacksFirst = false;
};

struct ArcPlotData {
    QString Edit_NameGrapf;
    QList<QPair<QString, QString>> ValueGraphList; // name, value
    std::vector<ArcPlotChannel> channels;
    int missing = 0; // points without data, all channels
    int lackingFirst = 0;
    QString Label_Err; // empty: hidden
};

ArcPlotData BuildArcPlot(const ArcTableData &data, const QString &routeText, const QString &projectName,
                         int intervalSec);

} // namespace scada
