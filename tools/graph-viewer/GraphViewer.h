#pragma once
// The graph viewer's program: shows a graph folder saved by the monitor's graph page ("Graph.prm", "Plot.cfg",
// "Plot.dat") on the plot widget, its own texts and Qt's in Russian like the program's.
#include <QString>
#include <QStringList>

namespace scada {

// Runs the viewer in the running application: args are the command line after the program name ([--check]
// [FOLDER]); without a folder it asks for one under System/Chart of `programFolder`. --check loads the folder,
// prints what it found and returns (0 when the points loaded). 2 when there is no graph folder.
int GraphViewerMain(QStringList args, const QString &programFolder);

} // namespace scada
