#pragma once
// List tests: a list row made in one call.
#include "tags/ListView.h"

#include <QStringList>

namespace scada::test {

inline ListRow row(const QString &caption, int icon = 0, QStringList subs = {})
{
    ListRow r;
    r.Caption = caption;
    r.ImageIndex = icon;
    r.SubItems = std::move(subs);
    return r;
}

} // namespace scada::test
