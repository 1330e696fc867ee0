/*
 * Paints a 3-by-4 key pad and turns a left-button press and release on the same key into
 * keyClicked. The geometry is static and works from any rectangle. codeAt maps grid positions to
 * codes, keyRects lays out the cells by code, and keyAt hit-tests them, so painting and mouse
 * handling share one layout. down_ holds the code of the key under the press, or -1, and that key
 * is drawn darker while it is held.
 */
#include "platform/widgets/KeyPad.h"

#include <QMouseEvent>
#include <QPainter>

namespace scada {

KeyPad::KeyPad(QWidget *parent) : Instrument(parent)
{
    // Digit keys are captioned with their own code; the two side keys start as * and # until
    // setCaption replaces them.
    for (int d = 0; d <= 9; ++d)
        captions_[d] = QString::number(d);
    captions_[kLeftKey] = QStringLiteral("*");
    captions_[kRightKey] = QStringLiteral("#");
    // With NoFocus, a click on the pad does not take the focus from the field being edited.
    setFocusPolicy(Qt::NoFocus);
}

QString KeyPad::caption(int code) const
{
    return code >= 0 && code < kKeyCount ? captions_[code] : QString();
}

void KeyPad::setCaption(int code, const QString &caption)
{
    if (code >= 0 && code < kKeyCount)
        change(captions_[code], caption);
}

void KeyPad::setKeyColor(const QColor &c) { change(keyColor_, c); }

void KeyPad::clickKey(int code)
{
    if (code >= 0 && code < kKeyCount)
        emit keyClicked(code);
}

int KeyPad::codeAt(int position)
{
    // Positions 9, 10 and 11 make the bottom row: the left key, 0 and the right key.
    static const int codes[kKeyCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, kLeftKey, 0, kRightKey};
    return position >= 0 && position < kKeyCount ? codes[position] : -1;
}

std::array<QRectF, KeyPad::kKeyCount> KeyPad::keyRects(const QRectF &r, qreal spacing)
{
    std::array<QRectF, kKeyCount> out;
    // Cells share the width left after the gaps; a 150-wide pad with spacing 3 gives keys (150 -
    // 6) / 3 = 48 wide.
    const qreal w = (r.width() - spacing * (kColumns - 1)) / kColumns;
    const qreal h = (r.height() - spacing * (kRows - 1)) / kRows;
    for (int pos = 0; pos < kKeyCount; ++pos) {
        const int row = pos / kColumns, col = pos % kColumns;
        // The result is indexed by code, not by position, so out[0] is the bottom-middle cell.
        out[codeAt(pos)] = QRectF(r.left() + col * (w + spacing), r.top() + row * (h + spacing), w, h);
    }
    return out;
}

int KeyPad::keyAt(const QRectF &r, const QPointF &pt)
{
    const auto rects = keyRects(r);
    for (int code = 0; code < kKeyCount; ++code)
        if (rects[code].contains(pt))
            return code;
    return -1;
}

void KeyPad::mousePressEvent(QMouseEvent *event)
{
    Instrument::mousePressEvent(event);
    // A press outside every key stores -1, so no key darkens.
    if (event->button() == Qt::LeftButton)
        change(down_, keyAt(QRectF(rect()), event->position()));
}

void KeyPad::mouseReleaseEvent(QMouseEvent *event)
{
    Instrument::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int code = keyAt(QRectF(rect()), event->position());
    const int wasDown = down_;
    change(down_, -1);
    // A click counts only when the release lands on the key that was pressed; dragging off a key
    // cancels it.
    if (code >= 0 && code == wasDown)
        emit keyClicked(code);
}

void KeyPad::paintEvent(QPaintEvent *)
{
    const auto rects = keyRects(QRectF(rect()));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    p.setFont(f);
    for (int code = 0; code < kKeyCount; ++code) {
        // The half-pixel inset puts the 1-pixel border on pixel centres inside the cell.
        const QRectF k = rects[code].adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(code == down_ ? keyColor_.darker(130) : keyColor_);
        p.drawRoundedRect(k, 4, 4);
        p.setPen(Qt::black);
        p.drawText(k, Qt::AlignCenter, captions_[code]);
    }
}

} // namespace scada
