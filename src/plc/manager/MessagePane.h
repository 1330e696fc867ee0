#pragma once
// The PLC manager's message pane: start-up lines, file notices, exchange and server events, exception lines.
// Kept as lines; the window shows them.
#include <QObject>
#include <QStringList>

namespace scada {

class MessagePane : public QObject {
    Q_OBJECT
public:
    // Above this many lines the status tick shortens the pane by one line per tick.
    static constexpr int kStatusCap = 500;
    // Above this many lines the exception line clears the pane first.
    static constexpr int kExceptionCap = 1000;
    // The line that marks where the pane was shortened.
    static QString shortenedMark() { return QStringLiteral("..................(запись сокращена)"); }

    using QObject::QObject;

    const QStringList &lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    QString text() const { return lines_.join(QLatin1Char('\n')); }

    void add(const QString &line);
    void addAll(const QStringList &lines);
    void clear();
    // One status tick: while over kStatusCap, line 4 becomes the mark and line 5 goes.
    void capTick();
    // Adds an exception line, clearing the pane first when it holds more than kExceptionCap lines.
    void addException(const QString &line);

signals:
    void changed();

private:
    QStringList lines_;
};

} // namespace scada
