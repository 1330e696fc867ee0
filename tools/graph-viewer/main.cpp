// graph-viewer [FOLDER]: shows a graph folder saved by the monitor's graph page ("Graph.prm", "Plot.cfg",
// "Plot.dat") on the plot widget. Without an argument it asks for a folder under System/Chart next to the program.
// --check FOLDER loads the folder, prints what it found and exits (0 when the points loaded).
#include "monitor/graph/GraphFiles.h"
#include "platform/plot/PlotWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include "platform/Prompts.h"
#include <QTextStream>

using namespace scada;

namespace {

struct Loaded {
    QString title;
    QStringList problems;
};

Loaded load(PlotWidget &plot, const QString &folder)
{
    Loaded l;
    GraphProps props;
    props.load(QDir(folder).filePath(QString::fromLatin1(graphfile::kProps)));
    l.title = props.value(graphkey::Name);
    if (l.title.isEmpty())
        l.title = QFileInfo(folder).fileName();
    QStringList missing, errors;
    ReloadGraphFolder(plot.model(), folder, &missing, &errors);
    l.problems = missing + errors;
    return l;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool check = !args.isEmpty() && args.first() == QLatin1String("--check");
    if (check)
        args.removeFirst();
    QString folder = args.value(0);
    if (folder.isEmpty() && !check)
        folder = QFileDialog::getExistingDirectory(nullptr, QStringLiteral(" Открыть график "),
                                                   QDir(app.applicationDirPath()).filePath(QStringLiteral("System/Chart")));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        QTextStream(stderr) << "graph-viewer: no graph folder\n";
        return 2;
    }
    PlotWidget plot;
    const Loaded l = load(plot, folder);
    if (check) {
        QTextStream out(stdout);
        out << "title: " << l.title << "\nchannels: " << plot.model().channelCount() << "\n";
        for (const QString &p : l.problems)
            out << "problem: " << p << "\n";
        return l.problems.isEmpty() ? 0 : 1;
    }
    plot.setWindowTitle(QStringLiteral("График: ") + l.title);
    plot.resize(1279, 932);
    plot.show();
    if (!l.problems.isEmpty())
        Prompts::instance().warning(l.problems.join(QLatin1Char('\n')), QStringLiteral("График"));
    return app.exec();
}
