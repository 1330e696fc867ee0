#pragma once
// The plot output of an archive load (Key_ARC_PlotClick): one plot channel per archive channel, its points at their
// times, and the notes on missing points that the plot window shows.
#include "monitor/archive/ArcTableModel.h"
#include "tags/ListView.h"

#include <QList>
#include <QPair>
#include <QString>
#include <vector>

namespace scada {

struct ArcPlotChannel {
    QString name;      // "NameGR" + k
    QString title;     // the row caption, at most 35 characters (else 34 and "..")
    QString axisTitle; // the whole row caption
    bool visible = true; // the row is ticked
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
    // A channel row without exactly seven sub-items: the output stops with " Ошибка в формате данных !".
    bool formatError = false;
};

// rows: the archive channel list ListViewChenARC (its rows in the order of the table's channels).
ArcPlotData BuildArcPlot(const ArcTableData &data, const ListModel &rows, const QString &routeText,
                         const QString &projectName, qint64 firstRecTime, int intervalSec);

} // namespace scada
