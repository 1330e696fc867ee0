#pragma once
// Numeric read-outs: an integer display, an analog display with a precision and a unit text, an editable one for
// the setpoint editor, and an odometer for energy and volume counters. Numbers follow the system locale.
#include "platform/widgets/Instrument.h"

namespace scada {

class NumberDisplay : public Instrument {
    Q_OBJECT
public:
    explicit NumberDisplay(QWidget *parent = nullptr);

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &c);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a);
    // Drawn right after the number (a unit, or "," for a pending decimal comma in the setpoint editor).
    QString unitText() const { return unitText_; }
    void setUnitText(const QString &text);

    // The number as shown, without the unit text.
    virtual QString text() const = 0;
    QString displayText() const { return text() + unitText_; }

    QSize sizeHint() const override { return {80, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual QString shownText() const { return displayText(); }

private:
    QColor background_ = Qt::white;
    QColor textColor_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignRight | Qt::AlignVCenter;
    QString unitText_;
};

class IntegerOutput : public NumberDisplay {
    Q_OBJECT
public:
    using NumberDisplay::NumberDisplay;

    qint64 value() const { return value_; }
    void setValue(qint64 v);
    QString text() const override;

signals:
    void valueChanged(qint64 value);

private:
    qint64 value_ = 0;
};

class AnalogOutput : public NumberDisplay {
    Q_OBJECT
public:
    using NumberDisplay::NumberDisplay;

    double value() const { return value_; }
    void setValue(double v);
    // Decimals shown, 0..15.
    int precision() const { return precision_; }
    void setPrecision(int decimals);
    QString text() const override;

    // The fixed text of a value in the system locale.
    static QString formatValue(double v, int precision);

signals:
    void valueChanged(double value);

protected:
    // Called before a new value is stored (only when it differs).
    virtual void valueAboutToChange(double) {}

private:
    double value_ = 0;
    int precision_ = 0;
};

// The setpoint editor's value field: every change of value is announced first (beforeChange), and a value the
// operator typed into the field is reported as changedByUser once stored. Typing collects digits, one decimal
// separator and a sign; Enter stores, Escape drops the typed text.
class EditableNumber : public AnalogOutput {
    Q_OBJECT
public:
    explicit EditableNumber(QWidget *parent = nullptr);

    // The operator's entry: announced, stored and reported as a user change. Returns false when unchanged.
    bool setValueByUser(double v);
    bool editing() const { return editing_; }
    QString editText() const { return editText_; }

    // Reads "12,5", "12.5", "-3" (either separator); false when the text is not a number.
    static bool parseNumber(const QString &text, double *out);

signals:
    void beforeChange(double newValue);
    void changedByUser(double value);

protected:
    void valueAboutToChange(double v) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QString shownText() const override;

private:
    void setEditText(const QString &text);

    bool editing_ = false;
    QString editText_;
};

class Odometer : public Instrument {
    Q_OBJECT
public:
    explicit Odometer(QWidget *parent = nullptr);

    double value() const { return value_; }
    void setValue(double v);
    int digitCount() const { return digits_; }
    void setDigitCount(int n);
    int decimals() const { return decimals_; }
    void setDecimals(int n);

    // The wheels' characters: digits + decimals of them (the integer part wraps at its width, a negative value
    // puts "-" on the first wheel).
    static QString wheels(double value, int digits, int decimals);
    // Rectangles of n equal wheels across r.
    static QList<QRectF> wheelRects(const QRectF &r, int n);

    QSize sizeHint() const override { return {14 * (digits_ + decimals_), 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double value_ = 0;
    int digits_ = 10;
    int decimals_ = 0;
};

} // namespace scada
