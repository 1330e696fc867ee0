#pragma once
// The program-wide exception line: every exception that no handler caught becomes one line of the PLC manager's
// message pane, and the program keeps running.
#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace scada {

// The line for one exception, built from the diagnostics globals and the engine's current line text; clears the
// diagnostics message, last routine, argument and hint and the diagnostics flag, as the line consumes them.
QString TakeExceptionLine(const QDateTime &now, const QString &senderClass, const QString &exceptionClass,
                          const QString &message, const QByteArray &engineLine);

// The application object: routes exceptions thrown from event handlers to the exception sink.
class ScadaApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;

    // Receives each line; without a sink (before the PLC manager exists) the line goes to the standard error.
    static void setExceptionSink(std::function<void(const QString &)> sink);
    // The engine's current line text, copied into the line's context.
    static void setEngineLine(std::function<QByteArray()> line);

    bool notify(QObject *receiver, QEvent *event) override;

    // Reports one caught exception as notify() does (tests, timers of other threads' hand-overs).
    static void report(const QObject *sender, const char *exceptionClass, const QString &message);
    // How many exception lines were written since the program started.
    static int linesReported();
    // Runs `f`; what it throws becomes the exception line, with `sender` as its sender.
    static void runGuarded(const QObject *sender, const std::function<void()> &f);

public slots:
    // A fault a window's core caught and hands over by a signal, reported with the signal's sender.
    void reportFault(const QString &exceptionClass, const QString &message);
};

// A slot whose exceptions become the exception line right where they are thrown. notify() reports them too, but
// only after they have unwound through Qt's own frames (a timer's, a button's click), which are not built for
// exceptions and leak what they hold. Every handler the program connects goes through this; `sender` is the
// timer or the control, as the line names it.
template <class F>
auto guarded(const QObject *sender, F f)
{
    return [sender, f = std::move(f)] { ScadaApplication::runGuarded(sender, f); };
}

} // namespace scada
