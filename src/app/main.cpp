// The program entry: the start checks, then every window once, in the fixed order, then the message loop.
#include "display/shell/AppWindows.h"
#include "display/shell/ExceptionLine.h"
#include "display/shell/StartChecks.h"
#include "display/shell/StopSignals.h"
#include "platform/Prompts.h"
#include "platform/QtTranslations.h"
#include "tags/Address_Unit.h"

#include <QGuiApplication>
#include <QScreen>

using namespace scada;

int main(int argc, char *argv[])
{
    ScadaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SCADA"));
    const auto qtTexts = InstallQtTranslations();
    if (!qtTexts)
        qWarning("Qt's Russian translations are not installed (qt6-translations-l10n): its dialogs speak English");
    // From here on a termination signal is kept for the shutdown sequence instead of ending the program at once.
    StopSignals stop;

    // Nothing else may start when another instance runs or the screen is too small.
    SingleInstanceGuard guard;
    if (!guard.acquire()) {
        Prompts::instance().error(SecondInstanceMessage());
        return 1;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (const QString refusal = ScreenCheckMessage(screen ? screen->size() : QSize()); !refusal.isEmpty()) {
        Prompts::instance().error(refusal);
        return 2;
    }
    QString error;
    if (!LoadTagTables(&error)) {
        Prompts::instance().error(error);
        return 3;
    }

    AppWindows windows(QCoreApplication::applicationDirPath());
    windows.create();
    windows.stopOn(stop);
    return app.exec();
}
