#include "plc/manager/MessagePane.h"

namespace scada {

void MessagePane::add(const QString &line)
{
    // A text with line breaks takes one pane line per line, as a memo shows it.
    lines_.append(line.split(QLatin1Char('\n')));
    emit changed();
}

void MessagePane::addAll(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    for (const QString &l : lines)
        lines_.append(l.split(QLatin1Char('\n')));
    emit changed();
}

void MessagePane::clear()
{
    if (lines_.isEmpty())
        return;
    lines_.clear();
    emit changed();
}

void MessagePane::capTick()
{
    if (lines_.size() <= kStatusCap)
        return;
    lines_[4] = shortenedMark();
    lines_.removeAt(5);
    emit changed();
}

void MessagePane::addException(const QString &line)
{
    if (lines_.size() > kExceptionCap)
        lines_.clear();
    add(line);
}

} // namespace scada
