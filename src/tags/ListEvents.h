#pragma once
// The operator-action list and the diagnostics trace.
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class QObject;

namespace scada {

struct TListAction {
    int32_t Code = 0;
    QString Category;
    QString Date;
    QString Time;
    QString Operator;
    QString Message;
    QString Value;
};

struct TListEvents {
    int32_t Index = -1;
    int32_t Count = 0;
    std::array<TListAction, 101> Items;
};

extern TListEvents ListEvents;

void ClrListAction();
void AddListAction(int code, const QString &category, const QString &message, const QString &value);

// Diagnostics globals. Written from the GUI thread and, by server handlers, from their threads: each text is
// replaced whole under DiagMutex().
extern QString CurModule;
extern QString CurProc;
// The routine last entered: always a string literal, so that recording it costs one store on the hot paths.
extern std::atomic<const char *> LastProc;
extern QString LastAction;
extern QString DiagMessage;
extern QString DiagArg;
extern QString DiagHint;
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

} // namespace scada
