#pragma once
// One request being answered: the upper-cased line, the reader position and the parameter log. Shared by the
// general commands and the archive queries; not for other units.
#include <QByteArray>
#include <QString>

namespace scada {

class Translator;
struct TranslatorCaller;

class TranslatorRequest {
public:
    TranslatorRequest(Translator &t, const TranslatorCaller &caller, QByteArray line, int pos);

    // The next parameter token, logged as "P<n>: " + token.
    QByteArray param();
    // The parameter read as a decimal number, -1 when it is not one.
    int intParam(QByteArray *token = nullptr);
    // Logs a parameter that was not read from the line.
    void logParam(const QByteArray &token);

    const QByteArray &line() const { return line_; }
    int pos() const { return pos_; }

    // The data-archive period that ARCLENG reports, in seconds.
    int datInterval() const;
    const TranslatorCaller &caller() const { return caller_; }
    // A line for the message pane.
    void message(const QString &line);

private:
    Translator &t_;
    const TranslatorCaller &caller_;
    QByteArray line_;
    int pos_;
    int params_ = 0;
};

// The archive commands; an empty result for a command that is not one of them.
QByteArray ArcQuery(const QByteArray &command, TranslatorRequest &req);

} // namespace scada
