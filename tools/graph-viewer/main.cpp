// graph-viewer [FOLDER]: shows a graph folder saved by the monitor's graph page. Without an argument it asks for a
// folder under System/Chart next to the program. --check FOLDER loads the folder, prints what it found and exits
// (0 when the points loaded).
#include "GraphViewer.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return scada::GraphViewerMain(app.arguments().mid(1), QCoreApplication::applicationDirPath());
}
