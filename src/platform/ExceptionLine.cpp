/*
 * Builds the program-wide exception line and sends it to whoever takes it. emitLine counts each
 * line, asks the engine-line callback for the script text, builds the line with TakeExceptionLine
 * and hands it to the sink, or to the standard error when there is none. setExceptionLineSink
 * installs the sink and engine-line callbacks together and remembers their object, so that
 * releaseExceptionLineSink clears only its own. setExceptionSink also routes reports from other
 * threads into emitLine. runGuarded, and through it notify, turns any exception into a report that
 * names the sender's class.
 */
#include "platform/ExceptionLine.h"

#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/Format.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace scada {

namespace {
// The line names a class as the program's windows and errors are named (TMonitor, ERangeError): the namespaces of
// the code that holds them are no part of the name.
QString bareClassName(const QString &name)
{
    // The last "::" counts: "scada::ui::TMonitor" gives "TMonitor", and "ERangeError" stays as it
    // is.
    const qsizetype at = name.lastIndexOf(QLatin1String("::"));
    return at < 0 ? name : name.mid(at + 2);
}
} // namespace

QString TakeExceptionLine(const QDateTime &now, const QString &senderClass, const QString &exceptionClass,
                          const QString &message, const QByteArray &engineLine)
{
    // Taking the context clears its one-shot parts, so each exception line consumes them once. A
    // typical result is "<time>> TMonitor> <engine text>TMonitor.Timer1Timer.> ERangeError :
    // "Range check error" ".
    const QString c = fromCp1251(engineLine) + TakeDiagnosticsContext();
    return formatDateTime(now) + QStringLiteral("> ") + bareClassName(senderClass) + QStringLiteral("> ") + c +
           QStringLiteral("> ") + bareClassName(exceptionClass) + QStringLiteral(" : \"") + message +
           QStringLiteral("\" ");
}

namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}
std::function<QByteArray()> &engineLine()
{
    static std::function<QByteArray()> l;
    return l;
}

// The sink that setExceptionLineSink installed, while no other line took its place.
ExceptionLineSink *&lineSink()
{
    static ExceptionLineSink *s = nullptr;
    return s;
}

std::atomic<int> linesReported{0};

void emitLine(const QString &senderClass, const QString &exceptionClass, const QString &message)
{
    // The count grows even when the line only goes to the standard error.
    ++linesReported;
    const QString line = TakeExceptionLine(Clock::instance().now(), senderClass, exceptionClass, message,
                                           engineLine() ? engineLine()() : QByteArray());
    if (sink())
        sink()(line);
    else
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
} // namespace

void ScadaApplication::setExceptionSink(std::function<void(const QString &)> s)
{
    // A plain sink belongs to no object, so a later releaseExceptionLineSink by the previous
    // object leaves it in place.
    lineSink() = nullptr;
    sink() = std::move(s);
    // Failures reported below the display (server threads, work handed to this thread) take the same line.
    SetExceptionReporter(
        [](const QString &senderClass, const ExceptionText &e) { emitLine(senderClass, e.className, e.message); });
}

int ScadaApplication::linesReported() { return scada::linesReported.load(); }

void ScadaApplication::setEngineLine(std::function<QByteArray()> line) { engineLine() = std::move(line); }

void ScadaApplication::setExceptionLineSink(ExceptionLineSink *s)
{
    if (!s) {
        // Both callbacks are cleared: lines go to the standard error and carry no engine text.
        setExceptionSink({});
        setEngineLine({});
        return;
    }
    setExceptionSink([s](const QString &line) { s->addExceptionLine(line); });
    setEngineLine([s] { return s->engineLine(); });
    // Set after setExceptionSink, which has just cleared it.
    lineSink() = s;
}

void ScadaApplication::releaseExceptionLineSink(ExceptionLineSink *s)
{
    // A sink of another object, or one set since through setExceptionSink, stays.
    if (s && lineSink() == s)
        setExceptionLineSink(nullptr);
}

void ScadaApplication::report(const QObject *sender, const char *exceptionClass, const QString &message)
{
    // Without a sender the line names "nil".
    const QString senderClass = sender ? QString::fromLatin1(sender->metaObject()->className()) : QStringLiteral("nil");
    emitLine(senderClass, QString::fromLatin1(exceptionClass), message);
}

void ScadaApplication::runGuarded(const QObject *sender, const std::function<void()> &f)
{
    try {
        f();
    } catch (const ScadaError &e) {
        // ScadaError is caught before std::exception, from which it derives, so the line gets its
        // own class name.
        report(sender, e.className(), QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        report(sender, "Exception", QString::fromUtf8(e.what()));
    } catch (...) {
        report(sender, "Exception", QStringLiteral("unknown exception"));
    }
}

bool ScadaApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    // When the handler throws, handled stays false, so the event counts as not handled.
    runGuarded(receiver, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void ScadaApplication::reportFault(const QString &exceptionClass, const QString &message)
{
    // Called through a signal, sender() is the emitting object; called directly, it is nullptr and
    // the line says "nil". Characters of the class name outside Latin-1 become '?'.
    report(sender(), exceptionClass.toLatin1().constData(), message);
}

} // namespace scada
