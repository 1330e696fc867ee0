#pragma once
// A window applies its core's view by writing a widget only where the view differs from what the widget shows: a
// write that changes nothing still repaints, moves the user's cursor or selection, and emits the signal that would
// feed back into the core.
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <optional>

namespace scada {

// The one write: `set` is called with `value` only when `get` reads something else. True when it wrote, for a
// caller that counts its writes.
template <class W, class T, class Get, class Set>
bool setChanged(W *w, const T &value, Get get, Set set)
{
    if ((w->*get)() == value)
        return false;
    (w->*set)(value);
    return true;
}

// The same for the properties a view drives most. Each takes any control or item that has the property: a label,
// line edit, button, lamp, or a table or model item.
template <class W>
bool setChangedText(W *w, const QString &text) { return setChanged(w, text, &W::text, &W::setText); }
template <class W>
bool setChangedPlainText(W *w, const QString &text) { return setChanged(w, text, &W::toPlainText, &W::setPlainText); }
template <class W>
bool setChangedToolTip(W *w, const QString &tip) { return setChanged(w, tip, &W::toolTip, &W::setToolTip); }
template <class W>
bool setChangedChecked(W *w, bool on) { return setChanged(w, on, &W::isChecked, &W::setChecked); }
template <class W>
bool setChangedEnabled(W *w, bool on) { return setChanged(w, on, &W::isEnabled, &W::setEnabled); }
// The chosen entry of a box or the shown page of a tab control.
template <class W>
bool setChangedIndex(W *w, int index) { return setChanged(w, index, &W::currentIndex, &W::setCurrentIndex); }
// The value of a spin box or a progress bar.
template <class W>
bool setChangedValue(W *w, int value) { return setChanged(w, value, &W::value, &W::setValue); }

// Shown or hidden by the control's own flag (isHidden), so that a control inside a hidden window is still set:
// it shows as the view says when its window opens.
template <class W>
bool setChangedShown(W *w, bool on)
{
    if (w->isHidden() != on)
        return false;
    w->setVisible(on);
    return true;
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
    setChangedIndex(box, index);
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
