#pragma once
// Where the program's exception lines go, and what they quote of the running script: the PLC manager, whose window
// hands it to the application object as it is made and takes it back as it goes
// (ScadaApplication::setExceptionLineSink).
#include <QByteArray>
#include <QString>

namespace scada {

class ExceptionLineSink {
public:
    virtual ~ExceptionLineSink() = default;
    // The engine's current script line, for the exception line's context.
    virtual QByteArray engineLine() const = 0;
    // The exception line goes to the manager's message pane.
    virtual void addExceptionLine(const QString &line) = 0;
};

} // namespace scada
