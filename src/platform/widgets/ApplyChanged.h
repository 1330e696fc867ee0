#pragma once
// A window applies its core's view by writing a widget only where the view differs from what the widget shows: a
// write that changes nothing still repaints, moves the user's cursor or selection, and emits the signal that would
// feed back into the core.
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <optional>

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

// What a window last showed of its core's view. Until it has shown one, and after forget() (the operator moved a
// control the view drives, so the control may no longer show it), the next view is applied whole.
template <class V>
class ShownView {
public:
    // Whether `now` must be applied at all.
    bool stale(const V &now) const { return !last_ || *last_ != now; }
    // Whether one part of `now` must be written to its controls.
    template <class P>
    bool changed(const V &now, P V::*part) const
    {
        return !last_ || now.*part != (*last_).*part;
    }
    const V *last() const { return last_ ? &*last_ : nullptr; }
    void remember(const V &now) { last_ = now; }
    void forget() { last_.reset(); }

private:
    std::optional<V> last_;
};

} // namespace scada
