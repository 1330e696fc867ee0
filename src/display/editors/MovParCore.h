#pragma once
// The setpoint editor without its window: a new value for one analog channel, entered on a keypad or by steps
// with auto-repeat, written as a write-word command line for the PLC or, in service mode, into the local image.
#include "display/editors/EditorCommon.h"
#include "tags/ChenRec.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <cstdint>

namespace scada {

class MovParCore {
public:
    enum class Outcome { Closed, Sent, ServiceWritten, QueueFull };
    enum Step { Plus1 = 0, Min1 = 1, PlusFine = 2, MinFine = 3 };
    static constexpr int kRepeatMs = 200;   // TimerDown
    static constexpr int kMaxPrecision = 6; // digits after the comma the keypad accepts

    MovParCore() { FormCreate(); }

    void FormCreate();
    void FormShow();
    void iPhonePad1KeyClick(int key);
    void BtnDelClick();
    void StepMouseDown(Step s);
    void SpBut_MouseUp() { StepDir = {}; }
    void TimerDownTimer();
    void PickMin() { setValue(IntMin); FirstKey = false; }
    void PickMax() { setValue(IntMax); FirstKey = false; }
    void PickStart() { setValue(StartVal); FirstKey = false; }
    void ParVal_DisplayClick() { FirstKey = false; }
    void ParVal_DisplayDblClick() { FirstKey = true; }
    void ParVal_DisplayChangeUser();
    Outcome BitBtnOKClick();
    void Cancel();
    void ServiceModeClick(bool checked);

    // The value field (ParVal_Display): value, decimals, unit text ("," while a decimal comma is pending).
    double Value() const { return value_; }
    int Precision() const { return precision_; }
    QString UnitText() const { return unitText_; }
    QString ValueText() const;
    // The value as typed into the field by the user (its "changed by user" path).
    void setValue(double v);
    void setPrecision(int p) { precision_ = p; }

    // The 16-bit word a value is written as (rounded halves to even, 65535 at most, negatives two's complement).
    uint16_t WordFor(double v) const;

    // Fields callers and handlers use.
    TChenRec Chen;
    TChenRec ChenSrc;
    bool PresetFromSrc = false;
    bool ResultOK = false;
    uint16_t CmdWord = 0;
    uint16_t SetWord = 0;
    QString CmdPrefix;
    std::array<bool, 4> StepDir{};
    int RepeatTicks = 0;
    int RepeatCount = 0;
    bool CanEdit = false;
    bool FirstKey = true;
    QString PrevText;
    double Factor = 1;

    // What the window shows.
    QString Caption;
    bool PanelEnabled = false;
    bool KeypadVisible = true;
    EditorAccess Access;
    bool OkEnabled = false;
    bool ServiceModeBox = false;
    int DisplayPrecision = 0;    // StartVal_Display, IntMin, IntMax, Mul
    double FineStepOfScale = 1;
    double IntMin = 0, IntMax = 0, StartVal = 0;
    bool FineEnabled = false;
    int GaugeMin = 0, GaugeMax = 0, GaugePos = 0;
    uint32_t IntMinBgr = 0xFEFDC2, IntMaxBgr = 0xFEFDC2, ValueBgr = 0xFFFFFF;
    int IntOutWord = 0;
    QString Edit_F;
    QString LabHint;
    DeviceAddress Adr;
    QList<QPair<QString, QString>> Properties;

private:
    void beforeChange(double v);
    void gaugeRange();
    void step(Step s);
    void setFromText(const QString &text, int precision);
    double fineStep() const;

    double value_ = 0;
    int precision_ = 0;
    QString unitText_;
};

} // namespace scada
