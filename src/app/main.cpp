// The program entry: the catch of the stop signals, the application object and its translations, then the start
// checks, every window once, in the fixed order, and the message loop (RunProgram). Every path derives from the
// program's own folder.
#include "app/StopSignals.h"
#include "platform/ExceptionLine.h"
#include "platform/LocalZone.h"
#include "app/ProgramEntry.h"
#include "platform/QtTranslations.h"

using namespace scada;

int main(int argc, char *argv[])
{
    // Before any thread reads the environment: local time from the zone read once, not a look at it per conversion.
    PinLocalTimeZone();
    // First of all: a service stop at any later instant is kept for the shutdown sequence, also one that comes
    // while the application object connects to its display.
    StopSignalCatch stops(StopSignalCatch::Afterwards::Ignored);
    ScadaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SCADA"));
    const auto qtTexts = InstallQtTranslations();
    if (!qtTexts)
        qWarning("Qt's Russian translations are not installed (qt6-translations-l10n): its dialogs speak English");
    return RunProgram(QCoreApplication::applicationDirPath());
}
