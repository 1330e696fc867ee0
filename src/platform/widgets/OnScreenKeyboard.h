#pragma once
// An on-screen keyboard with a Russian and an English layout. A click types into the target widget (or, without
// one, into the widget that has the focus; the keyboard itself never takes the focus) and is reported as well.
#include "platform/widgets/Instrument.h"

#include <QPointer>

namespace scada {

class OnScreenKeyboard : public Instrument {
    Q_OBJECT
public:
    enum class Layout { Russian, English };
    struct Key {
        QString text;                    // the character typed (lower case)
        Qt::Key special = Qt::Key_unknown; // Backspace, Shift or Space
        qreal units = 1;                 // width in key widths
    };
    struct PlacedKey {
        QRectF rect;
        Key key;
    };

    explicit OnScreenKeyboard(QWidget *parent = nullptr);

    Layout layout() const { return layout_; }
    void setLayout(Layout l);
    bool shifted() const { return shift_; }
    void setTarget(QWidget *target) { target_ = target; }

    // Presses the key as a click does.
    void press(const Key &key);

    static QList<QList<Key>> rows(Layout l);
    static QList<PlacedKey> placeKeys(const QRectF &r, Layout l, qreal spacing = 2);

    QSize sizeHint() const override { return {520, 170}; }

signals:
    void keyClicked(const QString &text);
    void specialKeyClicked(Qt::Key key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void deliver(int key, const QString &text);

    Layout layout_ = Layout::Russian;
    bool shift_ = false;
    QPointer<QWidget> target_;
};

} // namespace scada
