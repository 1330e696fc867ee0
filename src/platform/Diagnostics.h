#pragma once
// The diagnostics context: where the program last was (window module and handler, library routine, last user
// action) and the extra texts of the exception line, plus the route by which a failure that no caller can take
// reaches that line. Below every other layer, so that any unit may record where it is.
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QObject;

namespace scada {

// Written from the GUI thread and, by server handlers, from their threads: each text is replaced whole under
// DiagMutex().
extern QString CurModule;
extern QString CurProc;
// The routine last entered: always a string literal, so that recording it costs one store on the hot paths.
extern std::atomic<const char *> LastProc;
extern QString LastAction;
// Texts a routine may leave for the next exception line, which prints and clears them. No routine of the program
// leaves one at present: the line prints them only where one was set.
extern QString DiagMessage;
extern QString DiagArg;
extern QString DiagHint;
// Lowered with the texts above at every exception line; nothing raises it or reads it.
extern bool DiagFlag;

std::mutex &DiagMutex();

// Records the routine last entered; `name` must be a string literal.
inline void SetLastProc(const char *name) { LastProc.store(name, std::memory_order_relaxed); }
QString LastProcText();
// Records the handler being run.
void SetCurrent(const char *module, const char *proc);
// The control that the user acted on; nothing for nullptr or a non-visual object.
void SetLastAction(const QObject *control);

// The diagnostics context as the exception line prints it ("ExM: ", "Key: ", module "." routine ".", "Fun: ",
// "Arg: ", "Hnt: " parts); consumes the message, last routine, argument, hint and flag.
QString TakeDiagnosticsContext();

// Back to the start state (tests).
void ResetDiagnostics();

// The exception being handled, as the exception line names it: the project's class name for its own errors,
// "Exception" for any other.
struct ExceptionText {
    QString className;
    QString message;
};
// Call only inside a catch block.
ExceptionText DescribeCurrentException();

// Receives failures for the exception line, on the application's thread. The program installs one when its
// exception line exists; without one a report goes to the standard error.
using ExceptionReporter = std::function<void(const QString &senderClass, const ExceptionText &exception)>;
void SetExceptionReporter(ExceptionReporter reporter);
// Reports a failure from any thread; the reporter runs on the application's thread, later when called from
// another one.
void ReportException(const QString &senderClass, const ExceptionText &exception);
// Reports the exception being handled; call only inside a catch block.
void ReportCurrentException(const QString &senderClass);

} // namespace scada
