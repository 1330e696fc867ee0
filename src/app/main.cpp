// The program entry.
#include "platform/Codec1251.h"
#include "tags/My_SCADA_ToolsUnit.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SCADA"));
    SetPathGlobals(QCoreApplication::applicationDirPath());

    QMainWindow w;
    w.setObjectName(QStringLiteral("Monitor"));
    auto *label = new QLabel(QStringLiteral("SCADA: %1").arg(PathExe), &w);
    w.setCentralWidget(label);
    w.resize(800, 600);
    w.show();
    return app.exec();
}
