/*
 * Builds the key rows for each layout and lays them out in units of one key width, each row
 * centred in the widget. A left-button release hit-tests the same placement that paintEvent draws
 * and hands the key to press. Shift only toggles. Other keys send a key press and release to the
 * target, or to the focus widget when there is no target, provided that widget is not the
 * keyboard, and then emit keyClicked or specialKeyClicked. shift_ capitalises the next character
 * key and then clears itself.
 */
#include "platform/widgets/OnScreenKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace scada {

namespace {

// Each character becomes a one-unit key that types that character.
QList<OnScreenKeyboard::Key> charRow(const QString &chars)
{
    QList<OnScreenKeyboard::Key> row;
    for (QChar c : chars)
        row.append({QString(c)});
    return row;
}

QString shown(const OnScreenKeyboard::Key &k, bool shift)
{
    switch (k.special) {
    case Qt::Key_Backspace: return QStringLiteral("<-");
    case Qt::Key_Shift: return QStringLiteral("Shift");
    // Space has no caption; the wide blank key shows it.
    case Qt::Key_Space: return QString();
    default: return shift ? k.text.toUpper() : k.text;
    }
}

} // namespace

OnScreenKeyboard::OnScreenKeyboard(QWidget *parent) : Instrument(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void OnScreenKeyboard::setLayout(Layout l) { change(layout_, l); }

QList<QList<OnScreenKeyboard::Key>> OnScreenKeyboard::rows(Layout l)
{
    QList<QList<Key>> out;
    out.append(charRow(QStringLiteral("1234567890-")));
    if (l == Layout::Russian) {
        out.append(charRow(QStringLiteral("йцукенгшщзхъ")));
        out.append(charRow(QStringLiteral("фывапролджэ")));
        out.append(charRow(QStringLiteral("ячсмитьбю_.")));
    } else {
        out.append(charRow(QStringLiteral("qwertyuiop")));
        out.append(charRow(QStringLiteral("asdfghjkl")));
        out.append(charRow(QStringLiteral("zxcvbnm_.")));
    }
    // The bottom row is Shift, a six-unit space and Backspace, ten units in all.
    out.append({Key{{}, Qt::Key_Shift, 2}, Key{QStringLiteral(" "), Qt::Key_Space, 6},
                Key{{}, Qt::Key_Backspace, 2}});
    return out;
}

QList<OnScreenKeyboard::PlacedKey> OnScreenKeyboard::placeKeys(const QRectF &r, Layout l, qreal spacing)
{
    const auto all = rows(l);
    qreal widest = 0;
    for (const auto &row : all) {
        qreal units = 0;
        for (const Key &k : row)
            units += k.units;
        widest = std::max(widest, units);
    }
    // The unit comes from the widest row, so the Russian twelve-letter row spans the full width
    // and shorter rows are centred; a 520-wide widget gives Russian keys about 43.3 pixels.
    const qreal unitW = r.width() / widest;
    // The rows share the height equally, five rows in both layouts.
    const qreal rowH = r.height() / all.size();
    QList<PlacedKey> out;
    for (int i = 0; i < all.size(); ++i) {
        qreal units = 0;
        for (const Key &k : all[i])
            units += k.units;
        qreal x = r.left() + (r.width() - units * unitW) / 2; // rows are centred
        for (const Key &k : all[i]) {
            const QRectF kr(x, r.top() + i * rowH, k.units * unitW, rowH);
            // Each cell shrinks by half the spacing on every side, leaving one full spacing
            // between neighbours.
            out.append({kr.adjusted(spacing / 2, spacing / 2, -spacing / 2, -spacing / 2), k});
            x += k.units * unitW;
        }
    }
    return out;
}

void OnScreenKeyboard::press(const Key &key)
{
    switch (key.special) {
    case Qt::Key_Shift:
        // Shift types nothing; it only arms or disarms capitals and repaints the lit key.
        shift_ = !shift_;
        update();
        emit specialKeyClicked(Qt::Key_Shift);
        return;
    case Qt::Key_Backspace:
        // Backspace goes out as its key code with empty text.
        deliver(Qt::Key_Backspace, QString());
        emit specialKeyClicked(Qt::Key_Backspace);
        return;
    default: break;
    }
    const QString text = shift_ ? key.text.toUpper() : key.text;
    if (shift_) {
        shift_ = false; // one capital per Shift, as on a phone
        update();
    }
    // Space keeps its key code, while letters go out as Key_unknown and carry only their text.
    deliver(key.special == Qt::Key_Space ? Qt::Key_Space : Qt::Key_unknown, text);
    emit keyClicked(text);
}

void OnScreenKeyboard::deliver(int key, const QString &text)
{
    // When the target widget is destroyed the QPointer turns null, and typing falls back to the
    // focus widget.
    QWidget *to = target_ ? target_.data() : QApplication::focusWidget();
    if (!to || to == this)
        return;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once, press before release, as a physical key would.
    QCoreApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &up);
}

void OnScreenKeyboard::mouseReleaseEvent(QMouseEvent *event)
{
    Instrument::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Only the release is used, so the key is the one under the point where the button is let go.
    for (const PlacedKey &pk : placeKeys(QRectF(rect()), layout_))
        if (pk.rect.contains(event->position())) {
            press(pk.key);
            return;
        }
}

void OnScreenKeyboard::paintEvent(QPaintEvent *)
{
    const auto keys = placeKeys(QRectF(rect()), layout_);
    const bool shift = shift_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const PlacedKey &pk : keys) {
        // Only the Shift key lights, and only while a capital is armed.
        const bool lit = pk.key.special == Qt::Key_Shift && shift;
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(lit ? QColor(0xB0, 0xD0, 0xFF) : QColor(0xF0, 0xF0, 0xF0));
        p.drawRoundedRect(pk.rect, 3, 3);
        p.setPen(Qt::black);
        p.drawText(pk.rect, Qt::AlignCenter, shown(pk.key, shift));
    }
}

} // namespace scada
