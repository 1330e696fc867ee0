#pragma once
// The numeric key pad of the login and the editors: digits 1-9 in three rows, then a left key, 0 and a right key.
// A click reports the key's code: the digit for 0..9, kLeftKey (10) and kRightKey (11) for the two others,
// whose captions the user sets ("±" and "," in the setpoint editor, "<-" and "DEL" in the login).
#include "platform/widgets/Instrument.h"

#include <array>

namespace scada {

class KeyPad : public Instrument {
    Q_OBJECT
public:
    static constexpr int kLeftKey = 10;
    static constexpr int kRightKey = 11;
    static constexpr int kKeyCount = 12;
    static constexpr int kColumns = 3;
    static constexpr int kRows = 4;

    explicit KeyPad(QWidget *parent = nullptr);

    QString caption(int code) const;
    void setCaption(int code, const QString &caption);
    QColor keyColor() const { return keyColor_; }
    void setKeyColor(const QColor &c);

    // Presses a key as a click does.
    void clickKey(int code);

    // Code of the key at grid position i (row by row).
    static int codeAt(int position);
    // The key rectangles of a pad of the given size, indexed by code.
    static std::array<QRectF, kKeyCount> keyRects(const QRectF &r, qreal spacing = 3);
    // The code of the key under a point, or -1.
    static int keyAt(const QRectF &r, const QPointF &pt);

    QSize sizeHint() const override { return {150, 180}; }

signals:
    void keyClicked(int code);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::array<QString, kKeyCount> captions_;
    QColor keyColor_ = QColor(0xE8, 0xE8, 0xE8);
    int down_ = -1;
};

} // namespace scada
