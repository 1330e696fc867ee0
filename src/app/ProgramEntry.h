#pragma once
// The program entry's work, on the application object that main() made: the start checks, every window once in
// the fixed order, then the message loop until the main window closes. Returns the program's exit status.
#include <QString>

namespace scada {

// How a refused start's line on the standard error begins (scripts/run looks for it).
inline constexpr const char *kRefusalLead = "Запуск отклонён: ";

// Exit statuses of a refused start (each after its message).
inline constexpr int kExitSecondInstance = 1;
inline constexpr int kExitScreenTooSmall = 2;
inline constexpr int kExitTagTables = 3;
inline constexpr int kExitNoLock = 4; // the runtime folder takes no lock file
// A shutdown that could not save everything (each failure was said on the standard error).
inline constexpr int kExitSavesFailed = 5;

int RunProgram(const QString &programFolder);

} // namespace scada
