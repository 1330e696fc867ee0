#pragma once
// Paths of the system's folder tree. The system writes its relative paths with backslashes ("System\INI");
// files carried over from an old installation may differ in case ("OPTIONS.INI", ".iom").
#include <QString>

namespace scada {

// "System\INI" -> "System/INI".
QString nativeRelative(const QString &windowsRelative);

// dir + "/" + relative (backslashes turned into slashes), the relative part resolved component by component
// without regard to case where the exact name does not exist. When nothing matches, the exact joined path.
QString findPath(const QString &dir, const QString &relative);

// Whether a name is a plain file name: not empty, not "." or "..", without a path separator, ":" or a
// control character. Names taken from configuration or from operators pass here before they name a file.
bool isPlainFileName(const QString &name);
// A text made a file name: every character of \ / : * . ? " < > | replaced by `c`.
QString correctedFileName(const QString &text, QChar c);

// The message for a file name of the project folder that isPlainFileName refused; `what` says whose file it is
// ("конфигурации сети", "протокола", "проекта").
QString refusedFileNameText(const QString &what, const QString &name);

} // namespace scada
