#pragma once
// The program-wide exception line: every exception that no handler caught becomes one line of the PLC manager's
// message pane, and the program keeps running.
#include "platform/ExceptionLineSink.h"

#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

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
    // Both from the one that takes the lines and knows the engine's line; nullptr: neither.
    static void setExceptionLineSink(ExceptionLineSink *sink);
    // Neither, when `sink` still takes the lines (a sink that goes gives them back; another's stay).
    static void releaseExceptionLineSink(ExceptionLineSink *sink);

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

namespace detail {
// Calls `f` with the leading arguments of the signal that it takes, as a connect with the bare slot would.
template <std::size_t N, class F, class Tuple>
void CallWithLeading(F &f, Tuple &args)
{
    constexpr bool fits = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
    }(std::make_index_sequence<N>{});
    if constexpr (fits) {
        [&]<std::size_t... I>(std::index_sequence<I...>) { std::invoke(f, std::get<I>(args)...); }(
            std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler takes none of the signal's arguments");
        if constexpr (N > 0)
            CallWithLeading<N - 1>(f, args);
    }
}
} // namespace detail

// A slot whose exceptions become the exception line right where they are thrown. notify() reports them too, but
// only after they have unwound through Qt's own frames (a timer's, a button's click), which are not built for
// exceptions and leak what they hold. Every handler that a window connects goes through this; `sender` is the
// timer or the control, as the line names it. The handler takes the signal's arguments, or the leading ones it
// needs, as a bare slot would.
template <class F>
auto guarded(const QObject *sender, F f)
{
    return [sender, f = std::move(f)](auto &&...args) mutable {
        auto tuple = std::forward_as_tuple(args...);
        ScadaApplication::runGuarded(
            sender, [&] { detail::CallWithLeading<sizeof...(args)>(f, tuple); });
    };
}

// The same for a member slot: guarded(button, this, &TForm::Key_ExitClick).
template <class R, class C, class... A>
auto guarded(const QObject *sender, C *receiver, R (C::*slot)(A...))
{
    return guarded(sender, [receiver, slot](A... args) { (receiver->*slot)(args...); });
}

} // namespace scada
