#pragma once
// Qt's own texts (the standard buttons of message boxes, the edits' context menus, the print dialogs) in Russian,
// like every text of the program, whatever the machine's locale.
#include <QTranslator>
#include <memory>

namespace scada {

// Loads the system's Russian Qt translations (Debian's qt6-translations-l10n) and installs them in the application;
// the translator stays installed while the returned object lives. nullptr when they are not installed.
std::unique_ptr<QTranslator> InstallQtTranslations();

} // namespace scada
