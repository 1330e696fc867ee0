/*
 * Holds one showing of the setpoint editor as a MovParView that the window copies into its
 * widgets. open works on the channel setChannel stored last: it reads the value the PLC holds and
 * derives the limits, decimals and command prefix from the channel's scale. Every later change of
 * the value goes through setValue, which recolours the limits, moves the gauge and rebuilds the
 * write word and command line in beforeChange. Keypad entry works on the value's text: digits are
 * appended to ValueText and parsed back, Precision counts the decimals typed and UnitText holds a
 * pending comma. confirm holds the value within the limits, then writes the word into the local
 * image in service mode or queues the command line and journals it.
 */
#include "display/editors/MovParCore.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "tags/ChenKinds.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace scada {

namespace {

// Background colours as BGR words: yellow marks a limit the value has crossed and a value outside
// the range, kLimitBgr is the limits' usual background and white the value's.
constexpr uint32_t kYellowBgr = 0x00FFFF;
constexpr uint32_t kLimitBgr = 0xFEFDC2;
constexpr uint32_t kWhiteBgr = 0xFFFFFF;

// The gauge takes its bounds from the scaled limits rounded half to even, capped above at 65535
// with no lower cap: IntMax 70000,4 gives 65535, IntMin -3,5 gives -4.
int capped(double v) { return static_cast<int>(std::min<int64_t>(roundHalfEven(v), 65535)); }

// The step of the fine keys by decimals: 0 gives 1, 1 gives 0,1, 2 gives 0,01, and every other
// precision, negative ones included, 0,001.
double fineStepOf(int precision)
{
    switch (precision) {
    case 0: return 1;
    case 1: return 0.1;
    case 2: return 0.01;
    default: return 0.001;
    }
}

// Steps and typed digits are kept free of binary fractions that would show as 12,499999.
double tidy(double v) { return std::round(v * 1e6) / 1e6; }

} // namespace

MovParCore::MovParCore() : source_(NilChen)
{
    view_.Chen = NilChen;
    retext();
}

// ValueText follows Value at the current precision; a negative zero is given its minus, so a sign
// typed before any digit shows as -0 and survives when the next digit is appended to the text.
void MovParCore::retext()
{
    const double v = view_.Value;
    const QString t = formatFixed(v, 18, view_.Precision);
    view_.ValueText = v == 0 && std::signbit(v) && !t.startsWith(QLatin1Char('-')) ? QLatin1Char('-') + t : t;
}

double MovParCore::fineStep() const { return fineStepOf(view_.Precision); }

void MovParCore::setPrecision(int p)
{
    view_.Precision = p;
    retext();
}

// The sign of a zero counts as a change, so 0 to -0 still runs beforeChange; an equal value
// returns before anything is recoloured or rebuilt. A NaN in Value never compares equal, which
// open uses to force its first value through.
void MovParCore::setValue(double v)
{
    if (v == view_.Value && std::signbit(v) == std::signbit(view_.Value))
        return;
    beforeChange(v);
    view_.Value = v;
    retext();
}

void MovParCore::gaugeRange()
{
    view_.GaugeMin = capped(view_.IntMin);
    view_.GaugeMax = capped(view_.IntMax);
}

// Everything derived from the value is recomputed before Value itself is stored, and every change
// ends the fresh-entry state so the next digit appends. OK and the fine keys are touched only with
// the right to edit. Example: IntMin 0, IntMax 100 and v 120 colour IntMax and the value yellow
// and disable OK.
void MovParCore::beforeChange(double v)
{
    MovParView &w = view_;
    firstKey_ = false;
    const bool inRange = w.IntMin <= v && v <= w.IntMax;
    w.IntMinBgr = v < w.IntMin ? kYellowBgr : kLimitBgr;
    w.IntMaxBgr = v > w.IntMax ? kYellowBgr : kLimitBgr;
    w.ValueBgr = inRange ? kWhiteBgr : kYellowBgr;
    gaugeRange();
    w.GaugePos = static_cast<int>(std::clamp<int64_t>(roundHalfEven(v), INT32_MIN, INT32_MAX));
    if (w.CanEdit) {
        w.OkEnabled = inRange;
        w.FineEnabled = w.Precision >= 1;
    }
    const uint16_t word = WordFor(v);
    w.IntOutWord = word;
    w.Edit_F = cmdPrefix_ + CommandWordEnd(word);
}

void MovParCore::typedIntoField()
{
    view_.GaugeMin = view_.Chen.Min;
    view_.GaugeMax = view_.Chen.Max;
}

// The scale multiplies only when positive; the word is clamped to -32768..65535 before the cast,
// so a negative value lands in two's complement. Example: -1 with Scale 10 gives -10, written as
// 65526; 0,25 with Scale 10 gives 2,5, which rounds to 2. A non-finite product gives 0.
uint16_t MovParCore::WordFor(double v) const
{
    const TChenRec &c = view_.Chen;
    long double raw = c.Scale > 0 ? static_cast<long double>(v) * c.Scale : static_cast<long double>(v);
    // 0,35 x 10 is 3,4999... in binary: the product is taken to nine decimals before halves go to even.
    raw = std::round(raw * 1e9L) / 1e9L;
    int64_t w = std::isfinite(static_cast<double>(raw)) ? roundHalfEven(raw) : 0;
    w = std::clamp<int64_t>(w, -32768, 65535);
    return static_cast<uint16_t>(w);
}

// Only recorded here: open applies it once and clears the flag, and cancel or a written confirm
// drop it.
void MovParCore::presetFrom(const TChenRec &source)
{
    source_ = source;
    presetPending_ = true;
}

void MovParCore::open()
{
    SetCurrent("TMovPar_Form", "FormShow");
    MovParView &w = view_;
    const TChenRec &c = w.Chen;
    resultOk_ = false;
    firstKey_ = true;
    w.ServiceModeBox = ServiceMode;
    w.Access = CheckEditorAccess(c);
    w.CanEdit = w.Access.CanEdit;
    w.OkEnabled = w.CanEdit;

    // Limits divide by the scale while WordFor multiplies by it, so a limit maps back onto the raw
    // Min and Max. Example: Scale 10, Min 0, Max 500 give IntMin 0, IntMax 50, Factor 0,1,
    // DisplayPrecision 1 and a fine step of 0,1. A zero scale keeps the raw limits and a factor of
    // 1.
    w.Factor = c.Scale == 0 ? 1.0 : static_cast<double>(1.0L / c.Scale);
    w.IntMin = c.Scale == 0 ? c.Min : static_cast<double>(c.Min / c.Scale);
    w.IntMax = c.Scale == 0 ? c.Max : static_cast<double>(c.Max / c.Scale);
    const long double s = c.Scale;
    w.DisplayPrecision = s <= 1 ? 0 : s <= 10 ? 1 : s <= 100 ? 2 : 3;
    fineStepOfScale_ = fineStepOf(w.DisplayPrecision);

    // The address first: the value set below already builds its command line.
    w.Adr = ConvertAdrInDev(c, true);
    cmdPrefix_ = w.Adr.CmdPrefix;

    QString text, unit;
    const double v = static_cast<double>(ChenRecToVal(PLC_Rd(c), c, text, unit));
    w.UnitText.clear();
    w.Precision = w.DisplayPrecision;
    // NaN makes the next setValue pass its early return whatever v is, so colours, gauge, word and
    // command line are built for this showing instead of being left from the last one.
    w.Value = std::nan("");
    setValue(v);
    w.StartVal = v;
    gaugeRange();
    w.GaugePos = static_cast<int>(std::clamp<int64_t>(roundHalfEven(v), INT32_MIN, INT32_MAX));
    // The value the PLC holds now is what this showing changes: a value left by an earlier showing that was
    // cancelled, refused or queued elsewhere is not this write's previous value.
    prevText_ = ValueText();
    if (presetPending_) {
        presetPending_ = false;
        // The other channel's image word is read as signed and scaled by this channel's fine step:
        // 125 with a fine step of 0,1 gives 12,5, and 65526 gives -1,0. StartVal and prevText_
        // still hold the PLC's value.
        setValue(static_cast<int16_t>(ImageWord(source_.Plc, source_.Word)) * fineStepOfScale_);
    }

    // Computed only here: ticking service mode later changes where confirm writes, not whether the
    // panel is enabled in this showing.
    w.PanelEnabled = WritableSetpointKind(c.Kind) || w.ServiceModeBox;
    w.KeypadVisible = w.PanelEnabled;
    w.Caption = w.PanelEnabled ? OperatorCaption() : kCannotChangeCaption;
    // `unit` as the conversion gives it: empty for a channel without one ("-"), whose range then stands alone.
    w.LabHint = c.Description + QStringLiteral(" ( ") + formatGeneral(w.IntMin) + QStringLiteral(" ... ")
                + formatGeneral(w.IntMax) + (unit.isEmpty() ? QString() : QStringLiteral(" [") + unit + QStringLiteral("]"))
                + QStringLiteral(" )");
    w.Properties = ChannelPropertyRows(c, true);

    // The command line starts with the word 0, replacing the one setValue built, until the next
    // change of the value rebuilds it.
    w.Edit_F = cmdPrefix_ + CommandWordEnd(0);
    // setValue above ended the fresh-entry state; it is restored so the operator's first digit
    // replaces the value read from the PLC.
    firstKey_ = true;
    // Overrides beforeChange, which sets the fine keys only with the right to edit, so here they
    // follow the scale's decimals.
    w.FineEnabled = w.DisplayPrecision > 0;
}

void MovParCore::setFromText(const QString &text, int precision)
{
    QString t = text;
    t.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return;
    setPrecision(precision);
    setValue(tidy(v) == 0 && t.startsWith(QLatin1Char('-')) ? -0.0 : tidy(v));
}

void MovParCore::pressKey(int key)
{
    SetCurrent("TMovPar_Form", "iPhonePad1KeyClick");
    MovParView &w = view_;
    // Every key, sign and comma included, is ignored while the value lies above the upper limit,
    // until something other than the keypad brings it down.
    if (w.Value > w.IntMax)
        return;
    // Digits extend the text, not the number: with 12 shown, 3 gives 123; after the comma key, 5
    // gives 123,5 at precision 1; past kMaxPrecision decimals digits are dropped. A sign typed
    // first shows -0, and 5 then makes -05, read as -5.
    if (key >= 0 && key <= 9) {
        const QString digit = QString::number(key);
        if (firstKey_) {
            w.UnitText.clear();
            setPrecision(0);
            setValue(key);
        } else if (w.UnitText == QLatin1String(",")) {
            w.UnitText.clear();
            setFromText(ValueText() + QLocale().decimalPoint() + digit, w.Precision + 1);
        } else if (w.Precision >= 1) {
            if (w.Precision < kMaxPrecision)
                setFromText(ValueText() + digit, w.Precision + 1);
        } else {
            setFromText(ValueText() + digit, 0);
        }
    } else if (key == 10) {
        // On zero only the zero's sign flips, so the minus can be typed before the digits.
        if (w.Value != 0)
            setValue(-w.Value);
        else
            setValue(std::signbit(w.Value) ? 0.0 : -0.0);
    } else if (key == 11) {
        // A second comma, or a comma on a value that has decimals, rounds half to even to a whole
        // number and disables the fine keys: 12,5 becomes 12 and 13,5 becomes 14. The space
        // replaces the pending comma, so the next comma press counts as a first one.
        if (w.UnitText == QLatin1String(",") || w.Precision >= 1) {
            setPrecision(0);
            setValue(static_cast<double>(roundHalfEven(w.Value)));
            w.UnitText = QStringLiteral(" ");
            w.FineEnabled = false;
        } else {
            w.UnitText = QStringLiteral(",");
        }
    }
    firstKey_ = false;
}

// Del drops the pending comma first, then the last typed decimal by cutting one character from the
// text, and otherwise the last whole digit: 123 becomes 12, and -7 becomes -0, which keeps its
// sign.
void MovParCore::deleteLast()
{
    MovParView &w = view_;
    firstKey_ = false;
    if (w.UnitText == QLatin1String(",")) {
        w.UnitText.clear();
        w.FineEnabled = false;
    } else if (w.Precision > 0) {
        setFromText(ValueText().chopped(1), w.Precision - 1);
        w.FineEnabled = w.Precision >= 1;
    } else {
        setValue(std::trunc(w.Value / 10));
    }
}

void MovParCore::pickMin()
{
    setValue(view_.IntMin);
    // Set here because setValue returns early, leaving the fresh-entry state untouched, when the
    // value already equals the pick.
    firstKey_ = false;
}

void MovParCore::pickMax()
{
    setValue(view_.IntMax);
    firstKey_ = false;
}

void MovParCore::pickStart()
{
    setValue(view_.StartVal);
    firstKey_ = false;
}

// Whole steps are 1 and fine steps follow the current Precision, not the scale. A step from
// outside the range lands on the nearer limit, and a step that would pass a limit stops on it:
// with IntMax 10, 9,5 plus 1 gives 10. tidy strips the binary residue of repeated 0,1 steps.
void MovParCore::step(Step s)
{
    const MovParView &w = view_;
    const double d = (s == Step::Plus1 || s == Step::Min1) ? 1.0 : fineStep();
    if (s == Step::Plus1 || s == Step::PlusFine) {
        if (w.Value < w.IntMin)
            setValue(w.IntMin);
        else
            setValue(w.Value + d > w.IntMax ? w.IntMax : tidy(w.Value + d));
    } else {
        if (w.Value > w.IntMax)
            setValue(w.IntMax);
        else
            setValue(w.Value - d < w.IntMin ? w.IntMin : tidy(w.Value - d));
    }
}

void MovParCore::startStep(Step s)
{
    held_ = s;
    step(s);
}

// Phases are counted in timer ticks, and the counters reset only on a tick after release. With
// kRepeatMs 200: ticks 1 to 5 after the press do nothing, ticks 6 to 24 make one step each, and
// from tick 25 each tick makes ten. The timer runs for the whole showing, so the first tick may
// come sooner than 200 ms after the press.
void MovParCore::repeatTick()
{
    if (!held_) {
        repeat_ = Repeat::Idle;
        repeatTicks_ = 0;
        repeatCount_ = 0;
        return;
    }
    const Step s = *held_;
    switch (repeat_) {
    case Repeat::Idle:
    case Repeat::Delay:
        if (++repeatTicks_ < kRepeatDelayTicks) {
            repeat_ = Repeat::Delay;
            return;
        }
        repeat_ = Repeat::Single;
        [[fallthrough]];
    case Repeat::Single:
        if (++repeatCount_ < kSingleRepeats) {
            step(s);
            return;
        }
        repeat_ = Repeat::Fast;
        [[fallthrough]];
    case Repeat::Fast:
        for (int i = 0; i < 10; ++i)
            step(s);
        return;
    }
}

// Dropping the preset means the next showing starts from the PLC's value.
void MovParCore::cancel()
{
    resultOk_ = false;
    source_ = NilChen;
    presetPending_ = false;
}

void MovParCore::setServiceMode(bool on)
{
    view_.ServiceModeBox = on;
    ServiceMode = on;
}

MovParCore::Outcome MovParCore::confirm()
{
    SetCurrent("TMovPar_Form", "BitBtnOKClick");
    MovParView &w = view_;
    w.UnitText.clear();
    // The pending comma and typed decimals give way to the scale's decimals, and the value is held
    // within the limits; max keeps std::clamp's lower bound from exceeding its upper one when the
    // limits are inverted. This happens before the access check, so a refused OK still shows the
    // held value.
    setPrecision(w.DisplayPrecision);
    setValue(std::clamp(w.Value, w.IntMin, std::max(w.IntMin, w.IntMax)));
    // As in the flag editor: no write without the right to edit, nor for a channel that cannot be changed (the
    // value of a measured parameter is not sent back to the PLC).
    if (!OperatorAccess || !w.CanEdit || !w.PanelEnabled)
        return Outcome::Closed;
    const uint16_t word = WordFor(w.Value);
    w.IntOutWord = word;
    w.Edit_F = cmdPrefix_ + CommandWordEnd(word);
    // ServiceWritten unless the queue path below replaces it.
    Outcome outcome = Outcome::ServiceWritten;
    if (ServiceMode) {
        SetWordChenPC(w.Chen, word);
    } else if (AppendListComand(toCp1251(w.Edit_F), kListComandEditorLimit)) {
        // A command line the queue accepts is journalled with the value the PLC held at open and
        // the new text with the channel's unit.
        AddListAction(11, QStringLiteral("Уставка"),
                      w.Chen.Description + QStringLiteral(" (пред.:") + prevText_ + ')',
                      ValueText() + ChenUnitText(w.Chen));
        outcome = Outcome::Sent;
    } else {
        // Nothing reached the PLC: nothing is logged as done.
        resultOk_ = false;
        return Outcome::QueueFull;
    }
    // Only a write clears prevText_ and the preset; a full queue leaves both as they were.
    resultOk_ = true;
    prevText_.clear();
    source_ = NilChen;
    presetPending_ = false;
    return outcome;
}

} // namespace scada
