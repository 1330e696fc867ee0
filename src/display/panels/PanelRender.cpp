/*
 * Applies channel views to Qt controls and counts each real write in one atomic counter that
 * PanelWriteCount reads. The render functions read the live image into a DiscreteView or an
 * AnalogView and pass it to ApplyDiscrete or ApplyAnalog. These choose what to change from the
 * control's concrete type. Outline styles and picture states are worked out from element flags.
 * ImageRender swaps in a template picture only when the state cached by the caller changes.
 */
#include "display/panels/PanelRender.h"

#include "platform/Diagnostics.h"
#include "platform/widgets/BgrColor.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/StationTable.h"

#include <QLabel>
#include <atomic>

namespace scada {

namespace {

// Relaxed ordering is enough here: the counter orders no other memory, and only its total is read.
std::atomic<uint64_t> g_writes{0};

void setCaption(QObject *control, const QString &text)
{
    // Label is tried before QLabel; a control of neither type is left untouched.
    if (auto *l = qobject_cast<Label *>(control))
        WriteIfChanged(l, text, &Label::text, &Label::setText);
    else if (auto *q = qobject_cast<QLabel *>(control))
        WriteIfChanged(q, text, &QLabel::text, &QLabel::setText);
}

} // namespace

uint64_t PanelWriteCount() { return g_writes.load(std::memory_order_relaxed); }
void CountPanelWrite() { g_writes.fetch_add(1, std::memory_order_relaxed); }
bool ShowIfChanged(QWidget *w, bool on) { return countPanelWrite(setChangedShown(w, on)); }

void ApplyDiscrete(QObject *control, const DiscreteView &v)
{
    if (!control || !v.valid)
        return;
    const bool alarm = v.kind == DiscreteView::Alarm;
    const bool cmdOrFlag = v.kind == DiscreteView::Command || v.kind == DiscreteView::Flag;
    // A rectangular LED shows an alarm through its text and visibility, and a command or flag
    // through its active state; any other kind changes nothing.
    if (auto *led = qobject_cast<LedRectangle *>(control)) {
        if (alarm) {
            WriteIfChanged(led, v.description, &Led::text, &Led::setText);
            ShowIfChanged(led, v.state);
        } else if (cmdOrFlag) {
            WriteIfChanged(led, v.state, &Led::active, &Led::setActive);
        }
    } else if (auto *round = qobject_cast<LedRound *>(control)) {
        if (alarm)
            ShowIfChanged(round, v.state);
        else if (cmdOrFlag)
            WriteIfChanged(round, v.state, &Led::active, &Led::setActive);
    } else if (auto *arrow = qobject_cast<LedArrow *>(control)) {
        // An arrow shows a flag by appearing, as it does for an alarm; only a command sets it
        // active.
        if (alarm || v.kind == DiscreteView::Flag)
            ShowIfChanged(arrow, v.state);
        else if (v.kind == DiscreteView::Command)
            WriteIfChanged(arrow, v.state, &Led::active, &Led::setActive);
    } else if (auto *pic = qobject_cast<ImageDisplay *>(control)) {
        ShowIfChanged(pic, v.state); // a picture follows any discrete kind
    } else if (qobject_cast<Label *>(control) || qobject_cast<QLabel *>(control)) {
        if (alarm)
            ShowIfChanged(static_cast<QWidget *>(control), v.state);
        else if (cmdOrFlag)
            setCaption(control, v.caption);
    }
}

void ApplyAnalog(QObject *control, const AnalogView &v)
{
    if (!control || !v.valid)
        return;
    // A gauge takes the raw word as its progress; any other control gets the formatted text, which
    // a control that is not a label ignores.
    if (auto *g = qobject_cast<Gauge *>(control))
        WriteIfChanged(g, v.raw, &Gauge::progress, &Gauge::setProgress);
    else
        setCaption(control, v.text);
}

bool frDiscreteRender(QObject *control, const TChenRec &c)
{
    SetLastProc("frDiscreteRender");
    // A null control or a non-discrete channel reads as off, and the live image is not consulted.
    if (!control || !DiscretChen(c))
        return false;
    const DiscreteView v = DiscreteViewOf(c, LiveImage());
    ApplyDiscrete(control, v);
    return v.state;
}

int frAnalogRender(QObject *control, const TChenRec &c)
{
    SetLastProc("frAnalogRender");
    // With no control the word is still decoded, so the renderer also works as a plain read.
    if (!control)
        return PLCtoInt(c);
    const AnalogView v = AnalogViewOf(c, LiveImage());
    ApplyAnalog(control, v);
    return v.raw;
}

// Flags apply in rising priority, and each later one overrides pen and width: enabled sets the
// base, then running, warning, alarm2 and alarm; e.g. running together with alarm2 on ConturA
// gives a red pen of width 2.
ShapeStyle ShapeStyleOf(bool enabled, bool running, bool warning, bool alarm2, bool alarm, ShapeVariant variant)
{
    ShapeStyle s;
    s.brush = enabled ? bgr::kPanelBrush : bgr::kDisabledBrush;
    s.pen = enabled ? bgr::kBlack : bgr::kDisabledPen;
    s.width = 1;
    if (running) {
        s.pen = bgr::kGreen;
        s.width = variant == ShapeVariant::ByPass ? 1 : 2;
    }
    if (warning) {
        s.pen = variant == ShapeVariant::ConturA ? bgr::kOrange : bgr::kYellow;
        s.width = 3;
    }
    if (alarm2) {
        s.pen = bgr::kRed;
        s.width = variant == ShapeVariant::ConturA ? 2 : 1;
    }
    if (alarm) {
        s.pen = bgr::kRed;
        s.width = 3;
    }
    return s;
}

void ShapeRender(ShapeOutline *shape, const ShapeStyle &s)
{
    if (!shape)
        return;
    WriteIfChanged(shape, colorFromBgr(s.brush), &ShapeOutline::brushColor, &ShapeOutline::setBrushColor);
    WriteIfChanged(shape, colorFromBgr(s.pen), &ShapeOutline::penColor, &ShapeOutline::setPenColor);
    WriteIfChanged(shape, s.width, &ShapeOutline::penWidth, &ShapeOutline::setPenWidth);
}

int FunState(bool enabled, bool running, bool alarm)
{
    // Alarm outranks running, and running outranks enabled; e.g. a running element in alarm gives
    // 3.
    if (alarm)
        return 3;
    if (running)
        return 2;
    return enabled ? 1 : 0;
}

bool ImageRender(ImageDisplay *target, int state, int &cache, const PictureSet &templates)
{
    // The cache is updated even for a null target or a state outside 0..3, so an unchanged state
    // costs nothing on the next tick.
    if (state == cache)
        return false;
    cache = state;
    if (!target || state < 0 || state > 3)
        return false;
    target->setPixmap(templates[size_t(state)]);
    CountPanelWrite();
    return true;
}

} // namespace scada
