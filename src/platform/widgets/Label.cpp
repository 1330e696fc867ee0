/*
 * Paints text on an optional ground. When shrinkToFit is on, the one-line text is drawn in a font
 * reduced point by point until it fits textRect.
 */
#include "platform/widgets/Label.h"

#include <QPainter>

namespace scada {

Label::Label(QWidget *parent) : Instrument(parent) {}

Label::Label(const QString &text, QWidget *parent) : Instrument(parent), text_(text) {}

void Label::setText(const QString &text)
{
    // A new text changes sizeHint, so the layout is asked to query it again; the other setters
    // only repaint.
    if (change(text_, text))
        updateGeometry();
}

void Label::setTextColor(const QColor &c) { change(textColor_, c); }
void Label::setBackgroundColor(const QColor &c) { change(background_, c); }
void Label::setAlignment(Qt::Alignment a) { change(alignment_, a); }
void Label::setWordWrap(bool on) { change(wordWrap_, on); }
void Label::setShrinkToFit(bool on) { change(shrinkToFit_, on); }

QFont Label::shownFont() const
{
    QFont f = font();
    // Wrapped text and pixel-sized fonts, whose pointSize is -1, keep the widget's font as it is.
    if (!shrinkToFit_ || wordWrap_ || f.pointSize() <= 0)
        return f;
    const int room = textRect().width();
    // Stops at kMinFitPointSize even when the text is still too wide, so a 10-point text can end
    // at 6 and still overflow.
    while (f.pointSize() > kMinFitPointSize && QFontMetrics(f).horizontalAdvance(text_) > room)
        f.setPointSize(f.pointSize() - 1);
    return f;
}

QSize Label::sizeHint() const
{
    // Measured in the widget's font, not the shrunk one; the extra 4 pixels of width match
    // textRect's 2-pixel insets.
    return fontMetrics().size(0, text_) + QSize(4, 2);
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (background_.isValid())
        p.fillRect(rect(), background_);
    p.setPen(textColor_);
    p.setFont(shownFont());
    const int flags = int(alignment_) | (wordWrap_ ? int(Qt::TextWordWrap) : 0);
    p.drawText(textRect(), flags, text_);
}

} // namespace scada
