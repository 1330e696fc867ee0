/*
 * Opens a saved graph folder on a plot widget, either in a window with its own close button or,
 * with --check, as a printed report. GraphViewerMain takes the folder from the arguments or from a
 * folder prompt, builds the window and then calls load. load fills the plot's model from the
 * folder, takes the title from the folder's properties file or else the folder's own name, and
 * gathers the missing items and errors into one problem list. That list decides the --check exit
 * code and, in the window, whether a warning follows the window.
 */
#include "GraphViewer.h"

#include "monitor/graph/GraphCore.h"
#include "monitor/graph/GraphFiles.h"
#include "platform/Prompts.h"
#include "platform/QtTranslations.h"
#include "platform/plot/PlotWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

namespace scada {

namespace {

// What load returns: the title for the window or report, and the missing-item texts followed by
// the error texts.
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
    // The reload reports through two lists rather than a result, so load always returns; every
    // problem reaches the caller only through l.problems.
    ReloadGraphFolder(plot.model(), folder, &missing, &errors);
    l.problems = missing + errors;
    // A graph saved before its axes knew their units takes them from its channel list.
    ListModel rows;
    const QString list = QDir(folder).filePath(QString::fromLatin1(graphfile::kChannels));
    // Runs after the reload, on the model it has just filled; a folder without a channel list
    // skips this step.
    if (QFileInfo::exists(list)) {
        LoadListViewLVF(rows, list);
        ApplyChannelUnits(plot.model(), rows);
    }
    return l;
}

} // namespace

int GraphViewerMain(QStringList args, const QString &programFolder)
{
    // The folder dialog and the message boxes are Qt's own: they speak Russian like the program's.
    const auto qtTexts = InstallQtTranslations();
    // --check counts only as the first argument; removing it leaves the folder at args[0] in both
    // modes.
    const bool check = !args.isEmpty() && args.first() == QLatin1String("--check");
    if (check)
        args.removeFirst();
    QString folder = args.value(0);
    // In --check mode no dialog is shown, so a missing folder goes straight to exit code 2.
    if (folder.isEmpty() && !check)
        folder = Prompts::instance().folderName(QStringLiteral(" Открыть график "),
                                                QDir(programFolder).filePath(QStringLiteral("System/Chart")));
    // Reached with a cancelled prompt (an empty name) or a path that is not a directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        QTextStream(stderr) << "graph-viewer: no graph folder\n";
        return 2;
    }
    // The plot with a close key of its own under it: the program's X server has no window manager to close it.
    QWidget window;
    window.setObjectName(QStringLiteral("GraphViewer"));
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 4);
    auto *plot = new PlotWidget(&window);
    column->addWidget(plot, 1);
    auto *keys = new QHBoxLayout;
    keys->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), &window);
    close->setObjectName(QStringLiteral("BitBtnClose"));
    keys->addWidget(close);
    keys->addSpacing(4);
    column->addLayout(keys);
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
    // Loaded only after the widgets exist, because it fills the plot widget's model; in --check
    // mode the window is built but never shown.
    const Loaded l = load(*plot, folder);
    if (check) {
        QTextStream out(stdout);
        out << "title: " << l.title << "\nchannels: " << plot->model().channelCount() << "\n";
        for (const QString &p : l.problems)
            out << "problem: " << p << "\n";
        // Exit code 1 when anything was missing or failed, 0 otherwise.
        return l.problems.isEmpty() ? 0 : 1;
    }
    window.setWindowTitle(QStringLiteral("График: ") + l.title);
    window.resize(1279, 932);
    window.show();
    // The warning is raised after show(), with the graph window already on screen.
    if (!l.problems.isEmpty())
        Prompts::instance().warning(l.problems.join(QLatin1Char('\n')), QStringLiteral("График"));
    return QApplication::exec();
}

} // namespace scada
