// The separate graph viewer: a graph folder saved by the graph page opened by the real program (its --check mode
// loads the folder and exits), and the monitor's way of starting it next to the program without a shell.
#include "GraphViewer.h"
#include "monitor/graph/GraphCore.h"
#include "monitor/graph/GraphFiles.h"
#include "monitor/view/MonitorCommands.h"
#include "platform/Paths.h"
#include "platform/plot/PlotWidget.h"
#include "plc/settings/PlcSettings.h"
#include "support/ChannelRows.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace scada;
using namespace scada::test;

namespace {

class GraphViewer : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString saveGraph()
    {
        const QString folder = dir.filePath(QStringLiteral("System/Chart/gTest"));
        QDir().mkpath(folder);
        ListModel rows;
        rows.setCheckable(true);
        rows.add(graphChannelRow(QStringLiteral("Температура"), QStringLiteral("0.10"),
                                 {.coef = QStringLiteral("10")}));
        PlotWidget widget;
        GraphCore core(widget.model());
        EXPECT_EQ(core.CreateGraph(rows, folder, false, false), GraphCore::Build::Built);
        widget.model().channel(0).addXY(45306.5, 21.5);
        GraphProps props;
        props.set(graphkey::Name, QStringLiteral("Тест"));
        props.set(graphkey::Place, folder);
        GraphSaveRequest req;
        req.plot = &widget.model();
        req.props = &props;
        QStringList errors;
        EXPECT_TRUE(SaveGraphFolder(req, QDateTime(QDate(2024, 2, 1), QTime(8, 30)), &errors));
        return folder;
    }
    static QString viewer() { return binaryDir() + QStringLiteral("/tools/graph-viewer/graph-viewer"); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(GraphViewer, OpensASavedGraphFolder)
{
    const QString folder = saveGraph();
    OwnedProcess p;
    p.start(viewer(), {QStringLiteral("--check"), folder});
    ASSERT_TRUE(p.waitForFinished(kHangMs));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("title: Тест"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("channels: 1"))) << qPrintable(out);
    p.start(viewer(), {QStringLiteral("--check"), dir.filePath(QStringLiteral("none"))});
    ASSERT_TRUE(p.waitForFinished(kHangMs));
    EXPECT_EQ(p.exitCode(), 2);
}

TEST_F(GraphViewer, StartedByItsPathNextToTheProgram)
{
    SetPathGlobals(dir.path());
    QDir().mkpath(PathINI);
    // A stand-in viewer that leaves a mark in its working folder (the program folder).
    const QString fake = dir.filePath(QStringLiteral("graph-viewer"));
    writeFile(fake, "#!/bin/sh\ntouch started\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;
    ASSERT_TRUE(StartGraphViewer(&error)) << qPrintable(error);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath(QStringLiteral("started"))); }, kHangMs));

    // The name is the one the program read from "Options.ini" as it started.
    writeFile(PathINI + QStringLiteral("/Options.ini"), "[PLOT]\r\nGraphViewer=../../bin/sh\r\n");
    EXPECT_TRUE(StartGraphViewer(&error)) << "the file read at the start had no name: the default";
    ResetOptionsFile();
    EXPECT_FALSE(StartGraphViewer(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("отвергнуто")));
    writeFile(PathINI + QStringLiteral("/Options.ini"), "[PLOT]\r\nGraphViewer=no-such-viewer\r\n");
    ResetOptionsFile();
    EXPECT_FALSE(StartGraphViewer(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("не запущена")));
}

// Started without a folder, the viewer asks for one in its own folder dialog, which speaks Russian like the program
// (the test program itself installs no translations); cancelled, it ends without a graph.
TEST_F(GraphViewer, AsksForTheFolderInRussian)
{
    QDir().mkpath(dir.filePath(QStringLiteral("System/Chart")));
    struct Seen {
        QString title, directory;
        QStringList labels, buttons;
    } seen;
    bool found = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || found)
            return;
        found = true;
        seen.title = dialog->windowTitle();
        seen.directory = dialog->directory().absolutePath();
        for (const QLabel *l : dialog->findChildren<QLabel *>())
            if (l->isVisible() && !l->text().isEmpty())
                seen.labels << l->text();
        for (const QAbstractButton *b : dialog->findChildren<QPushButton *>())
            if (b->isVisible())
                seen.buttons << b->text().remove(QLatin1Char('&'));
        dialog->reject();
    });
    poll.start(20);
    EXPECT_EQ(GraphViewerMain({}, dir.path()), 2);
    poll.stop();
    ASSERT_TRUE(found) << "no folder dialog";
    EXPECT_EQ(seen.title, QStringLiteral(" Открыть график "));
    EXPECT_EQ(seen.directory, QDir(dir.filePath(QStringLiteral("System/Chart"))).absolutePath());
    ASSERT_FALSE(seen.labels.isEmpty());
    ASSERT_FALSE(seen.buttons.isEmpty());
    // Every caption of the dialog is Russian: Cyrillic letters and no Latin ones.
    for (const QString &t : seen.labels + seen.buttons) {
        EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << t.toStdString();
        EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]")))) << t.toStdString();
    }
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Отмена"))) << seen.buttons.join(u'|').toStdString();
    // The translations leave with the viewer.
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// The program's X server has no window manager: the viewer's window closes by a key of its own, which ends it.
TEST_F(GraphViewer, ClosesByItsOwnKey)
{
    const QString folder = saveGraph();
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (clicked || w->objectName() != QLatin1String("GraphViewer") || !w->isVisible())
                continue;
            auto *close = w->findChild<QPushButton *>(QStringLiteral("BitBtnClose"));
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
            EXPECT_TRUE(close->isVisible());
            // The key lies within the window, below the plot.
            EXPECT_TRUE(w->rect().contains(close->geometry()));
            clicked = true;
            close->click();
        }
    });
    poll.start(20);
    QTimer::singleShot(30000, &poll, [] { QApplication::quit(); }); // a viewer that never shows ends the test
    EXPECT_EQ(GraphViewerMain({folder}, dir.path()), 0);
    poll.stop();
    EXPECT_TRUE(clicked) << "no viewer window";
}
