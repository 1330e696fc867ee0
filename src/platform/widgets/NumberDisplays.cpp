/*
 * Numeric read-outs. NumberDisplay paints a framed ground with the text from shownText, and each
 * subclass supplies that text from its value. IntegerOutput and AnalogOutput emit valueChanged
 * only when the stored value changes. AnalogOutput first calls the valueAboutToChange hook, which
 * EditableNumber turns into beforeChange. EditableNumber keeps a typed text beside the value while
 * editing_ is set and stores it only on Enter, through setValueByUser. Odometer draws one
 * character per wheel: the integer wheels black and the fraction wheels white.
 */
#include "platform/widgets/NumberDisplays.h"

#include "platform/Format.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace scada {

namespace {
constexpr int kMaxPrecision = 15;
constexpr int kMaxWheels = 18;
} // namespace

NumberDisplay::NumberDisplay(QWidget *parent) : Instrument(parent) {}

void NumberDisplay::setBackgroundColor(const QColor &c) { change(background_, c); }
void NumberDisplay::setTextColor(const QColor &c) { change(textColor_, c); }
void NumberDisplay::setAlignment(Qt::Alignment a) { change(alignment_, a); }
void NumberDisplay::setUnitText(const QString &text) { change(unitText_, text); }

void NumberDisplay::paintEvent(QPaintEvent *)
{
    const QString shown = shownText();
    QPainter p(this);
    p.fillRect(rect(), background_);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(textColor_);
    // The text keeps 3 pixels from each side so it does not touch the frame.
    p.drawText(rect().adjusted(3, 0, -3, 0), int(alignment_), shown);
}

void IntegerOutput::setValue(qint64 v)
{
    if (change(value_, v))
        emit valueChanged(v);
}

QString IntegerOutput::text() const { return QString::number(value_); }

void AnalogOutput::setValue(double v)
{
    if (value_ == v)
        return;
    // The hook runs before value_ is stored, so a beforeChange handler still reads the old
    // value().
    valueAboutToChange(v);
    value_ = v;
    update();
    emit valueChanged(v);
}

// Requests outside the range are clamped: 20 becomes 15 and -1 becomes 0.
void AnalogOutput::setPrecision(int decimals) { change(precision_, std::clamp(decimals, 0, kMaxPrecision)); }

QString AnalogOutput::formatValue(double v, int precision)
{
    return formatFixed(v, kMaxPrecision + 3, precision);
}

QString AnalogOutput::text() const { return formatValue(value_, precision_); }

EditableNumber::EditableNumber(QWidget *parent) : AnalogOutput(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void EditableNumber::valueAboutToChange(double v) { emit beforeChange(v); }

bool EditableNumber::setValueByUser(double v)
{
    // The same check as in setValue, made here so that changedByUser is not emitted for an
    // unchanged value.
    if (v == value())
        return false;
    setValue(v);
    emit changedByUser(v);
    return true;
}

bool EditableNumber::parseNumber(const QString &text, double *out)
{
    QString t = text.trimmed();
    // Commas become dots so the C locale reads either separator: "12,5" gives 12.5.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Only a finite result is written to out; otherwise out is left untouched.
    if (ok && std::isfinite(v)) {
        *out = v;
        return true;
    }
    return false;
}

void EditableNumber::setEditText(const QString &text)
{
    // A repeated text skips the repaint only while editing; any call outside editing starts an
    // edit.
    if (editing_ && editText_ == text)
        return;
    editing_ = true;
    editText_ = text;
    update();
}

void EditableNumber::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const QChar sep = decimalSeparator();
    // Enter stores only a parsable edit, and in either case it ends editing so the stored value
    // shows again.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        double v = 0;
        if (editing_ && parseNumber(editText_, &v))
            setValueByUser(v);
        editing_ = false;
        editText_.clear();
        update();
    } else if (event->key() == Qt::Key_Escape && editing_) {
        editing_ = false;
        editText_.clear();
        update();
    } else if (event->key() == Qt::Key_Backspace) {
        // Backspace with no edit in progress starts an empty edit, which hides the value.
        setEditText(editText_.left(editText_.size() - 1));
    } else if (typed.size() == 1 && typed.at(0).isDigit()) {
        // The first digit replaces the shown value rather than being appended to it.
        setEditText((editing_ ? editText_ : QString()) + typed);
    } else if (typed == QLatin1String(".") || typed == QLatin1String(",")) {
        // Only one separator is accepted; further presses are ignored.
        if (!editText_.contains(sep))
            setEditText((editing_ ? editText_ : QString()) + sep);
    } else if (typed == QLatin1String("-")) {
        const QString t = editing_ ? editText_ : QString();
        // The minus key toggles the sign: "-12" becomes "12" and "12" becomes "-12".
        setEditText(t.startsWith(QLatin1Char('-')) ? t.mid(1) : QLatin1Char('-') + t);
    } else {
        AnalogOutput::keyPressEvent(event);
    }
}

void EditableNumber::focusOutEvent(QFocusEvent *event)
{
    // Leaving the field drops the typed text without storing it, as Escape does.
    editing_ = false;
    editText_.clear();
    update();
    AnalogOutput::focusOutEvent(event);
}

QString EditableNumber::shownText() const
{
    return editing_ ? editText_ : displayText();
}

Odometer::Odometer(QWidget *parent) : Instrument(parent) {}

void Odometer::setValue(double v) { change(value_, v); }
void Odometer::setDigitCount(int n) { change(digits_, std::clamp(n, 1, kMaxWheels)); }
void Odometer::setDecimals(int n) { change(decimals_, std::clamp(n, 0, kMaxWheels)); }

QString Odometer::wheels(double value, int digits, int decimals)
{
    // NaN or infinity fills every wheel with '-'.
    if (!std::isfinite(value))
        return QString(digits + decimals, QLatin1Char('-'));
    const bool negative = value < 0;
    // The value is scaled by the decimals and rounded half up; 3.25 with 1 decimal scales to 32.5
    // and rounds to 33.
    const long double scaled = std::fabs(static_cast<long double>(value)) * std::pow(10.0L, decimals);
    const long double all = std::floor(scaled + 0.5L);
    QString out;
    long double rest = all;
    // Digits are taken from the low end, so 33 on 2 + 1 wheels reads "033"; higher digits that
    // find no wheel are dropped, which wraps the integer part.
    for (int i = 0; i < digits + decimals; ++i) {
        const int d = int(std::fmod(rest, 10.0L));
        out.prepend(QChar(u'0' + d));
        rest = std::floor(rest / 10.0L);
    }
    if (negative)
        out[0] = QLatin1Char('-');
    return out;
}

QList<QRectF> Odometer::wheelRects(const QRectF &r, int n)
{
    QList<QRectF> out;
    if (n <= 0)
        return out;
    const qreal w = r.width() / n;
    for (int i = 0; i < n; ++i)
        out.append(QRectF(r.left() + i * w, r.top(), w, r.height()));
    return out;
}

void Odometer::paintEvent(QPaintEvent *)
{
    const QString text = wheels(value_, digits_, decimals_);
    const QList<QRectF> rects = wheelRects(QRectF(rect()), int(text.size()));
    QPainter p(this);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < rects.size(); ++i) {
        // Wheels from index digits_ onward show the fraction.
        const bool fraction = i >= digits_;
        p.fillRect(rects[i].adjusted(0.5, 0.5, -0.5, -0.5), fraction ? QColor(Qt::white) : QColor(Qt::black));
        p.setPen(fraction ? Qt::red : Qt::white);
        p.drawText(rects[i], Qt::AlignCenter, QString(text.at(i)));
        p.setPen(Qt::gray);
        p.drawRect(rects[i].adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace scada
