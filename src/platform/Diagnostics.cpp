/*
 * Keeps the diagnostics globals and the route by which a failure reaches the exception line.
 * SetCurrent, SetLastAction and SetLastProc record where the program is. TakeDiagnosticsContext
 * turns that record into the context text and clears its one-shot parts, while ResetDiagnostics
 * clears all of it. Reports pass through one installed reporter, which is swapped under its own
 * mutex; ReportException runs it on the application's thread and falls back to the standard error
 * when none is installed.
 */
#include "platform/Diagnostics.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Format.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <exception>

namespace scada {

QString CurModule;
QString CurProc;
std::atomic<const char *> LastProc{""};
QString LastAction;
QString DiagMessage;
QString DiagArg;
QString DiagHint;
bool DiagFlag = false;

std::mutex &DiagMutex()
{
    // Built on first use, so a lock taken while another unit is being statically initialized still
    // finds it constructed.
    static std::mutex m;
    return m;
}

QString LastProcText() { return QString::fromLatin1(LastProc.load(std::memory_order_relaxed)); }

void SetCurrent(const char *module, const char *proc)
{
    std::lock_guard lock(DiagMutex());
    CurModule = QString::fromLatin1(module);
    CurProc = QString::fromLatin1(proc);
}

void SetLastAction(const QObject *control)
{
    const auto *w = qobject_cast<const QWidget *>(control);
    if (!w)
        return;
    // The text is built before the lock is taken, so the lock covers only the assignment. A button
    // named Key_Exit with the tool tip Exit gives "<time>:Key_Exit(Exit).".
    QString a = formatDateTime(Clock::instance().now()) + QLatin1Char(':') + w->objectName();
    if (!w->toolTip().isEmpty())
        a += QLatin1Char('(') + w->toolTip() + QStringLiteral(").");
    std::lock_guard lock(DiagMutex());
    LastAction = a;
}

QString TakeDiagnosticsContext()
{
    std::lock_guard lock(DiagMutex());
    QString c;
    if (!DiagMessage.isEmpty())
        c += QStringLiteral("ExM: ") + DiagMessage + QLatin1Char('.');
    if (!LastAction.isEmpty())
        c += QStringLiteral("Key: ") + LastAction + QLatin1Char('.');
    // Module and handler are printed even when empty, as "..", and are not cleared, since they
    // still say where the program is. Module TMonitor and handler Timer1Timer give
    // "TMonitor.Timer1Timer.".
    c += CurModule + QLatin1Char('.') + CurProc + QLatin1Char('.');
    if (const QString last = LastProcText(); !last.isEmpty())
        c += QStringLiteral("Fun: ") + last + QLatin1Char('.');
    if (!DiagArg.isEmpty())
        c += QStringLiteral("Arg: ") + DiagArg + QLatin1Char('.');
    if (!DiagHint.isEmpty())
        c += QStringLiteral("Hnt: ") + DiagHint + QLatin1Char('.');
    DiagFlag = false;
    DiagMessage.clear();
    DiagArg.clear();
    DiagHint.clear();
    LastProc.store("");
    return c;
}

void ResetDiagnostics()
{
    std::lock_guard lock(DiagMutex());
    CurModule.clear();
    CurProc.clear();
    LastProc.store("");
    LastAction.clear();
    DiagMessage.clear();
    DiagArg.clear();
    DiagHint.clear();
    DiagFlag = false;
}

ExceptionText DescribeCurrentException()
{
    try {
        // Rethrows the exception being handled; outside a catch block there is none, and
        // std::terminate is called.
        throw;
    } catch (const ScadaError &e) {
        return {QString::fromLatin1(e.className()), QString::fromUtf8(e.what())};
    } catch (const std::exception &e) {
        return {QStringLiteral("Exception"), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("Exception"), QStringLiteral("unknown exception")};
    }
}

namespace {

std::mutex &reporterMutex()
{
    static std::mutex m;
    return m;
}

ExceptionReporter &reporter()
{
    static ExceptionReporter r;
    return r;
}

void deliver(const QString &senderClass, const ExceptionText &e)
{
    ExceptionReporter r;
    {
        std::lock_guard lock(reporterMutex());
        // The reporter is copied under the lock and called outside it. A reporter that installs
        // another one through SetExceptionReporter would otherwise lock reporterMutex twice, and a
        // slow reporter would hold up other threads.
        r = reporter();
    }
    if (r) {
        try {
            r(senderClass, e);
            return;
        } catch (...) {
            // The line itself failed: the standard error still gets the report.
        }
    }
    // Reached when no reporter is installed or when the reporter threw.
    std::fprintf(stderr, "%s> %s : \"%s\"\n", senderClass.toLocal8Bit().constData(),
                 e.className.toLocal8Bit().constData(), e.message.toLocal8Bit().constData());
}

} // namespace

void SetExceptionReporter(ExceptionReporter r)
{
    std::lock_guard lock(reporterMutex());
    reporter() = std::move(r);
}

void ReportException(const QString &senderClass, const ExceptionText &exception)
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object, or on its thread already, the report is delivered at once.
    // Otherwise both texts are captured by value and queued to the application's event loop, so
    // delivery happens only once that loop runs.
    if (!app || QThread::currentThread() == app->thread()) {
        deliver(senderClass, exception);
        return;
    }
    QMetaObject::invokeMethod(app, [senderClass, exception] { deliver(senderClass, exception); },
                              Qt::QueuedConnection);
}

void ReportCurrentException(const QString &senderClass) { ReportException(senderClass, DescribeCurrentException()); }

} // namespace scada
