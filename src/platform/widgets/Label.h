#pragma once
// A painted caption: text in a colour on a transparent or coloured ground.
#include "platform/widgets/Instrument.h"

namespace scada {

class Label : public Instrument {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c);
    // Invalid (the default) leaves the ground transparent.
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &c);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    // A one-line text that may outgrow its fixed width (a channel's description and limits, say) is drawn in a
    // smaller font, down to kMinFitPointSize, rather than cut.
    bool shrinkToFit() const { return shrinkToFit_; }
    void setShrinkToFit(bool on);
    static constexpr int kMinFitPointSize = 6;
    // The font the text is drawn in now: the widget's font, or the smaller one that fits.
    QFont shownFont() const;
    // The room the text is drawn in.
    QRect textRect() const { return rect().adjusted(2, 0, -2, 0); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QColor textColor_ = Qt::black;
    QColor background_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap_ = false;
    bool shrinkToFit_ = false;
};

} // namespace scada
