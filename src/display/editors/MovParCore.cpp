#include "display/editors/MovParCore.h"

#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace scada {

namespace {

constexpr uint32_t kYellowBgr = 0x00FFFF;
constexpr uint32_t kLimitBgr = 0xFEFDC2;
constexpr uint32_t kWhiteBgr = 0xFFFFFF;

int capped(double v) { return static_cast<int>(std::min<int64_t>(roundHalfEven(v), 65535)); }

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

void MovParCore::FormCreate()
{
    Chen = NilChen;
    ChenSrc = NilChen;
    PresetFromSrc = false;
    PrevText.clear();
    FirstKey = true;
    StepDir = {};
    RepeatTicks = 0;
    RepeatCount = 0;
}

QString MovParCore::ValueText() const
{
    const QString t = formatFixed(value_, 18, precision_);
    if (value_ == 0 && std::signbit(value_) && !t.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + t;
    return t;
}

double MovParCore::fineStep() const { return fineStepOf(precision_); }

void MovParCore::setValue(double v)
{
    if (v == value_ && std::signbit(v) == std::signbit(value_))
        return;
    beforeChange(v);
    value_ = v;
}

void MovParCore::gaugeRange()
{
    GaugeMin = capped(IntMin);
    GaugeMax = capped(IntMax);
}

void MovParCore::beforeChange(double v)
{
    FirstKey = false;
    const bool inRange = IntMin <= v && v <= IntMax;
    IntMinBgr = v < IntMin ? kYellowBgr : kLimitBgr;
    IntMaxBgr = v > IntMax ? kYellowBgr : kLimitBgr;
    ValueBgr = inRange ? kWhiteBgr : kYellowBgr;
    gaugeRange();
    GaugePos = static_cast<int>(std::clamp<int64_t>(roundHalfEven(v), INT32_MIN, INT32_MAX));
    if (CanEdit) {
        OkEnabled = inRange;
        FineEnabled = precision_ >= 1;
    }
    SetWord = WordFor(v);
    IntOutWord = SetWord;
    Edit_F = CmdPrefix + CommandWordEnd(SetWord);
}

void MovParCore::ParVal_DisplayChangeUser()
{
    GaugeMin = Chen.Min;
    GaugeMax = Chen.Max;
}

uint16_t MovParCore::WordFor(double v) const
{
    long double raw = Chen.Scale > 0 ? static_cast<long double>(v) * Chen.Scale : static_cast<long double>(v);
    // 0,35 x 10 is 3,4999... in binary: the product is taken to nine decimals before halves go to even.
    raw = std::round(raw * 1e9L) / 1e9L;
    int64_t w = std::isfinite(static_cast<double>(raw)) ? roundHalfEven(raw) : 0;
    w = std::clamp<int64_t>(w, -32768, 65535);
    return static_cast<uint16_t>(w);
}

void MovParCore::FormShow()
{
    SetCurrent("TMovPar_Form", "FormShow");
    ResultOK = false;
    FirstKey = true;
    CmdWord = 0;
    SetWord = 0;
    ServiceModeBox = ServiceMode;
    Access = CheckEditorAccess(Chen);
    CanEdit = Access.CanEdit;
    OkEnabled = CanEdit;

    Factor = Chen.Scale == 0 ? 1.0 : static_cast<double>(1.0L / Chen.Scale);
    IntMin = Chen.Scale == 0 ? Chen.Min : static_cast<double>(Chen.Min / Chen.Scale);
    IntMax = Chen.Scale == 0 ? Chen.Max : static_cast<double>(Chen.Max / Chen.Scale);
    const long double s = Chen.Scale;
    DisplayPrecision = s <= 1 ? 0 : s <= 10 ? 1 : s <= 100 ? 2 : 3;
    FineStepOfScale = fineStepOf(DisplayPrecision);

    // The address first: the value set below already builds its command line.
    Adr = ConvertAdrInDev(Chen, true);
    CmdPrefix = Adr.CmdPrefix;

    QString text, unit;
    const double v = static_cast<double>(ChenRecToVal(PLC_Rd(Chen), Chen, text, unit));
    unitText_.clear();
    precision_ = DisplayPrecision;
    value_ = std::nan("");
    setValue(v);
    StartVal = v;
    gaugeRange();
    GaugePos = static_cast<int>(std::clamp<int64_t>(roundHalfEven(v), INT32_MIN, INT32_MAX));
    // The value the PLC holds now is what this showing changes: a value left by an earlier showing that was
    // cancelled, refused or queued elsewhere is not this write's previous value.
    PrevText = ValueText();
    if (PresetFromSrc) {
        PresetFromSrc = false;
        setValue(static_cast<int16_t>(ImageWord(ChenSrc.Plc, ChenSrc.Word)) * FineStepOfScale);
    }

    PanelEnabled = Chen.Kind == QStringLiteral("Уставка") || Chen.Kind == QStringLiteral("уставка") || ServiceModeBox;
    KeypadVisible = PanelEnabled;
    Caption = PanelEnabled ? OperatorCaption() : kCannotChangeCaption;
    LabHint = Chen.Description + QStringLiteral(" ( ") + formatGeneral(IntMin) + QStringLiteral(" ... ")
              + formatGeneral(IntMax) + QStringLiteral(" [") + Chen.Unit + QStringLiteral("]") + QStringLiteral(" )");
    Properties = ChannelPropertyRows(Chen, true);

    CmdWord = static_cast<uint16_t>(Adr.CmdWord);
    Edit_F = CmdPrefix + CommandWordEnd(0);
    FirstKey = true;
    FineEnabled = DisplayPrecision > 0;
}

void MovParCore::setFromText(const QString &text, int precision)
{
    QString t = text;
    t.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return;
    precision_ = precision;
    setValue(tidy(v) == 0 && t.startsWith(QLatin1Char('-')) ? -0.0 : tidy(v));
}

void MovParCore::iPhonePad1KeyClick(int key)
{
    SetCurrent("TMovPar_Form", "iPhonePad1KeyClick");
    if (value_ > IntMax)
        return;
    if (key >= 0 && key <= 9) {
        const QString digit = QString::number(key);
        if (FirstKey) {
            unitText_.clear();
            precision_ = 0;
            setValue(key);
        } else if (unitText_ == QLatin1String(",")) {
            unitText_.clear();
            setFromText(ValueText() + QLocale().decimalPoint() + digit, precision_ + 1);
        } else if (precision_ >= 1) {
            if (precision_ < kMaxPrecision)
                setFromText(ValueText() + digit, precision_ + 1);
        } else {
            setFromText(ValueText() + digit, 0);
        }
    } else if (key == 10) {
        if (value_ != 0)
            setValue(-value_);
        else
            setValue(std::signbit(value_) ? 0.0 : -0.0);
    } else if (key == 11) {
        if (unitText_ == QLatin1String(",") || precision_ >= 1) {
            precision_ = 0;
            setValue(static_cast<double>(roundHalfEven(value_)));
            unitText_ = QStringLiteral(" ");
            FineEnabled = false;
        } else {
            unitText_ = QStringLiteral(",");
        }
    }
    FirstKey = false;
}

void MovParCore::BtnDelClick()
{
    FirstKey = false;
    if (unitText_ == QLatin1String(",")) {
        unitText_.clear();
        FineEnabled = false;
    } else if (precision_ > 0) {
        setFromText(ValueText().chopped(1), precision_ - 1);
        FineEnabled = precision_ >= 1;
    } else {
        setValue(std::trunc(value_ / 10));
    }
}

void MovParCore::step(Step s)
{
    const double d = (s == Plus1 || s == Min1) ? 1.0 : fineStep();
    if (s == Plus1 || s == PlusFine) {
        if (value_ < IntMin)
            setValue(IntMin);
        else
            setValue(value_ + d > IntMax ? IntMax : tidy(value_ + d));
    } else {
        if (value_ > IntMax)
            setValue(IntMax);
        else
            setValue(value_ - d < IntMin ? IntMin : tidy(value_ - d));
    }
}

void MovParCore::StepMouseDown(Step s)
{
    StepDir = {};
    StepDir[static_cast<size_t>(s)] = true;
    step(s);
}

void MovParCore::TimerDownTimer()
{
    const auto held = std::find(StepDir.begin(), StepDir.end(), true);
    if (held == StepDir.end()) {
        RepeatTicks = 0;
        RepeatCount = 0;
        return;
    }
    const Step s = static_cast<Step>(held - StepDir.begin());
    if (++RepeatTicks < 6)
        return;
    RepeatTicks = 6;
    if (++RepeatCount < 20) {
        step(s);
        return;
    }
    RepeatCount = 20;
    for (int i = 0; i < 10; ++i)
        step(s);
}

void MovParCore::Cancel()
{
    ResultOK = false;
    ChenSrc = NilChen;
    PresetFromSrc = false;
}

void MovParCore::ServiceModeClick(bool checked)
{
    ServiceModeBox = checked;
    ServiceMode = checked;
}

MovParCore::Outcome MovParCore::BitBtnOKClick()
{
    SetCurrent("TMovPar_Form", "BitBtnOKClick");
    unitText_.clear();
    precision_ = DisplayPrecision;
    setValue(std::clamp(value_, IntMin, std::max(IntMin, IntMax)));
    // As in the flag editor: no write without the right to edit, nor for a channel that cannot be changed (the
    // value of a measured parameter is not sent back to the PLC).
    if (!OperatorAccess || !CanEdit || !PanelEnabled)
        return Outcome::Closed;
    const uint16_t w = WordFor(value_);
    SetWord = w;
    CmdWord = static_cast<uint16_t>(Chen.Word);
    IntOutWord = w;
    Edit_F = CmdPrefix + CommandWordEnd(w);
    Outcome outcome = Outcome::ServiceWritten;
    if (ServiceMode) {
        SetWordChenPC(Chen, w);
    } else if (AppendListComand(toCp1251(Edit_F), kListComandEditorLimit)) {
        AddListAction(11, QStringLiteral("Уставка"), Chen.Description + QStringLiteral(" (пред.:") + PrevText + ')',
                      ValueText() + ChenUnitText(Chen));
        outcome = Outcome::Sent;
    } else {
        // Nothing reached the PLC: nothing is logged as done.
        ResultOK = false;
        return Outcome::QueueFull;
    }
    ResultOK = true;
    PrevText.clear();
    ChenSrc = NilChen;
    PresetFromSrc = false;
    return outcome;
}

} // namespace scada
