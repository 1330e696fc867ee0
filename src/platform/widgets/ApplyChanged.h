#pragma once
// A window applies its core's view by writing a widget only where the view differs from what the widget shows: a
// write that changes nothing still repaints, moves the user's cursor or selection, and emits the signal that would
// feed back into the core.
#include <QComboBox>
#include <QString>
#include <QStringList>

namespace scada {

template <class W>
void setChangedText(W *w, const QString &text)
{
    if (w->text() != text)
        w->setText(text);
}

// The box's items are refilled only when they differ, then the chosen index is set where it differs.
inline void setChangedItems(QComboBox *box, const QStringList &items, int index)
{
    QStringList shown;
    shown.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    if (box->currentIndex() != index)
        box->setCurrentIndex(index);
}

} // namespace scada
