/*
 * Builds the panels' widgets in code: static background drawings, labels in a few fixed styles,
 * bars, pictures and gate blocks. It also supplies setters that write through the changed-only
 * helpers, so each real change is counted. A gate block pairs a picture with mode and control
 * labels and keeps its last picture state in DamperControls::cache, which applyDamper hands to
 * ImageRender. makeGateGrid lays out four such blocks two by two and names their controls from a
 * suffix table.
 */
#include "display/panels/PanelWidgets.h"

#include "display/panels/PanelArt.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Pipe.h"

#include <QPainter>

namespace scada {

namespace panelui {

namespace {

// All gate pictures use this one size, so applyDamper fetches the same cached template set that
// makeDamper drew from.
constexpr int kDamperW = 40, kDamperH = 32;

class StaticDrawing : public QWidget {
public:
    StaticDrawing(QWidget *parent, std::function<void(QPainter &)> draw) : QWidget(parent), draw_(std::move(draw))
    {
        // Clicks pass through the drawing to the widgets beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The drawing is redone only when the widget's size changes; otherwise a paint event just
        // copies the cached pixmap, so the draw callback must paint the same thing on every call.
        if (cache_.size() != size()) {
            cache_ = QPixmap(size());
            cache_.fill(Qt::transparent);
            QPainter p(&cache_);
            p.setRenderHint(QPainter::Antialiasing);
            draw_(p);
        }
        QPainter(this).drawPixmap(0, 0, cache_);
    }

private:
    std::function<void(QPainter &)> draw_;
    QPixmap cache_;
};

} // namespace

QWidget *staticDrawing(QWidget *parent, const char *name, std::function<void(QPainter &)> draw)
{
    auto *w = new StaticDrawing(parent, std::move(draw));
    w->setObjectName(QString::fromLatin1(name));
    // The drawing covers the whole parent when it is created; nothing here resizes it if the
    // parent changes size later.
    w->setGeometry(parent->rect());
    return w;
}

void pipe(QPainter &p, const QPolygon &path, const QColor &c, int width)
{
    // Flat caps and mitre joins keep pipe ends square and corners sharp.
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(path);
}

Label *label(QWidget *parent, const char *name, const QRect &geo, const QString &text, int pt, bool bold)
{
    auto *l = make<Label>(parent, name, geo);
    l->setText(text);
    QFont f = l->font();
    f.setPointSize(pt);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

Label *readout(QWidget *parent, const char *name, const QRect &geo, int pt)
{
    // A readout starts empty, bold and centred, navy on white, until setText fills it.
    Label *l = label(parent, name, geo, {}, pt, true);
    l->setBackgroundColor(Qt::white);
    l->setTextColor(QColor(0, 0, 128));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

Label *stateLine(QWidget *parent, const char *name, const QRect &geo, int pt)
{
    Label *l = label(parent, name, geo, {}, pt, true);
    l->setTextColor(QColor(0, 0, 128));
    return l;
}

Label *alarmLabel(QWidget *parent, const char *name, const QRect &geo, const QString &text, int pt)
{
    Label *l = label(parent, name, geo, text, pt, true);
    l->setBackgroundColor(QColor(255, 60, 60));
    l->setTextColor(Qt::white);
    l->setAlignment(Qt::AlignCenter);
    // An alarm label starts hidden and is shown only while its alarm is on.
    l->hide();
    return l;
}

void styleCaption(Label *caption, const QRect &geo, int pt)
{
    // raise puts the caption above widgets that were created after it, such as a static drawing
    // covering the whole panel.
    caption->raise();
    caption->setGeometry(geo);
    QFont f = caption->font();
    f.setPointSize(pt);
    f.setBold(true);
    caption->setFont(f);
}

Gauge *percentBar(QWidget *parent, const char *name, const QRect &geo, const QColor &color)
{
    auto *g = make<Gauge>(parent, name, geo);
    // The range is fixed at 0..1000, so the raw words that ApplyAnalog writes as progress are read
    // on that scale.
    g->setRange(0, 1000);
    g->setForeColor(color);
    return g;
}

ImageDisplay *picture(QWidget *parent, const char *name, const QRect &geo, const PictureSet &set)
{
    auto *d = make<ImageDisplay>(parent, name, geo);
    // A picture starts with its state-0 template.
    d->setPixmap(set[0]);
    return d;
}

ImageDisplay *flowLamp(QWidget *parent, const char *name, const QRect &geo, const QString &hint)
{
    auto *d = make<ImageDisplay>(parent, name, geo);
    QPixmap pm(geo.size());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(40, 190, 60));
    p.drawEllipse(QRectF(1, 1, geo.width() - 2, geo.height() - 2));
    p.end();
    d->setPixmap(pm);
    d->setToolTip(hint);
    // A flow lamp is a fixed green disc with a tooltip, hidden until setShown turns it on.
    d->hide();
    return d;
}

void setText(Label *l, const QString &text) { WriteIfChanged(l, text, &Label::text, &Label::setText); }

void setShown(QWidget *w, bool on) { ShowIfChanged(w, on); }

// A tooltip change is counted like any other write.
void setHint(QWidget *w, const QString &hint) { countPanelWrite(setChangedToolTip(w, hint)); }

void setAnimated(ImageDisplay *d, bool on) { WriteIfChanged(d, on, &ImageDisplay::animated, &ImageDisplay::setAnimated); }

void setFlowing(Pipe *p, bool on) { WriteIfChanged(p, on, &Pipe::flowing, &Pipe::setFlowing); }

DamperControls makeDamper(QWidget *parent, const QString &modeName, const QString &controlName,
                          const QString &pictureName, const QPoint &at, int width, const QString &title, bool plain)
{
    DamperControls d;
    d.plain = plain;
    // The text column starts 4 pixels right of the picture; e.g. at x 10 with width 120 it starts
    // at 54 and is 76 wide.
    const int x = at.x(), y = at.y(), textX = x + kDamperW + 4, textW = width - kDamperW - 4;
    Label *t = label(parent, "", QRect(x, y, width, 16), title, 8);
    // The widgets are created without names and named afterwards, because their names are built as
    // QStrings while label takes a C-string name.
    t->setObjectName(QStringLiteral("Label_") + pictureName);
    d.picture = picture(parent, "", QRect(x, y + 16, kDamperW, kDamperH), panelart::Damper(kDamperW, kDamperH, plain));
    d.picture->setObjectName(pictureName);
    d.mode = label(parent, "", QRect(textX, y + 16, textW, 16), {}, 8, true);
    d.mode->setObjectName(modeName);
    d.control = label(parent, "", QRect(textX, y + 32, textW, 16), {}, 8);
    d.control->setObjectName(controlName);
    return d;
}

void applyDamper(DamperControls &d, const DamperBlockView &v)
{
    setText(d.mode, v.mode);
    setText(d.control, v.control);
    // The picture uses the block's own plain setting, so its templates match the ones makeDamper
    // drew.
    ImageRender(d.picture, v.state, d.cache, panelart::Damper(kDamperW, kDamperH, d.plain));
}

std::array<DamperControls, 4> makeGateGrid(QWidget *parent, int x, int y, int width, bool plain)
{
    static const struct {
        const char *suffix;
        const char16_t *title;
    } kGates[] = {{"InGlk", u"Гликоль вход"}, {"OutGlk", u"Гликоль выход"}, {"InH2O", u"Вода вход"},
                  {"OutH2O", u"Вода выход"}};
    std::array<DamperControls, 4> d;
    for (size_t k = 0; k < d.size(); ++k) {
        const QString s = QString::fromLatin1(kGates[k].suffix);
        // Blocks fill two columns each width+4 apart and two rows each kGateBlockHeight+2 apart: k
        // 0 and 1 on top, 2 and 3 below; e.g. width 120 puts k 1 at x+124.
        const QPoint at(x + int(k % 2) * (width + 4), y + int(k / 2) * (kGateBlockHeight + 2));
        d[k] = makeDamper(parent, QStringLiteral("Lab_Mode_") + s, QStringLiteral("St_Mode_") + s,
                          QStringLiteral("ImDamper_") + s, at, width, QString::fromUtf16(kGates[k].title), plain);
    }
    return d;
}

} // namespace panelui

} // namespace scada
