#pragma once
// Every control gets its fixed name as objectName() where it is made: the exception line and the last-action trace
// print it, and tests find the control by it.
#include <QString>
#include <utility>

namespace scada {

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

template <typename W, typename... Args>
W *makeNamed(const char *name, Args &&...args)
{
    return named(new W(std::forward<Args>(args)...), name);
}

} // namespace scada
